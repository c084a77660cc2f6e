// The statement check and the preview on the demo data sets and on demo data
// sets spoilt on purpose: the preview shows the figures the file holds, the
// clean data sets give no findings, and each fault gives exactly its
// findings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "builder/xml_tree.h"
#include "dataset/data_module.h"
#include "db/firebird.h"
#include "export/statement_check.h"
#include "export/statement_preview.h"
#include "export/statement_stage.h"
#include "export/syotokuzei_data_export.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "support/demo_environment.h"
#include "support/embedded.h"
#include "support/message_recorder.h"
#include "support/preview_cells.h"

namespace zr::exporter {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::IncomeKinds;
using test::Unescaped;
using test::XmlNode;
using Level = TFinding::Severity;

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    return parts;
}

// The element at a preview field path below "DATA": names separated by "/",
// "NAME[n]" the n-th of repeated elements.
const XmlNode& ElementAt(const XmlNode& data, const std::string& path) {
    const XmlNode* node = &data;
    for (const std::string& part : Split(path)) {
        const std::size_t open = part.find('[');
        if (open == std::string::npos) {
            node = &(*node)[part];
            continue;
        }
        const std::string name = part.substr(0, open);
        int wanted = std::stoi(part.substr(open + 1));
        const XmlNode* found = nullptr;
        for (const XmlNode& c : node->children)
            if (c.name == name && --wanted == 0) found = &c;
        if (!found) throw std::runtime_error("no element " + part + " in " + node->name);
        node = found;
    }
    return *node;
}

class StatementReviewTest : public testing::Test {
protected:
    // Writes the file of the connected data set as the income kind, with the
    // breakdowns; the descriptor keeps the staged statement.
    XmlNode WriteFile(TSyotokuzeiDataExport& d, int record, int incomeKind, const fs::path& file) {
        demo_->Disconnect();
        const std::string folder = demo_->Connect(record);
        d.TakeDataSetFacts(dataset::DM().AccInfo, folder);
        d.SyotokuSyurui = incomeKind;
        d.IncludeBreakdowns = true;
        platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        d.SetDataNode(doc);
        doc.SaveToFile(file);
        return test::ReadXmlFile(file);
    }

    // The findings of the first data set of descriptions.
    std::vector<TFinding> FindingsOf(std::vector<json> descriptions, const std::vector<std::string>& sql = {}) {
        demo_.emplace(std::move(descriptions));
        const refdb::BuiltDataset& set = demo_->Root().Datasets.at(0);
        Spoil(set.Folder / "ACCDAT.FDB", sql);
        TSyotokuzeiDataExport d(0, demo_->Dir() / "out.xml");
        WriteFile(d, set.Record, builder::kEigyouSyotoku, demo_->Dir() / "out.xml");
        return CheckStatement(*d.Staged());
    }

    // Runs statements on the data set (UTF-8 here, Shift_JIS on the connection).
    static void Spoil(const fs::path& database, const std::vector<std::string>& sql) {
        if (sql.empty()) return;
        db::Attachment att;
        att.Connect(test::Embedded(database));
        for (const std::string& statement : sql) {
            db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
            tr.Start();
            db::Statement(tr, platform::Sjis(statement)).Execute();
            tr.Commit();
        }
    }

    static json Demo(int record) {
        for (json& d : refdb::DemoDatasetDescriptions())
            if (d["record"] == record) return d;
        throw std::runtime_error("no demo description " + std::to_string(record));
    }

    std::optional<test::DemoEnvironment> demo_;
    test::MessageRecorder messages_;
};

