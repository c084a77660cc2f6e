// The export runner in this process on a demo data root: stand-alone on the
// embedded engine and client/server through the test server.
#include <gtest/gtest.h>

#include <thread>

#include <fstream>
#include <optional>
#include <sstream>

#include "dataset/data_module.h"
#include "db/firebird.h"
#include "export/export_runner.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/files.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/refusal_cases.h"
#include "support/temp_dir.h"

namespace zr::exporter {
namespace {

namespace fs = std::filesystem;
enum class Mode { StandAlone, ClientServer };

using test::ReadAll;

class ExportRunnerTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server_);
        }
        TExportRunner::ClearCancel();
        startup::Env() = startup::TStartupEnv();
        root_ = refdb::BuildDemo(dir_.Path());
        fs::create_directories(dir_ / "home");
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("HOME", (dir_ / "home").string());
        env_.Set("XDG_DATA_HOME", (dir_ / "home").string());
        if (server_) {
            test::ServeRoot(*server_, dir_.Path(), root_.SettingsFile, root_.SysDir);
        }
    }
    void TearDown() override {
        TExportRunner::ClearCancel();
        startup::Env() = startup::TStartupEnv();
    }

    dataset::LogonRequest Logon(const std::string& code, const std::string& password) const {
        dataset::LogonRequest r;
        r.ConnectMode = server_ ? startup::kClientServer : startup::kStandAlone;
        r.OperatorCode = code;
        r.Password = password;
        return r;
    }
    // The database as the run reached it: through the server in client/server mode.
    db::ConnectParams Params(const fs::path& database) const {
        if (server_) return {server_->Host + ":" + database.string(), server_->User, server_->Password, "SJIS_0208"};
        return {database.string(), "TAVELO", "tavelo", "SJIS_0208"};
    }
    // Rows of the log-on list: an operator who is left logged on stays there.
    std::int64_t LoggedOnOperators() const {
        db::Attachment att;
        att.Connect(Params(root_.SystemDatabase));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "SELECT COUNT(*) AS N FROM LOGONUSERLIST");
        q.Fetch();
        return q.AsInt("N");
    }
    // The use status of a data set: its status file stand-alone, which shows
    // "1" (free) once the run has let it go.
    std::string DataSetStatus(int index) const {
        return platform::IniFile(root_.Datasets.at(size_t(index)).Folder / "ACCDAT.ini").ReadString("DATASTS", "STATUS");
    }
    fs::path ExistingOutput() const {
        const fs::path out = dir_ / "out" / "existing.xml";
        fs::create_directories(out.parent_path());
        std::ofstream(out, std::ios::binary) << "previous file";
        return out;
    }
    bool Told(const std::string& text) const { return messages_.Told(text); }
    std::string AllMessages() const { return messages_.All(); }

    test::TempDir dir_;
    test::ScopedEnv env_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
    std::optional<test::FbTestServer> server_;
};

TEST_P(ExportRunnerTest, WritesTheFileAndReleasesEverything) {
    const fs::path out = ExistingOutput();
    TExportChoice choice;
    choice.IncomeKind = 2;
    choice.TaxTreatment = 1;
    choice.Breakdowns = true;
    choice.Output = out;
    {
        TExportRunner runner;
        ASSERT_EQ(runner.Run(Logon("30", "demo30"), 1, {}, choice), kCreated) << AllMessages();
        EXPECT_EQ(runner.Descriptor().SyotokuSyurui, 2);
        EXPECT_EQ(runner.Descriptor().TaxTreatment, 1);
    }
    EXPECT_TRUE(Told("中間ファイルが作成されました。")) << AllMessages();
    const std::string xml = ReadAll(out);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u) << xml.substr(0, 80);
    EXPECT_NE(xml.find("<SYOTOKUSYURUI>2</SYOTOKUSYURUI>"), std::string::npos);
    EXPECT_NE(xml.find("<DATA>"), std::string::npos);
    EXPECT_FALSE(dataset::HasDataModule());
    EXPECT_EQ(LoggedOnOperators(), 0);
    if (!server_) { EXPECT_EQ(DataSetStatus(0), "1"); }
}

