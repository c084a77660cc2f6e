// The whole intermediate file of the demo general-business data set (a metal
// workshop, calendar year 2024, amounts including consumption tax), written
// through the descriptor on the embedded engine. The expected figures are
// worked out from the demo description's journal, not from the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "export/syotokuzei_data_export.h"
#include "refdb/builder.h"
#include "support/message_recorder.h"
#include "support/demo_environment.h"
#include "support/temp_dir.h"
#include "builder/xml_tree.h"

namespace zr::exporter {

using platform::TXmlSaveDoc;

namespace {

namespace fs = std::filesystem;
using test::XmlNode;
using Names = std::vector<std::string>;

// Each test gets a fresh demo environment and captures every message shown while it runs.
class DemoExportTest : public ::testing::Test {
protected:
    // Connects the first demo data set (general business with manufacturing)
    // and fills the descriptor as the wizard does when the data page is left.
    void Connect(TComDataExport& d) {
        // Connects the data set of the first demo record and returns its folder, which the
        // descriptor stores along with the data set's facts.
        const std::string folder = demo_.Connect(demo_.Root().Datasets.at(0).Record);
        // The expected figures assume code type 1 and income kind 1; asserting both here stops the
        // test before any mismatch in the figures.
        ASSERT_EQ(dataset::DM().AccInfo.CodeType, 1);
        d.TakeDataSetFacts(dataset::DM().AccInfo, folder);
        ASSERT_EQ(d.SyotokuSyurui, 1);
    }

