#include "app/entry.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <system_error>

#include "app/main_window.h"
#include "startup/app_info.h"
#include "dataset/db_errors.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/named_lock.h"
#include "platform/termination.h"

namespace zr::app {

using platform::MsgType;
using platform::NamedLock;

namespace {

// Messages of the entry sequence are shown before the start-up environment
// exists; they go to the same log folder the environment will name.
void PrepareMessageLog() {
    startup::TAppInfoRec info;
    if (startup::ReadAppInfo(startup::AppInfoPath(), info) != 1 || info.HomeDir.empty()) return;
    std::filesystem::path common = platform::CommonAppDataFolder();
    if (common.empty()) return;
    // Nothing is created before the start is known to succeed: a log
    // folder not there yet is made by the start-up environment.
    std::filesystem::path log = common / info.HomeDir / "log";
    std::error_code ec;
    if (std::filesystem::is_directory(log, ec)) platform::SetMessageLogFolder(log);
}

// A termination request (session end, kill) closes the window like the
// title-bar close button, so the settings are written and a caller learns the
// run was interrupted. Before there is a window (a start that is refused
// shows why) it ends the message shown, and the start ends as it would. The
// watch's thread only writes to a socket; the event loop does the rest.
class TerminationGuard {
public:
    // Installed before anything is shown, so that a request arriving while
    // the window is created is answered as soon as the event loop runs.
    TerminationGuard() {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char b;
            [[maybe_unused]] ssize_t n = read(fds_[1], &b, 1);
            requested_ = true;
            if (!window_) EndMessages();
            CloseIfShown();
        });
        const int writeEnd = fds_[0];
        watch_ = std::make_unique<platform::TerminationWatch>([writeEnd](int) {
            char b = 1;
            [[maybe_unused]] ssize_t n = write(writeEnd, &b, 1);
        });
    }
    ~TerminationGuard() {
        if (!notifier_) return;
        watch_.reset();
        notifier_.reset();
        close(fds_[0]);
        close(fds_[1]);
    }

    void SetWindow(QWidget* window) { window_ = window; }
    // A request that came before the window was shown is carried out now.
    void CloseIfShown() {
        // Queued, so that the close (and the quit after the last window)
        // happens inside the event loop even when asked before it ran.
        if (requested_ && window_ && window_->isVisible()) QTimer::singleShot(0, window_, &QWidget::close);
    }

private:
    // The message boxes open before the window: the request arrives inside
    // their modal loop, so they are shown.
    static void EndMessages() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible()) box->done(QDialog::Rejected);
    }

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<platform::TerminationWatch> watch_;
    QWidget* window_ = nullptr;
    bool requested_ = false;
};

}  // namespace

int RunEntry(const std::vector<std::string>& args) {
    PrepareMessageLog();
    TerminationGuard guard;
    const char* refusal = nullptr;
    NamedLock own;
    try {
        if (NamedLock::IsHeld("MORVASI000"))
            refusal = "Tavelo財務が起動しています。同時に起動することは出来ません。";
        else if (NamedLock::IsHeld("MORVASI_TOOLS"))
            refusal = "Tavelo財務ツールが起動しています。同時に起動することは出来ません。";
        else if (NamedLock::IsHeld("ZELTOR_RENDO"))
            refusal = "アプリケーションは既に起動しています。";
        if (!refusal && !own.Acquire("ZELTOR_RENDO")) refusal = "アプリケーションは既に起動しています。";
    } catch (const std::exception& e) {
        // Not a program already running: the folder of the locks is unusable.
        platform::ShowMessage(MsgType::Error, std::string("起動状態を確認できません。\r") + e.what());
        return 2;
    }
    if (refusal) {
        platform::ShowMessage(MsgType::Information, refusal);
        return 1;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("連動ﾃﾞｰﾀの作成"));
    int status = exporter::kFailed;
    bool abandoned = false;
    {
        auto form = std::make_unique<TForm1>(args);
        guard.SetWindow(form.get());
        // A lost server connection ends the run through the orderly close,
        // once the current event has finished.
        TForm1* window = form.get();
        dataset::SetTerminateHandler([window] { QTimer::singleShot(0, window, [window] { window->CloseByProgram(); }); });
        if (form->Created() && form->Initialize()) {
            QApplication::processEvents();
            form->show();
            guard.CloseIfShown();
            QApplication::exec();
            status = exporter::kCreated;
        } else {
            QApplication::processEvents();
        }
        guard.SetWindow(nullptr);
        dataset::SetTerminateHandler({});
        abandoned = form->AbandonedWork();
    }  // the window's destruction writes the settings and notifies the caller
    own.Release();
    // An export let go while it waited on a server that no longer answers
    // still holds its thread inside the client library: the program ends
    // without waiting for it.
    if (abandoned) platform::EndProcessNow(status);
    return status;
}

}  // namespace zr::app
