// The data section the builder writes from an agricultural statement:
// sections and their order, the figures in their slots, the breakdown tables
// with their rows, attributes and encodings, read back from the saved file.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "platform/codec.h"
#include "statements/nougyou_kessansyo_io.h"
#include "support/temp_dir.h"
#include "data_section.h"
#include "xml_tree.h"

namespace zr::builder {
namespace {

using core::Amount;
using statements::TNougyouKessansyoRec;
using test::Walk;
using test::XmlNode;
using Names = std::vector<std::string>;

// Yen gives whole-yen amounts. Amount::FromUnits takes finer units, 10000 per yen in the figures
// below (12345000 units is 1,234.5 yen).
Amount Yen(std::int64_t yen) { return Amount::FromYen(yen); }
// Statement text is converted to Shift JIS before it goes into the record. The read-back texts are
// compared against plain literals.
std::string S(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

// The range is clipped to nodes.size(), so a range past the end yields fewer names, and from >=
// size yields none.
Names NamesOf(const std::vector<XmlNode>& nodes, std::size_t from, std::size_t to) {
    Names names;
    for (std::size_t i = from; i < to && i < nodes.size(); ++i) names.push_back(nodes[i].name);
    return names;
}

// Each test fills rec_ before calling Make. tmp_ gives every run its own place for the saved file.
class NougyouSectionTest : public ::testing::Test {
protected:
    // Runs the builder for income kind 4 into a fresh document, saves it and
    // reads "NOUGYOUSYOTOKU" back.
    XmlNode Make(bool breakdowns, TSyotokuZeiDataMake* out = nullptr) {
        // A caller-supplied maker is used instead of local, so the test can inspect its staged
        // tables after the run.
        TSyotokuZeiDataMake local;
        TSyotokuZeiDataMake& maker = out ? *out : local;
        // The breakdown flag and the record must both be set on the maker before the data is made.
        maker.IncludeBreakdowns = breakdowns;
        maker.AttachNougyou(rec_);
        int status = 0;
        // An EXPECT rather than an ASSERT, so the variant is still read back and checked even when
        // the status is wrong.
        const XmlNode data = test::MakeDataAndRead(maker, kNougyouSyotoku, tmp_ / "out.xml", &status);
        EXPECT_EQ(status, kMakeDataStaged);
        // Only the NOUGYOUSYOTOKU element of the read-back document is returned.
        return test::VariantOf(data, "NOUGYOUSYOTOKU");
    }

    TNougyouKessansyoRec rec_;
    test::TempDir tmp_;
};

// The eleven breakdown sections in the order expected between the balance sheet and OTHER.
const Names kBreakdowns = {"SYUUNYUUKINGAKU", "NOUSANBUTUIGAITANAOROSI", "YATOININHI",       "SENJUUSYA",
                           "KAJUGYUUBAHIYOU", "TINSYAKURYOU",            "RISIWARIBIKIRYOU", "ZEIRISIHOUSYUU",
                           "KASIDAOREKURIIRE", "AOIROKOUJO",             "TOKUSYUJIJOU"};

TEST_F(NougyouSectionTest, WithoutBreakdownsTheStatementAndOther) {
    TSyotokuZeiDataMake maker;
    XmlNode v = Make(false, &maker);
    EXPECT_EQ(v.ChildNames(), (Names{"SONEKIKEISANSYO", "TAISYAKUTAISYOUHYO", "OTHER"}));
    // For this kind the maker stages 38 P/L values and 93 balance values, and leaves its monthly
    // and manufacturing tables empty.
    EXPECT_EQ(maker.Soneki.size(), 38u);
    EXPECT_EQ(maker.Taisyaku.size(), 93u);
    EXPECT_TRUE(maker.Tukibetu.empty());
    EXPECT_TRUE(maker.Seizou.empty());
    // Amounts, the item names of the spare lines, the beef-cattle amount.
    EXPECT_EQ(v["SONEKIKEISANSYO"].children.size(), 38u + 8u + 1u);
    // 93 + 20 = 113 balance children: 93 values, then the 20 spare-line names (5 asset, 15
    // liability).
    EXPECT_EQ(v["TAISYAKUTAISYOUHYO"].children.size(), 93u + 20u);
    EXPECT_EQ(v["OTHER"].ChildNames(), Names{"NOUENMEI"});
    // An empty statement gives empty elements and no attributes.
    Walk(v, [](const XmlNode& n) {
        EXPECT_TRUE(n.attrs.empty()) << n.name;
        EXPECT_EQ(n.text, "") << n.name;
    });
}

TEST_F(NougyouSectionTest, IncomeStatementSlots) {
    for (int line = 1; line <= 48; ++line) rec_.Soneki[line].Kingaku = Yen(1000 + line);
    rec_.Soneki[26].Name = S("支払手数料");
    // 15 kana at 2 bytes each make 30 bytes. Only 20 bytes, the first 10 characters, are exported.
    rec_.Soneki[29].Name = S("あいうえおかきくけこさしすせそ");  // 30 bytes: cut to 10 characters
    rec_.Soneki[39].Name = S("戻入");
    // "x" plus 10 katakana is 21 bytes, and the tenth katakana occupies bytes 20 and 21. A 20-byte
    // cut would split it, so the whole character is dropped and 19 bytes remain.
    rec_.Soneki[43].Name = "x" + S("アイウエオカキクケコ");  // byte 20 starts a character
    // This exports as "1235": the half yen is rounded up to whole yen.
    rec_.NikuyouGyuuTokurei = Amount::FromUnits(12345000);  // 1,234.5 yen

    XmlNode v = Make(false);
    const XmlNode& pl = v["SONEKIKEISANSYO"];
    const std::pair<const char*, int> amounts[] = {
        {"HANBAIKINGAKU", 1},
        {"KAJISYOUHI_JIGYOUSYOUHIKINGAKU", 2},
        {"ZASYUUNYUU", 3},
        {"NOUSANBUTUNOTANAOROSIDAKA_KISYU", 5},
        {"NOUSANBUTUNOTANAOROSIDAKA_KIMATU", 6},
        {"SOZEIKOUKA", 8},
        {"SYUBYOUHI", 9},
        {"SOTIKUHI", 10},
        {"HIRYOUHI", 11},
        {"SIRYOUHI", 12},
        {"NOUGUHI", 13},
        {"NOUYAKUEISEIHI", 14},
        {"SYOZAIRYOUHI", 15},
        {"SYUUZENHI", 16},
        {"DOURYOKUKOUNETUHI", 17},
        {"SAGYOUYOUIRYOUHI", 18},
        {"NOUGYOUKYOUSAIKAKEKIN", 19},
        {"GENKASHOUKYAKUHI", 20},
        {"NIZUKURIUNTINTESUURYOU", 21},
        {"KONINHI", 22},
        {"RISIWARIBIKIRYOU", 23},
        {"TIDAI_TINSYAKURYOU", 24},
        {"TOTIKAIRYOUHI", 25},
        {"KEIHI_YOBI1", 26},
        {"KEIHI_YOBI2", 27},
        {"KEIHI_YOBI3", 28},
        {"KEIHI_YOBI4", 29},
        {"ZAPPI", 30},
        {"NOUSANBUTUIGAINOTANAOROSIDAKA_KISYU", 32},
        {"NOUSANBUTUIGAINOTANAOROSIDAKA_KIMATU", 33},
        {"KAJYUGYUUBATONOIKUSEIHIYOU", 34},
        {"KURIMODOSI_KASIDAOREHIKIATEKIN", 37},
        {"KURIMODOSI_YOBI1", 38},
        {"KURIMODOSI_YOBI2", 39},
        {"SENJYUUSYAKYUUYO", 41},
        {"KURIIRE_KASIDAOREHIKIATEKIN", 42},
        {"KURIIRE_YOBI1", 43},
        {"KURIIRE_YOBI2", 44},
    };
    // Guards the table length so the loop below cannot index past amounts.
    ASSERT_EQ(std::size(amounts), 38u);
    ASSERT_EQ(pl.children.size(), 38u + 8u + 1u);
    // Slot s must hold amounts[s].first with text 1000 + its line. Lines missing from the table
    // are checked at the Walk below.
    for (std::size_t s = 0; s < 38; ++s) {
        EXPECT_EQ(pl.children[s].name, amounts[s].first) << "slot " << s;
        EXPECT_EQ(pl.children[s].text, std::to_string(1000 + amounts[s].second)) << amounts[s].first;
    }
    // The name elements follow the 38 amounts in fixed order, with the special amount last. A
    // spare line without a name still gets an element, with empty text.
    const std::pair<const char*, const char*> names[] = {
        {"KEIHI_YOBI1_KAMOKU", "支払手数料"},
        {"KEIHI_YOBI2_KAMOKU", ""},
        {"KEIHI_YOBI3_KAMOKU", ""},
        {"KEIHI_YOBI4_KAMOKU", "あいうえおかきくけこ"},
        {"KURIMODOSI_YOBI1_KAMOKU", ""},
        {"KURIMODOSI_YOBI2_KAMOKU", "戻入"},
        {"KURIIRE_YOBI1_KAMOKU", "xアイウエオカキクケ"},
        {"KURIIRE_YOBI2_KAMOKU", ""},
        {"NIKUYOUGYUU_TOKUREI", "1235"},
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(pl.children[38 + i].name, names[i].first);
        EXPECT_EQ(pl.children[38 + i].text, names[i].second) << names[i].first;
    }
    // Subtotals and totals go nowhere.
    Walk(v, [](const XmlNode& n) {
        for (int line : {4, 7, 31, 35, 36, 40, 45, 46, 47, 48})
            EXPECT_NE(n.text, std::to_string(1000 + line)) << n.name;
    });
}

TEST_F(NougyouSectionTest, BalanceSheetSlots) {
    // Openings are 10000+ (assets) and 30000+ (liabilities), and closings 20000+ and 40000+. Each
    // figure therefore tells its side, its column and its line.
    for (int line = 1; line <= 25; ++line) {
        rec_.Sisan[line] = {0, "", Yen(10000 + line), Yen(20000 + line)};
        rec_.Fusai[line] = {0, "", Yen(30000 + line), Yen(40000 + line)};
    }
    rec_.Sisan[19].Name = S("仮払消費税");
    rec_.Sisan[23].Name = S("出資金");
    rec_.Fusai[6].Name = S("未払消費税");
    rec_.Fusai[13].Name = S("長期借入金");
    rec_.Fusai[15].Name = S("預り保証金");
    rec_.Fusai[21].Name = S("その他");
    rec_.Fusai[14].Name = S("貸倒引当金");  // not a spare line: no name element

    XmlNode v = Make(false);
    const XmlNode& bs = v["TAISYAKUTAISYOUHYO"];
    ASSERT_EQ(bs.children.size(), 93u + 20u);
    // The first 93 children are the value slots, and their names must all differ.
    std::set<std::string> unique;
    for (std::size_t s = 0; s < 93; ++s) unique.insert(bs.children[s].name);
    EXPECT_EQ(unique.size(), 93u);
    EXPECT_EQ(bs.children.front().name, "GENKIN_KISYU");
    EXPECT_EQ(bs.children[92].name, "KOUJYOMAESYOTOKUKINNGAKU_KIMATU");

    const std::pair<const char*, std::int64_t> figures[] = {
        {"GENKIN_KISYU", 10001},
        {"GENKIN_KIMATU", 20001},
        {"FUTUUYOKIN_KIMATU", 20002},
        {"MISYUUKIN_KISYU", 10006},
        {"NOUSANBUTUTO_KIMATU", 20008},
        {"MISYUKAKUNOUSANBUTUTO_KIMATU", 20009},
        {"MISEIJYUKUNOKAJYU_KISYU", 10010},
        {"HIRYOUSONOTANOTYOZOUHIN_KIMATU", 20011},
        {"TATEMONO_KOUTIKUBUTU_KISYU", 10014},
        {"NOUKIGUTO_KIMATU", 20015},
        {"KAJYU_GYUUBATO_KIMATU", 20016},
        {"TOTI_KISYU", 10017},
        {"TOTIKAIRYOUJIGYOU_JYUEKISYAFUTANKIN_KIMATU", 20018},
        {"SISAN_YOBI1_KISYU", 10019},
        {"SISAN_YOBI5_KIMATU", 20023},
        {"JIGYOUNUSIKASI_KIMATU", 20024},
        {"KAIKAKEKIN_KISYU", 30001},
        {"SYUKUNYUUKIN_KIMATU", 40002},
        {"AZUKARIKIN_KIMATU", 40005},
        {"FUSAISIHON_YOBI1_KISYU", 30006},
        {"FUSAISIHON_YOBI8_KIMATU", 40013},
        {"KASIDAOREHIKIATEKIN_KISYU", 30014},
        {"KASIDAOREHIKIATEKIN_KIMATU", 40014},
        {"FUSAISIHON_YOBI9_KISYU", 30015},
        {"FUSAISIHON_YOBI15_KIMATU", 40021},
        {"JIGYOUNUSIKARI_KIMATU", 40022},
        {"MOTOIREKIN_KISYU", 30023},
        {"MOTOIREKIN_KIMATU", 40023},
        {"KOUJYOMAESYOTOKUKINNGAKU_KIMATU", 40024},
    };
    for (auto [name, yen] : figures) EXPECT_EQ(bs[name].text, std::to_string(yen)) << name;
    // Openings of drawings, contributions and the income, and the totals, are
    // not exported.
    Walk(bs, [](const XmlNode& n) {
        for (std::int64_t yen : {10024, 30022, 30024, 10025, 20025, 30025, 40025})
            EXPECT_NE(n.text, std::to_string(yen)) << n.name;
    });

    // Twenty names follow the 93 values, in spare-line order; unnamed spare lines give empty text.
    const std::pair<const char*, const char*> names[] = {
        {"SISAN_YOBI1_KAMOKU", "仮払消費税"},       {"SISAN_YOBI2_KAMOKU", ""},
        {"SISAN_YOBI3_KAMOKU", ""},                 {"SISAN_YOBI4_KAMOKU", ""},
        {"SISAN_YOBI5_KAMOKU", "出資金"},           {"FUSAISIHON_YOBI1_KAMOKU", "未払消費税"},
        {"FUSAISIHON_YOBI2_KAMOKU", ""},            {"FUSAISIHON_YOBI3_KAMOKU", ""},
        {"FUSAISIHON_YOBI4_KAMOKU", ""},            {"FUSAISIHON_YOBI5_KAMOKU", ""},
        {"FUSAISIHON_YOBI6_KAMOKU", ""},            {"FUSAISIHON_YOBI7_KAMOKU", ""},
        {"FUSAISIHON_YOBI8_KAMOKU", "長期借入金"},  {"FUSAISIHON_YOBI9_KAMOKU", "預り保証金"},
        {"FUSAISIHON_YOBI10_KAMOKU", ""},           {"FUSAISIHON_YOBI11_KAMOKU", ""},
        {"FUSAISIHON_YOBI12_KAMOKU", ""},           {"FUSAISIHON_YOBI13_KAMOKU", ""},
        {"FUSAISIHON_YOBI14_KAMOKU", ""},           {"FUSAISIHON_YOBI15_KAMOKU", "その他"},
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(bs.children[93 + i].name, names[i].first);
        EXPECT_EQ(bs.children[93 + i].text, names[i].second) << names[i].first;
    }
}

TEST_F(NougyouSectionTest, BreakdownTablesHaveFixedRowsAndOrder) {
    // With breakdowns on, the eleven sections come between the balance sheet and OTHER, in the
    // kBreakdowns order.
    XmlNode v = Make(true);
    Names expected = {"SONEKIKEISANSYO", "TAISYAKUTAISYOUHYO"};
    expected.insert(expected.end(), kBreakdowns.begin(), kBreakdowns.end());
    expected.push_back("OTHER");
    ASSERT_EQ(v.ChildNames(), expected);

    const Names crop = {"KUBUN_JOUDAN",  "KUBUN_GEDAN",   "SAKUDUKEMENSEKI", "SYUUKAKURYOU",   "KISYU_SUURYOU",
                        "KISYU_KINGAKU", "HANBAIKINGAKU", "KAJISYOUHI",      "KIMATU_SUURYOU", "KIMATU_KINGAKU"};
    const Names inventory = {"KUBUN",          "KISYU_SUURYOU", "KISYU_TANNI",   "KISYU_KINGAKU",
                             "KIMATU_SUURYOU", "KIMATU_TANNI",  "KIMATU_KINGAKU"};
    const Names payee = {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN"};
    // A run of count rows that share one element name and the same child cells.
    struct Rows {
        std::string name;
        int count;
        Names cells;
    };
    // A section holds its runs of rows in order, then the plain elements listed in after.
    struct Table {
        std::string section;
        std::vector<Rows> rows;
        Names after;  // elements directly in the section after the rows
    } tables[] = {
        {"SYUUNYUUKINGAKU",
         {{"TAHATA_UTIWAKE", 6, crop},
          {"KAJU_UTIWAKE", 3, crop},
          {"TOKUSYUSISETU_UTIWAKE", 3, crop},
          {"TIKUSANBUTU_UTIWAKE", 3,
           {"KUBUN_JOUDAN", "KUBUN_GEDAN", "SAKUDUKEMENSEKI", "SYUUKAKURYOU", "HANBAIKINGAKU", "KAJISYOUHI"}},
          {"ZATU_UTIWAKE", 3, {"KUBUN", "KINGAKU"}}},
         {}},
        {"NOUSANBUTUIGAITANAOROSI",
         {{"MISYUUKAKU_UTIWAKE", 5, inventory},
          {"HANBAIDOUBUTU_UTIWAKE", 5, inventory},
          {"SYUBYOU_UTIWAKE", 8, inventory},
          {"SONOTA_UTIWAKE", 3, inventory}},
         {}},
        {"YATOININHI",
         {{"YATOININHI_UTIWAKE", 3,
           {"SIMEI_JUUSYO_JOUDAN", "SIMEI_JUUSYO_GEDAN", "NISSUU", "GENKIN", "GENBUTU", "GENSENZEIGAKU"}}},
         {"SONOTA_NINBUN", "SONOTA_NISSUU", "SONOTA_GENKIN", "SONOTA_GENBUTU", "SONOTA_GENSENZEIGAKU"}},
        {"SENJUUSYA",
         {{"SENJUUSYA_UTIWAKE", 4,
           {"SIMEI", "ZOKUGARA", "NENREI", "JUUJITUKISUU", "KYUURYOU", "SYOUYO", "GENSENZEIGAKU"}}},
         {}},
        {"KAJUGYUUBAHIYOU",
         {{"KAJUGYUUBA_UTIWAKE", 2,
           {"MEISYOU_JOUDAN", "MEISYOU_GEDAN", "SYUTOKU_NENGAPPI", "KURIKOSIGAKU", "SYUBYOUHI_TANETUKERYOU",
            "HIRYOU_TOUKAHIYOU", "SYUUNYUU", "SYUTOKUKAGAKU"}}},
         {"KEISANHOUHOU1", "KEISANHOUHOU2", "KEISANHOUHOU3", "KEISANHOUHOU4"}},
        {"TINSYAKURYOU",
         {{"TINSYAKURYOU_UTIWAKE", 2,
           {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KOSAKURYOU_TINKOURYOU", "MENSEKISUURYOU", "SIHARAIGAKU"}}},
         {}},
        {"RISIWARIBIKIRYOU",
         {{"RISI_UTIWAKE", 2,
           {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KARIIREKIN_KINGAKU", "RISIWARIBIKIRYOU",
            "HITUYOUKEIHIGAKU"}}},
         {}},
        {"ZEIRISIHOUSYUU",
         {{"ZEIRISI_UTIWAKE", 2,
           {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "HOUSYUU_KINGAKU", "HITUYOUKEIHIGAKU", "GENSENZEIGAKU"}}},
         {}},
        {"KASIDAOREKURIIRE", {}, {"KOBETU_KURIIREGAKU", "IKKATU_KURIIREGOUKEIGAKU", "IKKATU_KURIIREGAKU"}},
        {"AOIROKOUJO", {}, {"FUDOUSANSYOTOKU", "AOIROKOUJO_SENTAKU"}},
        {"TOKUSYUJIJOU",
         {},
         {"TOKUSYUJIJOU1", "TOKUSYUJIJOU2", "TOKUSYUJIJOU3", "TOKUSYUJIJOU4", "TOKUSYUJIJOU5", "TOKUSYUJIJOU6",
          "TOKUSYUJIJOU7", "TOKUSYUJIJOU8", "TOKUSYUJIJOU9", "TOKUSYUJIJOU10"}},
    };
    // Adds up the counts of all runs, 54 here, to compare with the total number of rows found.
    int expectedRows = 0;
    for (const Table& t : tables) {
        const XmlNode& section = v[t.section];
        // k walks the section's children across all runs, so rows must come in the listed order
        // with nothing between them.
        std::size_t k = 0;
        for (const Rows& r : t.rows) {
            expectedRows += r.count;
            // COUNT is 1-based and restarts at 1 for each run.
            for (int i = 1; i <= r.count; ++i, ++k) {
                ASSERT_LT(k, section.children.size()) << t.section;
                const XmlNode& row = section.children[k];
                EXPECT_EQ(row.name, r.name) << t.section;
                // The attribute map must equal exactly {COUNT: i}; any extra attribute fails.
                EXPECT_EQ(row.attrs, (std::map<std::string, std::string>{{"COUNT", std::to_string(i)}}))
                    << r.name << " " << i;
                EXPECT_EQ(row.ChildNames(), r.cells) << r.name << " " << i;
            }
        }
        // After the last row, the remaining children must be exactly t.after. Sections with no
        // rows check only these.
        EXPECT_EQ(NamesOf(section.children, k, section.children.size()), t.after) << t.section;
    }
    // COUNT is the only attribute, and only on rows.
    EXPECT_EQ(test::BreakdownRows(v), expectedRows);
}

TEST_F(NougyouSectionTest, BreakdownFigures) {
    // Record index 2 is the row with COUNT 2. The area of 1205000 units (120.5) exports as "121",
    // and a zero amount exports as empty text.
    rec_.SyunyuTahata[2] = {S("水稲"), S("コシヒカリ"), Amount::FromUnits(1205000), Yen(6600), Yen(1200),
                            Yen(288000), Yen(1650000), Yen(120000), Yen(0), Yen(240000)};
    rec_.SyunyuTokusyu[3].KUBUN1 = S("ぶどう");
    rec_.SyunyuTokusyu[3].HANBAIGAKU = Yen(2340000);
    rec_.SyunyuTikusan[1] = {S("鶏卵"), "", Yen(0), Yen(1000), Yen(5), Yen(6), Yen(500000), Yen(7000), Yen(8),
                             Yen(9)};
    rec_.SyunyuNousanKei.HANBAIGAKU = Yen(3990000);  // totals are not exported
    rec_.Zassyu[2] = {S("作業受託"), Yen(96800)};
    // Index 4 lies beyond the three ZATU rows, so 96801 must appear nowhere.
    rec_.Zassyu[4].KINGAKU = Yen(96801);
    rec_.IgaiSyubyou[8] = {S("種もみ"), Yen(40), "kg", Yen(26000), Yen(45), S("袋"), Yen(27200)};
    rec_.Yatoinin[1] = {S("宮坂 文子"), 68, Yen(612000), Yen(10000), Yen(622000), Yen(0)};
    rec_.Yatoinin[2] = {S("小林 正義"), 54, Yen(486000), Yen(0), Yen(486000), Yen(1500)};
    // Entry 4 fills the SONOTA elements. Its text field "2" becomes SONOTA_NINBUN, and the 869000
    // column is not exported.
    rec_.Yatoinin[4] = {"2", 96, Yen(864000), Yen(5000), Yen(869000), Yen(300)};
    rec_.Yatoinin[5].SIKYU_GENKIN = Yen(1962000);  // totals are not exported
    rec_.Senjyusya[4] = {S("高畑 悠斗"), S("長男"), 33, 12, Yen(1800000), Yen(0), Yen(1800000), Yen(24600)};
    // The three date fields become one eight-digit date, "19750401" here. Row 2 has no day, so its
    // date is left empty.
    rec_.Ikusei[1] = {S("りんご"), S("若木 60本"), "S50", "4", "1", Yen(540000), Yen(0), Yen(36000), Yen(36000),
                      Yen(12000), Yen(24000), Yen(564000), Yen(0)};
    rec_.Ikusei[2] = {S("ぶどう"), "", "H05", "12", "", Yen(186000), Yen(42000), Yen(28000), Yen(70000),
                      Yen(0), Yen(70000), Yen(0), Yen(256000)};
    rec_.KeisanHouhou[1] = S("実額で計算");
    rec_.KeisanHouhou[4] = S("四行目");
    // 505000 units is 50.5, which exports as "51".
    rec_.Chinsyaku[2] = {S("須坂市"), S("宮下 敏夫"), S("小作料（田）"), Amount::FromUnits(505000), Yen(150000)};
    rec_.Risi[1] = {S("須坂市"), S("農協"), Yen(3000000), Yen(17200), Yen(17200)};
    rec_.Housyu[2] = {S("丸の内"), S("デモ会計事務所"), Yen(132000), Yen(132000), Yen(13477)};
    // Only three of these amounts are checked below: individual, total and lump.
    rec_.Kasidaore = {Yen(3000), Yen(2060000), Yen(113300), Yen(9000), Yen(12000), 1, 0};
    rec_.Koujo.KOUJO6 = Yen(100000);
    std::string longNote;
    // 40 two-byte characters make 80 bytes. The 56-byte limit keeps 28 of them.
    for (int i = 0; i < 40; ++i) longNote += S("農");
    // The leading full-width space is kept and the trailing half-width space is trimmed.
    rec_.Note[1] = S("　ＪＡ出荷 ");
    rec_.Note[10] = longNote;
    // AO_YAGO becomes NOUENMEI. AO_KANYU is set, but OTHER holds only NOUENMEI.
    rec_.AO_YAGO = S("高畑果樹園①");
    rec_.AO_KANYU = S("須坂青色申告会");

    XmlNode v = Make(true);

    const XmlNode& sales = v["SYUUNYUUKINGAKU"];
    // children[1] is the field row with COUNT 2.
    const XmlNode& field2 = sales.children[1];
    EXPECT_EQ(field2["KUBUN_JOUDAN"].text, "水稲");
    EXPECT_EQ(field2["KUBUN_GEDAN"].text, "コシヒカリ");
    EXPECT_EQ(field2["SAKUDUKEMENSEKI"].text, "121");  // an amount: whole, rounded
    EXPECT_EQ(field2["SYUUKAKURYOU"].text, "6600");
    EXPECT_EQ(field2["KISYU_SUURYOU"].text, "1200");
    EXPECT_EQ(field2["KISYU_KINGAKU"].text, "288000");
    EXPECT_EQ(field2["HANBAIKINGAKU"].text, "1650000");
    EXPECT_EQ(field2["KAJISYOUHI"].text, "120000");
    EXPECT_EQ(field2["KIMATU_SUURYOU"].text, "");
    EXPECT_EQ(field2["KIMATU_KINGAKU"].text, "240000");
    // 6 field rows and 3 fruit rows come first; offset 2 is the third special-facility row,
    // children[11].
    const XmlNode& special3 = sales.children[6 + 3 + 2];
    EXPECT_EQ(special3.name, "TOKUSYUSISETU_UTIWAKE");
    EXPECT_EQ(special3.attrs.at("COUNT"), "3");
    EXPECT_EQ(special3["KUBUN_JOUDAN"].text, "ぶどう");
    EXPECT_EQ(special3["HANBAIKINGAKU"].text, "2340000");
    // 6 + 3 + 3 = 12, so this is the first livestock row. Only six of its figures have cells.
    const XmlNode& livestock1 = sales.children[12];
    EXPECT_EQ(livestock1["KUBUN_JOUDAN"].text, "鶏卵");
    EXPECT_EQ(livestock1["SYUUKAKURYOU"].text, "1000");
    EXPECT_EQ(livestock1["HANBAIKINGAKU"].text, "500000");
    EXPECT_EQ(livestock1["KAJISYOUHI"].text, "7000");
    // 12 + 3 livestock rows + 1 = 16, the second ZATU row.
    const XmlNode& misc2 = sales.children[16];
    EXPECT_EQ(misc2["KUBUN"].text, "作業受託");
    EXPECT_EQ(misc2["KINGAKU"].text, "96800");
    Walk(v, [](const XmlNode& n) {
        for (const char* t : {"3990000", "96801", "1962000"}) EXPECT_NE(n.text, t) << n.name;
    });

    // 5 + 5 + 7 = 17, the eighth seed row.
    const XmlNode& seeds8 = v["NOUSANBUTUIGAITANAOROSI"].children[5 + 5 + 7];
    EXPECT_EQ(seeds8.name, "SYUBYOU_UTIWAKE");
    EXPECT_EQ(seeds8.attrs.at("COUNT"), "8");
    EXPECT_EQ(seeds8["KUBUN"].text, "種もみ");
    EXPECT_EQ(seeds8["KISYU_SUURYOU"].text, "40");
    EXPECT_EQ(seeds8["KISYU_TANNI"].text, "kg");
    EXPECT_EQ(seeds8["KISYU_KINGAKU"].text, "26000");
    EXPECT_EQ(seeds8["KIMATU_SUURYOU"].text, "45");
    EXPECT_EQ(seeds8["KIMATU_TANNI"].text, "袋");
    EXPECT_EQ(seeds8["KIMATU_KINGAKU"].text, "27200");

    // Hired labour: rows 1-3 always, row 3 empty; row 4 gathers the rest.
    const XmlNode& wages = v["YATOININHI"];
    const XmlNode& w1 = wages.children[0];
    EXPECT_EQ(w1["SIMEI_JUUSYO_JOUDAN"].text, "宮坂 文子");
    EXPECT_EQ(w1["SIMEI_JUUSYO_GEDAN"].text, "");
    EXPECT_EQ(w1["NISSUU"].text, "68");
    EXPECT_EQ(w1["GENKIN"].text, "612000");
    EXPECT_EQ(w1["GENBUTU"].text, "10000");
    EXPECT_EQ(w1["GENSENZEIGAKU"].text, "");
    EXPECT_EQ(wages.children[1]["GENSENZEIGAKU"].text, "1500");
    // The empty third row still has all six cells, each with empty text.
    ASSERT_EQ(wages.children[2].children.size(), 6u);
    for (const XmlNode& c : wages.children[2].children) EXPECT_EQ(c.text, "") << c.name;
    EXPECT_EQ(wages["SONOTA_NINBUN"].text, "2");
    EXPECT_EQ(wages["SONOTA_NISSUU"].text, "96");
    EXPECT_EQ(wages["SONOTA_GENKIN"].text, "864000");
    EXPECT_EQ(wages["SONOTA_GENBUTU"].text, "5000");
    EXPECT_EQ(wages["SONOTA_GENSENZEIGAKU"].text, "300");

    // children[3] is the row with COUNT 4.
    const XmlNode& family4 = v["SENJUUSYA"].children[3];
    EXPECT_EQ(family4["SIMEI"].text, "高畑 悠斗");
    EXPECT_EQ(family4["ZOKUGARA"].text, "長男");
    EXPECT_EQ(family4["NENREI"].text, "33");
    EXPECT_EQ(family4["JUUJITUKISUU"].text, "12");
    EXPECT_EQ(family4["KYUURYOU"].text, "1800000");
    EXPECT_EQ(family4["GENSENZEIGAKU"].text, "24600");

    const XmlNode& growing = v["KAJUGYUUBAHIYOU"];
    const XmlNode& g1 = growing.children[0];
    EXPECT_EQ(g1["MEISYOU_JOUDAN"].text, "りんご");
    EXPECT_EQ(g1["MEISYOU_GEDAN"].text, "若木 60本");
    EXPECT_EQ(g1["SYUTOKU_NENGAPPI"].text, "19750401");
    EXPECT_EQ(g1["KURIKOSIGAKU"].text, "540000");
    EXPECT_EQ(g1["SYUBYOUHI_TANETUKERYOU"].text, "");
    EXPECT_EQ(g1["HIRYOU_TOUKAHIYOU"].text, "36000");
    EXPECT_EQ(g1["SYUUNYUU"].text, "12000");
    EXPECT_EQ(g1["SYUTOKUKAGAKU"].text, "564000");
    EXPECT_EQ(growing.children[1]["SYUTOKU_NENGAPPI"].text, "");  // no day
    EXPECT_EQ(growing.children[1]["SYUBYOUHI_TANETUKERYOU"].text, "42000");
    EXPECT_EQ(growing["KEISANHOUHOU1"].text, "実額で計算");
    EXPECT_EQ(growing["KEISANHOUHOU2"].text, "");
    EXPECT_EQ(growing["KEISANHOUHOU4"].text, "四行目");

    const XmlNode& rents = v["TINSYAKURYOU"];
    // The untouched first rent row is still written, with empty cells.
    EXPECT_EQ(rents.children[0]["JUUSYO_SIMEI_JOUDAN"].text, "");
    const XmlNode& r2 = rents.children[1];
    EXPECT_EQ(r2["JUUSYO_SIMEI_JOUDAN"].text, "須坂市");
    EXPECT_EQ(r2["JUUSYO_SIMEI_GEDAN"].text, "宮下 敏夫");
    EXPECT_EQ(r2["KOSAKURYOU_TINKOURYOU"].text, "小作料（田）");
    EXPECT_EQ(r2["MENSEKISUURYOU"].text, "51");  // 50.5 rounded half away from zero
    EXPECT_EQ(r2["SIHARAIGAKU"].text, "150000");

    const XmlNode& risi1 = v["RISIWARIBIKIRYOU"].children[0];
    EXPECT_EQ(risi1["JUUSYO_SIMEI_GEDAN"].text, "農協");
    EXPECT_EQ(risi1["KARIIREKIN_KINGAKU"].text, "3000000");
    EXPECT_EQ(risi1["RISIWARIBIKIRYOU"].text, "17200");
    EXPECT_EQ(risi1["HITUYOUKEIHIGAKU"].text, "17200");
    const XmlNode& fee2 = v["ZEIRISIHOUSYUU"].children[1];
    EXPECT_EQ(fee2["JUUSYO_SIMEI_GEDAN"].text, "デモ会計事務所");
    EXPECT_EQ(fee2["HOUSYUU_KINGAKU"].text, "132000");
    EXPECT_EQ(fee2["GENSENZEIGAKU"].text, "13477");

    const XmlNode& kd = v["KASIDAOREKURIIRE"];
    EXPECT_EQ(kd["KOBETU_KURIIREGAKU"].text, "3000");
    EXPECT_EQ(kd["IKKATU_KURIIREGOUKEIGAKU"].text, "2060000");
    EXPECT_EQ(kd["IKKATU_KURIIREGAKU"].text, "9000");

    EXPECT_EQ(v["AOIROKOUJO"]["FUDOUSANSYOTOKU"].text, "100000");

    // Notes fitted to 56 bytes; only half-width blanks are trimmed.
    const XmlNode& notes = v["TOKUSYUJIJOU"];
    EXPECT_EQ(notes["TOKUSYUJIJOU1"].text, "　ＪＡ出荷");
    EXPECT_EQ(notes["TOKUSYUJIJOU2"].text, "");
    std::string twentyEight;
    for (int i = 0; i < 28; ++i) twentyEight += "農";
    // The expectation uses the literal character, while the input was built from its Shift JIS
    // form.
    EXPECT_EQ(notes["TOKUSYUJIJOU10"].text, twentyEight);

    EXPECT_EQ(v["OTHER"].ChildNames(), Names{"NOUENMEI"});
    EXPECT_EQ(v["OTHER"]["NOUENMEI"].text, "高畑果樹園①");
}

// KOUJOKUBUN 0 gives code "1" and 1 gives "2". Any other value, including -1, leaves out
// AOIROKOUJO_SENTAKU.
TEST_F(NougyouSectionTest, DeductionChoiceOnlyForTheTwoKinds) {
    struct Case {
        int kubun;
        Names children;
        const char* code;
    } cases[] = {
        {0, {"FUDOUSANSYOTOKU", "AOIROKOUJO_SENTAKU"}, "1"},
        {1, {"FUDOUSANSYOTOKU", "AOIROKOUJO_SENTAKU"}, "2"},
        {2, {"FUDOUSANSYOTOKU"}, nullptr},
        {-1, {"FUDOUSANSYOTOKU"}, nullptr},
    };
    for (const Case& c : cases) {
        rec_.Koujo.KOUJOKUBUN = c.kubun;
        // Each case runs a fresh maker on the same rec_, changing only KOUJOKUBUN.
        XmlNode v = Make(true);
        const XmlNode& deduction = v["AOIROKOUJO"];
        EXPECT_EQ(deduction.ChildNames(), c.children) << c.kubun;
        if (c.code) {
            EXPECT_EQ(deduction["AOIROKOUJO_SENTAKU"].text, c.code) << c.kubun;
        }
    }
}

}  // namespace
}  // namespace zr::builder
