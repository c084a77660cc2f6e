// Data sets that other programs and people could have left behind: texts the
// file cannot carry as they are, names longer than any form, missing values,
// a breakdown table that is gone, an empty chart. Every export either writes
// a well-formed file or fails with a message that names what it could not
// read; it never crashes and never writes half a file.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "builder/xml_tree.h"
#include "db/firebird.h"
#include "export/export_runner.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/embedded.h"
#include "support/files.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::exporter {
namespace {

namespace fs = std::filesystem;

struct HostileCase {
    const char* name;
    std::vector<std::string> sql;  // run on the data set before the export
    bool written;                  // the file is written (else the run fails)
    std::string told;              // a message that must be shown ("" none required)
    bool namesDataSet = false;     // the failure names the data set's folder
    // What a written file carries in these elements (UTF-8 as read back: the
    // markup characters stay escaped once, as the importing application
    // expects): the values that went in, less exactly what the warning says
    // was dropped.
    std::vector<std::pair<std::string, std::string>> carried = {};
};

// The text of the first element of that name in the file.
std::optional<std::string> ElementText(const test::XmlNode& root, const std::string& name) {
    std::optional<std::string> text;
    test::Walk(root, [&](const test::XmlNode& n) {
        if (!text && n.name == name) text = n.text;
    });
    return text;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Five hundred full-width あ: a thousand bytes of Shift_JIS.
std::string ThousandBytes() {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "あ";
    return s;
}

class HostileData : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        TExportRunner::ClearCancel();
        startup::Env() = startup::TStartupEnv();
        root_ = refdb::BuildDemo(dir_.Path());
        fs::create_directories(dir_ / "home");
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("HOME", (dir_ / "home").string());
        env_.Set("XDG_DATA_HOME", (dir_ / "home").string());
    }
    void TearDown() override { startup::Env() = startup::TStartupEnv(); }

    // Runs the statements (UTF-8 here, Shift_JIS on the connection). Bytes
    // that are no Shift_JIS cannot be stored this way: the engine refuses
    // them for a Shift_JIS column whatever the connection's character set.
    void Spoil(const std::vector<std::string>& sql) {
        db::Attachment att;
        att.Connect(test::Embedded(root_.Datasets.at(0).Folder / "ACCDAT.FDB"));
        for (const std::string& statement : sql) {
            db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
            tr.Start();
            db::Statement(tr, platform::Sjis(statement)).Execute();
            tr.Commit();
        }
    }
    std::string AllMessages() const { return messages_.All(); }

    test::TempDir dir_;
    test::ScopedEnv env_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
};

TEST_P(HostileData, WritesAWellFormedFileOrFailsSaying) {
    const HostileCase& c = GetParam();
    ASSERT_NO_THROW(Spoil(c.sql));
    const fs::path out = dir_ / "out.xml";
    std::ofstream(out, std::ios::binary) << "previous file";
    dataset::LogonRequest logon;
    logon.OperatorCode = "10";
    logon.Password = "demo";
    TExportChoice choice;
    choice.Breakdowns = true;
    choice.Output = out;
    TExportRunner runner;
    const int status = runner.Run(logon, 1, {}, choice);
    if (!c.told.empty()) {
        EXPECT_NE(AllMessages().find(c.told), std::string::npos) << AllMessages();
    }
    if (c.namesDataSet) {
        EXPECT_NE(AllMessages().find("データフォルダ:" + root_.Datasets.at(0).Folder.string()), std::string::npos)
            << AllMessages();
    }
    if (c.written) {
        ASSERT_EQ(status, kCreated) << AllMessages();
        test::XmlNode root;
        ASSERT_NO_THROW(root = test::ReadXmlFile(out)) << "the file is not well-formed";
        test::Walk(root, [](const test::XmlNode& n) {
            for (unsigned char ch : n.text) EXPECT_FALSE(ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') << n.name;
        });
        for (const auto& [element, text] : c.carried) EXPECT_EQ(ElementText(root, element), text) << element;
    } else {
        EXPECT_EQ(status, kFailed) << AllMessages();
        EXPECT_EQ(test::ReadAll(out), "previous file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileData,
    testing::Values(
        HostileCase{"MarkupInNames",
                    {"UPDATE ACCDEF1 SET SHOUGOU='A&B <C> \"D\" ''E'''",
                     "UPDATE KAMOKUMST SET KNAME='<研修&費>' WHERE KNAME='研修費'"},
                    true, "", false,
                    {{"KOMONSAKINAME", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
                     {"KEIHI_YOBI1_KAMOKU", "&lt;研修&amp;費&gt;"}}},
        HostileCase{"ControlCharactersInNames",
                    {"UPDATE ACCDEF1 SET SHOUGOU='山田' || ASCII_CHAR(1) || ASCII_CHAR(7) || '製作所' || ASCII_CHAR(27)",
                     "UPDATE KAMOKUMST SET KNAME='研修' || ASCII_CHAR(2) || '費' WHERE KNAME='研修費'"},
                    true, "中間ファイル (KOMONSAKINAME): 制御文字 3 文字を除きました", false,
                    {{"KOMONSAKINAME", "山田製作所"}, {"KEIHI_YOBI1_KAMOKU", "研修費"}}},
        HostileCase{"ANameOfAThousandBytes",
                    {"ALTER TABLE ACCDEF1 ALTER SHOUGOU TYPE VARCHAR(1000)",
                     "UPDATE ACCDEF1 SET SHOUGOU=RPAD('', 500, 'あ')"},
                    true, "", false, {{"KOMONSAKINAME", ThousandBytes()}}},
        HostileCase{"NullInEveryNullableColumn",
                    {"UPDATE ACCDEF1 SET KAISI=NULL, ZZKISHU=NULL, ZKISHU=NULL, CHG_DAYS1=NULL, CHG_DAYS2=NULL, "
                     "CHG_DAYS3=NULL, CHG_DAYS4=NULL, CHG_DAYS5=NULL, KANSA_FIXDATE=NULL, KANSA_DATE=NULL",
                     "UPDATE SISETUMST SET XSTR=NULL, XSTR7=NULL", "UPDATE AO_SINKOKU SET HIZUKE=NULL, KISHU=NULL, KIMATU=NULL",
                     "UPDATE KS_SISAN SET GSHOUHOU=NULL, SYUTODATE=NULL, GENSYODATE=NULL"},
                    true, "", false, {{"KOMONSAKINAME", "山田製作所"}, {"KEIHI_YOBI1_KAMOKU", "研修費"}}},
        HostileCase{"NoSalaryBreakdownTable", {"DROP TABLE AO_KYUUYO"}, false, "AO_KYUUYO", true},
        // Balances whose sum leaves the range of amounts: refused naming an
        // account, never wrapped round to a figure of the other sign.
        HostileCase{"AmountsBeyondTheRange",
                    {"UPDATE KAMOKUMST SET KAISIZAN=500000000000000 WHERE BSPL='B'"},
                    false, "」の金額が扱える範囲（±922兆円）を超えました。"},
        // Nothing to add up: a statement of empty amounts, but a sound file.
        HostileCase{"AnEmptyChart", {"DELETE FROM KAMOKUZAN", "DELETE FROM KAMOKUMST"}, true, "", false,
                    {{"KOMONSAKINAME", "山田製作所"}, {"KEIHI_YOBI1_KAMOKU", ""}}}),
    [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zr::exporter
