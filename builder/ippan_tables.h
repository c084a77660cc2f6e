#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zr::builder {

// Width in bytes of one note line ("TOKUSYUJIJOU…") of the variant.
inline constexpr int kIppanNoteWidth = 80;

// Where the lines of the general-business statement go in the intermediate
// file. Store lines are 1-based (index 0 of every table is unused); slots are
// 0-based positions of the staged arrays, written in ascending order. kNoSlot
// marks subtotals, totals and lines the importing application computes itself.
inline constexpr int kNoSlot = -1;

// Staged array sizes of the general variant.
inline constexpr int kIppanSonekiSlots = 35;
inline constexpr int kIppanMonthlySlots = 26;
inline constexpr int kIppanBalanceSlots = 93;
inline constexpr int kIppanSeizouSlots = 20;

// Store table sizes of the general statement (last line is the total).
inline constexpr int kIppanSonekiLines = 45;
inline constexpr int kIppanMonthlyRows = 15;
inline constexpr int kIppanBalanceLines = 25;
inline constexpr int kIppanSeizouLines = 26;

struct BalanceSlots {
    int opening = kNoSlot;
    int closing = kNoSlot;
};

extern const std::array<int, kIppanSonekiLines + 1> kIppanSonekiSlot;
extern const std::array<int, kIppanMonthlyRows + 1> kIppanSalesSlot;
extern const std::array<int, kIppanMonthlyRows + 1> kIppanPurchasesSlot;
extern const std::array<BalanceSlots, kIppanBalanceLines + 1> kIppanAssetSlot;
extern const std::array<BalanceSlots, kIppanBalanceLines + 1> kIppanLiabilitySlot;
extern const std::array<int, kIppanSeizouLines + 1> kIppanSeizouSlot;

// The balance-sheet base names of one variant, by store line (index 0
// unused; the totals line 25 has no element).
using BalanceBaseNames = std::array<std::string_view, kIppanBalanceLines>;
// The balance-sheet element names in slot order: each line's base name with
// "_KISYU" (opening) or "_KIMATU" (closing), placed by the balance slots,
// whose rule every variant shares.
std::array<std::string, kIppanBalanceSlots> BalanceSlotNames(const BalanceBaseNames& assets,
                                                             const BalanceBaseNames& liabilities);

// Element names in slot order.
extern const std::array<std::string_view, kIppanSonekiSlots> kIppanSonekiNames;
extern const std::array<std::string_view, kIppanMonthlySlots> kIppanMonthlyNames;
extern const std::array<std::string, kIppanBalanceSlots> kIppanBalanceNames;
extern const std::array<std::string_view, kIppanSeizouSlots> kIppanSeizouNames;

// The spare lines whose print names the importing application shows as the
// line's title: element name and the store line the name comes from.
struct NamedLine {
    std::string_view element;
    int line;
};
extern const std::array<NamedLine, 10> kIppanSonekiItemNames;
extern const std::array<NamedLine, 7> kIppanAssetItemNames;
extern const std::array<NamedLine, 14> kIppanLiabilityItemNames;
extern const std::array<NamedLine, 8> kIppanSeizouItemNames;

}  // namespace zr::builder
