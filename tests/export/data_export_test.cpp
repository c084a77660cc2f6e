/*
 * Tests the shared export descriptor through a subclass whose data section is a bare DATA element.
 * The tests cover the build values its constructor fills and the installed product it finds in a
 * temporary registry file. They also cover the SYSTEM and BASIC sections it appends to a Shift_JIS
 * document, and the settings file it reads when built and writes when destroyed. Each test runs in
 * a fixture that points the registry and common application-data variables at a temporary folder
 * and replaces the start-up environment, restoring it in TearDown. Documents are compared by
 * flattening their elements into one string with Flat, and sections are looked up with Child.
 */
#include "export/data_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "startup/startup_env.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::exporter {

using platform::TXmlSaveDoc;

namespace {

namespace fs = std::filesystem;
using platform::Sjis;

// The descriptor with a trivial data section, standing in for a target
// product's descriptor.
class TestExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // Adds an empty DATA element so that a saved document has the SYSTEM, BASIC, DATA order
    // without reading any data set; the header-only file test expects it under the root as a
    // self-closing element.
    void SetDataNode(TXmlSaveDoc& doc) override { doc.AddNode(nullptr, "DATA"); }
};

// "NAME=text" for a text element, "NAME(child,child)" for a container.
std::string Flat(xmlNodePtr node) {
    // Recurses depth first, and only element children count, so text or comment nodes never make a
    // node a container. For example, a SYSTEM holding GYOUMUPREFIX and VERSION flattens to
    // SYSTEM(GYOUMUPREFIX=ST14,VERSION=1).
    std::string out = reinterpret_cast<const char*>(node->name);
    std::string children;
    bool container = false;
    for (xmlNodePtr c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // The comma goes before every child but the first, because container is still false while
        // the first child is being added.
        children += (container ? "," : "") + Flat(c);
        container = true;
    }
    if (container) return out + "(" + children + ")";
    // A leaf takes its whole text content, and an element with no content gives "NAME=" because a
    // null result is read as an empty string.
    xmlChar* text = xmlNodeGetContent(node);
    out += "=" + std::string(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
    return out;
}

// Returns the first element child with the given name, or nullptr if there is none; callers assert
// on that null before using the node.
xmlNodePtr Child(xmlNodePtr parent, std::string_view name) {
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name)) return c;
    return nullptr;
}

// A temporary data root, registry file and start-up environment; the process's
// own are put back afterwards.
class DataExportTest : public ::testing::Test {
protected:
    // The process's own environment is copied before anything changes, so that TearDown can put it
    // back whatever the test did.
    void SetUp() override {
        savedEnv_ = startup::Env();
        // These variables are how the descriptor is pointed at the temporary registry and data
        // root; CreateFillsTheBuildValues expects DataRoot under the common folder plus HomeDir.
        env_.Set("ZR_REGISTRY", (tmp_ / "registry.ini").string());
        env_.Set("ZR_COMMON_APPDATA", (tmp_ / "common").string());

        startup::TStartupEnv fresh;
        fresh.AppInfo.AppRegKey = "SOFTWARE\\Tavelo";
        fresh.AppInfo.ZaimuRegKey = "TaveloZaimu";
        fresh.AppInfo.HomeDir = "TaveloZaimu";
        // The fresh environment leaves DataRoot unset, so the data root is derived from the
        // variables; StartUpDataRootWinsWhenBuilt sets DataRoot to test the other path.
        startup::Env() = fresh;
        // The accounting system's data root; its settings folder is the descriptor's to make.
        fs::create_directories(tmp_ / "common" / "TaveloZaimu");

        // Two subkeys carry the product prefix and generation (in other
        // letter cases); the later one in the list is the installed product.
        platform::IniFile reg(tmp_ / "registry.ini");
        // Generation 08 does not match the prefix with 09, so this subkey's version 8.5.0 must
        // never appear in the results.
        reg.WriteString("SOFTWARE\\Tavelo\\TaveloZaimu08", "Product", "Old");
        reg.WriteString("SOFTWARE\\Tavelo\\TaveloZaimu08", "Version", "8.5.0");
        // This subkey matches in upper case but is not the one expected: ProgramName and
        // ProgramVer come from the later subkey, so a lookup that stopped at the first match would
        // fail.
        reg.WriteString("SOFTWARE\\Tavelo\\TAVELOZAIMU09", "Product", "First");
        reg.WriteString("SOFTWARE\\Tavelo\\TAVELOZAIMU09", "Version", "9.0.0");
        // The product the constructor must report: name and 9.1.2, with the name stored in
        // Shift_JIS as the registry file holds it.
        reg.WriteString("SOFTWARE\\Tavelo\\taveloZaimu09Plus", "Product", Sjis("Tavelo財務 Plus"));
        reg.WriteString("SOFTWARE\\Tavelo\\taveloZaimu09Plus", "Version", "9.1.2");
        // A subkey without the prefix, which the scan has to pass over.
        reg.WriteString("SOFTWARE\\Tavelo\\Tools", "Product", "Tools");
    }

