// The placement of the general statement's lines in the staged slots and the
// element names of those slots.
#include "builder/ippan_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zr::builder {
namespace {

// Every slot of a section is filled by exactly one store value.

void ExpectEachSlotOnce(const std::vector<int>& slots, int size, const char* what) {
    // One counter per slot index from 0 to size-1; it records how many store values name that
    // slot.
    std::vector<int> hits(std::size_t(size), 0);
    for (int s : slots) {
        // A kNoSlot entry is a store value that has no place in this section, so it is skipped
        // rather than counted.
        if (s == kNoSlot) continue;
        // A failed ASSERT returns from this helper at the first out-of-range slot, so hits is
        // never indexed with a bad value.
        ASSERT_GE(s, 0) << what;
        ASSERT_LT(s, size) << what;
        ++hits[std::size_t(s)];
    }
    // A count of 0 means the slot is left unfilled, and a count of 2 or more means two store
    // values share it; both fail and report the slot.
    for (int s = 0; s < size; ++s) EXPECT_EQ(hits[std::size_t(s)], 1) << what << " slot " << s;
}

// Index 0 of a line table is not a line, because lines are numbered from 1. Mapped drops that
// entry and keeps the lines in order.
template <std::size_t N>
std::vector<int> Mapped(const std::array<int, N>& a) {
    return std::vector<int>(a.begin() + 1, a.end());
}

TEST(IppanTablesTest, ProfitAndLossLines) {
    // Checks that every P/L slot from 0 to kIppanSonekiSlots-1 is taken by exactly one line.
    ExpectEachSlotOnce(Mapped(kIppanSonekiSlot), kIppanSonekiSlots, "P/L");
    const std::pair<int, int> expected[] = {
        {1, 0},   {2, 1},   {3, 2},   {5, 3},   {8, 4},   {20, 16}, {31, 27},
        {34, 28}, {36, 30}, {38, 31}, {41, 34}, {4, kNoSlot},  {6, kNoSlot}, {7, kNoSlot},
        {32, kNoSlot}, {33, kNoSlot}, {37, kNoSlot}, {42, kNoSlot}, {43, kNoSlot}, {44, kNoSlot},
        {45, kNoSlot},
    };
    // The line table is indexed directly by line number, not by position in Mapped.
    for (auto [line, slot] : expected) EXPECT_EQ(kIppanSonekiSlot[std::size_t(line)], slot) << "line " << line;
    // The name table agrees with the line table at the ends of each run.
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[5])], "KIMATUSYOHINTANAOROSIDAKA");
    // Each check goes through both tables: the line gives a slot, and that slot indexes the name
    // table.
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[22])], "RISIWARIBIKIRYOU");
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[31])], "ZAPPI");
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[34])], "KURIMODOSI_KASIDAOREHIKIATEKIN");
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[38])], "SENJYUUSYAKYUUYO");
    EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[41])], "KURIIRE_YOBI2");
    // Spare-line names point at the spare lines whose amounts carry the same name.
    for (const auto& n : kIppanSonekiItemNames) {
        // Each item-name element is its amount element's name followed by "_KAMOKU". Dropping that
        // suffix gives the amount name.
        std::string amount(n.element.substr(0, n.element.size() - std::string_view("_KAMOKU").size()));
        // The line a spare name belongs to must store its amount in the slot that carries that
        // amount name.
        EXPECT_EQ(kIppanSonekiNames[std::size_t(kIppanSonekiSlot[std::size_t(n.line)])], amount) << n.element;
    }
}

TEST(IppanTablesTest, MonthlyRows) {
    // Sales and purchases share one monthly section, so their slots are pooled before the
    // exactly-once check.
    std::vector<int> all = Mapped(kIppanSalesSlot);
    for (int s : Mapped(kIppanPurchasesSlot)) all.push_back(s);
    ExpectEachSlotOnce(all, kIppanMonthlySlots, "monthly");
    EXPECT_EQ(kIppanMonthlyNames[std::size_t(kIppanSalesSlot[1])], "URIAGEKINGAKU1");
    EXPECT_EQ(kIppanMonthlyNames[std::size_t(kIppanSalesSlot[13])], "KAJISYOUHI");
    EXPECT_EQ(kIppanMonthlyNames[std::size_t(kIppanSalesSlot[14])], "ZATUSYUNYU");
    EXPECT_EQ(kIppanMonthlyNames[std::size_t(kIppanPurchasesSlot[1])], "SIIREKINGAKU1");
    EXPECT_EQ(kIppanMonthlyNames[std::size_t(kIppanPurchasesSlot[12])], "SIIREKINGAKU12");
    // Purchase rows 13 to 15 and sales row 15 have no monthly slot. Sales rows 13 and 14 do have
    // one, under their own names.
    for (int row : {13, 14, 15}) EXPECT_EQ(kIppanPurchasesSlot[std::size_t(row)], kNoSlot) << row;
    EXPECT_EQ(kIppanSalesSlot[15], kNoSlot);
}

