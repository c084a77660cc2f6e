#include "app/process_launcher.h"

#include <QApplication>
#include <QCursor>
#include <vector>

#include "startup/process_hooks.h"
#include "platform/messages.h"

namespace zr::app {

namespace {

// Shows the hour-glass for as long as the launch runs, however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A launched process is running.
bool g_launched = false;

bool WaitCursorShown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

std::vector<std::string> ParamLines(const std::string& params) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < params.size()) {
        size_t end = params.find('\r', start);
        if (end == std::string::npos) end = params.size();
        std::string line = params.substr(start, end - start);
        if (!line.empty() && line.front() == '\n') line.erase(0, 1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

int LaunchProcess(const std::string& name, int mode, const std::string& params) {
    if (name.empty() || WaitCursorShown() || g_launched) return -1;
    std::unique_ptr<startup::ISyoriKidou> process;
    {
        // The hour-glass belongs to the launch alone: the process's window,
        // where the person then works and answers its messages, has its own.
        WaitCursor wait;
        process = startup::CreateProcess(name);
        if (process) {
            std::vector<std::string> lines = ParamLines(params);
            lines.push_back("FormStyle=" + std::to_string(mode == 1 ? 2 : 0));
            process->SetParams(lines);
        }
    }
    if (!process) {
        platform::ShowMessage(platform::MsgType::Error,
                              "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。");
        return -1;
    }
    // While the process runs, a second launch is refused.
    g_launched = true;
    struct Ended {
        ~Ended() { g_launched = false; }
    } ended;
    return process->Execute(mode == 1);
}

}  // namespace zr::app
