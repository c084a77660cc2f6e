#include <QGuiApplication>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/export_runner.h"
#include "export/run_watchdog.h"
#include "platform/codec.h"
#include "preview/preview_pdf.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/termination.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"
#include "tools/export/options.h"

namespace {

using zr::exporter::TExportRunner;
using zr::platform::MsgType;

// Exit code of --check when it found something.
constexpr int kFindings = 3;

// The first line of the stream, without its line end.
bool ReadFirstLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A password file others may read gives the password away to every user of
// the computer: it is still used, with a warning, as ssh does for a key file.
void WarnIfOthersMayRead(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    zr::platform::ShowMessage(MsgType::Warning, "パスワードファイル " + file + " は所有者以外のユーザーもアクセスできます（アクセス権 " +
                                                    mode + "）。\r本人だけが読めるように chmod 600 " + file +
                                                    " で変更してください。");
}

// Tab-separated list fields stay one field each.
std::string ListField(const std::string& sjis) {
    std::string s = zr::platform::SjisToUtf8(sjis);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

// --list: one line per data set the operator may use.
int ListDataSets(TExportRunner& runner, zr::dataset::LogonRequest logon, const std::string& output) {
    std::optional<std::vector<zr::exporter::TDataSetEntry>> sets;
    try {
        if (runner.Start(output, std::move(logon))) sets = runner.DataSets();
    } catch (const std::exception& e) {
        zr::platform::ShowMessage(MsgType::Error, e.what());
        return zr::exporter::kFailed;
    }
    if (!sets) return runner.Result() == zr::exporter::kCreated ? zr::exporter::kFailed : runner.Result();
    for (const zr::exporter::TDataSetEntry& s : *sets)
        std::cout << s.Record << '\t' << ListField(s.Code) << '\t' << ListField(s.Name) << '\t' << s.DataType << '\t'
                  << s.CodeType << '\t' << s.Nendo << '\t' << ListField(s.Folder) << '\t' << s.Place << '\n';
    std::cout.flush();
    return zr::exporter::kCreated;
}

// The preview as a PDF file. Qt paints it without a display.
bool WritePdf(const zr::exporter::TStatementPreview& preview, const std::string& file, const char* program) {
    int argc = 3;
    char platform[] = "-platform", offscreen[] = "offscreen";
    char* argv[] = {const_cast<char*>(program), platform, offscreen, nullptr};
    QGuiApplication app(argc, argv);
    std::string error;
    if (zr::preview::WritePreviewPdf(preview, file, error) > 0) return true;
    zr::platform::ShowMessage(MsgType::Error, "PDFファイルの作成に失敗しました。\r" + error);
    return false;
}

// --check, --preview and --pdf: the statement staged and reviewed. The
// check's findings go to standard output for --check (exit 3 when there are
// any) and to standard error as warnings otherwise; --preview prints the
// statement, --pdf writes it. With --output the intermediate file is then
// written from the very statement reviewed, without reading it again.
int Review(TExportRunner& runner, zr::dataset::LogonRequest logon, const zr::tools::ExportOptions& options,
           const zr::exporter::TExportChoice& choice, const char* program) {
    TExportRunner::TStatementReview review;
    const auto show = [&](const TExportRunner::TStatementReview& staged) {
        if (options.Check) {
            std::cout << zr::exporter::FindingsAsText(staged.Findings) << std::flush;
        } else if (!staged.Findings.empty()) {
            std::cerr << "警告: 決算書の確認で次の点が見つかりました。\n" << zr::exporter::FindingsAsText(staged.Findings);
        }
        if (options.Preview) {
            std::cout << (options.PreviewFormat == zr::tools::ExportOptions::Format::Json
                              ? zr::exporter::PreviewAsJson(staged.Preview)
                              : zr::exporter::PreviewAsText(staged.Preview))
                      << std::flush;
        }
        return options.Pdf.empty() || WritePdf(staged.Preview, options.Pdf, program);
    };
    const int result = runner.Review(std::move(logon), options.Record, options.DataFolder, choice, review, show);
    if (result != zr::exporter::kCreated) return result;
    return options.Check && !review.Findings.empty() ? kFindings : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Run by --verify as its verifier: the database engine may crash on a
    // damaged file, which ends this child only.
    if (argc == 2 && std::string(argv[1]) == zr::exporter::kVerifierChildOption) zr::exporter::RunVerifierChild();
    // The termination requests are taken away from every signal handler
    // before any thread exists.
    zr::platform::BlockTerminationRequests();
    // A termination request (or the time limit) stops the run at its next
    // step, so the data set and the log-on record are still released in
    // order; a run that does not end soon after waits on a server that
    // stopped answering and is given up, without a file put in place.
    zr::exporter::TRunWatchdog watchdog(zr::exporter::kStopGrace, [] {
        if (!TExportRunner::StopTold())
            zr::platform::ShowMessage(TExportRunner::StopResult() == zr::exporter::kCancelled ? MsgType::Information
                                                                                              : MsgType::Error,
                                      TExportRunner::StopMessage());
        zr::platform::ShowMessage(MsgType::Warning, "サーバーが応答しないため、接続の終了を待たずに終了しました。");
        zr::platform::EndProcessNow(TExportRunner::StopResult());
    });
    zr::platform::TerminationWatch watch([&watchdog](int) { watchdog.RequestStop(); });
    // Messages tell what to do without speaking of buttons and screens.
    zr::startup::SetHeadless(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    zr::tools::ExportOptions options;
    try {
        options = zr::tools::ParseOptions(args);
    } catch (const std::invalid_argument& e) {
        zr::platform::ShowMessage(MsgType::Error, e.what());
        return zr::exporter::kFailed;
    }
    if (options.Help) {
        std::cout << zr::tools::HelpText();
        return 0;
    }
    watchdog.SetTimeLimit(options.TimeoutSeconds);

    zr::dataset::LogonRequest logon;
    logon.ConnectMode = options.Server.empty() ? zr::startup::kStandAlone : zr::startup::kClientServer;
    logon.OperatorCode = options.OperatorCode;
    logon.HostOverride = options.Server;
    bool read = false;
    if (options.PasswordStdin) {
        read = ReadFirstLine(std::cin, logon.Password);
    } else {
        std::ifstream file(options.PasswordFile, std::ios::binary);
        read = file && ReadFirstLine(file, logon.Password);
        if (read) WarnIfOthersMayRead(options.PasswordFile);
    }
    if (!read) {
        zr::platform::ShowMessage(MsgType::Error, options.PasswordStdin
                                                      ? "標準入力からパスワードを読めませんでした。"
                                                      : "パスワードファイルを読めませんでした: " + options.PasswordFile);
        return zr::exporter::kFailed;
    }

    TExportRunner runner;
    // A lost server connection ends the program with status 2, as it would
    // anyway, once the connections made ahead are let go.
    runner.EndProcessOnLostConnection();
    if (options.List) return ListDataSets(runner, std::move(logon), options.Output);
    runner.SetDataPlace(options.Place.value_or(0));
    zr::exporter::TExportChoice choice;
    choice.IncomeKind = options.IncomeKind;
    choice.TaxTreatment = options.TaxTreatment;
    choice.Breakdowns = options.Breakdowns;
    choice.Output = options.Output;
    choice.Pdf = options.Pdf;
    if (options.Verify)
        return runner.Verify(std::move(logon), options.Record, options.DataFolder,
                             zr::platform::ProgramFolder() / zr::platform::ProgramFileName());
    if (options.Check || options.Preview || !options.Pdf.empty())
        return Review(runner, std::move(logon), options, choice, argv[0]);
    return runner.Run(std::move(logon), options.Record, options.DataFolder, choice);
}
