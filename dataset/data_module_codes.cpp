// The data module's readings of the data set's total names, system
// account codes and journal counts, and of the tables and fields a database
// has.
#include "dataset/data_module.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dataset/data_module_parts.h"
#include "dataset/db_errors.h"

namespace zr::dataset {

using data_module_detail::Upper;
using db::OwnTransaction;

// Returns the named column of the ACCTOTALNAME rows for kgroup. When several rows match, the last
// one fetched wins, and no match gives an empty string. A database error is reported without
// rethrowing and also gives an empty string. Only the column name is spliced into the SQL text;
// the group is bound as a parameter.
std::string TDM::fnGetAccTotalName(const std::string& column, const std::string& kgroup) {
    // The column is chosen by the program, never taken from data.
    if (column != "PLUSNAME" && column != "MINUSNAME") throw std::invalid_argument("unknown total-name column " + column);
    try {
        OwnTransaction own(IBTransactionDAT);
        db::Statement q(IBTransactionDAT, "SELECT " + column + " FROM ACCTOTALNAME WHERE KGROUP=:KGROUP");
        q.Set("KGROUP", kgroup);
        std::string name;
        while (q.Fetch()) name = q.AsString(column);
        own.Commit();
        return name;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。", false);
    }
    return {};
}

namespace {

// Strips spaces only from the end, so "12  " becomes "12", while leading blanks stay.
std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ":P0,:P1,..." for n parameters.
std::string ParamList(std::size_t n) {
    // n = 3 gives ":P0,:P1,:P2", matching the names P0 to P2 that the callers bind. n = 0 gives an
    // empty list, so callers return before building a query with one.
    std::string list;
    for (std::size_t i = 0; i < n; ++i) list += (i ? ",:P" : ":P") + std::to_string(i);
    return list;
}

}  // namespace

// Maps each distinct requested group to its PLUSNAME, or to an empty string when it has no row. On
// a database error every name is cleared, matching what fnGetAccTotalName returns in that case.
std::map<std::string, std::string> TDM::AccTotalNames(const std::vector<std::string>& groups) {
    std::map<std::string, std::string> names;
    // Entering every group first keeps groups without a row in the result.
    for (const std::string& g : groups) names[g];
    if (groups.empty()) return names;
    try {
        OwnTransaction own(IBTransactionDAT);
        db::Statement q(IBTransactionDAT,
                        "SELECT KGROUP,PLUSNAME FROM ACCTOTALNAME WHERE KGROUP IN (" + ParamList(groups.size()) + ")");
        for (std::size_t i = 0; i < groups.size(); ++i) q.Set("P" + std::to_string(i), groups[i]);
        // A code compares as the CHAR column does, without trailing blanks;
        // the last row of a code counts, as in fnGetAccTotalName.
        while (q.Fetch()) {
            // Rows whose trimmed code is not a requested key are skipped.
            auto it = names.find(WithoutTrailingBlanks(q.AsString("KGROUP")));
            if (it != names.end()) it->second = q.AsString("PLUSNAME");
        }
        own.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。", false);
        for (auto& [group, name] : names) name.clear();
    }
    return names;
}

// Maps each requested name that has an ACCDEF2 row joined to KAMOKUMST to its KCODE and USERCODE.
// Names without a row are absent from the map rather than mapped to empty codes. Database errors
// are not caught here and reach the caller.
std::map<std::string, std::pair<std::string, std::string>> TDM::SystemCodes(const std::vector<std::string>& names) {
    std::map<std::string, std::pair<std::string, std::string>> codes;
    if (names.empty()) return codes;
    OwnTransaction own(IBTransactionDAT);
    db::Statement q(IBTransactionDAT,
                    "SELECT A.KNAME,A.KCODE,K.USERCODE FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE) "
                    "WHERE A.KNAME IN (" +
                        ParamList(names.size()) + ")");
    for (std::size_t i = 0; i < names.size(); ++i) q.Set("P" + std::to_string(i), names[i]);
    // The last row of a name counts, as in SetSystemCode; names compare
    // without trailing blanks, as the column does.
    while (q.Fetch()) {
        const std::string kname = WithoutTrailingBlanks(q.AsString("KNAME"));
        // Two requested names that differ only in trailing blanks both take the row, each under
        // its own spelling.
        for (const std::string& name : names)
            if (WithoutTrailingBlanks(name) == kname) codes[name] = {q.AsString("KCODE"), q.AsString("USERCODE")};
    }
    own.Commit();
    return codes;
}

// On a match the last row's codes are written to kcode and userCode and true is returned. With no
// row, both keep the caller's values and false is returned. Database errors are not caught here.
bool TDM::SetSystemCode(const std::string& name, std::string& kcode, std::string& userCode) {
    OwnTransaction own(IBTransactionDAT);
    db::Statement q(IBTransactionDAT,
                    "SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE) "
                    "WHERE A.KNAME=:NAME");
    q.Set("NAME", name);
    bool found = false;
    while (q.Fetch()) {
        kcode = q.AsString("KCODE");
        userCode = q.AsString("USERCODE");
        found = true;
    }
    own.Commit();
    return found;
}

// True only when RDB$RELATION_FIELDS holds at least one column of the table, looked up in upper
// case. A database error is reported and gives false, the same as a missing table.
bool TDM::fnExistence_Table(db::Transaction& tr, const std::string& table) {
    try {
        OwnTransaction own(tr);
        db::Statement q(tr, "SELECT COUNT(*) AS RECCNT FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:TABLENAME");
        q.Set("TABLENAME", Upper(table));
        bool exists = q.Fetch() && q.AsInt("RECCNT") > 0;
        q.Close();
        own.Commit();
        return exists;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnExistence_Table", "テーブルの存在情報の取得に失敗しました。", false);
    }
    return false;
}

bool TDM::fnExistence_Field(db::Transaction& tr, const std::string& table, const std::string& field) {
    try {
        OwnTransaction own(tr);
        db::Statement q(tr,
                        "SELECT COUNT(*) AS RECCNT FROM RDB$RELATION_FIELDS "
                        "WHERE RDB$RELATION_NAME=:TABLENAME AND RDB$FIELD_NAME=:FIELDNAME");
        q.Set("TABLENAME", Upper(table)).Set("FIELDNAME", Upper(field));
        bool exists = q.Fetch() && q.AsInt("RECCNT") > 0;
        q.Close();
        own.Commit();
        return exists;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnExistence_Field", "テーブル項目の存在情報の取得に失敗しました。", false);
    }
    return false;
}

namespace {

// Sums the first column over every row, so a single COUNT(*) row and a column read from several
// rows both work. An empty kcode binds nothing. Errors reach the caller.
int CountRows(db::Transaction& tr, const std::string& sql, const std::string& kcode = {}) {
    OwnTransaction own(tr);
    db::Statement q(tr, sql);
    if (!kcode.empty()) q.Set("KCODE", kcode);
    int n = 0;
    while (q.Fetch()) n += int(q.AsInt(0));
    q.Close();
    own.Commit();
    return n;
}

}  // namespace

// Two SISETUMST rows with SIWAKECOUNT 10 and 5 give 15; an empty table gives 0.
int TDM::GetYukouSiwakeCount() { return CountRows(IBTransactionDAT, "SELECT SIWAKECOUNT FROM SISETUMST"); }

int TDM::GetUpDelSiwakeCount() {
    return CountRows(IBTransactionDAT, "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG IN (1,2) AND TAISHAKU=1");
}

// An empty kcode leaves :KCODE unbound, since CountRows binds only a non-empty code.
int TDM::GetSiwakeCount(const std::string& kcode) {
    return CountRows(IBTransactionDAT, "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG=0 AND KCODE=:KCODE", kcode);
}

}  // namespace zr::dataset
