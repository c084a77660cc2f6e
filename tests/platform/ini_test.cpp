#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "platform/ini.h"
#include "support/temp_dir.h"

using zr::platform::IniFile;
using zr::platform::ReadFileBytes;
using zr::platform::WriteFileAtomic;

TEST(Ini, WindowsSemantics) {
    zr::test::TempDir dir;
    WriteFileAtomic(dir / "a.ini",
                    "; comment\r\n[Main]\r\nKey=first\r\nkey=second\r\n Spaced = value with blanks \r\n"
                    "[Other]\r\nN=42\r\nBad=4x\r\nSigns=+-5\r\nPlus=+5\r\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString("MAIN", "KEY"), "first");  // case-insensitive, first duplicate wins
    EXPECT_EQ(ini.ReadString("main", "Spaced"), "value with blanks");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Other", "N", 0), 42);
    EXPECT_EQ(ini.ReadInteger("Other", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Other", "Signs", 7), 7);  // "+-5" is no number
    EXPECT_EQ(ini.ReadInteger("Other", "Plus", 7), 5);
    EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Key", "key", "Spaced"}));

    ini.WriteString("other", "NEW", "1");
    ini.WriteString("Main", "KEY", "changed");
    ini.EraseSection("Missing");
    EXPECT_EQ(ReadFileBytes(dir / "a.ini"),
              "; comment\r\n[Main]\r\nKey=changed\r\nkey=second\r\nSpaced=value with blanks\r\n"
              "[Other]\r\nN=42\r\nBad=4x\r\nSigns=+-5\r\nPlus=+5\r\nNEW=1\r\n");
    ini.EraseSection("MAIN");
    ini.WriteSection("Third", {"a=1", "b=2"});
    EXPECT_EQ(ReadFileBytes(dir / "a.ini"), "; comment\r\n[Other]\r\nN=42\r\nBad=4x\r\nSigns=+-5\r\nPlus=+5\r\nNEW=1\r\n[Third]\r\na=1\r\nb=2\r\n");
}

TEST(Ini, ShiftJisNamesAreNotFoldedOrCut) {
    zr::test::TempDir dir;
    // "ア" (83 41) and "ヂ" (83 61) differ only in a trail byte that looks
    // like an ASCII letter; "ゾ" (83 5D) has "]" as its trail byte.
    const std::string a = "\x83\x41", dji = "\x83\x61", zo = "\x83\x5D";
    IniFile ini(dir / "s.ini");
    ini.WriteString("[" + zo, a, "1");  // section name "[ゾ" would be cut at a naive "]"
    ini.WriteString("[" + zo, dji, "2");
    EXPECT_EQ(ini.ReadString("[" + zo, a), "1");
    EXPECT_EQ(ini.ReadString("[" + zo, dji), "2");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"[" + zo}));
}

TEST(Ini, MissingFileReadsDefaultsAndWriteCreatesIt) {
    zr::test::TempDir dir;
    IniFile ini(dir / "new.ini");
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_FALSE(ini.SectionExists("S"));
    ini.WriteInteger("S", "K", -5);
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), -5);
}

// Writing what the file already says leaves it alone, bytes and time (the
// file may be one nobody may write); every real change is written.
TEST(Ini, WritesOnlyWhatChanges) {
    namespace fs = std::filesystem;
    zr::test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    // Spelled otherwise than it would be written: LF line ends, blanks, a comment.
    WriteFileAtomic(file, "; settings\n[APPLICATION]\nCONNECT = 0\n[LOCAL]\nUSER=TAVELO\nHOST=a\n");
    const std::string bytes = ReadFileBytes(file);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, old);
    IniFile ini(file);
    ini.WriteInteger("application", "connect", 0);
    ini.WriteString("LOCAL", "USER", "TAVELO");
    ini.WriteSection("LOCAL", {"USER=TAVELO", "HOST=a"});
    ini.EraseSection("SERVER");
    ini.DeleteKey("LOCAL", "PASSWORD");
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(fs::last_write_time(file), old);

    ini.WriteInteger("APPLICATION", "CONNECT", 1);
    EXPECT_NE(fs::last_write_time(file), old);
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "CONNECT", 0), 1);
    EXPECT_EQ(ini.ReadString("LOCAL", "HOST"), "a");
}

TEST(Ini, RefusesWhatWouldNotReadBackAndLeavesTheFile) {
    zr::test::TempDir dir;
    const std::string before = "[S]\r\nK=v\r\n";
    WriteFileAtomic(dir / "r.ini", before);
    IniFile ini(dir / "r.ini");
    struct Case { std::string section, key, value; };
    const Case cases[] = {
        {"S", "", "x"},                // "=x" reads as no key at all
        {"S", "a=b", "x"},             // the key would end at "="
        {"S", " K", "x"},              // blanks around a key are trimmed on reading
        {"S", ";K", "x"},              // a comment
        {"S", "[T]", "x"},             // "[T]=x" is a section header
        {"S", "K", "x\r\n[T]\r\nY=1"}, // a line end would add a section
        {"S", "K\n", "x"},
        {"S\r\n", "K", "x"},
        {"a]b", "K", "x"},             // the section would end at the first "]"
        {"a\x83", "K", "x"},           // "]" would become the second byte of 83 5D
    };
    for (const auto& c : cases) {
        try {
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << c.section << "/" << c.key << " was written";
        } catch (const std::runtime_error& e) {
            // The person is told in words, naming the file.
            EXPECT_NE(std::string(e.what()).find("は書き込めません。"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find((dir / "r.ini").string()), std::string::npos) << e.what();
        }
    }
    // WriteSection refuses before erasing the section it replaces.
    EXPECT_THROW(ini.WriteSection("S", {"Z=1", ";K=x"}), std::runtime_error);
    EXPECT_THROW(ini.WriteSection("S", {"Z=1", "K=x\n[T]"}), std::runtime_error);
    EXPECT_THROW(ini.WriteSection("a]b", {"Z=1"}), std::runtime_error);
    EXPECT_THROW(ini.WriteSection("a]b", {}), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(dir / "r.ini"), before);

    // Blanks around a value are not kept; the rest of the value is.
    ini.WriteString("S", "K", "  a = b\t");
    EXPECT_EQ(ini.ReadString("S", "K"), "a = b");
}
