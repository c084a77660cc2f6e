// Golden files: each demo data set exported through the descriptor and
// compared, element by element, with the intermediate file worked out
// independently from its description (see README.md in this folder; the
// figures never come from the exporter). The general statement (code types 1
// and 3), the real-estate statement (code type 2) and the agricultural
// statement (code type 4) each have their own data set.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/xml_tree.h"
#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "export/syotokuzei_data_export.h"
#include "refdb/builder.h"
#include "support/message_recorder.h"
#include "support/demo_environment.h"
#include "support/temp_dir.h"

namespace zr::exporter {

using platform::TXmlSaveDoc;

namespace {

namespace fs = std::filesystem;
using test::XmlNode;

struct Case {
    int record;
    const char* golden;
    int incomeKind;
};

const Case kCases[] = {
    {1, "01_general_manufacturing", 1},
    {2, "02_other_writer", 2},
    {3, "03_real_estate", 3},
    {4, "04_agriculture", 4},
    // Bookkeeping from April: the opening column at 1 January, full-year
    // figures including the months carried over from before the start.
    {6, "06_clinic_midyear", 1},
};

// The golden files are UTF-8 copies for reading; the program's file is read
// as Shift_JIS by its declaration (test::ReadXmlFile checks it).
XmlNode ReadGolden(const std::string& name) {
    const fs::path file = fs::path(ZR_SOURCE_DIR) / "tests" / "golden" / (name + ".xml");
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!doc) throw std::runtime_error("cannot parse " + file.string());
    XmlNode root = test::ToTree(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return root;
}

// The golden file without the breakdown sections of its variant: what the
// file holds when the breakdowns are not requested.
void DropBreakdowns(XmlNode& root) {
    static const std::set<std::string> general = {"KYUURYOUTINGIN", "SENJUUSYA",        "KASIDAOREKURIIRE",
                                                  "AOIROKOUJO",     "RISIWARIBIKIRYOU", "TIDAIYATIN",
                                                  "ZEIRISIHOUSYUU", "TOKUSYUJIJOU"};
    static const std::map<std::string, std::set<std::string>> breakdowns = {
        {"EIGYOUSYOTOKU", general},
        {"SONOTASYOTOKU", general},
        {"FUDOUSANSYOTOKU",
         {"FUDOUSANSYUUNYUU", "KYUURYOUTINGIN", "SENJUUSYA", "TIDAIYATIN", "KARIIREKINRISI", "ZEIRISIHOUSYUU",
          "TOKUSYUJIJOU"}},
        {"NOUGYOUSYOTOKU",
         {"SYUUNYUUKINGAKU", "NOUSANBUTUIGAITANAOROSI", "YATOININHI", "SENJUUSYA", "KAJUGYUUBAHIYOU", "TINSYAKURYOU",
          "RISIWARIBIKIRYOU", "ZEIRISIHOUSYUU", "KASIDAOREKURIIRE", "AOIROKOUJO", "TOKUSYUJIJOU"}},
    };
    for (XmlNode& data : root.children)
        if (data.name == "DATA")
            for (XmlNode& variant : data.children) {
                const std::set<std::string>& drop = breakdowns.at(variant.name);
                std::erase_if(variant.children, [&](const XmlNode& n) { return drop.count(n.name) > 0; });
            }
}

// Each difference is its own failure, named by the element's path, so that
// one wrong figure does not hide the others.
void Compare(const XmlNode& want, const XmlNode& got, const std::string& path) {
    const std::string here = path + "/" + want.name;
    EXPECT_EQ(got.name, want.name) << here;
    EXPECT_EQ(got.attrs, want.attrs) << here;
    if (want.children.empty() && got.children.empty()) {
        EXPECT_EQ(got.text, want.text) << here;
        return;
    }
    const std::vector<std::string> wantNames = want.ChildNames(), gotNames = got.ChildNames();
    if (wantNames != gotNames) {
        ADD_FAILURE() << here << ": children differ (" << wantNames.size() << " expected, " << gotNames.size()
                      << " written)";
        return;
    }
    for (std::size_t i = 0; i < want.children.size(); ++i) {
        std::string child = here;
        const auto count = want.children[i].attrs.find("COUNT");
        Compare(want.children[i], got.children[i],
                count == want.children[i].attrs.end() ? here : here + "[" + count->second + "]");
    }
}

class GoldenTest : public ::testing::Test {
protected:
    // Connects the data set as the data-set connection does, fills the
    // descriptor as the wizard does when the data page is left, and writes
    // the whole file.
    fs::path Export(const Case& c, bool breakdowns) {
        const fs::path file = demo_.Dir() / (std::string(c.golden) + (breakdowns ? "" : "_short") + ".xml");
        const std::string folder = demo_.Connect(c.record);
        {
            TSyotokuzeiDataExport d(0, file);
            d.TakeDataSetFacts(dataset::DM().AccInfo, folder);
            d.SyotokuSyurui = c.incomeKind;
            d.IncludeBreakdowns = breakdowns;
            TXmlSaveDoc doc("1.0", "", "Shift_JIS");
            d.SetSystemNode(doc);
            d.SetBasicNode(doc);
            d.SetDataNode(doc);
            doc.SaveToFile(file);
        }
        demo_.Disconnect();
        for (const auto& m : messages_.entries) ADD_FAILURE() << "message shown: " << m.text;
        messages_.entries.clear();
        return file;
    }

    test::DemoEnvironment demo_;
    test::MessageRecorder messages_;
};

TEST_F(GoldenTest, EachDemoDataSetWithBreakdowns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.golden);
        const XmlNode want = ReadGolden(c.golden);
        const XmlNode got = test::ReadXmlFile(Export(c, true));
        Compare(want, got, "");
    }
}

TEST_F(GoldenTest, EachDemoDataSetWithoutBreakdowns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.golden) + " without breakdowns");
        XmlNode want = ReadGolden(c.golden);
        DropBreakdowns(want);
        const XmlNode got = test::ReadXmlFile(Export(c, false));
        Compare(want, got, "");
    }
}

// Income kinds 1 and 2 carry the same content under their own variant element.
TEST_F(GoldenTest, OtherIncomeKindOfTheFirstDataSet) {
    XmlNode want = ReadGolden("01_general_manufacturing");
    want["BASIC"];  // present
    for (XmlNode& n : want.children) {
        if (n.name == "BASIC")
            for (XmlNode& b : n.children)
                if (b.name == "SYOTOKUSYURUI") b.text = "2";
        if (n.name == "DATA") n.children.at(0).name = "SONOTASYOTOKU";
    }
    const XmlNode got = test::ReadXmlFile(Export({1, "01_general_manufacturing", 2}, true));
    Compare(want, got, "");
}

}  // namespace
}  // namespace zr::exporter