    // Restoring here undoes any change a test made to startup::Env(), including DataRoot and the
    // registry keys.
    void TearDown() override { startup::Env() = savedEnv_; }

    // A settings file kept by an earlier run.
    platform::IniFile StoredSettings() const {
        // The ini folder is made here because the descriptor creates it only when it writes, as
        // CreateFillsTheBuildValues checks.
        fs::create_directories(IniPath().parent_path());
        return platform::IniFile(IniPath());
    }
    fs::path IniPath() const { return tmp_ / "common" / "TaveloZaimu" / "ini" / "Zeltor.ini"; }

    test::TempDir tmp_;
    test::ScopedEnv env_;  // declared after tmp_ so the variables are restored before the folder goes
    startup::TStartupEnv savedEnv_;
};

// Built with launch mode 0 and no caller file. The title joins the target product name and
// ProgramName with " from ", and FunctionId 1 comes from launch mode 0.
TEST_F(DataExportTest, CreateFillsTheBuildValues) {
    TestExport d(0, "");
    EXPECT_EQ(d.TargetProductName, Sjis("所得税のZeltor"));
    EXPECT_EQ(d.ProgramName, Sjis("Tavelo財務 Plus"));
    EXPECT_EQ(d.ProgramVer, "9.1.2");
    EXPECT_EQ(d.Title, Sjis("所得税のZeltor from Tavelo財務 Plus"));
    EXPECT_EQ(d.ModeCode, "ST");
    EXPECT_EQ(d.GyoumuPrefix, "ST14");
    EXPECT_EQ(d.FormatVersion, 1);
    EXPECT_EQ(d.FunctionId, 1);
    EXPECT_EQ(d.ConnectedProgramVer, "9.0.0");
    EXPECT_EQ(d.RequiredVersion, "9.0.0");
    EXPECT_EQ(d.VersionText, "9.0");
    EXPECT_EQ(d.DataMajorVersion, "9");
    EXPECT_EQ(d.SelectDataType, 2);
    EXPECT_EQ(d.ClosingDay, 99);
    EXPECT_TRUE(d.PeriodStart.IsNull());
    EXPECT_EQ(d.DataRoot, tmp_ / "common" / "TaveloZaimu");
    // IniDir is only named at construction; the folder appears when the settings are first
    // written.
    EXPECT_FALSE(fs::exists(d.IniDir)) << "made when the settings are written";
    EXPECT_EQ(d.IniFilePath(), IniPath());
    EXPECT_FALSE(d.ExeName.empty());
    // ExeName must be non-empty and hold no lower-case ASCII letter.
    EXPECT_EQ(d.ExeName.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

// A data root that is not there (the start failed before anything was
// chosen) gets no settings and no folder.
TEST_F(DataExportTest, StartUpDataRootWinsWhenBuilt) {
    // A DataRoot in the start-up environment replaces the one derived from the variables; the
    // folder does not exist yet.
    startup::Env().DataRoot = tmp_ / "elsewhere";
    {
        TestExport d(0, "");
        EXPECT_EQ(d.IniDir, tmp_ / "elsewhere" / "ini");
        // Setting a value makes the destructor try to save it, and with the root missing nothing
        // may be created.
        d.KomonsakiName = "ACME";
    }
    EXPECT_FALSE(fs::exists(tmp_ / "elsewhere"));
    fs::create_directories(tmp_ / "elsewhere");
    {
        TestExport d(0, "");
        // Now the root exists, so the destructor creates ini/ and stores KOMONSAKI under the ST
        // mode's section.
        d.KomonsakiName = "ACME";
    }
    EXPECT_EQ(platform::IniFile(tmp_ / "elsewhere" / "ini" / "Zeltor.ini").ReadString("SYOTOKUZEI", "KOMONSAKI"), "ACME");
}

TEST_F(DataExportTest, InstalledProductIsEmptyWithoutAMatchingKey) {
    // The three cases are an application key with no subkeys in the registry file, a prefix that
    // no subkey carries, and an empty application key.
    struct Case { const char* regKey; const char* prefix; };
    for (Case c : {Case{"SOFTWARE\\Missing", "TaveloZaimu"}, Case{"SOFTWARE\\Tavelo", "Nothing"},
                   Case{"", "TaveloZaimu"}}) {
        startup::Env().AppInfo.AppRegKey = c.regKey;
        startup::Env().AppInfo.ZaimuRegKey = c.prefix;
        TestExport d(0, "");
        EXPECT_EQ(d.ProgramName, "") << c.regKey << " " << c.prefix;
        EXPECT_EQ(d.ProgramVer, "") << c.regKey << " " << c.prefix;
        // The title keeps its " from " joint even when no product is found, so it ends with a
        // space.
        EXPECT_EQ(d.Title, Sjis("所得税のZeltor from "));
    }
}

TEST_F(DataExportTest, SystemSectionCarriesTheFunctionIdentifier) {
    // Launch mode 0 becomes FUNCTIONID 1, while 2 and 5 are written unchanged.
    for (auto [launch, fid] : {std::pair{0, "1"}, {2, "2"}, {5, "5"}}) {
        TestExport d(launch, "/caller/out.xml");
        // Only SetSystemNode is called, so the flattened root holds SYSTEM alone.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        // Flat reads libxml's internal UTF-8 text, so the product name is compared in UTF-8 even
        // though the registry held it in Shift_JIS.
        EXPECT_EQ(Flat(doc.Root()),
                  std::string("REPORT(SYSTEM(GYOUMUPREFIX=ST14,VERSION=1,FUNCTIONID=") + fid +
                      ",CONNECTEDPROGRAMVER=9.0.0,PROGRAMNAME=Tavelo財務 Plus,PROGRAMVER=9.1.2))");
    }
}

TEST_F(DataExportTest, BasicSectionPerBusinessPrefix) {
    // The period from PeriodStart and PeriodEnd is written as yyyymmdd and shared by every prefix.
    const std::string period = "JIGYOUNENDOFROM=20150401,JIGYOUNENDOTO=20160331";
    // The PATTERN block is expected only for the HJ21 and RC25 prefixes.
    const std::string pattern =
        "PATTERN(BS(CA(Doubtful=A2),PPE(DepImp=B6),IOA(Doubtful=C2,DepImp=D6)),"
        "PL(Sales=E3,Cos=F1,Sga=G1))";
    struct Case {
        const char* prefix;
        int functionId;
        std::function<void(TComDataExport&)> set;
        std::string expected;  // children of BASIC after KOMONSAKINAME
    };
    // A setter that changes nothing, for prefixes whose BASIC content does not depend on the
    // descriptor's options.
    auto none = [](TComDataExport&) {};
    // From the rows: SY26 with DataType 1 and SimplifiedTax 1 gives KAZEIKUBUN=2 and an empty
    // SHIIREZEIGAKUKEISAN. ST14 with HasuuKind 0, 1 and 2 gives HASUU_SYOUKYAKU 1, 3 and 2, and 7
    // falls back to 1. Under ST14, function ids 1 and 3 write AOSIROKUBUN and SYOTOKUSYURUI, while
    // 2 and 4 write the rounding element instead.
    const std::vector<Case> cases = {
        {"HJ16", 1, none, period},
        {"HJ13", 2, none, period},
        {"UG16", 1, none, period},
        {"UG13", 1, none, period},
        {"HJ18", 1, none, period},
        {"HJ19", 1, none, period},
        {"HJ21", 1, none, period + "," + pattern},
        {"RC25", 1, none, period + "," + pattern},
        {"SY13", 1, [](TComDataExport& d) { d.DataType = 2; d.TaxCalcMethod = 1; },
         period + ",HOUJINKOJINKUBUN=2,KAZEIKUBUN=1,KEIKASHOCHIKAZEISHISAN=2,"
                  "URIAGEZEIGAKUKEISAN=2,SHIIREZEIGAKUKEISAN=2"},
        {"SY26", 1, [](TComDataExport& d) { d.DataType = 1; d.SimplifiedTax = 1; },
         period + ",HOUJINKOJINKUBUN=1,KAZEIKUBUN=2,KEIKASHOCHIKAZEISHISAN=1,"
                  "URIAGEZEIGAKUKEISAN=1,SHIIREZEIGAKUKEISAN="},
        {"SY26", 1, [](TComDataExport& d) { d.DataType = 3; },
         period + ",HOUJINKOJINKUBUN=1,KAZEIKUBUN=1,KEIKASHOCHIKAZEISHISAN=1,"
                  "URIAGEZEIGAKUKEISAN=1,SHIIREZEIGAKUKEISAN=1"},
        {"ST14", 1, [](TComDataExport& d) { d.SyotokuSyurui = 3; },
         "AOSIROKUBUN=1," + period + ",SYOTOKUSYURUI=3"},
        {"ST14", 3, [](TComDataExport& d) { d.SyotokuSyurui = 4; },
         "AOSIROKUBUN=1," + period + ",SYOTOKUSYURUI=4"},
        {"ST14", 2, [](TComDataExport& d) { d.HasuuKind = 0; }, period + ",HASUU_SYOUKYAKU=1"},
        {"ST14", 4, [](TComDataExport& d) { d.HasuuKind = 1; }, period + ",HASUU_SYOUKYAKU=3"},
        {"ST14", 2, [](TComDataExport& d) { d.HasuuKind = 2; }, period + ",HASUU_SYOUKYAKU=2"},
        {"ST14", 2, [](TComDataExport& d) { d.HasuuKind = 7; }, period + ",HASUU_SYOUKYAKU=1"},
    };
    for (const Case& c : cases) {
        // The function id given at construction selects the BASIC variant together with
        // GyoumuPrefix.
        TestExport d(c.functionId, "/caller/out.xml");
        d.GyoumuPrefix = c.prefix;
        d.KomonsakiName = "ACME";
        d.PeriodStart = core::Date(2015, 4, 1);
        d.PeriodEnd = core::Date(2016, 3, 31);
        // The case's setter runs last so that it can override the defaults set above.
        c.set(d);
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        // SYSTEM goes first because BASIC is expected to follow it as its next sibling.
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        xmlNodePtr basic = Child(doc.Root(), "BASIC");
        ASSERT_NE(basic, nullptr) << c.prefix;
        EXPECT_EQ(basic->prev, Child(doc.Root(), "SYSTEM"));
        EXPECT_EQ(Flat(basic), "BASIC(KOMONSAKINAME=ACME," + c.expected + ")")
            << c.prefix << " function " << c.functionId;
    }
}

// Function ids 5 and 6 under ST14, an unknown prefix, and a lower-case spelling of a known prefix
// are all refused, so prefix matching is case-sensitive.
TEST_F(DataExportTest, BasicSectionRefusesAnUnknownVariant) {
    for (auto [prefix, fid] : {std::pair{"ST14", 5}, {"ST14", 6}, {"XX99", 1}, {"st14", 1}}) {
        TestExport d(fid, "/caller/out.xml");
        d.GyoumuPrefix = prefix;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        try {
            d.SetBasicNode(doc);
            ADD_FAILURE() << prefix << " " << fid << " raised nothing";
        } catch (const EDataExportError& e) {
            // The code, the message and Where are all fixed; Where names the method and its step.
            EXPECT_EQ(e.Code, 256);
            EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
            EXPECT_EQ(e.Where, "SetBasicNode(BASICﾉｰﾄﾞを作成)");
        }
    }
}

TEST_F(DataExportTest, WritesAHeaderOnlyFileInShiftJis) {
    // A non-ASCII file name checks that SaveToFile accepts such a path.
    const fs::path file = tmp_ / "中間.xml";
    {
        TestExport d(0, "");
        // The client name holds an ampersand and Shift_JIS characters, and the expected bytes
        // below fix exactly how they are written.
        d.KomonsakiName = Sjis("髙橋&①商店");
        d.PeriodStart = core::Date(2015, 4, 1);
        d.PeriodEnd = core::Date(2016, 3, 31);
        // With launch mode 0 the function id is 1, so BASIC takes the variant with AOSIROKUBUN and
        // SYOTOKUSYURUI.
        d.SyotokuSyurui = 1;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        d.SetDataNode(doc);
        doc.SaveToFile(file);
    }
    // Exact bytes: a declaration naming Shift_JIS, no indentation, a newline only after the
    // declaration and the root, and DATA as a self-closing element.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
        "<REPORT><SYSTEM><GYOUMUPREFIX>ST14</GYOUMUPREFIX><VERSION>1</VERSION>"
        "<FUNCTIONID>1</FUNCTIONID><CONNECTEDPROGRAMVER>9.0.0</CONNECTEDPROGRAMVER>"
        "<PROGRAMNAME>Tavelo\x8D\xE0\x96\xB1 Plus</PROGRAMNAME><PROGRAMVER>9.1.2</PROGRAMVER></SYSTEM>"
        "<BASIC><KOMONSAKINAME>\xFB\xFC\x8B\xB4&amp;amp;\x87\x40\x8F\xA4\x93\x58</KOMONSAKINAME>"
        "<AOSIROKUBUN>1</AOSIROKUBUN><JIGYOUNENDOFROM>20150401</JIGYOUNENDOFROM>"
        "<JIGYOUNENDOTO>20160331</JIGYOUNENDOTO><SYOTOKUSYURUI>1</SYOTOKUSYURUI></BASIC>"
        "<DATA/></REPORT>\n";
    EXPECT_EQ(platform::ReadFileBytes(file), expected);
}

TEST_F(DataExportTest, SettingsWithoutCallerIncludeTheExportFile) {
    // The stored settings include a section for another mode, which must survive untouched.
    platform::IniFile ini = StoredSettings();
    ini.WriteString("SYOTOKUZEI", "DATA", "D0001");
    ini.WriteString("SYOTOKUZEI", "KOMONSAKI", Sjis("山田商店"));
    ini.WriteString("SYOTOKUZEI", "EXPORTFILE", Sjis("/home/u/出力.xml"));
    ini.WriteString("HOJINZEI", "KOMONSAKI", "other mode");
    {
        // Launch mode 0 means no caller, so the stored EXPORTFILE replaces the file name passed to
        // the constructor.
        TestExport d(0, "/from/constructor.xml");
        EXPECT_EQ(d.StoredDataEntry, "D0001");
        EXPECT_EQ(d.KomonsakiName, Sjis("山田商店"));
        EXPECT_EQ(d.ExportFile, fs::path("/home/u/出力.xml"));
        d.KomonsakiName = Sjis("髙橋");
        // Clearing the entry stores an empty value rather than removing the key, as the section
        // list and the default-value read below show.
        d.StoredDataEntry = "";
        d.ExportFile = "/home/u/新.xml";
    }
    EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "KOMONSAKI"), Sjis("髙橋"));
    EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "EXPORTFILE"), Sjis("/home/u/新.xml"));
    // The keys keep their order, and DATA stays present.
    EXPECT_EQ(ini.ReadSection("SYOTOKUZEI"), (std::vector<std::string>{"DATA", "KOMONSAKI", "EXPORTFILE"}));
    EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "DATA", "absent"), "");
    EXPECT_EQ(ini.ReadString("HOJINZEI", "KOMONSAKI"), "other mode");
}

