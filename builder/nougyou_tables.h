#pragma once

#include <array>
#include <string>
#include <string_view>

#include "builder/ippan_tables.h"

namespace zr::builder {

// Width in bytes of one note line ("TOKUSYUJIJOU…") of the variant.
inline constexpr int kNougyouNoteWidth = 56;

// Where the lines of the agricultural statement go in the intermediate file.
// Store lines are 1-based (index 0 unused); slots are 0-based positions of the
// staged arrays, written in ascending order; kNoSlot marks subtotals, totals
// and lines the importing application computes itself. The balance sheet
// shares the general variant's slot rule (kIppanAssetSlot,
// kIppanLiabilitySlot) under names of its own.

inline constexpr int kNougyouSonekiSlots = 38;
inline constexpr int kNougyouBalanceSlots = 93;
inline constexpr int kNougyouSonekiLines = 48;

extern const std::array<int, kNougyouSonekiLines + 1> kNougyouSonekiSlot;

// Element names in slot order.
extern const std::array<std::string_view, kNougyouSonekiSlots> kNougyouSonekiNames;
extern const std::array<std::string, kNougyouBalanceSlots> kNougyouBalanceNames;

// The spare lines whose print names go out as the lines' titles.
extern const std::array<NamedLine, 8> kNougyouSonekiItemNames;
extern const std::array<NamedLine, 5> kNougyouAssetItemNames;
extern const std::array<NamedLine, 15> kNougyouLiabilityItemNames;

}  // namespace zr::builder
