#include "tools/export/export_run.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "startup/app_info.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "dataset/logon.h"
#include "startup/startup_env.h"
#include "export/syotokuzei_data_export.h"
#include "export/version.h"
#include "platform/xml_save_doc.h"
#include "platform/codec.h"
#include "platform/messages.h"

namespace zr::tools {

namespace fs = std::filesystem;
using platform::MsgType;
using platform::ShowMessage;

namespace {

std::atomic<bool> g_cancel{false};

constexpr const char* kFileFailed = "中間ファイルの作成に失敗しました。\r";

// A step of the run ended it: the status to exit with.
struct Stop {
    int Status;
};

[[noreturn]] void Fail(MsgType type, const std::string& message) {
    if (!message.empty()) ShowMessage(type, message);
    throw Stop{kFailed};
}

void CheckCancel() {
    if (g_cancel.load()) {
        ShowMessage(MsgType::Information, "中断の要求を受けたため、連動データの作成を中止しました。");
        throw Stop{kCancelled};
    }
}

// Tab-separated list fields stay one field each.
std::string ListField(const std::string& sjis) {
    std::string s = platform::SjisToUtf8(sjis);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

// A data-list entry without a data name, or with a placeholder name, is a
// free slot with no data set in it.
bool IsFreeSlot(const std::string& enttext) {
    const size_t b = enttext.find_first_not_of(' ');
    if (b == std::string::npos) return true;
    const std::string name = enttext.substr(b, enttext.find_last_not_of(' ') - b + 1);
    return name == platform::Sjis("空き領域") || name == platform::Sjis("新しい領域");
}

// The connections of one run, released in order on every way out: the data
// set with its status back to free, the operator's log-on record, the
// system database, then the data module.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (!dataset::HasDataModule()) return;
        dataset::TDM& dm = dataset::DM();
        if (!dataFolder_.empty()) {
            if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected({}, dataFolder_, false);
            dm.AccDatDisConnected(dataFolder_, true, false);
        }
        if (loggedOn_ && dm.fnAccDefConnected({}, true)) dm.DeleteLogonInfo();
        dm.AccDefDisconnect();
        dataset::DestroyDataModule();
    }
    void LoggedOn() { loggedOn_ = true; }
    void DataConnected(const std::string& folder) { dataFolder_ = folder; }

private:
    bool loggedOn_ = false;
    std::string dataFolder_;
};

// Reads AppInfo.ini, creates the descriptor and checks the installed
// product's version, as the wizard's window does when it is created.
std::unique_ptr<exporter::TSyotokuzeiDataExport> CreateDescriptor(const fs::path& output) {
    startup::TStartupEnv& env = startup::Env();
    switch (startup::ReadAppInfo(startup::AppInfoPath(), env.AppInfo)) {
        case 1: break;
        case 0: Fail(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\r");
        case -1: Fail(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\r");
        default: Fail(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\r");
    }
    env.Edition = env.AppInfo.Oem == "Quillavet" ? 1 : 0;
    std::unique_ptr<exporter::TSyotokuzeiDataExport> d;
    try {
        d = std::make_unique<exporter::TSyotokuzeiDataExport>(0, output);
    } catch (const std::exception&) {
        d.reset();
    }
    if (!d || d->TargetProductName.empty()) Fail(MsgType::Error, "起動情報の初期化に失敗しました。");
    if (!exporter::VersionAtLeast(d->ProgramVer, d->RequiredVersion))
        Fail(MsgType::Error, "このアプリケーションはインストールされている「" + platform::SjisToUtf8(env.AppInfo.AppTitle) +
                                 "」のバージョンに対応していません。\rバージョン:" + d->RequiredVersion +
                                 "以降をインストールしてください。\r");
    return d;
}

void BuildEnvironment() {
    try {
        dataset::StartEngine();
        startup::Env().AppDisplayName = "Zeltor連動コンポーネント";
    } catch (const startup::StartupError& e) {
        Fail(MsgType::Error, dataset::FillAppName(e.what()));
    } catch (const std::exception& e) {
        Fail(MsgType::Error, dataset::FillAppName("アプリケーションの初期化に失敗しました。\r%sを終了します。") + "\r" + e.what());
    }
}

void LogOnOperator(const ExportOptions& o, std::string& password, Session& session) {
    dataset::LogonRequest request;
    request.ConnectMode = o.Server.empty() ? startup::kStandAlone : startup::kClientServer;
    request.OperatorCode = o.OperatorCode;
    request.Password = std::move(password);
    request.HostOverride = o.Server;
    dataset::LogonOutcome out = dataset::LogOn(request);
    std::fill(request.Password.begin(), request.Password.end(), '\0');
    switch (out.Result) {
        case dataset::LogonResult::Ok: break;
        case dataset::LogonResult::NotConnected:
            Fail(MsgType::Error, "財務システムデータベースの接続処理に失敗しました。");
        case dataset::LogonResult::Refused:
            Fail(MsgType::Error, "ログインできませんでした。(NUM=" + std::to_string(out.Num) + ")");
        default:
            Fail(out.Type, out.Reported ? std::string() : out.Message);
    }
    session.LoggedOn();
    if (!dataset::LoadOperatorSettings()) Fail(MsgType::Error, {});
}

bool MayUse(const std::string& folder) {
    dataset::TDM& dm = dataset::DM();
    if (dm.SysDef.PermissionFree == 1 || dm.AllDataAllowed || startup::Env().JobLevel == 9) return true;
    if (!dm.DataFileUsable(folder)) return false;
    if (!dm.fnAccDatConnected({}, folder, false)) return false;
    const bool allowed = dm.fnGetExistsOpeDefSisetu();
    dm.AccDatDisConnected(folder, false, false);
    return allowed;
}

int ListDataSets() {
    dataset::TDM& dm = dataset::DM();
    struct Row {
        std::int64_t rec;
        std::string code, name, folder;
        std::int64_t dataType, codeType, nendo;
    };
    std::vector<Row> rows;
    db::Transaction& tr = dm.IBTransactionDEF;
    try {
        db::OwnTransaction own(tr);
        db::Statement q(tr,
                        "SELECT REC,DATACODE,ENTTEXT,DATATYPE,CODETYPE,NENDO,PASNAME FROM DATALIST "
                        "WHERE GROUPID=:GROUPID AND PASNAME<>'' ORDER BY REC");
        q.Set("GROUPID", startup::Env().GroupId);
        while (q.Fetch()) {
            const std::string name = q.AsString("ENTTEXT");
            if (IsFreeSlot(name)) continue;
            rows.push_back({q.AsInt("REC"), q.AsString("DATACODE"), name, q.AsString("PASNAME"), q.AsInt("DATATYPE"),
                            q.AsInt("CODETYPE"), q.AsInt("NENDO")});
        }
        q.Close();
        own.Commit();
    } catch (const db::FbError& e) {
        dataset::ReportDbError(e, "zeltor-rendo-export.List", "データリストの取得に失敗しました。");
        throw Stop{kFailed};
    }
    for (const Row& r : rows) {
        CheckCancel();
        if (!MayUse(r.folder)) continue;
        std::cout << r.rec << '\t' << ListField(r.code) << '\t' << ListField(r.name) << '\t' << r.dataType << '\t'
                  << r.codeType << '\t' << r.nendo << '\t' << ListField(r.folder) << '\n';
    }
    std::cout.flush();
    return kCreated;
}

std::string FolderOfRecord(int record) {
    dataset::TDM& dm = dataset::DM();
    db::Transaction& tr = dm.IBTransactionDEF;
    std::string folder;
    bool found = false, free = true;
    try {
        db::OwnTransaction own(tr);
        db::Statement q(tr, "SELECT PASNAME,ENTTEXT FROM DATALIST WHERE REC=:REC AND GROUPID=:GROUPID");
        q.Set("REC", record).Set("GROUPID", startup::Env().GroupId);
        if (q.Fetch()) {
            found = true;
            folder = q.AsString("PASNAME");
            free = IsFreeSlot(q.AsString("ENTTEXT"));
        }
        q.Close();
        own.Commit();
    } catch (const db::FbError& e) {
        dataset::ReportDbError(e, "zeltor-rendo-export.FindRecord", "データリストの取得に失敗しました。");
        throw Stop{kFailed};
    }
    if (!found || folder.find_first_not_of(' ') == std::string::npos)
        Fail(MsgType::Error, "データリストにレコード番号 " + std::to_string(record) + " がありません。");
    if (free) Fail(MsgType::Error, "このフォルダには財務データがありません。\r(レコード番号 " + std::to_string(record) + ")");
    return folder;
}

// Connects the data set and applies the checks of the data-set connection
// (rights, data version) and of leaving the data page (individuals only).
void ConnectDataSet(const std::string& folder, const exporter::TComDataExport& d, Session& session) {
    dataset::TDM& dm = dataset::DM();
    startup::Env().CurrentDataDir = folder;
    if (!dm.fnAccDatConnected({}, folder, true)) Fail(MsgType::Error, "データの接続に失敗しました。\r");
    session.DataConnected(folder);
    if (!dm.fnGetAccInfo()) Fail(MsgType::Error, "データの接続に失敗しました。\r");
    if (!dm.fnGetExistsOpeDefSisetu()) Fail(MsgType::Error, "このデータを扱う権限がありません。\r");
    const std::string version = dm.fnGetDataBaseVer();
    if (!exporter::VersionAtLeast(version, d.RequiredVersion))
        Fail(MsgType::Error, "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
                                 d.RequiredVersion + "以降のデータを選択して下さい。\r");
    if (dm.AccInfo.DataType != 2)
        Fail(MsgType::Warning, "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r");
}

// The descriptor as the wizard fills it when the data page is left and the
// summary is built; the options take the place of page 3.
void FillDescriptor(exporter::TComDataExport& d, const std::string& folder, const ExportOptions& o) {
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    d.TakeDataSetFacts(a, folder);
    // The tool's own default tax treatment: anything but "excluded" is included.
    d.TaxTreatment = a.TaxDefUh == 1 ? 1 : 0;
    // Individuals only reach this point, so the descriptor's income kind is the statement's.
    const int defaultKind = d.SyotokuSyurui;
    if (o.IncomeKind) {
        // Only the general-business statements offer a choice (business or
        // other income); the others have one income kind each.
        const bool allowed = defaultKind == 1 ? (*o.IncomeKind == 1 || *o.IncomeKind == 2) : *o.IncomeKind == defaultKind;
        if (!allowed)
            Fail(MsgType::Error, "この会計データ(コードタイプ " + std::to_string(a.CodeType) + ")では所得種類 " +
                                     std::to_string(*o.IncomeKind) + " を指定できません。");
        d.SyotokuSyurui = *o.IncomeKind;
    }
    d.IncludeBreakdowns = o.Breakdowns;
    if (o.TaxTreatment) d.TaxTreatment = *o.TaxTreatment;
    d.ExportFile = o.Output;
}

// The file checks of the file page: a file name part, and not directly in
// the system drive's root.
void CheckOutputFile(const fs::path& file) {
    // A name typed without a folder is written where the program runs.
    if (file.empty() || !file.has_filename())
        Fail(MsgType::Warning, "中間ﾌｧｲﾙが指定されていません。\r--output で指定してください。\r");
    const fs::path parent = fs::absolute(file).parent_path();
    if (parent == parent.root_path())
        Fail(MsgType::Warning, "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + parent.root_path().string() +
                                   ")直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してください。\r");
}

// The export step of the finish button: the three sections, then the file.
void WriteFile(exporter::TComDataExport& d) {
    try {
        platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        d.SetDataNode(doc);
        doc.SaveToFile(d.ExportFile);
    } catch (const exporter::EDataExportError& e) {
        ShowMessage(MsgType::Error, std::string(e.what()) + "\r" + e.Where + "\r");
        Fail(MsgType::Error, kFileFailed);
    } catch (const Stop&) {
        throw;
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
        Fail(MsgType::Error, kFileFailed);
    }
}

}  // namespace

void RequestCancel() noexcept { g_cancel.store(true); }

int RunExport(const ExportOptions& o, std::string password) {
    try {
        // The descriptor writes the linkage settings when it goes, after the
        // session has released the databases.
        std::unique_ptr<exporter::TSyotokuzeiDataExport> d = CreateDescriptor(o.Output);
        BuildEnvironment();
        Session session;
        CheckCancel();
        LogOnOperator(o, password, session);
        CheckCancel();
        if (o.List) return ListDataSets();

        CheckOutputFile(o.Output);
        const std::string folder = o.Record ? FolderOfRecord(*o.Record) : o.DataFolder;
        ConnectDataSet(folder, *d, session);
        FillDescriptor(*d, folder, o);
        CheckCancel();
        WriteFile(*d);
        ShowMessage(MsgType::Information, "中間ファイルが作成されました。\r");
        return kCreated;
    } catch (const Stop& s) {
        return s.Status;
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
        return kFailed;
    }
}

}  // namespace zr::tools
