#include "export/export_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "builder/syotokuzei_data_make.h"
#include "core/text.h"
#include "dataset/data_list.h"
#include "dataset/data_place_store.h"
#include "dataset/data_module.h"
#include "dataset/data_use.h"
#include "dataset/db_errors.h"
#include "export/statement_stage.h"
#include "export/syotokuzei_data_export.h"
#include "export/version.h"
#include "ledger/settlement_prefetch.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system_errors.h"
#include "platform/xml_save_doc.h"
#include "startup/app_info.h"
#include "startup/startup_env.h"
#include "startup/utils.h"

namespace zr::exporter {

namespace fs = std::filesystem;
using platform::MsgType;
using platform::ShowMessage;

namespace {

// The stop asked of the run in progress: none, a cancel (termination
// request, cancel button) or the time limit; and the limit's seconds.
enum StopRequest : int { kNoStop = 0, kCancelStop = 1, kTimeLimitStop = 2 };
std::atomic<int> g_cancel{kNoStop};
std::atomic<int> g_timeLimit{0};
std::atomic<bool> g_stopTold{false};

constexpr const char* kFileFailed = "中間ファイルの作成に失敗しました。\r";
constexpr const char* kEndsProgram = "アプリケーションを強制終了します。";
// The names a start-up failure gives the program while it has no display
// name yet: the component's, and the wizard's title.
constexpr const char* kComponentName = "Zeltor連動コンポーネント";
constexpr const char* kWizardTitle = "連動ﾃﾞｰﾀの作成";

// The values the file could not carry as they were, one line each.
std::string RepairText(const std::vector<platform::TXmlSaveDoc::TTextRepair>& repairs) {
    std::string text = "中間ファイルに書けない文字を次の項目で除くか置き換えました。\r";
    for (const auto& r : repairs) {
        if (r.ControlCharacters)
            text += " " + r.Element + ": 制御文字 " + std::to_string(r.ControlCharacters) + " 文字を除きました\r";
        if (r.InvalidBytes)
            text += " " + r.Element + ": Shift_JIS として読めない " + std::to_string(r.InvalidBytes) +
                    " バイトを「\xEF\xBF\xBD」に置き換えました\r";
    }
    return text;
}

TExportRunner::TWriteOutcome StoppedOutcome() {
    TExportRunner::TWriteOutcome outcome;
    outcome.Stopped = true;
    return outcome;
}

// The tax treatment of the statement: the one chosen, else the data set's
// (anything but "excluded" is included).
int TaxTreatmentOf(const dataset::TAccInfo& a, const std::optional<int>& chosen) {
    return chosen ? *chosen : a.TaxDefUh == 1 ? 1 : 0;
}

}  // namespace

TExportRunner::TExportRunner() : prefetch_(std::make_unique<ledger::TSettlementPrefetch>()) {}

TExportRunner::~TExportRunner() {
    Release();
    if (endsProcess_) dataset::SetTerminateHandler({});
}

void TExportRunner::EndProcessOnLostConnection() {
    endsProcess_ = true;
    dataset::SetTerminateHandler([this] {
        if (dataset::HasDataModule()) dataset::DM().DropAheadConnection();
        prefetch_->Stop();
        std::fflush(nullptr);
        std::exit(kFailed);
    });
}

void TExportRunner::RequestCancel() noexcept {
    int none = kNoStop;
    g_cancel.compare_exchange_strong(none, kCancelStop);
}

void TExportRunner::RequestTimeOut(int seconds) noexcept {
    g_timeLimit.store(seconds);
    int none = kNoStop;
    g_cancel.compare_exchange_strong(none, kTimeLimitStop);
}

void TExportRunner::ClearCancel() noexcept {
    g_cancel.store(kNoStop);
    g_stopTold.store(false);
}

bool TExportRunner::StopTold() noexcept { return g_stopTold.load(); }

bool TExportRunner::CancelRequested() noexcept { return g_cancel.load() != kNoStop; }

int TExportRunner::StopResult() noexcept { return g_cancel.load() == kTimeLimitStop ? kFailed : kCancelled; }

std::string TExportRunner::StopMessage() {
    if (g_cancel.load() != kTimeLimitStop) return "中断の要求を受けたため、連動データの作成を中止しました。";
    return "連動データの作成が指定された時間(" + std::to_string(g_timeLimit.load()) +
           "秒)内に終わらなかったため、中止しました。\rサーバーが応答していない可能性があります。"
           "ネットワークとサーバーの状態を確認してください。";
}

bool TExportRunner::Failed(MsgType type, const std::string& message) {
    if (!message.empty()) ShowMessage(type, message);
    result_ = kFailed;
    return false;
}

bool TExportRunner::Cancelled() {
    if (!CancelRequested()) return false;
    result_ = StopResult();
    ShowMessage(result_ == kCancelled ? MsgType::Information : MsgType::Error, StopMessage());
    g_stopTold.store(true);
    return true;
}

bool TExportRunner::CreateDescriptor(int launchFunction, const fs::path& exportFile, bool endsProgram) {
    const std::string ending = endsProgram ? kEndsProgram : "";
    startup::TStartupEnv& env = startup::Env();
    switch (startup::ReadAppInfo(startup::AppInfoPath(), env.AppInfo)) {
        case 1: break;
        case 0: return Failed(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\r" + ending);
        case -1:
            return Failed(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\r" + ending);
        default: return Failed(MsgType::Error, "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\r" + ending);
    }
    // The values every later step builds paths and keys from are checked
    // before anything is created from them.
    const startup::TAppInfoRec& info = env.AppInfo;
    // The product folder is a single folder below the common application
    // data, and the databases are single files in their folders: a path part
    // would lead elsewhere (a DataFile "../0003/ACCDAT.FDB" to another data
    // set's database).
    const struct {
        const char* section;
        const char* key;
        const std::string& value;
        bool oneName;
    } required[] = {{"Application", "RegKey", info.AppRegKey, false}, {"Zaimu", "RegKey", info.ZaimuRegKey, false},
                    {"Zaimu", "HomeDir", info.HomeDir, true},         {"Zaimu", "DataDefFile", info.DataDefFile, true},
                    {"Zaimu", "DataFile", info.DataFile, true}};
    for (const auto& r : required) {
        const std::string_view value = core::Trim(r.value);
        const bool pathPart = value.find_first_of("/\\") != std::string_view::npos || value == "." || value == "..";
        if (value.empty() || (r.oneName && pathPart))
            return Failed(MsgType::Error, std::string("アプリケーションの設定ファイル(AppInfo.ini)の[") + r.section + "] " +
                                              r.key + " が正しく設定されていません。\r" + ending);
    }
    if (!platform::RegistryKeyExists(info.AppRegKey))
        return Failed(MsgType::Error, "インストールされている「" + platform::SjisToUtf8(info.AppTitle) +
                                          "」の登録情報が見つかりません。\r(" + platform::RegistryFilePath() + ")\r" +
                                          ending);
    env.Edition = env.AppInfo.Oem == "Quillavet" ? 1 : 0;
    try {
        descriptor_ = std::make_unique<TSyotokuzeiDataExport>(launchFunction, exportFile);
        descriptor_->SettlementPrefetch = prefetch_.get();
    } catch (const std::exception&) {
        descriptor_.reset();
    }
    if (!descriptor_ || descriptor_->TargetProductName.empty())
        return Failed(MsgType::Error, "起動情報の初期化に失敗しました。" + ending);
    if (!VersionAtLeast(descriptor_->ProgramVer, descriptor_->RequiredVersion)) {
        descriptor_->KeepSettings = false;
        return Failed(MsgType::Error, "このアプリケーションはインストールされている「" +
                                          platform::SjisToUtf8(env.AppInfo.AppTitle) +
                                          "」のバージョンに対応していません。\rバージョン:" + descriptor_->RequiredVersion +
                                          "以降をインストールしてください。\r" + (endsProgram ? "\r" + ending : ""));
    }
    return true;
}

bool TExportRunner::StartEngine(TStartWording wording) {
    const bool wizard = wording == TStartWording::Wizard;
    const std::string unnamed = wizard ? kWizardTitle : kComponentName;
    std::string failure;
    bool started = false;
    try {
        dataset::StartEngine();
        started = engineStarted_ = true;
    } catch (const startup::StartupError& e) {
        failure = dataset::FillAppName(e.what(), unnamed);
    } catch (const std::exception& e) {
        failure = dataset::FillAppName("アプリケーションの初期化に失敗しました。\r%sを終了します。", unnamed);
        if (!wizard) failure += "\r" + std::string(e.what());
    }
    if (!started) {
        ShowMessage(MsgType::Error, failure, wizard ? platform::MsgButtons::Yes : platform::MsgButtons::Ok);
        result_ = kFailed;
        return false;
    }
    // The wizard takes its display name at its first display, and ends a
    // run only from its window.
    if (wizard) return true;
    startup::Env().AppDisplayName = kComponentName;
    return !Cancelled();
}

bool TExportRunner::LogOn(dataset::LogonRequest request) {
    dataset::LogonOutcome out = dataset::LogOn(request);
    std::fill(request.Password.begin(), request.Password.end(), '\0');
    switch (out.Result) {
        case dataset::LogonResult::Ok: break;
        case dataset::LogonResult::NotConnected:
            return Failed(MsgType::Error, "財務システムデータベースの接続処理に失敗しました。");
        case dataset::LogonResult::Refused:
            return Failed(MsgType::Error, "ログインできませんでした。(NUM=" + std::to_string(out.Num) + ")");
        default: return Failed(out.Type, out.Reported ? std::string() : out.Message);
    }
    return TakeOverLogOn() && !Cancelled();
}

bool TExportRunner::TakeOverLogOn() {
    loggedOn_ = true;
    if (!dataset::LoadOperatorSettings()) return Failed(MsgType::Error, {});
    return true;
}

bool TExportRunner::MayUse(const std::string& folder) {
    dataset::TDM& dm = dataset::DM();
    if (dm.SysDef.PermissionFree == 1 || dm.AllDataAllowed || startup::Env().JobLevel == 9) return true;
    if (!dm.DataFileUsable(folder)) return false;
    if (!dm.fnAccDatConnected({}, folder, false)) return false;
    const bool allowed = dm.fnGetExistsOpeDefSisetu();
    dm.AccDatDisConnected(folder, false, false);
    return allowed;
}

std::optional<std::vector<TDataSetEntry>> TExportRunner::DataSets() {
    // The main data list is place 0; a server keeps more in its data places.
    std::vector<int> places{0};
    if (startup::Env().ConnectMode != startup::kStandAlone) {
        try {
            for (const dataset::TDataPlaceRec& p : dataset::TDataPlaceStore().UsedPlaces())
                if (p.Rec > 0) places.push_back(p.Rec);
        } catch (const db::FbError& err) {
            dataset::ReportDbError(err, "TExportRunner.DataSets", "データの場所の取得に失敗しました。");
            Failed(MsgType::Error, {});
            return std::nullopt;
        }
    }
    std::vector<TDataSetEntry> usable;
    for (int place : places) {
        dataset::TDataSentakuListCtl list;
        list.NameFilter = 1;
        list.SetDataPlace(place);
        if (!list.Execute(false, 1, "", false)) {
            Failed(MsgType::Error, {});
            return std::nullopt;
        }
        for (const dataset::TDataSentakuRec& e : list.Entries()) {
            if (dataset::TDataSentakuListCtl::IsFreeSlot(e) || core::Trim(e.PasName, " ").empty()) continue;
            if (Cancelled()) return std::nullopt;
            if (MayUse(e.PasName))
                usable.push_back({e.Rec, e.DataCode, e.DataName, e.PasName, e.DataType, e.CodeType, e.Nendo, place});
        }
    }
    return usable;
}

std::optional<std::string> TExportRunner::FolderOfRecord(int record) {
    dataset::TDataSentakuListCtl list;
    list.SetDataPlace(dataPlace_);
    dataset::TDataListRec e;
    e.Rec = record;
    bool found = false;
    try {
        found = list.GetDataListRecord(0, e, false);
    } catch (const db::FbError& err) {
        dataset::ReportDbError(err, "TExportRunner.FolderOfRecord", "データリストの取得に失敗しました。");
        Failed(MsgType::Error, {});
        return std::nullopt;
    }
    if (!found || core::Trim(e.PasName, " ").empty()) {
        const std::string where = list.DataPlace() > 0 ? "データの場所 " + std::to_string(list.DataPlace()) + " の" : "";
        Failed(MsgType::Error, where + "データリストにレコード番号 " + std::to_string(record) + " がありません。");
        return std::nullopt;
    }
    if (dataset::TDataSentakuListCtl::IsFreeSlot(e)) {
        Failed(MsgType::Error, "このフォルダには財務データがありません。\r(レコード番号 " + std::to_string(record) + ")");
        return std::nullopt;
    }
    return e.PasName;
}

namespace {

// Whether the file begins with the header page of a Firebird database (on-disk
// structure 8 to 13, which covers the databases of Firebird 3, ODS 12): the
// page type 1 in the first byte, the page size at offset 16 and the ODS
// version with the Firebird flag 0x8000 at offset 18, both in the byte order
// of the machine that wrote them. An intermediate file starts with "<?xml".
bool IsFirebirdDatabase(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[20] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    std::uint16_t pageSize = 0, ods = 0;
    std::memcpy(&pageSize, header + 16, 2);
    std::memcpy(&ods, header + 18, 2);
    const bool pageSizeValid = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    const int odsMajor = ods & 0x7FFF;
    return header[0] == 1 && pageSizeValid && (ods & 0x8000) != 0 && odsMajor >= 8 && odsMajor <= 13;
}

// The folders of the office's data: the data root (the server settings,
// the last choices, the message log and the stand-alone databases), the data
// system folder of the log-on's mode with the data sets' folders below it,
// the folder of the data set worked on and the folders the data list
// registers, wherever they are.
std::vector<fs::path> DataFolders(const std::vector<std::string>& dataListFolders) {
    const startup::TStartupEnv& e = startup::Env();
    std::vector<fs::path> folders;
    const auto add = [&folders](const fs::path& f) {
        if (f.is_absolute()) folders.push_back(platform::WriteTarget(f));
    };
    for (const fs::path& f : {e.DataRoot, platform::SjisToFsPath(e.SysDir), platform::SjisToFsPath(e.CurrentDataDir)})
        add(f);
    for (const std::string& f : dataListFolders) add(platform::SjisToFsPath(f));
    return folders;
}

// Both resolved by WriteTarget: absolute, without links and trailing separators.
bool IsWithin(const fs::path& file, const fs::path& folder) {
    return std::mismatch(file.begin(), file.end(), folder.begin(), folder.end()).second == folder.end();
}

}  // namespace

TOutputProblem OutputFileProblem(const fs::path& file, const std::vector<std::string>& dataListFolders) {
    if (file.empty() || !file.has_filename()) return TOutputProblem::NoName;
    if (!platform::UntrustedOnTheWay(file).empty()) return TOutputProblem::Untrusted;
    std::error_code ec;
    // A symbolic link is written through to the file it points to.
    const fs::path target = platform::WriteTarget(file);
    const fs::path parent = target.parent_path();
    if (parent == parent.root_path()) return TOutputProblem::RootFolder;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) return TOutputProblem::NotAFile;
    // The databases are recognised by their content wherever they are, and
    // nothing is written among the office's data, whatever its name.
    if (exists && IsFirebirdDatabase(target)) return TOutputProblem::Database;
    for (const fs::path& folder : DataFolders(dataListFolders))
        if (IsWithin(target, folder)) return TOutputProblem::DataFolder;
    const std::string registry = platform::RegistryFilePath();
    if (!registry.empty() && target == platform::WriteTarget(registry)) return TOutputProblem::RegistryFile;
    const fs::path program = platform::ProgramFolder();
    if (!program.empty() && IsWithin(target, platform::WriteTarget(program))) return TOutputProblem::ProgramFolder;
    // The file is written beside its final name and renamed into place, so
    // the folder itself must take new files.
    if (!fs::is_directory(parent, ec) || ::access(parent.c_str(), W_OK | X_OK) != 0) return TOutputProblem::NotWritable;
    // A file nobody may write is refused even for root, for whom access()
    // allows everything: the rename would replace it all the same.
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (exists && ((status.permissions() & anyWrite) == fs::perms::none || ::access(target.c_str(), W_OK) != 0))
        return TOutputProblem::ReadOnly;
    return TOutputProblem::None;
}

TOutputProblem TExportRunner::OutputProblem(const fs::path& file) {
    if (loggedOn_ && !dataListFolders_) {
        dataset::TDataSentakuListCtl list;
        try {
            dataListFolders_ = list.RegisteredFolders();
        } catch (const db::FbError& e) {
            dataset::ReportDbError(e, "TExportRunner.OutputProblem", "データリストの取得に失敗しました。");
            return TOutputProblem::Unverified;
        }
    }
    return OutputFileProblem(file, dataListFolders_ ? *dataListFolders_ : std::vector<std::string>());
}

bool TExportRunner::CheckOutputFile(const fs::path& file, const std::string& noun, const std::string& option) {
    // A name typed without a folder is written where the program runs.
    const fs::path target = file.empty() ? file : platform::WriteTarget(file);
    switch (OutputProblem(file)) {
        case TOutputProblem::None: return true;
        case TOutputProblem::NoName:
            return Failed(MsgType::Warning,
                          noun + "が指定されていません。\r" + (option.empty() ? "" : option + " で指定してください。\r"));
        case TOutputProblem::Untrusted:
            return Failed(MsgType::Warning, noun + "に指定された(" + file.string() + ")の(" +
                                                platform::UntrustedOnTheWay(file).string() +
                                                ")は、共有ﾌｫﾙﾀﾞにほかのﾕｰｻﾞｰが作成したﾘﾝｸまたはﾌｧｲﾙです。\r"
                                                "別のﾌｧｲﾙ名を指定してください。\r");
        case TOutputProblem::RootFolder: {
            const std::string root = target.root_path().string();
            return Failed(MsgType::Warning, "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + root +
                                                ")直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してください。\r");
        }
        case TOutputProblem::NotWritable:
            return Failed(MsgType::Warning, noun + "のﾌｫﾙﾀﾞ(" + target.parent_path().string() +
                                                ")に書き込めません。\r書き込めるﾌｫﾙﾀﾞを指定してください。\r");
        case TOutputProblem::NotAFile:
            return Failed(MsgType::Warning, noun + "に指定された(" + target.string() +
                                                ")はﾌｧｲﾙではありません。\rﾌｧｲﾙ名を指定してください。\r");
        case TOutputProblem::Database:
            return Failed(MsgType::Warning, noun + "に指定された(" + target.string() +
                                                ")は財務ﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙです。\r別のﾌｧｲﾙ名を指定してください。\r");
        case TOutputProblem::DataFolder:
            return Failed(MsgType::Warning, noun + "のﾌｫﾙﾀﾞ(" + target.parent_path().string() +
                                                ")は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。\r別のﾌｫﾙﾀﾞを指定してください。\r");
        case TOutputProblem::RegistryFile:
            return Failed(MsgType::Warning, noun + "に指定された(" + target.string() +
                                                ")は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。\r別のﾌｧｲﾙ名を指定してください。\r");
        case TOutputProblem::ProgramFolder:
            return Failed(MsgType::Warning, noun + "のﾌｫﾙﾀﾞ(" + target.parent_path().string() +
                                                ")はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。\r別のﾌｫﾙﾀﾞを指定してください。\r");
        case TOutputProblem::ReadOnly:
            return Failed(MsgType::Warning, noun + "(" + target.string() +
                                                ")は読み取り専用です。\r書き込めるﾌｧｲﾙを指定してください。\r");
        case TOutputProblem::Unverified: return Failed(MsgType::Error, {});
    }
    return true;
}

TConnectRefusal TExportRunner::Connect(const std::string& folder) {
    dataset::TDM& dm = dataset::DM();
    DisconnectDataSet();
    startup::Env().CurrentDataDir = folder;
    blockedText_.clear();
    // The status file's mark is respected before the data set is connected:
    // a mark a dead process of this computer left is cleared (and told),
    // any other holder's refuses the data set.
    if (startup::Env().ConnectMode == startup::kStandAlone) {
        const dataset::TDataSetUse use = dataset::CheckDataSetUse(folder);
        if (!use.Usable) {
            blockedText_ = dataset::BlockedDataSetText(folder, use.Status, use.Rec);
            prefetch_->Stop();
            dm.DropAheadConnection();
            return TConnectRefusal::Blocked;
        }
    }
    if (readAhead_) prefetch_->WaitAttached();
    if (!dm.fnAccDatConnected({}, folder, true)) {
        prefetch_->Stop();
        return TConnectRefusal::NotConnected;
    }
    dataFolder_ = folder;
    // The operator's right comes first: once it is confirmed and the basic
    // settings tell the tax treatment, the trial balance, the longest wait
    // of the statement, is read ahead while the rest is checked and read
    // (and dropped if the data set is refused).
    const auto readAhead = [&](const dataset::TAccInfo& basics) {
        if (readAhead_) prefetch_->Start(TaxTreatmentOf(basics, readAheadTax_), 0);
    };
    TConnectRefusal refusal = TConnectRefusal::None;
    if (!dm.fnGetExistsOpeDefSisetu()) {
        refusal = TConnectRefusal::NoPermission;
    } else if (!dm.fnGetAccInfo(readAhead)) {
        refusal = TConnectRefusal::NotConnected;
    } else if (!VersionAtLeast(dm.fnGetDataBaseVer(), descriptor_->RequiredVersion)) {
        refusal = TConnectRefusal::OldVersion;
    }
    // A refused data set is not left connected: its status goes back to free.
    if (refusal != TConnectRefusal::None) DisconnectDataSet();
    return refusal;
}

void TExportRunner::DisconnectDataSet() {
    DropStagedStatement();
    // A reading ahead made for the data set about to be connected is kept.
    if (dataFolder_.empty() || !dataset::HasDataModule()) return;
    prefetch_->Stop();
    dataset::TDM& dm = dataset::DM();
    if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected({}, dataFolder_, false);
    dm.AccDatDisConnected(dataFolder_, true, false);
    dataFolder_.clear();
}

TDataFolderProblem DataFolderProblem(const std::string& folder, int connectMode) {
    if (connectMode != startup::kStandAlone) return TDataFolderProblem::None;
    struct stat st {};
    if (::stat(platform::SjisToFsPath(folder).c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? TDataFolderProblem::None : TDataFolderProblem::NotAFolder;
    switch (errno) {
        case ENOENT: return TDataFolderProblem::Missing;
        case ENOTDIR: return TDataFolderProblem::NotAFolder;
        case ELOOP: return TDataFolderProblem::LinkLoop;
        default: return TDataFolderProblem::Unreachable;
    }
}

bool TExportRunner::CheckDataFolder(const std::string& folder, int connectMode) {
    const TDataFolderProblem problem = DataFolderProblem(folder, connectMode);
    const int lookUpError = errno;
    const std::string shown = platform::SjisToUtf8(folder);
    switch (problem) {
        case TDataFolderProblem::None: return true;
        case TDataFolderProblem::Missing:
            return Failed(MsgType::Error, "会計データのフォルダ(" + shown + ")が見つかりません。\r");
        case TDataFolderProblem::NotAFolder:
            return Failed(MsgType::Error, "会計データのフォルダに指定された(" + shown +
                                              ")はフォルダではありません。\r会計データのフォルダを指定してください。\r");
        case TDataFolderProblem::LinkLoop:
            return Failed(MsgType::Error, "会計データのフォルダ(" + shown +
                                              ")をたどれません。\rシンボリックリンクが循環しています。\r");
        case TDataFolderProblem::Unreachable:
            return Failed(MsgType::Error, "会計データのフォルダ(" + shown + ")を参照できません。\r" +
                                              platform::SystemErrorText(lookUpError) + "\r");
    }
    return true;
}

bool TExportRunner::ConnectDataSet(const std::string& folder) {
    if (!CheckDataFolder(folder, startup::Env().ConnectMode)) return false;
    switch (Connect(folder)) {
        case TConnectRefusal::None: break;
        case TConnectRefusal::NotConnected:
            // Named, so that the person knows which data set's database is
            // missing, damaged or held by another program.
            return Failed(MsgType::Error, "データの接続に失敗しました。\rデータフォルダ:" + platform::SjisToUtf8(folder) + "\r");
        case TConnectRefusal::NoPermission: return Failed(MsgType::Error, "このデータを扱う権限がありません。\r");
        case TConnectRefusal::Blocked: return Failed(MsgType::Error, blockedText_);
        case TConnectRefusal::OldVersion:
            return Failed(MsgType::Error, "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
                                              descriptor_->RequiredVersion + "以降のデータを選択して下さい。\r");
    }
    return CheckIndividual();
}

bool TExportRunner::CheckIndividual() {
    // Every mode of the income-tax statement, with options or without.
    const std::string& mode = descriptor_->ModeCode;
    if ((mode == "ST" || mode == "ST_G") && dataset::DM().AccInfo.DataType != dataset::kDataTypeIndividual)
        return Failed(MsgType::Warning,
                      "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r");
    return true;
}

bool TExportRunner::TakeDataSet() {
    DropStagedStatement();
    descriptor_->TakeDataSetFacts(dataset::DM().AccInfo, dataFolder_);
    return CheckIndividual();
}

std::vector<int> IncomeKindsAllowed(int ownKind) {
    if (ownKind == builder::kEigyouSyotoku) return {builder::kEigyouSyotoku, builder::kSonotaSyotoku};
    return {ownKind};
}

bool TExportRunner::FillDescriptor(const TExportChoice& choice) {
    DropStagedStatement();
    TComDataExport& d = *descriptor_;
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    d.TakeDataSetFacts(a, dataFolder_);
    d.TaxTreatment = TaxTreatmentOf(a, choice.TaxTreatment);
    if (choice.Periods) {
        d.FirstPeriod = choice.Periods->FirstPeriod;
        d.LastPeriod = choice.Periods->LastPeriod;
        d.FinalPeriod = choice.Periods->FinalPeriod;
    }
    if (choice.HasuuKind) d.HasuuKind = *choice.HasuuKind;
    // Individuals only reach this point, so the descriptor's income kind is the statement's.
    if (choice.IncomeKind) {
        const int kind = *choice.IncomeKind;
        const std::vector<int> allowed = IncomeKindsAllowed(d.SyotokuSyurui);
        if (std::find(allowed.begin(), allowed.end(), kind) == allowed.end())
            return Failed(MsgType::Error, "この会計データ(コードタイプ " + std::to_string(a.CodeType) + ")では所得種類 " +
                                              std::to_string(kind) + " を指定できません。");
        d.SyotokuSyurui = kind;
    }
    d.IncludeBreakdowns = choice.Breakdowns;
    d.ExportFile = choice.Output;
    return !Cancelled();
}

bool TExportRunner::WriteFile() { return ReportWrite(WriteDocument(), true); }

TExportRunner::TWriteOutcome TExportRunner::WriteDocument() noexcept {
    TComDataExport& d = *descriptor_;
    try {
        std::unique_ptr<platform::TXmlSaveDoc> doc = std::move(staged_);
        std::vector<TFinding> findings = std::move(stagedFindings_);
        if (!doc) {
            doc = std::make_unique<platform::TXmlSaveDoc>("1.0", "", "Shift_JIS");
            d.SetSystemNode(*doc);
            d.SetBasicNode(*doc);
            d.SetDataNode(*doc);
            // The check comes before the saving so that a fault in it leaves
            // no file that was reported as not written.
            if (const TStagedStatement* staged = d.Staged()) findings = CheckStatement(*staged);
        }
        // Reading the statement takes the longest (seconds over a slow
        // link): a stop asked meanwhile writes nothing, and one asked while
        // the file is being written withdraws it before it is put in place.
        if (CancelRequested()) return StoppedOutcome();
        doc->SaveToFile(d.ExportFile, [] { return !CancelRequested(); });
        return {true, {}, doc->Repairs(), std::move(findings), {}};
    } catch (const platform::EWriteWithdrawn&) {
        return StoppedOutcome();
    } catch (const EDataExportError& e) {
        return {false, std::string(e.what()) + "\r" + e.Where + "\r", {}, {}, e.Cause};
    } catch (const db::FbError& e) {
        return {false, e.what(), {}, {}, std::current_exception()};
    } catch (const std::exception& e) {
        return {false, e.what(), {}, {}, {}};
    } catch (...) {
        return {false, kFileFailed, {}, {}, {}};
    }
}

TExportRunner::TStatementReview TExportRunner::StageStatement() noexcept {
    TStatementReview review;
    DropStagedStatement();
    try {
        TComDataExport& d = *descriptor_;
        // The whole document is built in memory, as for the file, so that the
        // texts meet the same writer; it is kept for the writing.
        auto doc = std::make_unique<platform::TXmlSaveDoc>("1.0", "", "Shift_JIS");
        d.SetSystemNode(*doc);
        d.SetBasicNode(*doc);
        d.SetDataNode(*doc);
        const TStagedStatement* staged = d.Staged();
        if (!staged) throw std::logic_error("the descriptor staged no statement");
        review.Findings = CheckStatement(*staged);
        review.Preview = BuildPreview(*staged);
        review.Staged = true;
        staged_ = std::move(doc);
        stagedFindings_ = review.Findings;
    } catch (const EDataExportError& e) {
        review.Error = std::string(e.what()) + "\r" + e.Where + "\r" + (e.Cause ? DataSetLine() : std::string());
    } catch (const db::FbError& e) {
        review.Error = std::string(e.what()) + "\r" + DataSetLine();
    } catch (const std::exception& e) {
        review.Error = e.what();
    } catch (...) {
        review.Error = "決算書データを作成できませんでした。";
    }
    return review;
}

void TExportRunner::DropStagedStatement() noexcept {
    staged_.reset();
    stagedFindings_.clear();
}

std::string TExportRunner::DataSetLine() const {
    return dataFolder_.empty() ? std::string() : "データフォルダ:" + platform::SjisToUtf8(dataFolder_) + "\r";
}

bool TExportRunner::ReportWrite(const TWriteOutcome& outcome, bool tellCreated) {
    if (outcome.Stopped) {
        if (!Cancelled()) result_ = kCancelled;
        return false;
    }
    if (!outcome.Written && outcome.Cause) {
        // A server gone in the middle of the statement ends the run the way
        // every lost connection does, with the reason, not as a statement
        // that could not be read.
        try {
            std::rethrow_exception(outcome.Cause);
        } catch (const db::FbError& e) {
            if (dataset::ConnectionLost(e)) {
                dataset::ReportDbError(e, "TExportRunner.WriteFile", outcome.Error);
                return Failed(MsgType::Error, {});
            }
        } catch (...) {
            // Any other cause is the statement's failure, reported below
            // with the message the export gave it.
        }
    }
    if (!outcome.Written) {
        ShowMessage(MsgType::Error, outcome.Error);
        // A database error while the statement was read is the data set's:
        // it is named, so that the person knows which one to look at.
        return Failed(MsgType::Error, kFileFailed + (outcome.Cause ? DataSetLine() : std::string()));
    }
    // The findings name the repaired values as well.
    if (!outcome.Findings.empty()) {
        std::string text = "決算書の確認で次の点が見つかりました。\r" + FindingsAsText(outcome.Findings);
        std::replace(text.begin(), text.end(), '\n', '\r');
        ShowMessage(MsgType::Warning, text);
    } else if (!outcome.Repairs.empty()) {
        ShowMessage(MsgType::Warning, RepairText(outcome.Repairs));
    }
    if (tellCreated) ShowMessage(MsgType::Information, "中間ファイルが作成されました。\r");
    return true;
}

bool TExportRunner::Start(const fs::path& exportFile, dataset::LogonRequest logon) {
    return CreateDescriptor(0, exportFile, false) && StartEngine() && LogOn(std::move(logon));
}

bool TExportRunner::Prepare(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
                            const TExportChoice& choice, bool writes) {
    // The file is checked before the log-on and anything is read, and once
    // more before it is written: only then are the data system folder of
    // the log-on's mode and the data set's folder known.
    if (!CreateDescriptor(0, choice.Output, false)) return false;
    // A run that writes no file leaves the linkage settings alone.
    if (!writes) descriptor_->KeepSettings = false;
    // A refused file is not kept as the last choice either.
    const auto checkFiles = [&] {
        const bool accepted = (!writes || CheckOutputFile(choice.Output)) &&
                              (choice.Pdf.empty() || CheckOutputFile(choice.Pdf, "PDFﾌｧｲﾙ", "--pdf"));
        if (!accepted) descriptor_->KeepSettings = false;
        return accepted;
    };
    // A data set named by its record is looked up within the log-on, and
    // the connections to it (the data module's, then the trial balance's
    // own) are made while the log-on finishes.
    std::optional<std::string> chosen = folder;
    // A folder named on the command line is checked before anything else.
    if (!record && !CheckDataFolder(folder, logon.ConnectMode)) return false;
    logon.AlsoRead = [&] {
        if (record) chosen = FolderOfRecord(*record);
        // A folder that cannot be followed is not handed to the engine; the
        // connection reports it.
        if (!chosen || DataFolderProblem(*chosen, startup::Env().ConnectMode) != TDataFolderProblem::None) return;
        dataset::TDM& dm = dataset::DM();
        prefetch_->Attach(dm.DataSetParams({}, *chosen), dm.ConnectDataSetAhead(*chosen));
    };
    if (!StartEngine() || !checkFiles() || !LogOn(std::move(logon)) || !chosen) return false;
    readAhead_ = true;
    readAheadTax_ = choice.TaxTreatment;
    const bool connected = ConnectDataSet(*chosen);
    readAhead_ = false;
    return connected && FillDescriptor(choice) && checkFiles();
}

int TExportRunner::Review(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
                          const TExportChoice& choice, TStatementReview& review, const TReviewed& reviewed) {
    result_ = kCreated;
    const bool writes = !choice.Output.empty();
    try {
        if (Prepare(std::move(logon), record, folder, choice, writes) && !Cancelled()) {
            review = StageStatement();
            if (!review.Staged) {
                ShowMessage(MsgType::Error, review.Error);
                result_ = kFailed;
            } else if (Cancelled()) {
                // Asked while the statement was read: nothing is shown.
                review.Staged = false;
            } else if (reviewed && !reviewed(review)) {
                result_ = kFailed;
            } else if (writes) {
                // The findings were part of the review; the file is the
                // statement reviewed.
                TWriteOutcome outcome = WriteDocument();
                outcome.Findings.clear();
                outcome.Repairs.clear();
                if (!ReportWrite(outcome, true) && result_ == kCreated) result_ = kFailed;
            }
        } else if (result_ == kCreated) {
            result_ = kFailed;
        }
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
        result_ = kFailed;
    }
    Release();
    return result_;
}

int TExportRunner::Run(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
                       const TExportChoice& choice) {
    result_ = kCreated;
    try {
        const bool done = Prepare(std::move(logon), record, folder, choice, true) && WriteFile();
        if (!done && result_ == kCreated) result_ = kFailed;
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
        result_ = kFailed;
    }
    Release();
    return result_;
}

namespace {

// Errors of the services manager that say the database could not be
// validated (not reached, not opened, not allowed, held elsewhere), as
// opposed to what it found in the database.
bool ValidationNotRun(const db::FbError& e) {
    constexpr std::int64_t kIoError = 335544344, kIoOpen = 335544734, kIoAccess = 335544739;
    if (e.Has(kIoError) && (e.Has(kIoOpen) || e.Has(kIoAccess))) return true;
    for (std::int64_t code : {335544325LL /* bad parameters */, 335544472LL /* log-in refused */,
                              335544352LL /* no privilege */, 335544721LL /* network */,
                              335544375LL /* unavailable */, 335544563LL /* no such service */,
                              335545107LL /* opened by a server */, 335544345LL /* lock conflict */,
                              335544453LL /* in use */, 335544510LL /* lock time-out */,
                              335544528LL /* shut down */})
        if (e.Has(code)) return true;
    return false;
}

// The verifier's work; what it found goes to standard output.
int Validate() {
    std::string host, path, user, password;
    if (!std::getline(std::cin, host) || !std::getline(std::cin, path) || !std::getline(std::cin, user) ||
        !std::getline(std::cin, password)) {
        std::cout << "検証するデータベースが渡されませんでした。\n";
        return kFailed;
    }
    try {
        const std::vector<std::string> lines = db::ValidateDatabase(host, path, user, password);
        std::fill(password.begin(), password.end(), '\0');
        bool damage = false;
        for (const std::string& line : lines) {
            if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            std::cout << line << '\n';
            damage = true;
        }
        return damage ? kDamageFound : kCreated;
    } catch (const db::FbError& e) {
        std::fill(password.begin(), password.end(), '\0');
        std::cout << e.what() << '\n';
        return ValidationNotRun(e) ? kFailed : kDamageFound;
    } catch (const std::exception& e) {
        std::fill(password.begin(), password.end(), '\0');
        std::cout << e.what() << '\n';
        return kFailed;
    }
}

}  // namespace

void RunVerifierChild() {
    const int verdict = Validate();
    std::cout.flush();
    std::fflush(nullptr);
    // The process ends here, without unloading the engine: the engine's own
    // threads may still be winding the service down, and unloading it under
    // them crashes. Nothing is left to write: the validation only reads.
    ::_exit(verdict);
}

int TExportRunner::Verify(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
                          const fs::path& program) {
    result_ = kCreated;
    int verdict = kFailed;
    try {
        std::optional<std::string> chosen = folder;
        // The record's folder is looked up within the log-on; nothing
        // connects the data set in this process.
        logon.AlsoRead = [&] {
            if (record) chosen = FolderOfRecord(*record);
        };
        if (CreateDescriptor(0, {}, false)) {
            // No file is written: the linkage settings stay as they were.
            descriptor_->KeepSettings = false;
            const int mode = logon.ConnectMode;
            if ((record || CheckDataFolder(folder, mode)) && StartEngine() && LogOn(std::move(logon)) && chosen &&
                CheckDataFolder(*chosen, mode))
                verdict = VerifyFolder(*chosen, program);
        }
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
        verdict = kFailed;
    }
    if (verdict == kFailed && result_ == kCancelled) verdict = kCancelled;
    Release();
    return verdict;
}

int TExportRunner::VerifyFolder(const std::string& folder, const fs::path& program) {
    const startup::TStartupEnv& env = startup::Env();
    const bool standAlone = env.ConnectMode == startup::kStandAlone;
    const std::string shownFolder = platform::SjisToUtf8(folder);
    const std::string path = startup::ExcludeTrailingDelimiter(folder) + "/" + env.AppInfo.DataFile;
    if (standAlone) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            Failed(MsgType::Error, "このフォルダには財務データがありません。\rデータフォルダ:" + shownFolder + "\r");
            return kFailed;
        }
        // The validation needs the database to itself: a data set another
        // holder has in use is refused as for the export, a stale mark is
        // cleared first.
        const dataset::TDataSetUse use = dataset::CheckDataSetUse(folder);
        if (!use.Usable) {
            Failed(MsgType::Error, dataset::BlockedDataSetText(folder, use.Status, use.Rec));
            return kFailed;
        }
    }
    if (Cancelled()) return kCancelled;
    const std::string input = (standAlone ? std::string() : env.HostName) + "\n" + path + "\n" + env.DbUser + "\n" +
                              env.DbPassword + "\n";
    const platform::TChildOutcome child =
        platform::RunChild(program, {kVerifierChildOption}, input, [] { return g_cancel.load() != kNoStop; });
    std::string report = child.Output;
    std::replace(report.begin(), report.end(), '\n', '\r');
    if (child.Stopped) {
        Cancelled();
        return kCancelled;
    }
    if (!child.Started) {
        Failed(MsgType::Error, "データ検証を開始できませんでした。\r" + child.Error + "\r");
        return kFailed;
    }
    if (child.Exited && child.Code == kCreated) {
        ShowMessage(MsgType::Information, "データ検証の結果、問題は見つかりませんでした。\rデータフォルダ:" + shownFolder + "\r");
        return kCreated;
    }
    if (child.Exited && child.Code != kDamageFound) {
        Failed(MsgType::Error, "データ検証を実行できませんでした。\rデータフォルダ:" + shownFolder + "\r" + report);
        return kFailed;
    }
    // Damage reported, or the engine ended the verifier on the file.
    std::string text = "データ検証の結果、このデータは破損している恐れがあります。\rデータフォルダ:" + shownFolder + "\r";
    if (!child.Exited)
        text += "検証中にデータベースエンジンが異常終了しました(シグナル " + std::to_string(child.Signal) + ")。\r";
    text += report;
    text += "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r";
    ShowMessage(MsgType::Error, text);
    dataset::TDM& dm = dataset::DM();
    if (dm.fnAccDefConnected({}, true)) dm.MarkDamaged(folder);
    return kDamageFound;
}

void TExportRunner::Release() noexcept {
    try {
        if (dataset::HasDataModule()) {
            dataset::TDM& dm = dataset::DM();
            DisconnectDataSet();
            if (loggedOn_ && dm.fnAccDefConnected({}, true)) dm.DeleteLogonInfo();
            if (loggedOn_ || engineStarted_) dm.AccDefDisconnect();
            if (engineStarted_) dataset::DestroyDataModule();
        }
    } catch (const std::exception& e) {
        ShowMessage(MsgType::Error, e.what());
    }
    // Also a reading ahead whose data set was never connected.
    prefetch_->Stop();
    dataListFolders_.reset();
    loggedOn_ = false;
    engineStarted_ = false;
}

}  // namespace zr::exporter
