/*
 * Keeps each operator's search conditions per list type in the system database table
 * "KENSAKUJYOKEN", keyed by operator code and list type. SelectRecord loads the record, inserting
 * one from a reset record when none exists; UpdateRecord writes every condition back, and
 * UpdateRecordSortField writes only the sort column and order. Each call runs in a transaction of
 * its own, reports a failure and gives false. The sort column is stored as 1..6 and mapped to the
 * grid's columns through one table, both ways.
 */
#include "dataset/search_condition_store.h"

#include <string_view>

#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "db/firebird.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

namespace {

constexpr char kSelectFailed[] = "検索条件レコードの参照に失敗しました。";
constexpr char kUpdateFailed[] = "検索条件レコードの更新に失敗しました。";

// Stored "SORTCOL" 1..6 as the grid's columns.
constexpr int kStoredToColumn[] = {0, 2, 3, 4, 5, 6, 1};

// Runs body(tr) in a transaction of its own on the system database; see the
// class comment for what a failure does.
template <class Body>
bool InOwnSystemTransaction(std::string_view where, std::string_view message, Body&& body) {
    // Without a data module or a connected system database, nothing runs and false comes back with
    // no message.
    if (!HasDataModule() || !DM().IBDatabaseDEF.Connected()) return false;
    // The transaction is made here rather than taken from the data module, so its commit or
    // rollback covers only this call's work.
    db::Transaction tr(DM().IBDatabaseDEF, db::Transaction::Kind::ReadCommitted);
    try {
        tr.Start();
        body(tr);
        tr.Commit();
        return true;
    } catch (const db::FbError& e) {
        tr.Rollback();
        ReportDbError(e, where, message);
    } catch (const std::exception& e) {
        tr.Rollback();
        startup::ShowErrorDetail(message, e.what(), platform::MsgType::Error);
    }
    return false;
}


// The record's key and conditions bound to a statement that names them all
// (the insert of a new record and the update of one), the sort column as stored.
db::Statement& BindRecord(db::Statement& q, const TDataKensakuRec& rec) {
    // The sort column goes through SortColumnToStored: grid column 1 is stored as 6, and column 2
    // as 1.
    return q.Set("OPCODE", rec.OpCode)
        .Set("LISTTYPE", rec.ListType)
            .Set("JYOKENUSE", rec.JyokenUse)
            .Set("DATATYPE", rec.DataType)
            .Set("CODETYPE", rec.CodeType)
            .Set("DATACODE", rec.DataCode)
            .Set("DATANAME", rec.DataName)
            .Set("TANTO", rec.Tanto)
            .Set("DATAVER", rec.DataVer)
            .Set("SEIHINNAME", rec.SeihinName)
            .Set("SORTCOL", SortColumnToStored(rec.SortCol))
            .Set("SORTTYPE", rec.SortType);
}

}  // namespace

// Only the filter fields are reset; OpCode, ListType, SortCol and SortType are kept, so the sort
// survives a clear.
void TDataKensakuRec::ClearConditions() {
    JyokenUse = 0;
    DataType = 0;
    CodeType = 0;
    DataCode.clear();
    DataName.clear();
    Tanto = 0;
    DataVer.clear();
    Spare.clear();
    VerCompare = 0;
    SeihinName.clear();
}

// Stored 6 gives column 1 and stored 2 gives column 3; 0, negatives and anything above 6 give
// column 0.
int SortColumnFromStored(int stored) { return stored >= 1 && stored <= 6 ? kStoredToColumn[stored] : 0; }

// This searches the table in reverse: column 1 finds stored 6. Column 0, or any column not in the
// table, stores 0.
int SortColumnToStored(int column) {
    for (int stored = 1; stored <= 6; ++stored)
        if (kStoredToColumn[stored] == column) return stored;
    return 0;
}

// Everything the caller put in rec except ListType is discarded. The operator code comes from the
// environment, and after a failure rec keeps these reset values.
bool TKensakuJyokenStore::SelectRecord(TDataKensakuRec& rec) {
    const int listType = rec.ListType;
    rec = TDataKensakuRec();
    rec.OpCode = startup::Env().OperatorCode;
    rec.ListType = listType;
    return InOwnSystemTransaction("TDataListKensakuBox.SelectRecord", kSelectFailed, [&](db::Transaction& tr) {
        db::Statement q(tr,
                        "SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,"
                        "SORTTYPE FROM KENSAKUJYOKEN "
                        "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        q.Set("OPCODE", rec.OpCode).Set("LISTTYPE", rec.ListType);
        // The key is operator code plus list type, so only the first row is read.
        if (q.Fetch()) {
            rec.JyokenUse = int(q.AsInt("JYOKENUSE"));
            rec.DataType = int(q.AsInt("DATATYPE"));
            rec.CodeType = int(q.AsInt("CODETYPE"));
            rec.DataCode = q.AsString("DATACODE");
            rec.DataName = q.AsString("DATANAME");
            rec.Tanto = int(q.AsInt("TANTO"));
            rec.DataVer = q.AsString("DATAVER");
            rec.SeihinName = q.AsString("SEIHINNAME");
            rec.SortCol = SortColumnFromStored(int(q.AsInt("SORTCOL")));
            rec.SortType = int(q.AsInt("SORTTYPE"));
            q.Close();
            return;
        }
        // With no row, the reset record is inserted as it stands, so later updates find a row to
        // change.
        q.Close();
        db::Statement ins(tr,
                          "INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,"
                          "TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE) "
                          "VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,:DATAVER,"
                          ":SEIHINNAME,:SORTCOL,:SORTTYPE)");
        BindRecord(ins, rec).Execute();
    });
}

// The row is matched by rec's own OpCode and ListType. If no row matches, nothing changes and the
// result is still true.
bool TKensakuJyokenStore::UpdateRecord(const TDataKensakuRec& rec) {
    return InOwnSystemTransaction("TDataListKensakuBox.UpdateRecord", kUpdateFailed, [&](db::Transaction& tr) {
        db::Statement q(tr,
                        "UPDATE KENSAKUJYOKEN "
                        "SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,"
                        "DATANAME=:DATANAME,TANTO=:TANTO,"
                        "DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE "
                        "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        BindRecord(q, rec).Execute();
    });
}

// This leaves every condition column untouched and writes only the sort fields, mapped as in
// BindRecord.
bool TKensakuJyokenStore::UpdateRecordSortField(const TDataKensakuRec& rec) {
    return InOwnSystemTransaction(
        "TDataListKensakuBox.UpdateRecordSortField", kUpdateFailed, [&](db::Transaction& tr) {
            db::Statement q(tr,
                            "UPDATE KENSAKUJYOKEN "
                            "SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE "
                            "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
            q.Set("SORTCOL", SortColumnToStored(rec.SortCol))
                .Set("SORTTYPE", rec.SortType)
                .Set("OPCODE", rec.OpCode)
                .Set("LISTTYPE", rec.ListType);
            q.Execute();
        });
}

}  // namespace zr::dataset