    test::DemoEnvironment demo_;
    // This is a reference into demo_, so it relies on demo_ being declared and built first.
    const test::TempDir& dir_ = demo_.Dir();
    test::MessageRecorder messages_;
};

TEST_F(DemoExportTest, WritesTheWholeFile) {
    const fs::path file = dir_ / "中間.xml";
    {
        // Launch mode 0 with the output path given directly.
        TSyotokuzeiDataExport d(0, file);
        Connect(d);
        // Asks for the breakdown sections as well, which the checks of KYUURYOUTINGIN and the rows
        // after it read.
        d.IncludeBreakdowns = true;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        d.SetDataNode(doc);
        doc.SaveToFile(file);
    }
    // Any message at all counts as a failure, because a whole export of the demo data must run
    // without showing anything.
    for (const auto& m : messages_.entries) ADD_FAILURE() << "message shown: " << m.text;

    const XmlNode report = test::ReadXmlFile(file);
    // The sections must appear in this order and with no others.
    ASSERT_EQ(report.ChildNames(), (Names{"SYSTEM", "BASIC", "DATA"}));
    EXPECT_EQ(report["SYSTEM"]["PROGRAMNAME"].text, "Tavelo財務");
    EXPECT_EQ(report["BASIC"]["KOMONSAKINAME"].text, "山田製作所");
    EXPECT_EQ(report["BASIC"]["JIGYOUNENDOFROM"].text, "20240101");
    EXPECT_EQ(report["BASIC"]["SYOTOKUSYURUI"].text, "1");
    // For income kind 1, DATA holds a single section, and its children must come in the order
    // listed.
    ASSERT_EQ(report["DATA"].ChildNames(), Names{"EIGYOUSYOTOKU"});
    const XmlNode& v = report["DATA"]["EIGYOUSYOTOKU"];
    ASSERT_EQ(v.ChildNames(), (Names{"SONEKIKEISANSYO", "TUKIBETUURIAGESHIIRE", "TAISYAKUTAISYOUHYO", "SEIZOUGENKA",
                                     "KYUURYOUTINGIN", "SENJUUSYA", "KASIDAOREKURIIRE", "AOIROKOUJO",
                                     "RISIWARIBIKIRYOU", "TIDAIYATIN", "ZEIRISIHOUSYUU", "TOKUSYUJIJOU", "OTHER"}));

    // Each row names a section, an element and its expected text; an empty text expects no figure.
    struct Expect {
        const char* section;
        const char* element;
        const char* text;
    } expected[] = {
        // Sales: the twelve monthly sales, own consumption 36,000 and scrap
        // sold for 15,000 (33,990,000 + 36,000 + 15,000).
        {"SONEKIKEISANSYO", "URIAGEKINGAKU", "34041000"},
        {"SONEKIKEISANSYO", "KISYUSYOHINTANAOROSIDAKA", "600000"},
        // Goods bought 12,276,000 plus the cost of goods manufactured
        // 12,274,100 (raw-material purchases are replaced by it).
        {"SONEKIKEISANSYO", "SIIREKINGAKU", "24550100"},
        {"SONEKIKEISANSYO", "KIMATUSYOHINTANAOROSIDAKA", "720000"},
        {"SONEKIKEISANSYO", "SOZEIKOUKA", "144000"},        // three instalments of 48,000
        {"SONEKIKEISANSYO", "SUIDOUKOUNETUHI", "310200"},   // the quarter's accrual is reversed in April
        {"SONEKIKEISANSYO", "SETTAIKOUSAIHI", "60500"},
        {"SONEKIKEISANSYO", "GENKASHOUKYAKUHI", "990600"},  // building, vehicle (business part), fixtures
        {"SONEKIKEISANSYO", "KYUURYOUTINGIN", "3360000"},
        {"SONEKIKEISANSYO", "RISIWARIBIKIRYOU", "144000"},
        {"SONEKIKEISANSYO", "TIDAIYATIN", "1320000"},
        {"SONEKIKEISANSYO", "KASIDAOREKIN", ""},
        {"SONEKIKEISANSYO", "KEIHI_YOBI1", "55000"},
        {"SONEKIKEISANSYO", "KEIHI_YOBI2", "330000"},
        {"SONEKIKEISANSYO", "KEIHI_YOBI3", ""},
        {"SONEKIKEISANSYO", "ZAPPI", "8800"},
        {"SONEKIKEISANSYO", "KURIMODOSI_KASIDAOREHIKIATEKIN", "82500"},
        {"SONEKIKEISANSYO", "SENJYUUSYAKYUUYO", "1800000"},
        {"SONEKIKEISANSYO", "KURIIRE_KASIDAOREHIKIATEKIN", "193600"},
        {"SONEKIKEISANSYO", "KEIHI_YOBI1_KAMOKU", "研修費"},
        {"SONEKIKEISANSYO", "KEIHI_YOBI2_KAMOKU", "支払手数料"},
        {"TUKIBETUURIAGESHIIRE", "URIAGEKINGAKU1", "2420000"},
        {"TUKIBETUURIAGESHIIRE", "URIAGEKINGAKU12", "3520000"},
        {"TUKIBETUURIAGESHIIRE", "KAJISYOUHI", "36000"},
        {"TUKIBETUURIAGESHIIRE", "ZATUSYUNYU", "15000"},
        // Goods and raw materials bought in the month.
        {"TUKIBETUURIAGESHIIRE", "SIIREKINGAKU1", "1210000"},
        {"TUKIBETUURIAGESHIIRE", "SIIREKINGAKU3", "1342000"},
        {"TUKIBETUURIAGESHIIRE", "SIIREKINGAKU12", "1760000"},
        {"TAISYAKUTAISYOUHYO", "GENKIN_KISYU", "350000"},
        {"TAISYAKUTAISYOUHYO", "GENKIN_KIMATU", "983900"},
        {"TAISYAKUTAISYOUHYO", "URIKAKEKIN_KIMATU", "3520000"},
        {"TAISYAKUTAISYOUHYO", "TANAOROSISISAN_KIMATU", "827000"},
        {"TAISYAKUTAISYOUHYO", "TATEMONO_KIMATU", "5129250"},
        {"TAISYAKUTAISYOUHYO", "KOUGUKIGUBIHIN_KIMATU", "300000"},
        {"TAISYAKUTAISYOUHYO", "TOTI_KIMATU", "8000000"},
        {"TAISYAKUTAISYOUHYO", "JIGYOUNUSIKASI_KIMATU", "2502800"},  // living costs, vehicle's private part, own use
        {"TAISYAKUTAISYOUHYO", "KAIKAKEKIN_KIMATU", "1760000"},
        {"TAISYAKUTAISYOUHYO", "SYUKUNYUUKIN_KIMATU", "3800000"},
        {"TAISYAKUTAISYOUHYO", "KASIDAOREHIKIATEKIN_KISYU", "82500"},
        {"TAISYAKUTAISYOUHYO", "KASIDAOREHIKIATEKIN_KIMATU", "193600"},
        {"TAISYAKUTAISYOUHYO", "MOTOIREKIN_KISYU", "19189150"},
        // Income before the special deduction: gross profit 9,610,900 less
        // expenses 7,753,700, plus reversals 82,500, less provisions and
        // family salaries 1,993,600.
        {"TAISYAKUTAISYOUHYO", "KOUJYOMAESYOTOKUKINNGAKU_KIMATU", "-53900"},
        {"TAISYAKUTAISYOUHYO", "SISAN_YOBI1_KAMOKU", "仮払消費税"},
        {"TAISYAKUTAISYOUHYO", "FUSAISIHON_YOBI1_KAMOKU", "仮受消費税"},
        {"SEIZOUGENKA", "KISYUGENZAIRYOUTANAOROSIDAKA", "50000"},
        {"SEIZOUGENKA", "GENZAIRYOUSIIREDAKA", "4323000"},
        {"SEIZOUGENKA", "KIMATUGENZAIRYOUTANAOROSIDAKA", "65000"},
        {"SEIZOUGENKA", "ROUMUHI", "4200000"},
        {"SEIZOUGENKA", "GAICHUUKOUTIN", "2161500"},
        {"SEIZOUGENKA", "DENNRYOKUHI", "776600"},
        {"SEIZOUGENKA", "GENKASYOUKYAKUHI", "840000"},
        {"SEIZOUGENKA", "KISYUHANSEIHIN", "30000"},
        {"SEIZOUGENKA", "KIMATUHANSEIHIN", "42000"},
        {"KASIDAOREKURIIRE", "KOBETU_KURIIREGAKU", ""},
        {"KASIDAOREKURIIRE", "IKKATU_KURIIREGOUKEIGAKU", "3520000"},
        {"KASIDAOREKURIIRE", "IKKATU_KURIIRERITU", "1"},
        {"KASIDAOREKURIIRE", "IKKATU_KURIIREGENDOGAKU", "193600"},  // 5.5 % of 3,520,000
        {"KASIDAOREKURIIRE", "IKKATU_KURIIREGAKU", "193600"},
        {"AOIROKOUJO", "FUDOUSANSYOTOKU", ""},
        {"AOIROKOUJO", "AOIROKOUJO_SENTAKU", "1"},
        {"TOKUSYUJIJOU", "TOKUSYUJIJOU1", "令和6年6月に複合機を購入し、少額減価償却資産の特例（措法28の2）を適用しました。"},
        {"TOKUSYUJIJOU", "TOKUSYUJIJOU2", "車両の減価償却費は事業割合80％で計上しています。"},
        {"TOKUSYUJIJOU", "TOKUSYUJIJOU3", ""},
        {"OTHER", "KANYUUDANTAIMEI", "蒲田青色申告会"},
    };
    // The section and element are streamed with each failure so a wrong figure can be found in the
    // table.
    for (const Expect& x : expected) EXPECT_EQ(v[x.section][x.element].text, x.text) << x.section << "/" << x.element;

    // Breakdown rows are positional: rows 1 and 3 carry people, and row 4 has every field present
    // but empty.
    const XmlNode& salaries = v["KYUURYOUTINGIN"];
    EXPECT_EQ(salaries.children[0]["SIMEI"].text, "佐藤 一郎");
    EXPECT_EQ(salaries.children[0]["NENREI"].text, "45");
    EXPECT_EQ(salaries.children[0]["JUUJITUKISUU"].text, "12");
    EXPECT_EQ(salaries.children[0]["KYUURYOU"].text, "3000000");
    EXPECT_EQ(salaries.children[0]["GENSENZEIGAKU"].text, "78000");
    EXPECT_EQ(salaries.children[2]["SIMEI"].text, "高橋 健太");
    for (const XmlNode& c : salaries.children[3].children) EXPECT_EQ(c.text, "") << "row 4 " << c.name;
    EXPECT_EQ(salaries["SONOTA_NINBUN"].text, "");
    const XmlNode& family = v["SENJUUSYA"].children[0];
    EXPECT_EQ(family["SIMEI"].text, "山田 花子");
    EXPECT_EQ(family["ZOKUGARA"].text, "妻");
    EXPECT_EQ(family["KYUURYOU"].text, "1800000");
    // The interest breakdown's first row carries the lender, the loan balance and the expense.
    const XmlNode& risi = v["RISIWARIBIKIRYOU"].children[0];
    EXPECT_EQ(risi["JUUSYO_SIMEI_GEDAN"].text, "さくら信用金庫");
    EXPECT_EQ(risi["KARIIREKIN_KINGAKU"].text, "3800000");
    EXPECT_EQ(risi["HITUYOUKEIHIGAKU"].text, "144000");
    const XmlNode& rent = v["TIDAIYATIN"].children[0];
    EXPECT_EQ(rent["TINSYAKUBUKKEN_JOUDAN"].text, "倉庫・駐車場");
    EXPECT_EQ(rent["TINSYAKURYOU"].text, "1320000");
    // The fee section holds a filled first row and an empty second row.
    const XmlNode& fee = v["ZEIRISIHOUSYUU"].children[0];
    EXPECT_EQ(fee["HOUSYUU_KINGAKU"].text, "330000");
    EXPECT_EQ(fee["GENSENZEIGAKU"].text, "33693");
    EXPECT_EQ(v["ZEIRISIHOUSYUU"].children[1]["HOUSYUU_KINGAKU"].text, "");
}

// A statement that cannot be read never becomes a file with empty figures:
// the descriptor raises the export error and nothing is appended.
TEST_F(DemoExportTest, AFailedStatementReadingIsAnExportError) {
    {
        // The table is dropped through a separate attachment and committed before the descriptor
        // connects, so the statement's reading of it fails.
        db::Attachment att;
        att.Connect({demo_.Root().Datasets[0].Database.string(), "TAVELO", "tavelo", "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "DROP TABLE AO_KYUUYO").Execute();
        tr.Commit();
    }
    TSyotokuzeiDataExport d(0, dir_ / "x.xml");
    Connect(d);
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    d.SetSystemNode(doc);
    try {
        // The error must come out of SetDataNode itself rather than be reported as a message.
        d.SetDataNode(doc);
        ADD_FAILURE() << "no error";
    } catch (const EDataExportError& e) {
        // Where names both the method and the inner reading step that failed.
        EXPECT_STREQ(e.what(), "青色申告決算書レコードの取得に失敗しました。");
        EXPECT_NE(e.Where.find("SetDataNode"), std::string::npos) << e.Where;
        EXPECT_NE(e.Where.find("SelectIppan"), std::string::npos) << e.Where;
    }
    // Only SYSTEM remains under the root, so the failed data section leaves no partial element
    // behind.
    Names children;
    for (xmlNodePtr c = doc.Root()->children; c; c = c->next) children.push_back(reinterpret_cast<const char*>(c->name));
    EXPECT_EQ(children, Names{"SYSTEM"});
}

// An income kind whose statement the data set does not keep, or a code type
// without a statement, is refused before anything is read or written.
TEST_F(DemoExportTest, AnIncomeKindOfAnotherStatementIsAnExportError) {
    // The cases are code type 1 with kind 3, 3 with 4, 2 with 1, 4 with 2, and code type 0; the
    // message names the kind, or the code type for 0.
    struct Case {
        int codeType, incomeKind;
        const char* message;
    } cases[] = {{1, 3, "所得種類 3"}, {3, 4, "所得種類 4"}, {2, 1, "所得種類 1"},
                 {4, 2, "所得種類 2"}, {0, 1, "コード種別 0"}};
    for (const Case& c : cases) {
        // No data set is connected, so the refusal must come before any reading is tried.
        TSyotokuzeiDataExport d(0, dir_ / "x.xml");
        d.CodeType = c.codeType;
        d.SyotokuSyurui = c.incomeKind;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        try {
            d.SetDataNode(doc);
            ADD_FAILURE() << "no error for code type " << c.codeType << ", income kind " << c.incomeKind;
        } catch (const EDataExportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The root's first child is SYSTEM, and it must have no sibling after the refusal.
        EXPECT_EQ(doc.Root()->children->next, nullptr) << "only SYSTEM for code type " << c.codeType;
    }
}

}  // namespace
}  // namespace zr::exporter