// Every cell that names an element of the file shows that element's value;
// every staged amount is among them; the depreciation schedule's total is the
// statement's depreciation expense; and the clean demo data sets give no
// findings.
TEST_F(StatementReviewTest, ThePreviewShowsTheFiguresOfTheFileForEveryDemoDataSetAndIncomeKind) {
    demo_.emplace();
    int variants = 0;
    std::size_t breakdownRowFields = 0;
    for (const refdb::BuiltDataset& set : demo_->Root().Datasets) {
        demo_->Disconnect();
        demo_->Connect(set.Record);
        const dataset::TAccInfo facts = dataset::DM().AccInfo;
        if (facts.DataType != 2) continue;  // a corporation has no blue-return statement
        for (int kind : IncomeKinds(facts.CodeType)) {
            SCOPED_TRACE("record " + std::to_string(set.Record) + ", income kind " + std::to_string(kind));
            const fs::path file = demo_->Dir() / "out.xml";
            TSyotokuzeiDataExport d(0, file);
            const XmlNode report = WriteFile(d, set.Record, kind, file);
            const TStagedStatement& staged = *d.Staged();
            const json preview = json::parse(PreviewAsJson(BuildPreview(staged)));
            ++variants;

            std::size_t statementFields = 0;
            std::map<std::string, long long> byField;
            for (const json& page : preview["pages"])
                for (const json& table : page["tables"])
                    for (const json& row : table["rows"])
                        for (const json& cell : row) {
                            if (!cell.contains("field")) continue;
                            const std::string field = cell["field"];
                            // The basic facts lie beside the data section.
                            const XmlNode& under = field.rfind("BASIC/", 0) == 0 ? report : report["DATA"];
                            const std::string text = Unescaped(ElementAt(under, field).text);
                            if (field.find('[') != std::string::npos) ++breakdownRowFields;
                            if (cell["kind"] == "amount") {
                                const std::string section = Split(field).at(1), element = Split(field).back();
                                // The entries beside the lines (the interest on
                                // land debt, the beef-cattle amount) are no staged slot.
                                if ((section == "SONEKIKEISANSYO" || section == "TUKIBETUURIAGESHIIRE" ||
                                     section == "TAISYAKUTAISYOUHYO" || section == "SEIZOUGENKA") &&
                                    element != "FUSAIRISIGAKU" && element != "NIKUYOUGYUU_TOKUREI")
                                    ++statementFields;
                                const long long value = cell["value"];
                                byField[field] = value;
                                EXPECT_EQ(text, value == 0 ? "" : std::to_string(value)) << field;
                            } else {
                                EXPECT_EQ(test::ComparableFileText(text, cell), test::FileTextOf(cell)) << field;
                            }
                        }
            // Every staged amount is shown with its element; the cost of
            // manufacturing only where it has figures.
            const auto& m = staged.Maker;
            const bool manufacturing = std::any_of(preview["pages"].begin(), preview["pages"].end(),
                                                   [](const json& p) { return p["title"] == "製造原価の計算"; });
            EXPECT_EQ(statementFields, m.Soneki.size() + m.Tukibetu.size() + m.Taisyaku.size() +
                                           (manufacturing ? m.Seizou.size() : 0));
            if (!manufacturing) {
                for (core::Amount a : m.Seizou) EXPECT_EQ(a, core::Amount());
            }

            // The last row of the schedule is its totals row.
            const std::string variant = staged.Variant;
            long long expense = byField.at(variant + "/SONEKIKEISANSYO/GENKASHOUKYAKUHI");
            if (manufacturing) expense += byField.at(variant + "/SEIZOUGENKA/GENKASYOUKYAKUHI");
            const json& schedule = preview["pages"].back();
            ASSERT_EQ(schedule["title"], "減価償却費の計算");
            const json& columns = schedule["tables"][0]["columns"];
            const auto expenseColumn = std::size_t(std::find(columns.begin(), columns.end(), "必要経費算入額") - columns.begin());
            const json& rows = schedule["tables"][0]["rows"];
            ASSERT_GE(rows.size(), 2u) << "every demo data set has depreciable assets";
            long long sum = 0;
            for (std::size_t r = 0; r + 1 < rows.size(); ++r) sum += rows[r][expenseColumn]["value"].get<long long>();
            EXPECT_EQ(rows.back()[0]["text"], "計");
            EXPECT_EQ(rows.back()[expenseColumn]["value"], sum);
            EXPECT_EQ(rows.back()[expenseColumn]["value"], expense);
            EXPECT_GT(expense, 0);
            // The rates stand as figures among the figures, not as text.
            for (const char* heading : {"償却率", "事業専用割合"}) {
                const auto column = std::size_t(std::find(columns.begin(), columns.end(), heading) - columns.begin());
                ASSERT_LT(column, columns.size()) << heading;
                EXPECT_EQ(rows[0][column]["kind"], "decimal") << heading;
            }

            for (const TFinding& f : CheckStatement(staged)) ADD_FAILURE() << f.Where << ": " << f.What;
        }
    }
    EXPECT_GT(breakdownRowFields, 200u) << "the breakdown rows are compared as well";
    EXPECT_EQ(variants, 8) << "records 1, 2 and 6 as income kinds 1 and 2, record 3 and record 4";
    for (const auto& m : messages_.entries) ADD_FAILURE() << "message shown: " << m.text;
}

using FindingKey = std::tuple<Level, std::string, std::optional<long long>, std::optional<long long>>;

std::vector<FindingKey> Keys(const std::vector<TFinding>& findings) {
    std::vector<FindingKey> keys;
    for (const TFinding& f : findings) keys.emplace_back(f.Level, f.Where, f.Expected, f.Actual);
    return keys;
}

