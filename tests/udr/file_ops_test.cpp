// The server-side file operations on a data root in a temporary folder, with
// a folder outside it that no operation may reach.
#include "udr/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace zr::udr {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Everything under a folder: path -> contents ("<dir>", "-> target").
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // The iterator does not follow folder links by default, so a link is recorded by its target
    // text, not by what lies behind it. Comparing two snapshots therefore shows a link removed or
    // replaced, as well as a file written or deleted.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        // The link test must come first: is_directory follows the link and would record a folder
        // link as "<dir>".
        if (e.is_symlink()) out[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) out[rel] = "<dir>";
        else out[rel] = test::ReadAll(e.path());
    }
    return out;
}

// Each test gets a fresh temporary folder with root and outside side by side, so no root covers
// outside. Two ways lead out of the root: the folder link "out" and the file link data/secret.lnk.
class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "data" / "DATA" / "0001");
        Write(root_ / "data" / "DATA" / "0001" / "ACCDAT.FDB", "database");
        fs::create_directories(outside_ / "keep");
        Write(outside_ / "secret.txt", "secret");
        Write(outside_ / "keep" / "inner.txt", "inner");
        // Links out of the root: a folder and a file.
        fs::create_directory_symlink(outside_, root_ / "out");
        fs::create_symlink(outside_ / "secret.txt", root_ / "data" / "secret.lnk");
    }

    // Both give absolute paths. R("") is the root with a trailing separator, so the root-itself
    // checks also exercise that form.
    std::string R(const std::string& rel) const { return (root_ / rel).string(); }
    std::string O(const std::string& rel) const { return (outside_ / rel).string(); }

    // The declaration order matters: root_ and outside_ are built from dir_, and ops_ from root_.
    // Moving a field above the one it uses would read a path that is not yet constructed.
    test::TempDir dir_;
    fs::path root_ = dir_ / "root";
    fs::path outside_ = dir_ / "outside";
    FileOps ops_{{root_.string()}};
};

