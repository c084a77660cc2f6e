// The file operations the program asks of the database server
// (TDM::ServerFileOperation), run by the server's file-operations module
// against the test server: what they do inside the server's data root, seen
// on its disk, and what they refuse. The test server's start installs the
// module and names its test folder a data root.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dataset/data_module.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/embedded.h"
#include "support/fb_test_server.h"
#include "support/files.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {
namespace {

namespace fs = std::filesystem;
using platform::Sjis;

const char* const kModuleMissing = "データサーバーにファイル操作のモジュールがインストールされていません。";
const char* const kFailed = "サーバーへのファイル操作";

// Everything under a folder: path -> contents ("<dir>", "-> target").
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        if (e.is_symlink()) out[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) out[rel] = "<dir>";
        else out[rel] = test::ReadAll(e.path());
    }
    return out;
}

uid_t FirebirdUid() {
    const passwd* pw = ::getpwnam("firebird");
    return pw ? pw->pw_uid : uid_t(-1);
}

uid_t Owner(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// A folder of its own in the system's temporary folder, outside every data
// root of the test server, open to the server's user so that only the
// module's checks keep it out.
class OutsideDir {
public:
    OutsideDir() {
        std::string tmpl = (fs::temp_directory_path() / "zr-outside-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~OutsideDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class ServerFileOperationTest : public testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_TEST_SERVER(server_);
        root_ = refdb::BuildDataRoot(dir_ / "appdata", refdb::DemoSystemDescription(), {});
        ASSERT_TRUE(DeclaredExternal(root_.SystemDatabase))
            << "the file operations are not the server module's: is it installed (scripts/firebird-server.sh)?";
        test::ModeEnv(root_, dir_.Path(), server_);
        CreateDataModule();

        std::random_device rd;
        base_ = fs::path(server_->Dir) / ("fileops-" + std::to_string(rd()));
        fs::create_directories(base_ / "DATA");
        std::ofstream(base_ / "DATA" / "ACCDAT.FDB", std::ios::binary) << "database";
        fs::create_directories(outside_.Path() / "keep");
        std::ofstream(outside_.Path() / "secret.txt", std::ios::binary) << "secret";
        std::ofstream(outside_.Path() / "keep" / "inner.txt", std::ios::binary) << "inner";
        fs::create_directory_symlink(outside_.Path(), base_ / "out");
        fs::create_symlink(outside_.Path() / "secret.txt", base_ / "DATA" / "secret.lnk");
        test::OpenToServer(base_);
        test::OpenToServer(outside_.Path());
    }
    void TearDown() override {
        if (HasDataModule()) DestroyDataModule();
        std::error_code ec;
        if (!base_.empty()) fs::remove_all(base_, ec);
    }

    static bool DeclaredExternal(const fs::path& systemDatabase) {
        db::Attachment att;
        att.Connect(test::Embedded(systemDatabase));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr,
                        "SELECT COUNT(*) AS N FROM RDB$PROCEDURES WHERE RDB$ENGINE_NAME='UDR' "
                        "AND RDB$PROCEDURE_NAME IN ('FILEOPERATION','DIRECTORYTEST')");
        const bool both = q.Fetch() && q.AsInt("N") == 2;
        q.Close();
        tr.Commit();
        att.Disconnect();
        return both;
    }

    // The path as the program holds it: Shift_JIS.
    static std::string P(const fs::path& p) { return platform::FsPathToSjis(p).value(); }
    bool Op(const std::string& mode, const fs::path& path1, const fs::path& path2 = {}) {
        return DM().ServerFileOperation(mode, P(path1), path2.empty() ? std::string() : P(path2));
    }

    std::optional<test::FbTestServer> server_;
    test::TempDir dir_;
    OutsideDir outside_;
    refdb::BuiltRoot root_;
    fs::path base_;
    test::MessageRecorder messages_;
};

// Each operation inside the data root, in a folder with a Japanese name: the
// server's own user makes, copies and removes, as its disk shows.
TEST_F(ServerFileOperationTest, OperatesInsideTheDataRoot) {
    const fs::path folder = base_ / "決算データ" / "令和６年";
    EXPECT_FALSE(Op("DExist", folder));
    EXPECT_TRUE(Op("MkDir", folder));
    ASSERT_TRUE(fs::is_directory(folder)) << "the folder's name on disk is UTF-8";
    EXPECT_EQ(Owner(folder), FirebirdUid());
    EXPECT_EQ(Owner(folder.parent_path()), FirebirdUid()) << "the missing parent made too";
    EXPECT_TRUE(Op("MKDIR", folder)) << "true when it exists";
    EXPECT_TRUE(Op("DEXIST", folder));

    EXPECT_TRUE(Op("FExist", base_ / "DATA" / "ACCDAT.FDB"));
    EXPECT_FALSE(Op("FEXIST", folder / "ACCDAT.FDB"));
    EXPECT_TRUE(Op("FCopy", base_ / "DATA" / "ACCDAT.FDB", folder / "ACCDAT.FDB"));
    EXPECT_EQ(test::ReadAll(folder / "ACCDAT.FDB"), "database");
    EXPECT_EQ(Owner(folder / "ACCDAT.FDB"), FirebirdUid());
    EXPECT_TRUE(Op("FEXIST", folder / "ACCDAT.FDB"));
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename(), "ACCDAT.FDB") << "only the copy is left in its folder";

    EXPECT_TRUE(Op("FDel", folder / "ACCDAT.FDB"));
    EXPECT_FALSE(fs::exists(folder / "ACCDAT.FDB"));
    EXPECT_FALSE(Op("FDEL", folder / "ACCDAT.FDB"));

    EXPECT_TRUE(Op("FCOPY", base_ / "DATA" / "ACCDAT.FDB", folder / "again.fdb"));
    EXPECT_TRUE(Op("RmDir", base_ / "決算データ"));
    EXPECT_FALSE(fs::exists(base_ / "決算データ"));
    EXPECT_TRUE(fs::exists(base_ / "DATA" / "ACCDAT.FDB"));
    EXPECT_FALSE(Op("RMDIR", fs::path(server_->Dir))) << "never the data root itself";
    EXPECT_TRUE(fs::is_directory(server_->Dir));
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();
}

