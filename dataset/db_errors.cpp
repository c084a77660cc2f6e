#include "dataset/db_errors.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dataset/data_module.h"
#include "startup/files.h"
#include "dataset/isc_messages.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace zr::dataset {

using startup::ComputerName;
using startup::Env;
using startup::ShowErrorDetail;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;

constexpr const char* kEndingText =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";
constexpr const char* kEndingTextHeadless = "\r\r処理を中止して終了します。\r";
constexpr const char* kNoAutoStoreNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

std::string Now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    return stamp;
}

// The facts of the connected data set that identify it in a log. Server and
// path are the stored Shift_JIS bytes; the password is never among them.
struct DataSetFacts {
    std::string server;
    std::string database;
    std::string version = "0.0.0";
};

DataSetFacts CurrentDataSet() {
    DataSetFacts facts;
    facts.server = Env().HostName;
    if (HasDataModule()) {
        const TDM& dm = DM();
        facts.database = dm.IBDatabaseDAT.Params().Database;
        // The log names server and path apart; a client/server name carries both.
        const std::string prefix = facts.server + ":";
        if (!facts.server.empty() && facts.database.rfind(prefix, 0) == 0) facts.database.erase(0, prefix.size());
        // The engine's name is UTF-8; the logs are Shift_JIS like the rest of their text.
        facts.database = platform::FsPathToSjis(facts.database).value_or(facts.database);
        facts.version = std::to_string(dm.AccInfo.VerMajor) + "." + std::to_string(dm.AccInfo.VerMinor1) + "." +
                        std::to_string(dm.AccInfo.VerMinor2);
    }
    return facts;
}

std::string ComputerNameSjis() { return platform::Utf8ToSjis(ComputerName(kStandAlone, {})); }

// The library's message is Shift_JIS where it quotes data; a person reads UTF-8.
std::string ErrorMessageUtf8(const db::FbError& error) { return platform::SjisToUtf8(error.what()); }

// Lines as a Windows string list splits a text: at CR, LF or CR LF, with no
// empty line after a final break.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string JoinCrlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The text of ShowDbError from its parts, all in one encoding.
std::string DbErrorMessage(std::string_view context, const db::FbError& error, std::string_view errorMessage,
                           std::string_view explanation) {
    std::string text(context);
    text += "\r\nErrCode<" + std::to_string(error.ErrorCode()) + ">  SQLCODE<" + std::to_string(error.SqlCode) +
            ">\r\n";
    text += errorMessage;
    text += "\r\r\n";
    text += explanation;
    text += "\r\n";
    return text;
}

void WriteErrFbAccessLog(const db::FbError& error, std::string_view where) {
    const fs::path folder = Env().LogDir;
    if (folder.empty()) return;
    const DataSetFacts facts = CurrentDataSet();
    const std::int64_t code = error.ErrorCode();
    std::string text = Now() + "," + ComputerNameSjis() + "," + std::to_string(Env().OperatorCode) +
                       ",AppVer=" + kAppVersion + ",DBName=" + facts.server + ":" + facts.database +
                       ",DataVer=" + facts.version + "\r\n";
    const std::string explanation = IscExplanation(code, error.SqlCode, ErrorMessageUtf8(error));
    text += "Error=" + platform::Utf8ToSjis(where) + " [" + std::to_string(code) + "] (" +
            std::to_string(error.SqlCode) + ") " + platform::Utf8ToSjis(explanation) + "," + error.what() + "\r\n";
    // A log that cannot be written must not hide the error from the person.
    platform::AppendToFile(folder / "ErrFbAccess.log", text);
    try {
        platform::WriteFileAtomic(folder / "ErrFbAccess.txt", text);
    } catch (const std::exception&) {
        // Like the log: a copy of the latest error that cannot be written is
        // no reason to keep the error itself from the person, who is told next.
    }
}

void DefaultTerminate() {
    std::fflush(nullptr);
    std::exit(2);
}

}  // namespace

bool ConnectionLost(const db::FbError& error) {
    for (std::int64_t code : {kIscNetworkError, std::int64_t(335544726), std::int64_t(335544727),
                              std::int64_t(335544741), std::int64_t(335544856)})
        if (error.Has(code)) return true;
    return false;
}

