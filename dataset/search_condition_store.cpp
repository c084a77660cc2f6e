#include "dataset/search_condition_store.h"

#include "dataset/reported_transaction.h"
#include "db/firebird.h"

namespace zr::dataset {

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

bool TKensakuJyokenStore::ReadRecord(TDataKensakuRec& rec) {
    return InReportedSystemTransaction(
        "TDataSentakuBox.GetKensakuJyoken", "検索条件の取得に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(
                tr,
                "SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE "
                "FROM KENSAKUJYOKEN WHERE (OPCODE=:OPCODE) AND (LISTTYPE=:LISTTYPE)");
            q.Set("OPCODE", rec.OpCode).Set("LISTTYPE", rec.ListType);
            if (q.Fetch()) {
                rec.JyokenUse = int(q.AsInt("JYOKENUSE"));
                rec.DataType = int(q.AsInt("DATATYPE"));
                rec.CodeType = int(q.AsInt("CODETYPE"));
                rec.DataCode = q.AsString("DATACODE");
                rec.DataName = q.AsString("DATANAME");
                rec.Tanto = int(q.AsInt("TANTO"));
                rec.DataVer = q.AsString("DATAVER");
                rec.SeihinName = q.AsString("SEIHINNAME");
                rec.SortCol = int(q.AsInt("SORTCOL"));
                rec.SortType = int(q.AsInt("SORTTYPE"));
            }
            q.Close();
        });
}

bool TKensakuJyokenStore::StoreSortFields(const TDataKensakuRec& rec) {
    if (rec.OpCode == 0) return true;
    return InReportedSystemTransaction(
        "TDataSentakuBox.PutKensakuJyoken", "検索条件の保存に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr,
                            "UPDATE OR INSERT INTO KENSAKUJYOKEN (OPCODE,LISTTYPE,SORTCOL,SORTTYPE) "
                            "VALUES (:OPCODE,:LISTTYPE,:SORTCOL,:SORTTYPE) MATCHING (OPCODE,LISTTYPE)");
            q.Set("OPCODE", rec.OpCode)
                .Set("LISTTYPE", rec.ListType)
                .Set("SORTCOL", rec.SortCol)
                .Set("SORTTYPE", rec.SortType);
            q.Execute();
        });
}

}  // namespace zr::dataset
