// The atomic replacement of a file: written through a symbolic link, and the
// temporary files of a killed writer cleared on the next write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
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
        if (c.kept && IsUtf8(c.fs)) EXPECT_EQ(SjisToFsPath(*c.kept).string(), c.fs) << c.fs;
    }
}

}  // namespace
}  // namespace zr::platform
