// The wizard's export through a server that stops answering: the progress
// dialog's cancel button ends the run all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/main_window.h"
#include "controls/progress_dialog.h"
#include "controls/wizard.h"
#include "export/export_runner.h"
#include "platform/ini.h"
#include "support/files.h"
#include "support/tcp_relay.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The wizard logged on through a relay in front of the test server, which
// the test freezes as the export starts: every connection stays open and
// nothing is answered.
class HungExport : public test::WizardDriver {
protected:
    void SetUp() override {
        Prepare(true);
        if (IsSkipped() || HasFatalFailure()) return;
        relay_.emplace(3050);
        platform::IniFile(root_.SettingsFile).WriteString("SERVER", "HOSTNAME", relay_->Host());
    }
    void TearDown() override {
        if (relay_) relay_->Thaw();
    }

    // Runs the wizard to its file page, freezes the server as the last page
    // stages the statement, and presses the progress dialog's cancel button
    // (完了 writes the statement staged there and asks the server nothing
    // more). The staging's thread stays
    // stuck in the client library for good, so this runs in a process of its
    // own and ends it: 0 when everything held, with what failed told on
    // standard error otherwise.
    [[noreturn]] void RunAndCancel() {
        const fs::path out = dir_ / "out" / "existing.xml";
        fs::create_directories(out.parent_path());
        std::ofstream(out, std::ios::binary) << "previous file";
        bool ok = true;
        const auto check = [&](bool holds, const std::string& what) {
            if (!holds) std::cerr << "FAILED: " << what << "\n";
            ok = ok && holds;
        };
        long long cancelToClosed = -1;
        int result = -1;
        {
            TForm1 form({});
            check(form.Created() && form.Initialize(), "the wizard starts");
            Start(form, {[&](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
            Press(form, Qt::Key_N, Qt::AltModifier);
            Press(form, Qt::Key_Space);
            Press(form, Qt::Key_N, Qt::AltModifier);
            Press(form, Qt::Key_N, Qt::AltModifier);
            QTest::keyClick(form.Edit4a, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(form.Edit4a, QString::fromStdString(out.string()));
            // Once to the last page and back: the file's checks have read what
            // they need, so that the way in again asks the server only for the
            // statement.
            Press(form, Qt::Key_N, Qt::AltModifier);
            check(form.Wizard()->CurrentPageName() == QStringLiteral("page5"), "the last page is reached");
            Press(form, Qt::Key_B, Qt::AltModifier);
            check(form.Wizard()->CurrentPageName() == QStringLiteral("page4"), "the file page is reached again");

            // Once the server stopped answering, the cancel button is pressed
            // as a person would.
            std::optional<Clock::time_point> frozenAt, cancelledAt;
            QTimer driver;
            QObject::connect(&driver, &QTimer::timeout, [&] {
                if (cancelledAt || !relay_->Frozen()) return;
                if (!frozenAt) frozenAt = Clock::now();
                if (Clock::now() - *frozenAt < std::chrono::milliseconds(300)) return;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* progress = qobject_cast<controls::TxProgressForm*>(w);
                    if (!progress || !progress->isVisible() || !progress->CancelButton) continue;
                    cancelledAt = Clock::now();
                    QTest::mouseClick(progress->CancelButton, Qt::LeftButton);
                }
            });
            driver.start(20);
            relay_->FreezeAfter(1);
            form.activateWindow();
            // Activation is not promised offscreen; the keys reach the window either way.
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&form);
            QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_N, Qt::AltModifier);
            [[maybe_unused]] const bool closed = QTest::qWaitFor([&] { return !form.isVisible(); }, 20000);  // checked below
            const Clock::time_point closedAt = Clock::now();
            check(cancelledAt.has_value(), "the progress dialog offered its cancel button while the server hung");
            if (cancelledAt)
                cancelToClosed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(closedAt - *cancelledAt).count();
            check(!form.isVisible(), "the window closed");
            check(form.AbandonedWork(), "the hung export's thread was let go");
            result = form.ResultCode();
            poll_.stop();
        }  // the window goes without waiting for the server
        check(cancelToClosed >= 0 && cancelToClosed <= 2000,
              "the window closed within 2 s of the cancel (" + std::to_string(cancelToClosed) + " ms)");
        check(result == exporter::kCancelled, "the result is cancelled (" + std::to_string(result) + ")");
        check(test::ReadAll(out) == "previous file", "the previous file is intact");
        bool temporaries = false;
        for (const auto& e : fs::directory_iterator(out.parent_path()))
            temporaries = temporaries || e.path().filename() != out.filename();
        check(!temporaries, "no temporary file is left");
        check(Told("中断の要求を受けたため、連動データの作成を中止しました。"), "the person is told");
        check(!Told("中間ファイルが作成されました。"), "no file is reported created");
        if (ok) std::cerr << "the hung export ended as cancelled\n";
        std::cerr.flush();
        std::_Exit(ok ? 0 : 1);
    }

    std::optional<test::TcpRelay> relay_;
};

TEST_F(HungExport, TheProgressDialogsCancelEndsItAsCancelled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndCancel(), testing::ExitedWithCode(0), "the hung export ended as cancelled");
}

}  // namespace
}  // namespace zr::app
