/*
 * Keeps the data-set selection list. Parent rows come from DATALIST, or from DATALIST_EX when a
 * data place is set for a client-server or hosted connection, and child rows come from
 * CHILD_DATALIST, always filtered by the logged-on group. ReadRow turns each row into a
 * TDataListRec. Execute fills entries_ and children_, attaches each child to the parent with the
 * same REC, and numbers the child display names. The other methods look up, insert, update or
 * delete single rows, and map a data folder to the path it is registered under. Every statement
 * runs on the data module's IBTransactionDEF inside an OwnTransaction, and failures go through
 * Failed, which reports them or throws them on to the caller; the table and place filter chosen by
 * SetDataPlace are used by every parent-row query.
 */
#include "dataset/data_list.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/text.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "db/firebird.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

namespace {

using db::OwnTransaction;
using startup::Env;
using startup::kClientServer;
using startup::kHosted;
using startup::kStandAlone;

// Prefix of the operation names in database error reports, so a report reads
// "TDataSentakuListCtl." followed by the method name passed to Fail.
constexpr const char* kWhere = "TDataSentakuListCtl.";

// Columns of a parent row as every listing reads them.
constexpr const char* kColumns =
    "REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
// The same with the trade name first, for the free slots.
constexpr const char* kFreeColumns =
    "REC,SHOUGOU,ENTTEXT,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
// Child rows carry ROWNO right after REC: REC names the parent slot and ROWNO the child within it,
// so a child is keyed by REC, ROWNO and GROUPID.
constexpr const char* kChildColumns =
    "REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
// SET part shared by parent and child updates; its trailing space lets "WHERE" follow directly.
// UPDATE_LOCK is not bound by BindColumns, so each update binds it itself.
constexpr const char* kSetLines =
    "SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,"
    "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,"
    "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,"
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,"
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,"
    "YOBI3=:YOBI3 ";

// The orders of a listing, ascending and descending; 2..7 sort by a data
// column. These are the only order clauses that ever reach a statement.
struct OrderClause {
    const char* Ascending;
    const char* Descending;
};
// Index 0 stands for the caller's own clause and has no text here; index 1 is record order.
// Execute turns an index outside 0..7 into 1.
constexpr std::array<OrderClause, 8> kOrders{{
    {"", ""},
    {"ORDER BY REC", "ORDER BY REC DESC"},
    {"ORDER BY ENTTEXT,NENDO DESC,REC", "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC"},
    {"ORDER BY NENDO,REC", "ORDER BY NENDO DESC,REC DESC"},
    {"ORDER BY KISHU,REC", "ORDER BY KISHU DESC,REC DESC"},
    {"ORDER BY UPPER(PASNAME),REC", "ORDER BY UPPER(PASNAME) DESC,REC DESC"},
    {"ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC", "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"},
    {"ORDER BY DATACODE,REC", "ORDER BY DATACODE DESC,REC DESC"},
}};

// True only when clause equals one of the fixed ascending or descending clauses; entry 0 is
// skipped by its empty text, so an empty clause is refused. Example: "ORDER BY NENDO DESC,REC
// DESC" passes, "ORDER BY NENDO" does not.
bool IsKnownOrderClause(std::string_view clause) {
    for (const OrderClause& o : kOrders)
        if (*o.Ascending != '\0' && (clause == o.Ascending || clause == o.Descending)) return true;
    return false;
}

// Text that core::TrimZen trims to nothing counts as blank; the path methods refuse such paths
// before any query.
bool Blank(std::string_view text) { return core::TrimZen(text).empty(); }

// Bound values are compared against UPPER(PASNAME) in SQL, so path lookups that use this do not
// depend on letter case.
std::string Upper(const std::string& s) { return platform::SjisAsciiUpper(s); }

// Strips every trailing slash but keeps a lone "/": "/data//" becomes "/data", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The parts of a "/"-separated path, empty parts dropped.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs once more after the last slash so the final part is taken; "a//b/" gives
    // {"a","b"} because the empty parts between slashes are skipped.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Last non-empty part: "/sys/0003/child" gives "child"; an empty or all-slash path gives "".
std::string LastPart(const std::string& path) {
    const std::vector<std::string> parts = PathParts(path);
    return parts.empty() ? std::string() : parts.back();
}

// The whole text must be a decimal number: "0012" gives 12, while "12a" or "" gives 0.
int NumberOf(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' ? int(v) : 0;
}

// A null date gives ""; otherwise zero-padded "yyyy/mm/dd", the same shape as KISHU and KIMATU of
// the information record.
std::string FormatDate(core::Date d) {
    if (d.IsNull()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.Year(), d.Month(), d.Day());
    return buf;
}

// Exactly three slash-separated numbers are accepted. A trailing character is caught by %c, which
// makes sscanf return 4, so the result is a null date: "2023/4/1" parses, "2023/04/01x" does not.
core::Date ParseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d%c", &y, &m, &d, &tail) != 3) return {};
    return core::Date::FromYmd(y, m, d);
}

// A database error of a list operation: reported with the operation's name
// and message, or passed on when the caller reports it.
void Fail(const db::FbError& e, const char* operation, const char* message, bool report) {
    // With report false the database error is thrown again for the caller to handle, and nothing
    // is shown.
    if (!report) throw e;
    ReportDbError(e, std::string(kWhere) + operation, message);
}

// Non-database errors are shown with the operation's message and the exception text as detail.
void FailOther(const std::exception& e, const char* message) {
    startup::ShowErrorDetail(message, e.what(), platform::MsgType::Error);
}