// Every refusal on the way leaves the previous file as it was and releases
// the data set and the log-on record.
TEST_P(ExportRunnerTest, RefusalsLeaveThePreviousFileAndReleaseEverything) {
    for (const test::RefusalCase& c : test::DataSetRefusals()) {
        SCOPED_TRACE(c.message);
        messages_.entries.clear();
        const fs::path out = ExistingOutput();
        TExportChoice choice;
        choice.IncomeKind = c.incomeKind;
        choice.Output = out;
        TExportRunner runner;
        EXPECT_EQ(runner.Run(Logon(c.op, c.password), c.record, {}, choice), kFailed);
        EXPECT_TRUE(Told(c.message)) << AllMessages();
        EXPECT_EQ(ReadAll(out), "previous file");
        EXPECT_FALSE(dataset::HasDataModule());
        EXPECT_EQ(LoggedOnOperators(), 0);
    }
    if (!server_) {
        EXPECT_EQ(DataSetStatus(1), "1");
        EXPECT_EQ(DataSetStatus(4), "1");
    }
}

// The trial balance is read ahead only once the operator's right to the data
// set is confirmed: refused, its procedure never runs (the sequence it
// counts its runs with does not move, whatever became of a run); allowed,
// it does.
TEST_P(ExportRunnerTest, TheTrialBalanceIsReadOnlyForAnOperatorAllowedTheDataSet) {
    const auto runs = [&] {
        db::Attachment att;
        att.Connect(Params(root_.Datasets[1].Database));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "SELECT GEN_ID(G_BALANCE_RUNS, 0) FROM RDB$DATABASE");
        q.Fetch();
        return q.AsInt(0);
    };
    {
        db::Attachment att;
        att.Connect(Params(root_.Datasets[1].Database));
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "CREATE SEQUENCE G_BALANCE_RUNS").Execute();
        db::Statement(tr,
                      "CREATE OR ALTER PROCEDURE SP_SISANHYO_KESSAN (TAX INTEGER, ZENTAX INTEGER) "
                      "RETURNS (KCODE VARCHAR(10)) AS DECLARE VARIABLE N BIGINT; "
                      "BEGIN N = GEN_ID(G_BALANCE_RUNS, 1); IF (N < 0) THEN SUSPEND; END")
            .Execute();
        tr.Commit();
    }
    TExportChoice choice;
    choice.Output = ExistingOutput();
    {
        TExportRunner runner;
        EXPECT_EQ(runner.Run(Logon("30", "demo30"), 2, {}, choice), kFailed);
    }
    EXPECT_TRUE(Told("このデータを扱う権限がありません。")) << AllMessages();
    EXPECT_EQ(runs(), 0);
    {
        TExportRunner runner;
        runner.Run(Logon("10", "demo"), 2, {}, choice);
    }
    EXPECT_GT(runs(), 0) << AllMessages();
    EXPECT_EQ(LoggedOnOperators(), 0);
}

TEST_P(ExportRunnerTest, ADataSetOfAnOlderVersionIsRefused) {
    {
        db::Attachment att;
        att.Connect(Params(root_.Datasets[0].Database));
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "UPDATE ACCVERSION SET MAJOR=8,MINOR1=5,MINOR2=0 WHERE REC=1").Execute();
        tr.Commit();
    }
    const fs::path out = ExistingOutput();
    TExportChoice choice;
    choice.Output = out;
    TExportRunner runner;
    EXPECT_EQ(runner.Run(Logon("10", "demo"), {}, root_.Datasets[0].Folder.string(), choice), kFailed);
    EXPECT_TRUE(Told("このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:9.0.0以降"))
        << AllMessages();
    EXPECT_EQ(ReadAll(out), "previous file");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// A data set whose database is damaged, cut short, gone or held by another