DbErrorReporter::DbErrorReporter(std::function<void()> terminate) : terminate_(std::move(terminate)) {}

void DbErrorReporter::SetTerminateHandler(std::function<void()> terminate) { terminate_ = std::move(terminate); }

void DbErrorReporter::Terminate() {
    if (terminate_) terminate_();
    else DefaultTerminate();
}

void DbErrorReporter::Report(const db::FbError& error, std::string_view where, std::string_view message) {
    if (fatal_) {
        // The person was told once that the application ends; later errors
        // are the echo of the same failure.
        Terminate();
        return;
    }
    const std::int64_t code = error.ErrorCode();
    const std::string explanation = IscExplanation(code, error.SqlCode, ErrorMessageUtf8(error));
    try {
        WriteErrFbAccessLog(error, where);

        std::string shown(message);
        if (ConnectionLost(error)) {
            fatal_ = true;
            shown = std::string(kNetworkLostText) + (startup::Headless() ? kEndingTextHeadless : kEndingText);
        } else if (error.Has(kIscBugCheck)) {
            fatal_ = true;
            shown = std::string(IscMessageText(kIscBugCheck, error.SqlCode)) +
                    (startup::Headless() ? kEndingTextHeadless : kEndingText);
        }

        if (!shown.empty()) {
            if (fatal_) {
                // A shared data set taken out to this computer is not stored
                // back when the application ends this way.
                if (Env().ConnectMode == kStandAlone) shown += kNoAutoStoreNote;
                platform::ShowMessage(platform::MsgType::Error, shown, platform::MsgButtons::Ok);
            } else {
                const std::string detail = "IBXエラーコード:" + std::to_string(code) + "\r" + ErrorMessageUtf8(error) +
                                           "\r" + explanation;
                ShowErrorDetail(shown, detail, platform::MsgType::Error);
            }
        }
    } catch (...) {
        // Reporting an error must never raise one of its own.
    }
    if (fatal_) Terminate();
}

DbErrorReporter& ProcessDbErrorReporter() {
    static DbErrorReporter reporter;
    return reporter;
}

void ReportDbError(const db::FbError& error, std::string_view where, std::string_view message, bool allowReconnect) {
    ProcessDbErrorReporter().Report(error, where, message);
}

bool DbFatal() { return ProcessDbErrorReporter().Fatal(); }

void SetTerminateHandler(std::function<void()> handler) {
    ProcessDbErrorReporter().SetTerminateHandler(std::move(handler));
}

void ShowDbError(const db::FbError& error, std::string_view context) {
    try {
        const std::string explanation = IscExplanation(error.ErrorCode(), error.SqlCode, ErrorMessageUtf8(error));
        platform::ShowMessage(platform::MsgType::Error,
                              DbErrorMessage(context, error, ErrorMessageUtf8(error), explanation),
                              platform::MsgButtons::Ok);

        const DataSetFacts facts = CurrentDataSet();
        std::vector<std::string> lines = SplitLines(
            DbErrorMessage(platform::Utf8ToSjis(context), error, error.what(), platform::Utf8ToSjis(explanation)));
        lines.push_back(std::string("PG_VERSION[") + kAppVersion + "]");
        lines.push_back("DB_VERSION[" + facts.version + "]");
        lines.push_back("Server[" + facts.server + "]");
        lines.push_back("DatabaseName[" + facts.database + "]");
        lines.push_back(Now());
        lines.push_back(ComputerNameSjis());
        lines.push_back(std::to_string(Env().OperatorCode));
        const std::string text = JoinCrlf(lines);

        // The installation folder is where support looks for these files; on
        // Linux it is usually owned by root and not writable by the person at
        // the program, so the files then go to the log folder instead.
        std::vector<fs::path> folders;
        if (!Env().InstallDir.empty()) folders.push_back(Env().InstallDir);
        if (!Env().LogDir.empty()) folders.push_back(Env().LogDir);
        for (const fs::path& folder : folders) {
            try {
                platform::WriteFileAtomic(folder / "FB_ERROR.TXT", text);
            } catch (const std::exception&) {
                continue;
            }
            platform::AppendToFile(folder / "FB_ERROR.LOG", text);
            break;
        }
    } catch (...) {
        // Showing an error must never raise one of its own.
    }
}

}  // namespace zr::dataset