// A statement of the store that failed: a database error goes to the error
// report, any other error is shown with its text; without report both are
// passed on. False.
bool Failed(std::exception_ptr error, const char* operation, const char* message, bool report) {
    // Rethrowing the stored exception lets one catch chain tell database errors from others.
    // Whenever this returns, it returns false, so callers write "return Failed(...)".
    try {
        std::rethrow_exception(error);
    } catch (const db::FbError& e) {
        Fail(e, operation, message, report);
    } catch (const std::exception& e) {
        // A bare throw rethrows the original exception object with its own type.
        if (!report) throw;
        FailOther(e, message);
    }
    return false;
}

}  // namespace

// Names a slot may show instead of a data name; IsFreeSlot compares against them, so changing
// these texts changes which rows count as free.
std::string TDataSentakuListCtl::FreeAreaName() { return platform::Sjis("空き領域"); }
std::string TDataSentakuListCtl::NewAreaName() { return platform::Sjis("新しい領域"); }

// Mode is taken once at construction; a later change of the connection mode is not seen by this
// object.
TDataSentakuListCtl::TDataSentakuListCtl() : Mode(Env().ConnectMode) {}

// Number of numbered slots: DataListCnt of the application information, or 120 when that is not
// positive. Rows with REC above this count are the extra rows that DeleteDataListRecord and
// CompactRecordNumbers work on.
int TDataSentakuListCtl::Capacity() {
    const int cnt = Env().AppInfo.DataListCnt;
    return cnt > 0 ? cnt : 120;
}

// Free when DataName, trimmed of spaces, is empty or equals one of the two area names.
bool TDataSentakuListCtl::IsFreeSlot(const TDataListRec& e) {
    const std::string_view name = core::Trim(e.DataName, " ");
    return name.empty() || name == FreeAreaName() || name == NewAreaName();
}

// The index is the DATA_STATUS value: 0 and 1 both show a dash, and values outside 0..10 show the
// unknown-status text.
std::string TDataSentakuListCtl::DataStatusText(int status) {
    static constexpr std::array<const char*, 11> kTexts{"－",     "－",         "使用中",     "データロック中",
                                                        "保存中", "復元中",     "コピー中",   "貼り付け中",
                                                        "削除中", "新規作成中", "破損"};
    if (status < 0 || status >= int(kTexts.size())) return "状態不明";
    return kTexts[std::size_t(status)];
}

// Both dates null gives a lone "～"; one null date leaves its side empty, e.g. "2023/04/01 ～ ".
std::string TDataSentakuListCtl::PeriodText(core::Date start, core::Date end) {
    if (start.IsNull() && end.IsNull()) return platform::Sjis("～");
    return FormatDate(start) + platform::Sjis(" ～ ") + FormatDate(end);
}

// The local path is the registered path without trailing slashes, except for NetDrive 1 rows,
// which live under the system folder as the record number padded to four digits. Rec 3 gives
// "<SysDir>/0003", and a child adds the last part of its registered path: "<SysDir>/0003/branch".
std::string TDataSentakuListCtl::LocalPathOf(const TDataListRec& e) {
    const std::string p = WithoutTrailingSlash(e.PasName);
    if (e.NetDrive != 1 || p.empty()) return p;
    char rec[16];
    std::snprintf(rec, sizeof rec, "%.4d", e.Rec);
    std::string local = WithoutTrailingSlash(Env().SysDir) + "/" + rec;
    if (e.IsChild()) local += "/" + LastPart(p);
    return local;
}

// A place applies only to client-server or hosted connections with a positive place; otherwise it
// is 0. A positive place switches every parent query to DATALIST_EX with a DATAPLACEREC filter.
void TDataSentakuListCtl::SetDataPlace(int place) {
    dataPlace_ = (Mode == kClientServer || Mode == kHosted) && place > 0 ? place : 0;
    tableName_ = dataPlace_ > 0 ? "DATALIST_EX" : "DATALIST";
}

// Appended after the other WHERE conditions. Every statement that adds it must also call
// BindPlace, or the parameter stays unbound.
std::string TDataSentakuListCtl::PlaceLine() const {
    return dataPlace_ > 0 ? " AND (DATAPLACEREC=:DATAPLACEREC)" : "";
}

// Binds the place only when PlaceLine added its parameter, keeping the two in step.
void TDataSentakuListCtl::BindPlace(db::Statement& q) const {
    if (dataPlace_ > 0) q.Set("DATAPLACEREC", dataPlace_);
}

// e is reset first so fields the row does not carry keep no old values. GroupId comes from the
// environment, not the row, and hasRowNo is false for queries whose column list has no ROWNO.
void TDataSentakuListCtl::ReadRow(const db::Statement& q, TDataListRec& e, bool hasRowNo) const {
    e = TDataListRec();
    e.Rec = std::int32_t(q.AsInt("REC"));
    e.RowNo = hasRowNo ? std::int32_t(q.AsInt("ROWNO")) : 0;
    e.GroupId = Env().GroupId;
    e.DataCode = q.AsString("DATACODE");
    e.DataName = q.AsString("ENTTEXT");
    e.Shougou = q.AsString("SHOUGOU");
    e.Nendo = std::int32_t(q.AsInt("NENDO"));
    e.Kishu = q.AsDate("KISHU");
    e.Kimatu = q.AsDate("KIMATU");
    e.PeriodText = PeriodText(e.Kishu, e.Kimatu);
    e.NetDrive = std::int32_t(q.AsInt("NETDRIVE"));
    e.PasName = q.AsString("PASNAME");
    e.DataType = std::int32_t(q.AsInt("DATATYPE"));
    e.CodeType = std::int32_t(q.AsInt("CODETYPE"));
    e.DataLock = std::int32_t(q.AsInt("DATALOCK"));
    e.KyoyuLock = std::int32_t(q.AsInt("KYOYULOCK"));
    e.Tantou = std::int32_t(q.AsInt("TANTOU"));
    e.VerMajor = std::int32_t(q.AsInt("VER_MAJOR"));
    e.VerMinor1 = std::int32_t(q.AsInt("VER_MINOR1"));
    e.VerMinor2 = std::int32_t(q.AsInt("VER_MINOR2"));
    e.VerText = q.AsString("VER_TEXT");
    e.UpdateLock = std::int32_t(q.AsInt("UPDATE_LOCK"));
    e.Gassan = std::uint8_t(q.AsInt("GASSAN"));
    e.DataStatus = std::uint8_t(q.AsInt("DATA_STATUS"));
    e.Yobi1 = q.AsString("YOBI1");
    e.Yobi2 = q.AsString("YOBI2");
    e.Yobi3 = q.AsString("YOBI3");
    e.DispName = e.DataName;
    // For a NetDrive 0 row, LocalPath equals PasName unless PasName ends in a slash. The check
    // below changes only NetDrive 1 rows whose local path comes out equal to the registered one,
    // such as a row with an empty path.
    e.LocalPath = LocalPathOf(e);
    // A row opened where it is registered is no local copy of shared data.
    if (e.LocalPath == e.PasName) e.NetDrive = 0;
}

