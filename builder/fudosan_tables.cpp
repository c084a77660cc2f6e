/*
 * Builds the constant tables the real-estate variant writes from. One maps each profit-and-loss
 * line to its slot. Others hold the element names of those slots and of the balance-sheet slots.
 * The rest pair the element names for the spare lines' item names with their line numbers. The
 * slot map and kFudosanSonekiNames must stay in step, and the static_assert checks that the last
 * mapped line falls on the final slot.
 */
#include "builder/fudosan_tables.h"

namespace zr::builder {
namespace {

constexpr std::array<int, kFudosanSonekiLines + 1> MakeSoneki() {
    std::array<int, kFudosanSonekiLines + 1> a{};
    a.fill(kNoSlot);
    // Income lines 1-3; expenses 5-17; family-employee salaries 20. Total
    // income (4), total expenses (18), the balance (19) and the lines after
    // the family salaries are computed by the importing application.
    int slot = 0;
    for (int line = 1; line <= 3; ++line) a[std::size_t(line)] = slot++;
    for (int line = 5; line <= 17; ++line) a[std::size_t(line)] = slot++;
    a[20] = slot;
    return a;
}

// Fails the build if the number of mapped lines differs from kFudosanSonekiSlots, for example when
// a line is mapped without a slot name.
static_assert(MakeSoneki()[20] == kFudosanSonekiSlots - 1);

// Indexed by balance-sheet line number, with entry 0 as padding. BalanceSlotNames turns this and
// kLiabilityBase into the slot names.
constexpr std::array<std::string_view, kFudosanBalanceLines> kAssetBase = {
    "",  // line numbers are 1-based
    "GENKIN", "FUTUUYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "UKETORITEGATA", "MISYUUTINTAIRYO",
    "MISYUUKIN", "YUUKASYOUKEN", "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO", "TATEMONOFUZOKUSETUBI",
    "KOUTIKUBUTU", "SENPAKU", "KOUGUKIGUBIHIN", "TOTI", "SYAKUTIKEN", "KOUKYOUSISETUFUTANKIN",
    "SISAN_YOBI1", "SISAN_YOBI2", "SISAN_YOBI3", "SISAN_YOBI4", "SISAN_YOBI5", "JIGYOUNUSIKASI",
};

constexpr std::array<std::string_view, kFudosanBalanceLines> kLiabilityBase = {
    "",
    "SYUKUNYUUKIN", "MIBARAIKIN", "HOSYOUKIN_SIKIKIN",
    "FUSAISIHON_YOBI1", "FUSAISIHON_YOBI2", "FUSAISIHON_YOBI3", "FUSAISIHON_YOBI4", "FUSAISIHON_YOBI5",
    "FUSAISIHON_YOBI6", "FUSAISIHON_YOBI7", "FUSAISIHON_YOBI8", "FUSAISIHON_YOBI9", "FUSAISIHON_YOBI10",
    "FUSAISIHON_YOBI11", "FUSAISIHON_YOBI12", "FUSAISIHON_YOBI13", "FUSAISIHON_YOBI14",
    "FUSAISIHON_YOBI15", "FUSAISIHON_YOBI16", "FUSAISIHON_YOBI17", "FUSAISIHON_YOBI18",
    "JIGYOUNUSIKARI", "MOTOIREKIN", "KOUJYOMAESYOTOKUKINNGAKU",
};

template <std::size_t N>
constexpr std::array<NamedLine, N> Spares(std::array<std::string_view, N> elements, int firstLine) {
    std::array<NamedLine, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = {elements[i], firstLine + int(i)};
    return a;
}

}  // namespace

const std::array<int, kFudosanSonekiLines + 1> kFudosanSonekiSlot = MakeSoneki();

const std::array<std::string_view, kFudosanSonekiSlots> kFudosanSonekiNames = {
    "TINTAIRYO", "REIKIN_KENRIKIN_KOUSINRYOU", "SYUUNYUUKINGAKU_YOBI", "SOZEIKOUKA", "SONGAIHOKENRYOU",
    "SYUUZENHI", "GENKASHOUKYAKUHI", "SYAKUNYUUKINRISI", "TIDAIYATIN", "KYUURYOUTINGIN",
    "HITUYOUKEIHI_YOBI1", "HITUYOUKEIHI_YOBI2", "HITUYOUKEIHI_YOBI3", "HITUYOUKEIHI_YOBI4",
    "HITUYOUKEIHI_YOBI5", "SONOTANOKEIHI", "SENJYUUSYAKYUUYO",
};

const std::array<std::string, kFudosanBalanceSlots> kFudosanBalanceNames = BalanceSlotNames(kAssetBase, kLiabilityBase);

const std::array<NamedLine, 6> kFudosanSonekiItemNames = {{
    {"SYUUNYUUKINGAKU_YOBI_KAMOKU", 3},
    {"HITUYOUKEIHI_YOBI1_KAMOKU", 12}, {"HITUYOUKEIHI_YOBI2_KAMOKU", 13}, {"HITUYOUKEIHI_YOBI3_KAMOKU", 14},
    {"HITUYOUKEIHI_YOBI4_KAMOKU", 15}, {"HITUYOUKEIHI_YOBI5_KAMOKU", 16},
}};

const std::array<NamedLine, 5> kFudosanAssetItemNames = Spares<5>(
    {"SISAN_YOBI1_KAMOKU", "SISAN_YOBI2_KAMOKU", "SISAN_YOBI3_KAMOKU", "SISAN_YOBI4_KAMOKU", "SISAN_YOBI5_KAMOKU"},
    19);

const std::array<NamedLine, 18> kFudosanLiabilityItemNames = Spares<18>(
    {"FUSAISIHON_YOBI1_KAMOKU", "FUSAISIHON_YOBI2_KAMOKU", "FUSAISIHON_YOBI3_KAMOKU", "FUSAISIHON_YOBI4_KAMOKU",
     "FUSAISIHON_YOBI5_KAMOKU", "FUSAISIHON_YOBI6_KAMOKU", "FUSAISIHON_YOBI7_KAMOKU", "FUSAISIHON_YOBI8_KAMOKU",
     "FUSAISIHON_YOBI9_KAMOKU", "FUSAISIHON_YOBI10_KAMOKU", "FUSAISIHON_YOBI11_KAMOKU", "FUSAISIHON_YOBI12_KAMOKU",
     "FUSAISIHON_YOBI13_KAMOKU", "FUSAISIHON_YOBI14_KAMOKU", "FUSAISIHON_YOBI15_KAMOKU", "FUSAISIHON_YOBI16_KAMOKU",
     "FUSAISIHON_YOBI17_KAMOKU", "FUSAISIHON_YOBI18_KAMOKU"},
    4);

}  // namespace zr::builder
