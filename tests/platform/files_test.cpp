// The atomic replacement of a file: written through a symbolic link, and the
// temporary files of a killed writer cleared on the next write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "support/temp_dir.h"

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The hidden temporary files ".NAME.*" in the folder.
std::vector<std::string> Temporaries(const fs::path& dir, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("." + name + ".", 0) == 0) found.push_back(n);
    }
    return found;
}

TEST(WriteFileAtomic, WritesThroughASymbolicLinkKeepingTheTargetsPermissions) {
    test::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    const fs::path target = dir / "real" / "out.xml";
    Put(target, "previous");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir / "links" / "out.xml";
    fs::create_symlink("../real/out.xml", link);

    WriteFileAtomic(link, "new content");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), "new content");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Temporaries(dir / "real", "out.xml").empty());
    EXPECT_TRUE(Temporaries(dir / "links", "out.xml").empty());

    // A link to a file not there yet creates that file and stays a link.
    const fs::path dangling = dir / "links" / "later.xml";
    fs::create_symlink(dir / "real" / "later.xml", dangling);
    WriteFileAtomic(dangling, "first");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFileBytes(dir / "real" / "later.xml"), "first");
}

// Leftovers of a killed writer go on the next write of the same file; a
// temporary file still in use, a fresh one, and anything not of the exact
// naming pattern stay. Settings files are written the same way.
TEST(WriteFileAtomic, RemovesOnlyTheStaleTemporariesOfTheFile) {
    struct Case {
        const char* file;
        void (*write)(const fs::path&);
    } cases[] = {
        {"out.xml", [](const fs::path& f) { WriteFileAtomic(f, "<?xml?>"); }},
        {"Zeltor.ini", [](const fs::path& f) { IniFile(f).WriteString("DATA", "FILE", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        const std::string name = c.file;
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        auto leftover = [&](const std::string& n, bool aged) {
            Put(dir / n, "partial");
            if (aged) fs::last_write_time(dir / n, old);
        };
        leftover("." + name + ".a1B2c3", true);   // stale: goes
        leftover("." + name + ".Zz9Yy8", true);   // stale: goes
        leftover("." + name + ".fresh1", false);  // younger than this process: stays
        leftover("." + name + ".locked", true);   // locked by a writer at work: stays
        leftover("." + name + ".abc", true);      // not six characters: stays
        leftover("." + name + ".abc-12", true);   // not letters and digits: stays
        leftover(name + ".a1B2c3", true);         // not hidden: stays
        leftover(".other.xml.a1B2c3", true);      // another file's: stays
        const int held = open((dir / ("." + name + ".locked")).c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);

        c.write(dir / name);
        close(held);

        EXPECT_FALSE(fs::exists(dir / ("." + name + ".a1B2c3")));
        EXPECT_FALSE(fs::exists(dir / ("." + name + ".Zz9Yy8")));
        for (const std::string& kept : {"." + name + ".fresh1", "." + name + ".locked", "." + name + ".abc",
                                        "." + name + ".abc-12", name + ".a1B2c3", std::string(".other.xml.a1B2c3")})
            EXPECT_EQ(ReadFileBytes(dir / kept), "partial") << kept;
    }
}

// The test hook that stands for a full disk: the write fails, the previous
// file stays and no temporary file is left.
TEST(WriteFileAtomic, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
    test::TempDir dir;
    const fs::path file = dir / "out.xml";
    Put(file, "previous");
    test::ScopedEnv limit("ZR_TEST_WRITE_LIMIT", "out.xml:3");
    try {
        WriteFileAtomic(file, "a longer new content");
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ディスクの空き容量が足りません"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(file), "previous");
    EXPECT_TRUE(Temporaries(dir.Path(), "out.xml").empty());
    // Other files are written as ever.
    WriteFileAtomic(dir / "other.xml", "a longer new content");
    EXPECT_EQ(ReadFileBytes(dir / "other.xml"), "a longer new content");
}

// Another user's account for files and links that must not be trusted.
constexpr uid_t kNobody = 65534;

// Root's tests: only root can make a link or a file another user's.
#define ZR_REQUIRE_ROOT()                                                       \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user"

struct stat Lstat(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

// A link or a file another user planted in a sticky folder everyone may write
// into is neither followed nor replaced, wherever on the way it is, and what
// it points to stays as it was. Links of this user and of the folder's owner
// are followed there, as the kernel follows them.
TEST(WriteFileAtomic, APlantedLinkOrFileInASharedStickyFolderIsRefused) {
    ZR_REQUIRE_ROOT();
    test::TempDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directories(dir / "private");
    const fs::path secret = dir / "private" / "secret";
    Put(secret, "root's own");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const auto planted = [](const fs::path& to, const fs::path& link) {
        fs::create_symlink(to, link);
        EXPECT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
    };
    planted(secret, shared / "out.xml");                 // the link at the end
    planted(dir / "private", shared / "folder");         // a link standing for a folder on the way
    planted(secret, shared / "second");                  // the second link of a chain
    fs::create_symlink(shared / "second", shared / "first");  // this user's, and followed
    Put(shared / "theirs.xml", "another user's file");
    ASSERT_EQ(chown((shared / "theirs.xml").c_str(), kNobody, kNobody), 0);

    struct Case {
        fs::path written, refused;
    } cases[] = {
        {shared / "out.xml", shared / "out.xml"},
        {shared / "folder" / "secret", shared / "folder"},
        {shared / "first", shared / "second"},
        {shared / "theirs.xml", shared / "theirs.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.string());
        EXPECT_EQ(UntrustedOnTheWay(c.written), c.refused);
        try {
            WriteFileAtomic(c.written, "the export");
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("共有フォルダにほかのユーザーが作成した"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ReadFileBytes(secret), "root's own");
    EXPECT_EQ(Lstat(secret).st_uid, 0u);
    EXPECT_EQ(ReadFileBytes(shared / "theirs.xml"), "another user's file");
    for (const char* link : {"out.xml", "folder", "second", "first"}) EXPECT_TRUE(fs::is_symlink(shared / link)) << link;
    EXPECT_TRUE(Temporaries(shared, "out.xml").empty());
    EXPECT_TRUE(Temporaries(dir / "private", "secret").empty());

    // This user's link in the shared folder is followed; so is another
    // user's in a folder that is not shared, or in a shared one of theirs.
    fs::create_symlink(secret, shared / "mine.xml");
    EXPECT_TRUE(UntrustedOnTheWay(shared / "mine.xml").empty());
    WriteFileAtomic(shared / "mine.xml", "through my link");
    EXPECT_EQ(ReadFileBytes(secret), "through my link");
    planted(secret, dir / "private" / "link");
    WriteFileAtomic(dir / "private" / "link", "through a private folder");
    EXPECT_EQ(ReadFileBytes(secret), "through a private folder");
    ASSERT_EQ(chown(shared.c_str(), kNobody, kNobody), 0);
    WriteFileAtomic(shared / "out.xml", "through the folder owner's link");
    EXPECT_EQ(ReadFileBytes(secret), "through the folder owner's link");
}

// The replaced file keeps its owner and group along with its permissions,
// also when the writer is root; a new file is the writer's.
TEST(WriteFileAtomic, TheReplacedFileKeepsItsOwnerAndGroup) {
    ZR_REQUIRE_ROOT();
    test::TempDir dir;
    const fs::path file = dir / "out.xml";
    Put(file, "previous");
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    fs::create_symlink(file, dir / "link.xml");
    for (const fs::path& written : {file, dir / "link.xml"}) {
        WriteFileAtomic(written, "new content");
        const struct stat st = Lstat(file);
        EXPECT_EQ(ReadFileBytes(file), "new content");
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNobody);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    WriteFileAtomic(dir / "new.xml", "new");
    EXPECT_EQ(Lstat(dir / "new.xml").st_uid, geteuid());
}

// Names up to the longest a folder entry may have are written, with their
// temporary name cut short; a killed writer's temporary file of such a name
// is still recognised and removed by the next write of that name, and not by
// the write of another long name that begins the same way.
TEST(WriteFileAtomic, NamesUpToTheLongestAllowedAreWrittenAndTheirLeftoversCleared) {
    test::TempDir dir;
    const std::string beginning(240, 'a');
    const std::string name = beginning + std::string(15, 'b');  // 255 bytes
    const std::string sibling = beginning + std::string(15, 'c');
    for (const std::string& n : {name, sibling, std::string(247, 'd'), std::string(248, 'e')}) {
        WriteFileAtomic(dir / n, "long");
        EXPECT_EQ(ReadFileBytes(dir / n), "long") << n.size();
    }

    // A writer killed before its rename leaves its temporary file.
    const auto hidden = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().filename().string()[0] == '.') found.push_back(e.path().filename().string());
        return found;
    };
    ASSERT_TRUE(hidden().empty());
    const pid_t writer = fork();
    if (writer == 0) {
        setenv("ZR_TEST_PAUSE_BEFORE_RENAME", (name + ":60000").c_str(), 1);
        try {
            WriteFileAtomic(dir / name, "never renamed");
        } catch (...) {
            // The child is only there to leave its temporary file behind; it
            // ends with _exit, never by unwinding into the test runner.
        }
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hidden().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    const std::vector<std::string> left = hidden();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LE(left[0].size(), 255u);
    fs::last_write_time(dir / left[0], fs::file_time_type::clock::now() - std::chrono::hours(1));

    WriteFileAtomic(dir / sibling, "the other name");
    EXPECT_EQ(hidden(), left);
    WriteFileAtomic(dir / name, "again");
    EXPECT_TRUE(hidden().empty());
    EXPECT_EQ(ReadFileBytes(dir / name), "again");
}

// A file that cannot be read is told in words with its reason, whatever
// stands in its place.
TEST(ReadFileBytes, AFailureNamesTheFileAndTheReason) {
    test::TempDir dir;
    fs::create_directories(dir / "settings.ini");
    for (const fs::path& p : {dir / "settings.ini", dir / "missing.ini"}) {
        try {
            ReadFileBytes(p);
            ADD_FAILURE() << p << " was read";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(p.string() + " を読めません（"), std::string::npos) << what;
            EXPECT_EQ(what.find("basic_filebuf"), std::string::npos) << what;
        }
    }
    Put(dir / "a.ini", std::string(100000, 'x'));
    EXPECT_EQ(ReadFileBytes(dir / "a.ini"), std::string(100000, 'x'));
}

// A stored Shift_JIS path becomes the file system's UTF-8 name; a folder that
// exists only under its raw Shift_JIS bytes is found under those, part by
// part. "ソ" is 0x83 0x5C: its second byte is a backslash.
TEST(SjisToFsPath, ConvertsEachPartAndFindsRawShiftJisFolders) {
    test::TempDir dir;
    const std::string base = dir.Path().string();
    const std::string dataSjis = "\x83\x66\x81\x5B\x83\x5E";  // データ
    const std::string hyoSoSjis = "\x95\x5C\x83\x5C";         // 表ソ
    const std::string dataUtf8 = "データ", hyoSoUtf8 = "表ソ";

    // Nothing on disk: the UTF-8 form; ASCII parts and the separators as they are.
    EXPECT_EQ(SjisToFsPath(base + "/" + dataSjis + "/" + hyoSoSjis + "/ACCDAT.FDB").string(),
              base + "/" + dataUtf8 + "/" + hyoSoUtf8 + "/ACCDAT.FDB");
    EXPECT_EQ(SjisToFsPath("relative/DATA/0001").string(), "relative/DATA/0001");
    EXPECT_EQ(SjisToFsPath("").string(), "");

    // A UTF-8 data root holding a data-set folder copied with its raw name.
    fs::create_directories(dir / dataUtf8 / hyoSoSjis);
    EXPECT_EQ(SjisToFsPath(base + "/" + dataSjis + "/" + hyoSoSjis + "/ACCDAT.FDB").string(),
              base + "/" + dataUtf8 + "/" + hyoSoSjis + "/ACCDAT.FDB");
    // Where both exist the UTF-8 name wins.
    fs::create_directories(dir / dataUtf8 / hyoSoUtf8);
    EXPECT_EQ(SjisToFsPath(base + "/" + dataSjis + "/" + hyoSoSjis).string(), base + "/" + dataUtf8 + "/" + hyoSoUtf8);

    // A path an older version kept in the file system's form (UTF-8 bytes in
    // a Shift_JIS setting) still finds its folder.
    EXPECT_EQ(SjisToFsPath(base + "/" + dataUtf8 + "/" + hyoSoUtf8).string(), base + "/" + dataUtf8 + "/" + hyoSoUtf8);
}

TEST(FsPathToSjis, KeepsWhatShiftJisCanHoldAndRefusesTheRest) {
    const struct {
        std::string fs;
        std::optional<std::string> kept;
    } cases[] = {
        {"/home/u/DATA/0001", "/home/u/DATA/0001"},
        {"/home/u/データ/表ソ", "/home/u/\x83\x66\x81\x5B\x83\x5E/\x95\x5C\x83\x5C"},
        {"/home/u/①～髙", "/home/u/\x87\x40\x81\x60\xFB\xFC"},
        // A raw Shift_JIS name on disk is kept as it is.
        {"/home/u/\x95\x5C\x83\x5C/x", "/home/u/\x95\x5C\x83\x5C/x"},
        // Characters without a code page 932 form, and bytes of neither kind.
        {"/home/u/caf\xC3\xA9", std::nullopt},
        {"/home/u/\xF0\x9F\x93\x81", std::nullopt},
        {"/home/u/\xFF\xFE", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FsPathToSjis(c.fs), c.kept) << c.fs;
        // Back again, nothing being on disk: the UTF-8 name.
        if (c.kept && IsUtf8(c.fs)) {
            EXPECT_EQ(SjisToFsPath(*c.kept).string(), c.fs) << c.fs;
        }
    }
}

}  // namespace
}  // namespace zr::platform