// Binds every SET column except UPDATE_LOCK, and neither REC nor GROUPID; callers bind those, and
// the insert column list has no UPDATE_LOCK at all.
void TDataSentakuListCtl::BindColumns(db::Statement& q, const TDataListRec& e) const {
    q.Set("PASNAME", e.PasName)
        .Set("ENTTEXT", e.DataName)
        .Set("SHOUGOU", e.Shougou)
        .Set("NETDRIVE", e.NetDrive)
        .Set("DATATYPE", e.DataType)
        .Set("CODETYPE", e.CodeType)
        .Set("NENDO", e.Nendo)
        .Set("KISHU", e.Kishu)
        .Set("KIMATU", e.Kimatu)
        .Set("DATALOCK", e.DataLock)
        .Set("KYOYULOCK", e.KyoyuLock)
        .Set("TANTOU", e.Tantou)
        .Set("VER_MAJOR", e.VerMajor)
        .Set("VER_MINOR1", e.VerMinor1)
        .Set("VER_MINOR2", e.VerMinor2)
        .Set("VER_TEXT", e.VerText)
        .Set("GASSAN", int(e.Gassan))
        .Set("DATACODE", e.DataCode)
        .Set("DATA_STATUS", int(e.DataStatus))
        .Set("YOBI1", e.Yobi1)
        .Set("YOBI2", e.Yobi2)
        .Set("YOBI3", e.Yobi3);
}

// Rebuilds the list. A server list returns true with both lists left empty, and an order index out
// of range falls back to record order.
bool TDataSentakuListCtl::Execute(bool excludeTaken, int order, const std::string& customOrder, bool descending) {
    entries_.clear();
    children_.clear();
    if (ServerList) return true;
    // Only stand-alone lists can drop rows taken from the shared server (KYOYULOCK 1).
    if (Mode != kStandAlone) excludeTaken = false;
    if (order < 0 || order >= int(kOrders.size())) order = 1;
    std::string orderClause;
    // An order 0 whose clause is not one of kOrders gives false and leaves the lists empty.
    if (order == 0) {
        // The caller's own order is one of the known clauses: no text of the
        // caller's reaches the statement.
        if (!IsKnownOrderClause(customOrder)) return false;
        orderClause = customOrder;
    } else {
        orderClause = descending ? kOrders[std::size_t(order)].Descending : kOrders[std::size_t(order)].Ascending;
    }
    // When sorting by a data column, the first query skips free slots (ENTTEXT empty) and the
    // second appends them after the named rows, so free slots are not sorted among the data.
    const bool byDataColumn = order >= 2 && order <= 7;

    // These filters apply to both parent queries; the child query is not filtered.
    std::string filters;
    if (excludeTaken) filters += " AND (KYOYULOCK<>1)";
    if (NendoFilter > 0) filters += " AND (NENDO=:NENDO)";
    if (!ShougouFilter.empty()) filters += " AND (SHOUGOU=:SHOUGOU)";
    filters += PlaceLine();
    // Binds exactly the parameters whose conditions were added to filters above.
    auto bindFilters = [&](db::Statement& q) {
        q.Set("GROUPID", Env().GroupId);
        if (NendoFilter > 0) q.Set("NENDO", NendoFilter);
        if (!ShougouFilter.empty()) q.Set("SHOUGOU", ShougouFilter);
        BindPlace(q);
    };

    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        // NameFilter 0 reads all rows here, or only named ones when byDataColumn; 1 reads named
        // rows only; 2 reads free slots only, in the block below. Any other value reads no parent
        // rows.
        if (NameFilter == 0 || NameFilter == 1) {
            std::string sql = std::string("SELECT ") + kColumns + " FROM " + tableName_ + " WHERE (GROUPID=:GROUPID)";
            if (NameFilter == 1 || byDataColumn) sql += " AND (ENTTEXT<>'')";
            sql += filters + " " + orderClause;
            db::Statement q(tr, sql);
            bindFilters(q);
            while (q.Fetch()) {
                TDataSentakuRec e;
                ReadRow(q, e, false);
                entries_.push_back(std::move(e));
            }
            q.Close();
        }
        // Free slots follow the named rows when the list is sorted by a data
        // column; a list of free slots alone is read here as well.
        if ((NameFilter == 0 && byDataColumn) || NameFilter == 2) {
            std::string sql = std::string("SELECT ") + kFreeColumns + " FROM " + tableName_ +
                              " WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')" + filters + " ";
            // Free slots have no data to sort by, so they follow record order, except that path
            // order (5) sorts them by PASNAME as stored, without UPPER.
            if (order == 5) sql += descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC";
            else sql += descending ? "ORDER BY REC DESC" : "ORDER BY REC";
            db::Statement q(tr, sql);
            bindFilters(q);
            while (q.Fetch()) {
                TDataSentakuRec e;
                ReadRow(q, e, false);
                entries_.push_back(std::move(e));
            }
            q.Close();
        }
        // All children of the group are read regardless of the filters. Each one is attached to
        // the first listed parent with the same REC, and every child is kept in children_ whether
        // or not its parent was listed.
        db::Statement c(tr, std::string("SELECT ") + kChildColumns +
                                " FROM CHILD_DATALIST WHERE (GROUPID=:GROUPID) ORDER BY REC,PASNAME");
        c.Set("GROUPID", Env().GroupId);
        while (c.Fetch()) {
            TDataListRec child;
            ReadRow(c, child, true);
            for (TDataSentakuRec& parent : entries_) {
                if (parent.Rec != child.Rec) continue;
                // The child is copied into the parent here before it is moved into children_
                // below.
                parent.Children.push_back(child);
                break;
            }
            children_.push_back(std::move(child));
        }
        c.Close();
        // Prefixes each child's DispName with "01 ", "02 " and so on, in the order the children
        // were read (REC, then PASNAME).
        for (TDataSentakuRec& parent : entries_) NumberChildNames(parent);
        own.Commit();
    } catch (...) {
        // Any failure empties both lists, so a partial list is never left; Failed reports it and
        // gives false.
        entries_.clear();
        children_.clear();
        return Failed(std::current_exception(), "Execute", "データリストの取得に失敗しました。", true);
    }
    return true;
}

