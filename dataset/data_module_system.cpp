// The data module's system database: its connection, the operator's
// system record (SYSDEF), the eras, the log-on record, the system registry
// (SYSREG) and the system records (SYSTEMINI).
#include "dataset/data_module.h"

#include <cstdlib>
#include <stdexcept>

#include "core/calendar.h"
#include "dataset/data_module_parts.h"
#include "dataset/db_errors.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

using core::InitGengo;
using core::SetGengoTable;
using core::TGengoArray;
using core::TGengoRec;
using data_module_detail::Params;
using db::OwnTransaction;
using platform::Sjis;
using startup::Env;
using startup::ShowErrorDetail;
using startup::TStartupEnv;

namespace {

// Colours a new operator starts with (BGR values as the accounting
// application stores them).
constexpr int kDefaultColHeaderColor = 15790320;
constexpr int kDefaultClientColor = 16777215;
constexpr int kDefaultTotalColor = 13434879;
constexpr int kDefaultActiveColor = 16777164;

}  // namespace

// An existing connection returns true at once. The host defaults to the environment's HostName and
// the file is SysDir plus AppInfo.DataDefFile. With report false any failure is rethrown to the
// caller; with report true it is shown and false is returned.
bool TDM::fnAccDefConnected(const std::string& host, bool report) {
    if (IBDatabaseDEF.Connected()) return true;
    const TStartupEnv& env = Env();
    const std::string h = host.empty() ? env.HostName : host;
    try {
        IBDatabaseDEF.Connect(Params(DatabaseName(env.ConnectMode, h, env.SysDir, env.AppInfo.DataDefFile)));
        return IBDatabaseDEF.Connected();
    } catch (const db::FbError& e) {
        if (!report) throw;
        ReportDbError(e, "TDM.fnAccDefConnected", "システムデータベースの接続処理に失敗しました。", false);
    } catch (const std::exception& e) {
        if (!report) throw;
        ShowErrorDetail("システムデータベースの接続処理に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

// The transaction is rolled back before its attachment is disconnected, as in the destructor.
// Being noexcept, an exception from either call would end the program.
void TDM::AccDefDisconnect() noexcept {
    IBTransactionDEF.Rollback();
    IBDatabaseDEF.Disconnect();
}

// Loads the operator's SYSDEF row, first creating it with default colours and dictionary switches
// for an operator who has none. It then sets the current data folder and adds the permission flag
// from system record 20 and two SYSREG values. SysDef is replaced only when every step succeeds;
// any failure returns false.
bool TDM::fnGetSysDef() {
    TStartupEnv& env = Env();
    try {
        OwnTransaction own(IBTransactionDEF);
        // Optional columns are read only when the table has them, so a SYSDEF without KINGAKUPLUS,
        // for instance, gives 0 rather than an error.
        auto readRow = [&](TSysDef& sd) {
            db::Statement q(IBTransactionDEF, "SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
            q.Set("OPCODE", env.LogonCode);
            if (!q.Fetch()) return false;
            sd.DataDir = q.HasField("DATADIR") ? q.AsString("DATADIR") : std::string();
            sd.Reserve2 = q.HasField("RESERVE2") ? int(q.AsInt("RESERVE2")) : 0;
            sd.Reserve4 = q.HasField("RESERVE4") ? int(q.AsInt("RESERVE4")) : 0;
            sd.ZenkaiDrive = q.HasField("ZENKAIDRIVE") ? q.AsString("ZENKAIDRIVE") : std::string();
            sd.KingakuPlus = q.HasField("KINGAKUPLUS") ? int(q.AsInt("KINGAKUPLUS")) : 0;
            return true;
        };
        TSysDef sd;
        if (!readRow(sd)) {
            // A new operator: the default colours and dictionary switches.
            const bool partner = env.Edition == 1;
            db::Statement ins(IBTransactionDEF,
                              "INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,"
                              "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,"
                              "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)"
                              "VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,"
                              ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
                              ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
            ins.Set("OPCODE", env.LogonCode)
                .Set("ColHeaderColor", kDefaultColHeaderColor)
                .Set("ColHeaderGradColor1", 16777215)
                .Set("ColHeaderGradColor2", 12303291)
                .Set("ClientColor", kDefaultClientColor)
                .Set("ClientColor1", kDefaultClientColor)
                .Set("ClientColor2", kDefaultClientColor)
                .Set("TotalColor", kDefaultTotalColor)
                .Set("ActiveColor", kDefaultActiveColor)
                .Set("NetColor1", 14155735)
                .Set("NetColor2", 14155735)
                .Set("PLineColor1", 30976)
                .Set("PLineColor2", 30976)
                .Set("DICSWITCH", partner ? 2 : 0)
                .Set("DicTekAuto", partner ? 2 : 1)
                .Set("DicTorAuto", partner ? 0 : 1);
            ins.Execute();
            readRow(sd);
        }
        // The folder is set in the environment before the later lookups, so it stays set even if
        // one of them then fails.
        env.CurrentDataDir = sd.DataDir;

        // Committed before GetSysIni and funcGetSysReg, which each wrap their own work in an
        // OwnTransaction on IBTransactionDEF.
        own.Commit();
        // System record 20 holds the flag that lets every operator use every data set.
        TSysIniRec rec20;
        if (!GetSysIni(20, rec20)) return false;
        sd.PermissionFree = rec20.Reserve[0];
        // funcGetSysReg inserts a missing entry with the default, so the first call for an
        // operator writes "0" and returns it. atoi turns text that is not a number into 0.
        sd.ServerDataPlace = std::atoi(funcGetSysReg(env.LogonCode, Sjis("サーバのデータの場所"), Sjis("整数"), "0").c_str());
        // Keyed by group rather than operator: group 3 gives key 39999, which is shared by every
        // operator of that group. The default is "1".
        sd.DataCheck = std::atoi(funcGetSysReg(env.GroupId * 10000 + 9999, Sjis("データ破損チェック区"), Sjis("整数"), "1").c_str());
        SysDef = sd;
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetSysDef", "システム情報の取得に失敗しました。\rアプリケーションを終了します。", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("システム情報の取得に失敗しました。\rアプリケーションを終了します。", e.what(), platform::MsgType::Error);
    }
    return false;
}

// Reads the eras with the highest YEAROFFSET first and hands them to the calendar. On any error
// the calendar's table is left as it was and false is returned.
bool TDM::LoadGengo() {
    TGengoArray eras;
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF, "SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC");
        while (q.Fetch()) {
            TGengoRec g;
            g.Name = q.AsString("GNAME");
            g.ShortName = q.AsString("GSIGN");
            g.StartDate = q.AsDate("STARTDATE");
            // An era with a start date takes that date's year, so a start date in 2019 gives 2019
            // whatever YEAROFFSET holds. Only an era without a date uses YEAROFFSET.
            g.StartYear = g.StartDate ? g.StartDate.Year() : int(q.AsInt("YEAROFFSET"));
            eras.push_back(std::move(g));
        }
        q.Close();
        own.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.LoadGengo", "元号の取得に失敗しました。", false);
        return false;
    } catch (const std::exception& e) {
        ShowErrorDetail("元号の取得に失敗しました。", e.what(), platform::MsgType::Error);
        return false;
    }
    // A system database that keeps no eras of its own uses the built-in ones.
    if (eras.empty()) InitGengo();
    else SetGengoTable(std::move(eras));
    return true;
}

// LogonHold is left on every path, both after returning early and after the delete whether it
// succeeded or failed and was reported.
void TDM::DeleteLogonInfo() {
    // Another export of the same operator on this computer still uses the
    // record: it stays, and the last one to leave deletes it. The sole hold
    // on the log-on lasts until the record is gone, so that a log-on joining
    // meanwhile waits and records itself afresh.
    if (LogonHold.LogonCode() == Env().LogonCode && !LogonHold.LastHolder()) {
        LogonHold.Leave();
        return;
    }
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF, "DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        q.Set("OPCODE", Env().LogonCode);
        q.Execute();
        own.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("ログイン情報の削除に失敗しました。", e.what(), platform::MsgType::Error);
    }
    LogonHold.Leave();
}

// Returns the RTEXT of the entry for opKey and name, taking the last row when several match. A
// missing entry is inserted with type and defaultValue in the same transaction, so later reads
// find it. A database error is reported and defaultValue is returned.
std::string TDM::funcGetSysReg(int opKey, const std::string& name, const std::string& type,
                               const std::string& defaultValue) {
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF, "SELECT RTEXT FROM SYSREG WHERE OPCODE=:OPCODE AND RNAME=:RNAME");
        q.Set("OPCODE", opKey).Set("RNAME", name);
        std::string value;
        bool found = false;
        while (q.Fetch()) {
            value = q.AsString("RTEXT");
            found = true;
        }
        q.Close();
        if (!found) {
            db::Statement ins(IBTransactionDEF,
                              "INSERT INTO SYSREG(OPCODE,RNAME,RTYPE,RTEXT) VALUES(:OPCODE,:RNAME,:RTYPE,:RTEXT)");
            ins.Set("OPCODE", opKey).Set("RNAME", name).Set("RTYPE", type).Set("RTEXT", defaultValue).Execute();
            value = defaultValue;
        }
        own.Commit();
        return value;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.funcGetSysReg", "システム共通変数の取得に失敗しました。", false);
    }
    return defaultValue;
}

