#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "dataset/data_info.h"

namespace zr::db {
class Statement;
class Transaction;
}  // namespace zr::db

namespace zr::dataset {

// Merge kind of a data-list row ("GASSAN"). 0, 1 and 2 are parents; a
// distributed data set (10) is the child of a merged parent and lives in
// "CHILD_DATALIST".
enum TGassanKind : std::uint8_t {
    kGassanNormal = 0,        // 通常データ
    kGassanMerged = 1,        // 合算データ
    kGassanMergedBranch = 2,  // 合算本支店データ
    kGassanChild = 10,        // 分散データ
};

// One row of the data list (or of its child table) in memory. Text is
// Shift_JIS bytes as the system database holds it; paths are "/"-separated.
struct TDataListRec {
    std::int32_t Rec = 0;       // "REC"; for a child the parent's number
    std::int32_t RowNo = 0;     // "ROWNO"; 0 for a parent, 1.. for a child
    std::int32_t GroupId = 0;   // group the row was read under
    std::string DataCode;       // "DATACODE"
    std::string DataName;       // "ENTTEXT"; empty or a placeholder for a free slot
    std::string Shougou;        // "SHOUGOU"
    std::int32_t Nendo = 0;     // "NENDO"
    std::string PeriodText;     // "yyyy/mm/dd ～ yyyy/mm/dd"
    core::Date Kishu, Kimatu;   // "KISHU", "KIMATU"
    std::int32_t NetDrive = 0;  // "NETDRIVE": 1 lives on a shared server, worked on through a local copy
    std::string PasName;        // "PASNAME": the folder as registered
    std::string LocalPath;      // the folder in which the data set is opened on this PC
    std::int32_t DataType = 0;  // 1 corporation, 2 individual, 3 medical corporation
    std::int32_t CodeType = 0;
    std::int32_t DataLock = 0;   // 0 free; otherwise the lock owner
    std::int32_t KyoyuLock = 0;  // shared data: 1 while this PC holds it taken out
    std::int32_t Tantou = 0;     // person in charge (operator code)
    std::int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::string VerText;
    std::int32_t UpdateLock = 0;  // non-zero: the data set may not be upgraded
    std::uint8_t Gassan = kGassanNormal;
    std::string DispName;        // the data name; "NN " + data name for a child
    std::uint8_t DataStatus = 0;  // 1 when the data set was found damaged
    std::string Yobi1, Yobi2, Yobi3;  // carried through unchanged
    std::int32_t Spare = 0;           // cleared on every read
    std::string SpareText;            // cleared on every read

    bool IsChild() const { return Gassan == kGassanChild; }
};

using TDataListArray = std::vector<TDataListRec>;

// A list entry with its children (distributed data sets of a merged parent).
struct TDataSentakuRec : TDataListRec {
    TDataListArray Children;
    int ChildCount() const { return int(Children.size()); }
};

using TDataSentakuRecArray = std::vector<TDataSentakuRec>;

// The data list of the system database: reads it for display, finds the row
// of a data folder, converts between the path a data set is registered under
// and the folder it is opened in on this PC, and keeps the rows up to date.
// Every statement runs in the system transaction of the data module; an
// operation starts it only when none is active and ends only what it started.
// Every statement binds "GROUPID" to the group of the start-up environment.
//
// The shared-server list (the "SERVERDATALIST" and "CHILD_SERVERDATALIST"
// tables: listing and rebuilding a shared drive, keeping its rows in step
// with a shared row, the next "sv0001" folder name) and taking shared data
// out and back belong to the shared-data exchange and are not handled by this
// store yet (except the next folder name). A store with the server-list flag set lists nothing, and every
// local-list operation of it does nothing and succeeds; writing a shared row
// here updates the local list only.
class TDataSentakuListCtl {
public:
    // Placeholder names of free slots on shared and server lists (Shift_JIS).
    static std::string FreeAreaName();  // 空き領域
    static std::string NewAreaName();   // 新しい領域

    TDataSentakuListCtl();

    int Mode = 0;             // connection mode: 0 stand-alone, 1 client/server, 2 hosted
    bool ServerList = false;  // a store of a shared server drive's list
    int NameFilter = 0;       // 0 all rows, 1 only rows with a data name, 2 only rows without
    int NendoFilter = 0;      // fiscal year; applied when above 0
    std::string ShougouFilter;  // applied when not empty (Shift_JIS)

    // Not called by the programs; kept to read back the data place.
    int DataPlace() const { return dataPlace_; }
    // Not called by the programs; kept to read back the table of the data place.
    const std::string& TableName() const { return tableName_; }
    const TDataSentakuRecArray& Entries() const { return entries_; }
    const TDataListArray& Children() const { return children_; }

    // Capacity of the data list ("DataListCnt" of the application
    // information): record numbers 1..capacity are the numbered slots.
    static int Capacity();
    // A free slot: no data name, or one of the placeholder names.
    static bool IsFreeSlot(const TDataListRec& e);
    // Display text of a data set's state (TDataStatus); "状態不明" outside
    // 0..10. UTF-8, as a person reads it.
    static std::string DataStatusText(int status);
    // Start and end day joined by " ～ " ("yyyy/mm/dd"); "～" when neither is
    // set. Shift_JIS.
    static std::string PeriodText(core::Date start, core::Date end);

    // Modes 1 and 2 select a data place (0 = the main list, others the lists
    // of "DATALIST_EX"); stand-alone always uses the main list.
    void SetDataPlace(int place);

    // Lists the data list. order 1..7: record number, data name, fiscal year,
    // period start, folder, version, data code (2..7 list the named rows
    // first, then the free slots by record number); order 0 takes
    // customOrder, which must be one of those order clauses (anything else
    // is refused, false). excludeTaken hides shared data sets this PC holds
    // taken out (stand-alone only). Children are attached to their parents.
    // False after a report.
    bool Execute(bool excludeTaken, int order, const std::string& customOrder, bool descending);

