/*
 * Builds the general-business tables that map each 1-based store line of the statement to a
 * 0-based slot of a staged array, together with the element names in slot order. Run gives a range
 * of lines consecutive slots, and any line it does not cover stays at kNoSlot. Because the ranges
 * are placed end to end, every slot from 0 up to the slot count is filled exactly once.
 * BalanceSlotNames builds each balance-sheet name from a base name and the shared asset and
 * liability slot tables, and the agricultural variant reuses it with its own base names.
 */
#include "builder/ippan_tables.h"

namespace zr::builder {
namespace {

// Index 0 and every line not named by a later Run keep kNoSlot, so the staging loops skip them.
template <std::size_t N>
constexpr std::array<int, N> NoSlots() {
    std::array<int, N> a{};
    a.fill(kNoSlot);
    return a;
}

// Lines from..to go to consecutive slots starting at slot.
template <std::size_t N>
constexpr void Run(std::array<int, N>& a, int from, int to, int slot) {
    for (int line = from; line <= to; ++line) a[std::size_t(line)] = slot++;
}

constexpr std::array<int, kIppanSonekiLines + 1> MakeSoneki() {
    auto a = NoSlots<kIppanSonekiLines + 1>();
    Run(a, 1, 3, 0);    // sales, opening inventory, purchases
    Run(a, 5, 5, 3);    // closing inventory
    Run(a, 8, 31, 4);   // expenses
    Run(a, 34, 36, 28); // reversals of provisions
    Run(a, 38, 41, 31); // provisions and family-employee salaries
    return a;
}

// Row 15 stays unmapped, and rows 1-14 take slots 0-13.
constexpr std::array<int, kIppanMonthlyRows + 1> MakeSales() {
    auto a = NoSlots<kIppanMonthlyRows + 1>();
    Run(a, 1, 14, 0);  // twelve months, own consumption, miscellaneous income
    return a;
}

// Purchases start at slot 14, just after the 14 sales slots, so both fit in one 26-slot monthly
// array.
constexpr std::array<int, kIppanMonthlyRows + 1> MakePurchases() {
    auto a = NoSlots<kIppanMonthlyRows + 1>();
    Run(a, 1, 12, 14);
    return a;
}

// Asset lines 1-23 carry both amounts; line 24 (drawings) only the closing.
constexpr std::array<BalanceSlots, kIppanBalanceLines + 1> MakeAssets() {
    std::array<BalanceSlots, kIppanBalanceLines + 1> a{};
    for (int i = 1; i <= 23; ++i) a[std::size_t(i)] = {2 * (i - 1), 2 * (i - 1) + 1};
    a[24] = {kNoSlot, 46};
    return a;
}

// Liability lines 1-21 both amounts; 22 (contributions) closing only; 23
// (capital) both; 24 (income before the deduction) closing only.
constexpr std::array<BalanceSlots, kIppanBalanceLines + 1> MakeLiabilities() {
    std::array<BalanceSlots, kIppanBalanceLines + 1> a{};
    for (int i = 1; i <= 21; ++i) a[std::size_t(i)] = {47 + 2 * (i - 1), 48 + 2 * (i - 1)};
    a[22] = {kNoSlot, 89};
    a[23] = {90, 91};
    a[24] = {kNoSlot, 92};
    return a;
}

constexpr std::array<int, kIppanSeizouLines + 1> MakeSeizou() {
    auto a = NoSlots<kIppanSeizouLines + 1>();
    Run(a, 1, 2, 0);    // opening raw materials, raw-material purchases
    Run(a, 4, 4, 2);    // closing raw materials
    Run(a, 6, 20, 3);   // labour and the other manufacturing expenses
    Run(a, 23, 23, 18); // opening work in process
    Run(a, 25, 25, 19); // closing work in process
    return a;
}

constexpr std::array<std::string_view, kIppanBalanceLines> kAssetBase = {
    "",  // line numbers are 1-based
    "GENKIN", "TOUZAYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "UKETORITEGATA", "URIKAKEKIN",
    "YUUKASYOUKEN", "TANAOROSISISAN", "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO",
    "TATEMONOFUZOKUSETUBI", "KIKAISOUTI", "SYARYOUUNPANGU", "KOUGUKIGUBIHIN", "TOTI",
    "SISAN_YOBI1", "SISAN_YOBI2", "SISAN_YOBI3", "SISAN_YOBI4", "SISAN_YOBI5", "SISAN_YOBI6",
    "SISAN_YOBI7", "JIGYOUNUSIKASI",
};

constexpr std::array<std::string_view, kIppanBalanceLines> kLiabilityBase = {
    "",
    "SIHARAITEGATA", "KAIKAKEKIN", "SYUKUNYUUKIN", "MIBARAIKIN", "MAIUKEKIN", "AZUKARIKIN",
    "FUSAISIHON_YOBI1", "FUSAISIHON_YOBI2", "FUSAISIHON_YOBI3", "FUSAISIHON_YOBI4",
    "FUSAISIHON_YOBI5", "FUSAISIHON_YOBI6", "FUSAISIHON_YOBI7", "KASIDAOREHIKIATEKIN",
    "FUSAISIHON_YOBI8", "FUSAISIHON_YOBI9", "FUSAISIHON_YOBI10", "FUSAISIHON_YOBI11",
    "FUSAISIHON_YOBI12", "FUSAISIHON_YOBI13", "FUSAISIHON_YOBI14", "JIGYOUNUSIKARI",
    "MOTOIREKIN", "KOUJYOMAESYOTOKUKINNGAKU",
};

}  // namespace

const std::array<int, kIppanSonekiLines + 1> kIppanSonekiSlot = MakeSoneki();
const std::array<int, kIppanMonthlyRows + 1> kIppanSalesSlot = MakeSales();
const std::array<int, kIppanMonthlyRows + 1> kIppanPurchasesSlot = MakePurchases();
// Constant-initialised: the other variants' name tables are built from them
// while the program starts.
constinit const std::array<BalanceSlots, kIppanBalanceLines + 1> kIppanAssetSlot = MakeAssets();
constinit const std::array<BalanceSlots, kIppanBalanceLines + 1> kIppanLiabilitySlot = MakeLiabilities();
const std::array<int, kIppanSeizouLines + 1> kIppanSeizouSlot = MakeSeizou();

const std::array<std::string_view, kIppanSonekiSlots> kIppanSonekiNames = {
    "URIAGEKINGAKU", "KISYUSYOHINTANAOROSIDAKA", "SIIREKINGAKU", "KIMATUSYOHINTANAOROSIDAKA",
    "SOZEIKOUKA", "NIZUKURIUNTIN", "SUIDOUKOUNETUHI", "RYOHIKOUTUUHI", "TUUSINHI",
    "KOUKOKUSENDENHI", "SETTAIKOUSAIHI", "SONGAIHOKENRYOU", "SYUUZENHI", "SYOUMOUHINHI",
    "GENKASHOUKYAKUHI", "FUKURIKOUSEIHI", "KYUURYOUTINGIN", "GAICHUUKOUTIN", "RISIWARIBIKIRYOU",
    "TIDAIYATIN", "KASIDAOREKIN", "KEIHI_YOBI1", "KEIHI_YOBI2", "KEIHI_YOBI3", "KEIHI_YOBI4",
    "KEIHI_YOBI5", "KEIHI_YOBI6", "ZAPPI", "KURIMODOSI_KASIDAOREHIKIATEKIN", "KURIMODOSI_YOBI1",
    "KURIMODOSI_YOBI2", "SENJYUUSYAKYUUYO", "KURIIRE_KASIDAOREHIKIATEKIN", "KURIIRE_YOBI1",
    "KURIIRE_YOBI2",
};

const std::array<std::string_view, kIppanMonthlySlots> kIppanMonthlyNames = {
    "URIAGEKINGAKU1", "URIAGEKINGAKU2", "URIAGEKINGAKU3", "URIAGEKINGAKU4", "URIAGEKINGAKU5",
    "URIAGEKINGAKU6", "URIAGEKINGAKU7", "URIAGEKINGAKU8", "URIAGEKINGAKU9", "URIAGEKINGAKU10",
    "URIAGEKINGAKU11", "URIAGEKINGAKU12", "KAJISYOUHI", "ZATUSYUNYU",
    "SIIREKINGAKU1", "SIIREKINGAKU2", "SIIREKINGAKU3", "SIIREKINGAKU4", "SIIREKINGAKU5",
    "SIIREKINGAKU6", "SIIREKINGAKU7", "SIIREKINGAKU8", "SIIREKINGAKU9", "SIIREKINGAKU10",
    "SIIREKINGAKU11", "SIIREKINGAKU12",
};

std::array<std::string, kIppanBalanceSlots> BalanceSlotNames(const BalanceBaseNames& assets, const BalanceBaseNames& liabilities) {
    std::array<std::string, kIppanBalanceSlots> names;
    auto place = [&](const auto& slots, const auto& base) {
        for (int line = 1; line < kIppanBalanceLines; ++line) {
            const BalanceSlots& s = slots[std::size_t(line)];
            if (s.opening != kNoSlot) names[std::size_t(s.opening)] = std::string(base[std::size_t(line)]) + "_KISYU";
            if (s.closing != kNoSlot) names[std::size_t(s.closing)] = std::string(base[std::size_t(line)]) + "_KIMATU";
        }
    };
    place(kIppanAssetSlot, assets);
    place(kIppanLiabilitySlot, liabilities);
    return names;
}

// Built during dynamic initialisation, and it reads the slot tables, which are
// constant-initialised.
const std::array<std::string, kIppanBalanceSlots> kIppanBalanceNames = BalanceSlotNames(kAssetBase, kLiabilityBase);

const std::array<std::string_view, kIppanSeizouSlots> kIppanSeizouNames = {
    "KISYUGENZAIRYOUTANAOROSIDAKA", "GENZAIRYOUSIIREDAKA", "KIMATUGENZAIRYOUTANAOROSIDAKA",
    "ROUMUHI", "GAICHUUKOUTIN", "DENNRYOKUHI", "SUIDOUKOUNETUHI", "SYUZENHI", "GENKASYOUKYAKUHI",
    "SEIZOUKEIHI_YOBI1", "SEIZOUKEIHI_YOBI2", "SEIZOUKEIHI_YOBI3", "SEIZOUKEIHI_YOBI4",
    "SEIZOUKEIHI_YOBI5", "SEIZOUKEIHI_YOBI6", "SEIZOUKEIHI_YOBI7", "SEIZOUKEIHI_YOBI8", "ZAPPI",
    "KISYUHANSEIHIN", "KIMATUHANSEIHIN",
};

const std::array<NamedLine, 10> kIppanSonekiItemNames = {{
    {"KEIHI_YOBI1_KAMOKU", 25}, {"KEIHI_YOBI2_KAMOKU", 26}, {"KEIHI_YOBI3_KAMOKU", 27},
    {"KEIHI_YOBI4_KAMOKU", 28}, {"KEIHI_YOBI5_KAMOKU", 29}, {"KEIHI_YOBI6_KAMOKU", 30},
    {"KURIMODOSI_YOBI1_KAMOKU", 35}, {"KURIMODOSI_YOBI2_KAMOKU", 36},
    {"KURIIRE_YOBI1_KAMOKU", 40}, {"KURIIRE_YOBI2_KAMOKU", 41},
}};

const std::array<NamedLine, 7> kIppanAssetItemNames = {{
    {"SISAN_YOBI1_KAMOKU", 17}, {"SISAN_YOBI2_KAMOKU", 18}, {"SISAN_YOBI3_KAMOKU", 19},
    {"SISAN_YOBI4_KAMOKU", 20}, {"SISAN_YOBI5_KAMOKU", 21}, {"SISAN_YOBI6_KAMOKU", 22},
    {"SISAN_YOBI7_KAMOKU", 23},
}};

const std::array<NamedLine, 14> kIppanLiabilityItemNames = {{
    {"FUSAISIHON_YOBI1_KAMOKU", 7}, {"FUSAISIHON_YOBI2_KAMOKU", 8}, {"FUSAISIHON_YOBI3_KAMOKU", 9},
    {"FUSAISIHON_YOBI4_KAMOKU", 10}, {"FUSAISIHON_YOBI5_KAMOKU", 11}, {"FUSAISIHON_YOBI6_KAMOKU", 12},
    {"FUSAISIHON_YOBI7_KAMOKU", 13}, {"FUSAISIHON_YOBI8_KAMOKU", 15}, {"FUSAISIHON_YOBI9_KAMOKU", 16},
    {"FUSAISIHON_YOBI10_KAMOKU", 17}, {"FUSAISIHON_YOBI11_KAMOKU", 18}, {"FUSAISIHON_YOBI12_KAMOKU", 19},
    {"FUSAISIHON_YOBI13_KAMOKU", 20}, {"FUSAISIHON_YOBI14_KAMOKU", 21},
}};

const std::array<NamedLine, 8> kIppanSeizouItemNames = {{
    {"SEIZOUKEIHI_YOBI1_KAMOKU", 12}, {"SEIZOUKEIHI_YOBI2_KAMOKU", 13}, {"SEIZOUKEIHI_YOBI3_KAMOKU", 14},
    {"SEIZOUKEIHI_YOBI4_KAMOKU", 15}, {"SEIZOUKEIHI_YOBI5_KAMOKU", 16}, {"SEIZOUKEIHI_YOBI6_KAMOKU", 17},
    {"SEIZOUKEIHI_YOBI7_KAMOKU", 18}, {"SEIZOUKEIHI_YOBI8_KAMOKU", 19},
}};

}  // namespace zr::builder
