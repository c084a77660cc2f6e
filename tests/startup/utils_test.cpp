/*
 * Tests for the startup helpers: path delimiters, folder creation and listing, file sizes, special
 * and temp folders, the writable-folder check, INI and registry-file access, DPI scaling, grey
 * colours, flag bits, text helpers and TBufFileStream. The UtilsFolders fixture points HOME and
 * the XDG variables at a temp folder, so folder lookups resolve there. A MessageRecorder answers
 * message boxes and records them. The BufFileStream fixture writes a known 5000-byte file that
 * each stream test reads back.
 */
#include "startup/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>

#include "core/buf_file_stream.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::startup {

using core::FileOpenMode;
using core::SeekOrigin;
using core::TBufFileStream;

namespace {

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;
using platform::Sjis;

// Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the statement, so
// the bytes are on disk before the next line reads them.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty path stays empty both ways rather than becoming "/".
TEST(UtilsPaths, TrailingDelimiters) {
    EXPECT_EQ(IncludeTrailingDelimiter("/a/b"), "/a/b/");
    EXPECT_EQ(IncludeTrailingDelimiter("/a/b/"), "/a/b/");
    EXPECT_EQ(IncludeTrailingDelimiter(""), "");
    EXPECT_EQ(ExcludeTrailingDelimiter("/a/b/"), "/a/b");
    EXPECT_EQ(ExcludeTrailingDelimiter("/a/b"), "/a/b");
    EXPECT_EQ(ExcludeTrailingDelimiter(""), "");
}

// EnsureFolder creates every missing level of a/b/c and also returns true when the folder already
// exists.
TEST(UtilsPaths, EnsureFolderCreatesMissingParents) {
    test::TempDir tmp;
    const std::string nested = (tmp / "a/b/c").string();
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(EnsureFolder(nested));  // already there

    WriteFile(tmp / "file", "x");
    // "file" is a regular file, so no folder can be created below it.
    EXPECT_FALSE(EnsureFolder((tmp / "file/sub").string()));
    EXPECT_FALSE(EnsureFolder(""));
}

// "b" is created before "a", yet the listing is sorted. With true only names come back; with false
// the full paths are joined without doubling the base's trailing "/".
TEST(UtilsPaths, SubFoldersFilesAndSizes) {
    test::TempDir tmp;
    fs::create_directories(tmp / "b");
    fs::create_directories(tmp / "a");
    WriteFile(tmp / "c.txt", "12345");
    const std::string base = tmp.Path().string();

    EXPECT_EQ(SubFolders(base, true), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SubFolders(base + "/", false), (std::vector<std::string>{base + "/a", base + "/b"}));
    EXPECT_TRUE(SubFolders(base + "/missing", true).empty());

    // Three outcomes: the byte count, 0 for a missing file, and -1 for a folder.
    EXPECT_EQ(FileSizeOf(base + "/c.txt"), 5);
    EXPECT_EQ(FileSizeOf(base + "/missing.txt"), 0);
    EXPECT_EQ(FileSizeOf(base + "/a"), -1);

    // An existing path comes back unchanged; a missing file raises EConvertError instead.
    EXPECT_EQ(ShortPathName(base + "/c.txt"), base + "/c.txt");
    try {
        ShortPathName(base + "/missing.txt");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "ファイルが見つかりません。");
    }

    // AppendText adds no line end of its own and fails when the folder does not exist.
    EXPECT_TRUE(AppendText(base + "/log.txt", "one\r\n"));
    EXPECT_TRUE(AppendText(base + "/log.txt", "two"));
    EXPECT_EQ(ReadFile(tmp / "log.txt"), "one\r\ntwo");
    EXPECT_FALSE(AppendText(base + "/missing/log.txt", "x"));

    EXPECT_EQ(UniversalPath("/mnt/share/data/001"), "/mnt/share/data/001");
}

