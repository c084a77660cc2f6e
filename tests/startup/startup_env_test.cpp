#include "startup/startup_env.h"

#include <gtest/gtest.h>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "support/temp_dir.h"

namespace zr::startup {
namespace {

class StartupEnvTest : public testing::Test {
protected:
    void SetUp() override {
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "common").string());
        env_.Set("HOME", (dir_ / "home").string());
        env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
        env_.Unset("TEMP");
        Env() = TStartupEnv();
        Env().AppInfo.HomeDir = "Product";
        Env().AppInfo.AppName = "Product";
        Env().AppInfo.DefaultDbPassword = "secret";
        Env().AppInfo.DataDefFile = "SYSTEM.FDB";
    }
    std::filesystem::path Root() const { return dir_ / "common" / "Product"; }

    test::TempDir dir_;
    test::ScopedEnv env_;
};

TEST_F(StartupEnvTest, MissingSettingsFileIsCreatedFreshAndRead) {
    // The accounting system's data root: its system database is there.
    std::filesystem::create_directories(Root() / "data");
    platform::WriteFileAtomic(Root() / "data" / "SYSTEM.FDB", "database");
    BuildStartupEnv();
    const TStartupEnv& e = Env();
    EXPECT_EQ(e.DataRoot, Root());
    EXPECT_EQ(e.SettingsFile, Root() / "Product.ini");
    for (const auto& d : {Root() / "ini", Root() / "log", Root() / "temp"})
        EXPECT_TRUE(std::filesystem::is_directory(d)) << d;
    EXPECT_EQ(e.UserProductDir, dir_ / "home" / "Product");
    EXPECT_FALSE(std::filesystem::exists(e.UserProductDir)) << "made only by the programs that keep files there";
    EXPECT_EQ(e.ConnectMode, kStandAlone);
    EXPECT_EQ(e.GroupId, 10000);
    EXPECT_EQ(e.DbUser, "TAVELO");
    EXPECT_EQ(e.DbPassword, "secret");
    EXPECT_EQ(e.SysDir, (Root() / "data").string());
    EXPECT_EQ(platform::ReadFileBytes(e.SettingsFile),
              "[APPLICATION]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=1024\r\nHEIGHT=738\r\nCONNECT=0\r\n"
              "[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=" + (Root() / "data").string() +
              "\r\nUSER=TAVELO\r\nPASSWORD=secret\r\n"
              "[SERVER]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=\r\nUSER=TAVELO\r\nPASSWORD=secret\r\n");
}

// A data root below a folder named in Japanese (a documents folder often is):
// the data system folder is kept as Shift_JIS, in the environment and in the
// fresh settings file. A folder Shift_JIS cannot name stops the start saying so.
TEST_F(StartupEnvTest, ADataRootNamedInJapaneseIsKeptAsShiftJis) {
    env_.Set("ZR_COMMON_APPDATA", (dir_ / "書類").string());
    // The accounting system's data root: its system database is there.
    std::filesystem::create_directories(dir_ / "書類" / "Product" / "data");
    platform::WriteFileAtomic(dir_ / "書類" / "Product" / "data" / "SYSTEM.FDB", "database");
    BuildStartupEnv();
    const std::string sysDir = platform::Utf8ToSjis((dir_ / "書類" / "Product" / "data").string());
    EXPECT_EQ(Env().SysDir, sysDir);
    EXPECT_EQ(platform::IniFile(Env().SettingsFile).ReadString("LOCAL", "SYSDIR"), sysDir);

    const std::filesystem::path foreign = dir_ / "caf\u00e9";
    env_.Set("ZR_COMMON_APPDATA", foreign.string());
    std::filesystem::create_directories(foreign / "Product" / "data");
    platform::WriteFileAtomic(foreign / "Product" / "data" / "SYSTEM.FDB", "database");
    try {
        BuildStartupEnv();
        ADD_FAILURE() << "started with a data root Shift_JIS cannot name";
    } catch (const StartupError& e) {
        EXPECT_NE(std::string(e.what()).find((foreign / "Product" / "data").string()), std::string::npos) << e.what();
    }
}

// A data root without settings and without the system database is not the
// accounting system's: the start fails naming the database, and neither the
// data root nor any folder in it is made.
TEST_F(StartupEnvTest, ADataRootWithoutTheSystemDatabaseFailsAndIsLeftAsItWas) {
    for (bool rootExists : {false, true}) {
        SCOPED_TRACE(rootExists);
        if (rootExists) std::filesystem::create_directories(Root());
        try {
            BuildStartupEnv();
            ADD_FAILURE() << "the start succeeded";
        } catch (const StartupError& e) {
            EXPECT_EQ(std::string(e.what()), "財務システムデータベースが見つかりません。\r" +
                                                 (Root() / "data" / "SYSTEM.FDB").string() + "\r%sを終了します。");
        }
        EXPECT_EQ(std::filesystem::exists(Root()), rootExists);
        if (rootExists) {
            EXPECT_TRUE(std::filesystem::is_empty(Root()));
        }
        EXPECT_FALSE(std::filesystem::exists(dir_ / "home"));
    }
}

TEST_F(StartupEnvTest, StoredSettingsAreReadAndAnEmptyLocalSectionIsRewritten) {
    std::filesystem::create_directories(Root());
    // "ソ" (83 5C) in a folder name keeps its second byte.
    platform::WriteFileAtomic(Root() / "Product.ini",
                              "[LOCAL]\r\nHOSTNAME=srv\r\nGOGLOBAL=yes\r\nGROUP=Yes\r\nSYSDIR=D:\\\x83\x5C\\Data\r\n"
                              "USER=tavelo\r\nPASSWORD=MixedCase\r\n[SERVER]\r\nHOSTNAME=db1\r\n");
    BuildStartupEnv();
    EXPECT_EQ(Env().SysDir, "D:/\x83\x5C/Data");
    EXPECT_EQ(Env().DbUser, "TAVELO");
    EXPECT_EQ(Env().DbPassword, "mixedcase");
    EXPECT_TRUE(Env().Group);
    // Start-up is stand-alone whatever the section says.
    EXPECT_EQ(Env().HostName, "");
    EXPECT_FALSE(Env().GoGlobal);
    ReadConnectSection(kClientServer);
    EXPECT_EQ(Env().HostName, "db1");
    EXPECT_EQ(Env().DbUser, "TAVELO");   // default
    EXPECT_EQ(Env().DbPassword, "secret");

    platform::WriteFileAtomic(Root() / "Product.ini", "[APPLICATION]\r\nCONNECT=1\r\n[LOCAL]\r\n\r\n");
    BuildStartupEnv();
    platform::IniFile ini(Root() / "Product.ini");
    EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "TAVELO");
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "0");
}

}  // namespace
}  // namespace zr::startup
