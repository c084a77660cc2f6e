/*
 * Gathers a data set's state and facts into TDataInfomationRec from three sources: its own
 * database through GetDataInfoRec, the system database's data list tables through ReadFromSystem,
 * and the stand-alone status file through ReadStatusFile. ReadIniFile chooses between the last two
 * by PlaceKind. In the modes that keep a status file, WriteIniFile, WriteIniValue and
 * SetStatusPair write it. DataSetVisit connects a data set for one routine and disconnects it when
 * its scope ends. GetDataInfoRec, ReadFromSystem and IsUseData start the transaction they use only
 * when none is active, and they end only one they started.
 */
#include "dataset/data_info.h"

#include <charconv>
#include <filesystem>
#include <type_traits>
#include <vector>

#include "core/calendar.h"
#include "db/firebird.h"
#include "dataset/acc_registry.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "startup/startup_env.h"
#include "core/text.h"
#include "startup/user_messages.h"
#include "startup/utils.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace zr::dataset {

using core::Date;
using core::FormatDateText;
using core::PadRightB;
using core::TrimZen;
using startup::Env;
using startup::ExcludeTrailingDelimiter;
using startup::LineOf;
using startup::ShowErrorDetail;
using startup::TDataVersionRec;
using startup::UniversalPath;

namespace {

namespace fs = std::filesystem;
using platform::MsgType;

// This error code is tested in GetDataInfoRec so that a statement error is passed to the caller
// rather than reported there.
constexpr std::int64_t kIscDsqlError = 335544569;  // dynamic SQL error
// This is the byte limit of the stored list name, applied with PadRightB and then TrimZen in
// UpdateDataInfomation.
constexpr int kListNameBytes = 40;

// These are the texts shown by the error reports of GetDataInfoRec, ReadFromSystem,
// UpdateDataInfomation and IsUseData; kMsgNoRight is the warning shown when the facility check
// refuses.
constexpr std::string_view kMsgBasicInfo = "基本情報の取得に失敗しました。\r(iniファイル)";
constexpr std::string_view kMsgLockInfo = "ロック情報の取得に失敗しました。";
constexpr std::string_view kMsgUpdateInfo = "データ情報の更新に失敗しました。";
constexpr std::string_view kMsgUseRight = "データ使用権限の問い合わせに失敗しました。";
constexpr std::string_view kMsgNoRight =
    "このデータを扱う権限がありません。\r\r権限を付与するには、管理者でログインし「オペレータ登録」より"
    "[選択中のデータを処理します]にチェックを入れて下さい。";

// The tables a server-registered data folder can be listed in.
constexpr const char* kDataListTable = "DATALIST";
// InMainDataPlace picks this table or kDataListTable in ReadFromSystem.
constexpr const char* kDataListExTable = "DATALIST_EX";

// The whole text must be a number: "3" gives 3, while "3a", "" or an overflow gives 0.
int ToInt(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : 0;
}

// A process id or start time as stored; 0 when it is none.
std::uint64_t ToUnsigned(std::string_view s) {
    // A leading '-' is rejected by from_chars for an unsigned type, so "-1" gives 0.
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : 0;
}

// Dates are written in the "yyyy/mm/dd" form in which KISHU and KIMATU are kept.
std::string YmdText(Date d) { return FormatDateText("yyyy/mm/dd", d); }

// An integer setting of the data set's "基本設定" group.
int BasicSetting(std::string_view code) {
    // The value comes through ReadReg, so a missing setting is created as 0 and read as 0; the
    // int64 is then cut to int.
    return int(ReadRegAs<RegType::Integer>(platform::Sjis("基本設定"), platform::Sjis(code), std::int64_t(0)));
}

// Disconnects the data set a routine connected for itself, whatever happens
// in between.
class DataSetVisit {
public:
    // The connection is made in the constructor; if it fails, connected_ stays false and the
    // destructor does nothing.
    DataSetVisit(const std::string& host, const std::string& folder)
        : folder_(folder), connected_(DM().fnAccDatConnected(host, folder, false)) {}
    // A disconnect error is shown instead of thrown, because an exception leaving a destructor
    // during unwinding would end the program.
    ~DataSetVisit() {
        if (!connected_) return;
        try {
            DM().AccDatDisConnected(folder_, false, false);
        } catch (const std::exception& e) {
            ShowErrorDetail("データベースの切断に失敗しました。", e.what(), MsgType::Error);
        }
    }
    // Copying is deleted so that a single object disconnects each connection.
    DataSetVisit(const DataSetVisit&) = delete;
    DataSetVisit& operator=(const DataSetVisit&) = delete;
    bool Connected() const { return connected_; }

private:
    std::string folder_;
    bool connected_;
};

// Whether an upper-cased "/"-separated folder lies below a "DATA" folder (the
// main data list); other folders belong to the additional data places.
bool InMainDataPlace(const std::string& upperFolder) { return upperFolder.find("/DATA/") != std::string::npos; }

}  // namespace

