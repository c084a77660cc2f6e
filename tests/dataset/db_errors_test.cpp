/*
 * Tests the database error reporting. A DbErrorReporter takes a client error, the context name and
 * a message. It shows one error box, writes the ErrFbAccess log files in the log folder in
 * Shift_JIS with CRLF line ends, and on fatal codes sets its fatal flag and calls its termination
 * callback. ShowDbError writes the FB_ERROR files to the install folder, or to the log folder when
 * the install folder can't be written. The fixture points the startup environment at a temporary
 * folder and restores it afterwards. The process-wide reporter is exercised in child processes.
 */
#include "dataset/db_errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "dataset/data_module.h"
#include "startup/files.h"
#include "dataset/isc_messages.h"
#include "startup/startup_env.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using startup::ComputerName;
using startup::Env;
using startup::TStartupEnv;
using startup::kClientServer;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;
using platform::Sjis;

// Used both as the environment's database password and as the created database's password, so the
// last test can search every written file and message for it.
constexpr const char* kPassword = "Pw-7f3kQ9";
// Appended after the text of a fatal error; the cases below add kNote after it only in stand-alone
// mode.
constexpr const char* kEnding =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";
constexpr const char* kNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

// Splits at each CRLF and drops whatever follows the last one, but the EXPECT fails when anything
// does. For example, "a\r\nb\r\n" gives {"a","b"} with start ending at 6, the size. An empty file
// gives no lines and passes.
std::vector<std::string> CrlfLines(const fs::path& file) {
    const std::string bytes = platform::ReadFileBytes(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "the last line of " << file << " is not ended by CRLF";
    return lines;
}

// Checks only the digit layout yyyy/mm/dd hh:mm:ss over the whole text, not whether month or hour
// values are in range.
bool IsTimestamp(const std::string& text) {
    return std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})"));
}

class DbErrorsTest : public testing::Test {
protected:
    // Saves the whole environment first so TearDown can undo every change. Version 3.1.4 is what
    // later shows up as DataVer=3.1.4 and DB_VERSION[3.1.4].
    void SetUp() override {
        saved_ = Env();
        Env().LogDir = dir_ / "log";
        Env().InstallDir = dir_ / "install";
        fs::create_directories(Env().LogDir);
        fs::create_directories(Env().InstallDir);
        Env().HostName = "dbsrv";
        Env().OperatorCode = 7;
        Env().ConnectMode = kStandAlone;
        Env().DbPassword = kPassword;
        platform::SetMessageLogFolder(Env().LogDir);
        CreateDataModule();
        DM().AccInfo.VerMajor = 3;
        DM().AccInfo.VerMinor1 = 1;
        DM().AccInfo.VerMinor2 = 4;
    }
    // Undoes SetUp in reverse order, destroying the data module before the environment it was
    // created under is restored.
    void TearDown() override {
        DestroyDataModule();
        platform::SetMessageLogFolder({});
        Env() = saved_;
    }
    fs::path Log(const char* name) const { return Env().LogDir / name; }

    // Declared before the other members so the folder exists for the whole test, SetUp and
    // TearDown included.
    test::TempDir dir_;
    TStartupEnv saved_;
    test::MessageRecorder messages_;
    int terminations_ = 0;
    // Built after terminations_, which its callback increments.
    DbErrorReporter reporter_{[this] { ++terminations_; }};
};

// An unknown table as the client library reports it, quoting the name in Shift_JIS.
db::FbError UnknownTable() {
    // The first status code is the one that appears in the detail and in the log. The table name
    // is passed as Shift_JIS bytes, yet the shown text expects it back in UTF-8.
    return db::FbError({335544569, 335544436, 335544580}, -204,
                       "Dynamic SQL Error\nSQL error code = -204\nTable unknown\n" + Sjis("仕訳"));
}

