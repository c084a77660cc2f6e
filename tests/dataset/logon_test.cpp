// The operator log-on core against the demo system database: stand-alone on
// the embedded engine and client/server through the test server.
#include "dataset/logon.h"

#include <gtest/gtest.h>

#include "core/calendar.h"
#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "support/demo_environment.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using core::GengoTable;
using startup::Env;
using startup::TStartupEnv;
using startup::kClientServer;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;
enum class Mode { StandAlone, ClientServer };

class LogonTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server_);
        }
        root_ = refdb::BuildDemo(dir_.Path());
        test::BeforeLogOnEnv(root_, dir_.Path(), server_);
        // The log-ons' locks in a runtime folder of the test's own.
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        runtime_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
        CreateDataModule();
    }
    void TearDown() override {
        if (HasDataModule()) {
            if (DM().IBDatabaseDEF.Connected() && Env().LogonCode != 0) DM().DeleteLogonInfo();
            DestroyDataModule();
        }
    }

    int ModeNumber() const { return GetParam() == Mode::ClientServer ? kClientServer : kStandAlone; }
    LogonOutcome Try(const std::string& code, const std::string& password) {
        return LogOn(LogonRequest{ModeNumber(), code, password, {}, {}});
    }

    // Log-on records of the code; with remade, its record is first made
    // again as another program would (its log-on time a day later).
    std::int64_t Records(int logonCode, bool remade = false) {
        db::Transaction& tr = DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        if (remade) {
            db::Statement move(tr, "UPDATE LOGONUSERLIST SET LOGONTIME=DATEADD(1 DAY TO LOGONTIME) WHERE OPCODE=:OPCODE");
            move.Set("OPCODE", logonCode).Execute();
        }
        db::Statement q(tr, "SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        q.Set("OPCODE", logonCode);
        const std::int64_t n = q.Fetch() ? q.AsInt(0) : -1;
        q.Close();
        own.Commit();
        return n;
    }

    test::TempDir dir_;
    test::ScopedEnv runtime_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
    std::optional<test::FbTestServer> server_;
};

