#include "dataset/data_module.h"

#include <cctype>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/calendar.h"
#include "dataset/data_info.h"
#include "dataset/data_use.h"
#include "dataset/db_errors.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "core/text.h"
#include "startup/user_messages.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace zr::dataset {

using core::InitGengo;
using core::PeriodNoOfDate;
using core::PeriodsBeforeMonth;
using core::RemoveBlanks;
using core::SetGengoTable;
using core::TGengoArray;
using core::TGengoRec;
using startup::BuildStartupEnv;
using startup::Env;
using startup::Hooks;
using startup::ShowErrorDetail;
using startup::TStartupEnv;
using startup::kStandAlone;

namespace fs = std::filesystem;
using platform::Sjis;

namespace {

std::unique_ptr<TDM> g_dm;

// Colours a new operator starts with (BGR values as the accounting
// application stores them).
constexpr int kDefaultColHeaderColor = 15790320;
constexpr int kDefaultClientColor = 16777215;
constexpr int kDefaultTotalColor = 13434879;
constexpr int kDefaultActiveColor = 16777164;

using db::OwnTransaction;

std::string Upper(std::string s) { return platform::SjisAsciiUpper(s); }

bool ParseInt(const std::string& s, int& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0') return false;
    value = int(v);
    return true;
}

// The data-type and code-type names shown for a data set's kind.
std::string DataTypeName(int dataType) {
    switch (dataType) {
        case 1: return Sjis("法人");
        case 2: return Sjis("個人");
        case 3: return Sjis("医療法人");
        default: return {};
    }
}

std::string CodeTypeName(int dataType, int codeType) {
    if (dataType != 2) return {};
    switch (codeType) {
        case 1: return Sjis("一般");
        case 2: return Sjis("不動産");
        case 3: return Sjis("クリニック");
        case 4: return Sjis("農業");
        default: return {};
    }
}

}  // namespace

struct TDM::TAheadConnection {
    db::ConnectParams Params;
    db::Attachment Connection;  // touched by the thread until it is joined
    std::thread Thread;
};

TDM::TDM() = default;

TDM::~TDM() {
    DropAheadConnection();
    // Transactions end before their attachments; nothing here may throw.
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBTransactionDEF.Rollback();
    IBDatabaseDAT.Disconnect();
    IBDatabaseDEF.Disconnect();
}

std::string TDM::DatabaseName(int connectMode, const std::string& host, const std::string& folder,
                              const std::string& file) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    // A plain path opens the file with the embedded engine, which cannot
    // share a file the server has open: in client/server mode even the
    // server on this computer (127.0.0.1) is reached through the network form.
    // The folder is kept as Shift_JIS text; the engine takes the file
    // system's UTF-8 name. A server's folders cannot be looked at from here,
    // so its path is simply converted.
    if (connectMode != kStandAlone && !host.empty()) return host + ":" + platform::SjisToUtf8(path);
    return platform::SjisToFsPath(path).string();
}

namespace {

db::ConnectParams Params(const std::string& database) {
    const TStartupEnv& env = Env();
    return db::ConnectParams{database, env.DbUser, env.DbPassword, "SJIS_0208"};
}

}  // namespace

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

void TDM::AccDefDisconnect() noexcept {
    IBTransactionDEF.Rollback();
    IBDatabaseDEF.Disconnect();
}