// Paths of every group, not only the logged-on one, from parents and children, plus DATALIST_EX
// when not stand-alone. UNION ALL keeps duplicates, and errors are not caught here.
std::vector<std::string> TDataSentakuListCtl::RegisteredFolders() {
    std::string sql =
        "SELECT PASNAME FROM DATALIST WHERE PASNAME<>'' UNION ALL SELECT PASNAME FROM CHILD_DATALIST WHERE PASNAME<>''";
    if (Mode != kStandAlone) sql += " UNION ALL SELECT PASNAME FROM DATALIST_EX WHERE PASNAME<>''";
    std::vector<std::string> folders;
    db::Transaction& tr = DM().IBTransactionDEF;
    OwnTransaction own(tr);
    db::Statement q(tr, sql);
    while (q.Fetch()) folders.push_back(WithoutTrailingSlash(q.AsString("PASNAME")));
    q.Close();
    own.Commit();
    return folders;
}

// Maps a data folder to the path it is registered under. A server list returns true with the
// outputs untouched, and a blank folder gives false. For client-server and hosted connections the
// folder itself is returned, with both flags 0.
bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& dataPath, std::string& sharePath,
                                                   int& kyoyuLock, int& netDrive) {
    if (ServerList) return true;
    if (Blank(dataPath)) return false;
    sharePath = dataPath;
    kyoyuLock = 0;
    netDrive = 0;
    if (Mode == kClientServer || Mode == kHosted) return true;
    // Folders here are never network drives of their own: a mounted share
    // reads as the path it is mounted under, so the folder is its own
    // universal name.
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        std::int64_t count = 0;
        {
            // Only whether the sum is zero matters. UNION can merge two equal counts into one row,
            // but it cannot make a nonzero total zero.
            db::Statement q(tr,
                            "SELECT COUNT(REC) AS RECCNT FROM DATALIST WHERE (GROUPID=:GROUPID1) AND "
                            "(UPPER(PASNAME)=:PASNAME1) UNION SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST WHERE "
                            "(GROUPID=:GROUPID2) AND (UPPER(PASNAME)=:PASNAME2)");
            const std::string upper = Upper(dataPath);
            q.Set("GROUPID1", Env().GroupId).Set("PASNAME1", upper).Set("GROUPID2", Env().GroupId).Set("PASNAME2", upper);
            while (q.Fetch()) count += q.AsInt("RECCNT");
            q.Close();
        }
        // A folder registered under its own path keeps itself as the share path, with both flags
        // 0.
        if (count == 0) {
            // A folder registered nowhere that names its slot: the local copy
            // of the data set registered under that slot.
            const TDataFolderParts parts = SplitDataFolder(dataPath);
            // When SplitDataFolder yields a positive Rec, that slot's registered path becomes the
            // share path, with Child appended: slot path "/srv/a" and Child "b" give "/srv/a/b".
            if (parts.Rec > 0) {
                db::Statement q(tr,
                                "SELECT REC,PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST WHERE REC=:REC AND "
                                "GROUPID=:GROUPID");
                q.Set("REC", parts.Rec).Set("GROUPID", Env().GroupId);
                // A slot without a registered path leaves the folder as it is.
                if (q.Fetch() && !Blank(q.AsString("PASNAME"))) {
                    sharePath = WithoutTrailingSlash(q.AsString("PASNAME"));
                    if (!parts.Child.empty()) sharePath += "/" + parts.Child;
                    netDrive = int(q.AsInt("NETDRIVE"));
                    kyoyuLock = int(q.AsInt("KYOYULOCK"));
                }
                q.Close();
            }
        }
        own.Commit();
    } catch (...) {
        // An empty message: a database failure is reported under this operation's name only.
        return Failed(std::current_exception(), "ConvLocalPathToSharePath", "", true);
    }
    return true;
}