// A home folder with its own XDG user folders, set only for the test.
class UtilsFolders : public ::testing::Test {
protected:
    // user-dirs.dirs maps the desktop and documents folders to their own names, with $HOME
    // expanded. The data and common folders end in "/" to check that it is dropped. TEMP is unset
    // so TempFolder starts from its fallback.
    void SetUp() override {
        home_ = tmp_.Path().string();
        fs::create_directories(tmp_ / "Schreibtisch");
        fs::create_directories(tmp_ / "Dokumente");
        fs::create_directories(tmp_ / "config");
        WriteFile(tmp_ / "config/user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        env_.Set("HOME", home_);
        env_.Set("XDG_CONFIG_HOME", (tmp_ / "config").string());
        env_.Set("XDG_DATA_HOME", home_ + "/data/");
        env_.Set("ZR_COMMON_APPDATA", home_ + "/common/");
        env_.Unset("TEMP");
    }

    test::TempDir tmp_;
    test::ScopedEnv env_;
    std::string home_;
};

// Folder keys match case-insensitively, and an unknown key falls back to the program folder.
// AppDataFolder(true) reads ZR_COMMON_APPDATA and false reads XDG_DATA_HOME.
TEST_F(UtilsFolders, SpecialFoldersComeWithoutTrailingDelimiter) {
    const std::string program = ExcludeTrailingDelimiter(platform::ProgramFolder().string());
    EXPECT_EQ(SpecialFolder("DESKTOP"), home_ + "/Schreibtisch");
    EXPECT_EQ(SpecialFolder("desktop"), home_ + "/Schreibtisch");
    EXPECT_EQ(SpecialFolder("MyDocument"), home_ + "/Dokumente");
    EXPECT_EQ(SpecialFolder("other"), program);
    EXPECT_EQ(MyDocumentsFolder(), home_ + "/Dokumente");
    EXPECT_EQ(AppDataFolder(true), home_ + "/common");
    EXPECT_EQ(AppDataFolder(false), home_ + "/data");
    EXPECT_EQ(SystemDirectoryPath(), "/usr/lib");
}

// TEMP is taken only when it names an existing folder, and it comes back without its trailing
// delimiter.
TEST_F(UtilsFolders, TempFolderOnlyWhenTheFolderExists) {
    EXPECT_EQ(TempFolder("/fallback"), "/fallback");
    env_.Set("TEMP", home_ + "/missing");
    EXPECT_EQ(TempFolder("/fallback"), "/fallback");
    env_.Set("TEMP", home_ + "/Dokumente/");
    EXPECT_EQ(TempFolder("/fallback"), home_ + "/Dokumente");
}

// A question is asked only when uacOn is set and the folder resolves to the root ("/tmp/.."
// counts). Yes swaps in the documents folder and returns true; No leaves the folder and returns
// false. A non-root folder gets a trailing delimiter and no question.
TEST_F(UtilsFolders, SavingInTheRootAsksForTheDocumentsFolderWhenUacIsOn) {
    const std::string docs = home_ + "/Dokumente/";
    struct Case {
        std::string folder;
        bool uacOn;
        MsgResult answer;
        bool asked, result;
        std::string after;
    } cases[] = {
        {"/", true, MsgResult::No, true, false, "/"},
        {"/", true, MsgResult::Yes, true, true, docs},
        {"/tmp/..", true, MsgResult::Yes, true, true, docs},
        {"/", false, MsgResult::No, false, true, "/"},
        {"/tmp", true, MsgResult::No, false, true, "/tmp/"},
    };
    for (Case& c : cases) {
        // A fresh recorder per case starts the entry count at zero and answers with that case's
        // reply.
        test::MessageRecorder recorder(c.answer);
        std::string folder = c.folder;
        EXPECT_EQ(CheckWritableFolder(folder, c.uacOn), c.result) << c.folder;
        EXPECT_EQ(folder, c.after) << c.folder;
        // ASSERT stops the case before entries[0] is read when nothing was recorded.
        ASSERT_EQ(recorder.entries.size(), c.asked ? 1u : 0u) << c.folder;
        if (c.asked) {
            EXPECT_EQ(recorder.entries[0].type, MsgType::Warning);
            EXPECT_EQ(recorder.entries[0].buttons, MsgButtons::YesNo);
            EXPECT_NE(recorder.entries[0].text.find("アクセス許可がありません"), std::string::npos);
        }
    }
}

// The file name is split off, its folder checked, and the name rejoined to the folder chosen.
TEST_F(UtilsFolders, CheckWritableFileRejoinsTheFileName) {
    test::MessageRecorder recorder(MsgResult::Yes);
    std::string file = "/out.xml";
    EXPECT_TRUE(CheckWritableFile(file, true));
    EXPECT_EQ(file, home_ + "/Dokumente/out.xml");

    // Only the reply changes; the first entry stays recorded, so the total below counts both root
    // questions.
    recorder.Answer(MsgResult::No);
    file = "/out.xml";
    EXPECT_FALSE(CheckWritableFile(file, true));
    EXPECT_EQ(file, "/out.xml");

    file = "/tmp/x/out.xml";
    EXPECT_TRUE(CheckWritableFile(file, true));
    EXPECT_EQ(file, "/tmp/x/out.xml");
    EXPECT_EQ(recorder.entries.size(), 2u);
}

// Arguments run file, section, delete flag, value, key. Sections match case-insensitively, and
// lines come back as "KEY=value\r\n" in writing order.
TEST(UtilsIni, SectionsValuesAndLines) {
    test::TempDir tmp;
    const std::string file = (tmp / "status.ini").string();
    const std::string name = Sjis("ソ表");  // 0x83 0x5C: a trail byte that is "\"
    WriteIniValue(file, "DATASTS", false, "1", "STATUS");
    WriteIniValue(file, "DATASTS", false, "7", "OPCODE");
    WriteIniValue(file, "DATASTS", false, name, "OPERATOR");
    EXPECT_EQ(ReadIniSection(file, "datasts"), "STATUS=1\r\nOPCODE=7\r\nOPERATOR=" + name + "\r\n");

    // With the delete flag set, OPCODE is removed and the empty value is not written.
    WriteIniValue(file, "DATASTS", true, "", "OPCODE");
    const std::string text = ReadIniSection(file, "DATASTS");
    EXPECT_EQ(text, "STATUS=1\r\nOPERATOR=" + name + "\r\n");
    // ValueLineOf matches the key case-insensitively and returns the line without its end.
    // "STATUS2" and a bare "STATUS" line are skipped.
    EXPECT_EQ(ValueLineOf(text, "operator"), "OPERATOR=" + name);
    EXPECT_EQ(ValueLineOf(text, "OPCODE"), "");
    EXPECT_EQ(ValueLineOf("STATUS2=5\nSTATUS\nSTATUS=3\n", "STATUS"), "STATUS=3");
    EXPECT_EQ(ReadIniSection(file, "NONE"), "");

    // A section read as text can be written back whole, replacing the old one.
    WriteIniSection(file, "DATAINFO", "CODE=1\r\n\r\nNENDO=2024\nKANA=" + name);
    // The whole section is replaced. Blank lines are dropped, lone "\n" becomes "\r\n", and the
    // unterminated last line gets one.
    WriteIniSection(file, "DATASTS", "STATUS=2\r\n");
    EXPECT_EQ(ReadIniSection(file, "DATAINFO"), "CODE=1\r\nNENDO=2024\r\nKANA=" + name + "\r\n");
    EXPECT_EQ(ReadIniSection(file, "DATASTS"), "STATUS=2\r\n");
}

// ZR_REGISTRY names an INI file whose sections are key paths. A leading backslash and letter case
// are ignored, and a missing key or value gives "".
TEST(UtilsIni, RegistryValuesReadFromTheRegistryFile) {
    test::TempDir tmp;
    WriteFile(tmp / "registry.ini", "[SOFTWARE\\Maker\\Product09]\r\nProduct=Tavelo\r\nVersion=9.0.0\r\n");
    test::ScopedEnv env("ZR_REGISTRY", (tmp / "registry.ini").string());
    EXPECT_EQ(ReadRegistryValue("\\SOFTWARE\\Maker\\Product09", "Version"), "9.0.0");
    EXPECT_EQ(ReadRegistryValue("software\\maker\\product09", "Product"), "Tavelo");
    EXPECT_EQ(ReadRegistryValue("SOFTWARE\\Maker\\Product09", "Missing"), "");
    EXPECT_EQ(ReadRegistryValue("SOFTWARE\\Other", "Version"), "");
}

// The value is multiplied by the first DPI and divided by the second, truncating toward zero; a
// zero divisor returns the value unchanged.
TEST(UtilsDisplay, DpiGreysAndFlags) {
    EXPECT_EQ(ScaleByDpi(100, 96, 96), 100);
    EXPECT_EQ(ScaleByDpi(100, 96, 144), 66);  // 66.67 truncated
    EXPECT_EQ(ScaleByDpi(-100, 96, 144), -66);
    EXPECT_EQ(ScaleByDpi(100, 144, 96), 150);
    EXPECT_EQ(ScaleByDpi(100, 96, 0), 100);

    // The three colour bytes are averaged, rounded to nearest and repeated in each channel;
    // negative values take a fixed mid grey.
    EXPECT_EQ(GrayOf(0xFFFFFF), 0xFFFFFF);
    EXPECT_EQ(GrayOf(0), 0);
    EXPECT_EQ(GrayOf(0x0000FF), 0x555555);  // 255 / 3 = 85
    EXPECT_EQ(GrayOf(0x0201FF), 0x565656);  // 258 / 3 = 86 exactly
    EXPECT_EQ(GrayOf(0x000102), 0x010101);  // 3 / 3 = 1
    EXPECT_EQ(GrayOf(0x000002), 0x010101);  // 0.67 rounds to 1
    EXPECT_EQ(GrayOf(0x000001), 0x000000);  // 0.33 rounds to 0
    EXPECT_EQ(GrayOf(-16777201), 0x808080); // a system colour, no RGB value

    // Bit n is value bit n-1 and only 1..24 are used: 1 and 24 give 0x1 | 0x800000 = 0x800001. 0
    // and 25 change nothing and read false even from -1.
    std::int32_t flags = 0;
    SetFlagBit(flags, 1);
    SetFlagBit(flags, 24);
    SetFlagBit(flags, 25);
    SetFlagBit(flags, 0);
    EXPECT_EQ(flags, 0x800001);
    EXPECT_TRUE(FlagBit(flags, 1));
    EXPECT_TRUE(FlagBit(flags, 24));
    EXPECT_FALSE(FlagBit(flags, 2));
    EXPECT_FALSE(FlagBit(-1, 25));
    EXPECT_FALSE(FlagBit(-1, 0));
}

// The int64 minimum checks that the sign is handled without overflowing a negation.
TEST(UtilsText, NumbersAndParts) {
    struct { std::int64_t n; const char* text; } thousands[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1234567, "-1,234,567"}, {100000, "100,000"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : thousands) EXPECT_EQ(FormatThousands(c.n), c.text);

    // Fields are numbered from 1 and the delimiter may be several characters. An empty field, 0,
    // or a number past the end gives "", and an empty delimiter returns the whole text.
    EXPECT_EQ(LineOf("a,b,,d", ",", 1), "a");
    EXPECT_EQ(LineOf("a,b,,d", ",", 3), "");
    EXPECT_EQ(LineOf("a,b,,d", ",", 4), "d");
    EXPECT_EQ(LineOf("a,b,,d", ",", 5), "");
    EXPECT_EQ(LineOf("a,b,,d", ",", 0), "");
    EXPECT_EQ(LineOf("k1::k2", "::", 2), "k2");
    EXPECT_EQ(LineOf("abc", "", 1), "abc");

    // Short text is padded with leading zeros; long text keeps only its rightmost width
    // characters.
    EXPECT_EQ(ZeroPad("42", 5), "00042");
    EXPECT_EQ(ZeroPad("123456", 4), "3456");
    EXPECT_EQ(ZeroPad("42", 2), "42");
    EXPECT_EQ(ZeroPad("", 3), "000");

    // Tab, CR and LF go; the space stays.
    EXPECT_EQ(StripControls("a\tb\r\nc d"), "abc d");
}

class BufFileStream : public ::testing::Test {
protected:
    void SetUp() override {
        content_.resize(5000);
        // 7 and 251 are coprime, so the pattern repeats only every 251 bytes and includes zeros,
        // making a misplaced byte show.
        for (size_t i = 0; i < content_.size(); ++i) content_[i] = char(i * 7 % 251);
        WriteFile(file_, content_);
    }
    test::TempDir tmp_;
    // Declared after tmp_, so the temp folder exists when this path is built.
    fs::path file_ = tmp_ / "data.bin";
    std::string content_;
};

TEST_F(BufFileStream, ReadsEveryByteInPiecesAcrossRefills) {
    // A size argument of 1 gives a 1024-byte buffer.
    TBufFileStream s(file_, 1);
    EXPECT_EQ(s.BufferSize(), 1024);
    std::string got;
    char buf[1024];
    for (int piece : {300, 1024, 1, 700}) {  // sizes that leave unread rests at refills
        std::int64_t n = s.Read(buf, piece);
        ASSERT_EQ(n, piece);
        got.append(buf, size_t(n));
    }
    while (std::int64_t n = s.Read(buf, 333)) got.append(buf, size_t(n));
    EXPECT_EQ(got, content_);
    EXPECT_EQ(s.Position(), 5000);
    EXPECT_EQ(s.Read(buf, 10), 0);
}

// A request above the buffer size throws, and the stream still serves a full-buffer read
// afterwards.
TEST_F(BufFileStream, ReadAboveTheBufferSizeFails) {
    TBufFileStream s(file_, 1);
    std::vector<char> buf(2048);
    try {
        s.Read(buf.data(), 1025);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "バッファの大きさを越えています。");
    }
    EXPECT_EQ(s.Read(buf.data(), 1024), 1024);
}

