/*
 * Reads the application information file into a TAppInfoRec. Every key is read into a local
 * record, which is copied into the caller's record only when OEM is present, so a partly read file
 * never reaches the caller.
 */
#include "startup/app_info.h"

#include <exception>
#include <system_error>

#include "platform/folders.h"
#include "platform/ini.h"

namespace zr::startup {

std::filesystem::path AppInfoPath() { return platform::ProgramFolder() / "AppInfo.ini"; }

int ReadAppInfo(const std::filesystem::path& file, TAppInfoRec& rec) {
    std::error_code ec;
    // A missing file, a folder, or a path that cannot be checked returns 0 before parsing; the
    // error code keeps this check from throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    try {
        platform::IniFile ini(file);
        TAppInfoRec r;
        r.Oem = ini.ReadString("Application", "OEM");
        r.AppRegKey = ini.ReadString("Application", "RegKey");
        r.OptionBlind = ini.ReadInteger("Application", "OptionBlind", 0);
        r.AppName = ini.ReadString("Zaimu", "AppName");
        r.AppTitle = ini.ReadString("Zaimu", "AppTitle");
        r.ZaimuRegKey = ini.ReadString("Zaimu", "RegKey");
        r.HomeDir = ini.ReadString("Zaimu", "HomeDir");
        r.DataDefFile = ini.ReadString("Zaimu", "DataDefFile");
        r.DataFile = ini.ReadString("Zaimu", "DataFile");
        r.ShareDir = ini.ReadString("Zaimu", "ShareDir");
        r.ServerDir = ini.ReadString("Zaimu", "ServerDir");
        r.ServerTempDir = ini.ReadString("Zaimu", "ServerTempDir");
        r.DataBackupFile = ini.ReadString("Zaimu", "DataBackupFile");
        r.DataInitFile = ini.ReadString("Zaimu", "DataInitFile");
        r.DataIniFile = ini.ReadString("Zaimu", "DataIniFile");
        r.DataListCnt = ini.ReadInteger("Zaimu", "DataListCnt", 120);
        r.DefaultDbPassword = ini.ReadString("Database", "DefaultPassword");
        // An empty or absent OEM makes the whole file unusable, so the caller's record is reset to
        // defaults instead of being left as it was.
        if (r.Oem.empty()) {
            rec = TAppInfoRec();
            return -1;
        }
        rec = std::move(r);
        return 1;
    } catch (const std::exception&) {
        return -2;
    }
}

}  // namespace zr::startup