// Sets PasName to path first, so every early return leaves the given path in place. Client-server
// and hosted connections keep it as it is.
bool TDataSentakuListCtl::GetLocalPathToData(const std::string& path, TDataListRec& e) {
    e.PasName = path;
    if (ServerList) return true;
    if (Blank(path)) return false;
    if (Mode == kClientServer || Mode == kHosted) return true;
    // The fields already in e decide whether the child table or the parent table is searched.
    const char* table = e.IsChild() ? "CHILD_DATALIST" : "DATALIST";
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        std::int64_t count = 0;
        {
            db::Statement q(tr, std::string("SELECT COUNT(REC) AS RECCNT FROM ") + table +
                                    " WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            q.Set("GROUPID", Env().GroupId).Set("PASNAME", Upper(path));
            if (q.Fetch()) count = q.AsInt("RECCNT");
            q.Close();
        }
        if (count == 0) {
            // The local copy of shared data: <data system folder>/<record>
            // for a parent, .../<record>/<child folder> for a child.
            const std::vector<std::string> parts = PathParts(path);
            if (!e.IsChild()) {
                // For a parent, the last part of the path is the record number: "<SysDir>/0003"
                // gives 3. A part that is not a number gives 0.
                const int rec = parts.empty() ? 0 : NumberOf(parts.back());
                db::Statement q(tr, "SELECT PASNAME FROM DATALIST WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
                q.Set("REC", rec).Set("GROUPID", Env().GroupId);
                if (q.Fetch()) {
                    e.PasName = q.AsString("PASNAME");
                    e.LocalPath = LocalPathOf(e);
                }
                q.Close();
            } else {
                // For a child, the next-to-last part is the record number, and the last part is
                // matched against the last part of each registered child path; the first match
                // wins.
                const int rec = parts.size() < 2 ? 0 : NumberOf(parts[parts.size() - 2]);
                const std::string last = parts.empty() ? std::string() : parts.back();
                db::Statement q(tr, "SELECT PASNAME FROM CHILD_DATALIST WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
                q.Set("REC", rec).Set("GROUPID", Env().GroupId);
                while (q.Fetch()) {
                    const std::string registered = q.AsString("PASNAME");
                    if (LastPart(registered) != last) continue;
                    e.PasName = registered;
                    e.LocalPath = LocalPathOf(e);
                    break;
                }
                q.Close();
            }
        }
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "GetLocalPathToData", "", true);
    }
    return true;
}

// byPath 1 looks the row up by path, after a local copy has been mapped to its registered path;
// any other value looks it up by REC, plus ROWNO for a child. Returns whether a row was found.
bool TDataSentakuListCtl::GetDataListRecord(int byPath, TDataListRec& e, bool report) {
    if (ServerList) return true;
    std::string remembered;
    if (byPath == 1) {
        remembered = e.PasName;
        if (!GetLocalPathToData(remembered, e)) {
            ClearDataListRecord(e, {});
            return false;
        }
    }
    const bool child = e.IsChild();
    std::string sql;
    if (!child) {
        // kColumns + 4 skips "REC," so that "0 AS ROWNO" can follow REC, and ReadRow reads a ROWNO
        // of 0 for parents too.
        sql = std::string("SELECT REC,0 AS ROWNO,") + (kColumns + 4) + " FROM " + tableName_ +
              (byPath == 1 ? " WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)"
                           : " WHERE (REC=:REC) AND (GROUPID=:GROUPID)") +
              PlaceLine();
    } else {
        sql = std::string("SELECT ") + kChildColumns + " FROM CHILD_DATALIST" +
              (byPath == 1 ? " WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)"
                           : " WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
    }
    db::Transaction& tr = DM().IBTransactionDEF;
    bool found = false;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr, sql);
        q.Set("GROUPID", Env().GroupId);
        if (byPath == 1) {
            q.Set("PASNAME", Upper(e.PasName));
        } else {
            q.Set("REC", e.Rec);
            if (child) q.Set("ROWNO", e.RowNo);
        }
        if (!child) BindPlace(q);
        // Several rows may match a path without regard to case. The last one read is kept, unless
        // a row whose LocalPath equals the path first given turns up and stops the loop.
        while (q.Fetch()) {
            ReadRow(q, e, true);
            found = true;
            if (byPath == 1 && e.LocalPath == remembered) break;
        }
        q.Close();
        own.Commit();
    } catch (...) {
        // With report false, errors go to the caller instead of being shown.
        return Failed(std::current_exception(), "GetDataListRecord", "データリストの取得に失敗しました。", report);
    }
    return found;
}

// Returns 1 with e holding the parent row and its children, or 0 with e reset. Unlike the other
// path lookups, the record number is matched against the path exactly, case included.
int TDataSentakuListCtl::FindDataListRecordByPath(const std::string& dataPath, TDataSentakuRec& e) {
    e = TDataSentakuRec();
    e.LocalPath = dataPath;
    if (!ConvLocalPathToSharePath(dataPath, e.PasName, e.KyoyuLock, e.NetDrive)) {
        e = TDataSentakuRec();
        return 0;
    }
    // Stand-alone folders name their record number; when that yields 0, and always for other
    // modes, the path is looked up.
    int rec = Mode == kStandAlone ? SplitDataFolder(dataPath).Rec : 0;
    if (rec == 0) rec = GetDataListRecNoByPath(dataPath);
    if (rec <= 0) {
        e = TDataSentakuRec();
        return 0;
    }
    e.Rec = rec;
    try {
        // Both reads run with report false, so a database error arrives here and is reported once
        // under this operation's name; other exceptions pass to the caller.
        if (!GetDataListRecord(0, e, false) || !GetDataListChildRecord(e, false)) {
            e = TDataSentakuRec();
            return 0;
        }
    } catch (const db::FbError& err) {
        ReportDbError(err, std::string(kWhere) + "FindDataListRecordByPath", "データリストの取得に失敗しました。");
        e = TDataSentakuRec();
        return 0;
    }
    return 1;
}

