#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/termination.h"
#include "tools/export/export_run.h"
#include "tools/export/options.h"

namespace {

void OnTerminationSignal(int) { zr::tools::RequestCancel(); }

// The first line of the stream, without its line end.
bool ReadFirstLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using zr::platform::MsgType;
    std::vector<std::string> args(argv + 1, argv + argc);
    zr::tools::ExportOptions options;
    try {
        options = zr::tools::ParseOptions(args);
    } catch (const std::invalid_argument& e) {
        zr::platform::ShowMessage(MsgType::Error, e.what());
        return zr::tools::kFailed;
    }
    if (options.Help) {
        std::cout << zr::tools::HelpText();
        return 0;
    }

    std::string password;
    bool read = false;
    if (options.PasswordStdin) {
        read = ReadFirstLine(std::cin, password);
    } else {
        std::ifstream file(options.PasswordFile, std::ios::binary);
        read = file && ReadFirstLine(file, password);
    }
    if (!read) {
        zr::platform::ShowMessage(MsgType::Error, options.PasswordStdin
                                                      ? "標準入力からパスワードを読めませんでした。"
                                                      : "パスワードファイルを読めませんでした: " + options.PasswordFile);
        return zr::tools::kFailed;
    }

    // A termination request stops the run at its next step, so the data set
    // and the log-on record are still released in order.
    zr::platform::OnTerminationRequest(OnTerminationSignal);

    const int status = zr::tools::RunExport(options, std::move(password));
    return status;
}
