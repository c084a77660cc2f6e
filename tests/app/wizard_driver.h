#pragma once
// Drives the real wizard window from the keyboard, as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/logon_box.h"
#include "app/main_window.h"
#include "dataselect/data_sentaku_box.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::test {

namespace fs = std::filesystem;

enum class Mode { StandAlone, ClientServer };
using SelectionStep = std::function<void(dataselect::TDataSentakuBox*)>;

// The wizard on a fresh demo environment as ./run.sh builds it, stand-alone
// or client/server through the test server, with the log-on answered from the
// keyboard and the data selection driven by the test's steps.
class WizardDriver : public testing::Test {
protected:
    // Builds the demo root; with clientServer the settings file points the
    // log-on at the test server (the test is skipped without one, and fails
    // in CI).
    void Prepare(bool clientServer) {
        if (clientServer) {
            ZR_REQUIRE_TEST_SERVER(server_);
        }
        startup::Env() = startup::TStartupEnv();
        root_ = refdb::BuildDemo(dir_.Path());
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
        env_.Set("HOME", (dir_ / "home").string());
        fs::create_directories(dir_ / "home");
        platform::SetMessageLogFolder({});
        if (server_) {
            platform::IniFile(root_.SettingsFile).WriteString("APPLICATION", "CONNECT", "1");
            ServeRoot(*server_, dir_.Path(), root_.SettingsFile, root_.SysDir);
        }
    }
    bool Told(const std::string& text) const { return messages_.Told(text); }
    std::string Folder(int record) const {
        for (const auto& d : root_.Datasets)
            if (d.Record == record) return d.Folder.string();
        return {};
    }

    // Shows the wizard and answers the log-on from the keyboard; then every
    // time the data selection is active with the focus in its grid, runs the
    // next of the steps (outside the timer, so that what it opens can run).
    void Start(app::TForm1& form, std::vector<SelectionStep> steps) {
        Answer(std::move(steps));
        form.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return startup::Env().OperatorCode == 10 && !QApplication::activeModalWidget(); }, 20000));
        ASSERT_EQ(logons_, 1);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Answers the log-on and runs the steps in the data selection whenever
    // they come up, for a test that shows the window itself.
    void Answer(std::vector<SelectionStep> steps) {
        steps_ = std::move(steps);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || busy_) return;
            if (auto* logon = qobject_cast<app::TLogonBox*>(modal)) {
                if (QApplication::focusWidget() != logon->txtOpCode) return;
                ++logons_;
                QTest::keyClicks(logon->txtOpCode, "10");
                QTest::keyClick(logon->txtOpCode, Qt::Key_Tab);
                QTest::keyClicks(logon->txtPassword, "demo");
                QTest::keyClick(logon->txtPassword, Qt::Key_Return);
                QTest::keyClick(logon->OKBtn, Qt::Key_Return);
            } else if (auto* box = qobject_cast<dataselect::TDataSentakuBox*>(modal)) {
                if (QApplication::focusWidget() != box->Grid()) return;
                if (next_ >= steps_.size()) {
                    box->done(0);  // a step too few: never hang
                    return;
                }
                busy_ = true;
                QTimer::singleShot(0, box, [this, box, step = steps_[next_++]] {
                    step(box);
                    busy_ = false;
                });
            }
        });
        poll_.start(20);
    }
    // The wizard's keys as a person presses them on the active window (the
    // off-screen platform does not give the window back its activation when
    // a dialog over it closes, as a desktop does). A button's Alt key shows
    // the button pressed for a moment before it clicks.
    static void Press(app::TForm1& form, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::qWait(20);  // the activation's own events
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, key, mods);
        if (mods & Qt::AltModifier) QTest::qWait(250);
    }

    TempDir dir_;
    ScopedEnv env_;
    MessageRecorder messages_{platform::MsgResult::Ok};
    refdb::BuiltRoot root_;
    std::optional<FbTestServer> server_;
    QTimer poll_;
    std::vector<SelectionStep> steps_;
    std::size_t next_ = 0;
    int logons_ = 0;
    bool busy_ = false;
};

// The row of a data-list record in the selection grid.
inline int RowOf(dataselect::TDataSentakuBox* box, int record) {
    for (int r = 0; r < box->Model()->rowCount(); ++r)
        if (box->Model()->index(r, dataselect::colNo).data().toString() == QString::number(record)) return r;
    return -1;
}

// Moves the cursor to the record's line with the arrow keys and chooses it
// with Enter.
inline void ChooseRecord(dataselect::TDataSentakuBox* box, int record) {
    const int target = RowOf(box, record);
    ASSERT_GE(target, 0) << "record " << record << " is not listed";
    for (int guard = 0; guard < 100 && box->Grid()->currentIndex().row() != target; ++guard)
        QTest::keyClick(box->Grid(), box->Grid()->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->Grid()->currentIndex().row(), target);
    QTest::keyClick(box->Grid(), Qt::Key_Return);
}


}  // namespace zr::test
