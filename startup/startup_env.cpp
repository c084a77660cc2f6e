#include "startup/startup_env.h"

#include <optional>
#include <system_error>

#include "core/text.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"

namespace zr::startup {

namespace fs = std::filesystem;

namespace {

const char* YesNo(bool b) { return b ? "YES" : "NO"; }

// Creates the folder with its parents; a bare root is never created.
void EnsureDir(const fs::path& dir) {
    if (dir.empty() || dir == dir.root_path()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
}

std::string LocalSectionText(const platform::IniFile& ini) {
    std::string text;
    for (const auto& line : ini.ReadSectionValues("LOCAL")) text += line;
    return std::string(core::Trim(text, " \t\r\n"));
}

}  // namespace

TStartupEnv& Env() {
    static TStartupEnv env;
    return env;
}

const char* ConnectSectionName(int mode) {
    switch (mode) {
        case kClientServer: return "SERVER";
        case kHosted: return "SBC";
        default: return "LOCAL";
    }
}

void WriteFreshSettingsFile() {
    TStartupEnv& e = Env();
    platform::IniFile ini(e.SettingsFile);
    ini.EraseSection("DATABASE");
    ini.EraseSection("MAINFORM");
    ini.WriteInteger("APPLICATION", "TOP", 0);
    ini.WriteInteger("APPLICATION", "LEFT", 0);
    ini.WriteInteger("APPLICATION", "WIDTH", 1024);
    ini.WriteInteger("APPLICATION", "HEIGHT", 738);
    ini.WriteInteger("APPLICATION", "CONNECT", 0);
    ini.WriteString("LOCAL", "HOSTNAME", e.ConnectMode == kStandAlone ? std::string() : e.HostName);
    ini.WriteString("LOCAL", "GOGLOBAL", YesNo(e.GoGlobal));
    ini.WriteString("LOCAL", "GROUP", YesNo(e.Group));
    ini.WriteString("LOCAL", "SYSDIR", e.SysDir);
    ini.WriteString("LOCAL", "USER", e.DbUser);
    ini.WriteString("LOCAL", "PASSWORD", e.DbPassword);
    ini.WriteString("SERVER", "HOSTNAME", "");
    ini.WriteString("SERVER", "GOGLOBAL", "NO");
    ini.WriteString("SERVER", "GROUP", "NO");
    ini.WriteString("SERVER", "SYSDIR", "");
    ini.WriteString("SERVER", "USER", e.DbUser);
    ini.WriteString("SERVER", "PASSWORD", e.DbPassword);
}

void ReadConnectSection(int mode) {
    TStartupEnv& e = Env();
    platform::IniFile ini(e.SettingsFile);
    const char* section = ConnectSectionName(mode);
    e.HostName = ini.ReadString(section, "HOSTNAME");
    e.GoGlobal = platform::SjisAsciiUpper(ini.ReadString(section, "GOGLOBAL", "NO")) == "YES";
    e.Group = platform::SjisAsciiUpper(ini.ReadString(section, "GROUP")) == "YES";
    // Folder names keep their letter case: this file system tells them apart.
    e.SysDir = platform::SjisPathToSlashes(ini.ReadString(section, "SYSDIR"));
    e.DbUser = platform::SjisAsciiUpper(ini.ReadString(section, "USER", "TAVELO"));
    e.DbPassword = platform::SjisAsciiLower(ini.ReadString(section, "PASSWORD", e.AppInfo.DefaultDbPassword));
}

void BuildStartupEnv() {
    TStartupEnv& e = Env();
    const TAppInfoRec& info = e.AppInfo;
    e.AppDisplayName.clear();

    e.UserName = platform::LoginUserName();
    e.PcName = platform::HostName();
    if (e.PcName.empty()) e.PcName = "PCNAME-ERROR";
    e.ProgramDir = platform::ProgramFolder();
    e.InstallDir = e.ProgramDir.parent_path();
    e.PrintDir = e.InstallDir / "print";
    e.HelpDir = e.InstallDir / "help";
    e.SqlDir = e.InstallDir / "sql";

    fs::path common = platform::CommonAppDataFolder();
    if (common.empty()) common = e.ProgramDir;
    if (common.empty())
        throw StartupError("アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。");
    e.DataRoot = common / info.HomeDir;

    e.IniDir = e.DataRoot / "ini";
    e.LogDir = e.DataRoot / "log";
    e.WorkDir = e.DataRoot / "temp";
    e.TempDir = platform::TempFolderFromEnv();
    e.SystemDir = platform::SystemFolder();
    e.DocumentsDir = platform::DocumentsFolder();
    if (e.DocumentsDir.empty()) e.DocumentsDir = e.ProgramDir;
    e.UserProductDir = e.DocumentsDir / info.HomeDir;
    // The data system folder is kept as Shift_JIS text, like the one the
    // settings file names.
    const std::optional<std::string> sysDir = platform::FsPathToSjis(e.DataRoot / "data");
    if (!sysDir)
        throw StartupError(
            "アプリケーションの初期化に失敗しました。\r%sを終了します。\r"
            "データフォルダのパスに、会計データの設定に記録できない文字(Shift_JISにない文字)が含まれています。\r" +
            (e.DataRoot / "data").string());
    e.SysDir = *sysDir;
    e.DbUser = "TAVELO";
    e.DbPassword = info.DefaultDbPassword;

    e.SettingsFile = e.DataRoot / (info.AppName + ".ini");

    // The settings file: created fresh when missing, and rewritten once when
    // its stand-alone section is empty. A data root without settings is only
    // set up when the accounting system's database is there: otherwise the
    // folder named is not the accounting system's (a mistyped
    // ZR_COMMON_APPDATA, a computer without it), the start cannot succeed,
    // and nothing is created in it.
    platform::IniFile ini(e.SettingsFile);
    if (!ini.Exists()) {
        const fs::path systemDatabase = platform::SjisToFsPath(e.SysDir) / info.DataDefFile;
        std::error_code ec;
        if (info.DataDefFile.empty() || !fs::is_regular_file(systemDatabase, ec))
            throw StartupError("財務システムデータベースが見つかりません。\r" + systemDatabase.string() +
                               "\r%sを終了します。");
        WriteFreshSettingsFile();
    }
    if (LocalSectionText(ini).empty()) {
        WriteFreshSettingsFile();
        if (LocalSectionText(ini).empty())
            throw StartupError("アプリケーションの初期設定がおこなわれていないため\r%sを終了します。");
    }
    ReadConnectSection(kStandAlone);
    // The data root is the accounting system's: its settings, log and work
    // folders are made once it is known to be there. The user's product
    // folder is left to the programs that keep files in it.
    for (const fs::path& dir : {e.IniDir, e.LogDir, e.WorkDir}) EnsureDir(dir);
    // Start-up is always stand-alone; the log-on chooses the mode.
    e.ConnectMode = kStandAlone;
    e.HostName.clear();
    e.GoGlobal = false;
    e.GroupId = 10000;
}

}  // namespace zr::startup