// The first row whose PASNAME equals the path exactly; 0 when there is none, or after a reported
// failure.
int TDataSentakuListCtl::GetDataListRecNoByPath(const std::string& dataPath) {
    db::Transaction& tr = DM().IBTransactionDEF;
    int rec = 0;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr, "SELECT REC FROM " + tableName_ + " WHERE (PASNAME=:PASNAME) AND (GROUPID=:GROUPID)" +
                                PlaceLine());
        q.Set("PASNAME", dataPath).Set("GROUPID", Env().GroupId);
        BindPlace(q);
        if (q.Fetch()) rec = int(q.AsInt("REC"));
        q.Close();
        own.Commit();
    } catch (...) {
        Failed(std::current_exception(), "GetDataListRecNo", "データリストの取得に失敗しました。", true);
        return 0;
    }
    return rec;
}

// A stand-alone record number comes from the folder name without any query.
int TDataSentakuListCtl::GetDataListRecNo(const std::string& dataPath) {
    if (Blank(dataPath)) return 0;
    if (Mode == kStandAlone) return SplitDataFolder(dataPath).Rec;
    return GetDataListRecNoByPath(dataPath);
}

// Children are read only for stand-alone parents of merged kind (kGassanMerged or
// kGassanMergedBranch); for any other parent the list is just emptied and the call gives true.
bool TDataSentakuListCtl::GetDataListChildRecord(TDataSentakuRec& e, bool report) {
    e.Children.clear();
    if (ServerList || Mode != kStandAlone) return true;
    if (e.Gassan != kGassanMerged && e.Gassan != kGassanMergedBranch) return true;
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr, std::string("SELECT ") + kChildColumns +
                                " FROM CHILD_DATALIST WHERE (REC=:REC) AND (GROUPID=:GROUPID) ORDER BY PASNAME");
        q.Set("REC", e.Rec).Set("GROUPID", Env().GroupId);
        while (q.Fetch()) {
            TDataListRec child;
            ReadRow(q, child, true);
            e.Children.push_back(std::move(child));
        }
        q.Close();
        NumberChildNames(e);
        own.Commit();
    } catch (...) {
        e.Children.clear();
        return Failed(std::current_exception(), "GetDataListChildRecord", "(子)データリストの取得に失敗しました。", report);
    }
    return true;
}

// The largest REC of the group and place, plus increment: with REC 1..130 and increment 1 it gives
// 131. A reported failure gives 0.
int TDataSentakuListCtl::GetDataFolderName(int increment) {
    db::Transaction& tr = DM().IBTransactionDEF;
    int result = 0;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr, "SELECT MAX(REC) AS RECMAX FROM " + tableName_ + " WHERE (GROUPID=:GROUPID)" + PlaceLine());
        q.Set("GROUPID", Env().GroupId);
        BindPlace(q);
        if (q.Fetch()) result = int(q.AsInt("RECMAX"));
        q.Close();
        own.Commit();
    } catch (...) {
        Failed(std::current_exception(), "GetDataFolderName", "最大のレコー番号の取得に失敗しました。", true);
        return 0;
    }
    return result + increment;
}

// Case-insensitive lookup in the parent table only; child paths are not checked.
bool TDataSentakuListCtl::IsDataPathToroku(const std::string& path) {
    db::Transaction& tr = DM().IBTransactionDEF;
    std::int64_t count = 0;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr, "SELECT COUNT(REC) AS RECCNT FROM " + tableName_ +
                                " WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)" + PlaceLine());
        q.Set("GROUPID", Env().GroupId).Set("PASNAME", Upper(path));
        BindPlace(q);
        if (q.Fetch()) count = q.AsInt("RECCNT");
        q.Close();
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "IsDataPathToroku", "データリストの登録チェックに失敗しました。", true);
    }
    return count > 0;
}

// A blank path gives false. Server and stand-alone lists insert nothing and give true. The new REC
// is written back into e.
bool TDataSentakuListCtl::InsertDataListRecord(TDataListRec& e, bool report) {
    if (Blank(e.PasName)) return false;
    if (ServerList || Mode == kStandAlone) return true;
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        // The number is read in the same transaction that inserts it, through the variant that
        // does not open a transaction of its own.
        e.Rec = GetDataFolderNameIn(tr, 1);
        const std::string columns =
            "REC,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,"
            "TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
        const std::string values =
            ":REC,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,:KIMATU,:DATALOCK,"
            ":KYOYULOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,"
            ":YOBI2,:YOBI3";
        // With a place, DATAPLACEREC is stored as well; without one, tableName_ is DATALIST
        // anyway.
        const std::string sql = dataPlace_ > 0
                                    ? "INSERT INTO " + tableName_ + "(DATAPLACEREC," + columns + ") VALUES(:DATAPLACEREC," +
                                          values + ")"
                                    : "INSERT INTO DATALIST(" + columns + ") VALUES(" + values + ")";
        db::Statement q(tr, sql);
        BindColumns(q, e);
        q.Set("REC", e.Rec).Set("GROUPID", Env().GroupId);
        BindPlace(q);
        q.Execute();
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "InsertDataListRecord", "データリストの追加に失敗しました。", report);
    }
    return true;
}

// Has no error handling of its own: failures go to the caller's try block.
int TDataSentakuListCtl::GetDataFolderNameIn(db::Transaction& tr, int increment) const {
    db::Statement q(tr, "SELECT MAX(REC) AS RECMAX FROM " + tableName_ + " WHERE (GROUPID=:GROUPID)" + PlaceLine());
    q.Set("GROUPID", Env().GroupId);
    BindPlace(q);
    int result = 0;
    if (q.Fetch()) result = int(q.AsInt("RECMAX"));
    q.Close();
    return result + increment;
}