TEST_F(DbErrorsTest, ErrorIsLoggedInShiftJisAndShownWithDetail) {
    reporter_.Report(UnknownTable(), "TDM.fnGetSysDef", "システム情報の取得に失敗しました。\rアプリケーションを終了します。");

    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    EXPECT_EQ(messages_.entries[0].buttons, platform::MsgButtons::Ok);
    // The box text is the caller's message, a detail header, the first code, the client text
    // converted from Shift_JIS, and then an explanation in parentheses.
    EXPECT_EQ(messages_.entries[0].text,
              "システム情報の取得に失敗しました。\rアプリケーションを終了します。\r\r[詳細情報]\r"
              "IBXエラーコード:335544569\rDynamic SQL Error\nSQL error code = -204\nTable unknown\n仕訳\r"
              "（動的SQLのエラーです）");
    EXPECT_FALSE(reporter_.Fatal());
    EXPECT_EQ(terminations_, 0);

    // Each error takes two lines: six comma-separated fields, then the context, code, SQL code,
    // explanation and raw client text.
    const std::vector<std::string> lines = CrlfLines(Log("ErrFbAccess.log"));
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> fields;
    // The final pass takes the substring to the end when no comma is left, so a trailing comma
    // would still count as a seventh, empty field.
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = lines[0].find(',', start);
        fields.push_back(lines[0].substr(start, end == std::string::npos ? end : end - start));
    }
    ASSERT_EQ(fields.size(), 6u) << lines[0];
    EXPECT_TRUE(IsTimestamp(fields[0])) << fields[0];
    EXPECT_EQ(fields[1], ComputerName(0, {}));
    EXPECT_EQ(fields[2], "7");
    // The fixture does not set the application version, unlike DataVer.
    EXPECT_EQ(fields[3], "AppVer=9.0.0");
    EXPECT_EQ(fields[4], "DBName=dbsrv:");  // no data set connected
    EXPECT_EQ(fields[5], "DataVer=3.1.4");
    EXPECT_EQ(lines[1], "Error=TDM.fnGetSysDef [335544569] (-204) " + Sjis("（動的SQLのエラーです）") +
                            ",Dynamic SQL Error\nSQL error code = -204\nTable unknown\n" + Sjis("仕訳"));
    // After the first error the .txt holds exactly what the .log holds.
    EXPECT_EQ(CrlfLines(Log("ErrFbAccess.txt")), lines);

    // The .log keeps every error, the .txt only the latest.
    reporter_.Report(db::FbError({335544345}, -901, "lock conflict on no wait transaction"), "TDM.fnGetAccInfo", "");
    const std::vector<std::string> after = CrlfLines(Log("ErrFbAccess.log"));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 2), lines);
    EXPECT_TRUE(after[3].starts_with("Error=TDM.fnGetAccInfo [335544345] (-901) " + Sjis("（待機しない")));
    EXPECT_EQ(CrlfLines(Log("ErrFbAccess.txt")), std::vector<std::string>(after.begin() + 2, after.end()));
    // Without a message nothing is shown.
    EXPECT_EQ(messages_.entries.size(), 1u);
}

// Each case builds its own reporter, so a fatal flag set by one case cannot carry into the next.
TEST_F(DbErrorsTest, FatalErrorsEndTheApplicationAndLaterErrorsOnlyTerminate) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> codes;
        int connectMode;
        std::string shown;
    };
    const std::string network =
        "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
    const Case cases[] = {
        // The lost connection may stand behind the first code of the status vector.
        {"network", {335544726, 335544721}, kStandAlone, network + kEnding + kNote},
        {"network, client/server", {335544721}, kClientServer, network + kEnding},
        // The server stopped or the network went down in the middle of a
        // conversation: reading or writing the connection fails alone.
        {"read failed", {335544726}, kClientServer, network + kEnding},
        {"write failed", {335544727}, kClientServer, network + kEnding},
        {"connection shut down by the server", {335544856}, kClientServer, network + kEnding},
        {"consistency check", {335544333}, kStandAlone,
         std::string(IscMessageText(335544333, 0)) + kEnding + kNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env().ConnectMode = c.connectMode;
        messages_.entries.clear();
        // Removed so the later byte comparison covers only this case's log.
        fs::remove(Log("ErrFbAccess.log"));
        int terminations = 0;
        DbErrorReporter reporter([&] { ++terminations; });

        reporter.Report(db::FbError(c.codes, -902, "Error reading data from the connection."), "TDM.fnGetAccInfo",
                        "基本情報の取得に失敗しました。\r");
        EXPECT_TRUE(reporter.Fatal());
        EXPECT_EQ(terminations, 1);
        ASSERT_EQ(messages_.entries.size(), 1u);
        EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
        EXPECT_EQ(messages_.entries[0].buttons, platform::MsgButtons::Ok);
        EXPECT_EQ(messages_.entries[0].text, c.shown);
        const std::string log = platform::ReadFileBytes(Log("ErrFbAccess.log"));
        // The log names the first code of the status vector even when a later code is the fatal
        // one.
        EXPECT_NE(log.find("Error=TDM.fnGetAccInfo [" + std::to_string(c.codes[0]) + "] (-902)"), std::string::npos);

        // Any later error, fatal or not, ends the application silently.
        reporter.Report(UnknownTable(), "TDM.fnGetSysDef", "システム情報の取得に失敗しました。");
        // Once the reporter is fatal, a further report terminates again without a box and without
        // touching the log.
        EXPECT_EQ(terminations, 2);
        EXPECT_EQ(messages_.entries.size(), 1u);
        EXPECT_EQ(platform::ReadFileBytes(Log("ErrFbAccess.log")), log);
    }
    EXPECT_EQ(terminations_, 0);  // the fixture's reporter saw none of it
}