// program fails with a message naming its folder, and nothing is written.
TEST_P(ExportRunnerTest, ADamagedMissingOrHeldDataSetFailsNamingIt) {
    const fs::path database = root_.Datasets[0].Database;
    const fs::path saved = dir_ / "saved.fdb";
    fs::copy_file(database, saved);
    // The run fails naming the data set's folder, leaves the previous file
    // and releases everything.
    const auto refused = [&] {
        messages_.entries.clear();
        const fs::path out = ExistingOutput();
        TExportChoice choice;
        choice.Output = out;
        {
            TExportRunner runner;
            EXPECT_EQ(runner.Run(Logon("10", "demo"), 1, {}, choice), kFailed);
        }
        EXPECT_TRUE(Told("データの接続に失敗しました。\rデータフォルダ:" + root_.Datasets[0].Folder.string()))
            << AllMessages();
        EXPECT_FALSE(Told("中間ファイルが作成されました。"));
        EXPECT_EQ(ReadAll(out), "previous file");
        EXPECT_FALSE(dataset::HasDataModule());
        EXPECT_EQ(LoggedOnOperators(), 0);
    };
    for (const test::DatabaseHarm& c : test::DatabaseHarms()) {
        SCOPED_TRACE(c.what);
        c.harm(database);
        refused();
        fs::copy_file(saved, database, fs::copy_options::overwrite_existing);
    }

    // Held by another program on the server's computer: an attachment of
    // this test process through the embedded engine, which keeps the file
    // to itself while it lasts, so the server cannot open it. (Stand-alone,
    // another process is needed: the tool's tests hold it so.)
    if (server_) {
        db::Attachment held;
        held.Connect({database.string(), "TAVELO", "tavelo", "SJIS_0208"});
        SCOPED_TRACE("held by another program");
        refused();
    }
}