TEST_P(LogonTest, AnOperatorWithEveryDataSetLogsOnAndTheModeIsRemembered) {
    const LogonOutcome o = Try("10", "demo");
    ASSERT_EQ(o.Result, LogonResult::Ok) << o.Message;
    EXPECT_EQ(o.Num, 1);
    const TStartupEnv& e = Env();
    EXPECT_EQ(e.ConnectMode, ModeNumber());
    EXPECT_EQ(e.LogonCode, 10000 * 10000 + 10);
    EXPECT_EQ(e.OperatorCode, 10);
    EXPECT_EQ(e.OperatorName, platform::Sjis("デモ担当者"));
    EXPECT_EQ(e.JobLevel, 1);
    EXPECT_TRUE(DM().AllDataAllowed);
    EXPECT_EQ(e.ServerWorkDir, GetParam() == Mode::ClientServer ? "/TEMP" : "");
    EXPECT_EQ(platform::IniFile(root_.SettingsFile).ReadString("APPLICATION", "CONNECT"),
              std::to_string(ModeNumber()));

    ASSERT_TRUE(LoadOperatorSettings());
    EXPECT_FALSE(GengoTable().empty());
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

// An era table that cannot be read fails the settings after log-on, as an
// unreadable operator row does: the log-on then ends. The settings are read
// with the log-on, which itself succeeds; the failure is told once.
TEST_P(LogonTest, AnUnreadableEraTableFailsTheOperatorSettings) {
    ASSERT_EQ(Try("10", "demo").Result, LogonResult::Ok);
    db::Transaction& tr = DM().IBTransactionDEF;
    tr.Start();
    db::Statement(tr, "DROP TABLE GENGO").Execute();
    tr.Commit();
    DM().DeleteLogonInfo();
    ASSERT_EQ(Try("10", "demo").Result, LogonResult::Ok);
    EXPECT_FALSE(LoadOperatorSettings());
    EXPECT_FALSE(LoadOperatorSettings());
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_NE(messages_.entries[0].text.find("元号の取得に失敗しました。"), std::string::npos);
}

// A caller's own reading runs once the log-on procedure has accepted the
// operator, in the log-on's transaction: it sees the log-on record not yet
// committed, and the transaction is committed afterwards. A refused log-on
// does not run it.
TEST_P(LogonTest, TheCallersReadingRunsInTheTransactionOfASuccessfulLogOn) {
    int calls = 0;
    std::int64_t ownRecords = -1;
    LogonRequest request{ModeNumber(), "10", "wrong", {}, {}};
    request.AlsoRead = [&] {
        ++calls;
        db::Statement q(DM().IBTransactionDEF, "SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        q.Set("OPCODE", Env().LogonCode);
        ownRecords = q.Fetch() ? q.AsInt(0) : -1;
    };
    EXPECT_EQ(LogOn(request).Result, LogonResult::BadCode);
    EXPECT_EQ(calls, 0);

    request.Password = "demo";
    ASSERT_EQ(LogOn(request).Result, LogonResult::Ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ownRecords, 1);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    // Committed: a connection of its own sees the record.
    db::Attachment other;
    other.Connect(DM().IBDatabaseDEF.Params());
    db::Transaction tr(other, db::Transaction::Kind::ReadCommitted);
    tr.Start();
    db::Statement q(tr, "SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
    q.Set("OPCODE", Env().LogonCode);
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsInt(0), 1);
    EXPECT_TRUE(messages_.entries.empty());
}

// A log-on record whose holders on this computer are all gone (a process
// that died holding it) is deleted by the next log-on here, of any operator;
// a record made again since (another program of this computer logged the
// operator on: its time differs) is not taken for the one left behind.
TEST_P(LogonTest, ARecordLeftBehindIsClearedOnlyAsItWasLeft) {
    const int left = 10000 * 10000 + 30;
    ASSERT_EQ(Try("30", "demo30").Result, LogonResult::Ok);
    DM().LogonHold.Leave();  // as the process would that died now
    EXPECT_EQ(Records(left, true), 1);
    ASSERT_EQ(Try("10", "demo").Result, LogonResult::Ok);
    EXPECT_EQ(Records(left), 1) << "made again since";
    DM().DeleteLogonInfo();

    ASSERT_EQ(Try("30", "demo30").Result, LogonResult::Ok);
    DM().LogonHold.Leave();
    ASSERT_EQ(Try("10", "demo").Result, LogonResult::Ok);
    EXPECT_EQ(Records(left), 0);
    EXPECT_EQ(Records(Env().LogonCode), 1);
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(LogonTest, AnOperatorWithRightsPerDataSetIsNotAllowedEverything) {
    const LogonOutcome o = Try("30", "demo30");
    ASSERT_EQ(o.Result, LogonResult::Ok) << o.Message;
    EXPECT_EQ(o.Num, 0);
    EXPECT_FALSE(DM().AllDataAllowed);
    EXPECT_EQ(Env().OperatorName, platform::Sjis("デモ一般"));
}

TEST_P(LogonTest, RefusalsKeepTheDialogOpenWithTheirMessage) {
    const std::string badCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
    struct Case {
        std::string code, password;
        bool reachesDatabase;
    } cases[] = {{"9", "demo", false}, {"abc", "demo", false}, {"10", "wrong", true}, {"99", "demo", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DM().AccDefDisconnect();
        const LogonOutcome o = Try(c.code, c.password);
        EXPECT_EQ(o.Result, LogonResult::BadCode);
        EXPECT_EQ(o.Message, badCode);
        EXPECT_EQ(o.Type, platform::MsgType::Error);
        EXPECT_TRUE(o.FocusCode);
        EXPECT_TRUE(o.Stays());
        EXPECT_EQ(DM().IBDatabaseDEF.Connected(), c.reachesDatabase);
        EXPECT_EQ(Env().LogonCode, 0);
    }
    // The operator logged on from another computer is refused here.
    ASSERT_EQ(Try("10", "demo").Result, LogonResult::Ok);
    const int logonCode = Env().LogonCode;
    Env().PcName = "other-pc";
    const LogonOutcome again = Try("10", "demo");
    EXPECT_EQ(again.Result, LogonResult::AlreadyLoggedOn);
    EXPECT_EQ(again.Num, -3);
    EXPECT_EQ(again.Message, "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
    EXPECT_EQ(Env().LogonCode, 0);
    Env().LogonCode = logonCode;  // the tear-down deletes the first log-on
    EXPECT_TRUE(messages_.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, LogonTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const auto& info) { return info.param == Mode::StandAlone ? "StandAlone" : "ClientServer"; });

// Checks before the system database is touched, and a system database that
// is not there. No server is needed for these.
class LogonSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = refdb::BuildDemo(dir_.Path());
        TStartupEnv& e = Env();
        e = TStartupEnv();
        e.AppInfo.DataDefFile = "ACCDEF.FDB";
        e.AppInfo.DataFile = "ACCDAT.FDB";
        e.AppInfo.DefaultDbPassword = "tavelo";
        e.SettingsFile = root_.SettingsFile;
        e.LogDir = dir_ / "log";
        e.PcName = "test-pc";
        CreateDataModule();
    }
    void TearDown() override { DestroyDataModule(); }

    test::TempDir dir_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
};

TEST_F(LogonSettingsTest, ClientServerNeedsTheServersNameAndFolder) {
    platform::IniFile ini(root_.SettingsFile);
    LogonOutcome o = LogOn({kClientServer, "10", "demo", {}, {}});
    EXPECT_EQ(o.Result, LogonResult::NoServerHost);
    EXPECT_EQ(o.Message,
              "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");

    // A server named by the caller stands in for the settings file's.
    o = LogOn({kClientServer, "10", "demo", "db-host", {}});
    EXPECT_EQ(o.Result, LogonResult::NoServerFolder);
    EXPECT_EQ(o.Message,
              "データサーバー上のデータパスが設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    EXPECT_FALSE(DM().IBDatabaseDEF.Connected());
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "0");

    fs::remove(root_.SettingsFile);
    o = LogOn({kStandAlone, "10", "demo", {}, {}});
    EXPECT_EQ(o.Result, LogonResult::SettingsUnread);
    EXPECT_EQ(o.Message, "iniファイルよりデータベース情報の取得に失敗しました。");
}

TEST_F(LogonSettingsTest, AMissingSystemDatabaseExplainsTheLikelyCauses) {
    fs::remove(root_.SystemDatabase);
    const LogonOutcome o = LogOn({kStandAlone, "10", "demo", {}, {}});
    ASSERT_EQ(o.Result, LogonResult::ConnectFailed);
    EXPECT_EQ(o.Type, platform::MsgType::Information);
    EXPECT_EQ(o.Lines, (std::vector<std::string>{"ログイン処理に失敗しました。以下の理由が考えられます。",
                                                 "１）データファイルが見つからない。",
                                                 "２）別のプロセスがデータファイルを使用中。"}));
    EXPECT_EQ(o.Message, o.Lines[0] + "\r" + o.Lines[1] + "\r" + o.Lines[2]);
    EXPECT_TRUE(o.Stays());
}

TEST_F(LogonSettingsTest, ADatabaseErrorOfTheLogOnItselfEndsTheLogOn) {
    // A database user without rights to the log-on procedure: connected,
    // but the procedure call fails.
    platform::IniFile(root_.SettingsFile).WriteString("LOCAL", "USER", "NOBODY");
    Env().AppDisplayName = "Zeltor連動コンポーネント";
    const LogonOutcome o = LogOn({kStandAlone, "10", "demo", {}, {}});
    ASSERT_EQ(o.Result, LogonResult::Failed) << o.Message;
    EXPECT_FALSE(o.Stays());
    EXPECT_TRUE(o.Reported);
    EXPECT_EQ(o.Message, "ログイン処理に失敗しました。\rZeltor連動コンポーネントを終了します。");
    ASSERT_FALSE(messages_.entries.empty());
    EXPECT_NE(messages_.entries.front().text.find(o.Message), std::string::npos) << messages_.entries.front().text;
    EXPECT_EQ(Env().LogonCode, 0);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
}

}  // namespace
}  // namespace zr::dataset