// Child rows are handed to UpdateDataListChildRecord. For a parent, UPDATE_LOCK is bound here
// besides the columns BindColumns binds.
bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& e, bool withNames, bool report) {
    if (ServerList) return true;
    if (Blank(e.PasName)) return false;
    if (e.IsChild()) return UpdateDataListChildRecord(e, withNames, report);
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        {
            db::Statement q(tr, "UPDATE " + tableName_ + " " + kSetLines + "WHERE (REC=:REC) AND (GROUPID=:GROUPID)" +
                                    PlaceLine());
            BindColumns(q, e);
            q.Set("UPDATE_LOCK", e.UpdateLock).Set("REC", e.Rec).Set("GROUPID", Env().GroupId);
            BindPlace(q);
            q.Execute();
        }
        // An emptied slot keeps no children.
        if (e.Shougou.empty() && e.Kishu.IsNull() && e.Kimatu.IsNull()) {
            db::Statement d(tr, "DELETE FROM CHILD_DATALIST WHERE REC=:REC AND GROUPID=:GROUPID");
            d.Set("REC", e.Rec).Set("GROUPID", Env().GroupId).Execute();
        }
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "UpdateDataListRecord", "データリストの更新に失敗しました。", report);
    }
    return true;
}

// Stand-alone only. The row count decides whether the child row is updated or inserted, so a child
// not yet stored is created under its REC and ROWNO.
bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& e, bool withNames, bool report) {
    (void)withNames;  // names of shared children go to the server list, kept by the shared-data exchange
    if (ServerList || Mode != kStandAlone) return true;
    if (Blank(e.PasName)) return false;
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        std::int64_t count = 0;
        {
            db::Statement c(tr,
                            "SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST WHERE REC=:REC AND ROWNO=:ROWNO AND "
                            "GROUPID=:GROUPID");
            c.Set("REC", e.Rec).Set("ROWNO", e.RowNo).Set("GROUPID", Env().GroupId);
            if (c.Fetch()) count = c.AsInt("RECCNT");
            c.Close();
        }
        const std::string sql =
            count > 0
                ? std::string("UPDATE CHILD_DATALIST ") + kSetLines +
                      "WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID"
                : std::string(
                      "INSERT INTO CHILD_DATALIST(REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,"
                      "NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,KYOYULOCK,UPDATE_LOCK,"
                      "GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3) VALUES(:REC,:ROWNO,:GROUPID,:ENTTEXT,:SHOUGOU,"
                      ":PASNAME,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,"
                      ":VER_MINOR1,:VER_MINOR2,:VER_TEXT,:KYOYULOCK,:UPDATE_LOCK,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,"
                      ":YOBI2,:YOBI3)");
        db::Statement q(tr, sql);
        BindColumns(q, e);
        q.Set("UPDATE_LOCK", e.UpdateLock).Set("REC", e.Rec).Set("ROWNO", e.RowNo).Set("GROUPID", Env().GroupId);
        q.Execute();
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "UpdateDataListChildRecord", "(子)データリストの更新に失敗しました。", report);
    }
    return true;
}

// A stand-alone child goes to DeleteDataListChildRecord. Otherwise only rows with exactly this
// path and REC above Capacity() are deleted, so the numbered slots stay; their children follow in
// the same transaction.
bool TDataSentakuListCtl::DeleteDataListRecord(const TDataListRec& e, bool report) {
    if (ServerList) return true;
    if (Blank(e.PasName)) return false;
    if (Mode == kStandAlone && e.IsChild()) return DeleteDataListChildRecord(e, report);
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        // Only extra rows beyond the numbered slots are ever deleted.
        db::Statement q(tr, "DELETE FROM " + tableName_ +
                                " WHERE (PASNAME=:PASNAME) AND (REC>:REC) AND (GROUPID=:GROUPID)" + PlaceLine());
        q.Set("PASNAME", e.PasName).Set("REC", Capacity()).Set("GROUPID", Env().GroupId);
        BindPlace(q);
        q.Execute();
        // The child delete reports nothing itself. When it fails, this returns false before
        // reaching the commit below.
        if (!DeleteDataListChildRecord(e, false)) return false;
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "DeleteDataListRecord", "データリストの削除に失敗しました。", report);
    }
    return true;
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& e, bool report) {
    if (ServerList || Mode != kStandAlone) return true;
    if (Blank(e.PasName)) return false;
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        OwnTransaction own(tr);
        // For a child only its own row is deleted; for a parent, every child under its REC.
        db::Statement q(tr, e.IsChild() ? "DELETE FROM CHILD_DATALIST WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID"
                                        : "DELETE FROM CHILD_DATALIST WHERE REC=:REC AND GROUPID=:GROUPID");
        q.Set("REC", e.Rec).Set("GROUPID", Env().GroupId);
        if (e.IsChild()) q.Set("ROWNO", e.RowNo);
        q.Execute();
        own.Commit();
    } catch (...) {
        return Failed(std::current_exception(), "DeleteDataListChildRecord", "(子)データリストの削除に失敗しました。", report);
    }
    return true;
}

// Renumbers the extra rows so they run on from Capacity() without gaps: with capacity 120, RECs
// 121, 124 and 130 become 121, 122 and 123. Errors are not caught here.
void TDataSentakuListCtl::CompactRecordNumbers() {
    if (ServerList || Mode == kStandAlone) return;
    db::Transaction& tr = DM().IBTransactionDEF;
    OwnTransaction own(tr);
    std::vector<int> recs;
    {
        db::Statement q(tr, "SELECT REC FROM " + tableName_ + " WHERE (REC>:REC) AND (GROUPID=:GROUPID)" + PlaceLine() +
                                " ORDER BY REC");
        q.Set("REC", Capacity()).Set("GROUPID", Env().GroupId);
        BindPlace(q);
        while (q.Fetch()) recs.push_back(int(q.AsInt("REC")));
        q.Close();
    }
    db::Statement up(tr, "UPDATE " + tableName_ + " SET REC=:NEWREC WHERE (REC=:OLDREC) AND (GROUPID=:GROUPID)" +
                             PlaceLine());
    int expected = Capacity() + 1;
    // Ascending order matters: each new number is no larger than the row's old one, and every
    // later row has a larger old number, so no update hits a REC still in use.
    for (int rec : recs) {
        if (rec != expected) {
            up.Set("NEWREC", expected).Set("OLDREC", rec).Set("GROUPID", Env().GroupId);
            BindPlace(up);
            up.Execute();
        }
        ++expected;
    }
    own.Commit();
}

