#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "startup/seihin_version.h"
#include "startup/startup_env.h"

namespace zr::dataset {

// Use status of a data set (STATUS of its information record).
enum TDataStatus : int {
    kDataCannotOpen = 0,  // the data set cannot be opened
    kDataFree = 1,
    kDataInUse = 2,       // a connection to it exists
    kDataLocked = 3,      // locked by an operator in the system database
    kDataCopying = 7,     // being copied to or from the shared server
    kDataDamaged = 10,    // a verification failed
};

// Shared-server status (SHARE_STATUS).
enum TShareStatus : int {
    kShareNotTaken = 1,  // not taken from the shared server
    kShareTaken = 2,     // taken out and worked on locally
};

// Kind of a data set (DATATYPE of the data list, DATAKBN of its information).
enum TDataType : int {
    kDataTypeCorporation = 1,         // 法人
    kDataTypeIndividual = 2,          // 個人: a sole proprietor
    kDataTypeMedicalCorporation = 3,  // 医療法人
};

// Account scheme of a data set (CODETYPE, CODEKBN). A sole proprietor's
// scheme decides which blue-return statement its accounts make; corporations
// and medical corporations have the general one only.
enum TCodeType : int {
    kCodeTypeGeneral = 1,      // 一般
    kCodeTypeRealEstate = 2,   // 不動産
    kCodeTypeClinic = 3,       // クリニック: the general statement
    kCodeTypeAgriculture = 4,  // 農業
};

// What the system shows and checks about one data set. Text is Shift_JIS.
struct TDataInfomationRec {
    std::uint8_t STATUS = kDataFree;
    std::int32_t OPCODE = 0;  // holder; system-database locks: operator code + group id x 10000
    std::string OPERATOR;
    std::uint8_t SHARE_STATUS = kShareNotTaken;
    std::int32_t SHARE_OPCODE = 0;
    std::string SHARE_OPERATOR;
    // The process that marked the data set in use (STATUS 2): its computer,
    // process id and the process's start time, so that a mark left by a
    // process that ended without letting the data set go is told from one
    // still held. The accounting product reads past these keys; a mark
    // without them names no process.
    std::string HOLDER_HOST;
    std::int64_t HOLDER_PID = 0;
    std::uint64_t HOLDER_START = 0;
    std::int32_t UPDATE_LOCK = 0;  // DATALOCK of ACCDEF1
    std::string DATALISTNAME;      // ENTTEXT
    std::string CODE;              // SCODE1 (DATACODE in the system lists)
    std::int32_t DATAKBN = 0;      // 1 corporation, 2 sole proprietor, 3 medical corporation
    std::int32_t CODEKBN = 0;
    std::string SHOUGOU;
    std::string KANA;
    std::int32_t NENDO = 0;
    std::string KISHU;   // "yyyy/mm/dd"
    std::string KIMATU;  // "yyyy/mm/dd"
    std::int32_t TANTO = 0;
    std::int32_t SITEN = 0;  // facility management on when > 0
    std::int32_t SITENCNT = 0;
    std::int32_t BUMON = 0;  // department management on when > 0
    std::int32_t BUMONCNT = 0;
    std::int32_t SIWAKE = 0;       // valid journal entries
    std::int32_t TOTALSIWAKE = 0;  // all journal entries
    std::int32_t MAJOR = 0, MINOR1 = 0, MINOR2 = 0;  // database version
    std::string VER_TEXT;
    std::uint8_t GASSANKBN = 0;  // merged-data kind
    std::int32_t USEMYNUMBER = 0;

    // STATUS and SHARE_STATUS 1, every number 0, every string empty.
    void Init() { *this = TDataInfomationRec(); }
    friend bool operator==(const TDataInfomationRec&, const TDataInfomationRec&) = default;
};

// Reads, writes and checks the information record of data sets: from the
// data set's own database, from the system database (server-registered data
// sets) or from the status file "<database file name>.ini" beside the
// database in the data folder, and keeps the two status flags of that file.
//
// Folders are "/"-separated paths; the database file is folder + "/" +
// DataFile of the application information.
class TDataInfomation {
public:
    // Section names of the status file.
    static constexpr std::string_view kStatusSection = "DATASTS";
    static constexpr std::string_view kInfoSection = "DATAINFO";

    // PlaceKind 0, Versions loaded ascending, Rec initialised.
    TDataInfomation();

