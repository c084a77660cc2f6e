#pragma once

#include <array>
#include <string>
#include <string_view>

#include "builder/ippan_tables.h"

namespace zr::builder {

// Width in bytes of one note line ("TOKUSYUJIJOU…") of the variant.
inline constexpr int kFudosanNoteWidth = 40;

// Where the lines of the real-estate statement go in the intermediate file.
// Store lines are 1-based (index 0 unused), slots 0-based; kNoSlot marks
// totals and the lines the importing application computes itself. The balance
// sheet uses the same slots as the general variant (kIppanAssetSlot,
// kIppanLiabilitySlot) under its own element names.

inline constexpr int kFudosanSonekiSlots = 17;
inline constexpr int kFudosanBalanceSlots = 93;

inline constexpr int kFudosanSonekiLines = 23;
inline constexpr int kFudosanBalanceLines = 25;

// Rows of the rental-income breakdown in the file, whatever the statement holds.
inline constexpr int kFudosanRentalRows = 1000;

extern const std::array<int, kFudosanSonekiLines + 1> kFudosanSonekiSlot;

// Element names in slot order.
extern const std::array<std::string_view, kFudosanSonekiSlots> kFudosanSonekiNames;
extern const std::array<std::string, kFudosanBalanceSlots> kFudosanBalanceNames;

// Spare lines whose print names are exported as their titles.
extern const std::array<NamedLine, 6> kFudosanSonekiItemNames;
extern const std::array<NamedLine, 5> kFudosanAssetItemNames;
extern const std::array<NamedLine, 18> kFudosanLiabilityItemNames;

}  // namespace zr::builder
