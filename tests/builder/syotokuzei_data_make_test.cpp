// The data section the builder writes from a general-business statement:
// sections, their order, row counts and attributes, and the figures in their
// slots, read back from the saved file.
#include "builder/syotokuzei_data_make.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codec.h"
#include "statements/ippan_kessansyo_io.h"
#include "support/temp_dir.h"
#include "data_section.h"
#include "xml_tree.h"

namespace zr::builder {
namespace {

using core::Amount;
using platform::TXmlSaveDoc;
using statements::TKojinKessansyoRec;
using test::Walk;
using test::XmlNode;
using Names = std::vector<std::string>;

// Yen builds an Amount from whole yen. Fractions use Amount::FromUnits, where ten thousand units
// make one yen: the 12345000 below is 1,234.5 yen.
Amount Yen(std::int64_t yen) { return Amount::FromYen(yen); }
// The statement record holds Shift_JIS bytes, so literals are converted before they are stored.
// Expected texts stay UTF-8, because the tree read back holds UTF-8.
std::string S(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

class BuilderTest : public ::testing::Test {
protected:
    // Runs the builder into a fresh document with its "REPORT" root, saves it
    // and reads the "DATA" element back.
    XmlNode Make(int incomeKind, bool breakdowns, int* status = nullptr) {
        // A new maker on each call, so IncludeBreakdowns and the attached record of one call never
        // carry into the next.
        TSyotokuZeiDataMake maker;
        maker.IncludeBreakdowns = breakdowns;
        // rec_ is attached as it stands at this moment, so a test must fill rec_ before it calls
        // Make.
        maker.AttachIppan(rec_);
        // Each call writes the same out.xml and overwrites the previous file. The tree returned is
        // already read, so earlier results stay valid.
        return test::MakeDataAndRead(maker, incomeKind, tmp_ / "out.xml", status);
    }

    // Starts default-constructed, so an unfilled line or row of the statement stands for an empty
    // one.
    TKojinKessansyoRec rec_;
    test::TempDir tmp_;
};

// The statement sections in the order the DATA element must list them.
const Names kStatementSections = {"SONEKIKEISANSYO", "TUKIBETUURIAGESHIIRE", "TAISYAKUTAISYOUHYO", "SEIZOUGENKA"};
// The breakdown sections, in order. They come between the statement sections and OTHER, and only
// when IncludeBreakdowns is set.
const Names kBreakdowns = {"KYUURYOUTINGIN",    "SENJUUSYA",  "KASIDAOREKURIIRE", "AOIROKOUJO",
                           "RISIWARIBIKIRYOU", "TIDAIYATIN", "ZEIRISIHOUSYUU",   "TOKUSYUJIJOU"};

TEST_F(BuilderTest, WithoutBreakdownsOnlyTheStatementAndOther) {
    int status = 0;
    XmlNode data = Make(kEigyouSyotoku, false, &status);
    // Writing the data for a known kind is expected to report kMakeDataStaged.
    EXPECT_EQ(status, kMakeDataStaged);
    // The DATA element holds a single child, named after the income kind.
    ASSERT_EQ(data.ChildNames(), Names{"EIGYOUSYOTOKU"});
    const XmlNode& v = data["EIGYOUSYOTOKU"];
    Names expected = kStatementSections;
    expected.push_back("OTHER");
    EXPECT_EQ(v.ChildNames(), expected);
    // Amount elements, then the item names of the spare lines.
    EXPECT_EQ(v["SONEKIKEISANSYO"].children.size(), 35u + 10u);
    EXPECT_EQ(v["TUKIBETUURIAGESHIIRE"].children.size(), 26u);
    // The 93 amounts run from GENKIN_KISYU to KOUJYOMAESYOTOKUKINNGAKU_KIMATU (see
    // FiguresGoToTheirSlots), then 21 item names follow.
    EXPECT_EQ(v["TAISYAKUTAISYOUHYO"].children.size(), 93u + 21u);
    EXPECT_EQ(v["SEIZOUGENKA"].children.size(), 20u + 8u);
    EXPECT_EQ(v["OTHER"].ChildNames(), Names{"KANYUUDANTAIMEI"});
    // An empty statement gives empty elements, never "0", and no attributes.
    Walk(data, [](const XmlNode& n) {
        EXPECT_TRUE(n.attrs.empty()) << n.name;
        EXPECT_EQ(n.text, "") << n.name;
    });
}

TEST_F(BuilderTest, BreakdownTablesHaveFixedRowsAndOrder) {
    XmlNode data = Make(kEigyouSyotoku, true);
    const XmlNode& v = data["EIGYOUSYOTOKU"];
    Names expected = kStatementSections;
    // With breakdowns, the eight tables go in after the four statement sections and before OTHER.
    expected.insert(expected.end(), kBreakdowns.begin(), kBreakdowns.end());
    expected.push_back("OTHER");
    ASSERT_EQ(v.ChildNames(), expected);

    // One repeated-row table: the name of each row element, how many rows there are, and the cell
    // names each row must list.
    struct Table {
        std::string section, row;
        int rows;
        Names cells;
        Names after;  // elements directly in the section after the rows
    } tables[] = {
        {"KYUURYOUTINGIN", "KYUURYOU_UTIWAKE", 5,
         {"SIMEI", "NENREI", "JUUJITUKISUU", "KYUURYOU", "SYOUYO", "GENSENZEIGAKU"},
         {"SONOTA_NINBUN", "SONOTA_JUUJITUKISUU", "SONOTA_KYUURYOU", "SONOTA_SYOUYO", "SONOTA_GENSENZEIGAKU"}},
        {"SENJUUSYA", "SENJUUSYA_UTIWAKE", 5,
         {"SIMEI", "ZOKUGARA", "NENREI", "JUUJITUKISUU", "KYUURYOU", "SYOUYO", "GENSENZEIGAKU"}, {}},
        {"RISIWARIBIKIRYOU", "RISI_UTIWAKE", 2,
         {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KARIIREKIN_KINGAKU", "RISIWARIBIKIRYOU", "HITUYOUKEIHIGAKU"},
         {}},
        {"TIDAIYATIN", "TIDAI_UTIWAKE", 2,
         {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "TINSYAKUBUKKEN_JOUDAN", "TINSYAKUBUKKEN_GEDAN", "KENRIKIN",
          "KOUSINRYOU", "TINSYAKURYOU", "HITUYOUKEIHIGAKU"},
         {}},
        {"ZEIRISIHOUSYUU", "ZEIRISI_UTIWAKE", 2,
         {"JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "HOUSYUU_KINGAKU", "HITUYOUKEIHIGAKU", "GENSENZEIGAKU"}, {}},
    };
    for (const Table& t : tables) {
        const XmlNode& section = v[t.section];
        // ASSERT rather than EXPECT, so the indexing of section.children below stays in range.
        ASSERT_EQ(section.children.size(), std::size_t(t.rows) + t.after.size()) << t.section;
        for (int i = 0; i < t.rows; ++i) {
            const XmlNode& row = section.children[std::size_t(i)];
            EXPECT_EQ(row.name, t.row) << t.section;
            // COUNT counts from 1, and a row has no attribute but COUNT. For example, the first
            // row (i = 0) must carry exactly COUNT="1".
            EXPECT_EQ(row.attrs, (std::map<std::string, std::string>{{"COUNT", std::to_string(i + 1)}})) << t.section;
            EXPECT_EQ(row.ChildNames(), t.cells) << t.section << " row " << i + 1;
        }
        Names after;
        // Everything after the fixed rows is collected in order. For KYUURYOUTINGIN these are the
        // five SONOTA_ elements.
        for (std::size_t i = std::size_t(t.rows); i < section.children.size(); ++i)
            after.push_back(section.children[i].name);
        EXPECT_EQ(after, t.after) << t.section;
    }
    // These three sections have no rows, only a fixed list of children.
    EXPECT_EQ(v["KASIDAOREKURIIRE"].ChildNames(),
              (Names{"KOBETU_KURIIREGAKU", "IKKATU_KURIIREGOUKEIGAKU", "IKKATU_KURIIRERITU",
                     "IKKATU_KURIIREGENDOGAKU", "IKKATU_KURIIREGAKU"}));
    EXPECT_EQ(v["AOIROKOUJO"].ChildNames(), (Names{"FUDOUSANSYOTOKU", "AOIROKOUJO_SENTAKU"}));
    EXPECT_EQ(v["TOKUSYUJIJOU"].ChildNames(),
              (Names{"TOKUSYUJIJOU1", "TOKUSYUJIJOU2", "TOKUSYUJIJOU3", "TOKUSYUJIJOU4", "TOKUSYUJIJOU5"}));

    // COUNT is the only attribute of the whole section, and only on rows.
    EXPECT_EQ(test::BreakdownRows(data), 5 + 5 + 2 + 2 + 2);
}

TEST_F(BuilderTest, FiguresGoToTheirSlots) {
    // 1,234.5 yen is expected to come out as "1235", so half a yen rounds up.
    rec_.Soneki[1].Kingaku = Amount::FromUnits(12345000);  // 1,234.5 yen
    rec_.Soneki[4].Kingaku = Yen(999);                     // subtotal: not exported
    // A negative figure keeps its sign: KIMATUSYOHINTANAOROSIDAKA reads "-1234".
    rec_.Soneki[5].Kingaku = Yen(-1234);
    // A spare expense line carries its own item name, which goes to KEIHI_YOBI1_KAMOKU beside the
    // amount in KEIHI_YOBI1.
    rec_.Soneki[25] = {0, S("研修費"), Yen(55000)};
    rec_.Soneki[31].Kingaku = Yen(31);
    // Fifteen double-byte characters take 30 bytes. The item name keeps 20 bytes, which is the
    // first ten characters.
    rec_.Soneki[36] = {0, S("あいうえおかきくけこさしすせそ"), Yen(36)};  // 30 bytes: cut to 10 characters
    // "x" takes byte 1, so the tenth katakana takes bytes 20 and 21. A 20-byte cut would split it,
    // so it is dropped and "x" plus nine characters (19 bytes) remain.
    rec_.Soneki[41] = {0, "x" + S("アイウエオカキクケコ"), Yen(41)};       // byte 20 starts a character
    rec_.Soneki[43].Kingaku = Yen(43);
    // Slots 1 to 12 are the months. Sales of slots 13 and 14 go to KAJISYOUHI and ZATUSYUNYU.
    // Sales of slot 15 and purchases of slots 13 to 15 have no element.
    for (int m = 1; m <= 15; ++m) rec_.Tukibetu[m] = {Yen(100 + m), Yen(200 + m)};
    // Balance sheet lines hold the opening then the closing figure, which go to the _KISYU and
    // _KIMATU elements.
    rec_.Sisan[1] = {0, "", Yen(350000), Yen(-1)};
    // A zero opening comes out as empty text, not "0": SISAN_YOBI1_KISYU is expected "".
    rec_.Sisan[17] = {0, S("仮払消費税"), Yen(0), Yen(1700)};
    // Only the closing figure of this line is exported, as JIGYOUNUSIKASI_KIMATU. The opening 777
    // must appear nowhere.
    rec_.Sisan[24] = {0, "", Yen(777), Yen(2400)};
    rec_.Fusai[14] = {0, "", Yen(82500), Yen(193600)};
    rec_.Fusai[15] = {0, S("未払消費税等"), Yen(15), Yen(150)};
    rec_.Fusai[22] = {0, "", Yen(888), Yen(2200)};
    rec_.Fusai[23] = {0, "", Yen(2300), Yen(2301)};
    // The closing 2400 goes to KOUJYOMAESYOTOKUKINNGAKU_KIMATU, the last of the 93 amount
    // elements.
    rec_.Fusai[24] = {0, "", Yen(0), Yen(2400)};
    // A total line: neither of its figures (9) may appear.
    rec_.Fusai[25] = {0, "", Yen(9), Yen(9)};
    rec_.Seizou[3].Kingaku = Yen(3);  // subtotal
    rec_.Seizou[4].Kingaku = Yen(65000);
    rec_.Seizou[19] = {0, S("消耗工具費"), Yen(19)};
    rec_.Seizou[25].Kingaku = Yen(42000);
    rec_.Seizou[26].Kingaku = Yen(26);
    // The name of the association goes to OTHER/KANYUUDANTAIMEI and must come back unchanged after
    // the Shift_JIS save and read.
    rec_.AO_KANYU = S("蒲田青色申告会①～");

    XmlNode data = Make(kEigyouSyotoku, false);
    const XmlNode& v = data["EIGYOUSYOTOKU"];
    const XmlNode& pl = v["SONEKIKEISANSYO"];
    // Pairs of element name and expected text. An empty text means the figure was zero or the name
    // was never set.
    const std::pair<const char*, const char*> plExpect[] = {
        {"URIAGEKINGAKU", "1235"},
        {"KISYUSYOHINTANAOROSIDAKA", ""},
        {"KIMATUSYOHINTANAOROSIDAKA", "-1234"},
        {"KEIHI_YOBI1", "55000"},
        {"ZAPPI", "31"},
        {"KURIMODOSI_YOBI2", "36"},
        {"KURIIRE_YOBI2", "41"},
        {"KEIHI_YOBI1_KAMOKU", "研修費"},
        {"KEIHI_YOBI2_KAMOKU", ""},
        {"KURIMODOSI_YOBI2_KAMOKU", "あいうえおかきくけこ"},
        {"KURIIRE_YOBI2_KAMOKU", "xアイウエオカキクケ"},
    };
    // operator[] throws when an element is missing or repeated, so each lookup also checks that
    // its slot is unique.
    for (auto [name, text] : plExpect) EXPECT_EQ(pl[name].text, text) << name;
    // Subtotals and totals have no element: the 999 of line 4 and 43 appear nowhere.
    Walk(pl, [](const XmlNode& n) { EXPECT_NE(n.text, "999") << n.name; EXPECT_NE(n.text, "43") << n.name; });

    const XmlNode& monthly = v["TUKIBETUURIAGESHIIRE"];
    EXPECT_EQ(monthly["URIAGEKINGAKU1"].text, "101");
    EXPECT_EQ(monthly["URIAGEKINGAKU12"].text, "112");
    EXPECT_EQ(monthly["KAJISYOUHI"].text, "113");
    EXPECT_EQ(monthly["ZATUSYUNYU"].text, "114");
    EXPECT_EQ(monthly["SIIREKINGAKU1"].text, "201");
    EXPECT_EQ(monthly["SIIREKINGAKU12"].text, "212");
    Walk(monthly, [](const XmlNode& n) {
        // Purchases of slots 13 to 15 and sales of slot 15 have no element, so their figures must
        // not show up anywhere.
        for (const char* t : {"115", "213", "214", "215"}) EXPECT_NE(n.text, t) << n.name;
    });

    const XmlNode& bs = v["TAISYAKUTAISYOUHYO"];
    const std::pair<const char*, const char*> bsExpect[] = {
        {"GENKIN_KISYU", "350000"},
        {"GENKIN_KIMATU", "-1"},
        {"SISAN_YOBI1_KISYU", ""},
        {"SISAN_YOBI1_KIMATU", "1700"},
        {"JIGYOUNUSIKASI_KIMATU", "2400"},
        {"KASIDAOREHIKIATEKIN_KISYU", "82500"},
        {"KASIDAOREHIKIATEKIN_KIMATU", "193600"},
        {"FUSAISIHON_YOBI8_KISYU", "15"},
        {"FUSAISIHON_YOBI8_KIMATU", "150"},
        {"JIGYOUNUSIKARI_KIMATU", "2200"},
        {"MOTOIREKIN_KISYU", "2300"},
        {"MOTOIREKIN_KIMATU", "2301"},
        {"KOUJYOMAESYOTOKUKINNGAKU_KIMATU", "2400"},
        {"SISAN_YOBI1_KAMOKU", "仮払消費税"},
        {"FUSAISIHON_YOBI8_KAMOKU", "未払消費税等"},
        {"FUSAISIHON_YOBI7_KAMOKU", ""},
    };
    for (auto [name, text] : bsExpect) EXPECT_EQ(bs[name].text, text) << name;
    EXPECT_EQ(bs.children.front().name, "GENKIN_KISYU");
    // Index 92 is the 93rd child, the last amount. The 21 item names follow it.
    EXPECT_EQ(bs.children[92].name, "KOUJYOMAESYOTOKUKINNGAKU_KIMATU");
    // Openings of drawings and contributions, and the totals, are not exported.
    Walk(bs, [](const XmlNode& n) {
        for (const char* t : {"777", "888", "9"}) EXPECT_NE(n.text, t) << n.name;
    });

    const XmlNode& mfg = v["SEIZOUGENKA"];
    EXPECT_EQ(mfg["KIMATUGENZAIRYOUTANAOROSIDAKA"].text, "65000");
    EXPECT_EQ(mfg["SEIZOUKEIHI_YOBI8"].text, "19");
    EXPECT_EQ(mfg["SEIZOUKEIHI_YOBI8_KAMOKU"].text, "消耗工具費");
    EXPECT_EQ(mfg["KIMATUHANSEIHIN"].text, "42000");
    Walk(mfg, [](const XmlNode& n) { EXPECT_NE(n.text, "3") << n.name; EXPECT_NE(n.text, "26") << n.name; });

    EXPECT_EQ(v["OTHER"]["KANYUUDANTAIMEI"].text, "蒲田青色申告会①～");
}

TEST_F(BuilderTest, BreakdownFigures) {
    const char* names[] = {"佐藤 一郎", "鈴木 花子", "高橋 健太"};
    // Salary records 1 to 3 fill rows 1 to 3 in order, so children[1] below is record 2: 200000,
    // age 32, tax 2000.
    for (int i = 1; i <= 3; ++i) {
        auto& k = rec_.Kyuyo[i];
        k.SIMEI = S(names[i - 1]);
        k.NENREI = 30 + i;
        k.TUKISUU = 12;
        k.KYUUYO = Yen(100000 * i);
        k.GENSEN = Yen(1000 * i);
    }
    // Record 6 feeds the SONOTA_ elements after the rows: a head count given as text, 24 months,
    // 600000, 50000 and a tax of 7000. The 650000 has no element.
    rec_.Kyuyo[6] = {S("3"), 0, 24, Yen(600000), Yen(50000), Yen(650000), Yen(7000)};
    rec_.Senjyusya[1] = {S("山田 花子"), S("妻"), 52, 12, Yen(1800000), Yen(0), Yen(1800000), Yen(30000)};
    // Fields in order: individual amount, total, limit, the amount (193,600.4999 yen), a zero, the
    // trade code (1) and a zero. Code 1 is expected to come out as rate "2" (see ChoiceCodes).
    rec_.Kasidaore = {Yen(10), Yen(3520000), Yen(193600), Amount::FromUnits(1936004999), Yen(0), 1, 0};
    rec_.Koujo.KOUJO6 = Yen(200000);
    // Deduction code 1 is expected to come out as AOIROKOUJO_SENTAKU "2".
    rec_.Koujo.KOUJOKUBUN = 1;
    rec_.Risi[2] = {S("大手町"), S("さくら信用金庫"), Yen(3800000), Yen(144000), Yen(144000)};
    // The zero deposit comes out as an empty KENRIKIN, and the renewal fee of 5 as "5".
    rec_.Tidai[1] = {S("蒲田"), S("大田不動産"), S("倉庫"), S("蒲田二丁目"), Yen(0), Yen(5), Yen(1320000), Yen(1320000)};
    rec_.Housyu[1] = {S("丸の内"), S("デモ会計事務所"), Yen(330000), Yen(330000), Yen(33693)};
    std::string longNote;
    // Fifty double-byte characters take 100 bytes. The note keeps 80 bytes, which is forty
    // characters.
    for (int i = 0; i < 50; ++i) longNote += S("車");
    // The leading blank is full-width and is kept. The trailing blank is half-width and is
    // trimmed.
    rec_.Note[1] = S("　令和6年6月に複合機を購入 ");
    rec_.Note[5] = longNote;

    XmlNode data = Make(kEigyouSyotoku, true);
    const XmlNode& v = data["EIGYOUSYOTOKU"];

    const XmlNode& salaries = v["KYUURYOUTINGIN"];
    const XmlNode& r2 = salaries.children[1];
    EXPECT_EQ(r2["SIMEI"].text, "鈴木 花子");
    EXPECT_EQ(r2["NENREI"].text, "32");
    EXPECT_EQ(r2["JUUJITUKISUU"].text, "12");
    EXPECT_EQ(r2["KYUURYOU"].text, "200000");
    EXPECT_EQ(r2["SYOUYO"].text, "");
    EXPECT_EQ(r2["GENSENZEIGAKU"].text, "2000");
    // Rows 4 and 5 have no record, yet they still carry all six cells, each empty.
    for (std::size_t row : {3u, 4u}) {
        ASSERT_EQ(salaries.children[row].children.size(), 6u);
        for (const XmlNode& c : salaries.children[row].children) EXPECT_EQ(c.text, "") << row << c.name;
    }
    EXPECT_EQ(salaries["SONOTA_NINBUN"].text, "3");
    EXPECT_EQ(salaries["SONOTA_JUUJITUKISUU"].text, "24");
    EXPECT_EQ(salaries["SONOTA_KYUURYOU"].text, "600000");
    EXPECT_EQ(salaries["SONOTA_SYOUYO"].text, "50000");
    EXPECT_EQ(salaries["SONOTA_GENSENZEIGAKU"].text, "7000");

    const XmlNode& f1 = v["SENJUUSYA"].children[0];
    EXPECT_EQ(f1["SIMEI"].text, "山田 花子");
    EXPECT_EQ(f1["ZOKUGARA"].text, "妻");
    EXPECT_EQ(f1["NENREI"].text, "52");
    EXPECT_EQ(f1["KYUURYOU"].text, "1800000");
    EXPECT_EQ(f1["GENSENZEIGAKU"].text, "30000");

    const XmlNode& kd = v["KASIDAOREKURIIRE"];
    EXPECT_EQ(kd["KOBETU_KURIIREGAKU"].text, "10");
    EXPECT_EQ(kd["IKKATU_KURIIREGOUKEIGAKU"].text, "3520000");
    EXPECT_EQ(kd["IKKATU_KURIIRERITU"].text, "2");
    EXPECT_EQ(kd["IKKATU_KURIIREGENDOGAKU"].text, "193600");
    // 193,600.4999 yen falls below the half, so it rounds down to 193600.
    EXPECT_EQ(kd["IKKATU_KURIIREGAKU"].text, "193600");  // 193,600.4999 yen

    EXPECT_EQ(v["AOIROKOUJO"]["FUDOUSANSYOTOKU"].text, "200000");
    EXPECT_EQ(v["AOIROKOUJO"]["AOIROKOUJO_SENTAKU"].text, "2");

    const XmlNode& risi = v["RISIWARIBIKIRYOU"];
    EXPECT_EQ(risi.children[0]["JUUSYO_SIMEI_GEDAN"].text, "");
    EXPECT_EQ(risi.children[1]["JUUSYO_SIMEI_JOUDAN"].text, "大手町");
    EXPECT_EQ(risi.children[1]["JUUSYO_SIMEI_GEDAN"].text, "さくら信用金庫");
    EXPECT_EQ(risi.children[1]["KARIIREKIN_KINGAKU"].text, "3800000");
    EXPECT_EQ(risi.children[1]["RISIWARIBIKIRYOU"].text, "144000");

    const XmlNode& t1 = v["TIDAIYATIN"].children[0];
    EXPECT_EQ(t1["TINSYAKUBUKKEN_JOUDAN"].text, "倉庫");
    EXPECT_EQ(t1["TINSYAKUBUKKEN_GEDAN"].text, "蒲田二丁目");
    EXPECT_EQ(t1["KENRIKIN"].text, "");
    EXPECT_EQ(t1["KOUSINRYOU"].text, "5");
    EXPECT_EQ(t1["TINSYAKURYOU"].text, "1320000");

    const XmlNode& h1 = v["ZEIRISIHOUSYUU"].children[0];
    EXPECT_EQ(h1["JUUSYO_SIMEI_GEDAN"].text, "デモ会計事務所");
    EXPECT_EQ(h1["HOUSYUU_KINGAKU"].text, "330000");
    EXPECT_EQ(h1["GENSENZEIGAKU"].text, "33693");

    // Notes fitted to 80 bytes; only half-width blanks are trimmed.
    const XmlNode& notes = v["TOKUSYUJIJOU"];
    EXPECT_EQ(notes["TOKUSYUJIJOU1"].text, "　令和6年6月に複合機を購入");
    EXPECT_EQ(notes["TOKUSYUJIJOU2"].text, "");
    std::string forty;
    // Built from a UTF-8 literal, because the text read back is UTF-8 and not the Shift_JIS bytes
    // stored in the record.
    for (int i = 0; i < 40; ++i) forty += "車";
    EXPECT_EQ(notes["TOKUSYUJIJOU5"].text, forty);
}

TEST_F(BuilderTest, ChoiceCodes) {
    struct Case {
        int gyoushu, koujo;
        const char* ritu;
        const char* sentaku;
    } cases[] = {
        {0, 0, "1", "1"}, {1, 1, "2", "2"}, {2, 2, "1", "0"}, {-1, -1, "1", "0"},
    };
    for (const Case& c : cases) {
        rec_.Kasidaore.GYOUSHUKUBUN = c.gyoushu;
        rec_.Koujo.KOUJOKUBUN = c.koujo;
        // rec_ is changed before each Make, and every Make attaches it afresh, so each case sees
        // only its own codes.
        XmlNode data = Make(kEigyouSyotoku, true);
        const XmlNode& v = data["EIGYOUSYOTOKU"];
        EXPECT_EQ(v["KASIDAOREKURIIRE"]["IKKATU_KURIIRERITU"].text, c.ritu) << c.gyoushu;
        EXPECT_EQ(v["AOIROKOUJO"]["AOIROKOUJO_SENTAKU"].text, c.sentaku) << c.koujo;
    }
}

TEST_F(BuilderTest, OtherIncomeHasTheSameContent) {
    rec_.Soneki[1].Kingaku = Yen(5000000);
    rec_.Sisan[2] = {0, "", Yen(1), Yen(2)};
    rec_.Kyuyo[1].SIMEI = S("佐藤");
    rec_.AO_KANYU = S("青色会");
    for (bool breakdowns : {false, true}) {
        // Both kinds are built from the same record, first without breakdowns and then with them.
        XmlNode business = Make(kEigyouSyotoku, breakdowns);
        int status = 0;
        XmlNode other = Make(kSonotaSyotoku, breakdowns, &status);
        EXPECT_EQ(status, kMakeDataStaged);
        ASSERT_EQ(other.ChildNames(), Names{"SONOTASYOTOKU"});
        // Copies, so the names can be blanked without touching the trees they came from.
        XmlNode a = business["EIGYOUSYOTOKU"];
        XmlNode b = other["SONOTASYOTOKU"];
        // The defaulted == compares name, attributes, text and children. With the names blanked,
        // only the content is compared.
        a.name = b.name = "";
        EXPECT_TRUE(a == b) << "breakdowns " << breakdowns;
    }
}

TEST_F(BuilderTest, UnknownIncomeKindGivesEmptyData) {
    // 0, 5 and -1 are not income kinds the maker handles. Each is expected to report kMakeDataNone
    // and leave DATA with no children.
    for (int kind : {0, 5, -1}) {
        int status = 0;
        XmlNode data = Make(kind, true, &status);
        EXPECT_EQ(status, kMakeDataNone) << kind;
        EXPECT_TRUE(data.children.empty()) << kind;
    }
}

TEST_F(BuilderTest, AMissingStatementIsAnErrorAndWritesNothing) {
    // The general statement does not stand in for the one an income kind needs.
    for (int kind : {kFudosanSyotoku, kNougyouSyotoku}) {
        // MakeData is called directly instead of through Make, so the document can be checked
        // after the throw. The encoding matches what ReadXmlFile insists on.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        doc.CreateRoot("REPORT", "");
        TSyotokuZeiDataMake maker;
        maker.AttachIppan(rec_);
        EXPECT_THROW(maker.MakeData(doc, kind, 0), std::logic_error) << kind;
        // A null child list means the root got no child node at all before the throw, not even an
        // empty DATA element.
        EXPECT_EQ(doc.Root()->children, nullptr) << "nothing written for kind " << kind;
    }
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRoot("REPORT", "");
    // No statement attached: income from business throws as well.
    TSyotokuZeiDataMake maker;
    EXPECT_THROW(maker.MakeData(doc, kEigyouSyotoku, 0), std::logic_error);
    EXPECT_EQ(doc.Root()->children, nullptr);
}

}  // namespace
}  // namespace zr::builder
