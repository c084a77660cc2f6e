#include "dataset/logon.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "dataset/isc_messages.h"
#include "startup/startup_env.h"
#include "platform/codec.h"
#include "startup/user_messages.h"
#include "platform/ini.h"
#include "platform/messages.h"

namespace zr::dataset {

using startup::Env;
using startup::ReadConnectSection;
using startup::TStartupEnv;
using startup::kClientServer;
using startup::kStandAlone;

namespace {

using platform::MsgType;

constexpr const char* kBadCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
constexpr const char* kServerButton = "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
// The same for a program without a window: the settings file's server section.
constexpr const char* kServerSettings = "設定ファイルの[SERVER]に正しい情報を設定して下さい。";

const char* ServerSettingsHint() { return startup::Headless() ? kServerSettings : kServerButton; }
constexpr const char* kConnectFailed = "財務システムデータベースの接続処理に失敗しました。";
constexpr const char* kLogonFailed = "ログイン処理に失敗しました。\r%sを終了します。";
// The log-on procedure's version of the calling program.
constexpr int kAppVersionOfLogon = 2;
// Status codes for which the box explains the likely causes instead.
constexpr std::int64_t kIscIoError = 335544344;
constexpr std::int64_t kIscBadConnectionString = 335544972;
constexpr const char* kBusy =
    "指定したユーザーは別のプログラムでログインまたはログアウトの処理中のため、ログインできませんでした。\r"
    "しばらくしてから再度ログインして下さい。";
// How long a log-on waits for another log-on of the same operator that is
// writing the same log-on record (its transaction ends within moments).
constexpr std::chrono::seconds kContentionWait{10};

// The time of the operator's log-on record as this log-on left it, for the
// log-on's lock note; empty when it cannot be read (a system database that
// keeps no such column: the record is then never taken for one left behind).
std::string RecordedLogonTime(db::Transaction& tr, int logonCode, const std::string& pcName) {
    try {
        db::Statement q(tr, "SELECT CAST(LOGONTIME AS VARCHAR(32)) AS T FROM LOGONUSERLIST "
                            "WHERE OPCODE=:OPCODE AND PCNAME=:PCNAME");
        q.Set("OPCODE", logonCode).Set("PCNAME", pcName);
        std::string time = q.Fetch() ? q.AsString("T") : std::string();
        q.Close();
        return time;
    } catch (const db::FbError&) {
        return {};
    }
}

// Log-on records that processes of this computer left behind as they died
// (killed, or ended by a crash inside the engine) would bar the operator
// from every other computer: they are deleted, each only as it was left
// (same computer, same log-on time). A failure is logged and left for the
// next log-on; it does not concern this one.
void ClearLeftBehindLogons(TDM& dm, const TStartupEnv& env) {
    const std::vector<TLogonHold::TLeftBehind> left =
        dm.LogonHold.LeftBehind(dm.IBDatabaseDEF.Params().Database, env.PcName);
    if (left.empty()) return;
    bool cleared = false;
    try {
        db::OwnTransaction own(dm.IBTransactionDEF);
        db::Statement del(dm.IBTransactionDEF,
                          "DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE AND PCNAME=:PCNAME "
                          "AND CAST(LOGONTIME AS VARCHAR(32))=:LOGONTIME");
        for (const TLogonHold::TLeftBehind& l : left) {
            del.Set("OPCODE", l.LogonCode).Set("PCNAME", l.PcName).Set("LOGONTIME", l.LogonTime);
            del.Execute();
        }
        own.Commit();
        cleared = true;
    } catch (const std::exception& e) {
        platform::LogMessage(MsgType::Warning, std::string("残っていたログイン情報を削除できませんでした。\r") +
                                                   platform::SjisToUtf8(e.what()));
    }
    dm.LogonHold.Cleared(cleared);
}

// The code field as a number: 0 when it is not a number, as the dialog reads it.
int CodeOf(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end) return 0;
    return value;
}

LogonOutcome Stay(LogonResult result, std::string message, bool focusCode = false) {
    LogonOutcome o;
    o.Result = result;
    o.Type = MsgType::Error;
    o.Message = std::move(message);
    o.FocusCode = focusCode;
    return o;
}

LogonOutcome ConnectFailure(std::vector<std::string> lines) {
    LogonOutcome o;
    o.Result = LogonResult::ConnectFailed;
    o.Type = MsgType::Information;
    o.Lines = std::move(lines);
    for (size_t i = 0; i < o.Lines.size(); ++i) o.Message += (i ? "\r" : "") + o.Lines[i];
    return o;
}

std::vector<std::string> CauseLines(int mode, const db::FbError& e) {
    if (e.ErrorCode() == kIscIoError || e.ErrorCode() == kIscNetworkError) {
        if (mode == kStandAlone)
            return {"ログイン処理に失敗しました。以下の理由が考えられます。", "１）データファイルが見つからない。",
                    "２）別のプロセスがデータファイルを使用中。"};
        return {"ログイン処理に失敗しました。以下の理由が考えられます。",
                "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。",
                startup::Headless() ? "２）設定ファイルの[SERVER]に正しい情報が設定されているか確認して下さい。"
                                    : "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。",
                "３）ファイアウォール(市販のセキュリティソフト含む)が有効の場合は、このアプリケーションがサーバーと通信できる状態か確認して下さい。"};
    }
    // The server went away in the middle of the log-on's conversation.
    if (ConnectionLost(e)) return {kConnectFailed, kNetworkLostText};
    std::vector<std::string> lines{kConnectFailed, "[例外内容]",
                                   "(IBXエラーコード:" + std::to_string(e.ErrorCode()) + ") " +
                                       IscExplanation(e.ErrorCode(), e.SqlCode, platform::SjisToUtf8(e.what()))};
    // A path the engine could not take: the folder to look at.
    if (e.Has(kIscBadConnectionString)) lines.push_back("データフォルダ:" + platform::SjisToUtf8(Env().SysDir));
    return lines;
}

// The operator's row: name, office flag and favourites, in a transaction of
// its own when none is active. The personal-number administrator flag is
// read with them (one query instead of two); none when the table has no
// such column, and the caller then reads it on its own (ReadMyNumberAdmin).
std::optional<bool> ReadOperatorRow(int opcode) {
    TStartupEnv& env = Env();
    db::Transaction& tr = DM().IBTransactionDEF;
    db::OwnTransaction own(tr);
    std::optional<db::Statement> q;
    bool withFlag = true;
    try {
        q.emplace(tr, "SELECT OPNAME,JIMUSHO,OKINIIRI,MYNUMBER_ADM FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
        q->FieldCount();  // prepared now, also when the transaction was started here
    } catch (const db::FbError&) {
        q.reset();
        withFlag = false;
        q.emplace(tr, "SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
    }
    q->Set("GROUPID", env.GroupId).Set("OPCODE", opcode);
    std::optional<bool> admin;
    if (withFlag) admin = false;
    if (q->Fetch()) {
        env.OperatorName = q->AsString("OPNAME");
        env.OfficeFlag = q->AsInt("JIMUSHO") == 1 ? 1 : 0;
        env.Favorites = int(q->AsInt("OKINIIRI"));
        if (withFlag) {
            try {
                admin = q->AsInt("MYNUMBER_ADM") == 1;
            } catch (const std::exception&) {
                admin = false;  // an error reads as "not", as in ReadMyNumberAdmin
            }
        }
    }
    q->Close();
    own.Commit();
    return admin;
}

// The personal-number administrator flag; an error reads as "not".
bool ReadMyNumberAdmin(int opcode) {
    TStartupEnv& env = Env();
    db::Transaction& tr = DM().IBTransactionDEF;
    try {
        db::OwnTransaction own(tr);
        db::Statement q(tr, "SELECT MYNUMBER_ADM FROM OPERATOR WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
        q.Set("GROUPID", env.GroupId).Set("OPCODE", opcode);
        const bool admin = q.Fetch() && q.AsInt("MYNUMBER_ADM") == 1;
        q.Close();
        own.Commit();
        return admin;
    } catch (const std::exception&) {
        return false;
    }
}

// The server's work folder: the data system folder's drive (the root here)
// followed by the application's server work folder name.
std::string ServerWorkDir(const TStartupEnv& env) {
    std::filesystem::path root = std::filesystem::path(env.SysDir).root_path();
    if (root.empty()) root = "/";
    std::string name = env.AppInfo.ServerTempDir;
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return (root / name).string();
}

}  // namespace

std::string FillAppName(const std::string& text, const std::string& unnamed) {
    std::string name = Env().AppDisplayName;
    if (name.empty()) name = unnamed;
    std::string out = text;
    if (size_t p = out.find("%s"); p != std::string::npos) out.replace(p, 2, name);
    return out;
}

LogonOutcome LogOn(const LogonRequest& request) {
    TStartupEnv& env = Env();
    TDM& dm = DM();

    // 1. The chosen place's connection settings.
    env.ConnectMode = request.ConnectMode == kClientServer ? kClientServer : kStandAlone;
    try {
        if (!platform::IniFile(env.SettingsFile).Exists()) throw std::runtime_error("no settings file");
        ReadConnectSection(env.ConnectMode);
    } catch (const std::exception&) {
        return Stay(LogonResult::SettingsUnread, "iniファイルよりデータベース情報の取得に失敗しました。");
    }
    if (env.ConnectMode == kClientServer && !request.HostOverride.empty()) env.HostName = request.HostOverride;

    // 2. Codes up to 9 are never operators; refused before the database is touched.
    const int opcode = CodeOf(request.OperatorCode);
    env.OperatorCode = opcode;
    if (opcode <= 9) return Stay(LogonResult::BadCode, kBadCode, true);

    // 3. A server needs its name and its data folder.
    if (env.ConnectMode == kClientServer) {
        if (env.HostName.empty())
            return Stay(LogonResult::NoServerHost,
                        std::string("データサーバーのコンピュータ名が設定されていません。\r") + ServerSettingsHint());
        if (env.SysDir.empty())
            return Stay(LogonResult::NoServerFolder,
                        std::string("データサーバー上のデータパスが設定されていません。\r") + ServerSettingsHint());
    }

    // 4. The system database of the chosen place, freshly connected.
    dm.AccDefDisconnect();
    try {
        if (!dm.fnAccDefConnected({}, false)) return Stay(LogonResult::NotConnected, {});
    } catch (const db::FbError& e) {
        return ConnectFailure(CauseLines(env.ConnectMode, e));
    } catch (const std::exception& e) {
        return ConnectFailure({kConnectFailed, "[例外内容]", e.what()});
    }

    // 5.-7. The log-on procedure and the operator's row.
    env.LogonCode = 0;
    // This process joins the holders of the operator's log-on record on
    // this computer before the procedure records it, so that a holder
    // leaving meanwhile does not delete the record this log-on relies on.
    if (!dm.LogonHold.Join(dm.IBDatabaseDEF.Params().Database, env.GroupId * 10000 + opcode))
        return Stay(LogonResult::Busy, kBusy);
    db::Transaction& tr = dm.IBTransactionDEF;
    try {
        std::int64_t num = 0, loginCode = 0, jobLevel = 0;
        // The log-on procedure and the operator's rows in one transaction:
        // on a server each transaction costs two round trips. It is
        // committed once the rows are read (the log-on record with it), and
        // rolled back when reading fails, so that no log-on record stays
        // behind a failed log-on.
        const auto until = std::chrono::steady_clock::now() + kContentionWait;
        for (int attempt = 1;; ++attempt) {
            if (!tr.InTransaction()) tr.Start();
            try {
                db::Statement q(tr,
                                "SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
                std::string password = platform::Utf8ToSjis(request.Password);
                q.Set("PCNAME", env.PcName)
                    .Set("GROUPID", env.GroupId)
                    .Set("OPCODE", opcode)
                    .Set("APPVERSION", kAppVersionOfLogon)
                    .Set("PASWORD", password);
                std::fill(password.begin(), password.end(), '\0');
                if (!q.Fetch()) throw std::runtime_error("LOGONUSERTEST returned no row");
                num = q.AsInt("NUM");
                loginCode = q.AsInt("LOGINCODE");
                jobLevel = q.AsInt("JOBLEVEL");
                q.Close();
                break;
            } catch (const db::FbError& e) {
                if (!db::ConcurrentWrite(e)) throw;
                // Another log-on of the operator writes the record: tried
                // again once it has committed, a little later each time.
                tr.Rollback();
                if (std::chrono::steady_clock::now() >= until) {
                    dm.LogonHold.Leave();
                    return Stay(LogonResult::Busy, kBusy);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10 * attempt, 200)));
            }
        }
        LogonOutcome o;
        o.Num = int(num);
        if (num != 0 && num != 1) {
            tr.Commit();
            dm.LogonHold.Leave();
        }
        if (num == -3) {
            o = Stay(LogonResult::AlreadyLoggedOn,
                     "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
            o.Num = int(num);
            return o;
        }
        if (num == -1) {
            o = Stay(LogonResult::BadCode, kBadCode, true);
            o.Num = int(num);
            return o;
        }
        if (num != 0 && num != 1) {
            o.Result = LogonResult::Refused;
            return o;
        }

        env.LogonCode = env.GroupId * 10000 + int(loginCode);
        // The procedure's code is the one typed; should it ever differ, the
        // hold follows the record the procedure wrote.
        if (env.LogonCode != dm.LogonHold.LogonCode())
            dm.LogonHold.Join(dm.IBDatabaseDEF.Params().Database, env.LogonCode);
        const std::string logonTime = RecordedLogonTime(tr, env.LogonCode, env.PcName);
        env.OperatorCode = int(loginCode);
        env.JobLevel = int(jobLevel);
        dm.AllDataAllowed = num == 1;
        // First, so that what the caller starts from it runs beside the
        // reading of the operator's row and settings.
        if (request.AlsoRead) request.AlsoRead();
        env.OperatorName.clear();
        env.OfficeFlag = 0;
        env.Favorites = 0;
        const std::optional<bool> admin = ReadOperatorRow(int(loginCode));
        env.MyNumberAdmin = admin ? *admin : ReadMyNumberAdmin(int(loginCode));
        // The operator's settings and the eras, which the wizard reads as it
        // takes the log-on over, are read in this transaction already: on a
        // server a transaction of their own costs two more round trips.
        // LoadOperatorSettings then gives the outcome (a failure was told).
        dm.OperatorSettingsOf = env.LogonCode;
        dm.OperatorSettingsRead = dm.fnGetSysDef() && dm.LoadGengo();
        tr.Commit();
        dm.LogonHold.Recorded(env.PcName, logonTime);
        ClearLeftBehindLogons(dm, env);
        env.ServerWorkDir = env.ConnectMode == kClientServer ? ServerWorkDir(env) : std::string();
        // Written only when it changes (the settings file is left alone otherwise).
        platform::IniFile(env.SettingsFile).WriteInteger("APPLICATION", "CONNECT", env.ConnectMode);
        o.Result = LogonResult::Ok;
        o.Type = MsgType::Information;
        return o;
    } catch (const db::FbError& e) {
        tr.Rollback();
        dm.LogonHold.Leave();
        env.LogonCode = 0;
        dm.AllDataAllowed = false;
        LogonOutcome o;
        o.Result = LogonResult::Failed;
        o.Message = FillAppName(kLogonFailed);
        ReportDbError(e, "TLogonBox.OKBtnClick", o.Message, false);
        o.Reported = true;
        return o;
    } catch (const std::exception& e) {
        tr.Rollback();
        dm.LogonHold.Leave();
        env.LogonCode = 0;
        dm.AllDataAllowed = false;
        LogonOutcome o;
        o.Result = LogonResult::Failed;
        o.Message = FillAppName(kLogonFailed) + "\r" + e.what();
        return o;
    }
}

bool LoadOperatorSettings() {
    TDM& dm = DM();
    if (dm.OperatorSettingsOf != 0 && dm.OperatorSettingsOf == Env().LogonCode) return dm.OperatorSettingsRead;
    // One transaction for all the reading (each reading would otherwise
    // start and end its own: two round trips each on a server).
    db::OwnTransaction own(dm.IBTransactionDEF);
    if (!dm.fnGetSysDef() || !dm.LoadGengo()) return false;
    own.Commit();
    return true;
}

}  // namespace zr::dataset
