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
    int SortCol = 0;   // 0..6
    int SortType = 0;  // 0 ascending, 1 descending
    std::string Spare2, Spare3;

    // Every condition field empty, not in use; the sort fields stay.
    void ClearConditions();
};

// The search conditions of "KENSAKUJYOKEN", keyed by the record's operator
// code and list type. Each call runs in the system transaction, starting and
// committing it only when none was open. The sort column is stored as the
// data selection numbers its columns.
class TKensakuJyokenStore {
public:
    // Reads the stored condition of rec.OpCode and rec.ListType into rec; a
    // missing row leaves rec as it is. False when the system database is not
    // connected or after a reported database error
    // ("TDataSentakuBox.GetKensakuJyoken").
    bool ReadRecord(TDataKensakuRec& rec);

    // Stores rec's sort column and direction, inserting the row when it is
    // missing; nothing is stored (true) for operator 0. False when the system
    // database is not connected or after a reported database error
    // ("TDataSentakuBox.PutKensakuJyoken").
    bool StoreSortFields(const TDataKensakuRec& rec);
};

}  // namespace zr::dataset
