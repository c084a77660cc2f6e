// The headless export program, run as a separate process on a demo data root
// (stand-alone, embedded engine).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "support/fb_test_server.h"
#include "support/files.h"
#include "support/pdf.h"
#include "support/refusal_cases.h"
#include "support/tcp_relay.h"
#include "support/temp_dir.h"

namespace zr::tools {
namespace {

namespace fs = std::filesystem;

using test::Quote;
using test::ReadAll;

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

class ExportToolTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = refdb::BuildDemo(dir_.Path());
        fs::create_directories(dir_ / "home");
    }

    // Runs the program with the password on standard input.
    RunResult Exec(const std::vector<std::string>& args, const std::string& password = {}) {
        std::ofstream(dir_ / "stdin", std::ios::binary) << password << "\n";
        std::string cmd = "env " + extraEnv_ + "ZR_COMMON_APPDATA=" + Quote((demo_ / "appdata").string()) +
                          " ZR_REGISTRY=" + Quote((demo_ / "registry.ini").string()) +
                          " HOME=" + Quote((dir_ / "home").string()) + " XDG_DATA_HOME=" +
                          Quote((dir_ / "home").string()) + " " + Quote(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export");
        for (const auto& a : args) cmd += " " + Quote(a);
        cmd += " <" + Quote((dir_ / "stdin").string()) + " >" + Quote((dir_ / "stdout").string()) + " 2>" +
               Quote((dir_ / "stderr").string());
        RunResult r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir_ / "stdout");
        r.err = ReadAll(dir_ / "stderr");
        return r;
    }
    // Starts the program as a child process with extra environment settings,
    // the password on standard input; the caller waits for it or kills it.
    // With holdTermination the child starts with termination requests held
    // back, as they are until the program's main takes them over, so that a
    // request cannot end the process while it is still being loaded.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& password,
                const std::vector<std::pair<std::string, std::string>>& extraEnv = {}, bool holdTermination = false) {
        std::ofstream(dir_ / "stdin", std::ios::binary) << password << "\n";
        const std::string program = std::string(ZR_BIN_DIR) + "/zeltor-rendo-export";
        // Everything is prepared before the fork: the engine's threads of this
        // process may hold locks that the child must not wait for.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"ZR_COMMON_APPDATA", (dir_ / "appdata").string()},
                 {"ZR_REGISTRY", (dir_ / "registry.ini").string()},
                 {"HOME", (dir_ / "home").string()},
                 {"XDG_DATA_HOME", (dir_ / "home").string()}})
            env.push_back(name + "=" + value);
        for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
        std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int in = open((dir_ / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        sigset_t held;
        sigemptyset(&held);
        if (holdTermination) sigaddset(&held, SIGTERM);
        const pid_t pid = fork();
        if (pid == 0) {
            sigprocmask(SIG_BLOCK, &held, nullptr);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(in);
        close(out);
        close(err);
        return pid;
    }
    std::vector<std::string> ExportArgs(int record, const fs::path& output) const {
        return {"--operator", "10", "--password-stdin", "--record", std::to_string(record), "--output", output.string()};
    }
    RunResult Export(const std::string& op, const std::string& password, int record, const fs::path& output) {
        return Exec({"--operator", op, "--password-stdin", "--record", std::to_string(record), "--output", output.string()},
                    password);
    }

    // Rows of the log-on list: an operator who is left logged on stays there.
    std::int64_t LoggedOnOperators() {
        db::Attachment att;
        att.Connect({root_.SystemDatabase.string(), "TAVELO", "tavelo", "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "SELECT COUNT(*) AS N FROM LOGONUSERLIST");
        q.Fetch();
        return q.AsInt("N");
    }
    // Renames the account of the first spare expense line of the first data
    // set beyond the 20 bytes the file keeps of an item name.
    void RenameBeyondTheItemWidth() {
        db::Attachment att;
        att.Connect({root_.Datasets[0].Database.string(), "TAVELO", "tavelo", "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, platform::Sjis("UPDATE KAMOKUMST SET KNAME='製造設備保守点検及び技能研修費' WHERE KNAME='研修費'"))
            .Execute();
        tr.Commit();
    }
    std::string DataSetStatus(int index) {
        return platform::IniFile(root_.Datasets.at(size_t(index)).Folder / "ACCDAT.ini").ReadString("DATASTS", "STATUS");
    }
    // Writes a file the run must leave alone.
    fs::path ExistingOutput() {
        const fs::path out = dir_ / "out" / "existing.xml";
        fs::create_directories(out.parent_path());
        std::ofstream(out, std::ios::binary) << "previous file";
        return out;
    }

    test::TempDir dir_;
    refdb::BuiltRoot root_;
    // The demo environment Exec runs on, and settings put before it ("NAME=value ").
    fs::path demo_ = dir_.Path();
    std::string extraEnv_;
};

// A data root below a folder with a Japanese name, holding a data set in a
// folder "表ソ" (the second byte of ソ in Shift_JIS is a backslash), exports
// the same file as the demo root of ASCII folders: by its record and by its
// folder as --list prints it, stand-alone and through the server, with LANG
// telling nothing of UTF-8. Folder names are kept as Shift_JIS in the data
// list and the settings, as the accounting system keeps them.
TEST_F(ExportToolTest, FoldersWithJapaneseNamesExportTheSameFile) {
    const fs::path reference = dir_ / "reference.xml";
    const RunResult ascii = Exec(ExportArgs(1, reference), "demo");
    ASSERT_EQ(ascii.status, 0) << ascii.err;
    const std::string expected = ReadAll(reference);

    demo_ = dir_ / "データ";
    extraEnv_ = "LANG=C LC_ALL=C ";
    const refdb::BuiltRoot root = refdb::BuildDemo(demo_);
    EXPECT_EQ(platform::IniFile(root.SettingsFile).ReadString("LOCAL", "SYSDIR"),
              platform::Utf8ToSjis(root.SysDir.string()));
    const fs::path folder = root.SysDir / "DATA" / "表ソ";
    fs::rename(root.Datasets[0].Folder, folder);
    {
        db::Attachment att;
        att.Connect({root.SystemDatabase.string(), "TAVELO", "tavelo", "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "UPDATE DATALIST SET PASNAME=:PASNAME WHERE REC=1")
            .Set("PASNAME", platform::Utf8ToSjis(folder.string()))
            .Execute();
        tr.Commit();
    }

    const auto exportsTheSameFile = [&](std::vector<std::string> args, const std::string& name) {
        SCOPED_TRACE(name);
        const fs::path out = demo_ / (name + ".xml");
        args.insert(args.end(), {"--output", out.string()});
        const RunResult r = Exec(args, "demo");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ReadAll(out) == expected) << "the file differs from the one of the ASCII folders";
    };
    const std::vector<std::string> logon{"--operator", "10", "--password-stdin"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = logon;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };

    // The folders are listed as the file system names them: the one moved,
    // and one the demo maker registered.
    const RunResult list = Exec(with({"--list"}), "demo");
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Split(list.out, '\n');
    ASSERT_GE(lines.size(), 2u) << list.out;
    const std::vector<std::string> first = Split(lines[0], '\t'), second = Split(lines[1], '\t');
    ASSERT_EQ(first.size(), 8u) << list.out;
    ASSERT_EQ(second.size(), 8u) << list.out;
    EXPECT_EQ(first[6], folder.string());
    EXPECT_EQ(second[6], root.Datasets[1].Folder.string());
    exportsTheSameFile(with({"--record", "1"}), "record");
    exportsTheSameFile(with({"--data", first[6]}), "data");
    EXPECT_EQ(platform::IniFile(folder / "ACCDAT.ini").ReadString("DATASTS", "STATUS"), "1");

    // A folder copied with its raw Shift_JIS name is found, but the engine
    // takes UTF-8 file names only: the run fails saying why, and the data
    // set is not marked damaged for it.
    const fs::path raw = root.SysDir / "DATA" / "\x95\x5C\x83\x5C";
    fs::rename(folder, raw);
    const RunResult refused = Exec(with({"--record", "1", "--output", (demo_ / "raw.xml").string()}), "demo");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("フォルダ名がUTF-8ではない"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(demo_ / "raw.xml"));
    EXPECT_EQ(platform::IniFile(raw / "ACCDAT.ini").ReadString("DATASTS", "STATUS"), "1");
    fs::rename(raw, folder);

    std::optional<test::FbTestServer> server;
    ZR_REQUIRE_TEST_SERVER(server);
    test::ServeRoot(*server, demo_, root.SettingsFile, root.SysDir);
    exportsTheSameFile(with({"--server", server->Host, "--record", "1"}), "server-record");
    exportsTheSameFile(with({"--server", server->Host, "--data", folder.string()}), "server-data");
}

TEST_F(ExportToolTest, HelpDocumentsEveryOption) {
    const RunResult r = Exec({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--operator", "--password-file", "--password-stdin", "--server", "--record", "--data",
                               "--output", "--income-kind", "--tax-included", "--tax-excluded", "--breakdowns", "--list",
                               "--check", "--preview", "--format", "--pdf", "--verify", "--place", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(ExportToolTest, CommandLinesThatCannotRunAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--operator", "10", "--password", "demo", "--list"}, "パスワードはコマンドラインに指定できません。"},
        {{"--password-stdin", "--list"}, "--operator"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--data", "/x", "--output", "a.xml"}, "--record と --data"},
        {{"--operator", "10", "--password-stdin", "--record", "1"}, "--output"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--output", "a.xml", "--income-kind", "5"}, "--income-kind"},
        {{"--frobnicate"}, "不明なオプションです: --frobnicate"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--check", "--preview"}, "同時に指定できません"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--output", "a.xml", "--format", "json"}, "--format"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--preview", "--format", "csv"}, "--format"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--record", "3", "--output", "a.xml"},
         "--record が2回以上指定されています"},
        {{"--operator", "10", "--password-stdin", "--record", "1", "--output=a.xml", "--output", "b.xml"},
         "--output が2回以上指定されています"},
        // Data places are the data server's, and name the place of a record.
        {{"--operator", "10", "--password-stdin", "--place", "1", "--record", "1", "--output", "a.xml"},
         "--place はクライアント(C/S)でのみ指定できます。"},
        {{"--operator", "10", "--password-stdin", "--server", "h", "--place", "1", "--data", "/x", "--output", "a.xml"},
         "--place は --record と一緒に指定してください"},
        {{"--operator", "10", "--password-stdin", "--server", "h", "--place", "1", "--list"},
         "--place は --record と一緒に指定してください"},
        {{"--operator", "10", "--password-stdin", "--server", "h", "--place", "100", "--record", "1", "--output",
          "a.xml"},
         "--place には 0 から 99 まで"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = Exec(c.args, "demo");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Through the server the list goes on with the data sets of the other data
// places, each line ending with its place; --place looks a record up there.
TEST_F(ExportToolTest, ThroughTheServerTheDataPlacesAreListedAndChosen) {
    std::optional<test::FbTestServer> server;
    ZR_REQUIRE_TEST_SERVER(server);
    test::ServeRoot(*server, dir_.Path(), root_.SettingsFile, root_.SysDir);
    const RunResult list = Exec({"--operator", "10", "--password-stdin", "--server", server->Host, "--list"}, "demo");
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Split(list.out, '\n');
    ASSERT_EQ(lines.size(), root_.Datasets.size() + root_.PlaceDatasets.size()) << list.out;
    ASSERT_EQ(root_.PlaceDatasets.size(), 1u);
    const refdb::BuiltDataset& placed = root_.PlaceDatasets[0];
    const std::vector<std::string> last = Split(lines.back(), '\t');
    ASSERT_EQ(last.size(), 8u) << lines.back();
    EXPECT_EQ(last[0], std::to_string(placed.Record));
    EXPECT_EQ(last[2], placed.Name);
    EXPECT_EQ(last[6], placed.Folder.string());
    EXPECT_EQ(last[7], std::to_string(placed.Place));
    EXPECT_EQ(Split(lines[0], '\t').at(7), "0");

    // The record of the place, and none in a place that holds no list.
    const fs::path out = dir_ / "placed.xml";
    const RunResult placedRun = Exec({"--operator", "10", "--password-stdin", "--server", server->Host, "--place",
                                      std::to_string(placed.Place), "--record", std::to_string(placed.Record),
                                      "--output", out.string()},
                                     "demo");
    ASSERT_EQ(placedRun.status, 0) << placedRun.err;
    EXPECT_NE(platform::SjisToUtf8(ReadAll(out)).find("北森翻訳室"), std::string::npos);
    const RunResult none = Exec({"--operator", "10", "--password-stdin", "--server", server->Host, "--place", "2",
                                 "--record", "1", "--output", (dir_ / "none.xml").string()},
                                "demo");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("データの場所 2 のデータリストにレコード番号 1 がありません。"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(dir_ / "none.xml"));
}

TEST_F(ExportToolTest, ListsTheDataSetsTheOperatorMayUse) {
    RunResult r = Exec({"--operator", "10", "--password-stdin", "--list"}, "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Split(r.out, '\n');
    ASSERT_EQ(lines.size(), root_.Datasets.size()) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const refdb::BuiltDataset& d = root_.Datasets[i];
        const std::vector<std::string> f = Split(lines[i], '\t');
        ASSERT_EQ(f.size(), 8u) << lines[i];
        EXPECT_EQ(f[0], std::to_string(d.Record));
        EXPECT_EQ(f[2], d.Name);
        EXPECT_EQ(f[3], std::to_string(d.DataType));
        EXPECT_EQ(f[4], std::to_string(d.CodeType));
        EXPECT_EQ(f[6], d.Folder.string());
        EXPECT_EQ(f[7], "0") << "stand-alone has the main data list only";
    }
    EXPECT_EQ(LoggedOnOperators(), 0);

    // Operator 30 holds rights to record 1 only.
    r = Exec({"--operator", "30", "--password-stdin", "--list"}, "demo30");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> own = Split(r.out, '\n');
    ASSERT_EQ(own.size(), 1u) << r.out;
    EXPECT_EQ(own[0].substr(0, 2), "1\t");
}

TEST_F(ExportToolTest, AWrongPasswordFailsWithoutShowingOrLoggingIt) {
    const std::string password = "Wrong-Secret-4711";
    const RunResult r = Exec({"--operator", "10", "--password-stdin", "--list"}, password);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("コードまたはパスワードが違います。"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find(password), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "stdin") continue;
        const std::string ext = entry.path().extension().string();
        if (ext == ".FDB" || ext == ".fdb") continue;
        EXPECT_EQ(ReadAll(entry.path()).find(password), std::string::npos) << entry.path();
    }

    // The password file serves as well as standard input; one that others
    // may read is used with a warning that tells how to close it.
    std::ofstream(dir_ / "pw", std::ios::binary) << "demo\r\n";
    fs::permissions(dir_ / "pw", fs::perms::owner_read | fs::perms::owner_write);
    const RunResult ok = Exec({"--operator", "10", "--password-file", (dir_ / "pw").string(), "--list"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    fs::permissions(dir_ / "pw", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const RunResult open = Exec({"--operator", "10", "--password-file", (dir_ / "pw").string(), "--list"});
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.err.find("所有者以外のユーザーもアクセスできます（アクセス権 0604）"), std::string::npos) << open.err;
    EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
}

TEST_F(ExportToolTest, RefusedDataSetsLeaveNoFileAndAreReleased) {
    const fs::path existing = ExistingOutput();
    const fs::path fresh = dir_ / "out" / "fresh.xml";
    for (const test::RefusalCase& c : test::DataSetRefusals()) {
        SCOPED_TRACE(c.message);
        for (const fs::path& out : {existing, fresh}) {
            std::vector<std::string> args = {"--operator", c.op, "--password-stdin", "--record",
                                             std::to_string(c.record), "--output", out.string()};
            if (c.incomeKind) args.insert(args.end(), {"--income-kind", std::to_string(*c.incomeKind)});
            const RunResult r = Exec(args, c.password);
            EXPECT_EQ(r.status, 2);
            // The lines of a message stand on lines of their own on the terminal.
            std::string message = c.message;
            std::replace(message.begin(), message.end(), '\r', '\n');
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(ReadAll(existing), "previous file");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(DataSetStatus(1), "1");
    EXPECT_EQ(DataSetStatus(4), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

TEST_F(ExportToolTest, ADataSetOfAnOlderVersionIsRefused) {
    {
        db::Attachment att;
        att.Connect({root_.Datasets[0].Database.string(), "TAVELO", "tavelo", "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "UPDATE ACCVERSION SET MAJOR=8,MINOR1=5,MINOR2=0 WHERE REC=1").Execute();
        tr.Commit();
    }
    const fs::path existing = ExistingOutput();
    const RunResult r = Exec({"--operator", "10", "--password-stdin", "--data", root_.Datasets[0].Folder.string(), "--output",
                        existing.string()},
                       "demo");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("このプログラムで処理できるデータバージョンに達していません。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("データバージョン:9.0.0以降のデータを選択して下さい。"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(existing), "previous file");
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

TEST_F(ExportToolTest, WritesTheFileAndReleasesEverything) {
    const fs::path existing = ExistingOutput();
    RunResult r = Exec({"--operator", "30", "--password-stdin", "--record", "1", "--output", existing.string(),
                        "--income-kind", "2", "--tax-excluded", "--breakdowns"},
                       "demo30");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("中間ファイルが作成されました。"), std::string::npos) << r.err;
    const std::string xml = ReadAll(existing);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u) << xml.substr(0, 80);
    EXPECT_NE(xml.find("<GYOUMUPREFIX>ST14</GYOUMUPREFIX>"), std::string::npos);
    EXPECT_NE(xml.find("<SYOTOKUSYURUI>2</SYOTOKUSYURUI>"), std::string::npos);
    EXPECT_NE(xml.find("<DATA>"), std::string::npos);
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);

    // A file in a folder that cannot take it is refused before anything is
    // read, and leaves nothing.
    const fs::path nowhere = dir_ / "missing-folder" / "out.xml";
    r = Export("30", "demo30", 1, nowhere);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("中間ﾌｧｲﾙのﾌｫﾙﾀﾞ(" + nowhere.parent_path().string() + ")に書き込めません。"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// The real-estate and agricultural data sets are written in their own
// variants, each with the income kind of its statement.
TEST_F(ExportToolTest, RealEstateAndFarmDataSetsAreWrittenInTheirVariants) {
    struct Case {
        int record;
        const char* kind;
        const char* variant;
        const char* row;
        std::size_t rows;
    } cases[] = {{3, "<SYOTOKUSYURUI>3</SYOTOKUSYURUI>", "<FUDOUSANSYOTOKU>", "<FUDOUSAN_UTIWAKE COUNT=", 1000},
                 {4, "<SYOTOKUSYURUI>4</SYOTOKUSYURUI>", "<NOUGYOUSYOTOKU>", "<TAHATA_UTIWAKE COUNT=", 6}};
    for (const Case& c : cases) {
        const fs::path out = dir_ / ("record" + std::to_string(c.record) + ".xml");
        RunResult r = Exec({"--operator", "10", "--password-stdin", "--record", std::to_string(c.record), "--output",
                            out.string(), "--breakdowns"},
                           "demo");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string xml = ReadAll(out);
        EXPECT_NE(xml.find(c.kind), std::string::npos) << c.record;
        EXPECT_NE(xml.find(c.variant), std::string::npos) << c.record;
        std::size_t rows = 0;
        for (std::size_t at = xml.find(c.row); at != std::string::npos; at = xml.find(c.row, at + 1)) ++rows;
        EXPECT_EQ(rows, c.rows) << c.record;
    }
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// The hidden temporary files ".NAME.*" beside the file.
std::vector<std::string> Temporaries(const fs::path& file) {
    std::vector<std::string> found;
    const std::string prefix = "." + file.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().filename().string());
    return found;
}

// Paths that must never be replaced by the intermediate file are refused
// before the log-on (the wrong password is never looked at) and stay byte for
// byte as they were.
TEST_F(ExportToolTest, OutputPathsThatMustNotBeReplacedAreRefusedBeforeTheLogOn) {
    const fs::path database = root_.Datasets[0].Database;
    const fs::path copied = dir_ / "elsewhere" / "copy.fdb";
    fs::create_directories(copied.parent_path());
    fs::copy_file(database, copied);
    fs::create_symlink(database, dir_ / "elsewhere" / "link-to-database.xml");
    const fs::path readOnly = dir_ / "elsewhere" / "read-only.xml";
    std::ofstream(readOnly, std::ios::binary) << "previous file";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path lastChoices = root_.DataRoot / "ini" / "Zeltor.ini";
    fs::create_directories(lastChoices.parent_path());
    std::ofstream(lastChoices, std::ios::binary) << "[SYOTOKUZEI]\r\nDATA=D0001\r\n";
    struct Case {
        fs::path output;
        std::string message;
    } cases[] = {
        {database, "は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"},
        {root_.SystemDatabase, "は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"},
        {copied, "は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"},
        {dir_ / "elsewhere" / "link-to-database.xml", "は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"},
        {root_.Datasets[0].Folder / "ACCDAT.ini", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.Datasets[0].Folder / "new.xml", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.SysDir / "new.xml", "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {root_.Datasets[0].Folder, "はﾌｧｲﾙではありません。"},
        {readOnly, "は読み取り専用です。"},
        {root_.SettingsFile, "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {lastChoices, "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {dir_ / "registry.ini", "は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。"},
        {fs::path(ZR_BIN_DIR) / "AppInfo.ini", "はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。"},
        {fs::path(ZR_BIN_DIR) / "zr-never-written.xml", "はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        const bool existed = fs::exists(c.output);
        const std::string before = fs::is_regular_file(c.output) ? ReadAll(c.output) : "";
        const RunResult r = Export("10", "not-the-password", 1, c.output);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("パスワード"), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(c.output), existed);
        if (fs::is_regular_file(c.output)) { EXPECT_TRUE(ReadAll(c.output) == before); }
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "elsewhere" / "link-to-database.xml"));
    EXPECT_EQ(DataSetStatus(0), "1");

    // A file the export wrote before is XML and is replaced as ever.
    const fs::path previous = dir_ / "elsewhere" / "previous.xml";
    ASSERT_EQ(Export("10", "demo", 1, previous).status, 0);
    const RunResult again = Export("10", "demo", 1, previous);
    EXPECT_EQ(again.status, 0) << again.err;
}

// A symbolic link named as the output is written through: the file it points
// to gets the export, keeps its permissions, and the link stays.
TEST_F(ExportToolTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    const fs::path target = ExistingOutput();
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir_ / "links");
    const fs::path link = dir_ / "links" / "export.xml";
    fs::create_symlink(target, link);
    const RunResult r = Export("10", "demo", 1, link);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target).rfind("<?xml", 0), 0u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Temporaries(target).empty());
    EXPECT_TRUE(Temporaries(link).empty());
}

// A link another user planted in a sticky folder everyone may write into is
// refused before the log-on, and the private file it points to stays as it
// was; a link of this user's there is written through as ever.
TEST_F(ExportToolTest, ALinkPlantedInASharedFolderIsRefusedAndItsTargetKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    const fs::path shared = dir_ / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path secret = ExistingOutput();
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path planted = shared / "export.xml";
    fs::create_symlink(secret, planted);
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);

    const RunResult r = Export("10", "not-the-password", 1, planted);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("(" + planted.string() + ")は、共有ﾌｫﾙﾀﾞにほかのﾕｰｻﾞｰが作成したﾘﾝｸまたはﾌｧｲﾙです。"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("パスワード"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(secret), "previous file");
    EXPECT_TRUE(fs::is_symlink(planted));

    ASSERT_EQ(lchown(planted.c_str(), 0, 0), 0);
    const RunResult mine = Export("10", "demo", 1, planted);
    ASSERT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(ReadAll(secret).rfind("<?xml", 0), 0u);
}

// A file name of up to the longest an entry may have is written like any
// other, although its temporary name must be cut short.
TEST_F(ExportToolTest, AFileNameOfTheLongestLengthIsWritten) {
    fs::create_directories(dir_ / "out");
    const fs::path output = dir_ / "out" / (std::string(246, 'k') + ".xml");
    const RunResult r = Export("10", "demo", 1, output);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(output).rfind("<?xml", 0), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

// The program killed at any moment of the writing leaves either the previous
// file byte for byte or the complete new one, never a part; the temporary
// file it leaves goes with the next successful run.
TEST_F(ExportToolTest, AKilledExportLeavesThePreviousFileOrTheWholeNewOne) {
    const fs::path reference = dir_ / "reference.xml";
    ASSERT_EQ(Export("10", "demo", 1, reference).status, 0);
    const std::string complete = ReadAll(reference);
    const fs::path out = ExistingOutput();

    // Killed inside the window between the written temporary file and the
    // rename, which the test hook holds open until the kill.
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = Spawn(ExportArgs(1, out), "demo", {{"ZR_TEST_PAUSE_BEFORE_RENAME", out.filename().string() + ":600000"}});
        bool inWindow = false, ended = false;
        while (!inWindow && !ended) {
            inWindow = !Temporaries(out).empty();
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
            if (!inWindow) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(ended) << "the program ended before the rename: " << ReadAll(dir_ / "stderr");
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadAll(out), "previous file");
        EXPECT_FALSE(Temporaries(out).empty());
    }

    // Killed at staggered moments of a whole run, in whatever step it is.
    for (int delay : {0, 20, 50, 100, 200, 400, 800, 1600}) {
        SCOPED_TRACE(delay);
        const pid_t pid = Spawn(ExportArgs(1, out), "demo");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = ReadAll(out);
        EXPECT_TRUE(now == "previous file" || now == complete) << now.substr(0, 200);
    }

    const RunResult r = Export("10", "demo", 1, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(out), complete);
    EXPECT_TRUE(Temporaries(out).empty());
}

// A full output folder: a small file system filled up, or where this machine
// does not let the test mount one, the test hook that fails the write as a
// full disk would.
TEST_F(ExportToolTest, AFullFolderFailsWithTheReasonAndKeepsThePreviousFile) {
    const fs::path folder = dir_ / "small";
    fs::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> extraEnv;
    bool mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) {
        std::cerr << "mounting a small file system is not permitted (" << std::strerror(errno)
                  << "): the write fails through ZR_TEST_WRITE_LIMIT instead\n";
        extraEnv.push_back({"ZR_TEST_WRITE_LIMIT", "existing.xml:1000"});
    }
    struct Unmount {
        fs::path at;
        bool on;
        ~Unmount() {
            if (on) umount2(at.c_str(), MNT_DETACH);
        }
    } unmount{folder, mounted};
    const fs::path out = folder / "existing.xml";
    std::ofstream(out, std::ios::binary) << "previous file";
    if (mounted) {
        // Fills what is left, so not even the first block of a new file fits.
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
    }

    const pid_t pid = Spawn(ExportArgs(1, out), "demo", extraEnv);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = ReadAll(dir_ / "stderr");
    EXPECT_NE(err.find("中間ファイルの作成に失敗しました。"), std::string::npos) << err;
    EXPECT_NE(err.find("ディスクの空き容量が足りません"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(out), "previous file");
    EXPECT_TRUE(Temporaries(out).empty());
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// A data set whose database cannot be used fails with a message naming the
// data set, and nothing is written.
TEST_F(ExportToolTest, ADamagedMissingOrLockedDataSetFailsNamingIt) {
    const fs::path fresh = dir_ / "out" / "fresh.xml";
    const fs::path existing = ExistingOutput();
    for (const test::DatabaseHarm& c : test::DatabaseHarms()) {
        SCOPED_TRACE(c.what);
        const fs::path database = root_.Datasets[0].Database;
        const fs::path saved = dir_ / "saved.fdb";
        fs::copy_file(database, saved, fs::copy_options::overwrite_existing);
        c.harm(database);
        for (const fs::path& out : {fresh, existing}) {
            const RunResult r = Export("10", "demo", 1, out);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("データフォルダ:" + root_.Datasets[0].Folder.string()), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("中間ファイルが作成されました。"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(ReadAll(existing), "previous file");
        fs::copy_file(saved, database, fs::copy_options::overwrite_existing);
    }

    // Held by another program: an attachment of this test process, which the
    // embedded engine keeps to itself while it lasts.
    {
        db::Attachment held;
        held.Connect({root_.Datasets[0].Database.string(), "TAVELO", "tavelo", "SJIS_0208"});
        const RunResult r = Export("10", "demo", 1, fresh);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("データフォルダ:" + root_.Datasets[0].Folder.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(fresh));
    }
    EXPECT_EQ(LoggedOnOperators(), 0);
    const RunResult r = Export("10", "demo", 1, fresh);
    ASSERT_EQ(r.status, 0) << r.err;
}


}  // namespace
}  // namespace zr::tools

namespace zr::tools {
namespace {

// A termination request at any moment of a run ends it as interrupted (or it
// had already finished): the database engine's own handling of the signal
// never cuts the connections under the run.
TEST_F(ExportToolTest, ATerminationRequestAtAnyMomentEndsTheRunAsInterrupted) {
    const fs::path out = ExistingOutput();
    // The run is held before its file is put in place for longer than the
    // test waits, so every request below comes while it runs: at staggered
    // moments from its start, and once in the hold itself.
    const std::vector<std::pair<std::string, std::string>> hold = {
        {"ZR_TEST_PAUSE_BEFORE_RENAME", out.filename().string() + ":600000"}};
    for (int delayMs : {20, 60, 100, 140, 180, 240, 320, 450, -1}) {
        SCOPED_TRACE(delayMs < 0 ? std::string("signal in the hold before the rename")
                                 : "signal after " + std::to_string(delayMs) + " ms");
        const pid_t pid = Spawn({"--operator", "30", "--password-stdin", "--record", "1", "--output", out.string()},
                                "demo30", hold, true);
        ASSERT_GT(pid, 0);
        if (delayMs >= 0) {
            usleep(useconds_t(delayMs) * 1000);
        } else {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (Temporaries(out).empty() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_FALSE(Temporaries(out).empty()) << ReadAll(dir_ / "stderr");
        }
        kill(pid, SIGTERM);
        // A program that acts on the request ends within seconds; one that
        // does not would sit in the hold.
        int raw = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                FAIL() << "the termination request did not end the run";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        const std::string err = ReadAll(dir_ / "stderr");
        EXPECT_EQ(WEXITSTATUS(raw), 1) << err;
        EXPECT_NE(err.find("中断の要求を受けたため"), std::string::npos) << err;
        EXPECT_EQ(ReadAll(out), "previous file");
        EXPECT_TRUE(Temporaries(out).empty());
    }
    EXPECT_EQ(LoggedOnOperators(), 0);
    EXPECT_EQ(DataSetStatus(0), "1");
}

// Client/server: the server going away at any moment of an export ends the
// run with the reason and status 2 and leaves the previous file; once the
// server is back the next export writes the file. The relay in front of the
// test server takes the server away after a share of the requests a whole
// export makes, from the log-on to the last statement.
TEST_F(ExportToolTest, TheServerStoppingMidRunFailsAndTheNextRunSucceeds) {
    std::optional<test::FbTestServer> server;
    ZR_REQUIRE_TEST_SERVER(server);
    test::TcpRelay relay(3050);
    test::ServeRoot(*server, dir_.Path(), root_.SettingsFile, root_.SysDir);
    const auto exportThrough = [&](const fs::path& out) {
        return Exec({"--operator", "10", "--password-stdin", "--server", relay.Host(), "--record", "1", "--output",
                     out.string()},
                    "demo");
    };
    const fs::path reference = dir_ / "reference.xml";
    ASSERT_EQ(exportThrough(reference).status, 0);
    // How the requests fall into chunks varies a little from run to run: the
    // fewest of two runs counts.
    int requests = 0;
    for (int run = 0; run < 2; ++run) {
        const int before = relay.ClientChunks();
        const RunResult whole = exportThrough(reference);
        ASSERT_EQ(whole.status, 0) << whole.err;
        const int made = relay.ClientChunks() - before;
        requests = run == 0 ? made : std::min(requests, made);
    }
    ASSERT_GT(requests, 20);
    const std::string complete = ReadAll(reference);

    const fs::path out = ExistingOutput();
    // Up to half way the statement is still being read; later in the run the
    // file may already be written and the server lost while the run lets the
    // data set go, or the run may need fewer requests.
    const struct {
        int percent;
        bool beforeTheFile;
    } cuts[] = {{3, true}, {10, true}, {25, true}, {50, true}, {75, false}, {90, false}, {98, false}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE("server gone after " + std::to_string(cut.percent) + "% of the requests");
        relay.StopAfter(requests * cut.percent / 100);
        const RunResult r = exportThrough(out);
        const std::string now = ReadAll(out);
        const bool told = r.err.find("中間ファイルが作成されました。") != std::string::npos;
        if (cut.beforeTheFile) {
            EXPECT_TRUE(relay.Stopped());
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_FALSE(told) << r.err;
            EXPECT_EQ(now, "previous file");
        } else {
            EXPECT_TRUE(now == "previous file" || now == complete);
            EXPECT_EQ(told, now == complete) << r.err;
            EXPECT_TRUE(r.status == 0 || r.status == 2) << r.err;
        }
        if (r.status != 0) {
            // The connection lost, or the server found gone when the run
            // connects again.
            EXPECT_TRUE(r.err.find("Firebirdサービス(RDBMS)との通信が切断されました。") != std::string::npos ||
                        r.err.find("FireBirdサービスが起動しているか確認して下さい。") != std::string::npos)
                << r.err;
        }

        relay.Restart();
        const RunResult again = exportThrough(out);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(ReadAll(out) == complete);
        EXPECT_TRUE(Temporaries(out).empty());
        std::ofstream(out, std::ios::binary) << "previous file";
    }
}

// A server that stops answering (a host gone, a dropped VPN): the relay in
// front of the test server freezes part way through an export, every
// connection left open and nothing answered, as a stopped server process.
class StoppedServerTest : public ExportToolTest {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override {
        ExportToolTest::SetUp();
        ZR_REQUIRE_TEST_SERVER(server_);
        relay_.emplace(3050);
        test::ServeRoot(*server_, dir_.Path(), root_.SettingsFile, root_.SysDir);
        // The chunks a whole export sends through the relay, the fewest of
        // two runs; one of them with a time limit it stays well within.
        const fs::path reference = dir_ / "reference.xml";
        for (int run = 0; run < 2; ++run) {
            const int before = relay_->ClientChunks();
            std::vector<std::string> args = Args(reference);
            if (run == 1) args.insert(args.end(), {"--timeout", "300"});
            const RunResult whole = Exec(args, "demo");
            ASSERT_EQ(whole.status, 0) << whole.err;
            const int made = relay_->ClientChunks() - before;
            requests_ = run == 0 ? made : std::min(requests_, made);
        }
        ASSERT_GT(requests_, 20);
        complete_ = ReadAll(reference);
        out_ = ExistingOutput();
    }
    void TearDown() override {
        // Lets the server see the given-up connections end.
        if (relay_) relay_->Thaw();
    }

    std::vector<std::string> Args(const fs::path& output) const {
        return {"--operator", "10", "--password-stdin", "--server", relay_->Host(), "--record", "1", "--output",
                output.string()};
    }
    // Starts an export through the relay, which freezes after that share of
    // a whole export's requests; returns once the relay froze, the program
    // then waiting on the server.
    pid_t StartFrozen(int percent, const std::vector<std::string>& extra = {}) {
        relay_->FreezeAfter(std::max(1, requests_ * percent / 100));
        std::vector<std::string> args = Args(out_);
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = Spawn(args, "demo");
        for (const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
             !relay_->Frozen() && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(relay_->Frozen());
        return pid;
    }
    struct Ended {
        bool exited = false;  // by itself, with a status
        int status = -1;
        std::chrono::milliseconds after{};
        std::string err;
    };
    // Waits for the program at most the limit (then kills it), timed from since.
    Ended WaitEnd(pid_t pid, Clock::time_point since, std::chrono::milliseconds limit) {
        Ended e;
        int raw = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &raw, WNOHANG)) == 0 && Clock::now() - since < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        e.after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
        if (done != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            e.err = ReadAll(dir_ / "stderr");
            return e;
        }
        e.exited = WIFEXITED(raw);
        e.status = e.exited ? WEXITSTATUS(raw) : -1;
        e.err = ReadAll(dir_ / "stderr");
        return e;
    }
    // The previous file byte for byte, and no temporary file beside it.
    void ExpectPreviousFileIntact() {
        EXPECT_TRUE(ReadAll(out_) == "previous file") << "the previous file was replaced";
        EXPECT_TRUE(Temporaries(out_).empty());
    }

    std::optional<test::FbTestServer> server_;
    std::optional<test::TcpRelay> relay_;
    int requests_ = 0;
    std::string complete_;
    fs::path out_;
};

// A termination request ends the run within two seconds whatever it waits
// for: in the log-on, connecting the data set, reading the statement.
TEST_F(StoppedServerTest, ATerminationRequestEndsTheRunWithinTwoSeconds) {
    for (int percent : {3, 25, 50}) {
        SCOPED_TRACE("server stopped after " + std::to_string(percent) + "% of the requests");
        const pid_t pid = StartFrozen(percent);
        // Long enough for the program to be waiting on the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point asked = Clock::now();
        kill(pid, SIGTERM);
        const Ended e = WaitEnd(pid, asked, std::chrono::seconds(15));
        ASSERT_TRUE(e.exited) << "still running " << e.after.count() << " ms after the request\n" << e.err;
        EXPECT_EQ(e.status, 1) << e.err;
        EXPECT_LE(e.after.count(), 2000);
        EXPECT_NE(e.err.find("中断の要求を受けたため、連動データの作成を中止しました。"), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("中間ファイルが作成されました。"), std::string::npos) << e.err;
        ExpectPreviousFileIntact();
        relay_->Thaw();
    }
}

// --timeout bounds a headless run: a server that stops answering ends it
// with status 2 and a message naming the time, soon after the time is up.
TEST_F(StoppedServerTest, TheTimeLimitEndsARunOnAStoppedServer) {
    const Clock::time_point started = Clock::now();
    const pid_t pid = StartFrozen(25, {"--timeout", "3"});
    const Ended e = WaitEnd(pid, started, std::chrono::seconds(20));
    ASSERT_TRUE(e.exited) << "still running " << e.after.count() << " ms after the start\n" << e.err;
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_GE(e.after.count(), 3000);
    EXPECT_LE(e.after.count(), 6000);
    EXPECT_NE(e.err.find("連動データの作成が指定された時間(3秒)内に終わらなかったため、中止しました。"), std::string::npos)
        << e.err;
    EXPECT_NE(e.err.find("サーバーが応答していない可能性があります。"), std::string::npos) << e.err;
    ExpectPreviousFileIntact();
}

// A request that comes while the statement is being read (a stage of seconds
// over a slow link) is not lost when the reading goes on to its end: the
// run ends as interrupted and writes nothing. The relay stands still for a
// moment around the request, as a slow link does.
TEST_F(StoppedServerTest, ARequestWhileTheStatementIsReadWritesNothing) {
    for (int percent : {40, 55, 70}) {
        SCOPED_TRACE("request after " + std::to_string(percent) + "% of the requests");
        const pid_t pid = StartFrozen(percent);
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        relay_->Thaw();
        const Ended e = WaitEnd(pid, Clock::now(), std::chrono::seconds(30));
        ASSERT_TRUE(e.exited) << e.err;
        EXPECT_EQ(e.status, 1) << e.err;
        EXPECT_EQ(e.err.find("中間ファイルが作成されました。"), std::string::npos) << e.err;
        ExpectPreviousFileIntact();
    }
}

// Without a window the messages say what to set, not which button to press.
TEST_F(ExportToolTest, MessagesSpeakOfSettingsNotButtons) {
    const RunResult r = Exec({"--operator", "10", "--password-stdin", "--server", "127.0.0.1", "--record", "1",
                              "--output", (dir_ / "out.xml").string()},
                             "demo");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("データサーバー上のデータパスが設定されていません。\n設定ファイルの[SERVER]に正しい情報を設定して下さい。"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ボタン"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zr::tools

namespace zr::tools {
namespace {

// Display columns of a terminal line: its Shift_JIS bytes.
std::size_t Columns(const std::string& utf8) { return platform::Utf8ToSjis(utf8).size(); }

// --check prints what it found and writes nothing: exit 0 without findings,
// 3 with findings, 2 when the statement cannot be staged; the data set and
// the log-on are released either way.
TEST_F(ExportToolTest, TheCheckExitsByWhatItFound) {
    const std::vector<std::string> check = {"--operator", "10", "--password-stdin", "--check", "--record"};
    auto run = [&](int record) {
        std::vector<std::string> args = check;
        args.push_back(std::to_string(record));
        return Exec(args, "demo");
    };
    const fs::path settings = dir_ / "appdata" / "TaveloZaimu" / "ini" / "Zeltor.ini";
    const bool settingsBefore = fs::exists(settings);
    const std::string settingsText = settingsBefore ? ReadAll(settings) : "";

    RunResult r = run(1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "問題は見つかりませんでした。\n");

    r = run(5);  // a corporation: no blue-return statement
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("個人データではありません"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    RenameBeyondTheItemWidth();
    r = run(1);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out,
              "警告: 損益計算書(1ページ) 25行 (EIGYOUSYOTOKU/SONEKIKEISANSYO/KEIHI_YOBI1_KAMOKU): "
              "「製造設備保守点検及び技能研修費」は 20 バイトを超えるため「製造設備保守点検及び」に短縮されます。\n"
              "    幅 20バイト / 実際 30バイト (超過 10バイト)\n");

    EXPECT_EQ(fs::exists(settings), settingsBefore) << "the check writes no linkage settings";
    if (settingsBefore) {
        EXPECT_EQ(ReadAll(settings), settingsText);
    }
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);

    // The export itself goes on and tells the same as a warning.
    const fs::path out = dir_ / "out.xml";
    r = Export("10", "demo", 1, out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_NE(r.err.find("決算書の確認で次の点が見つかりました。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("KEIHI_YOBI1_KAMOKU): 「製造設備保守点検及び技能研修費」"), std::string::npos) << r.err;

    // Checked and written in one run: the file is the statement checked, the
    // export's own, and the findings are told once, on standard output.
    const fs::path checked = dir_ / "checked.xml";
    std::vector<std::string> args = check;
    args.insert(args.end(), {"1", "--output", checked.string()});
    r = Exec(args, "demo");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.out.find("「製造設備保守点検及び技能研修費」は 20 バイト"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("決算書の確認で"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadAll(checked) == ReadAll(out));
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// The preview's tables are aligned in display columns: a full-width
// character takes two, so every line of a table is as wide as its rule,
// whose last column holds right-aligned amounts. The JSON form carries the
// same figures as integers of yen.
TEST_F(ExportToolTest, ThePreviewAlignsFullWidthTextAndPrintsJson) {
    RunResult r = Exec({"--operator", "10", "--password-stdin", "--record", "1", "--preview"}, "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = Split(r.out, '\n');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "山田製作所 2024/01/01～2024/12/31 営業所得用");
    std::size_t tables = 0, fullWidthRows = 0;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].empty() || lines[i].find_first_not_of('-') != std::string::npos) continue;
        // A rule: the heading above, the rows below up to a blank line.
        ++tables;
        const std::size_t width = lines[i].size();
        const std::string& heading = lines[i - 1];
        EXPECT_LE(Columns(heading), width) << heading;
        // Tables whose last column is an amount on every row.
        const bool amountLast = heading.ends_with(" 金額") || heading.ends_with(" 期末") || heading.ends_with(" 未償却残高");
        for (std::size_t j = i + 1; j < lines.size() && !lines[j].empty() && lines[j].rfind("■", 0) != 0; ++j) {
            if (Columns(lines[j]) != lines[j].size()) ++fullWidthRows;
            if (amountLast) {
                EXPECT_EQ(Columns(lines[j]), width) << lines[j];
            }
        }
    }
    EXPECT_GE(tables, 8u) << r.out;
    EXPECT_GT(fullWidthRows, 50u) << r.out;
    EXPECT_NE(r.out.find("\n 1  売上(収入)金額                    34,041,000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n18  減価償却費                           990,600\n"), std::string::npos) << r.out;

    r = Exec({"--operator", "10", "--password-stdin", "--record", "1", "--preview", "--format", "json"}, "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json preview = nlohmann::json::parse(r.out);
    EXPECT_EQ(preview["title"], "山田製作所 2024/01/01～2024/12/31 営業所得用");
    ASSERT_EQ(preview["pages"][1]["title"], "損益計算書");
    const nlohmann::json& sales = preview["pages"][1]["tables"][0]["rows"][0][2];
    EXPECT_EQ(sales["value"], 34041000);
    EXPECT_TRUE(sales["value"].is_number_integer());
    EXPECT_EQ(sales["field"], "EIGYOUSYOTOKU/SONEKIKEISANSYO/URIAGEKINGAKU");
    const nlohmann::json& firstAsset = preview["pages"].back()["tables"][0]["rows"][0][1];
    EXPECT_EQ(firstAsset["kind"], "date");
    EXPECT_EQ(firstAsset["date"], "2014-01-15");
}

// --pdf writes the preview as a PDF and no intermediate file, with the
// findings as warnings; a PDF named where a database or a data set's folder
// is, is refused before anything is read, as the intermediate file is.
TEST_F(ExportToolTest, ThePdfIsWrittenAndNeverOverADatabase) {
    const fs::path pdf = dir_ / "kessan.pdf";
    RunResult r = Exec({"--operator", "10", "--password-stdin", "--record", "1", "--pdf", pdf.string()}, "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string written = ReadAll(pdf);
    EXPECT_TRUE(test::CompletePdf(written));
    // Profit and loss, monthly figures, manufacturing, balance sheet,
    // breakdowns and the depreciation schedule each start a sheet.
    EXPECT_GE(test::PdfPageCount(written), 6);
    EXPECT_NE(written.find("/FontFile2"), std::string::npos);
    EXPECT_EQ(r.out, "");

    // With --output the statement shown is also written.
    const fs::path out = dir_ / "out.xml";
    r = Exec({"--operator", "10", "--password-stdin", "--record", "1", "--pdf", (dir_ / "again.pdf").string(),
              "--output", out.string()},
             "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test::CompletePdf(ReadAll(dir_ / "again.pdf")));
    EXPECT_EQ(ReadAll(out).rfind("<?xml", 0), 0u);

    const fs::path database = root_.Datasets[0].Database;
    const std::string before = ReadAll(database);
    r = Exec({"--operator", "10", "--password-stdin", "--record", "1", "--pdf", database.string()}, "demo");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("PDFﾌｧｲﾙに指定された(" + database.string() + ")は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadAll(database) == before);
    EXPECT_EQ(LoggedOnOperators(), 0);
}

}  // namespace
}  // namespace zr::tools

namespace zr::tools {
namespace {

// The status file's section of the use status, as written.
std::string StatusSection(const fs::path& folder) {
    const std::string text = ReadAll(folder / "ACCDAT.ini");
    const std::size_t start = text.find("[DATASTS]");
    return start == std::string::npos ? std::string() : text.substr(start, text.find("\r\n[", start) - start);
}

// The engine runs inside the program, so a crash in it (or a kill) ends the
// run while the data set is marked in use. The mark names the run's
// process; the next start recognises the process as ended, clears the mark
// and says so, naming the data set and advising its verification.
TEST_F(ExportToolTest, AKilledRunsInUseMarkIsClearedOnTheNextStartWithAMessage) {
    const fs::path out = ExistingOutput();
    const fs::path folder = root_.Datasets[0].Folder;
    const pid_t pid = Spawn(ExportArgs(1, out), "demo", {{"ZR_TEST_PAUSE_BEFORE_RENAME", out.filename().string() + ":600000"}});
    bool held = false, ended = false;
    while (!held && !ended) {
        held = !Temporaries(out).empty();
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ended) << ReadAll(dir_ / "stderr");
    const platform::IniFile status(folder / "ACCDAT.ini");
    EXPECT_EQ(status.ReadString("DATASTS", "STATUS"), "2");
    EXPECT_EQ(status.ReadString("DATASTS", "HOLDER_PID"), std::to_string(pid));
    const std::string name = platform::SjisToUtf8(status.ReadString("DATAINFO", "DATALISTNAME"));
    ASSERT_FALSE(name.empty());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(DataSetStatus(0), "2");

    RunResult r = Export("10", "demo", 1, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("データを使用中のまま異常終了していました。\nデータの使用中の状態をクリアしました。"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("【データフォルダ】\n　" + folder.string() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("【データ名】\n　" + name + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("データの検証を行って下さい。\n(zeltor-rendo-export --verify"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out).rfind("<?xml", 0), 0u);
    EXPECT_EQ(DataSetStatus(0), "1");
    EXPECT_EQ(status.ReadString("DATASTS", "HOLDER_PID"), "");

    // Told once: the next run finds the data set free.
    r = Export("10", "demo", 1, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("使用中の状態をクリアしました"), std::string::npos) << r.err;
}

// A data set another holder has in use is refused as the wizard refuses it,
// and its mark stays byte for byte: a process of this computer that still
// runs, another computer's, and a mark that names no process (another
// program of the family) are never taken for stale.
TEST_F(ExportToolTest, ADataSetInUseByAnotherHolderIsRefusedAndItsMarkKept) {
    const fs::path folder = root_.Datasets[0].Folder;
    const std::string holder = "OPERATOR=" + platform::Sjis("佐藤花子");
    struct Case {
        const char* who;
        std::vector<std::string> lines;
        std::string told;
    } cases[] = {
        {"a running process of this computer",
         {"STATUS=2", "OPCODE=12", holder, "SHARE_STATUS=1", "HOLDER_HOST=" + platform::HostName(),
          "HOLDER_PID=" + std::to_string(getpid()), "UPDATE_LOCK=0"},
         "このコンピュータのプログラム(プロセスID " + std::to_string(getpid()) + ")が使用しています。"},
        {"another computer",
         {"STATUS=2", "OPCODE=12", holder, "SHARE_STATUS=1", "HOLDER_HOST=keiri-pc2", "HOLDER_PID=4242",
          "HOLDER_START=77", "UPDATE_LOCK=0"},
         "別のコンピュータ(keiri-pc2)で使用されています。"},
        {"a holder that names no process",
         {"STATUS=2", "OPCODE=12", holder, "SHARE_STATUS=1", "UPDATE_LOCK=0"},
         "使用中のプログラムを終了してから、もう一度実行して下さい。"},
    };
    const fs::path out = ExistingOutput();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        platform::IniFile(folder / "ACCDAT.ini").WriteSection("DATASTS", c.lines);
        const std::string before = ReadAll(folder / "ACCDAT.ini");
        for (const std::vector<std::string>& args :
             {ExportArgs(1, out), std::vector<std::string>{"--operator", "10", "--password-stdin", "--check", "--data",
                                                           folder.string()}}) {
            const RunResult r = Exec(args, "demo");
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("このデータは、使用中のため処理が行えません。\n" + c.told + "\n"), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("【データフォルダ】\n　" + folder.string() + "\n【オペレータ】\n　12\n【オペレータ名】\n　佐藤花子"),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(ReadAll(folder / "ACCDAT.ini") == before) << StatusSection(folder);
        }
        EXPECT_EQ(ReadAll(out), "previous file");
        EXPECT_EQ(LoggedOnOperators(), 0);
    }
}

// A data folder that cannot be followed is refused with a message, before
// the log-on (a wrong password is never looked at), and never reaches the
// database engine: a loop of symbolic links, a missing folder, a file.
TEST_F(ExportToolTest, ADataFolderThatCannotBeFollowedIsRefused) {
    fs::create_directories(dir_ / "loop");
    fs::create_symlink(dir_ / "loop" / "b", dir_ / "loop" / "a");
    fs::create_symlink(dir_ / "loop" / "a", dir_ / "loop" / "b");
    const struct {
        fs::path folder;
        std::string message;
    } cases[] = {
        {dir_ / "loop" / "a", "会計データのフォルダ(" + (dir_ / "loop" / "a").string() +
                                  ")をたどれません。\nシンボリックリンクが循環しています。"},
        {dir_ / "loop" / "a" / "0001", "をたどれません。\nシンボリックリンクが循環しています。"},
        {dir_ / "no-such-folder", "会計データのフォルダ(" + (dir_ / "no-such-folder").string() + ")が見つかりません。"},
        {root_.Datasets[0].Database, "会計データのフォルダに指定された(" + root_.Datasets[0].Database.string() +
                                         ")はフォルダではありません。"},
    };
    const fs::path fresh = dir_ / "out" / "fresh.xml";
    fs::create_directories(fresh.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        for (const char* mode : {"--output", "--verify", "--check"}) {
            std::vector<std::string> args = {"--operator", "10", "--password-stdin", "--data", c.folder.string(), mode};
            if (std::string(mode) == "--output") args.push_back(fresh.string());
            // With the right password the run would reach the engine; with a
            // wrong one it shows that the folder is checked before the log-on.
            const RunResult r = Exec(args, std::string(mode) == "--output" ? "demo" : "not-the-password");
            EXPECT_EQ(r.status, 2) << mode;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << mode << ": " << r.err;
            EXPECT_EQ(r.err.find("パスワード"), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(LoggedOnOperators(), 0);
}

// Writes junk over the records of every third data page of the database:
// what a failing disk or an interrupted copy leaves.
void DamageDataPages(const fs::path& database) {
    std::fstream f(database, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    const std::size_t pageSize = std::size_t(header[16]) | std::size_t(header[17]) << 8;
    ASSERT_GE(pageSize, 1024u);
    std::vector<char> page(pageSize);
    const std::string junk(64, '\xA5');
    int dataPages = 0, damaged = 0;
    for (std::size_t n = 0; f.seekg(std::streamoff(n * pageSize)) && f.read(page.data(), std::streamsize(pageSize)); ++n) {
        if (page[0] != 5 || dataPages++ % 3 != 0) continue;
        f.seekp(std::streamoff(n * pageSize + 24));
        f.write(junk.data(), std::streamsize(junk.size()));
        ++damaged;
    }
    f.clear();
    ASSERT_GT(damaged, 3);
}

// --verify validates the data set in a child process and reports it: a
// sound demo data set as sound (exit 0), a damaged copy of it as damaged
// (exit 3, marked damaged in its status file), the program itself ending
// normally either way.
TEST_F(ExportToolTest, VerifyReportsASoundAndADamagedDataSet) {
    RunResult r = Exec({"--operator", "10", "--password-stdin", "--verify", "--record", "1"}, "demo");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("データ検証の結果、問題は見つかりませんでした。\nデータフォルダ:" + root_.Datasets[0].Folder.string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(DataSetStatus(0), "1");

    const fs::path copy = dir_ / "copies" / "0001";
    fs::create_directories(copy);
    fs::copy_file(root_.Datasets[0].Database, copy / "ACCDAT.FDB");
    DamageDataPages(copy / "ACCDAT.FDB");
    r = Exec({"--operator", "10", "--password-stdin", "--verify", "--data", copy.string()}, "demo");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("データ検証の結果、このデータは破損している恐れがあります。\nデータフォルダ:" + copy.string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(platform::IniFile(copy / "ACCDAT.ini").ReadString("DATASTS", "STATUS"), "10");
    EXPECT_EQ(LoggedOnOperators(), 0);
}

}  // namespace
}  // namespace zr::tools