TEST_F(DbErrorsTest, UnwritableLogFolderStillShowsTheMessage) {
    // A regular file stands where a folder is expected, so the log folder under it cannot be
    // created and the log write fails. Clearing the message log folder keeps messages from being
    // logged elsewhere.
    platform::WriteFileAtomic(dir_ / "plain-file", "x");
    Env().LogDir = dir_ / "plain-file" / "log";
    platform::SetMessageLogFolder({});
    reporter_.Report(UnknownTable(), "TDM.fnGetSysDef", "システム情報の取得に失敗しました。");
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_TRUE(messages_.entries[0].text.starts_with("システム情報の取得に失敗しました。\r\r[詳細情報]\r"));
}

TEST_F(DbErrorsTest, ShowDbErrorShowsTheBoxAndWritesFbErrorFiles) {
    const db::FbError error({335544580}, -204, "Table unknown " + Sjis("仕訳"));
    // Reported twice so the .TXT, which is replaced, can be told apart from the .LOG, which is
    // appended to (12 lines against 24).
    ShowDbError(error, "仕訳の読み込み");
    ShowDbError(error, "仕訳の読み込み");

    ASSERT_EQ(messages_.entries.size(), 2u);
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    // ShowDbError joins its parts with "\r\n", while Report uses "\r".
    EXPECT_EQ(messages_.entries[0].text,
              "仕訳の読み込み\r\nErrCode<335544580>  SQLCODE<-204>\r\nTable unknown 仕訳\r\r\n（不明なテーブルです）\r\n");

    const std::vector<std::string> lines = CrlfLines(Env().InstallDir / "FB_ERROR.TXT");
    // Nine fixed lines, then a timestamp, the computer name and the operator code.
    ASSERT_EQ(lines.size(), 12u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{Sjis("仕訳の読み込み"), "ErrCode<335544580>  SQLCODE<-204>",
                                              "Table unknown " + Sjis("仕訳"), "", Sjis("（不明なテーブルです）"),
                                              "PG_VERSION[9.0.0]", "DB_VERSION[3.1.4]", "Server[dbsrv]",
                                              "DatabaseName[]"}));
    EXPECT_TRUE(IsTimestamp(lines[9])) << lines[9];
    EXPECT_EQ(lines[10], ComputerName(0, {}));
    EXPECT_EQ(lines[11], "7");

    const std::vector<std::string> log = CrlfLines(Env().InstallDir / "FB_ERROR.LOG");
    ASSERT_EQ(log.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 9), head);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 12, log.begin() + 21), head);
    // With a writable install folder, nothing goes to the log folder.
    EXPECT_FALSE(fs::exists(Log("FB_ERROR.TXT")));
}

