// The export program's log-on as offices use it: several runs of one
// operator at once and runs that die holding the log-on (client/server: the
// embedded engine lets one process at a time open a database), and runs on a
// data root whose settings must stay as they are. Separate processes on a
// demo data root, each with its own output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "db/firebird.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "refdb/builder.h"
#include "support/fb_test_server.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace zr::tools {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

// Log-on records: log-on code and computer name.
using Records = std::vector<std::pair<std::int64_t, std::string>>;

struct Ended {
    int status = -1;  // exit status; -1 when ended by a signal
    std::string err;
};

class LogonToolTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = refdb::BuildDemo(dir_.Path());
        fs::create_directories(dir_ / "home");
    }
    // The runs' locks in a runtime folder of the test's own, private as a
    // session's is.
    void MakeRuntimeFolder() {
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    }

    // Starts the program with the password on standard input; its output
    // goes to files named by the tag.
    pid_t Spawn(const std::string& tag, const std::vector<std::string>& args, const std::string& password,
                const std::vector<std::string>& extraEnv = {}) {
        std::ofstream(dir_ / (tag + ".in"), std::ios::binary) << password << "\n";
        const std::string program = std::string(ZR_BIN_DIR) + "/zeltor-rendo-export";
        // Everything is prepared before the fork: the child only redirects and executes.
        std::vector<std::string> env{"ZR_COMMON_APPDATA=" + (dir_ / "appdata").string(),
                                     "ZR_REGISTRY=" + (dir_ / "registry.ini").string(),
                                     "HOME=" + (dir_ / "home").string(), "XDG_DATA_HOME=" + (dir_ / "home").string(),
                                     "XDG_RUNTIME_DIR=" + (dir_ / "run").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // The test's own settings replace those of the environment (the first of a name counts).
        const std::size_t own = env.size();
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool replaced = false;
            for (std::size_t i = 0; i < own; ++i)
                replaced = replaced || entry.substr(0, entry.find('=') + 1) == env[i].substr(0, env[i].find('=') + 1);
            if (!replaced) env.emplace_back(*e);
        }
        std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int in = open((dir_ / (tag + ".in")).c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open((dir_ / (tag + ".out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open((dir_ / (tag + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = fork();
        if (pid == 0) {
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
    Ended Wait(const std::string& tag, pid_t pid) {
        int raw = 0;
        waitpid(pid, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir_ / (tag + ".err"))};
    }
    Ended Run(const std::string& tag, const std::vector<std::string>& args, const std::string& password) {
        return Wait(tag, Spawn(tag, args, password));
    }
    test::TempDir dir_;
    refdb::BuiltRoot root_;
};

// The check and the preview write nothing: the server-settings file keeps its
// bytes and its time (a data root nobody may write into serves them).
TEST_F(LogonToolTest, TheCheckAndThePreviewLeaveTheSettingsFileAlone) {
    MakeRuntimeFolder();
    const fs::path settings = root_.SettingsFile;
    const std::string bytes = ReadAll(settings);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(settings, old);
    for (const char* review : {"--check", "--preview"}) {
        SCOPED_TRACE(review);
        const Ended r = Run("review", {"--operator", "10", "--password-stdin", "--record", "1", review}, "demo");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(settings), bytes);
        EXPECT_EQ(fs::last_write_time(settings), old);
    }
}

// Runs through the test server.
class ServerLogonToolTest : public LogonToolTest {
protected:
    void SetUp() override {
        LogonToolTest::SetUp();
        ZR_REQUIRE_TEST_SERVER(server_);
        test::ServeRoot(*server_, dir_.Path(), root_.SettingsFile, root_.SysDir);
        MakeRuntimeFolder();
    }

    std::vector<std::string> Check(const std::string& op) const {
        return {"--operator", op, "--password-stdin", "--server", server_->Host, "--record", "1", "--check"};
    }
    // An export of record 1 held open by the test hook once its file is
    // written, just before it is renamed into place: the run is logged on
    // until the test ends it. Returns once the run has got there.
    pid_t HeldExport(const std::string& tag) {
        const fs::path out = dir_ / (tag + ".xml");
        const pid_t pid = Spawn(tag,
                                {"--operator", "10", "--password-stdin", "--server", server_->Host, "--record", "1",
                                 "--output", out.string()},
                                "demo", {"ZR_TEST_PAUSE_BEFORE_RENAME=" + out.filename().string() + ":600000"});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            bool written = false;
            for (const auto& entry : fs::directory_iterator(dir_.Path()))
                written = written || entry.path().filename().string().starts_with("." + out.filename().string() + ".");
            if (written) return pid;
            if (waitpid(pid, nullptr, WNOHANG) == pid || std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "the held export did not get to its file: " << ReadAll(dir_ / (tag + ".err"));
                kill(pid, SIGKILL);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Records LogonRecords() {
        db::Attachment att;
        att.Connect({server_->Host + ":" + root_.SystemDatabase.string(), server_->User, server_->Password, "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "SELECT OPCODE,PCNAME FROM LOGONUSERLIST ORDER BY OPCODE");
        Records rows;
        while (q.Fetch()) rows.emplace_back(q.AsInt("OPCODE"), q.AsString("PCNAME"));
        return rows;
    }
    void InsertLogonRecord(int logonCode, const std::string& pcName) {
        db::Attachment att;
        att.Connect({server_->Host + ":" + root_.SystemDatabase.string(), server_->User, server_->Password, "SJIS_0208"});
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "INSERT INTO LOGONUSERLIST (OPCODE,GROUPID,LOGINCODE,PCNAME,APPVERSION,LOGONTIME) "
                            "VALUES (:OPCODE,10000,:LOGINCODE,:PCNAME,2,CURRENT_TIMESTAMP)");
        q.Set("OPCODE", logonCode).Set("LOGINCODE", logonCode % 10000).Set("PCNAME", pcName).Execute();
        tr.Commit();
    }

    static constexpr std::int64_t kOperator10 = 10000LL * 10000 + 10;
    std::optional<test::FbTestServer> server_;
};

// Pairs of runs of one operator started together: each logs on, checks its
// statement and leaves; none meets the other's log-on record as an error,
// and the last to leave deletes the record.
TEST_F(ServerLogonToolTest, RunsOfOneOperatorAtOnceAllFinish) {
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE(pair);
        const pid_t a = Spawn("a", Check("10"), "demo");
        const pid_t b = Spawn("b", Check("10"), "demo");
        const Ended ea = Wait("a", a), eb = Wait("b", b);
        EXPECT_EQ(ea.status, 0) << ea.err;
        EXPECT_EQ(eb.status, 0) << eb.err;
        EXPECT_TRUE(LogonRecords().empty());
        if (HasFailure()) break;
    }
}

// A run that leaves while another run of the same operator is still at work
// leaves the log-on record to it. When that run is killed, the record it
// leaves behind is recognised by the next run on this computer, of any
// operator, as held by no process any more, and deleted; a record of another
// computer stays.
TEST_F(ServerLogonToolTest, TheRecordStaysForARunAtWorkAndGoesWhenOnlyDeadRunsHeldIt) {
    const std::int64_t otherComputer = 10000LL * 10000 + 20;
    InsertLogonRecord(int(otherComputer), "other-pc");
    const pid_t held = HeldExport("held");
    ASSERT_GT(held, 0);
    const Ended quick = Run("quick", Check("10"), "demo");
    EXPECT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(LogonRecords(), Records({{kOperator10, platform::HostName()}, {otherComputer, "other-pc"}}));

    kill(held, SIGKILL);
    EXPECT_EQ(Wait("held", held).status, -1);
    EXPECT_EQ(LogonRecords().size(), 2u);
    const Ended next = Run("next", Check("30"), "demo30");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(LogonRecords(), Records({{otherComputer, "other-pc"}}));

    // The operator of the killed run logs on and off as before.
    const Ended again = Run("again", Check("10"), "demo");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(LogonRecords(), Records({{otherComputer, "other-pc"}}));
}

}  // namespace
}  // namespace zr::tools