TEST(IppanTablesTest, BalanceSheetLines) {
    std::vector<int> all;
    // Each balance line of both sides gives an opening and a closing slot. All of them go into one
    // section, and kNoSlot entries are ignored by the helper.
    for (int line = 1; line <= kIppanBalanceLines; ++line)
        for (const auto* t : {&kIppanAssetSlot, &kIppanLiabilitySlot}) {
            all.push_back((*t)[std::size_t(line)].opening);
            all.push_back((*t)[std::size_t(line)].closing);
        }
    ExpectEachSlotOnce(all, kIppanBalanceSlots, "balance sheet");

    struct Case {
        const BalanceSlots& slots;
        int opening, closing;
        const char* what;
    } cases[] = {
        {kIppanAssetSlot[1], 0, 1, "cash"},
        {kIppanAssetSlot[23], 44, 45, "asset spare 7"},
        {kIppanAssetSlot[24], kNoSlot, 46, "drawings"},
        {kIppanAssetSlot[25], kNoSlot, kNoSlot, "asset total"},
        {kIppanLiabilitySlot[1], 47, 48, "notes payable"},
        {kIppanLiabilitySlot[21], 87, 88, "liability spare 14"},
        {kIppanLiabilitySlot[22], kNoSlot, 89, "contributions"},
        {kIppanLiabilitySlot[23], 90, 91, "capital"},
        {kIppanLiabilitySlot[24], kNoSlot, 92, "income before the deduction"},
        {kIppanLiabilitySlot[25], kNoSlot, kNoSlot, "liability total"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.slots.opening, c.opening) << c.what;
        EXPECT_EQ(c.slots.closing, c.closing) << c.what;
    }

    // Slots 0 and 1 hold the same base name with the _KISYU and _KIMATU endings, which matches
    // opening then closing.
    const std::pair<int, const char*> names[] = {
        {0, "GENKIN_KISYU"},       {1, "GENKIN_KIMATU"},
        {2, "TOUZAYOKIN_KISYU"},   {33, "SISAN_YOBI1_KIMATU"},
        {46, "JIGYOUNUSIKASI_KIMATU"}, {47, "SIHARAITEGATA_KISYU"},
        {73, "KASIDAOREHIKIATEKIN_KISYU"}, {88, "FUSAISIHON_YOBI14_KIMATU"},
        {89, "JIGYOUNUSIKARI_KIMATU"}, {90, "MOTOIREKIN_KISYU"},
        {91, "MOTOIREKIN_KIMATU"},  {92, "KOUJYOMAESYOTOKUKINNGAKU_KIMATU"},
    };
    for (auto [slot, name] : names) EXPECT_EQ(kIppanBalanceNames[std::size_t(slot)], name) << slot;
    // A duplicate name would collapse in the set, so equal sizes mean all kIppanBalanceSlots names
    // differ.
    std::set<std::string> distinct(kIppanBalanceNames.begin(), kIppanBalanceNames.end());
    EXPECT_EQ(distinct.size(), std::size_t(kIppanBalanceSlots));

    // The spare-line names follow the spare lines: the amounts of the named
    // line are written under the same base name.
    for (const auto& n : kIppanAssetItemNames) {
        // 7 is the length of "_KAMOKU", the same suffix the P/L test removes.
        std::string base(n.element.substr(0, n.element.size() - 7));
        // Only the closing slot of a spare line is checked against the base name with "_KIMATU"
        // appended.
        EXPECT_EQ(kIppanBalanceNames[std::size_t(kIppanAssetSlot[std::size_t(n.line)].closing)], base + "_KIMATU");
    }
    for (const auto& n : kIppanLiabilityItemNames) {
        std::string base(n.element.substr(0, n.element.size() - 7));
        EXPECT_EQ(kIppanBalanceNames[std::size_t(kIppanLiabilitySlot[std::size_t(n.line)].closing)], base + "_KIMATU");
    }
}

TEST(IppanTablesTest, ManufacturingLines) {
    ExpectEachSlotOnce(Mapped(kIppanSeizouSlot), kIppanSeizouSlots, "manufacturing");
    // These manufacturing lines have no slot. The helper above has already shown that the
    // remaining lines fill each slot once.
    for (int line : {3, 5, 21, 22, 24, 26}) EXPECT_EQ(kIppanSeizouSlot[std::size_t(line)], kNoSlot) << line;
    const std::pair<int, const char*> expected[] = {
        {1, "KISYUGENZAIRYOUTANAOROSIDAKA"}, {4, "KIMATUGENZAIRYOUTANAOROSIDAKA"}, {6, "ROUMUHI"},
        {12, "SEIZOUKEIHI_YOBI1"}, {20, "ZAPPI"}, {23, "KISYUHANSEIHIN"}, {25, "KIMATUHANSEIHIN"},
    };
    for (auto [line, name] : expected)
        EXPECT_EQ(kIppanSeizouNames[std::size_t(kIppanSeizouSlot[std::size_t(line)])], name) << line;
    // This uses the same suffix rule as the P/L and balance tables: the item name minus "_KAMOKU"
    // is the amount element of the same line.
    for (const auto& n : kIppanSeizouItemNames) {
        std::string amount(n.element.substr(0, n.element.size() - 7));
        EXPECT_EQ(kIppanSeizouNames[std::size_t(kIppanSeizouSlot[std::size_t(n.line)])], amount);
    }
}

}  // namespace
}  // namespace zr::builder
