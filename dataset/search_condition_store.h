#pragma once

#include <string>

namespace zr::dataset {

// The conditions that narrow the data list (TDataKensakuRec), kept per
// operator and list in "KENSAKUJYOKEN" of the system database. Text is
// Shift_JIS.
struct TDataKensakuRec {
    int OpCode = 0;
    int ListType = 0;   // 0 the data list, 1 the shared-server list
    int JyokenUse = 0;  // 1: the condition is in use
    int DataType = 0;   // > 0 that data kind; -13 corporations and medical corporations
    int CodeType = 0;
    std::string DataCode;  // data-code prefix
    std::string DataName;  // part of the data name
    int Tanto = 0;         // person in charge
    std::string DataVer;
    std::string Spare;
    int VerCompare = 0;  // 0 equal "%d.%d", 1 equal major "%d", 2 not before "%d.%d"
    std::string SeihinName;
    int SortCol = 0;   // the data selection's column 0..6 ("No" .. "バージョン")
    int SortType = 0;  // 0 ascending, 1 descending
    std::string Spare2, Spare3;

    // Every condition field empty, not in use; the sort fields stay.
    void ClearConditions();
};

// The table numbers its sort columns differently from the data selection's
// grid: stored 1..6 are the grid's columns 2 ("データ名"), 3, 4, 5, 6 and 1
// ("コード"). Any other value is 0 either way.
int SortColumnFromStored(int stored);
int SortColumnToStored(int column);

// The search conditions of "KENSAKUJYOKEN", keyed by the record's operator
// code and list type. Each operation runs in a transaction of its own on the
// system database: a database error is reported with the operation's name and
// rolled back, any other failure shown with its text as details; both give
// false, as does a system database that is not connected. The record in
// memory holds the data selection's sort column; the table its own number.
class TKensakuJyokenStore {
public:
    // Clears rec (the logged-on operator, rec's list type, no condition, not
    // in use, sort 0 ascending) and reads the stored row into it; a missing
    // row is inserted as the cleared record.
    bool SelectRecord(TDataKensakuRec& rec);
    // Stores every condition and the sort of rec's row.
    bool UpdateRecord(const TDataKensakuRec& rec);
    // Stores the sort column and direction of rec's row alone.
    bool UpdateRecordSortField(const TDataKensakuRec& rec);
};

}  // namespace zr::dataset