    // 0: data sets in local folders with status files; 1 and 2: data sets
    // registered in the system database of a database server.
    int PlaceKind = startup::kStandAlone;
    TDataInfomationRec Rec;
    startup::TSeihinVersionList Versions;

    // The database and the status file of a data set's folder (Shift_JIS
    // text), as the file system names them.
    static std::filesystem::path DatabaseFile(const std::string& folder);
    static std::filesystem::path StatusFile(const std::string& folder);

    // Reads the record from the connected data-set database (connecting the
    // current data folder for the call when none is connected). A dynamic SQL
    // error (335544569) passes to the caller; other failures are reported
    // and give false.
    bool GetDataInfoRec(TDataInfomationRec& rec);
    // When the folder's database file is usable: connects it, reads the
    // record and disconnects. False otherwise.
    // Not called by the programs; kept for the data maintenance.
    bool OpenAndGetDataInfoRec(const std::string& folder, TDataInfomationRec& rec);
    // Reads use status and information: from the system database and the
    // data set (PlaceKind 1, 2) or from the status file (PlaceKind 0). An
    // empty folder gives true with an initialised record; a local folder with
    // neither database nor status file gives false.
    bool ReadIniFile(const std::string& server, const std::string& folder, TDataInfomationRec& rec);
    // ReadIniFile on the current server.
    bool ReadStatus(const std::string& folder, TDataInfomationRec& rec);
    // Reads the status file alone, as it is; false when there is none.
    bool ReadStatusFile(const std::string& folder, TDataInfomationRec& rec) const;
    // Copies rec into Rec and writes Rec to the status file: section
    // kStatusSection, kInfoSection or "" for both. Only for PlaceKind 0 or
    // above 2; nothing for an empty folder. False when the file cannot be written.
    bool WriteIniFile(const std::string& folder, std::string_view section, const TDataInfomationRec& rec);
    // Writes or deletes one key of the status file (flushed, then a 10 ms
    // pause). False when the file cannot be written.
    bool WriteIniValue(const std::string& folder, std::string_view section, bool del, std::string_view value,
                       std::string_view key);
    // Sets STATUS (or SHARE_STATUS) in the status file; status 1 removes the
    // holder, any other records the logged-on operator as holder (and, for
    // the in-use status, this process; for any other it removes the
    // process a former in-use mark named). Only for
    // PlaceKind 0 or above 2. False when the status file cannot be written
    // (the folder is gone).
    bool SetDataStatus(const std::string& folder, int status);
    // Not called by the programs; kept for the transfer to and from a shared server.
    bool SetShareStatus(const std::string& folder, int status);
    // Rewrites the status file from the data set: kInfoSection from the
    // database, kStatusSection as a free data set, "" both (the status as a
    // free data set, whoever marked it). False when the data set could not
    // be read.
    // Not called by the programs; kept for the data maintenance.
    bool RefreshIniFile(const std::string& folder, std::string_view section);
    // Stores the list name (rec's, or the database's when rec's is blank; 40
    // bytes at most) and the update lock in the data set's ACCDEF1. False
    // after a reported failure.
    // Not called by the programs; kept for the data maintenance, which renames data sets.
    bool UpdateDataInfomation(const std::string& server, const std::string& folder, const TDataInfomationRec& rec);
    // Whether the logged-on operator may work on the data set: an operator
    // with facility rights needs a right for every facility. A refusal is
    // shown to the person.
    // Not called by the programs (the export runner checks rights itself); kept for the data maintenance.
    bool IsUseData(const std::string& folder);
    // Display name of a database version: "評価版" for major 0 and minor
    // above 0, the name of the listed version, else "major.minor". Shift_JIS.
    std::string VersionName(int major, int minor) const;
    // Brings SHARE_STATUS to wanted (1 or 2); true when it had to be changed.
    // Not called by the programs; kept for the transfer to and from a shared server.
    bool SyncShareStatus(const std::string& folder, int wanted);

private:
    bool WritesStatusFile() const { return PlaceKind == startup::kStandAlone || PlaceKind > startup::kHosted; }
    bool SetStatusPair(const std::string& folder, std::string_view statusKey, std::string_view opcodeKey,
                       std::string_view operatorKey, int status);
    bool ReadFromSystem(const std::string& server, const std::string& folder, TDataInfomationRec& rec);
    bool ReadFromStatusFile(const std::string& server, const std::string& folder, TDataInfomationRec& rec);
};

}  // namespace zr::dataset
