#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/export_runner.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "platform/termination.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"
#include "tools/export/options.h"

namespace {

using zr::exporter::TExportRunner;
using zr::platform::MsgType;

// The first line of the stream, without its line end.
bool ReadFirstLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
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
                  << s.CodeType << '\t' << s.Nendo << '\t' << ListField(s.Folder) << '\n';
    std::cout.flush();
    return zr::exporter::kCreated;
}

}  // namespace

int main(int argc, char** argv) {
    // A termination request stops the run at its next step, so the data set
    // and the log-on record are still released in order. It is taken away
    // from every signal handler before any thread exists.
    zr::platform::TerminationWatch watch([](int) { TExportRunner::RequestCancel(); });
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
    }
    if (!read) {
        zr::platform::ShowMessage(MsgType::Error, options.PasswordStdin
                                                      ? "標準入力からパスワードを読めませんでした。"
                                                      : "パスワードファイルを読めませんでした: " + options.PasswordFile);
        return zr::exporter::kFailed;
    }

    TExportRunner runner;
    if (options.List) return ListDataSets(runner, std::move(logon), options.Output);
    zr::exporter::TExportChoice choice;
    choice.IncomeKind = options.IncomeKind;
    choice.TaxTreatment = options.TaxTreatment;
    choice.Breakdowns = options.Breakdowns;
    choice.Output = options.Output;
    return runner.Run(std::move(logon), options.Record, options.DataFolder, choice);
}