TEST_F(DbErrorsTest, FbErrorFilesFallBackToTheLogFolder) {
    platform::WriteFileAtomic(dir_ / "plain-file", "x");
    Env().InstallDir = dir_ / "plain-file" / "install";
    ShowDbError(db::FbError({335544345}, -901, "lock conflict on no wait transaction"), "更新");
    EXPECT_EQ(messages_.entries.size(), 1u);
    const std::vector<std::string> lines = CrlfLines(Log("FB_ERROR.TXT"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Sjis("更新"));
    EXPECT_EQ(CrlfLines(Log("FB_ERROR.LOG")), lines);
}

TEST_F(DbErrorsTest, ConnectedDataSetIsNamedAndItsPasswordWrittenNowhere) {
    const std::string database = (dir_ / "DATA.FDB").string();
    DM().IBDatabaseDAT.Create({database, "SYSDBA", kPassword});
    ASSERT_TRUE(DM().IBDatabaseDAT.Connected());

    // A real error of the connected database.
    DM().IBTransactionDAT.Start();
    try {
        db::Statement query(DM().IBTransactionDAT, "SELECT * FROM NO_SUCH_TABLE");
        query.Fetch();
        ADD_FAILURE() << "the query on a missing table ran";
    } catch (const db::FbError& error) {
        // Has looks for the code anywhere in the status vector, not only first.
        EXPECT_TRUE(error.Has(335544580));
        reporter_.Report(error, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r");
        ShowDbError(error, "基本情報");
    }
    // Ends the transaction before the files are read and the database is dropped.
    DM().IBTransactionDAT.Rollback();

    const std::string log = platform::ReadFileBytes(Log("ErrFbAccess.log"));
    EXPECT_NE(log.find(",DBName=dbsrv:" + database + ",DataVer=3.1.4\r\n"), std::string::npos) << log;
    EXPECT_NE(platform::ReadFileBytes(Env().InstallDir / "FB_ERROR.TXT").find("DatabaseName[" + database + "]\r\n"),
              std::string::npos);

    int filesSeen = 0;
    for (const fs::path& folder : {Env().LogDir, Env().InstallDir}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++filesSeen;
            EXPECT_EQ(platform::ReadFileBytes(entry.path()).find(kPassword), std::string::npos) << entry.path();
        }
    }
    // The count makes sure the password search really covered every expected file.
    EXPECT_EQ(filesSeen, 5);  // ErrFbAccess.log/.txt, messages.log, FB_ERROR.TXT/.LOG
    for (const auto& m : messages_.entries) EXPECT_EQ(m.text.find(kPassword), std::string::npos);
    DM().IBDatabaseDAT.DropDatabase();
}

// The process-wide reporter's fatal flag is never cleared, so its tests run
// in a child process of their own.
class DbErrorsProcessTest : public testing::Test {
protected:
    // The threadsafe style re-executes the test binary for each death test, so each child starts
    // with the process-wide flag unset.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Without an installed handler the report must end the process with status 2. Returning instead
// would reach _Exit(0) and fail the check.
TEST_F(DbErrorsProcessTest, DefaultTerminationExitsWithStatusTwo) {
    EXPECT_EXIT(
        {
            test::MessageRecorder messages;
            ReportDbError(db::FbError({335544721}, -902, "network error"), "TDM.fnGetAccInfo", "");
            std::fprintf(stderr, "still running\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(2), "");
}

// Assertions can't report from the child, so all conditions are folded into exit code 7. The
// ordinary error leaves the flag clear, the consistency error sets it, and the last report
// terminates silently, leaving two boxes and two terminations.
TEST_F(DbErrorsProcessTest, InstalledHandlerTerminatesAndTheFlagStays) {
    EXPECT_EXIT(
        {
            test::MessageRecorder messages;
            int terminations = 0;
            SetTerminateHandler([&] { ++terminations; });
            ReportDbError(UnknownTable(), "TDM.fnGetSysDef", "a");
            const bool fatalAfterOrdinary = DbFatal();
            ReportDbError(db::FbError({335544333}, -902, "consistency"), "TDM.fnGetSysDef", "b");
            ReportDbError(UnknownTable(), "TDM.fnGetSysDef", "c");
            const bool ok = !fatalAfterOrdinary && DbFatal() && terminations == 2 && messages.entries.size() == 2;
            std::_Exit(ok ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace zr::dataset