// A file name with characters Shift_JIS has no form for is not stored with
// "?" in their place (naming another file next time): the name stored before
// stays and the person is told; the other choices are stored as ever.
TEST_F(DataExportTest, AFileNameShiftJisCannotCarryKeepsTheStoredOneWithAWarning) {
    // This is the name that each refused file name must leave in place.
    platform::IniFile ini = StoredSettings();
    ini.WriteString("SYOTOKUZEI", "EXPORTFILE", Sjis("/home/u/出力.xml"));
    test::MessageRecorder recorder;
    // Each name is one that the descriptor must refuse to store.
    for (const char* name : {"/home/u/Café.xml", "/home/u/\xF0\x9F\x93\x84.xml", "/home/u/\x82\xA0.xml"}) {
        SCOPED_TRACE(name);
        // The recorder is cleared for each name, so the single-warning check counts only this
        // iteration's destructor.
        recorder.entries.clear();
        {
            TestExport d(0, "");
            d.KomonsakiName = "ACME";
            d.ExportFile = name;
        }
        EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "EXPORTFILE"), Sjis("/home/u/出力.xml"));
        EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "KOMONSAKI"), "ACME");
        // Exactly one message comes per destruction: the warning, with nothing more for the keys
        // that were saved.
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Warning);
        EXPECT_NE(recorder.entries[0].text.find("Shift_JIS で表せない文字"), std::string::npos) << recorder.entries[0].text;
    }
}

