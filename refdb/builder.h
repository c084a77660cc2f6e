#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zr::refdb {

// A description that cannot be built (unknown account, unbalanced opening
// balances, a date outside the fiscal year ...). The message is UTF-8 and
// names the data set and the entry.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// File names and folders of the accounting system, as the application
// information names them (HomeDir, AppName, DataDefFile, DataFile,
// DataIniFile, DataListCnt, DefaultPassword).
struct RootLayout {
    std::string HomeDir = "TaveloZaimu";
    std::string AppName = "TaveloZaimu";
    std::string DataDefFile = "ACCDEF.FDB";
    std::string DataFile = "ACCDAT.FDB";
    std::string DataIniFile = "ACCDAT.ini";
    int DataListCapacity = 120;
    std::string DefaultDbPassword = "tavelo";
};

// The layout of the distributed application information (AppInfo.ini).
RootLayout DistributedLayout();

// Creates an empty database file with the schema, on the embedded engine.
// A facility database (medical corporation with facility codes) gets the
// facility forms of the trial-balance procedures.
void CreateSystemDatabase(const std::filesystem::path& file);
void CreateDatasetDatabase(const std::filesystem::path& file, bool facility = false);

// What was built for one data set.
struct BuiltDataset {
    int Record = 0;
    int Place = 0;                   // data place; 0 the main data list
    std::filesystem::path Folder;    // data folder (SYSDIR/DATA/nnnn; in place P: SYSDIR + PP/nnnn)
    std::filesystem::path Database;  // its database file
    std::string Name;                // UTF-8 list name
    int DataType = 0;
    int CodeType = 0;
    int Entries = 0;                 // journal entries
    int Lines = 0;                   // SIWAKE rows (two per entry)
};

struct BuiltRoot {
    std::filesystem::path DataRoot;      // common application data + HomeDir
    std::filesystem::path SysDir;        // DataRoot/data
    std::filesystem::path SystemDatabase;
    std::filesystem::path SettingsFile;  // DataRoot/AppName.ini
    std::vector<BuiltDataset> Datasets;       // the main data list (place 0)
    std::vector<BuiltDataset> PlaceDatasets;  // the data sets of the other data places
};

// Builds a data root under the common application-data folder from a system
// description and data-set descriptions (see refdb/FORMAT.md): the
// server-settings file, the system database with operators and the data
// list, the office's data places with their data sets (client/server), and
// per data set its folder, database and status file. Existing
// files of the root are replaced. Throws DescriptionError, db::FbError or
// std::runtime_error.
BuiltRoot BuildDataRoot(const std::filesystem::path& commonAppData, const nlohmann::json& system,
                        const std::vector<nlohmann::json>& datasets, const RootLayout& layout = DistributedLayout());

// The compiled-in demo descriptions: "system.json" and the data sets.
nlohmann::json DemoSystemDescription();
std::vector<nlohmann::json> DemoDatasetDescriptions();

// Writes the demo environment: DIR/appdata (the common application-data
// folder with the data root) and DIR/registry.ini (Shift_JIS).
BuiltRoot BuildDemo(const std::filesystem::path& dir);

// Parses a UTF-8 JSON text; DescriptionError on a syntax error.
nlohmann::json ParseDescription(const std::string& text, const std::string& what);

}  // namespace zr::refdb
