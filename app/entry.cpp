#include "app/entry.h"

#include <QApplication>
#include <memory>
#include <system_error>

#include "app/main_window.h"
#include "engine/app_info.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/named_lock.h"

namespace zr::app {

using platform::MsgType;
using platform::NamedLock;

namespace {

// Messages of the entry sequence are shown before the start-up environment
// exists; they go to the same log folder the environment will name.
void PrepareMessageLog() {
    engine::TAppInfoRec info;
    if (engine::ReadAppInfo(engine::AppInfoPath(), info) != 1 || info.HomeDir.empty()) return;
    std::filesystem::path common = platform::CommonAppDataFolder();
    if (common.empty()) return;
    std::filesystem::path log = common / info.HomeDir / "log";
    std::error_code ec;
    std::filesystem::create_directories(log, ec);
    if (!ec) platform::SetMessageLogFolder(log);
}

}  // namespace

int RunEntry(const std::vector<std::string>& args) {
    PrepareMessageLog();
    const char* refusal = nullptr;
    if (NamedLock::IsHeld("MORVASI000"))
        refusal = "Tavelo財務が起動しています。同時に起動することは出来ません。";
    else if (NamedLock::IsHeld("MORVASI_TOOLS"))
        refusal = "Tavelo財務ツールが起動しています。同時に起動することは出来ません。";
    else if (NamedLock::IsHeld("ZELTOR_RENDO"))
        refusal = "アプリケーションは既に起動しています。";
    NamedLock own;
    if (!refusal && !own.Acquire("ZELTOR_RENDO")) refusal = "アプリケーションは既に起動しています。";
    if (refusal) {
        platform::ShowMessage(MsgType::Information, refusal);
        return 1;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("連動ﾃﾞｰﾀの作成"));
    int status = 2;
    {
        auto form = std::make_unique<TForm1>(args);
        if (form->Created() && form->Initialize()) {
            QApplication::processEvents();
            form->show();
            QApplication::exec();
            status = 0;
        } else {
            QApplication::processEvents();
        }
    }  // the window's destruction writes the settings and notifies the caller
    own.Release();
    return status;
}

}  // namespace zr::app
