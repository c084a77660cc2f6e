// Every value the linkage file carries stands in the preview of the same run,
// in a labelled cell that names its element and as the file holds it, and the
// preview's PDF shows each of them: for every demo data set and each income
// kind its statement can be written as, with the breakdown tables.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "builder/xml_tree.h"
#include "dataset/data_module.h"
#include "export/statement_preview.h"
#include "export/statement_stage.h"
#include "export/syotokuzei_data_export.h"
#include "platform/xml_save_doc.h"
#include "preview/preview_pdf.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"
#include "support/pdf_text.h"
#include "support/preview_cells.h"

namespace zr::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::IncomeKinds;
using test::Unescaped;

// Values of the basic section the preview leaves out, each for its reason.
const std::set<std::string> kNotShown = {
    // Always "1" (a blue return): a mode of the file, no entry of the statement.
    "BASIC/AOSIROKUBUN",
};

// One value of the file: the path of its element as the preview names it
// (a numbered row as "NAME[n]") and its text.
struct TLeaf {
    std::string Path, Text;
};

void Leaves(const XmlNode& node, const std::string& path, std::vector<TLeaf>& out) {
    for (const XmlNode& c : node.children) {
        std::string name = c.name;
        if (const auto count = c.attrs.find("COUNT"); count != c.attrs.end()) name += "[" + count->second + "]";
        const std::string at = path.empty() ? name : path + "/" + name;
        if (c.children.empty()) out.push_back({at, Unescaped(c.text)});
        else Leaves(c, at, out);
    }
}

// The table a value belongs to: its path without row numbers and without the
// element; the further employees' row ("SONOTA_…") counts as a table of its own.
std::string TableOf(const std::string& path) {
    const std::string p = std::regex_replace(path, std::regex(R"(\[\d+\])"), "");
    const std::size_t slash = p.rfind('/');
    return p.substr(0, slash) + (p.compare(slash + 1, 7, "SONOTA_") == 0 ? "/SONOTA_" : "");
}

// A text without its blanks (half- and full-width), which the PDF's layout
// may widen or narrow.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\u3000") == 0) {
            i += 2;
        } else if (text[i] != ' ' && text[i] != '\t' && text[i] != '\f' && text[i] != '\r') {
            out += text[i];
        }
    }
    return out;
}

TEST(StatementPreviewContents, EveryValueOfTheFileStandsInThePreviewAndItsPdf) {
    MessageRecorder messages;
    DemoEnvironment demo;
    // Every table the files hold, and whether some run filled a row of it.
    std::map<std::string, bool> tables;
    int runs = 0;
    for (const refdb::BuiltDataset& set : demo.Root().Datasets) {
        demo.Disconnect();
        demo.Connect(set.Record);
        const dataset::TAccInfo facts = dataset::DM().AccInfo;
        if (facts.DataType != 2) continue;  // a corporation has no blue-return statement
        for (int kind : IncomeKinds(facts.CodeType)) {
            SCOPED_TRACE("record " + std::to_string(set.Record) + ", income kind " + std::to_string(kind));
            const fs::path file = demo.Dir() / "out.xml";
            exporter::TSyotokuzeiDataExport d(0, file);
            demo.Disconnect();
            const std::string folder = demo.Connect(set.Record);
            d.TakeDataSetFacts(dataset::DM().AccInfo, folder);
            d.SyotokuSyurui = kind;
            d.IncludeBreakdowns = true;
            platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
            d.SetSystemNode(doc);
            d.SetBasicNode(doc);
            d.SetDataNode(doc);
            doc.SaveToFile(file);
            const XmlNode report = ReadXmlFile(file);
            const exporter::TStatementPreview preview = exporter::BuildPreview(*d.Staged());
            ++runs;

            // The cells by the element they name; each stands under a heading.
            std::map<std::string, json> byField;
            const json shown = json::parse(exporter::PreviewAsJson(preview));
            for (const json& page : shown["pages"])
                for (const json& table : page["tables"])
                    for (const json& row : table["rows"])
                        for (std::size_t c = 0; c < row.size(); ++c) {
                            if (!row[c].contains("field")) continue;
                            const std::string field = row[c]["field"];
                            EXPECT_TRUE(byField.emplace(field, row[c]).second) << "two cells name " << field;
                            EXPECT_TRUE(c < table["columns"].size() && !table["columns"][c].get<std::string>().empty())
                                << field << " has no heading in " << table["caption"];
                        }

            std::vector<TLeaf> leaves;
            Leaves(report["BASIC"], "BASIC", leaves);
            Leaves(report["DATA"], "", leaves);
            std::vector<std::string> texts;
            for (const TLeaf& leaf : leaves) {
                // The file leaves a zero amount or count empty; every value it
                // writes, a choice's code "0" included, is to be shown.
                const bool filled = !leaf.Text.empty();
                if (leaf.Path.rfind("BASIC/", 0) != 0) tables[TableOf(leaf.Path)] |= filled;
                if (!filled || kNotShown.contains(leaf.Path)) continue;
                const auto cell = byField.find(leaf.Path);
                if (cell == byField.end()) {
                    ADD_FAILURE() << leaf.Path << " (\"" << leaf.Text << "\") is not in the preview";
                    continue;
                }
                EXPECT_EQ(ComparableFileText(leaf.Text, cell->second), FileTextOf(cell->second)) << leaf.Path;
                texts.push_back(cell->second["text"]);
            }
            ASSERT_GT(texts.size(), 50u);

            // The PDF shows each value as the preview does, on one line.
            const fs::path pdf = demo.Dir() / "preview.pdf";
            std::string error;
            ASSERT_GT(preview::WritePreviewPdf(preview, pdf, error), 0) << error;
            std::vector<std::string> lines;
            std::istringstream in(PdfText(pdf));
            for (std::string line; std::getline(in, line);) lines.push_back(Squeezed(line));
            for (const std::string& text : texts) {
                const std::string wanted = Squeezed(text);
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(wanted) != std::string::npos; }))
                    << "the PDF does not show " << text;
            }
        }
    }
    EXPECT_EQ(runs, 8) << "records 1, 2 and 6 as income kinds 1 and 2, record 3 and record 4";
    for (const auto& [table, filled] : tables) EXPECT_TRUE(filled) << "no demo data set fills a row of " << table;
    for (const auto& m : messages.entries) ADD_FAILURE() << "message shown: " << m.text;
}

}  // namespace
}  // namespace zr::test