    // The registered path of the folder a data set is opened in. Stand-alone,
    // a folder registered nowhere that names its own record number
    // (.../DATA/<record>[/<child>]) converts to that row's "PASNAME" (with the
    // child folder appended) and gives its shared and taken flags; any other
    // folder stays as it is. Modes 1 and 2 return the folder unchanged. False
    // for a blank folder, or after a reported database error.
    bool ConvLocalPathToSharePath(const std::string& dataPath, std::string& sharePath, int& kyoyuLock,
                                  int& netDrive);
    // Sets e's registered path to path and, stand-alone, to the registered
    // path of the row whose local copy the folder is. False for a blank path
    // or after a report.
    bool GetLocalPathToData(const std::string& path, TDataListRec& e);
    // Reads one row into e: byPath 0 by e's record number (and child number
    // for a child), 1 by e's registered path. With report a database error is
    // shown; otherwise it passes to the caller as db::FbError. False when no
    // row was found.
    bool GetDataListRecord(int byPath, TDataListRec& e, bool report);
    // Fills e for a data folder, with its children: 1 when the folder
    // belongs to a row of the list, 0 (e cleared) otherwise.
    // Not called by the programs; kept for the data maintenance.
    int FindDataListRecordByPath(const std::string& dataPath, TDataSentakuRec& e);
    // Record number of a data folder: stand-alone the number the folder
    // names, otherwise the number of the row with that path; 0 when none.
    // Not called by the programs; kept for the data maintenance.
    int GetDataListRecNo(const std::string& dataPath);
    // Stand-alone: reads the children of a merged parent (kinds 1 and 2);
    // other entries get none. False after a report (or, without report, the
    // error passes on).
    // Not called by the programs; kept for the data maintenance.
    bool GetDataListChildRecord(TDataSentakuRec& e, bool report);
    // Highest record number of the current table and group plus increment;
    // 0 after a report.
    // Not called by the programs; kept for the data maintenance, which adds data sets.
    int GetDataFolderName(int increment);
    // Whether a row of the current table has this path (any case).
    // Not called by the programs; kept for the data maintenance, which adds data sets.
    bool IsDataPathToroku(const std::string& path);

    // Writing the list. Each fails (false) without touching the database
    // when the registered path is blank.
    // Not called by the programs, which only read the list; kept for the data maintenance.
    // Client/server rows are appended after the highest number; stand-alone
    // the numbered slots are fixed and nothing is inserted.
    bool InsertDataListRecord(TDataListRec& e, bool report);
    // Writes every column of a parent row (children go to
    // UpdateDataListChildRecord); emptying a slot (no trade name, no dates)
    // removes its children too.
    bool UpdateDataListRecord(const TDataListRec& e, bool withNames, bool report);
    // Deletes an extra row beyond the capacity (numbered slots are freed by
    // updating them empty) and its children; stand-alone a child alone.
    bool DeleteDataListRecord(const TDataListRec& e, bool report);
    // Modes 1 and 2: renumbers the extra rows to capacity + 1, + 2, ... in
    // their order. Errors pass to the caller.
    void CompactRecordNumbers();
    // Stand-alone: inserts or updates one child row.
    bool UpdateDataListChildRecord(const TDataListRec& e, bool withNames, bool report);
    // Stand-alone: a parent's children, or the one child.
    bool DeleteDataListChildRecord(const TDataListRec& e, bool report);

    // Next free folder name "sv0001", "sv0002", ... on a shared server path:
    // the greatest registered "<serverPath>/sv<nnnn>" of its drive plus
    // increment. Never fails: "sv0001" when nothing can be read.
    // Not called by the programs; kept for the data maintenance, which adds data sets.
    std::string GetNextServerFolderName(const std::string& serverPath, int increment);

    // Every folder the data list registers: of every group, data place
    // (modes 1 and 2) and distributed child, Shift_JIS without a trailing
    // "/". Shared data sets are opened below the data system folder. Errors
    // pass to the caller as db::FbError.
    std::vector<std::string> RegisteredFolders();

    // Fills e from a data set's own information record; the folder fields
    // (registered path, shared flag, record and child number) stay e's own.
    // Not called by the programs; kept for the data maintenance, which adds data sets.
    void SetDataListRecordFromInfo(const TDataInfomationRec& info, TDataListRec& e);
    // Empties e and sets its registered path.
    static void ClearDataListRecord(TDataListRec& e, const std::string& path);
    // Display names of the children: "01 " + name, "02 " + name, ...
    static void NumberChildNames(TDataSentakuRec& e);
    // Removes child index (0-based) and renumbers the rest.
    // Not called by the programs; kept for the data maintenance.
    static void RemoveChild(TDataSentakuRec& e, int index);
    // The folder the row is opened in on this PC: its registered path, or,
    // for shared data, the data system folder + "/" + the four-digit record
    // number (+ "/" + the child's own folder name).
    static std::string LocalPathOf(const TDataListRec& e);

private:
    void ReadRow(const db::Statement& q, TDataListRec& e, bool hasRowNo) const;
    void BindColumns(db::Statement& q, const TDataListRec& e) const;
    std::string PlaceLine() const;
    int GetDataListRecNoByPath(const std::string& dataPath);
    int GetDataFolderNameIn(db::Transaction& tr, int increment) const;
    void BindPlace(db::Statement& q) const;

    int dataPlace_ = 0;
    std::string tableName_ = "DATALIST";
    TDataSentakuRecArray entries_;
    TDataListArray children_;
};

}  // namespace zr::dataset
