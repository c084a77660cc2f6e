// The data module's verification of a data set and its damage marks, the
// data-list numbers of a data-set folder, and the questions about files and
// attachments asked of the server.
#include "dataset/data_module.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "dataset/data_info.h"
#include "dataset/data_module_parts.h"
#include "dataset/db_errors.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "startup/files.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

using core::RemoveBlanks;
using data_module_detail::Params;
using data_module_detail::Upper;
using db::OwnTransaction;
using startup::Env;
using startup::Hooks;
using startup::ShowErrorDetail;
using startup::TStartupEnv;
using startup::kStandAlone;

namespace fs = std::filesystem;

namespace {

bool ParseInt(const std::string& s, int& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0') return false;
    value = int(v);
    return true;
}

// The server could not load the UDR module that runs FILEOPERATION and
// DIRECTORYTEST: the general error code with the UDR engine's own words.
bool FileOperationsModuleMissing(const db::FbError& e) {
    constexpr std::int64_t kRandom = 335544382;
    return e.Has(kRandom) && std::string_view(e.what()).find("UDR module not loaded") != std::string_view::npos;
}

}  // namespace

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
            // The verdict is what was asked; a data set that cannot be
            // connected again stays disconnected, and its next use reports it.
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
        // The status file's mark is a courtesy too; the verdict stands
        // without it.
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
        if (!FileOperationsModuleMissing(e)) {
            ReportDbError(e, "TDM.ServerFileOperation", "サーバーへのファイル操作(" + op + ")に失敗しました。", false);
        } else if (!fileOperationsMissingTold_) {
            // An installation matter, not a fault of this operation: the
            // operator can only pass it on, and every further operation
            // would meet the same.
            fileOperationsMissingTold_ = true;
            platform::ShowMessage(platform::MsgType::Error,
                                  "データサーバーにファイル操作のモジュールがインストールされていません。\r"
                                  "管理者に連絡してください。");
        }
    } catch (const std::exception& e) {
        ShowErrorDetail("サーバーへのファイル操作(" + op + ")に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

namespace {

bool OnServer(int mode) { return mode == startup::kClientServer || mode == startup::kHosted; }

// A local path from the program's Shift_JIS text; empty when it has none.
fs::path Local(const std::string& sjis) {
    if (core::Trim(sjis).empty()) return {};
    return platform::SjisToFsPath(sjis);
}

}  // namespace

bool TDM::DirectoryExistsByMode(int mode, const std::string& path) {
    if (OnServer(mode)) return ServerFileOperation("DExist", path);
    std::error_code ec;
    return mode == kStandAlone && !Local(path).empty() && fs::is_directory(Local(path), ec);
}

bool TDM::MakeDirectoryByMode(int mode, const std::string& path) {
    if (OnServer(mode)) return ServerFileOperation("MkDir", path);
    if (mode != kStandAlone) return false;
    const fs::path local = Local(path);
    std::error_code ec;
    if (local.empty()) return false;
    if (fs::is_directory(local, ec)) return true;
    if (!startup::IsSafeFolder(local)) return false;
    fs::create_directories(local, ec);
    return fs::is_directory(local, ec);
}

bool TDM::RemoveDirectoryByMode(int mode, const std::string& path) {
    if (OnServer(mode)) return ServerFileOperation("RmDir", path);
    return mode == kStandAlone && !Local(path).empty() &&
           startup::ShDelete(Local(path), startup::kShDelete, false, false);
}

bool TDM::FileExistsByMode(int mode, const std::string& path) {
    if (OnServer(mode)) return ServerFileOperation("FExist", path);
    std::error_code ec;
    return mode == kStandAlone && !Local(path).empty() && fs::is_regular_file(Local(path), ec);
}

bool TDM::DeleteFileByMode(int mode, const std::string& path) {
    if (OnServer(mode)) return ServerFileOperation("FDel", path);
    return mode == kStandAlone && !Local(path).empty() &&
           startup::ShDelete(Local(path), startup::kShDelete, false, false);
}

bool TDM::CopyFileByMode(int mode, const std::string& source, const std::string& target) {
    if (OnServer(mode)) return ServerFileOperation("FCopy", source, target);
    return mode == kStandAlone && !Local(source).empty() && !Local(target).empty() &&
           startup::ShCopyMove(Local(source), Local(target), startup::kShCopy);
}

bool TDM::MoveFileByMode(int mode, const std::string& source, const std::string& target) {
    if (OnServer(mode)) return ServerFileOperation("FCopy", source, target) && ServerFileOperation("FDel", source);
    if (mode != kStandAlone || Local(source).empty() || Local(target).empty()) return false;
    std::error_code ec;
    fs::rename(Local(source), Local(target), ec);
    return !ec;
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
            // The answer is what was asked; a database that cannot be
            // connected again stays disconnected, and its next use reports it.
        }
    }
    return inUse;
}

}  // namespace zr::dataset