// The steps depend on their order. FDEL deletes the copy.fdb that FCOPY made, and RMDIR removes
// the 0002 tree that MKDIR made.
TEST_F(FileOpsTest, WorksInsideTheRoot) {
    EXPECT_TRUE(ops_.Run("FEXIST", R("data/DATA/0001/ACCDAT.FDB"), ""));
    EXPECT_FALSE(ops_.Run("FEXIST", R("data/DATA/0001/NONE.FDB"), ""));
    EXPECT_FALSE(ops_.Run("FEXIST", R("data/DATA/0001"), "")) << "a folder is no file";
    EXPECT_TRUE(ops_.Run("dexist", R("data/DATA"), "")) << "the mode in any case";
    EXPECT_TRUE(ops_.Run("DEXIST", R(""), "")) << "the root itself";
    EXPECT_FALSE(ops_.Run("DEXIST", R("data/DATA/0001/ACCDAT.FDB"), ""));

    // Only FCOPY uses the second path, as its target; every other mode gets "".
    EXPECT_TRUE(ops_.Run("FCOPY", R("data/DATA/0001/ACCDAT.FDB"), R("data/DATA/copy.fdb")));
    EXPECT_EQ(test::ReadAll(root_ / "data/DATA/copy.fdb"), "database");
    Write(root_ / "data/DATA/0001/ACCDAT.FDB", "changed");
    EXPECT_TRUE(ops_.Run("FCOPY", R("data/DATA/0001/ACCDAT.FDB"), R("data/DATA/copy.fdb"))) << "replaces a file";
    EXPECT_EQ(test::ReadAll(root_ / "data/DATA/copy.fdb"), "changed");
    // After two copies into data/DATA, no name there may contain the ".zr_fileop" marker.
    for (const auto& e : fs::directory_iterator(root_ / "data/DATA"))
        EXPECT_EQ(e.path().filename().string().find(".zr_fileop"), std::string::npos) << "temporary file left";
    EXPECT_FALSE(ops_.Run("FCOPY", R("data/DATA/none.fdb"), R("data/DATA/x.fdb")));
    EXPECT_FALSE(ops_.Run("FCOPY", R("data/DATA/copy.fdb"), R("data/NOFOLDER/x.fdb"))) << "no folder is made";
    EXPECT_FALSE(ops_.Run("FCOPY", R("data/DATA/copy.fdb"), R("data/DATA/0001"))) << "a folder is not replaced";

    EXPECT_TRUE(ops_.Run("FDEL", R("data/DATA/copy.fdb"), ""));
    EXPECT_FALSE(fs::exists(root_ / "data/DATA/copy.fdb"));
    EXPECT_FALSE(ops_.Run("FDEL", R("data/DATA/copy.fdb"), ""));
    EXPECT_FALSE(ops_.Run("FDEL", R("data/DATA/0001"), "")) << "FDEL removes no folder";

    // MKDIR makes all missing levels, three here, whereas FCOPY makes no folder for its target.
    EXPECT_TRUE(ops_.Run("MKDIR", R("data/DATA/0002/sub/deeper"), ""));
    EXPECT_TRUE(fs::is_directory(root_ / "data/DATA/0002/sub/deeper"));
    EXPECT_TRUE(ops_.Run("MKDIR", R("data/DATA/0002"), "")) << "true when it exists";
    EXPECT_FALSE(ops_.Run("MKDIR", R("data/DATA/0001/ACCDAT.FDB/x"), "")) << "a file on the way";

    Write(root_ / "data/DATA/0002/sub/file.txt", "x");
    // A folder link inside the tree to be removed points at outside/keep. The next checks require
    // the link to go and outside/keep/inner.txt to survive, so the removal must not descend
    // through the link.
    fs::create_directory_symlink(outside_ / "keep", root_ / "data/DATA/0002/sub/keep.lnk");
    EXPECT_TRUE(ops_.Run("RMDIR", R("data/DATA/0002"), ""));
    EXPECT_FALSE(fs::exists(root_ / "data/DATA/0002"));
    EXPECT_EQ(test::ReadAll(outside_ / "keep/inner.txt"), "inner") << "a link inside is removed, its target kept";
    EXPECT_FALSE(ops_.Run("RMDIR", R("data/DATA/0002"), "")) << "nothing to remove";
    EXPECT_FALSE(ops_.Run("RMDIR", R(""), "")) << "never the root";
    EXPECT_TRUE(fs::exists(root_));

    EXPECT_FALSE(ops_.Run("FMOVE", R("data/DATA/0001/ACCDAT.FDB"), R("data/x"))) << "unknown operation";
}