// Versions is loaded for VersionName, and Rec starts out initialized.
TDataInfomation::TDataInfomation() {
    Versions.Load(false);
    Rec.Init();
}

// The Env data file name is appended to the folder, with its trailing delimiter removed, and the
// Shift_JIS result becomes a filesystem path.
fs::path TDataInfomation::DatabaseFile(const std::string& folder) {
    return platform::SjisToFsPath(ExcludeTrailingDelimiter(folder) + "/" + Env().AppInfo.DataFile);
}

// The path uses the data file's name with its extension replaced, so "name.ext" becomes
// "name.ini".
fs::path TDataInfomation::StatusFile(const std::string& folder) {
    return platform::SjisToFsPath(ExcludeTrailingDelimiter(folder) + "/" +
                                  fs::path(Env().AppInfo.DataFile).replace_extension(".ini").string());
}

// Fills rec from the connected data set; if no data set is connected, one is connected here and
// disconnected again at the end.
bool TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec) {
    rec.Init();
    TDM& dm = DM();
    bool connectedHere = false;
    if (!dm.IBDatabaseDAT.Connected()) {
        if (!dm.fnAccDatConnected({}, {}, false)) return false;
        connectedHere = true;
    }
    db::Transaction& tr = dm.IBTransactionDAT;
    bool started = false;
    // The finish lambda ends only a transaction this call started and disconnects only a
    // connection it made. It is noexcept so it can run from the catch handlers.
    auto finish = [&]() noexcept {
        if (started) db::CommitAfterFailure(tr);
        if (connectedHere) {
            try {
                dm.AccDatDisConnected({}, false, false);
            } catch (const std::exception& e) {
                ShowErrorDetail(kMsgBasicInfo, e.what(), MsgType::Error);
            }
        }
    };
    try {
        if (!tr.InTransaction()) {
            tr.Start();
            started = true;
        }
        {
            db::Statement q(tr,
                            "SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,"
                            "SITEN,BUMON,DATALOCK FROM ACCDEF1 WHERE REC=1");
            // With no REC=1 row the fields keep their Init values and the call still succeeds.
            if (q.Fetch()) {
                rec.DATALISTNAME = q.AsString("ENTTEXT");
                rec.DATAKBN = std::int32_t(q.AsInt("DATATYPE"));
                rec.CODEKBN = std::int32_t(q.AsInt("CODETYPE"));
                rec.CODE = q.AsString("SCODE1");
                rec.KANA = q.AsString("SKANA");
                rec.SHOUGOU = q.AsString("SHOUGOU");
                rec.TANTO = std::int32_t(q.AsInt("TANTOU"));
                rec.NENDO = std::int32_t(q.AsInt("NENDO"));
                rec.KISHU = YmdText(q.AsDate("KISHU"));
                rec.KIMATU = YmdText(q.AsDate("KIMATU"));
                rec.SITEN = std::int32_t(q.AsInt("SITEN"));
                rec.BUMON = std::int32_t(q.AsInt("BUMON"));
                rec.UPDATE_LOCK = std::int32_t(q.AsInt("DATALOCK"));
            }
        }
        // The merged-data kind is read once: a second read of the same
        // setting, as the accounting product does, cannot give another value.
        rec.GASSANKBN = std::uint8_t(BasicSetting("合算データ区分"));
        {
            db::Statement q(tr,
                            "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1 "
                            "ORDER BY MAJOR,MINOR1,MINOR2");
            // Only the first row is taken, which is the lowest MAJOR, MINOR1, MINOR2 among the
            // REC=1 rows.
            if (q.Fetch()) {
                rec.MAJOR = std::int32_t(q.AsInt("MAJOR"));
                rec.MINOR1 = std::int32_t(q.AsInt("MINOR1"));
                rec.MINOR2 = std::int32_t(q.AsInt("MINOR2"));
                rec.VER_TEXT = VersionName(rec.MAJOR, rec.MINOR1);
            }
        }
        // Facilities and departments are counted only when SITEN or BUMON is above 0; otherwise
        // their counts keep their Init values.
        if (rec.SITEN > 0) {
            db::Statement q(tr, "SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST WHERE SCODE <> ''");
            if (q.Fetch()) rec.SITENCNT = std::int32_t(q.AsInt("RECCNT"));
        }
        if (rec.BUMON > 0) {
            db::Statement q(tr, "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE <> ''");
            if (q.Fetch()) rec.BUMONCNT = std::int32_t(q.AsInt("RECCNT"));
        }
        // Valid entries, and all entries: the valid ones with those changed
        // or deleted since.
        rec.SIWAKE = dm.GetYukouSiwakeCount();
        rec.TOTALSIWAKE = rec.SIWAKE + dm.GetUpDelSiwakeCount();
        rec.USEMYNUMBER = BasicSetting("＃USE");
        // Clearing started after the commit keeps finish from ending the transaction a second
        // time.
        if (started) {
            tr.Commit();
            started = false;
        }
        finish();
        return true;
    } catch (const db::FbError& e) {
        // A dynamic SQL error is cleaned up and rethrown; any other database error or
        // std::exception is shown and gives false.
        if (e.Has(kIscDsqlError)) {
            // A statement the data set's schema cannot run (an old data set):
            // the caller decides.
            finish();
            throw;
        }
        ReportDbError(e, "TDataInfomation.GetDataInfoRec", kMsgBasicInfo, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(kMsgBasicInfo, e.what(), MsgType::Error);
    }
    finish();
    return false;
}

// DataFileUsable is checked before connecting, and the visit stays connected until GetDataInfoRec
// returns.
bool TDataInfomation::OpenAndGetDataInfoRec(const std::string& folder, TDataInfomationRec& rec) {
    if (!DM().DataFileUsable(folder)) return false;
    DataSetVisit visit({}, folder);
    if (!visit.Connected()) return false;
    return GetDataInfoRec(rec);
}

// The status is read with an empty server name.
bool TDataInfomation::ReadStatus(const std::string& folder, TDataInfomationRec& rec) {
    return ReadIniFile({}, folder, rec);
}

bool TDataInfomation::ReadIniFile(const std::string& server, const std::string& folder, TDataInfomationRec& rec) {
    rec.Init();
    // An empty folder gives an initialized rec and true.
    if (folder.empty()) return true;
    if (PlaceKind == startup::kClientServer || PlaceKind == startup::kHosted) return ReadFromSystem(server, folder, rec);
    return ReadFromStatusFile(server, folder, rec);
}

bool TDataInfomation::ReadFromSystem(const std::string& server, const std::string& folder, TDataInfomationRec& rec) {
    TDM& dm = DM();
    // The folder is upper-cased in ASCII only, to match UPPER(D.PASNAME) in the query.
    const std::string upper = platform::SjisAsciiUpper(folder);
    const std::string table = InMainDataPlace(upper) ? kDataListTable : kDataListExTable;
    const int groupId = Env().GroupId;

    bool systemOpenedHere = false;
    // The system database is closed only if this call opened it.
    auto closeSystem = [&]() noexcept {
        if (systemOpenedHere) dm.AccDefDisconnect();
    };
    db::Transaction& tr = dm.IBTransactionDEF;
    bool started = false;
    try {
        if (!dm.IBDatabaseDEF.Connected()) {
            // If connecting fails, the query below is skipped and rec is not marked locked.
            systemOpenedHere = dm.fnAccDefConnected(server, false);
        }
        if (dm.IBDatabaseDEF.Connected()) {
            if (!tr.InTransaction()) {
                tr.Start();
                started = true;
            }
            db::Statement q(tr,
                            "SELECT D.DATALOCK,O.OPCODE,O.OPNAME,"
                            "D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,"
                            "D.TANTOU,D.UPDATE_LOCK,D.VER_TEXT "
                            "FROM " + table + " D "
                            "LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE) "
                            "WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)");
            q.Set("PASNAME", upper).Set("GROUPID", groupId);
            // Only rows with DATALOCK≠0 are selected, so any row marks the data set locked; with
            // several rows the last one fetched wins.
            while (q.Fetch()) {
                rec.STATUS = kDataLocked;
                // The operator code is combined with the group: group 3 and operator 12 give
                // 30012.
                rec.OPCODE = std::int32_t(q.AsInt("OPCODE") + std::int64_t(groupId) * 10000);
                rec.OPERATOR = q.AsString("OPNAME");
                rec.DATALISTNAME = q.AsString("ENTTEXT");
                rec.CODE = q.AsString("DATACODE");
                rec.DATAKBN = std::int32_t(q.AsInt("DATATYPE"));
                rec.CODEKBN = std::int32_t(q.AsInt("CODETYPE"));
                rec.SHOUGOU = q.AsString("SHOUGOU");
                rec.NENDO = std::int32_t(q.AsInt("NENDO"));
                rec.KISHU = YmdText(q.AsDate("KISHU"));
                rec.KIMATU = YmdText(q.AsDate("KIMATU"));
                rec.TANTO = std::int32_t(q.AsInt("TANTOU"));
                rec.UPDATE_LOCK = std::int32_t(q.AsInt("UPDATE_LOCK"));
                rec.VER_TEXT = q.AsString("VER_TEXT");
            }
            q.Close();
            if (started) {
                tr.Commit();
                started = false;
            }
        }
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDataInfomation.ReadIniFile", kMsgLockInfo, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(kMsgLockInfo, e.what(), MsgType::Error);
    }
    // After a caught error, a transaction this call started is ended here.
    if (started) db::CommitAfterFailure(tr);

    // A locked data set is described from the data list alone and is not opened.
    if (rec.STATUS == kDataLocked) {
        closeSystem();
        return true;
    }

    // Someone else's connection to the data set makes it "in use"; the
    // information itself is read from the data set either way.
    const int status = dm.AccDatInConnection(1, server, folder) ? kDataInUse : kDataFree;
    // The system database stays open during the visit and is closed on both the normal and the
    // exceptional path.
    try {
        DataSetVisit visit(server, folder);
        if (visit.Connected()) {
            // A failed read has already been shown by GetDataInfoRec; STATUS is set from the
            // connection check all the same.
            GetDataInfoRec(rec);
            rec.STATUS = std::uint8_t(status);
        } else {
            rec.STATUS = kDataCannotOpen;
        }
    } catch (...) {
        closeSystem();
        throw;
    }
    closeSystem();
    return true;
}

bool TDataInfomation::ReadFromStatusFile(const std::string& server, const std::string& folder,
                                         TDataInfomationRec& rec) {
    // A folder that cannot be followed (a loop of symbolic links) holds neither.
    std::error_code ec;
    const fs::path statusFile = StatusFile(folder);
    // Both calls share ec, and an error simply makes the answer false.
    const bool databaseExists = fs::exists(DatabaseFile(folder), ec);
    const bool statusExists = fs::exists(statusFile, ec);
    if (!databaseExists && !statusExists) return false;
    // The status file is created only for a folder already in the form UniversalPath returns.
    if (databaseExists && !statusExists && UniversalPath(folder) == folder) {
        // Connecting and disconnecting with the status update writes the
        // status file of a data set that has none yet.
        TDM& dm = DM();
        if (!dm.fnAccDatConnected(server, folder, true)) {
            rec.STATUS = kDataCannotOpen;
            return true;
        }
        dm.AccDatDisConnected(folder, true, false);
    }
    // True is returned even if the status file is still absent, and rec is then only initialized.
    ReadStatusFile(folder, rec);
    return true;
}

bool TDataInfomation::ReadStatusFile(const std::string& folder, TDataInfomationRec& rec) const {
    rec.Init();
    const std::string statusFile = StatusFile(folder);
    std::error_code ec;
    // A missing file, or a path that is not a regular file, gives false with rec initialized.
    if (!fs::is_regular_file(statusFile, ec)) return false;
    const platform::IniFile ini(statusFile);
    const std::string_view sts = kStatusSection, info = kInfoSection;
    rec.STATUS = std::uint8_t(ini.ReadInteger(sts, "STATUS", kDataFree));
    rec.OPCODE = ini.ReadInteger(sts, "OPCODE", 0);
    rec.OPERATOR = ini.ReadString(sts, "OPERATOR");
    rec.SHARE_STATUS = std::uint8_t(ini.ReadInteger(sts, "SHARE_STATUS", kShareNotTaken));
    rec.SHARE_OPCODE = ini.ReadInteger(sts, "SHARE_OPCODE", 0);
    rec.SHARE_OPERATOR = ini.ReadString(sts, "SHARE_OPERATOR");
    rec.HOLDER_HOST = ini.ReadString(sts, "HOLDER_HOST");
    // These are stored as text and parsed as unsigned 64-bit values, so text that is not a number
    // gives 0.
    rec.HOLDER_PID = ToUnsigned(ini.ReadString(sts, "HOLDER_PID"));
    rec.HOLDER_START = ToUnsigned(ini.ReadString(sts, "HOLDER_START"));
    rec.UPDATE_LOCK = ini.ReadInteger(sts, "UPDATE_LOCK", 0);

    rec.DATALISTNAME = ini.ReadString(info, "DATALISTNAME");
    rec.CODE = ini.ReadString(info, "CODE");
    rec.DATAKBN = ini.ReadInteger(info, "DATAKBN", 0);
    rec.CODEKBN = ini.ReadInteger(info, "CODEKBN", 0);
    rec.SHOUGOU = ini.ReadString(info, "SHOUGOU");
    rec.KANA = ini.ReadString(info, "KANA");
    rec.NENDO = ini.ReadInteger(info, "NENDO", 0);
    rec.KISHU = ini.ReadString(info, "KISHU");
    rec.KIMATU = ini.ReadString(info, "KIMATU");
    rec.TANTO = ini.ReadInteger(info, "TANTO", 0);
    rec.SITEN = ini.ReadInteger(info, "SITEN", 0);
    rec.SITENCNT = ini.ReadInteger(info, "SITENCNT", 0);
    rec.BUMON = ini.ReadInteger(info, "BUMON", 0);
    rec.BUMONCNT = ini.ReadInteger(info, "BUMONCNT", 0);
    rec.SIWAKE = ini.ReadInteger(info, "SIWAKE", 0);
    rec.TOTALSIWAKE = ini.ReadInteger(info, "TOTALSIWAKE", 0);
    std::int32_t* version[3] = {&rec.MAJOR, &rec.MINOR1, &rec.MINOR2};
    const std::string version1 = ini.ReadString(info, "VERSION1");
    // The VERSION1 text is split at its dots, so "12.3.4" gives MAJOR 12, MINOR1 3 and MINOR2 4.
    for (int i = 0; i < 3; ++i) *version[i] = ToInt(LineOf(version1, ".", i + 1));
    rec.VER_TEXT = ini.ReadString(info, "VERSION2");
    rec.GASSANKBN = std::uint8_t(ini.ReadInteger(info, "GASSANKBN", 0));
    rec.USEMYNUMBER = ini.ReadInteger(info, "USEMYNUMBER", 0);
    // A blank list name falls back to SHOUGOU.
    if (rec.DATALISTNAME.empty()) rec.DATALISTNAME = rec.SHOUGOU;
    return true;
}

// An empty section name writes both sections; any other name writes only the section it matches.
bool TDataInfomation::WriteIniFile(const std::string& folder, std::string_view section,
                                   const TDataInfomationRec& rec) {
    // When no status file is kept, or the folder is empty, the call reports success without
    // writing.
    if (!WritesStatusFile() || folder.empty()) return true;
    // The record is copied into Rec first, so Rec holds what was written.
    Rec = rec;
    const TDataInfomationRec& r = Rec;
    // String-like values are written as they are, and numbers through std::to_string.
    auto line = [](std::string_view key, const auto& value) {
        if constexpr (std::is_convertible_v<decltype(value), std::string_view>)
            return std::string(key) + "=" + std::string(value);
        else
            return std::string(key) + "=" + std::to_string(value);
    };
    try {
        platform::IniFile ini(StatusFile(folder));
        if (section.empty() || platform::IniNamesEqual(section, kStatusSection)) {
            std::vector<std::string> lines{line("STATUS", int(r.STATUS))};
            // The operator pair is written only with an operator code, the share pair only with a
            // share code, and the holder triple only with a process id.
            if (r.OPCODE != 0) {
                lines.push_back(line("OPCODE", r.OPCODE));
                lines.push_back(line("OPERATOR", r.OPERATOR));
            }
            lines.push_back(line("SHARE_STATUS", int(r.SHARE_STATUS)));
            if (r.SHARE_OPCODE != 0) {
                lines.push_back(line("SHARE_OPCODE", r.SHARE_OPCODE));
                lines.push_back(line("SHARE_OPERATOR", r.SHARE_OPERATOR));
            }
            if (r.HOLDER_PID != 0) {
                lines.push_back(line("HOLDER_HOST", r.HOLDER_HOST));
                lines.push_back(line("HOLDER_PID", r.HOLDER_PID));
                lines.push_back(line("HOLDER_START", r.HOLDER_START));
            }
            lines.push_back(line("UPDATE_LOCK", r.UPDATE_LOCK));
            ini.WriteSection(kStatusSection, lines);
        }
        if (section.empty() || platform::IniNamesEqual(section, kInfoSection)) {
            // VERSION1 is joined as "MAJOR.MINOR1.MINOR2", the form ReadStatusFile splits.
            const std::string version1 =
                std::to_string(r.MAJOR) + "." + std::to_string(r.MINOR1) + "." + std::to_string(r.MINOR2);
            ini.WriteSection(kInfoSection, {
                                               line("DATALISTNAME", r.DATALISTNAME),
                                               line("CODE", r.CODE),
                                               line("DATAKBN", r.DATAKBN),
                                               line("CODEKBN", r.CODEKBN),
                                               line("SHOUGOU", r.SHOUGOU),
                                               line("KANA", r.KANA),
                                               line("NENDO", r.NENDO),
                                               line("KISHU", r.KISHU),
                                               line("KIMATU", r.KIMATU),
                                               line("TANTO", r.TANTO),
                                               line("SITEN", r.SITEN),
                                               line("SITENCNT", r.SITENCNT),
                                               line("BUMON", r.BUMON),
                                               line("BUMONCNT", r.BUMONCNT),
                                               line("SIWAKE", r.SIWAKE),
                                               line("TOTALSIWAKE", r.TOTALSIWAKE),
                                               line("VERSION1", version1),
                                               line("VERSION2", r.VER_TEXT),
                                               line("GASSANKBN", int(r.GASSANKBN)),
                                               line("USEMYNUMBER", r.USEMYNUMBER),
                                           });
        }
    } catch (const std::exception&) {
        // Any exception while writing the file gives false.
        return false;
    }
    return true;
}

// The del flag is passed through unchanged; SetStatusPair sets it to remove a key.
bool TDataInfomation::WriteIniValue(const std::string& folder, std::string_view section, bool del,
                                    std::string_view value, std::string_view key) {
    try {
        startup::WriteIniValue(StatusFile(folder), section, del, value, key);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Writes the status key first, then for "STATUS" the holder keys, then the operator pair. It stops
// with false at the first write that fails.
bool TDataInfomation::SetStatusPair(const std::string& folder, std::string_view statusKey,
                                    std::string_view opcodeKey, std::string_view operatorKey, int status) {
    if (!WritesStatusFile()) return true;
    // A folder that is gone (a shared area deleted on the server) must not
    // come back as an empty folder with only a status file in it.
    if (!fs::is_directory(platform::SjisToFsPath(ExcludeTrailingDelimiter(folder)))) return false;
    const std::string_view sts = kStatusSection;
    // The status value is written before any holder or operator key.
    if (!WriteIniValue(folder, sts, false, std::to_string(status), statusKey)) return false;
    if (statusKey == "STATUS") {
        // The process named belongs to the in-use mark alone.
        const bool inUse = status == kDataInUse;
        const platform::TProcessStamp own = platform::OwnProcess();
        // An in-use mark records this host and this process's id and start time; any other status
        // deletes the three keys.
        if (!WriteIniValue(folder, sts, !inUse, platform::HostName(), "HOLDER_HOST") ||
            !WriteIniValue(folder, sts, !inUse, std::to_string(own.Pid), "HOLDER_PID") ||
            !WriteIniValue(folder, sts, !inUse, std::to_string(own.Start), "HOLDER_START"))
            return false;
    }
    // A free status removes the operator pair; any other status records the logged-on operator's
    // code and name.
    if (status == kDataFree)
        return WriteIniValue(folder, sts, true, {}, opcodeKey) && WriteIniValue(folder, sts, true, {}, operatorKey);
    return WriteIniValue(folder, sts, false, std::to_string(Env().LogonCode), opcodeKey) &&
           WriteIniValue(folder, sts, false, Env().OperatorName, operatorKey);
}

// The use state goes through the STATUS, OPCODE and OPERATOR keys.
bool TDataInfomation::SetDataStatus(const std::string& folder, int status) {
    return SetStatusPair(folder, "STATUS", "OPCODE", "OPERATOR", status);
}

// The share state goes through the SHARE_ keys, which hold no holder process.
bool TDataInfomation::SetShareStatus(const std::string& folder, int status) {
    return SetStatusPair(folder, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", status);
}

bool TDataInfomation::RefreshIniFile(const std::string& folder, std::string_view section) {
    Rec.Init();
    // Rewriting both sections is refused for a folder not in UniversalPath's form.
    if (section.empty() && UniversalPath(folder) != folder) return false;
    // Both sections are the data set's facts with the status of a free data
    // set: an explicit rewrite, which also clears a mark left behind by
    // another holder (the connection's own marking leaves such a mark alone).
    if (section.empty() || platform::IniNamesEqual(section, kInfoSection)) {
        DataSetVisit visit({}, folder);
        if (!visit.Connected() || !GetDataInfoRec(Rec)) return false;
    }
    // A status-only rewrite skips the database and writes Rec as Init left it.
    return WriteIniFile(folder, section, Rec);
}

bool TDataInfomation::UpdateDataInfomation(const std::string& server, const std::string& folder,
                                           const TDataInfomationRec& rec) {
    DataSetVisit visit(server, folder);
    if (!visit.Connected()) return false;
    db::Transaction& tr = DM().IBTransactionDAT;
    bool started = false;
    try {
        if (!tr.InTransaction()) {
            tr.Start();
            started = true;
        }
        // A name that is blank after TrimZen keeps the stored ENTTEXT; either name is then cut to
        // 40 bytes.
        std::string name = rec.DATALISTNAME;
        if (TrimZen(name).empty()) {
            db::Statement q(tr, "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
            if (q.Fetch()) name = q.AsString("ENTTEXT");
        }
        name = TrimZen(PadRightB(name, kListNameBytes));
        db::Statement u(tr, "UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK WHERE REC=1");
        u.Set("ENTTEXT", name).Set("DATALOCK", rec.UPDATE_LOCK);
        u.Execute();
        // This commit runs whether or not the transaction was started here.
        tr.Commit();
        return true;
    } catch (const db::FbError& e) {
        // After an error, only a transaction started here is ended.
        if (started) db::CommitAfterFailure(tr);
        ReportDbError(e, "TDM.UpdateDataInfomation", kMsgUpdateInfo, false);
    } catch (const std::exception& e) {
        if (started) db::CommitAfterFailure(tr);
        ShowErrorDetail(kMsgUpdateInfo, e.what(), MsgType::Error);
    }
    return false;
}

// Returns true for an empty folder or an unusable data file, for job level 9, and when
// AllDataAllowed is set.
bool TDataInfomation::IsUseData(const std::string& folder) {
    TDM& dm = DM();
    if (folder.empty() || !dm.DataFileUsable(folder)) return true;
    if (Env().JobLevel == 9 || dm.AllDataAllowed) return true;

    DataSetVisit visit({}, folder);
    // A data set that cannot be opened has been reported by the connection;
    // its rights cannot be judged, so it is not offered for use.
    if (!visit.Connected()) return false;
    db::Transaction& tr = dm.IBTransactionDAT;
    bool started = false;
    bool allowed = false;
    try {
        if (!tr.InTransaction()) {
            tr.Start();
            started = true;
        }
        // The allowed flag is set only inside this branch; without it the flag stays false and the
        // warning below is shown.
        if (dm.fnGetExistsOpeDefSisetu()) {
            // The operator must hold a right for every facility of the data
            // set: the facilities as every operator sees them and as this
            // operator may use them must be the same number.
            std::int64_t all = 0, own = 0;
            {
                db::Statement q(tr, "SELECT COUNT(S.SCODE) AS RECCNT FROM SISETUMST S WHERE S.SCODE<>''");
                if (q.Fetch()) all = q.AsInt("RECCNT");
            }
            {
                db::Statement q(tr,
                                "SELECT COUNT(S.SCODE) AS RECCNT FROM SISETUMST S WHERE S.SCODE<>'' AND EXISTS("
                                "SELECT OD.SCODE FROM OPDEFSISETU OD WHERE OD.OPCODE=:OPCODE AND OD.SCODE=S.SCODE)");
                q.Set("OPCODE", Env().LogonCode);
                if (q.Fetch()) own = q.AsInt("RECCNT");
            }
            // Five facilities with four of them held gives false; a data set with no facilities
            // gives 0 == 0 and true.
            allowed = all == own;
        }
        if (started && tr.InTransaction()) tr.Commit();
        started = false;
    } catch (const db::FbError& e) {
        if (started) db::CommitAfterFailure(tr);
        ReportDbError(e, "TDataInfomation.IsUseData", kMsgUseRight, false);
        return false;
    } catch (const std::exception& e) {
        if (started) db::CommitAfterFailure(tr);
        ShowErrorDetail(kMsgUseRight, e.what(), MsgType::Error);
        return false;
    }
    // The error paths have already returned, so the warning appears only after a refusal that was
    // actually judged.
    if (!allowed) platform::ShowMessage(MsgType::Warning, kMsgNoRight);
    return allowed;
}

// Major 0 with a minor above 0 has its own name. Otherwise the first version entry with Major ≥ 0
// whose "major.minor" matches supplies the name, or the plain text is used, so 12 and 3 give
// "12.3".
std::string TDataInfomation::VersionName(int major, int minor) const {
    if (major == 0 && minor > 0) return platform::Sjis("評価版");
    const std::string text = std::to_string(major) + "." + std::to_string(minor);
    for (int i = 0; i < Versions.Count(); ++i) {
        const TDataVersionRec& v = Versions.Item(i);
        if (v.Major >= 0 && std::to_string(v.Major) + "." + std::to_string(v.Minor1) == text) return v.Name;
    }
    return text;
}

// Writes only when wanted is taken or not taken and the stored state differs. It returns false
// when the read fails, when nothing needs writing, or for any other wanted value.
bool TDataInfomation::SyncShareStatus(const std::string& folder, int wanted) {
    TDataInfomationRec r;
    if (!ReadStatus(folder, r)) return false;
    if ((wanted == kShareTaken && r.SHARE_STATUS != kShareTaken) ||
        (wanted == kShareNotTaken && r.SHARE_STATUS != kShareNotTaken))
        return SetShareStatus(folder, wanted);
    return false;
}

}  // namespace zr::dataset