TEST_F(DataExportTest, SettingsWithCallerLeaveTheExportFileAlone) {
    platform::IniFile ini = StoredSettings();
    ini.WriteString("SYOTOKUZEI", "EXPORTFILE", "/stored.xml");
    {
        // Launch mode 2 with a caller file makes ExportFile the caller's.
        TestExport d(2, "/caller/out.xml");
        EXPECT_EQ(d.ExportFile, fs::path("/caller/out.xml"));
        EXPECT_EQ(d.KomonsakiName, "");
        d.KomonsakiName = "ACME";
    }
    EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "KOMONSAKI"), "ACME");
    // With a caller, the stored EXPORTFILE is neither replaced nor removed.
    EXPECT_EQ(ini.ReadString("SYOTOKUZEI", "EXPORTFILE"), "/stored.xml");

    // Without a settings file, the destructor writes DATA and KOMONSAKI but creates no EXPORTFILE
    // key.
    fs::remove(IniPath());
    { TestExport d(2, "/caller/out.xml"); }
    EXPECT_EQ(ini.ReadSection("SYOTOKUZEI"), (std::vector<std::string>{"DATA", "KOMONSAKI"}));
}

TEST_F(DataExportTest, EachModeHasItsOwnSection) {
    struct Case { const char* mode; const char* section; int selection; };
    // Each mode code maps to a section name and a selection data type; the _G variants get their
    // own sections but share their base mode's selection type.
    const Case cases[] = {
        {"HJ", "HOJINZEI", 1},          {"HJ_G", "HOJINZEI_G", 1},  {"SY", "SYOUHIZEI", 0},
        {"UG", "UTIWAKESYO", 1},        {"UG_G", "GAIKYOUSYO", 1},  {"ST", "SYOTOKUZEI", 2},
        {"ST_G", "SYOTOKUZEI_G", 2},    {"RC", "RENKETUNOUZEI", 1}, {"RC_G", "RENKETUNOUZEI_G", 1},
    };
    // The file is opened once, and each read after WriteIni sees what was just written.
    platform::IniFile ini(IniPath());
    for (const Case& c : cases) {
        EXPECT_EQ(TComDataExport::SelectionDataType(c.mode), c.selection) << c.mode;
        TestExport d(0, "");
        d.ModeCode = c.mode;
        d.KomonsakiName = c.mode;
        // An explicit write then read checks the round trip under the mode's section before the
        // destructor writes again.
        d.WriteIni();
        EXPECT_EQ(ini.ReadString(c.section, "KOMONSAKI"), c.mode);
        d.KomonsakiName.clear();
        d.ReadIni();
        EXPECT_EQ(d.KomonsakiName, c.mode);
        d.ModeCode = "ST";  // the destructor writes the build's own section
    }
    // An unknown mode gives an empty section name and selection type 0, the same type as SY.
    EXPECT_EQ(TComDataExport::IniSection("XX"), "");
    EXPECT_EQ(TComDataExport::SelectionDataType("XSYX"), 0);
}

TEST_F(DataExportTest, FailureToWriteSettingsIsReportedNotThrown) {
    // The settings folder cannot exist: a plain file has its name.
    startup::Env().DataRoot = tmp_ / "root";
    fs::create_directories(tmp_ / "root");
    // A plain file named ini means the settings folder cannot be created.
    platform::WriteFileAtomic(tmp_ / "root" / "ini", "not a folder");

    // The recorder is created before the descriptor, so that the warning from the descriptor's
    // destructor is captured.
    test::MessageRecorder recorder;
    {
        TestExport d(0, "");
        d.KomonsakiName = "ACME";
    }
    // The failure arrives as one warning naming the settings file, and the destructor returns
    // normally.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Warning);
    EXPECT_NE(recorder.entries[0].text.find("Zeltor.ini"), std::string::npos);
}

}  // namespace
}  // namespace zr::exporter