// Every way out of the root is refused and leaves both sides as they were.
TEST_F(FileOpsTest, RefusesPathsOutOfTheRoot) {
    struct Case {
        const char* what;
        std::string mode, path1, path2;
    };
    // Each way out is tried with each mode, and for FCOPY as both source and target. On POSIX the
    // backslash case names a single entry beside the root, not inside it. root2 shares the root's
    // text as a prefix but is another folder.
    const std::vector<Case> cases = {
        {"outside", "FEXIST", O("secret.txt"), ""},
        {"outside", "DEXIST", O("keep"), ""},
        {"outside", "FDEL", O("secret.txt"), ""},
        {"outside", "MKDIR", O("made"), ""},
        {"outside", "RMDIR", O("keep"), ""},
        {"outside source", "FCOPY", O("secret.txt"), R("data/got.txt")},
        {"outside target", "FCOPY", R("data/DATA/0001/ACCDAT.FDB"), O("planted.txt")},
        {"dot-dot", "FEXIST", R("data/../../outside/secret.txt"), ""},
        {"dot-dot", "DEXIST", R("data/.."), ""},
        {"dot-dot", "FDEL", R("../outside/secret.txt"), ""},
        {"dot-dot", "MKDIR", R("../outside/made"), ""},
        {"dot-dot", "RMDIR", R("../outside/keep"), ""},
        {"dot-dot source", "FCOPY", R("../outside/secret.txt"), R("data/got.txt")},
        {"dot-dot target", "FCOPY", R("data/DATA/0001/ACCDAT.FDB"), R("../outside/planted.txt")},
        {"folder link", "FEXIST", R("out/secret.txt"), ""},
        {"folder link", "DEXIST", R("out/keep"), ""},
        {"folder link", "FDEL", R("out/secret.txt"), ""},
        {"folder link", "MKDIR", R("out/made"), ""},
        {"folder link", "RMDIR", R("out/keep"), ""},
        {"folder link as the folder", "RMDIR", R("out"), ""},
        {"folder link source", "FCOPY", R("out/secret.txt"), R("data/got.txt")},
        {"folder link target", "FCOPY", R("data/DATA/0001/ACCDAT.FDB"), R("out/planted.txt")},
        {"file link", "FEXIST", R("data/secret.lnk"), ""},
        {"file link", "FDEL", R("data/secret.lnk"), ""},
        {"file link source", "FCOPY", R("data/secret.lnk"), R("data/got.txt")},
        {"file link target", "FCOPY", R("data/DATA/0001/ACCDAT.FDB"), R("data/secret.lnk")},
        {"relative", "FEXIST", "data/DATA/0001/ACCDAT.FDB", ""},
        {"backslash", "FEXIST", root_.string() + "\\data\\DATA\\0001\\ACCDAT.FDB", ""},
        {"sibling with the root's name as prefix", "MKDIR", root_.string() + "2/x", ""},
    };
    // The snapshots are taken once, before any case. Every case must refuse, so after each one
    // both sides must still equal this starting state, and a change also shows in every later
    // comparison.
    const auto rootBefore = Snapshot(root_);
    const auto outsideBefore = Snapshot(outside_);
    for (const Case& c : cases) {
        EXPECT_FALSE(ops_.Run(c.mode, c.path1, c.path2)) << c.what << ": " << c.mode << " " << c.path1;
        EXPECT_EQ(Snapshot(root_), rootBefore) << c.what << ": " << c.mode << " " << c.path1;
        EXPECT_EQ(Snapshot(outside_), outsideBefore) << c.what << ": " << c.mode << " " << c.path1;
    }
    // A made root2 would appear in neither snapshot, so it is checked on its own.
    EXPECT_FALSE(fs::exists(dir_ / "root2"));
}

TEST(FileOpsRoots, ReadsTheRootsFile) {
    EXPECT_EQ(ParseRoots("# data roots\n/srv/zaimu/\n\n  /var/lib/zr  \r\n/\nrelative\n/*/x\n/srv/*/TaveloZaimu\n"),
              (std::vector<std::string>{"/srv/zaimu", "/var/lib/zr", "/srv/*/TaveloZaimu"}));
    // A roots file that is missing yields an empty list, not an error.
    EXPECT_TRUE(ReadRoots("/nonexistent/zr_fileop.conf").empty());
}

// A wildcard root covers each folder it matches, and a link it would match
// is not followed.
TEST(FileOpsRoots, WildcardRootsMatchOneFolderName) {
    // set-2 matches the pattern set-* but is a folder link to elsewhere, so elsewhere/f.txt is
    // reachable only through a link.
    test::TempDir dir;
    fs::create_directories(dir / "set-1" / "data");
    fs::create_directories(dir / "elsewhere");
    Write(dir / "elsewhere" / "f.txt", "x");
    fs::create_directory_symlink(dir / "elsewhere", dir / "set-2");
    const FileOps ops({(dir / "set-*").string()});
    EXPECT_TRUE(ops.Run("DEXIST", (dir / "set-1" / "data").string(), ""));
    EXPECT_TRUE(ops.Run("MKDIR", (dir / "set-1" / "data" / "new").string(), ""));
    // A folder matched by the pattern counts as a root itself, so RMDIR refuses it just as it
    // refuses the root.
    EXPECT_FALSE(ops.Run("RMDIR", (dir / "set-1").string(), "")) << "a matched root is a root";
    EXPECT_FALSE(ops.Run("FEXIST", (dir / "set-2" / "f.txt").string(), "")) << "link matched by the pattern";
    EXPECT_FALSE(ops.Run("FEXIST", (dir / "elsewhere" / "f.txt").string(), ""));
    // With an empty root list every path is refused, even an existing folder.
    EXPECT_FALSE(FileOps({}).Run("DEXIST", dir.Path().string(), "")) << "no roots, nothing allowed";
}

}  // namespace
}  // namespace zr::udr