bool TDM::fnGetSysDef() {
    TStartupEnv& env = Env();
    try {
        OwnTransaction own(IBTransactionDEF);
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
        env.CurrentDataDir = sd.DataDir;

        own.Commit();
        // System record 20 holds the flag that lets every operator use every data set.
        TSysIniRec rec20;
        if (!GetSysIni(20, rec20)) return false;
        sd.PermissionFree = rec20.Reserve[0];
        sd.ServerDataPlace = std::atoi(funcGetSysReg(env.LogonCode, Sjis("サーバのデータの場所"), Sjis("整数"), "0").c_str());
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

db::ConnectParams TDM::DataSetParams(const std::string& host, const std::string& folder) const {
    const TStartupEnv& env = Env();
    const std::string h = host.empty() ? env.HostName : host;
    const std::string dir = folder.empty() ? env.CurrentDataDir : folder;
    return Params(DatabaseName(env.ConnectMode, h, dir, env.AppInfo.DataFile));
}

std::shared_future<void> TDM::ConnectDataSetAhead(const std::string& folder) {
    DropAheadConnection();
    std::promise<void> ended;
    std::shared_future<void> done = ended.get_future().share();
    auto ahead = std::make_unique<TAheadConnection>();
    ahead->Params = DataSetParams({}, folder);
    TAheadConnection* a = ahead.get();
    try {
        a->Thread = std::thread([a, ended = std::move(ended)]() mutable {
            try {
                a->Connection.Connect(a->Params);
            } catch (const std::exception&) {
                // Connected anew, and reported, when the data set is connected.
            }
            ended.set_value();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the data set is connected when it is wanted.
        std::promise<void> none;
        none.set_value();
        return none.get_future().share();
    }
    ahead_ = std::move(ahead);
    return done;
}

bool TDM::TakeAheadConnection(const db::ConnectParams& params) {
    if (!ahead_) return false;
    ahead_->Thread.join();
    const bool same = ahead_->Params.Database == params.Database && ahead_->Params.User == params.User &&
                      ahead_->Params.Password == params.Password && ahead_->Params.Charset == params.Charset;
    const bool taken = ahead_->Connection.Connected() && same;
    if (taken) IBDatabaseDAT.TakeOver(ahead_->Connection);
    DropAheadConnection();
    return taken;
}

void TDM::DropAheadConnection() noexcept {
    if (!ahead_) return;
    if (ahead_->Thread.joinable()) ahead_->Thread.join();
    ahead_->Connection.Disconnect();
    ahead_.reset();
}

bool TDM::fnAccDatConnected(const std::string& host, const std::string& folder, bool updateInfo) {
    TStartupEnv& env = Env();
    const std::string h = host.empty() ? env.HostName : host;
    const std::string dir = folder.empty() ? env.CurrentDataDir : folder;
    const char* failure =
        "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。";
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBDatabaseDAT.Disconnect();
    try {
        const db::ConnectParams params = DataSetParams(h, dir);
        if (!TakeAheadConnection(params)) IBDatabaseDAT.Connect(params);
        // The record goes only to the stand-alone data set's status file; on a
        // server nothing takes it, and reading it costs a pass over the whole
        // journal (its entry counts) and a dozen round trips.
        if (updateInfo && env.ConnectMode == kStandAlone) {
            TDataInfomation info;
            TDataInfomationRec rec;
            if (info.GetDataInfoRec(rec)) {
                // Only a free data set (or one this process or a dead one of
                // this computer marked) is marked in use by this process; any
                // other mark stays as it is, and only the facts are written.
                TDataInfomationRec now;
                if (!info.ReadStatusFile(dir, now) || MayMarkInUse(now)) {
                    rec.STATUS = kDataInUse;
                    rec.OPCODE = env.LogonCode;
                    rec.OPERATOR = env.OperatorName;
                    SetHolderToThisProcess(rec);
                    info.WriteIniFile(dir, "", rec);
                } else {
                    info.WriteIniFile(dir, TDataInfomation::kInfoSection, rec);
                }
            }
        }
        return IBDatabaseDAT.Connected();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnAccDatConnected", failure, false);
        // A file that cannot be reached, or whose path the engine cannot
        // take, says nothing about damage.
        if (!e.Has(335544344) && !e.Has(335544972)) CallVerifier(h, dir, false, true);
    } catch (const std::exception& e) {
        ShowErrorDetail(failure, e.what(), platform::MsgType::Error);
    }
    return false;
}

bool TDM::AccDatDisConnected(const std::string& folder, bool updateInfo, [[maybe_unused]] bool dataList) {
    const std::string dir = folder.empty() ? Env().CurrentDataDir : folder;
    // On a server the record is not written anywhere (the status file is the
    // stand-alone data set's), and its reading was done when connecting: it
    // is not read again (eight round trips). Stand-alone the data set is
    // marked free again only when the mark in its status file is this
    // process's own: another holder's mark is never cleared.
    if (updateInfo && Env().ConnectMode == kStandAlone && IBDatabaseDAT.Connected()) {
        TDataInfomation info;
        TDataInfomationRec now, rec;
        if (info.ReadStatusFile(dir, now) && now.STATUS == kDataInUse && HolderOf(now) == TMarkHolder::ThisProcess &&
            info.GetDataInfoRec(rec)) {
            rec.STATUS = kDataFree;
            info.WriteIniFile(dir, "", rec);
        }
    }
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBDatabaseDAT.Disconnect();
    return true;
}

bool TDM::fnGetAccInfo(const std::function<void(const TAccInfo&)>& basicsRead) {
    try {
        OwnTransaction own(IBTransactionDAT);
        TAccInfo a;
        {
            db::Statement q(IBTransactionDAT, "SELECT * FROM ACCDEF1");
            if (!q.Fetch()) throw std::runtime_error("基本設定(ACCDEF1)のレコードが見つかりませんでした。");
            a.DataType = int(q.AsInt("DATATYPE"));
            a.CodeType = int(q.AsInt("CODETYPE"));
            a.Shougou = q.AsString("SHOUGOU");
            a.Nendo = int(q.AsInt("NENDO"));
            a.Kishu = q.AsDate("KISHU");
            a.Kimatu = q.AsDate("KIMATU");
            a.Kaisi = q.AsDate("KAISI");
            a.Sime = int(q.AsInt("SIME"));
            a.KaisiNo = int(q.AsInt("KAISINO"));
            a.TaxDefUh = int(q.AsInt("TAXDEFUH"));
            a.TaxKanni = int(q.AsInt("TAXKANNI"));
            a.TaxJigyou = int(q.AsInt("TAXJIGYOU"));
            a.SdaiHasuu1 = int(q.AsInt("SDAI_HASUU1"));
            a.Siten = int(q.AsInt("SITEN"));
            a.Bumon = int(q.AsInt("BUMON"));
            a.DataLock = int(q.AsInt("DATALOCK"));
            // Columns that came with later versions of the data set.
            auto optionalInt = [&q](std::string_view column) { return q.HasField(column) ? int(q.AsInt(column)) : 0; };
            auto optionalText = [&q](std::string_view column) {
                return q.HasField(column) ? q.AsString(column) : std::string();
            };
            a.SdaiHasuu2 = optionalInt("SDAI_HASUU2");
            a.SdaiHasuu3 = optionalInt("SDAI_HASUU3");
            a.GenkaUse = optionalInt("GENKA_USE");
            for (int i = 3; i <= 6; ++i)
                a.GenkaHword[std::size_t(i)] = optionalText("GENKA_HWORD" + std::to_string(i));
            const std::pair<std::string*, const char*> header[] = {
                {&a.Skana, "SKANA"},
                {&a.Post, "POST"},
                {&a.Add1, "ADD1"},
                {&a.Add2, "ADD2"},
                {&a.Tel, "TEL"},
                {&a.AoAdd1, "AO_ADD1"},
                {&a.AoAdd2, "AO_ADD2"},
                {&a.AoKana, "AO_KANA"},
                {&a.AoSimei, "AO_SIMEI"},
                {&a.AoGyoushu, "AO_GYOUSHU"},
                {&a.AoYago, "AO_YAGO"},
                {&a.AoKanyu, "AO_KANYU"},
                {&a.AoTel, "AO_TEL"},
                {&a.AoShokugyo1, "AO_SHOKUGYO1"},
                {&a.AoShokugyo2, "AO_SHOKUGYO2"},
                {&a.Scode2, "SCODE2"},
            };
            a.HeaderComplete = true;
            for (const auto& [field, column] : header) {
                a.HeaderComplete = a.HeaderComplete && q.HasField(column);
                *field = optionalText(column);
            }
        }
        a.DataTypeName = DataTypeName(a.DataType);
        if (a.DataTypeName.empty())
            throw std::runtime_error("このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=" +
                                     std::to_string(a.DataType) + ")");
        a.CodeTypeName = CodeTypeName(a.DataType, a.CodeType);
        const bool codeTypeKnown = a.DataType == 2 ? !a.CodeTypeName.empty() : a.CodeType == 1;
        if (!codeTypeKnown) {
            std::string text = a.DataType == 1 ? "このプログラムでは、該当のデータタイプを処理することが出来ません。"
                                               : "このプログラムでは、該当のコードタイプを処理することが出来ません。";
            throw std::runtime_error(text + "(CodeType=" + std::to_string(a.CodeType) + ")");
        }
        a.FacilityManaged = a.DataType == 3 && a.CodeType == 1;
        if (basicsRead) basicsRead(a);

        // The names and codes below are read with one query each instead of
        // one per group or account (a round trip each on a server); each
        // takes the value its own query (fnGetAccTotalName, SetSystemCode)
        // would give.
        const std::vector<std::string> groups = {"5880", "5580", "5680", "5780", "5688"};
        a.TotalNames = AccTotalNames(groups);
        std::vector<std::string> fixed = {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"};
        if (a.DataType == 1) fixed.insert(fixed.end(), {"受取手形", "割引手形", "裏書手形"});
        if (a.DataType == 2) fixed.insert(fixed.end(), {"事業主貸", "事業主借", "元入金"});
        if (a.FacilityManaged) fixed.insert(fixed.end(), {"給料", "賞与", "賞与引当金繰入額", "退職給付費用", "前期繰越利益"});
        for (std::string& name : fixed) name = Sjis(name);
        a.SystemCodes = SystemCodes(fixed);

        a.FirstCell = PeriodsBeforeMonth(a.KaisiNo);
        a.LastCell = PeriodNoOfDate(a.Sime, 0, a.Kimatu, a.Kimatu, a.Kishu);

        if (a.Bumon > 0) {
            db::Statement q(IBTransactionDAT, "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE<>''");
            a.BumonCount = q.Fetch() ? int(q.AsInt("RECCNT")) : 0;
        }
        {
            db::Statement q(IBTransactionDAT,
                            "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
            if (q.Fetch()) {
                a.VerMajor = int(q.AsInt("MAJOR"));
                a.VerMinor1 = int(q.AsInt("MINOR1"));
                a.VerMinor2 = int(q.AsInt("MINOR2"));
            }
        }
        own.Commit();
        AccInfo = std::move(a);
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("基本情報の取得に失敗しました。\r", e.what(), platform::MsgType::Error);
    }
    if (IBTransactionDAT.InTransaction()) {
        try {
            IBTransactionDAT.Commit();
        } catch (const std::exception&) {
            IBTransactionDAT.Rollback();
        }
    }
    return false;
}

bool TDM::fnGetExistsOpeDefSisetu() {
    if (SysDef.PermissionFree == 1 || AllDataAllowed || Env().JobLevel == 9) return true;
    try {
        OwnTransaction own(IBTransactionDAT);
        db::Statement q(IBTransactionDAT,
                        "SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE) "
                        "WHERE OD.OPCODE=:OPCODE");
        q.Set("OPCODE", Env().LogonCode);
        bool found = q.Fetch();
        q.Close();
        own.Commit();
        return found;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetExistsOpeDefSisetu", "データ使用権限の問い合わせに失敗しました。", false);
    }
    return false;
}

std::string TDM::fnGetDataBaseVer() {
    std::string version = "0.0.0";
    try {
        if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Commit();
        IBTransactionDAT.Start();
        db::Statement q(IBTransactionDAT, "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        if (q.Fetch())
            version = std::to_string(q.AsInt("MAJOR")) + "." + std::to_string(q.AsInt("MINOR1")) + "." +
                      std::to_string(q.AsInt("MINOR2"));
        q.Close();
        IBTransactionDAT.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。", false);
        IBTransactionDAT.Rollback();
        version = "0.0.0";
    }
    return version;
}

TDataFolderParts SplitDataFolder(const std::string& folder) {
    // The data system folder itself may be called "data" as well, so the
    // "DATA" that counts is the one followed by a record number.
    TDataFolderParts out;
    const std::string path = RemoveBlanks(folder);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = Upper(parts[i]);
        if (part != "DATA" && part != "CB_DATA") continue;
        int rec = 0;
        if (i + 1 >= parts.size() || !ParseInt(parts[i + 1], rec)) continue;
        out.Rec = rec;
        if (i + 2 < parts.size() && !parts[i + 2].empty()) {
            out.Child = parts[i + 2];
            if (!ParseInt(out.Child, out.ChildRow)) out.ChildRow = 0;
        }
        return out;
    }
    return out;
}

void TDM::DataListNumbers(const std::string& folder, int& rec, int& childRow) {
    rec = 0;
    childRow = 0;
    if (folder.empty()) return;
    const TStartupEnv& env = Env();
    if (env.ConnectMode == kStandAlone) {
        const TDataFolderParts parts = SplitDataFolder(folder);
        rec = parts.Rec;
        childRow = parts.ChildRow;
        return;
    }
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF,
                        "SELECT REC FROM DATALIST WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        q.Set("GROUPID", env.GroupId).Set("PASNAME", Upper(folder));
        while (q.Fetch()) rec = int(q.AsInt("REC"));
        own.Commit();
    } catch (const std::exception&) {
        // An unknown folder simply has no data-list numbers.
        rec = 0;
    }
}

bool TDM::VerifyDatabase(int protocol, const std::string& host, const std::string& path) {
    const bool wasConnected = IBDatabaseDAT.Connected();
    const db::ConnectParams previous = IBDatabaseDAT.Params();
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBDatabaseDAT.Disconnect();
    bool passed = false;
    try {
        std::vector<std::string> lines =
            db::ValidateDatabase(protocol == 0 ? host : std::string(), path, Env().DbUser, Env().DbPassword);
        passed = true;
        for (const auto& line : lines)
            if (line.find_first_not_of(" \t\r\n") != std::string::npos) passed = false;
    } catch (const db::FbError& e) {
        // Bad parameters, an unreachable file and a path the engine cannot
        // take are not damage of the data.
        passed = e.Has(335544325) || e.Has(335544344) || e.Has(335544972);
    } catch (const std::exception&) {
        passed = false;
    }
    if (wasConnected) {
        try {
            IBDatabaseDAT.Connect(previous);
        } catch (const std::exception&) {
        }
    }
    return passed;
}

bool TDM::VerifyDataSet(const std::string& host, const std::string& folder, bool silent) {
    DamageFound = false;
    const bool network = !host.empty() && host != "127.0.0.1";
    // The services manager takes the path without the host, in the same form
    // as the database name.
    std::string path =
        DatabaseName(network ? startup::kClientServer : kStandAlone, host, folder, Env().AppInfo.DataFile);
    if (network) path.erase(0, host.size() + 1);
    if (VerifyDatabase(network ? 0 : 3, host, path)) return true;
    DamageFound = true;
    if (!silent)
        platform::ShowMessage(platform::MsgType::Error,
                              "データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行っている場合は、"
                              "適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。");
    MarkDamaged(folder);
    return false;
}

void TDM::MarkDamaged(const std::string& folder) {
    try {
        int rec = 0, child = 0;
        DataListNumbers(folder, rec, child);
        OwnTransaction own(IBTransactionDEF);
        if (rec != 0 && child == 0) {
            db::Statement q(IBTransactionDEF, "UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=:REC");
            q.Set("REC", rec).Execute();
        } else if (rec != 0) {
            db::Statement q(IBTransactionDEF, "UPDATE CHILD_DATALIST SET DATA_STATUS=1 WHERE REC=:REC AND ROWNO=:ROWNO");
            q.Set("REC", rec).Set("ROWNO", child).Execute();
        }
        own.Commit();
    } catch (const std::exception&) {
        // The damage mark is a courtesy; the verdict stands without it.
    }
    try {
        TDataInfomation info;
        info.SetDataStatus(folder, kDataDamaged);
    } catch (const std::exception&) {
    }
}

bool TDM::CallVerifier(const std::string& host, const std::string& folder, bool force, bool silent) {
    if (!force && SysDef.DataCheck != 1) return true;
    const auto& verifier = Hooks().DataVerifier;
    return verifier ? verifier(host, folder, silent) : true;
}

bool TDM::DataFileUsable(const std::string& folder) {
    if (folder.empty()) return false;
    std::string file = folder;
    if (file.back() != '/') file += '/';
    file += Env().AppInfo.DataFile;
    // The server is asked in the text of the system database.
    if (Env().ConnectMode != kStandAlone) return ServerFileOperation("FEXIST", file);
    std::error_code ec;
    return fs::is_regular_file(platform::SjisToFsPath(file), ec);
}

bool TDM::ServerFileOperation(const std::string& operation, const std::string& path1, const std::string& path2) {
    std::string op = operation;
    for (char& c : op) c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool onFile = op == "FEXIST" || op == "FCOPY" || op == "FDEL";
    const bool onFolder = op == "DEXIST" || op == "MKDIR" || op == "RMDIR";
    if ((!onFile && !onFolder) || core::Trim(path1).empty() || (op == "FCOPY" && core::Trim(path2).empty()))
        return false;
    const TStartupEnv& env = Env();
    try {
        // Asked on an attachment of its own that ends with the question: what
        // the server opens to answer it lives as long as the attachment that
        // asked, and must not hold the data set open afterwards.
        db::Attachment probe;
        probe.Connect(Params(DatabaseName(env.ConnectMode, env.HostName, env.SysDir, env.AppInfo.DataDefFile)));
        db::Transaction tr(probe, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, onFile ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                                   : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        q.Set("MODE", op).Set("FILEPATH1", path1);
        if (onFile) q.Set("FILEPATH2", path2);
        const bool done = q.Fetch() && q.AsInt("WBOOL") == 1;
        q.Close();
        tr.Commit();
        return done;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.ServerFileOperation", "サーバーへのファイル操作(" + op + ")に失敗しました。", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("サーバーへのファイル操作(" + op + ")に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

bool TDM::AccDatInConnection(int kind, const std::string& server, const std::string& folder, bool keepOwn) {
    const TStartupEnv& env = Env();
    db::Attachment& own = kind == 0 ? IBDatabaseDEF : IBDatabaseDAT;
    const std::string name = kind == 0 ? DatabaseName(env.ConnectMode, server, env.SysDir, env.AppInfo.DataDefFile)
                                       : DatabaseName(env.ConnectMode, server, folder, env.AppInfo.DataFile);
    const bool reopen = !keepOwn && own.Connected() && own.Params().Database == name;
    const db::ConnectParams previous = own.Params();
    if (reopen) {
        (kind == 0 ? IBTransactionDEF : IBTransactionDAT).Rollback();
        if (kind == 1) IBTransactionDATSS.Rollback();
        own.Disconnect();
    }
    bool inUse = false;
    try {
        // The monitoring tables of the database list every attachment to it,
        // from this process or any other.
        db::Attachment probe;
        probe.Connect(Params(name));
        db::Transaction tr(probe, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr,
                        "SELECT COUNT(*) AS RECCNT FROM MON$ATTACHMENTS "
                        "WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$SYSTEM_FLAG=0");
        inUse = q.Fetch() && q.AsInt("RECCNT") > 0;
        q.Close();
        tr.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.AccDatInConnection", "データベースの使用情報の取得に失敗しました。", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("データベースの使用情報の取得に失敗しました。", e.what(), platform::MsgType::Error);
    }
    if (reopen) {
        try {
            own.Connect(previous);
        } catch (const std::exception&) {
        }
    }
    return inUse;
}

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

std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ":P0,:P1,..." for n parameters.
std::string ParamList(std::size_t n) {
    std::string list;
    for (std::size_t i = 0; i < n; ++i) list += (i ? ",:P" : ":P") + std::to_string(i);
    return list;
}

}  // namespace

std::map<std::string, std::string> TDM::AccTotalNames(const std::vector<std::string>& groups) {
    std::map<std::string, std::string> names;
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
        for (const std::string& name : names)
            if (WithoutTrailingBlanks(name) == kname) codes[name] = {q.AsString("KCODE"), q.AsString("USERCODE")};
    }
    own.Commit();
    return codes;
}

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

bool TDM::GetSysIni(int rec, TSysIniRec& out) {
    out = TSysIniRec();
    try {
        OwnTransaction own(IBTransactionDEF);
        db::Statement q(IBTransactionDEF,
                        "SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI WHERE REC=:REC");
        q.Set("REC", rec);
        if (q.Fetch()) {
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

int TDM::GetYukouSiwakeCount() { return CountRows(IBTransactionDAT, "SELECT SIWAKECOUNT FROM SISETUMST"); }

int TDM::GetUpDelSiwakeCount() {
    return CountRows(IBTransactionDAT, "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG IN (1,2) AND TAISHAKU=1");
}

int TDM::GetSiwakeCount(const std::string& kcode) {
    return CountRows(IBTransactionDAT, "SELECT COUNT(*) FROM SIWAKE WHERE DELFLG=0 AND KCODE=:KCODE", kcode);
}

TDM& DM() {
    if (!g_dm) throw std::logic_error("the data module has not been created");
    return *g_dm;
}

bool HasDataModule() { return g_dm != nullptr; }

void CreateDataModule() { g_dm = std::make_unique<TDM>(); }

void DestroyDataModule() { g_dm.reset(); }

void StartEngine() {
    BuildStartupEnv();
    platform::SetMessageLogFolder(Env().LogDir);
    CreateDataModule();
    Hooks().DataVerifier = [](const std::string& host, const std::string& folder, bool silent) {
        return DM().VerifyDataSet(host, folder, silent);
    };
}

}  // namespace zr::dataset
