/*
 * Tests the startup file helpers: folder safety checks, the computer name, delete and rename
 * through ShDelete, copy and move through ShCopyMove, CopyFileTo, and two message builders. The
 * FilesTest fixture gives each test a fresh temporary folder and a recorder that captures every
 * message shown. Tests assert on the files left on disk and on the recorded text, type and
 * buttons. In ShDelete the fourth argument decides whether a failure is shown; ShCopyMove has no
 * such argument.
 */
#include "startup/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "startup/user_messages.h"
#include "platform/messages.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::startup {
namespace {

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;

using Shown = test::MessageRecorder::Entry;

// Records every message and gives each test a fresh temporary folder.
class FilesTest : public testing::Test {
protected:
    // Creates the missing parent folders and writes in binary, so content reaches the file byte
    // for byte; returns the full path for later checks.
    fs::path Write(const fs::path& relative, const std::string& content) {
        const fs::path p = tmp_.Path() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // Reads a whole file as raw bytes; a file that cannot be opened reads as an empty string.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The recorder is declared first, so it exists before any test body runs and collects every
    // message the code under test shows.
    test::MessageRecorder recorder_;
    test::TempDir tmp_;
};

// Refused are empty input, roots, drive roots, and the system folder in any case, with a trailing
// slash or with "." and "..". Accepted are subfolders, a sibling that only shares a prefix, and
// drive-like names that are not a single letter.
TEST(IsSafeFolder, RefusesEmptyRootsAndTheSystemFolder) {
    for (const char* p : {"", "/", "//", "/.", "/tmp/..", "/usr/lib", "/USR/LIB", "/usr/lib/", "/usr/./lib",
                          "/usr/share/../lib", "C:\\", "c:", "z:\\", "Z:", "C:/"}) {
        EXPECT_FALSE(IsSafeFolder(p)) << p;
    }
    for (const char* p : {"C:\\DATA", "/tmp/x", "/usr", "/usr/lib/x", "/usr/lib64", "CC:", "1:"}) {
        EXPECT_TRUE(IsSafeFolder(p)) << p;
    }
    EXPECT_EQ(SystemDirectory(), "/usr/lib");
}

// With mode 2 the given client name is used, and an empty one becomes ANONYMOUS; modes 0 and 1
// ignore it and use the host name.
TEST(ComputerName, ClientNameForHostedDataElseHostName) {
    EXPECT_EQ(ComputerName(2, "OFFICE-7"), "OFFICE-7");
    EXPECT_EQ(ComputerName(2, ""), "ANONYMOUS");
    // Passing one byte less than the buffer keeps a terminating zero even if the host name fills
    // the rest.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(ComputerName(0, "OFFICE-7"), host);
    EXPECT_EQ(ComputerName(1, ""), host);
}

TEST_F(FilesTest, DeleteRemovesAFolderButNotWhatItsLinksPointTo) {
    const fs::path outside = Write("outside/keep.txt", "keep");
    Write("data/a.txt", "a");
    Write("data/sub/b.txt", "b");
    // One link to a folder and one to a file point outside the folder being deleted. Deleting must
    // remove the links themselves, not what they lead to.
    fs::create_directory_symlink(tmp_ / "outside", tmp_ / "data/sub/link");
    fs::create_symlink(outside, tmp_ / "data/filelink");

    EXPECT_TRUE(ShDelete(tmp_ / "data", kShDelete, false, true));
    // symlink_status is used so that a leftover dangling link at this path would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "data")));
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_TRUE(recorder_.entries.empty());
}

TEST_F(FilesTest, DeleteWithAWildcardTakesOnlyMatchingEntries) {
    Write("set/DATA.FDB", "db");
    Write("set/DATA.ini", "ini");
    // The file with no extension is deleted too, so DATA.* matches both DATA and DATA.FDB but not
    // DATA2.FDB.
    Write("set/DATA", "no extension");
    Write("set/DATA2.FDB", "other");
    Write("set/OTHER.FDB", "other");
    EXPECT_TRUE(ShDelete(tmp_ / "set/DATA.*", kShDelete, true, true));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp_ / "set")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DATA2.FDB", "OTHER.FDB"}));
}

TEST_F(FilesTest, DeleteFailureIsShownOnlyWhenAsked) {
    EXPECT_FALSE(ShDelete(tmp_ / "missing", kShDelete, false, false));
    EXPECT_TRUE(recorder_.entries.empty());
    EXPECT_FALSE(ShDelete(tmp_ / "missing", kShDelete, false, true));
    ASSERT_EQ(recorder_.entries.size(), 1u);
    EXPECT_EQ(recorder_.entries[0].type, MsgType::Error);
    // The shown error names the path that failed.
    EXPECT_NE(recorder_.entries[0].text.find((tmp_ / "missing").string()), std::string::npos);
    // A wildcard that matches nothing is a failure as well, not a successful empty delete.
    EXPECT_FALSE(ShDelete(tmp_ / "nothing*", kShDelete, false, false));
}

TEST_F(FilesTest, UnsafePathsAreRefusedWithTheMessage) {
    EXPECT_FALSE(ShDelete("/", kShDelete, false, false));
    // A rename is refused by the same drive-root check, and the message names the source in angle
    // brackets.
    EXPECT_FALSE(ShDelete("C:", kShRename, false, false, "D:"));
    EXPECT_FALSE(ShCopyMove(tmp_.Path(), "C:\\", kShCopy));
    // A wildcard is judged by the folder it searches too.
    EXPECT_FALSE(ShCopyMove("/usr/lib/zr-no-such-*", tmp_ / "x", kShCopy));
    ASSERT_EQ(recorder_.entries.size(), 4u);
    EXPECT_EQ(recorder_.entries[0].text, "ルート・システムディレクトリは、削除できません。</> \r");
    EXPECT_EQ(recorder_.entries[1].text, "ルート・システムディレクトリは、変更できません。<C:> \r");
    EXPECT_EQ(recorder_.entries[2].text,
              "指定ディレクトリ[" + tmp_.Path().string() + "->C:\\]の複写・移動はできません。 \r");
    EXPECT_EQ(recorder_.entries[3].text, "指定ディレクトリ[/usr/lib/zr-no-such-*->" + (tmp_ / "x").string() +
                                             "]の複写・移動はできません。 \r");
    for (const Shown& s : recorder_.entries) {
        EXPECT_EQ(s.type, MsgType::Error);
        EXPECT_EQ(s.buttons, MsgButtons::Ok);
    }
    // A refused copy must not create the target folder either.
    EXPECT_FALSE(fs::exists(tmp_ / "x"));
}

TEST_F(FilesTest, RenameToANewNameInTheSameFolder) {
    Write("old/f.txt", "f");
    Write("taken/g.txt", "g");
    // A bare new name is taken inside the folder the source is in.
    EXPECT_TRUE(ShDelete(tmp_ / "old", kShRename, false, true, "new"));
    EXPECT_EQ(Read(tmp_ / "new/f.txt"), "f");
    // Renaming onto an existing folder fails and leaves both folders and their files untouched.
    EXPECT_FALSE(ShDelete(tmp_ / "new", kShRename, false, false, tmp_ / "taken"));
    EXPECT_EQ(Read(tmp_ / "new/f.txt"), "f");
    EXPECT_EQ(Read(tmp_ / "taken/g.txt"), "g");
    EXPECT_FALSE(ShDelete(tmp_ / "new", kShRename, false, false));  // no new name
    // Operation code 2 is neither delete nor rename and fails silently, like a rename with no new
    // name.
    EXPECT_FALSE(ShDelete(tmp_ / "new", 2, false, false, "x"));     // not a delete or rename
    EXPECT_TRUE(fs::exists(tmp_ / "new/f.txt"));
    EXPECT_TRUE(recorder_.entries.empty());
}

TEST_F(FilesTest, CopyDataSetFilesIntoANewFolderReplacingOldCopies) {
    Write("shared/DATA.FDB", "new db");
    Write("shared/DATA.ini", "new ini");
    Write("shared/OTHER.txt", "other");
    Write("local/DATA.FDB", "old db");
    // Only files matching DATA.* are copied, and the existing DATA.FDB is overwritten. The source
    // files stay in place.
    EXPECT_TRUE(ShCopyMove(tmp_ / "shared/DATA.*", tmp_ / "local", kShCopy));
    EXPECT_EQ(Read(tmp_ / "local/DATA.FDB"), "new db");
    EXPECT_EQ(Read(tmp_ / "local/DATA.ini"), "new ini");
    EXPECT_FALSE(fs::exists(tmp_ / "local/OTHER.txt"));
    EXPECT_TRUE(fs::exists(tmp_ / "shared/DATA.FDB"));

    // A missing destination is created with all its parent folders before the matching files are
    // copied in.
    EXPECT_TRUE(ShCopyMove(tmp_ / "shared/DATA.*", tmp_ / "fresh/deeper", kShCopy));
    EXPECT_EQ(Read(tmp_ / "fresh/deeper/DATA.ini"), "new ini");
    EXPECT_TRUE(recorder_.entries.empty());
}

TEST_F(FilesTest, CopyAndMoveOfSingleEntries) {
    Write("src/tree/a.txt", "a");
    Write("src/tree/sub/b.txt", "b");
    Write("dest/existing.txt", "e");
    // Into an existing folder the entry keeps its name.
    EXPECT_TRUE(ShCopyMove(tmp_ / "src/tree", tmp_ / "dest", kShCopy));
    EXPECT_EQ(Read(tmp_ / "dest/tree/sub/b.txt"), "b");
    // Onto a missing path the entry takes that name.
    EXPECT_TRUE(ShCopyMove(tmp_ / "src/tree/a.txt", tmp_ / "renamed/a2.txt", kShCopy));
    EXPECT_EQ(Read(tmp_ / "renamed/a2.txt"), "a");
    // A move into a folder that already holds a folder of that name merges.
    Write("src/tree/sub/c.txt", "c");
    // The move adds c.txt beside the files already copied and removes the source tree; unrelated
    // files in dest remain.
    EXPECT_TRUE(ShCopyMove(tmp_ / "src/tree", tmp_ / "dest", kShMove));
    EXPECT_FALSE(fs::exists(tmp_ / "src/tree"));
    EXPECT_EQ(Read(tmp_ / "dest/tree/sub/c.txt"), "c");
    EXPECT_EQ(Read(tmp_ / "dest/existing.txt"), "e");
    EXPECT_TRUE(recorder_.entries.empty());
    // An unknown operation code fails without showing anything, unlike the failures in the next
    // test.
    EXPECT_FALSE(ShCopyMove(tmp_ / "dest", tmp_ / "x", 3));
    EXPECT_TRUE(recorder_.entries.empty());
}

TEST_F(FilesTest, CopyIntoItselfOrFromNothingFailsVisibly) {
    Write("tree/a.txt", "a");
    // Copying a folder into its own subfolder is refused before anything is made inside it.
    EXPECT_FALSE(ShCopyMove(tmp_ / "tree", tmp_ / "tree/inner", kShCopy));
    EXPECT_FALSE(fs::exists(tmp_ / "tree/inner/tree"));
    // A move whose wildcard matches nothing fails; this and the copy above each show one error.
    EXPECT_FALSE(ShCopyMove(tmp_ / "missing.*", tmp_ / "out", kShMove));
    ASSERT_EQ(recorder_.entries.size(), 2u);
    for (const Shown& s : recorder_.entries) EXPECT_EQ(s.type, MsgType::Error);
}

TEST_F(FilesTest, CopyFileToReplacesTheTarget) {
    const fs::path src = Write("a.txt", "new");
    const fs::path dst = Write("b.txt", "old content");
    EXPECT_TRUE(CopyFileTo(src, dst));
    EXPECT_EQ(Read(dst), "new");
    EXPECT_FALSE(CopyFileTo(tmp_ / "missing", dst));
    // A folder as the source, a missing source and a missing target folder all fail. The earlier
    // target content survives each failure, and none of them shows a message.
    EXPECT_FALSE(CopyFileTo(tmp_.Path(), tmp_ / "c"));
    EXPECT_FALSE(CopyFileTo(src, tmp_ / "no/such/folder/x"));
    EXPECT_EQ(Read(dst), "new");
    EXPECT_TRUE(recorder_.entries.empty());
}

TEST_F(FilesTest, ErrorDetailFollowsTheMessage) {
    ShowErrorDetail("読めません。", "code 5", MsgType::Warning);
    ShowErrorDetail("only", "", MsgType::Information);
    // An empty message with a detail still shows the heading and the detail. Both empty, in the
    // next call, shows nothing, which is why only three entries are recorded.
    ShowErrorDetail("", "only detail", MsgType::Error);
    ShowErrorDetail("", "", MsgType::Error);
    ASSERT_EQ(recorder_.entries.size(), 3u);
    // The detail follows the message after two line breaks and a heading line; buttons are always
    // Ok.
    EXPECT_EQ(recorder_.entries[0].text, "読めません。\r\r[詳細情報]\rcode 5");
    EXPECT_EQ(recorder_.entries[0].type, MsgType::Warning);
    EXPECT_EQ(recorder_.entries[1].text, "only");
    EXPECT_EQ(recorder_.entries[1].type, MsgType::Information);
    EXPECT_EQ(recorder_.entries[2].text, "\r\r[詳細情報]\ronly detail");
    for (const Shown& s : recorder_.entries) EXPECT_EQ(s.buttons, MsgButtons::Ok);
}

TEST_F(FilesTest, CommaMessageShowsOneLinePerPart) {
    // Text from // on is dropped, commas become line breaks, and the empty part between two commas
    // gives an empty line. Every part, the last included, ends with \r.
    ShowCommaMessage("一行目,二行目,,四行目//memo", MsgType::Warning);
    std::string many;
    for (int i = 0; i < 60; ++i) many += std::to_string(i) + ",";
    ShowCommaMessage(many, MsgType::Error);
    // An empty string shows no message at all.
    ShowCommaMessage("", MsgType::Error);
    ASSERT_EQ(recorder_.entries.size(), 2u);
    EXPECT_EQ(recorder_.entries[0].text, "一行目\r二行目\r\r四行目\r");
    EXPECT_EQ(recorder_.entries[0].type, MsgType::Warning);
    EXPECT_EQ(recorder_.entries[0].buttons, MsgButtons::Ok);
    // Every part is shown, however many there are.
    EXPECT_EQ(std::count(recorder_.entries[1].text.begin(), recorder_.entries[1].text.end(), '\r'), 61);
    EXPECT_EQ(recorder_.entries[1].text.substr(0, 5), "0\r1\r2");
}

}  // namespace
}  // namespace zr::startup
