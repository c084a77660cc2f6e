#pragma once

#include <filesystem>
#include <string>

namespace zr::startup {

// The application information file "AppInfo.ini" beside the executable: the
// edition, where the accounting products register themselves, and the names of
// the accounting product's folders and files. Values are Shift_JIS bytes.
struct TAppInfoRec {
    // [Application]
    std::string Oem;
    std::string AppRegKey;     // registry key path of the product family
    int OptionBlind = 0;
    // [Zaimu]
    std::string AppName;       // base name of the server-settings file
    std::string AppTitle;      // display title of the accounting product
    std::string ZaimuRegKey;   // product key prefix matched against registry subkeys
    std::string HomeDir;       // product folder below the application-data and documents folders
    std::string DataDefFile;   // file name of the system database
    std::string DataFile;      // file name of a data set's database
    std::string ShareDir;
    std::string ServerDir;
    std::string ServerTempDir;
    std::string DataBackupFile;
    std::string DataInitFile;
    std::string DataIniFile;
    int DataListCnt = 120;     // capacity of the data list
    // [Database]: the database password used until the server-settings file
    // names one. Kept as a setting rather than in the program.
    std::string DefaultDbPassword;
};

// Reads the file: 1 read, 0 file missing, -1 "OEM" empty or absent (the record
// is cleared), below -1 the file could not be read.
int ReadAppInfo(const std::filesystem::path& file, TAppInfoRec& rec);

// "AppInfo.ini" in the program folder.
std::filesystem::path AppInfoPath();

}  // namespace zr::startup
