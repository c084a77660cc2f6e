// The real-estate data section ("FUDOUSANSYOTOKU") the builder writes from a
// real-estate statement: sections and their order, the slots of the income
// statement and the balance sheet, the rental table of 1000 rows and the
// encodings of its elements, read back from the saved file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "platform/codec.h"
#include "statements/fudosan_kessansyo_io.h"
#include "support/temp_dir.h"
#include "data_section.h"
#include "xml_tree.h"

namespace zr::builder {
namespace {

using core::Amount;
using platform::TXmlSaveDoc;
using statements::TFudosanKessansyoRec;
using statements::TFudosanSyotokuRec;
using test::Walk;
using test::XmlNode;
using Names = std::vector<std::string>;

// Whole yen as an Amount; the encodings tests show 10000 units to the yen, so Yen(1234) is
// 12,340,000 units and encodes as "1234".
Amount Yen(std::int64_t yen) { return Amount::FromYen(yen); }
// Records hold Shift_JIS bytes, so every Japanese input goes through this conversion. The
// expectations compare the read-back text against plain UTF-8 literals, so the text read from the
// saved file is UTF-8.
std::string S(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

// The income-statement amounts in the file's order, with their store lines.
const std::pair<const char*, int> kSoneki[] = {
    {"TINTAIRYO", 1},         {"REIKIN_KENRIKIN_KOUSINRYOU", 2}, {"SYUUNYUUKINGAKU_YOBI", 3},
    {"SOZEIKOUKA", 5},        {"SONGAIHOKENRYOU", 6},            {"SYUUZENHI", 7},
    {"GENKASHOUKYAKUHI", 8},  {"SYAKUNYUUKINRISI", 9},           {"TIDAIYATIN", 10},
    {"KYUURYOUTINGIN", 11},   {"HITUYOUKEIHI_YOBI1", 12},        {"HITUYOUKEIHI_YOBI2", 13},
    {"HITUYOUKEIHI_YOBI3", 14}, {"HITUYOUKEIHI_YOBI4", 15},      {"HITUYOUKEIHI_YOBI5", 16},
    {"SONOTANOKEIHI", 17},    {"SENJYUUSYAKYUUYO", 20},
};

// Balance-sheet base names by line (index 0 unused).
const char* const kAssetBase[25] = {
    "", "GENKIN", "FUTUUYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "UKETORITEGATA", "MISYUUTINTAIRYO", "MISYUUKIN",
    "YUUKASYOUKEN", "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO", "TATEMONOFUZOKUSETUBI", "KOUTIKUBUTU", "SENPAKU",
    "KOUGUKIGUBIHIN", "TOTI", "SYAKUTIKEN", "KOUKYOUSISETUFUTANKIN", "SISAN_YOBI1", "SISAN_YOBI2", "SISAN_YOBI3",
    "SISAN_YOBI4", "SISAN_YOBI5", "JIGYOUNUSIKASI",
};
std::string LiabilityBase(int line) {
    switch (line) {
    case 1: return "SYUKUNYUUKIN";
    case 2: return "MIBARAIKIN";
    case 3: return "HOSYOUKIN_SIKIKIN";
    case 22: return "JIGYOUNUSIKARI";
    case 23: return "MOTOIREKIN";
    case 24: return "KOUJYOMAESYOTOKUKINNGAKU";
    default: return "FUSAISIHON_YOBI" + std::to_string(line - 3);
    }
}

// The sixteen cells of every rental row, in the order the file holds them. The row-count test
// checks each of the 1000 rows against this list, whether or not the row was filled.
const Names kRentalCells = {"KASIYA_KASITI",      "YOUTO",           "SYOZAITI_JOUDAN",     "SYOZAITI_GEDAN",
                            "JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KEIYAKUKIKAN_FROM", "KEIYAKUKIKAN_TO",
                            "KASITUKEMENSEKI",    "TINTAIRYOU_TUKIGAKU", "TINTAIRYOU_NENGAKU", "REIKIN",
                            "KENRIKIN",           "KOUSINRYOU",      "MEIGISYOKANRYOU_SONOTA", "HOSYOUKIN_SIKIKIN"};

// Each test fills rec_ and rentals_ and then calls Make. tmp_ supplies the directory the document
// is saved to and read back from.
class FudosanSectionTest : public ::testing::Test {
protected:
    // Runs the builder for real-estate income, saves the document and reads
    // "FUDOUSANSYOTOKU" back; the staged slots are kept in staged_.
    XmlNode Make(bool breakdowns, int* status = nullptr) {
        // A new maker on every call, so a test that calls Make in a loop runs the builder from
        // scratch each time.
        TSyotokuZeiDataMake maker;
        maker.IncludeBreakdowns = breakdowns;
        // MakeData needs the statement attached first; the last test shows it throws
        // std::logic_error without one.
        maker.AttachFudosan(rec_, rentals_);
        const XmlNode data = test::MakeDataAndRead(maker, kFudosanSyotoku, tmp_ / "out.xml", status);
        // Soneki and Taisyaku are filled by MakeData, so they are copied only after the run.
        staged_ = {maker.Soneki, maker.Taisyaku};
        // The real-estate run stages nothing in Tukibetu or Seizou.
        EXPECT_TRUE(maker.Tukibetu.empty());
        EXPECT_TRUE(maker.Seizou.empty());
        return test::VariantOf(data, "FUDOUSANSYOTOKU");
    }

    TFudosanKessansyoRec rec_;
    std::vector<TFudosanSyotokuRec> rentals_;
    // first: the staged income-statement amounts (Soneki); second: the staged balance-sheet
    // amounts (Taisyaku).
    std::pair<std::vector<Amount>, std::vector<Amount>> staged_;
    test::TempDir tmp_;
};

TEST_F(FudosanSectionTest, StatementSectionsWithoutBreakdowns) {
    int status = 0;
    XmlNode v = Make(false, &status);
    EXPECT_EQ(status, kMakeDataStaged);
    EXPECT_EQ(v.ChildNames(), (Names{"SONEKIKEISANSYO", "TAISYAKUTAISYOUHYO"}));
    EXPECT_EQ(staged_.first.size(), 17u);
    EXPECT_EQ(staged_.second.size(), 93u);

    // Expected order: the 17 amounts by line, then the six spare-line titles, the deduction kind
    // and the land-debt interest.
    Names pl;
    for (auto [name, line] : kSoneki) pl.push_back(name);
    for (const char* n : {"SYUUNYUUKINGAKU_YOBI_KAMOKU", "HITUYOUKEIHI_YOBI1_KAMOKU", "HITUYOUKEIHI_YOBI2_KAMOKU",
                          "HITUYOUKEIHI_YOBI3_KAMOKU", "HITUYOUKEIHI_YOBI4_KAMOKU", "HITUYOUKEIHI_YOBI5_KAMOKU",
                          "AOIROKOUJO_SENTAKU", "FUSAIRISIGAKU"})
        pl.push_back(n);
    EXPECT_EQ(v["SONEKIKEISANSYO"].ChildNames(), pl);

    Names bs;
    for (int i = 1; i <= 23; ++i) {
        bs.push_back(std::string(kAssetBase[i]) + "_KISYU");
        bs.push_back(std::string(kAssetBase[i]) + "_KIMATU");
    }
    bs.push_back("JIGYOUNUSIKASI_KIMATU");
    for (int i = 1; i <= 21; ++i) {
        bs.push_back(LiabilityBase(i) + "_KISYU");
        bs.push_back(LiabilityBase(i) + "_KIMATU");
    }
    for (const char* n : {"JIGYOUNUSIKARI_KIMATU", "MOTOIREKIN_KISYU", "MOTOIREKIN_KIMATU",
                          "KOUJYOMAESYOTOKUKINNGAKU_KIMATU"})
        bs.push_back(n);
    // The amount elements match the 93 staged slots one for one; the titles follow them.
    ASSERT_EQ(bs.size(), 93u);
    for (int i = 1; i <= 5; ++i) bs.push_back("SISAN_YOBI" + std::to_string(i) + "_KAMOKU");
    for (int i = 1; i <= 18; ++i) bs.push_back("FUSAISIHON_YOBI" + std::to_string(i) + "_KAMOKU");
    EXPECT_EQ(v["TAISYAKUTAISYOUHYO"].ChildNames(), bs);

    // An empty statement: every element empty but the deduction kind (0 by default).
    Walk(v, [](const XmlNode& n) {
        // Without breakdowns no element carries an attribute, since none is a row.
        EXPECT_TRUE(n.attrs.empty()) << n.name;
        if (n.name != "AOIROKOUJO_SENTAKU") {
            EXPECT_EQ(n.text, "") << n.name;
        }
    });
    // Deduction kind 0 is written as "1".
    EXPECT_EQ(v["SONEKIKEISANSYO"]["AOIROKOUJO_SENTAKU"].text, "1");
}

TEST_F(FudosanSectionTest, LinesGoToTheirSlots) {
    // Line n carries n × 1000 yen, so the value names its line.
    for (int n = 1; n <= 23; ++n) rec_.Soneki[n].Kingaku = Yen(1000 * n);
    rec_.Soneki[3].Name = S("駐車場収入");
    rec_.Soneki[12].Name = S("管理委託料");
    rec_.Soneki[16].Name = S("あいうえおかきくけこさしすせそ");  // 30 bytes: cut to 10 characters
    rec_.Soneki[17].Name = S("その他の経費");                    // not a spare line: no title
    // Asset line n: opening 100n + 1, closing 100n + 2; liabilities 10000n + 1 / + 2.
    for (int n = 1; n <= 25; ++n) {
        rec_.Sisan[n] = {0, "", Yen(100 * n + 1), Yen(100 * n + 2)};
        rec_.Fusai[n] = {0, "", Yen(10000 * n + 1), Yen(10000 * n + 2)};
    }
    rec_.Sisan[19].Name = S("預託金");
    // "x" plus ten katakana is 21 bytes. Byte 20 is the first byte of the tenth character, so that
    // character is blanked and trimmed, leaving "x" and nine characters.
    rec_.Sisan[23].Name = "x" + S("アイウエオカキクケコ");  // byte 20 starts a character
    rec_.Fusai[4].Name = S("預り金");
    rec_.Fusai[21].Name = S("前受賃料");

    XmlNode v = Make(false);
    const XmlNode& pl = v["SONEKIKEISANSYO"];
    for (auto [name, line] : kSoneki) EXPECT_EQ(pl[name].text, std::to_string(1000 * line)) << name;
    EXPECT_EQ(pl["SYUUNYUUKINGAKU_YOBI_KAMOKU"].text, "駐車場収入");
    EXPECT_EQ(pl["HITUYOUKEIHI_YOBI1_KAMOKU"].text, "管理委託料");
    EXPECT_EQ(pl["HITUYOUKEIHI_YOBI2_KAMOKU"].text, "");
    EXPECT_EQ(pl["HITUYOUKEIHI_YOBI5_KAMOKU"].text, "あいうえおかきくけこ");
    // Totals, the balance, the income and the deduction are not exported.
    Walk(pl, [](const XmlNode& n) {
        for (int line : {4, 18, 19, 21, 22, 23}) EXPECT_NE(n.text, std::to_string(1000 * line)) << n.name;
    });

    const XmlNode& bs = v["TAISYAKUTAISYOUHYO"];
    for (int n = 1; n <= 23; ++n) {
        EXPECT_EQ(bs[std::string(kAssetBase[n]) + "_KISYU"].text, std::to_string(100 * n + 1)) << n;
        EXPECT_EQ(bs[std::string(kAssetBase[n]) + "_KIMATU"].text, std::to_string(100 * n + 2)) << n;
    }
    EXPECT_EQ(bs["JIGYOUNUSIKASI_KIMATU"].text, "2402");
    for (int n = 1; n <= 23; ++n) {
        if (n == 22) continue;
        EXPECT_EQ(bs[LiabilityBase(n) + "_KISYU"].text, std::to_string(10000 * n + 1)) << n;
        EXPECT_EQ(bs[LiabilityBase(n) + "_KIMATU"].text, std::to_string(10000 * n + 2)) << n;
    }
    EXPECT_EQ(bs["JIGYOUNUSIKARI_KIMATU"].text, "220002");
    EXPECT_EQ(bs["KOUJYOMAESYOTOKUKINNGAKU_KIMATU"].text, "240002");
    // Openings of drawings, contributions and the income, and line 25 of
    // both sides, are not exported.
    Walk(bs, [](const XmlNode& n) {
        for (const char* t : {"2401", "220001", "240001", "2501", "2502", "250001", "250002"})
            EXPECT_NE(n.text, t) << n.name;
    });
    // The staged slots follow the general variant's rule.
    EXPECT_EQ(staged_.second[2 * (6 - 1)], Yen(601));
    EXPECT_EQ(staged_.second[46], Yen(2402));
    EXPECT_EQ(staged_.second[47 + 2 * (3 - 1)], Yen(30001));
    EXPECT_EQ(staged_.second[48 + 2 * (21 - 1)], Yen(210002));
    EXPECT_EQ(staged_.second[89], Yen(220002));
    EXPECT_EQ(staged_.second[90], Yen(230001));
    EXPECT_EQ(staged_.second[92], Yen(240002));
    EXPECT_EQ(bs["SISAN_YOBI1_KAMOKU"].text, "預託金");
    EXPECT_EQ(bs["SISAN_YOBI5_KAMOKU"].text, "xアイウエオカキクケ");
    EXPECT_EQ(bs["FUSAISIHON_YOBI1_KAMOKU"].text, "預り金");
    EXPECT_EQ(bs["FUSAISIHON_YOBI18_KAMOKU"].text, "前受賃料");
}

// Deduction kind 0 writes "1", 1 writes "2", and any other kind leaves the element out.
// FUSAIRISIGAKU is the last element in every case and carries the land-debt interest.
TEST_F(FudosanSectionTest, DeductionKindAndLandDebtInterest) {
    struct Case {
        int kubun;
        const char* sentaku;  // nullptr: no element
    } cases[] = {{0, "1"}, {1, "2"}, {2, nullptr}, {-1, nullptr}};
    rec_.FUSAIRISI = Yen(98000);
    for (const Case& c : cases) {
        rec_.Koujo.KOUJOKUBUN = c.kubun;
        XmlNode v = Make(false);
        const XmlNode& pl = v["SONEKIKEISANSYO"];
        int found = 0;
        // The children are scanned rather than looked up by name, so both an absent element and a
        // duplicate are caught.
        for (const XmlNode& n : pl.children)
            if (n.name == "AOIROKOUJO_SENTAKU") {
                ++found;
                if (c.sentaku) {
                    EXPECT_EQ(n.text, c.sentaku) << c.kubun;
                }
            }
        EXPECT_EQ(found, c.sentaku ? 1 : 0) << c.kubun;
        EXPECT_EQ(pl.children.back().name, "FUSAIRISIGAKU");
        EXPECT_EQ(pl["FUSAIRISIGAKU"].text, "98000");
    }
}

// The table always has 1000 rows: 3 or 20 stored rows are padded with empty rows, and with 1001
// stored the last one is dropped.
TEST_F(FudosanSectionTest, RentalTableHasExactly1000Rows) {
    struct Case {
        int stored;
    } cases[] = {{3}, {20}, {1001}};
    for (const Case& c : cases) {
        rentals_.clear();
        for (int i = 1; i <= c.stored; ++i) {
            TFudosanSyotokuRec f;
            f.NUMBER = i;
            f.KUBUN = "K" + std::to_string(i);
            f.NENGAKU = Yen(i);
            rentals_.push_back(f);
        }
        XmlNode v = Make(true);
        const XmlNode& t = v["FUDOUSANSYUUNYUU"];
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(t.children.size(), 1000u);
        for (int i = 1; i <= 1000; ++i) {
            const XmlNode& row = t.children[std::size_t(i - 1)];
            ASSERT_EQ(row.name, "FUDOUSAN_UTIWAKE");
            // COUNT is 1-based and is the row's only attribute.
            ASSERT_EQ(row.attrs, (std::map<std::string, std::string>{{"COUNT", std::to_string(i)}}));
            ASSERT_EQ(row.ChildNames(), kRentalCells) << i;
            if (i <= c.stored) {
                EXPECT_EQ(row["KASIYA_KASITI"].text, "K" + std::to_string(i));
                EXPECT_EQ(row["TINTAIRYOU_NENGAKU"].text, std::to_string(i));
            } else {
                for (const XmlNode& cell : row.children) ASSERT_EQ(cell.text, "") << i << " " << cell.name;
            }
        }
    }
}

TEST_F(FudosanSectionTest, RentalRowEncodings) {
    TFudosanSyotokuRec a;
    a.KUBUN = S("アパート");
    a.YOUTO = S("住宅");
    a.SHOZAITI1 = S("横浜市港北区新羽町");
    a.SHOZAITI2 = S("コーポ桐山101");
    a.TINSYAKU1 = S("佐伯 拓海");
    a.TINSYAKU2 = S("（社宅）");
    // Heisei 25/10 becomes "201310" and 27/9 becomes "201509".
    a.KAISI_YY = 25;
    a.KAISI_MM = 10;
    a.SHUURYOU_YY = 27;
    a.SHUURYOU_MM = 9;
    // 33.12 is right-aligned to six characters as " 33.12".
    a.MENSEKI = Amount::FromUnits(331200);  // 33.12
    a.GETUGAKU = Yen(54000);
    // Half a yen rounds away from zero, giving 648001; the negative key money at REIKIN keeps its
    // sign as "-1234".
    a.NENGAKU = Amount::FromUnits(6480005000);  // 648,000.5 yen
    a.REIKIN = Yen(-1234);
    a.KENRIKIN = Yen(1);
    a.KOUSINRYOU = Yen(2);
    a.MEIGIRYOU = Yen(3);
    a.SIKIKIN = Yen(54000);
    TFudosanSyotokuRec b;  // a stored row with nothing entered
    TFudosanSyotokuRec c;
    // The area of 5 yen's worth of units prints as "  5.00". A start year of 0 gives an empty
    // start, while Heisei 26/4 gives "201404".
    c.MENSEKI = Yen(5);
    c.KAISI_YY = 0;
    c.KAISI_MM = 4;
    c.SHUURYOU_YY = 26;
    c.SHUURYOU_MM = 4;
    TFudosanSyotokuRec d;
    // 1234.5 needs seven characters, so "1234.50" overflows the six-character field rather than
    // being cut.
    d.MENSEKI = Amount::FromUnits(12345000);  // 1234.5
    rentals_ = {a, b, c, d};

    XmlNode v = Make(true);
    const XmlNode& t = v["FUDOUSANSYUUNYUU"];
    const XmlNode& r1 = t.children[0];
    const std::pair<const char*, const char*> expect1[] = {
        {"KASIYA_KASITI", "アパート"},      {"YOUTO", "住宅"},
        {"SYOZAITI_JOUDAN", "横浜市港北区新羽町"}, {"SYOZAITI_GEDAN", "コーポ桐山101"},
        {"JUUSYO_SIMEI_JOUDAN", "佐伯 拓海"}, {"JUUSYO_SIMEI_GEDAN", "（社宅）"},
        {"KEIYAKUKIKAN_FROM", "201310"},    {"KEIYAKUKIKAN_TO", "201509"},
        {"KASITUKEMENSEKI", " 33.12"},      {"TINTAIRYOU_TUKIGAKU", "54000"},
        {"TINTAIRYOU_NENGAKU", "648001"},   {"REIKIN", "-1234"},
        {"KENRIKIN", "1"},                  {"KOUSINRYOU", "2"},
        {"MEIGISYOKANRYOU_SONOTA", "3"},    {"HOSYOUKIN_SIKIKIN", "54000"},
    };
    for (auto [name, text] : expect1) EXPECT_EQ(r1[name].text, text) << name;

    // A stored row shows its area even when it is zero; zero amounts and
    // an unset contract period are empty.
    const XmlNode& r2 = t.children[1];
    for (const XmlNode& cell : r2.children)
        EXPECT_EQ(cell.text, cell.name == "KASITUKEMENSEKI" ? "  0.00" : "") << cell.name;
    EXPECT_EQ(t.children[2]["KASITUKEMENSEKI"].text, "  5.00");
    EXPECT_EQ(t.children[2]["KEIYAKUKIKAN_FROM"].text, "");  // year 0
    EXPECT_EQ(t.children[2]["KEIYAKUKIKAN_TO"].text, "201404");
    EXPECT_EQ(t.children[3]["KASITUKEMENSEKI"].text, "1234.50");
    // Only four rows were stored, so the fifth row has no property and even its area is empty.
    EXPECT_EQ(t.children[4]["KASITUKEMENSEKI"].text, "");  // no property
}

TEST_F(FudosanSectionTest, OtherBreakdownTables) {
    // Row counts are fixed per table, not driven by the data: this table has two rows although row
    // 3 is also set.
    rec_.Kyuyo[1] = {S("大谷 節子"), 63, 12, Yen(480000), Yen(20000), Yen(500000), Yen(3000)};
    rec_.Kyuyo[3] = {S("合計"), 99, 99, Yen(9), Yen(9), Yen(9), Yen(9)};  // the totals row is not exported
    // The family employee has no rows. A zero bonus is written as empty text.
    rec_.Senjyusya[1] = {S("桐山 和代"), S("妻"), 58, 12, Yen(1020000), Yen(0), Yen(1020000), Yen(0)};
    // The four strings fill JUUSYO_SIMEI_1 and _2 and TINSYAKUBUKKEN_1 and _2. The zero key money
    // stays empty, while the renewal fee, rent and expense amounts appear as given.
    rec_.Tidai[2] = {S("新羽町1188"), S("石黒 信夫"), S("駐車場用地"), S("新羽町1240"), Yen(0), Yen(7), Yen(240000),
                     Yen(200000)};
    rec_.Risi[3] = {S("綱島"), S("かもめ信用金庫"), Yen(27000000), Yen(347651), Yen(300000)};
    rec_.Housyu[1] = {S("丸の内"), S("デモ会計事務所"), Yen(220000), Yen(220000), Yen(22462)};
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += S("車");
    // Surrounding blanks, half- and full-width, are trimmed.
    rec_.Note[1] = S("  貸付規模：アパート2棟 ");
    // Thirty double-byte characters fitted to 40 bytes leave twenty.
    rec_.Note[25] = thirty;
    // Note 26 is beyond the 25 exported notes.
    rec_.Note[26] = S("二十六行目");

    XmlNode v = Make(true);
    ASSERT_EQ(v.ChildNames(), (Names{"SONEKIKEISANSYO", "TAISYAKUTAISYOUHYO", "FUDOUSANSYUUNYUU", "KYUURYOUTINGIN",
                                     "SENJUUSYA", "TIDAIYATIN", "KARIIREKINRISI", "ZEIRISIHOUSYUU", "TOKUSYUJIJOU"}));

    struct Table {
        std::string section, row;
        int rows;
        Names cells;
    } tables[] = {
        {"KYUURYOUTINGIN", "KYUURYOU_UTIWAKE", 2,
         {"SIMEI", "NENREI", "JUUJITUKISUU", "KYUURYOU", "SYOUYO", "GENSENZEIGAKU"}},
        {"TIDAIYATIN", "TIDAI_UTIWAKE", 2,
         {"JUUSYO_SIMEI_1", "JUUSYO_SIMEI_2", "JUUSYO_SIMEI_3", "JUUSYO_SIMEI_4", "TINSYAKUBUKKEN_1",
          "TINSYAKUBUKKEN_2", "TINSYAKUBUKKEN_3", "TINSYAKUBUKKEN_4", "KENRIKIN", "KOUSINRYOU", "TINSYAKURYOU",
          "HITUYOUKEIHIGAKU"}},
        {"KARIIREKINRISI", "KARIIRE_UTIWAKE", 3,
         {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KARIIREKIN_KINGAKU", "KARIIREKINRISI", "HITUYOUKEIHIGAKU"}},
        {"ZEIRISIHOUSYUU", "ZEIRISI_UTIWAKE", 2,
         {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "HOUSYUU_KINGAKU", "HITUYOUKEIHIGAKU", "GENSENZEIGAKU"}},
    };
    for (const Table& t : tables) {
        const XmlNode& section = v[t.section];
        ASSERT_EQ(section.children.size(), std::size_t(t.rows)) << t.section;
        for (int i = 0; i < t.rows; ++i) {
            const XmlNode& row = section.children[std::size_t(i)];
            EXPECT_EQ(row.name, t.row);
            EXPECT_EQ(row.attrs, (std::map<std::string, std::string>{{"COUNT", std::to_string(i + 1)}})) << t.section;
            EXPECT_EQ(row.ChildNames(), t.cells) << t.section << " row " << i + 1;
        }
    }

    const XmlNode& k1 = v["KYUURYOUTINGIN"].children[0];
    EXPECT_EQ(k1["SIMEI"].text, "大谷 節子");
    EXPECT_EQ(k1["NENREI"].text, "63");
    EXPECT_EQ(k1["JUUJITUKISUU"].text, "12");
    EXPECT_EQ(k1["KYUURYOU"].text, "480000");
    EXPECT_EQ(k1["SYOUYO"].text, "20000");
    EXPECT_EQ(k1["GENSENZEIGAKU"].text, "3000");
    for (const XmlNode& c : v["KYUURYOUTINGIN"].children[1].children) EXPECT_EQ(c.text, "") << c.name;

    // One family employee, written directly in the section.
    const XmlNode& family = v["SENJUUSYA"];
    EXPECT_EQ(family.ChildNames(),
              (Names{"SIMEI", "ZOKUGARA", "NENREI", "JUUJITUKISUU", "KYUURYOU", "SYOUYO", "GENSENZEIGAKU"}));
    EXPECT_EQ(family["SIMEI"].text, "桐山 和代");
    EXPECT_EQ(family["ZOKUGARA"].text, "妻");
    EXPECT_EQ(family["NENREI"].text, "58");
    EXPECT_EQ(family["KYUURYOU"].text, "1020000");
    EXPECT_EQ(family["SYOUYO"].text, "");

    const XmlNode& t2 = v["TIDAIYATIN"].children[1];
    EXPECT_EQ(t2["JUUSYO_SIMEI_1"].text, "新羽町1188");
    EXPECT_EQ(t2["JUUSYO_SIMEI_2"].text, "石黒 信夫");
    EXPECT_EQ(t2["TINSYAKUBUKKEN_1"].text, "駐車場用地");
    EXPECT_EQ(t2["TINSYAKUBUKKEN_2"].text, "新羽町1240");
    for (const char* empty : {"JUUSYO_SIMEI_3", "JUUSYO_SIMEI_4", "TINSYAKUBUKKEN_3", "TINSYAKUBUKKEN_4", "KENRIKIN"})
        EXPECT_EQ(t2[empty].text, "") << empty;
    EXPECT_EQ(t2["KOUSINRYOU"].text, "7");
    EXPECT_EQ(t2["TINSYAKURYOU"].text, "240000");
    EXPECT_EQ(t2["HITUYOUKEIHIGAKU"].text, "200000");

    const XmlNode& i3 = v["KARIIREKINRISI"].children[2];
    EXPECT_EQ(i3["JUUSYO_SIMEI_JOUDAN"].text, "綱島");
    EXPECT_EQ(i3["JUUSYO_SIMEI_GEDAN"].text, "かもめ信用金庫");
    EXPECT_EQ(i3["KARIIREKIN_KINGAKU"].text, "27000000");
    EXPECT_EQ(i3["KARIIREKINRISI"].text, "347651");
    EXPECT_EQ(i3["HITUYOUKEIHIGAKU"].text, "300000");

    const XmlNode& h1 = v["ZEIRISIHOUSYUU"].children[0];
    EXPECT_EQ(h1["JUUSYO_SIMEI_GEDAN"].text, "デモ会計事務所");
    EXPECT_EQ(h1["HOUSYUU_KINGAKU"].text, "220000");
    EXPECT_EQ(h1["GENSENZEIGAKU"].text, "22462");

    // Twenty-five notes fitted to 40 bytes and trimmed; lines 26-30 stay out.
    const XmlNode& notes = v["TOKUSYUJIJOU"];
    Names noteNames;
    for (int i = 1; i <= 25; ++i) noteNames.push_back("TOKUSYUJIJOU" + std::to_string(i));
    EXPECT_EQ(notes.ChildNames(), noteNames);
    EXPECT_EQ(notes["TOKUSYUJIJOU1"].text, "貸付規模：アパート2棟");
    std::string twenty;
    // Built from a UTF-8 literal to match the decoded text read back from the file.
    for (int i = 0; i < 20; ++i) twenty += "車";
    EXPECT_EQ(notes["TOKUSYUJIJOU25"].text, twenty);
    Walk(notes, [](const XmlNode& n) { EXPECT_EQ(n.text.find("二十六"), std::string::npos); });

    // COUNT is the only attribute, and only on rows: 1000 + 2 + 2 + 3 + 2.
    EXPECT_EQ(test::BreakdownRows(v), 1000 + 2 + 2 + 3 + 2);
}

// MakeData throws before writing anything, so the root is left with no children.
TEST_F(FudosanSectionTest, AMissingRealEstateStatementIsAnError) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRoot("REPORT", "");
    TSyotokuZeiDataMake maker;
    EXPECT_THROW(maker.MakeData(doc, kFudosanSyotoku, 0), std::logic_error);
    EXPECT_EQ(doc.Root()->children, nullptr);
}

}  // namespace
}  // namespace zr::builder