// Once the log-on has chosen the data system folder of its mode, the
// databases and their folders are still refused as the file.
TEST_P(ExportRunnerTest, TheDatabasesAndTheirFoldersAreNeverTheFile) {
    const fs::path database = root_.Datasets[0].Database;
    const std::string before = ReadAll(database);
    struct Case {
        fs::path output;
        const char* message;
    } cases[] = {
        {database, "は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"},
        {root_.Datasets[0].Folder / "out.xml", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        messages_.entries.clear();
        TExportChoice choice;
        choice.Output = c.output;
        TExportRunner runner;
        EXPECT_EQ(runner.Run(Logon("10", "demo"), 1, {}, choice), kFailed);
        EXPECT_TRUE(Told(c.message)) << AllMessages();
    }
    EXPECT_TRUE(ReadAll(database) == before);
    EXPECT_FALSE(fs::exists(root_.Datasets[0].Folder / "out.xml"));
}

// No file of the office is the file: the server settings, the last choices
// and the message log in the data root, the registry file, the program
// folder, and the status and backup files of a data set the data list
// registers outside the data root (known once the operator is logged on).
// Each is refused with the reason and stays byte for byte.
TEST_P(ExportRunnerTest, TheOfficesFilesAreNeverTheFile) {
    const fs::path elsewhere = dir_ / "elsewhere" / "0002";
    fs::create_directories(elsewhere);
    {
        db::Attachment att;
        att.Connect(Params(root_.SystemDatabase));
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "UPDATE DATALIST SET PASNAME=:PASNAME WHERE REC=2")
            .Set("PASNAME", elsewhere.string() + "/")
            .Execute();
        tr.Commit();
    }
    const auto existing = [](const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    };
    existing(root_.DataRoot / "ini" / "Zeltor.ini", "[SYOTOKUZEI]\r\nDATA=D0001\r\n");
    existing(root_.DataRoot / "log" / "messages.log", "earlier messages\n");
    existing(elsewhere / "ACCDAT.ini", "[DATASTS]\r\nSTATUS=2\r\n");
    existing(elsewhere / "ACCDAT.fbk", "a backup");
    struct Case {
        fs::path output;
        const char* message;
    } cases[] = {
        {root_.SettingsFile, "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.DataRoot / "ini" / "Zeltor.ini", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.DataRoot / "log" / "messages.log", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.DataRoot / "new.xml", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {dir_ / "registry.ini", "は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。"},
        {platform::ProgramFolder() / "zr-never-written.xml", "はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。"},
        {elsewhere / "ACCDAT.ini", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {elsewhere / "ACCDAT.fbk", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        const bool existed = fs::exists(c.output);
        const std::string before = existed ? ReadAll(c.output) : "";
        messages_.entries.clear();
        TExportChoice choice;
        choice.Output = c.output;
        {
            TExportRunner runner;
            EXPECT_EQ(runner.Run(Logon("10", "demo"), 1, {}, choice), kFailed);
        }
        EXPECT_TRUE(Told(c.message)) << AllMessages();
        EXPECT_FALSE(Told("中間ファイルが作成されました。"));
        ASSERT_EQ(fs::exists(c.output), existed);
        if (existed) {
            // The message log gets the refusal appended, as every message shown.
            const std::string after = ReadAll(c.output);
            if (c.output.filename() == "messages.log") {
                EXPECT_EQ(after.rfind(before, 0), 0u);
                EXPECT_EQ(after.find("<?xml"), std::string::npos);
            } else {
                EXPECT_TRUE(after == before);
            }
        }
        EXPECT_EQ(LoggedOnOperators(), 0);
    }
}

// A cancel request stops the run at its next step, before anything is written.
TEST_P(ExportRunnerTest, ACancelRequestStopsBeforeTheFile) {
    const fs::path out = ExistingOutput();
    TExportChoice choice;
    choice.Output = out;
    TExportRunner::RequestCancel();
    TExportRunner runner;
    EXPECT_EQ(runner.Run(Logon("10", "demo"), 1, {}, choice), kCancelled);
    EXPECT_TRUE(Told("中断の要求を受けたため、連動データの作成を中止しました。")) << AllMessages();
    EXPECT_EQ(ReadAll(out), "previous file");
    EXPECT_FALSE(dataset::HasDataModule());
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// The steps one by one, as the wizard's pages take them: the list the data
// page offers, the connection, and the descriptor filled with the data set's
// own defaults when nothing is chosen.
TEST_P(ExportRunnerTest, StepsOneByOneFillTheDescriptorWithTheDataSetsDefaults) {
    TExportRunner runner;
    ASSERT_TRUE(runner.Start(dir_ / "out.xml", Logon("30", "demo30"))) << AllMessages();
    const auto sets = runner.DataSets();
    ASSERT_TRUE(sets);
    // Operator 30 holds rights to record 1 only: on a server also to record 1
    // of the second data place, whose data set carries the same rights.
    ASSERT_EQ(sets->size(), server_ ? 2u : 1u);
    EXPECT_EQ((*sets)[0].Record, 1);
    EXPECT_EQ((*sets)[0].Place, 0);
    EXPECT_EQ((*sets)[0].Folder, root_.Datasets[0].Folder.string());
    if (server_) {
        EXPECT_EQ((*sets)[1].Record, 1);
        EXPECT_EQ((*sets)[1].Place, 1);
        EXPECT_EQ((*sets)[1].Folder, root_.PlaceDatasets.at(0).Folder.string());
    }

    const std::optional<std::string> folder = runner.FolderOfRecord(1);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(runner.ConnectDataSet(*folder)) << AllMessages();
    EXPECT_EQ(LoggedOnOperators(), 1);
    TExportChoice choice;
    choice.Output = dir_ / "out.xml";
    ASSERT_TRUE(runner.FillDescriptor(choice));
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    EXPECT_EQ(runner.Descriptor().SyotokuSyurui, 1);
    EXPECT_EQ(runner.Descriptor().TaxTreatment, a.TaxDefUh == 1 ? 1 : 0);
    EXPECT_FALSE(runner.Descriptor().IncludeBreakdowns);
    EXPECT_EQ(runner.Descriptor().ExportFile, dir_ / "out.xml");

    // Choosing again disconnects the data set chosen before; a refused one is
    // not left connected, and the refusal is the caller's to word.
    messages_.entries.clear();
    EXPECT_EQ(runner.Connect(root_.Datasets[1].Folder.string()), TConnectRefusal::NoPermission);
    EXPECT_TRUE(messages_.entries.empty()) << AllMessages();
    EXPECT_FALSE(dataset::DM().IBDatabaseDAT.Connected());
    if (!server_) {
        EXPECT_EQ(DataSetStatus(0), "1");
        EXPECT_EQ(DataSetStatus(1), "1");
    }

    runner.Release();
    EXPECT_FALSE(dataset::HasDataModule());
    EXPECT_EQ(LoggedOnOperators(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "out.xml"));
    EXPECT_EQ(runner.Result(), kCreated);
}

// The wizard's pages hand the runner the range of the period strip and, for
// the statement without options, the rounding kind: they replace the data
// set's own, and nothing else of its defaults changes.
TEST_P(ExportRunnerTest, AChosenPeriodRangeAndRoundingKindReplaceTheDataSets) {
    TExportRunner runner;
    ASSERT_TRUE(runner.Start(dir_ / "out.xml", Logon("30", "demo30"))) << AllMessages();
    const std::optional<std::string> folder = runner.FolderOfRecord(1);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(runner.ConnectDataSet(*folder)) << AllMessages();
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    TExportChoice choice;
    choice.Output = dir_ / "out.xml";
    ASSERT_TRUE(runner.FillDescriptor(choice));
    const TComDataExport& d = runner.Descriptor();
    EXPECT_EQ(d.FirstPeriod, a.FirstCell);
    EXPECT_EQ(d.LastPeriod, a.LastCell);
    EXPECT_EQ(d.FinalPeriod, a.LastCell);
    const int storedRounding = d.HasuuKind;

    choice.Periods = TExportChoice::TPeriodCells{a.FirstCell + 1, a.LastCell - 2, a.LastCell - 1};
    choice.HasuuKind = storedRounding + 2;
    ASSERT_TRUE(runner.FillDescriptor(choice));
    EXPECT_EQ(d.FirstPeriod, a.FirstCell + 1);
    EXPECT_EQ(d.LastPeriod, a.LastCell - 2);
    EXPECT_EQ(d.FinalPeriod, a.LastCell - 1);
    EXPECT_EQ(d.HasuuKind, storedRounding + 2);
    EXPECT_EQ(d.SyotokuSyurui, 1);
    EXPECT_EQ(d.TaxTreatment, a.TaxDefUh == 1 ? 1 : 0);
    EXPECT_TRUE(messages_.entries.empty()) << AllMessages();
}

// A start-up that fails is told in the command-line tool's words: the
// component is named while the program has no display name, and the run
// ends as failed.
TEST_P(ExportRunnerTest, AStartWithoutTheSystemDatabaseFailsInTheToolsWords) {
    TExportRunner runner;
    ASSERT_TRUE(runner.CreateDescriptor(0, dir_ / "out.xml", false)) << AllMessages();
    fs::create_directories(dir_ / "empty");
    env_.Set("ZR_COMMON_APPDATA", (dir_ / "empty").string());
    EXPECT_FALSE(runner.StartEngine());
    ASSERT_EQ(messages_.entries.size(), 1u) << AllMessages();
    EXPECT_EQ(messages_.entries[0].text, "財務システムデータベースが見つかりません。\r" +
                                             (dir_ / "empty" / "TaveloZaimu" / "data" / "ACCDEF.FDB").string() +
                                             "\rZeltor連動コンポーネントを終了します。");
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    EXPECT_EQ(messages_.entries[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(runner.Result(), kFailed);
    EXPECT_FALSE(dataset::HasDataModule());
}

// What the wizard's summary page does on a worker thread: the statement is
// staged with its findings and its preview, without a file and without a
// word; a statement that cannot be staged says why, also without a word.
TEST_P(ExportRunnerTest, TheStatementIsStagedOnAWorkerThreadWithoutAFileOrAWord) {
    TExportRunner runner;
    const fs::path out = dir_ / "out.xml";
    ASSERT_TRUE(runner.Start(out, Logon("10", "demo"))) << AllMessages();
    ASSERT_TRUE(runner.ConnectDataSet(root_.Datasets[0].Folder.string())) << AllMessages();
    TExportChoice choice;
    choice.Output = out;
    ASSERT_TRUE(runner.FillDescriptor(choice));
    messages_.entries.clear();

    TExportRunner::TStatementReview review;
    std::thread([&] { review = runner.StageStatement(); }).join();
    ASSERT_TRUE(review.Staged) << review.Error;
    EXPECT_TRUE(review.Findings.empty());
    std::vector<std::string> titles;
    for (const TPreviewPage& p : review.Preview.Pages) titles.push_back(p.Title);
    EXPECT_EQ(titles, (std::vector<std::string>{"基本情報", "損益計算書", "月別売上(収入)金額及び仕入金額",
                                                "製造原価の計算", "貸借対照表", "内訳", "減価償却費の計算"}));
    EXPECT_FALSE(fs::exists(out));

    TExportRunner::TWriteOutcome written;
    std::thread([&] { written = runner.WriteDocument(); }).join();
    EXPECT_TRUE(written.Written) << written.Error;
    EXPECT_TRUE(written.Findings.empty());
    EXPECT_TRUE(fs::exists(out));

    runner.Descriptor().SyotokuSyurui = 3;  // the real-estate statement of a general data set
    std::thread([&] { review = runner.StageStatement(); }).join();
    EXPECT_FALSE(review.Staged);
    EXPECT_NE(review.Error.find("所得種類 3"), std::string::npos) << review.Error;
    EXPECT_TRUE(messages_.entries.empty()) << AllMessages();
}

// What is reviewed is what is written: a booking saved after the statement
// was staged does not reach the file written from it; a change of the
// choices drops the staged statement, and the next file reads the data set
// afresh.
TEST_P(ExportRunnerTest, TheFileHoldsTheStatementStagedNotABookingSavedSince) {
    TExportRunner runner;
    ASSERT_TRUE(runner.Start(dir_ / "before.xml", Logon("10", "demo"))) << AllMessages();
    ASSERT_TRUE(runner.ConnectDataSet(root_.Datasets[0].Folder.string())) << AllMessages();
    auto write = [&](const fs::path& file, bool stage) {
        TExportChoice choice;
        choice.Output = file;
        ASSERT_TRUE(runner.FillDescriptor(choice));
        EXPECT_FALSE(runner.HasStagedStatement());
        if (stage) {
            TExportRunner::TStatementReview review;
            std::thread([&] { review = runner.StageStatement(); }).join();
            ASSERT_TRUE(review.Staged) << review.Error;
            EXPECT_TRUE(runner.HasStagedStatement());
        }
        TExportRunner::TWriteOutcome written;
        std::thread([&] { written = runner.WriteDocument(); }).join();
        ASSERT_TRUE(written.Written) << written.Error;
        EXPECT_FALSE(runner.HasStagedStatement()) << "a staged statement is written once";
    };
    write(dir_ / "before.xml", false);
    if (HasFatalFailure()) return;

    // Staged, then a sale of a million yen booked by another workstation.
    TExportChoice choice;
    choice.Output = dir_ / "reviewed.xml";
    ASSERT_TRUE(runner.FillDescriptor(choice));
    TExportRunner::TStatementReview review;
    std::thread([&] { review = runner.StageStatement(); }).join();
    ASSERT_TRUE(review.Staged) << review.Error;
    {
        db::Attachment att;
        att.Connect(Params(root_.Datasets[0].Database));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement(tr, "UPDATE SIWAKE SET KINGAKU = KINGAKU + 1000000 WHERE REC = (SELECT MIN(REC) FROM SIWAKE)")
            .Execute();
        tr.Commit();
    }
    TExportRunner::TWriteOutcome written;
    std::thread([&] { written = runner.WriteDocument(); }).join();
    ASSERT_TRUE(written.Written) << written.Error;
    EXPECT_TRUE(ReadAll(dir_ / "reviewed.xml") == ReadAll(dir_ / "before.xml"))
        << "the file holds the figures reviewed";

    // Chosen again: read afresh, with the booking.
    write(dir_ / "after.xml", false);
    EXPECT_FALSE(ReadAll(dir_ / "after.xml") == ReadAll(dir_ / "before.xml")) << "the booking reaches a fresh reading";
    write(dir_ / "restaged.xml", true);
    EXPECT_TRUE(ReadAll(dir_ / "restaged.xml") == ReadAll(dir_ / "after.xml"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ExportRunnerTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

}  // namespace
}  // namespace zr::exporter
