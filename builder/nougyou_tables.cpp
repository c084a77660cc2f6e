/*
 * Builds the agricultural tables: a map from each 1-based profit-and-loss store line to its
 * 0-based slot, the profit-and-loss element names in slot order, and the balance-sheet names. The
 * balance sheet keeps the general variant's slot layout and has only its own base names, which
 * BalanceSlotNames combines with the shared asset and liability slot tables. The item-name tables
 * give, for each spare line, the store line whose print name is exported as its title.
 */
#include "builder/nougyou_tables.h"

namespace zr::builder {
namespace {

constexpr std::array<int, kNougyouSonekiLines + 1> MakeSoneki() {
    std::array<int, kNougyouSonekiLines + 1> a{};
    a.fill(kNoSlot);
    // Lines from..to go to consecutive slots starting at slot.
    auto run = [&a](int from, int to, int slot) {
        for (int line = from; line <= to; ++line) a[std::size_t(line)] = slot++;
    };
    run(1, 3, 0);    // sales, own and business consumption, miscellaneous income
    run(5, 6, 3);    // opening and closing crops
    run(8, 30, 5);   // expenses
    run(32, 34, 28); // inventories other than crops, growing costs deducted
    run(37, 39, 31); // reversals of provisions
    run(41, 44, 34); // family-employee salaries and provisions
    return a;
}

constexpr std::array<std::string_view, kIppanBalanceLines> kAssetBase = {
    "",  // line numbers are 1-based
    "GENKIN", "FUTUUYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "URIKAKEKIN", "MISYUUKIN", "YUUKASYOUKEN",
    "NOUSANBUTUTO", "MISYUKAKUNOUSANBUTUTO", "MISEIJYUKUNOKAJYU", "HIRYOUSONOTANOTYOZOUHIN", "MAEBARAIKIN",
    "KASITUKEKIN", "TATEMONO_KOUTIKUBUTU", "NOUKIGUTO", "KAJYU_GYUUBATO", "TOTI",
    "TOTIKAIRYOUJIGYOU_JYUEKISYAFUTANKIN", "SISAN_YOBI1", "SISAN_YOBI2", "SISAN_YOBI3", "SISAN_YOBI4",
    "SISAN_YOBI5", "JIGYOUNUSIKASI",
};

constexpr std::array<std::string_view, kIppanBalanceLines> kLiabilityBase = {
    "",
    "KAIKAKEKIN", "SYUKUNYUUKIN", "MIBARAIKIN", "MAIUKEKIN", "AZUKARIKIN", "FUSAISIHON_YOBI1",
    "FUSAISIHON_YOBI2", "FUSAISIHON_YOBI3", "FUSAISIHON_YOBI4", "FUSAISIHON_YOBI5", "FUSAISIHON_YOBI6",
    "FUSAISIHON_YOBI7", "FUSAISIHON_YOBI8", "KASIDAOREHIKIATEKIN", "FUSAISIHON_YOBI9", "FUSAISIHON_YOBI10",
    "FUSAISIHON_YOBI11", "FUSAISIHON_YOBI12", "FUSAISIHON_YOBI13", "FUSAISIHON_YOBI14", "FUSAISIHON_YOBI15",
    "JIGYOUNUSIKARI", "MOTOIREKIN", "KOUJYOMAESYOTOKUKINNGAKU",
};

}  // namespace

const std::array<int, kNougyouSonekiLines + 1> kNougyouSonekiSlot = MakeSoneki();

const std::array<std::string_view, kNougyouSonekiSlots> kNougyouSonekiNames = {
    "HANBAIKINGAKU", "KAJISYOUHI_JIGYOUSYOUHIKINGAKU", "ZASYUUNYUU", "NOUSANBUTUNOTANAOROSIDAKA_KISYU",
    "NOUSANBUTUNOTANAOROSIDAKA_KIMATU", "SOZEIKOUKA", "SYUBYOUHI", "SOTIKUHI", "HIRYOUHI", "SIRYOUHI",
    "NOUGUHI", "NOUYAKUEISEIHI", "SYOZAIRYOUHI", "SYUUZENHI", "DOURYOKUKOUNETUHI", "SAGYOUYOUIRYOUHI",
    "NOUGYOUKYOUSAIKAKEKIN", "GENKASHOUKYAKUHI", "NIZUKURIUNTINTESUURYOU", "KONINHI", "RISIWARIBIKIRYOU",
    "TIDAI_TINSYAKURYOU", "TOTIKAIRYOUHI", "KEIHI_YOBI1", "KEIHI_YOBI2", "KEIHI_YOBI3", "KEIHI_YOBI4", "ZAPPI",
    "NOUSANBUTUIGAINOTANAOROSIDAKA_KISYU", "NOUSANBUTUIGAINOTANAOROSIDAKA_KIMATU", "KAJYUGYUUBATONOIKUSEIHIYOU",
    "KURIMODOSI_KASIDAOREHIKIATEKIN", "KURIMODOSI_YOBI1", "KURIMODOSI_YOBI2", "SENJYUUSYAKYUUYO",
    "KURIIRE_KASIDAOREHIKIATEKIN", "KURIIRE_YOBI1", "KURIIRE_YOBI2",
};

// Initialising from the returned array needs kNougyouBalanceSlots to equal kIppanBalanceSlots,
// since only the same array type can be copied.
const std::array<std::string, kNougyouBalanceSlots> kNougyouBalanceNames = BalanceSlotNames(kAssetBase, kLiabilityBase);

const std::array<NamedLine, 8> kNougyouSonekiItemNames = {{
    {"KEIHI_YOBI1_KAMOKU", 26}, {"KEIHI_YOBI2_KAMOKU", 27}, {"KEIHI_YOBI3_KAMOKU", 28},
    {"KEIHI_YOBI4_KAMOKU", 29}, {"KURIMODOSI_YOBI1_KAMOKU", 38}, {"KURIMODOSI_YOBI2_KAMOKU", 39},
    {"KURIIRE_YOBI1_KAMOKU", 43}, {"KURIIRE_YOBI2_KAMOKU", 44},
}};

const std::array<NamedLine, 5> kNougyouAssetItemNames = {{
    {"SISAN_YOBI1_KAMOKU", 19}, {"SISAN_YOBI2_KAMOKU", 20}, {"SISAN_YOBI3_KAMOKU", 21},
    {"SISAN_YOBI4_KAMOKU", 22}, {"SISAN_YOBI5_KAMOKU", 23},
}};

const std::array<NamedLine, 15> kNougyouLiabilityItemNames = {{
    {"FUSAISIHON_YOBI1_KAMOKU", 6},   {"FUSAISIHON_YOBI2_KAMOKU", 7},   {"FUSAISIHON_YOBI3_KAMOKU", 8},
    {"FUSAISIHON_YOBI4_KAMOKU", 9},   {"FUSAISIHON_YOBI5_KAMOKU", 10},  {"FUSAISIHON_YOBI6_KAMOKU", 11},
    {"FUSAISIHON_YOBI7_KAMOKU", 12},  {"FUSAISIHON_YOBI8_KAMOKU", 13},  {"FUSAISIHON_YOBI9_KAMOKU", 15},
    {"FUSAISIHON_YOBI10_KAMOKU", 16}, {"FUSAISIHON_YOBI11_KAMOKU", 17}, {"FUSAISIHON_YOBI12_KAMOKU", 18},
    {"FUSAISIHON_YOBI13_KAMOKU", 19}, {"FUSAISIHON_YOBI14_KAMOKU", 20}, {"FUSAISIHON_YOBI15_KAMOKU", 21},
}};

}  // namespace zr::builder