// Cash at the start of the year 1,000 yen above the books' capital: both
// balance sheets are 1,000 yen out, as the cash is carried through the year.
TEST_F(StatementReviewTest, AnUnbalancedOpeningBalanceIsFoundAtTheStartAndTheEnd) {
    json d = Demo(1);
    d["unbalancedOpening"] = true;
    for (json& a : d["accounts"])
        if (a["code"] == "101") a["opening"] = a["opening"].get<long long>() + 1000;
    const std::vector<TFinding> found = FindingsOf({d});
    ASSERT_EQ(Keys(found), (std::vector<FindingKey>{{Level::Error, "貸借対照表(4ページ) 期首", 25982650, 25981650},
                                                    {Level::Error, "貸借対照表(4ページ) 期末", 25619850, 25618850}}));
    EXPECT_EQ(FindingFigures(found[0]), "資産の合計 25,982,650円 / 負債・資本の合計 25,981,650円 (差 -1,000円)");
}

// The fixtures' depreciation of the fittings booked 10,000 yen short of the
// schedule's 460,000 yen.
TEST_F(StatementReviewTest, DepreciationBookedApartFromTheScheduleIsFound) {
    json d = Demo(1);
    for (json& j : d["journal"])
        if (j["debit"] == "611" && j["credit"] == "115") j["amount"] = j["amount"].get<long long>() - 10000;
    const std::vector<TFinding> found = FindingsOf({d});
    ASSERT_EQ(Keys(found),
              (std::vector<FindingKey>{{Level::Warning, "減価償却費の計算(3ページ) 必要経費算入額の計", 1830600, 1820600}}));
    EXPECT_NE(found[0].What.find("損益計算書と製造原価の減価償却費"), std::string::npos) << found[0].What;
    EXPECT_EQ(FindingFigures(found[0]), "減価償却費の計算 1,830,600円 / 損益計算書と製造原価 1,820,600円 (差 -10,000円)");
}

// A spare expense line (its account) renamed beyond the item-name width, and a business
// name holding a byte that is no Shift_JIS (stored after the column was
// made to take any bytes, as a foreign program could leave it).
TEST_F(StatementReviewTest, ANameCutAtItsWidthAndACharacterShiftJisCannotHoldAreNamedWithTheirFields) {
    json d = Demo(1);
    for (json& a : d["accounts"])
        if (a["code"] == "618") a["name"] = "製造設備保守点検及び技能研修費";
    const std::vector<TFinding> found =
        FindingsOf({d}, {"ALTER TABLE ACCDEF1 ALTER SHOUGOU TYPE VARCHAR(60) CHARACTER SET OCTETS",
                         "UPDATE ACCDEF1 SET SHOUGOU = '山田製作所' || x'FF'"});
    // The place on the form first, the file's element second.
    ASSERT_EQ(Keys(found), (std::vector<FindingKey>{{Level::Warning, "損益計算書(1ページ) 25行", 20, 30},
                                                    {Level::Warning, "中間ファイル", std::nullopt, std::nullopt}}));
    EXPECT_EQ(found[0].Element, "EIGYOUSYOTOKU/SONEKIKEISANSYO/KEIHI_YOBI1_KAMOKU");
    EXPECT_EQ(FindingFigures(found[0]), "幅 20バイト / 実際 30バイト (超過 10バイト)");
    EXPECT_EQ(found[1].Element, "KOMONSAKINAME");
    EXPECT_NE(found[0].What.find("「製造設備保守点検及び技能研修費」"), std::string::npos) << found[0].What;
    EXPECT_NE(found[0].What.find("「製造設備保守点検及び」"), std::string::npos) << found[0].What;
    EXPECT_NE(found[1].What.find("1 バイト"), std::string::npos) << found[1].What;
}

// What leaves the statement empty: an empty chart (the depreciation
// schedule, read from the asset register, then stands alone), no income kind,
// no fiscal period.
TEST_F(StatementReviewTest, WhatLeavesTheStatementEmptyIsNamed) {
    demo_.emplace();
    const refdb::BuiltDataset& set = demo_->Root().Datasets.at(0);
    Spoil(set.Folder / "ACCDAT.FDB", {"DELETE FROM KAMOKUZAN", "DELETE FROM KAMOKUMST"});
    TSyotokuzeiDataExport d(0, demo_->Dir() / "out.xml");
    WriteFile(d, set.Record, builder::kEigyouSyotoku, demo_->Dir() / "out.xml");
    EXPECT_EQ(Keys(CheckStatement(*d.Staged())),
              (std::vector<FindingKey>{{Level::Warning, "決算書", std::nullopt, std::nullopt},
                                       {Level::Warning, "減価償却費の計算(3ページ) 必要経費算入額の計", 1830600, 0}}));

    platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    d.SyotokuSyurui = 0;
    d.PeriodStart = core::Date();
    d.SetSystemNode(doc);
    d.SetDataNode(doc);
    EXPECT_EQ(Keys(CheckStatement(*d.Staged())),
              (std::vector<FindingKey>{{Level::Error, "基本情報", std::nullopt, std::nullopt},
                                       {Level::Notice, "所得種類", std::nullopt, std::nullopt}}));
    EXPECT_TRUE(BuildPreview(*d.Staged()).Pages.empty());
}

}  // namespace
}  // namespace zr::exporter