// The next "svNNNN" folder: the last four characters of the greatest matching path, plus
// increment. "/share/sv0007" with increment 1 gives "sv0008", and no match gives "sv0001" for
// increment 1. The drive is the path's first character, trimmed.
std::string TDataSentakuListCtl::GetNextServerFolderName(const std::string& serverPath, int increment) {
    const std::string fallback = "sv0001";
    // The path is matched literally: its own "%" and "_" are escaped.
    std::string pattern;
    for (char c : WithoutTrailingSlash(serverPath)) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += "/sv%";
    // An empty serverPath gives an empty drive, since substr(0, 1) then returns "".
    const std::string drive(core::Trim(serverPath.substr(0, 1), " "));
    db::Transaction& tr = DM().IBTransactionDEF;
    std::string greatest;
    try {
        OwnTransaction own(tr, OwnTransaction::OnFailure::Commit);
        db::Statement q(tr,
                        "SELECT MAX(PASNAME) AS MAXPATH FROM SERVERDATALIST WHERE (GROUPID=:GROUPID) AND "
                        "(DRIVELETTER=:DRIVELETTER) AND (PASNAME LIKE :PASNAME ESCAPE '\\')");
        q.Set("GROUPID", Env().GroupId).Set("DRIVELETTER", drive).Set("PASNAME", pattern);
        if (q.Fetch()) greatest = q.AsString("MAXPATH");
        q.Close();
        own.Commit();
    } catch (const std::exception&) {
        // A folder name is always given; the exchange checks the folder itself.
        return fallback;
    }
    // Four-digit padding makes the greatest string also the greatest number: "sv0010" sorts after
    // "sv0009".
    const int n = greatest.size() >= 4 ? NumberOf(greatest.substr(greatest.size() - 4)) : 0;
    char name[16];
    std::snprintf(name, sizeof name, "sv%.4d", n + increment);
    return name;
}

// Fills a list row from the information record; KISHU and KIMATU are parsed from "yyyy/mm/dd", and
// text of any other shape gives null dates.
void TDataSentakuListCtl::SetDataListRecordFromInfo(const TDataInfomationRec& info, TDataListRec& e) {
    e.DataCode = info.CODE;
    e.DataName = info.DATALISTNAME;
    e.Shougou = info.SHOUGOU;
    e.Nendo = info.NENDO;
    e.Kishu = ParseDate(info.KISHU);
    e.Kimatu = ParseDate(info.KIMATU);
    e.PeriodText = PeriodText(e.Kishu, e.Kimatu);
    e.DataType = info.DATAKBN;
    e.CodeType = info.CODEKBN;
    e.Tantou = info.TANTO;
    e.VerMajor = info.MAJOR;
    e.VerMinor1 = info.MINOR1;
    e.VerMinor2 = info.MINOR2;
    e.VerText = info.VER_TEXT;
    e.UpdateLock = info.UPDATE_LOCK;
    e.DataLock = 0;
    // The system database keeps a lock owner as operator code + group x 10000.
    const int groupBase = Env().GroupId * 10000;
    // Takes the operator code out of a system-database lock: with group 3, OPCODE 30012 gives
    // 30012 % 30000 = 12. A group of 0 keeps OPCODE as it is.
    if (info.STATUS == kDataLocked && info.OPCODE != 0) e.DataLock = groupBase > 0 ? info.OPCODE % groupBase : info.OPCODE;
    if (e.RowNo > 0) e.Gassan = kGassanChild;
    // KyoyuLock is set only when the logged-on operator took the data set; otherwise e keeps its
    // value.
    if (info.SHARE_STATUS == kShareTaken && info.SHARE_OPCODE == Env().OperatorCode) e.KyoyuLock = 1;
    // The trade name stands in for an empty list name, and for a free-slot name on a shared row.
    if (e.DataName.empty() || (e.NetDrive == 1 && IsFreeSlot(e))) e.DataName = e.Shougou;
    e.DispName = e.DataName;
    e.LocalPath = LocalPathOf(e);
}

// Resets every field but keeps the given path.
void TDataSentakuListCtl::ClearDataListRecord(TDataListRec& e, const std::string& path) {
    e = TDataListRec();
    e.PasName = path;
}

void TDataSentakuListCtl::NumberChildNames(TDataSentakuRec& e) {
    for (std::size_t i = 0; i < e.Children.size(); ++i) {
        char number[8];
        // "%.2d " gives "01 ", "02 " and so on; past 99 the number grows ("100 ") and still fits
        // the buffer.
        std::snprintf(number, sizeof number, "%.2d ", int(i + 1));
        e.Children[i].DispName = number + e.Children[i].DataName;
    }
}

void TDataSentakuListCtl::RemoveChild(TDataSentakuRec& e, int index) {
    // An index out of range changes nothing. After a removal the remaining children are
    // renumbered; children_ is not touched.
    if (index < 0 || index >= e.ChildCount()) return;
    e.Children.erase(e.Children.begin() + index);
    NumberChildNames(e);
}

}  // namespace zr::dataset
