// The export program with damaged settings: a copy of the program in a folder
// of its own, beside an "AppInfo.ini" the test writes, with a registry file
// the test writes. Every case ends with a message that names the problem,
// the start-up failure status, and nothing created or written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "platform/codec.h"
#include "support/temp_dir.h"

namespace zr::tools {
namespace {

namespace fs = std::filesystem;

const char* const kAppInfo =
    "[Application]\nOEM=Tavelo\nRegKey=SOFTWARE\\Tavelo\n[Zaimu]\nAppName=TaveloZaimu\nAppTitle=Tavelo財務\n"
    "RegKey=TaveloZaimu\nHomeDir=TaveloZaimu\nDataDefFile=ACCDEF.FDB\nDataFile=ACCDAT.FDB\n[Database]\n"
    "DefaultPassword=tavelo\n";
const char* const kRegistry = "[SOFTWARE\\Tavelo\\TaveloZaimu09]\nProduct=Tavelo財務\nVersion=9.0.0\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Shift_JIS with CRLF line ends, as the settings files are kept.
void WriteSettings(const fs::path& file, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(file, std::ios::binary) << platform::Sjis(crlf);
}

TEST(DamagedSettings, EndWithAMessageNamingTheProblemAndCreateNothing) {
    // Bytes that are neither Shift_JIS text nor lines.
    static constexpr char kGarbage[] = "\x01\xff\xfe\x00\x80garbage\x9f\x00";
    const std::string garbage(kGarbage, sizeof kGarbage - 1);
    struct Row {
        const char* name;
        std::string appInfo;   // UTF-8 text, written as a settings file; or raw bytes
        std::string registry;  // the same; "-" for no registry file
        bool raw;              // both written byte for byte
        std::string message;
    };
    const std::vector<Row> rows = {
        {"no [Zaimu] section", Replaced(kAppInfo, "[Zaimu]", "[Other]"), kRegistry, false,
         "アプリケーションの設定ファイル(AppInfo.ini)の[Zaimu] RegKey が正しく設定されていません。"},
        {"empty HomeDir", Replaced(kAppInfo, "HomeDir=TaveloZaimu", "HomeDir="), kRegistry, false,
         "アプリケーションの設定ファイル(AppInfo.ini)の[Zaimu] HomeDir が正しく設定されていません。"},
        {"HomeDir leaving its folder", Replaced(kAppInfo, "HomeDir=TaveloZaimu", "HomeDir=../elsewhere"), kRegistry,
         false, "[Zaimu] HomeDir が正しく設定されていません。"},
        // The databases are file names: a folder part leads to another data set.
        {"DataFile in another folder", Replaced(kAppInfo, "DataFile=ACCDAT.FDB", "DataFile=../0003/ACCDAT.FDB"),
         kRegistry, false, "アプリケーションの設定ファイル(AppInfo.ini)の[Zaimu] DataFile が正しく設定されていません。"},
        {"DataDefFile with a folder", Replaced(kAppInfo, "DataDefFile=ACCDEF.FDB", "DataDefFile=data\\ACCDEF.FDB"),
         kRegistry, false, "[Zaimu] DataDefFile が正しく設定されていません。"},
        {"DataFile a folder", Replaced(kAppInfo, "DataFile=ACCDAT.FDB", "DataFile=.."), kRegistry, false,
         "[Zaimu] DataFile が正しく設定されていません。"},
        {"binary AppInfo", garbage, platform::Sjis(kRegistry), true,
         "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。"},
        {"no registry file", kAppInfo, "-", false, "インストールされている「Tavelo財務」の登録情報が見つかりません。"},
        {"binary registry", platform::Sjis(kAppInfo), garbage, true,
         "インストールされている「Tavelo財務」の登録情報が見つかりません。"},
        {"a line of a megabyte", kAppInfo, "[SOFTWARE\\Tavelo\\TaveloZaimu09]\nProduct=" + std::string(1 << 20, 'x') + "\n",
         false, "のバージョンに対応していません。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::TempDir dir;
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "common");
        fs::copy_file(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export", dir / "bin" / "zeltor-rendo-export");
        fs::permissions(dir / "bin" / "zeltor-rendo-export", fs::perms::owner_all);
        if (r.raw) {
            std::ofstream(dir / "bin" / "AppInfo.ini", std::ios::binary) << r.appInfo;
            std::ofstream(dir / "registry.ini", std::ios::binary) << r.registry;
        } else {
            WriteSettings(dir / "bin" / "AppInfo.ini", r.appInfo);
            if (r.registry != "-") WriteSettings(dir / "registry.ini", r.registry);
        }
        const std::string cmd = "echo demo | ZR_COMMON_APPDATA='" + (dir / "common").string() + "' ZR_REGISTRY='" +
                                (dir / "registry.ini").string() + "' HOME='" + dir.Path().string() + "' '" +
                                (dir / "bin" / "zeltor-rendo-export").string() +
                                "' --operator 10 --password-stdin --record 1 --output '" + (dir / "out.xml").string() +
                                "' 2>'" + (dir / "stderr").string() + "' >/dev/null";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        std::ifstream in(dir / "stderr", std::ios::binary);
        std::stringstream err;
        err << in.rdbuf();
        EXPECT_NE(err.str().find(r.message), std::string::npos) << err.str();
        EXPECT_TRUE(fs::is_empty(dir / "common"));
        EXPECT_FALSE(fs::exists(dir / "out.xml"));
    }
}

// A common application-data folder that does not exist (mistyped, or a
// computer without the accounting system): the start fails naming the
// system database it looked for, and no folder is made, neither the data
// root nor the user's product folder.
TEST(MissingDataRoot, EndsNamingTheSystemDatabaseAndCreatesNothing) {
    test::TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "home");
    fs::copy_file(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export", dir / "bin" / "zeltor-rendo-export");
    WriteSettings(dir / "bin" / "AppInfo.ini", kAppInfo);
    WriteSettings(dir / "registry.ini", kRegistry);
    const fs::path common = dir / "missing";
    const std::string cmd = "echo demo | ZR_COMMON_APPDATA='" + common.string() + "' ZR_REGISTRY='" +
                            (dir / "registry.ini").string() + "' HOME='" + (dir / "home").string() +
                            "' XDG_DATA_HOME='" + (dir / "home").string() + "' '" +
                            (dir / "bin" / "zeltor-rendo-export").string() +
                            "' --operator 10 --password-stdin --record 1 --check 2>'" + (dir / "stderr").string() +
                            "' >/dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    std::ifstream in(dir / "stderr", std::ios::binary);
    std::stringstream err;
    err << in.rdbuf();
    EXPECT_NE(err.str().find("財務システムデータベースが見つかりません。\n" +
                             (common / "TaveloZaimu" / "data" / "ACCDEF.FDB").string()),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(common));
    EXPECT_TRUE(fs::is_empty(dir / "home"));
}

}  // namespace
}  // namespace zr::tools
