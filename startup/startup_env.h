#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "startup/app_info.h"

namespace zr::startup {

// Connection modes of the accounting system.
enum ConnectMode : int { kStandAlone = 0, kClientServer = 1, kHosted = 2 };

// The process-wide start-up environment every part of the program reads:
// folders, the application information, the database-server settings and the
// operator's identity. Paths have no trailing "/". Text fields that come from
// settings files or databases are Shift_JIS bytes.
struct TStartupEnv {
    TAppInfoRec AppInfo;
    int Edition = 0;                       // 1 partner edition
    std::filesystem::path ProgramDir;
    std::filesystem::path InstallDir;
    std::filesystem::path PrintDir, HelpDir, SqlDir;
    std::filesystem::path DataRoot;        // common application data + HomeDir
    std::filesystem::path IniDir, LogDir, WorkDir;
    std::filesystem::path TempDir;         // $TEMP when it exists, else empty
    std::filesystem::path SystemDir;
    std::filesystem::path DocumentsDir;
    std::filesystem::path UserProductDir;  // documents + HomeDir; not created here
    std::string SysDir;                    // data system folder ("SYSDIR")
    std::string HostName;                  // database server; empty stand-alone
    std::string DbUser = "TAVELO";
    std::string DbPassword;                // from the settings; never logged or shown
    bool GoGlobal = false;
    bool Group = false;
    std::string PcName;
    std::string UserName;
    int ConnectMode = kStandAlone;
    int GroupId = 10000;
    std::filesystem::path SettingsFile;    // DataRoot + AppName + ".ini"
    std::string AppDisplayName;            // UTF-8; set at first display

    // Operator identity, set by the log-on.
    int LogonCode = 0;
    int OperatorCode = 0;
    std::string OperatorName;
    int OfficeFlag = 0;
    int Favorites = 0;
    int JobLevel = 0;
    bool MyNumberAdmin = false;
    std::string ServerWorkDir;

    std::string CurrentDataDir;            // folder of the data set worked on
    std::string SelectedRegPath;           // registered path chosen in the data selection
};

// The one start-up environment of the process.
TStartupEnv& Env();

// A failure while building the environment; the message (UTF-8) is what the
// person is told.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills the environment from the running program, Env().AppInfo (read
// before) and the server-settings file, which is created with its fresh
// layout when missing or when its "LOCAL" section is empty. A data root
// without a settings file and without the system database fails, naming the
// database, and is left as it was. Creates the settings, log and work
// folders once the settings are read. Throws StartupError.
void BuildStartupEnv();

// Writes the fresh layout of the server-settings file from the environment.
void WriteFreshSettingsFile();

// Reads a connection mode's section ("LOCAL", "SERVER", "SBC") into the
// environment: host, flags, data system folder, database user and password.
void ReadConnectSection(int mode);

// The section name of a connection mode.
const char* ConnectSectionName(int mode);

}  // namespace zr::startup
