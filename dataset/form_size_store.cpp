/*
 * Loads and stores a form's rectangle per operator in the FORMRSIZE table, each call running its
 * SQL through InReportedSystemTransaction, which reports a failure under the given operation name
 * and message and gives whether the body ran through. LoadFormSize reads the operator's row; when
 * there is none it falls back to the initial rectangle and inserts it, with its height and width
 * also as the default size. StoreFormSize only updates a row, so it relies on LoadFormSize having
 * created it.
 */
#include "dataset/form_size_store.h"

#include "dataset/reported_transaction.h"
#include "db/firebird.h"

namespace zr::dataset {

TFormSizeLoad LoadFormSize(int opCode, const std::string& formName, const TFormRect& initial) {
    TFormSizeLoad load;
    load.Ok = InReportedSystemTransaction(
        "TBSDI.GetFormSize", "画面サイズの読み込みに失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr,
                            "SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE "
                            "WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
            q.Set("FMNAME", formName).Set("OPCODE", opCode);
            if (q.Fetch()) {
                // The columns are read as wider integers and narrowed to int for the rectangle.
                load.Rect = TFormRect{int(q.AsInt("FMTOP")), int(q.AsInt("FMLEFT")), int(q.AsInt("FMHEIGHT")),
                                      int(q.AsInt("FMWIDTH"))};
                q.Close();
                return;
            }
            q.Close();
            // The form takes the initial rectangle even when its row cannot be
            // inserted.
            load.Rect = initial;
            // The VALUES list is positional, so it depends on the table's column order: operator
            // code, form name, top, left, height, width, default height, default width.
            db::Statement ins(tr,
                              "INSERT INTO FORMRSIZE "
                              "VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
            ins.Set("OPCODE", opCode)
                .Set("FNAME", formName)
                .Set("TOP", initial.Top)
                .Set("LEFT", initial.Left)
                .Set("HEIGHT", initial.Height)
                .Set("WIDTH", initial.Width)
                .Set("DEFHEIGHT", initial.Height)
                .Set("DEFWIDTH", initial.Width);
            ins.Execute();
        });
    return load;
}

bool StoreFormSize(int opCode, const std::string& formName, const TFormRect& rect) {
    return InReportedSystemTransaction(
        "TBSDI.PutFormSize", "画面サイズの保存に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr,
                            "UPDATE FORMRSIZE SET FMTOP=:FMTOP,FMLEFT=:FMLEFT,FMHEIGHT=:FMHEIGHT,FMWIDTH=:FMWIDTH "
                            "WHERE OPCODE=:OPCODE AND FMNAME=:FMNAME");
            q.Set("FMTOP", rect.Top)
                .Set("FMLEFT", rect.Left)
                .Set("FMHEIGHT", rect.Height)
                .Set("FMWIDTH", rect.Width)
                .Set("OPCODE", opCode)
                .Set("FMNAME", formName);
            // When the operator has no row for this form, the update matches nothing and the call
            // still gives true.
            q.Execute();
        });
}

}  // namespace zr::dataset
