/*
 * Keeps the last value a dialog showed, per operator, in the SSTR column of STYLECOLOR. KeyOf
 * turns a screen key into the stored key, and FukugenValue reads the value for it. HozonValue
 * writes the value, choosing between update and insert after counting the rows with that key. Both
 * run their SQL through a local helper that uses the system transaction and reports failures. Both
 * also leave the key and value of the call in StyleName and Value.
 */
#include "dataset/gamen_key_value.h"

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "startup/startup_env.h"
#include "core/text.h"
#include "startup/user_messages.h"
#include "platform/codec.h"

namespace zr::dataset {

using core::PadRightB;
using core::TrimZen;
using startup::Env;
using startup::ShowErrorDetail;

namespace {

// Byte sizes of the stored key and of the largest stored value.
constexpr int kKeyBytes = 40;
constexpr int kValueBytes = 1024;

// Runs body in the system transaction, starting and committing it only when
// none was open. A failure is reported with where and message; a transaction
// started here is then committed all the same (what ran before the failure
// was only reading or one single statement), or rolled back when even that
// fails. Returns whether body ran through.
template <class Body>
bool InSystemTransaction(std::string_view where, std::string_view message, Body&& body) {
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        db::OwnTransaction own(tr, db::OwnTransaction::OnFailure::Commit);
        body(tr);
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        // Goes to the process reporter, which may end the program when the error is a lost
        // connection or an internal consistency check.
        ReportDbError(e, where, message, false);
    } catch (const std::exception& e) {
        // Any other failure is shown with the exception's text as detail, without logging.
        ShowErrorDetail(message, e.what(), platform::MsgType::Error);
    }
    return false;
}

}  // namespace

TGamenKeyValue::TGamenKeyValue() : OperatorCode(Env().LogonCode) {}

std::string TGamenKeyValue::KeyOf(std::string_view screenKey) const {
    // For example, screen key "abc" gives "020-ABC", padded to 40 bytes and trimmed back. A longer
    // key is cut at 40 bytes.
    return TrimZen(PadRightB(platform::SjisAsciiUpper(Prefix + std::string(screenKey)), kKeyBytes));
}

std::string TGamenKeyValue::FukugenValue(std::string_view screenKey) {
    Value.clear();
    // Value is cleared first, so both these early returns and a failed read give "".
    if (OperatorCode == 0 || screenKey.empty()) return Value;
    StyleName = KeyOf(screenKey);
    std::string found;
    const bool ok = InSystemTransaction("TGamenValue.FukugenValue", "前回の画面値の取得に失敗しました。",
                                        [&](db::Transaction& tr) {
                                            db::Statement q(tr,
                                                            "SELECT SSTR FROM STYLECOLOR "
                                                            "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
                                            q.Set("OPCODE", OperatorCode).Set("STYLENAME", StyleName);
                                            while (q.Fetch()) found = q.AsString("SSTR");
                                        });
    // The fetched text is taken only when the transaction ran through; after a reported error
    // Value stays "".
    if (ok) Value = found;
    return Value;
}

bool TGamenKeyValue::HozonValue(std::string_view screenKey, std::string_view value) {
    if (OperatorCode == 0 || screenKey.empty()) return true;
    StyleName = KeyOf(screenKey);
    Value = TrimZen(value);
    // A value over 1024 bytes is cut to that size without splitting a double-byte character. It is
    // trimmed again because the cut can end on blanks.
    if (Value.size() > std::size_t(kValueBytes)) Value = TrimZen(PadRightB(Value, kValueBytes));
    return InSystemTransaction("TGamenValue.HozonValue", "画面値の保存に失敗しました。", [&](db::Transaction& tr) {
        bool exists = false;
        {
            db::Statement q(tr,
                            "SELECT COUNT(OPCODE) AS RECCNT FROM STYLECOLOR "
                            "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
            q.Set("OPCODE", OperatorCode).Set("STYLENAME", StyleName);
            // No row from the count, or a count of 0, means the row is inserted.
            exists = q.Fetch() && q.AsInt("RECCNT") > 0;
        }
        // The update writes the same OPCODE and STYLENAME it selects by, so the key of the row
        // never changes.
        db::Statement w(tr, exists
                                ? "UPDATE STYLECOLOR SET OPCODE=:OPCODE,STYLENAME=:STYLENAME,LINECOLOR1=:LINECOLOR1,"
                                  "LINECOLOR2=:LINECOLOR2,LINECOLOR3=:LINECOLOR3,LINECOLOR4=:LINECOLOR4,"
                                  "LINECOLOR5=:LINECOLOR5,NETCOLOR1=:NETCOLOR1,NETCOLOR2=:NETCOLOR2,SSTR=:SSTR "
                                  "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME"
                                : "INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,"
                                  "LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,SSTR) "
                                  "VALUES(:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,:LINECOLOR4,"
                                  ":LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)");
        w.Set("OPCODE", OperatorCode).Set("STYLENAME", StyleName);
        // The row is shared with the print colour settings; a screen value
        // leaves its colours unset (-1).
        for (const char* color : {"LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5",
                                  "NETCOLOR1", "NETCOLOR2"})
            w.Set(color, -1);
        w.Set("SSTR", Value);
        w.Execute();
    });
}

}  // namespace zr::dataset