// The UPDATE changes every matching row and leaves RTYPE as it was. A row is inserted with type
// only when the count afterwards finds none. Returns false after reporting a database error.
bool TDM::funcPutSysReg(int opKey, const std::string& name, const std::string& type, const std::string& value) {
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement up(IBTransactionDEF, "UPDATE SYSREG SET RTEXT=:RTEXT WHERE OPCODE=:OPCODE AND RNAME=:RNAME");
        up.Set("OPCODE", opKey).Set("RNAME", name).Set("RTEXT", value).Execute();
        db::Statement count(IBTransactionDEF, "SELECT COUNT(*) AS RECCNT FROM SYSREG WHERE OPCODE=:OPCODE AND RNAME=:RNAME");
        count.Set("OPCODE", opKey).Set("RNAME", name);
        if (count.Fetch() && count.AsInt("RECCNT") == 0) {
            count.Close();
            db::Statement ins(IBTransactionDEF,
                              "INSERT INTO SYSREG(OPCODE,RNAME,RTYPE,RTEXT) VALUES(:OPCODE,:RNAME,:RTYPE,:RTEXT)");
            ins.Set("OPCODE", opKey).Set("RNAME", name).Set("RTYPE", type).Set("RTEXT", value).Execute();
        }
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.funcPutSysReg", "システム共通変数の保存に失敗しました。", false);
    }
    return false;
}