TEST_F(BufFileStream, SeekAndWriteUseTheLogicalPosition) {
    TBufFileStream s(file_, 1, FileOpenMode::ReadWrite);
    char buf[16];
    // Seeks count from the logical position (10), not from the file's 1024.
    s.Read(buf, 10);  // the buffer now holds 1024 bytes: the file is further on
    EXPECT_EQ(s.Seek(5, SeekOrigin::Current), 15);
    ASSERT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), content_.substr(15, 4));

    EXPECT_EQ(s.Seek(-3, SeekOrigin::End), 4997);
    EXPECT_EQ(s.Read(buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), content_.substr(4997));
    // A seek before the start returns -1 and leaves the position at 5000.
    EXPECT_EQ(s.Seek(-1, SeekOrigin::Begin), -1);
    EXPECT_EQ(s.Position(), 5000);

    s.Seek(100, SeekOrigin::Begin);
    s.Read(buf, 2);
    // Writing at the logical 102 puts ABCD at bytes 102..105. The next read returns the file's
    // bytes at 106, not stale buffered ones.
    EXPECT_EQ(s.Write("ABCD", 4), 4);
    EXPECT_EQ(s.Position(), 106);
    ASSERT_EQ(s.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), content_.substr(106, 2));
    EXPECT_EQ(ReadFile(file_).substr(100, 8), content_.substr(100, 2) + "ABCD" + content_.substr(106, 2));
}

TEST_F(BufFileStream, OpenErrors) {
    // A missing file throws system_error and a zero buffer size throws invalid_argument; Create
    // makes a new, empty file.
    EXPECT_THROW(TBufFileStream(tmp_ / "missing.bin", 1), std::system_error);
    EXPECT_THROW(TBufFileStream(file_, 0), std::invalid_argument);
    TBufFileStream created(tmp_ / "new.bin", 4, FileOpenMode::Create);
    EXPECT_EQ(created.Write("xy", 2), 2);
    EXPECT_EQ(created.Size(), 2);
}

}  // namespace
}  // namespace zr::startup