// The file operations by connection mode: stand-alone on this computer's
// disk, client/server and hosted on the server's (the server's user owns what
// they make), another mode nowhere.
TEST_F(ServerFileOperationTest, FileOperationsByConnectionMode) {
    struct Case {
        int mode;
        fs::path base;
        uid_t maker;
    };
    test::TempDir local;
    for (const Case& c : {Case{startup::kStandAlone, local.Path(), ::geteuid()},
                          Case{startup::kClientServer, base_, FirebirdUid()},
                          Case{startup::kHosted, base_, FirebirdUid()}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const fs::path folder = c.base / "移動先" / "子";
        std::ofstream(c.base / "元.fdb", std::ios::binary) << "database";
        EXPECT_FALSE(DM().DirectoryExistsByMode(c.mode, P(folder)));
        EXPECT_TRUE(DM().MakeDirectoryByMode(c.mode, P(folder)));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(Owner(folder), c.maker);
        EXPECT_TRUE(DM().DirectoryExistsByMode(c.mode, P(folder)));
        EXPECT_TRUE(DM().MakeDirectoryByMode(c.mode, P(folder))) << "true when it exists";

        EXPECT_TRUE(DM().CopyFileByMode(c.mode, P(c.base / "元.fdb"), P(folder / "写.fdb")));
        EXPECT_EQ(test::ReadAll(folder / "写.fdb"), "database");
        EXPECT_TRUE(DM().MoveFileByMode(c.mode, P(folder / "写.fdb"), P(folder / "移.fdb")));
        EXPECT_FALSE(fs::exists(folder / "写.fdb"));
        EXPECT_EQ(test::ReadAll(folder / "移.fdb"), "database");
        EXPECT_TRUE(DM().FileExistsByMode(c.mode, P(folder / "移.fdb")));
        EXPECT_FALSE(DM().FileExistsByMode(c.mode, P(folder / "写.fdb")));
        EXPECT_TRUE(DM().DeleteFileByMode(c.mode, P(folder / "移.fdb")));
        EXPECT_FALSE(fs::exists(folder / "移.fdb"));

        EXPECT_TRUE(DM().RemoveDirectoryByMode(c.mode, P(c.base / "移動先")));
        EXPECT_FALSE(fs::exists(c.base / "移動先"));
        EXPECT_TRUE(fs::exists(c.base / "元.fdb"));
    }
    EXPECT_FALSE(DM().MakeDirectoryByMode(3, P(base_ / "made")));
    EXPECT_FALSE(DM().FileExistsByMode(-1, P(base_ / "DATA" / "ACCDAT.FDB")));
    EXPECT_FALSE(fs::exists(base_ / "made"));
    // Through the server the data root still holds: a link out is refused.
    EXPECT_FALSE(DM().MakeDirectoryByMode(startup::kClientServer, P(base_ / "out" / "made")));
    EXPECT_FALSE(fs::exists(outside_.Path() / "made"));
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();
}

// A path outside the data root, through a ".." step or through a link
// leading out is refused for every operation, and nothing is touched on
// either side.
TEST_F(ServerFileOperationTest, RefusesEveryWayOut) {
    const fs::path out = outside_.Path();
    const fs::path file = base_ / "DATA" / "ACCDAT.FDB";
    // The outside folder, named from inside the root by climbing up to "/".
    fs::path up = base_;
    const fs::path depth = base_.relative_path();
    for (auto it = depth.begin(); it != depth.end(); ++it) up /= "..";
    up /= out.relative_path();
    ASSERT_TRUE(fs::exists(up / "secret.txt")) << up;
    struct Case {
        const char* what;
        std::string mode;
        fs::path path1, path2;
    };
    const std::vector<Case> cases = {
        {"outside", "FEXIST", out / "secret.txt", {}},
        {"outside", "FDEL", out / "secret.txt", {}},
        {"outside", "DEXIST", out / "keep", {}},
        {"outside", "MKDIR", out / "made", {}},
        {"outside", "RMDIR", out / "keep", {}},
        {"outside source", "FCOPY", out / "secret.txt", base_ / "got.txt"},
        {"outside target", "FCOPY", file, out / "planted.txt"},
        {"dot-dot", "FEXIST", up / "secret.txt", {}},
        {"dot-dot", "FDEL", up / "secret.txt", {}},
        {"dot-dot", "MKDIR", up / "made", {}},
        {"dot-dot", "RMDIR", up / "keep", {}},
        {"dot-dot source", "FCOPY", up / "secret.txt", base_ / "got.txt"},
        {"dot-dot target", "FCOPY", file, up / "planted.txt"},
        {"link out", "FEXIST", base_ / "out" / "secret.txt", {}},
        {"link out", "FEXIST", base_ / "DATA" / "secret.lnk", {}},
        {"link out", "FDEL", base_ / "out" / "secret.txt", {}},
        {"link out", "FDEL", base_ / "DATA" / "secret.lnk", {}},
        {"link out", "DEXIST", base_ / "out" / "keep", {}},
        {"link out", "MKDIR", base_ / "out" / "made", {}},
        {"link out", "RMDIR", base_ / "out" / "keep", {}},
        {"link out", "RMDIR", base_ / "out", {}},
        {"link out source", "FCOPY", base_ / "out" / "secret.txt", base_ / "got.txt"},
        {"link out source", "FCOPY", base_ / "DATA" / "secret.lnk", base_ / "got.txt"},
        {"link out target", "FCOPY", file, base_ / "out" / "planted.txt"},
        {"link out target", "FCOPY", file, base_ / "DATA" / "secret.lnk"},
    };
    const auto inside = Snapshot(base_);
    const auto outside = Snapshot(out);
    for (const Case& c : cases) {
        EXPECT_FALSE(Op(c.mode, c.path1, c.path2)) << c.what << ": " << c.mode << " " << c.path1;
        EXPECT_EQ(Snapshot(base_), inside) << c.what << ": " << c.mode << " " << c.path1;
        EXPECT_EQ(Snapshot(out), outside) << c.what << ": " << c.mode << " " << c.path1;
    }
    // A refusal is an answer, not a failure to report.
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();
}

// A server without the module: the system database names a module the server
// never had (declared while a copy of the module stood under that name in
// this process's plugins folder). The operator is told once, in words for
// them, and the operations answer false.
TEST_F(ServerFileOperationTest, TellsOnceWhenTheServerLacksTheModule) {
    const char* plugins = nullptr;
    for (const char* d : {"/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/udr", "/usr/lib/firebird/3.0/plugins/udr"})
        if (fs::exists(fs::path(d) / "libzr_fileop.so")) plugins = d;
    ASSERT_NE(plugins, nullptr) << "no installed file-operations module";
    if (::access(plugins, W_OK) != 0) {
        if (test::InCi()) FAIL() << "the plugins folder must be writable in CI";
        GTEST_SKIP() << "the plugins folder is not writable";
    }
    const std::string name = "zr_fileop_gone" + std::to_string(::getpid());
    const fs::path copy = fs::path(plugins) / ("lib" + name + ".so");
    fs::copy_file(fs::path(plugins) / "libzr_fileop.so", copy);
    DestroyDataModule();
    try {
        db::Attachment att;
        att.Connect(test::Embedded(root_.SystemDatabase));
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement(tr, "CREATE OR ALTER PROCEDURE FILEOPERATION (MODE VARCHAR(10), FILEPATH1 VARCHAR(255), "
                          "FILEPATH2 VARCHAR(255)) RETURNS (WBOOL INTEGER) EXTERNAL NAME '" +
                              name + "!file_operation' ENGINE UDR")
            .Execute();
        db::Statement(tr, "CREATE OR ALTER PROCEDURE DIRECTORYTEST (MODE VARCHAR(10), FILEPATH1 VARCHAR(255)) "
                          "RETURNS (WBOOL INTEGER) EXTERNAL NAME '" +
                              name + "!directory_test' ENGINE UDR")
            .Execute();
        tr.Commit();
        att.Disconnect();
    } catch (...) {
        fs::remove(copy);
        throw;
    }
    fs::remove(copy);
    CreateDataModule();

    EXPECT_FALSE(Op("FEXIST", base_ / "DATA" / "ACCDAT.FDB"));
    EXPECT_FALSE(Op("MKDIR", base_ / "made"));
    EXPECT_FALSE(Op("DEXIST", base_ / "DATA"));
    EXPECT_FALSE(fs::exists(base_ / "made"));
    ASSERT_EQ(messages_.entries.size(), 1u) << messages_.All();
    EXPECT_TRUE(messages_.Told(kModuleMissing)) << messages_.All();
    EXPECT_FALSE(messages_.Told(kFailed)) << messages_.All();
}

// Any other failure keeps its report naming the operation, every time.
TEST_F(ServerFileOperationTest, ReportsOtherFailuresEachTime) {
    startup::Env().SysDir = P(dir_ / "nowhere");
    EXPECT_FALSE(Op("FEXIST", base_ / "DATA" / "ACCDAT.FDB"));
    EXPECT_FALSE(Op("MKDIR", base_ / "made"));
    EXPECT_TRUE(messages_.Told(std::string(kFailed) + "(FEXIST)に失敗しました。")) << messages_.All();
    EXPECT_TRUE(messages_.Told(std::string(kFailed) + "(MKDIR)に失敗しました。")) << messages_.All();
    EXPECT_FALSE(messages_.Told(kModuleMissing)) << messages_.All();
}

}  // namespace
}  // namespace zr::dataset