// DataDir is written from the environment's current data folder, not from SysDef.DataDir. An
// operator without a SYSDEF row matches no row, and the call still returns true.
bool TDM::fnPutSysDef() {
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF,
                        "UPDATE SYSDEF SET DataDir=:DataDir,Reserve2=:Reserve2,Reserve4=:Reserve4,ZenkaiDrive=:ZenkaiDrive "
                        "WHERE OPCODE=:OPCODE");
        q.Set("DataDir", Env().CurrentDataDir)
            .Set("Reserve2", SysDef.Reserve2)
            .Set("Reserve4", SysDef.Reserve4)
            .Set("ZenkaiDrive", SysDef.ZenkaiDrive)
            .Set("OPCODE", Env().LogonCode);
        q.Execute();
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnPutSysDef", "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", false);
    }
    return false;
}

// out is reset first, so a missing record returns true with a default-constructed TSysIniRec. Only
// a database error returns false.
bool TDM::GetSysIni(int rec, TSysIniRec& out) {
    out = TSysIniRec();
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF,
                        "SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI WHERE REC=:REC");
        q.Set("REC", rec);
        if (q.Fetch()) {
            // Indexes 0 to 4 follow the selected RESERVE1 to RESERVE5 in order, so Reserve[0]
            // holds RESERVE1. SSTR is read by name.
            for (int i = 0; i < 5; ++i) out.Reserve[i] = int(q.AsInt(i));
            out.Sstr = q.AsString("SSTR");
        }
        q.Close();
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.GetSysIni", "システム情報の取得に失敗しました。\rアプリケーションを終了します。", false);
    }
    return false;
}

// MATCHING (REC) updates the row for rec or inserts one if none exists, so this works for a record
// that does not exist yet.
bool TDM::SetSysIni(int rec, const TSysIniRec& in) {
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF,
                        "UPDATE OR INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR) "
                        "VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR) MATCHING (REC)");
        q.Set("REC", rec)
            .Set("RESERVE1", in.Reserve[0])
            .Set("RESERVE2", in.Reserve[1])
            .Set("RESERVE3", in.Reserve[2])
            .Set("RESERVE4", in.Reserve[3])
            .Set("RESERVE5", in.Reserve[4])
            .Set("SSTR", in.Sstr);
        q.Execute();
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.SetSysIni", "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", false);
    }
    return false;
}

}  // namespace zr::dataset
