// The log-on dialog and the server-settings dialog, driven with the keyboard
// and the mouse on a demo data root: stand-alone on the embedded engine and
// client/server through the test server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/app_ini_create_box.h"
#include "app/logon_box.h"
#include "dialogs/message_boxes.h"
#include "dataset/data_module.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;
enum class Mode { StandAlone, ClientServer };

class LogonBoxTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server_);
        }
        root_ = refdb::BuildDemo(dir_.Path());
        platform::IniFile(root_.SettingsFile).WriteString("APPLICATION", "CONNECT", server_ ? "1" : "0");
        test::BeforeLogOnEnv(root_, dir_.Path(), server_);
        dataset::CreateDataModule();
    }
    void TearDown() override {
        if (dataset::HasDataModule()) {
            dataset::TDM& dm = dataset::DM();
            if (dm.IBDatabaseDEF.Connected() && startup::Env().LogonCode != 0) dm.DeleteLogonInfo();
            dm.AccDefDisconnect();
            dataset::DestroyDataModule();
        }
        startup::Env() = startup::TStartupEnv();
    }

    // Types into the focused field as a person would.
    static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    bool Told(const std::string& text) const { return messages_.Told(text); }

    test::TempDir dir_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
    std::optional<test::FbTestServer> server_;
};

// The password shows as one "*" a character.
TEST_P(LogonBoxTest, ThePasswordIsMaskedWithAsterisks) {
    TLogonBox box;
    ASSERT_TRUE(box.Initialized());
    box.show();
    box.txtPassword->setFocus();
    QTest::keyClicks(box.txtPassword, QStringLiteral("demo"));
    EXPECT_EQ(box.txtPassword->text(), QStringLiteral("demo"));
    EXPECT_EQ(box.txtPassword->displayText(), QStringLiteral("****"));
}

// The dialog opens on the operator code with the last place preselected;
// code, Tab, password, Return (to OK) and Return log the operator on.
TEST_P(LogonBoxTest, TheKeyboardAloneLogsOn) {
    TLogonBox box;
    ASSERT_TRUE(box.Initialized());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ログイン"));
    EXPECT_EQ(box.btnCS->isChecked(), bool(server_));
    EXPECT_EQ(box.btnServerSettei->isEnabled(), bool(server_));
    EXPECT_FALSE(box.txtGroupID->isVisible());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    ASSERT_EQ(QApplication::focusWidget(), box.txtOpCode);
    Type("10");
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box.txtPassword);
    Type("demo");
    Press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), box.OKBtn);
    Press(Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(startup::Env().OperatorCode, 10);
    EXPECT_EQ(startup::Env().ConnectMode, server_ ? startup::kClientServer : startup::kStandAlone);
    EXPECT_TRUE(box.txtPassword->text().isEmpty());
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

// Refusals before and by the log-on procedure keep the dialog open with their
// message, the focus back on the code and the password field emptied.
TEST_P(LogonBoxTest, RefusalsKeepTheDialogOpen) {
    struct Case {
        const char* code;
        const char* password;
    } cases[] = {{"9", "demo"}, {"10", "wrong"}};
    TLogonBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        messages_.entries.clear();
        box.txtOpCode->setFocus();
        box.txtOpCode->clear();
        Type(c.code);
        box.txtPassword->setFocus();
        Type(c.password);
        QTest::mouseClick(box.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        EXPECT_TRUE(Told("コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。"));
        EXPECT_EQ(QApplication::focusWidget(), box.txtOpCode);
        EXPECT_TRUE(box.txtPassword->text().isEmpty());
        EXPECT_EQ(startup::Env().LogonCode, 0);
    }
    // Esc is the cancel button.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

// A system database that cannot be reached (a missing file stand-alone, a
// closed port client/server) is explained in the multi-line information box,
// and the dialog stays for another try.
TEST_P(LogonBoxTest, AnUnreachableSystemDatabaseIsExplained) {
    if (server_) {
        platform::IniFile(root_.SettingsFile).WriteString("SERVER", "HOSTNAME", "127.0.0.1/1");
    } else {
        fs::rename(root_.SystemDatabase, root_.SystemDatabase.string() + ".away");
    }
    TLogonBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QStringList lines;
    QString caption;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* info = qobject_cast<dialogs::TMessageBox2*>(QApplication::activeModalWidget());
        if (!info || !info->isVisible() || !lines.isEmpty()) return;
        caption = info->windowTitle();
        for (int i = 1; i <= 10; ++i)
            if (auto* l = info->findChild<QLabel*>(QStringLiteral("lblLine%1").arg(i)); l && !l->text().isEmpty())
                lines << l->text();
        QTest::keyClick(info, Qt::Key_Return);
    });
    poll.start(20);
    Type("10");
    box.txtPassword->setFocus();
    Type("demo");
    QTest::mouseClick(box.OKBtn, Qt::LeftButton);
    poll.stop();
    EXPECT_EQ(caption, QStringLiteral("情報"));
    ASSERT_EQ(lines.size(), server_ ? 4 : 3) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ログイン処理に失敗しました。以下の理由が考えられます。"));
    // The hints speak of this computer's system, not another's.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("Windows"))) << line.toStdString();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(startup::Env().LogonCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, LogonBoxTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

class ServerSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        startup::Env() = startup::TStartupEnv();
        startup::Env().SettingsFile = dir_ / "TaveloZaimu.ini";
        startup::Env().AppInfo.DefaultDbPassword = "tavelo";
        platform::IniFile(startup::Env().SettingsFile).WriteString("APPLICATION", "CONNECT", "1");
    }
    void TearDown() override { startup::Env() = startup::TStartupEnv(); }

    test::TempDir dir_;
    test::MessageRecorder messages_;
};

// Client/server chosen, "サーバー設定" opens the server settings; a missing
// computer name is refused, a given one is written lower-cased with the
// folder as typed.
TEST_F(ServerSettingsTest, TheServerSettingsAreWrittenFromTheLogOnDialog) {
    TLogonBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    ASSERT_TRUE(box.btnServerSettei->isEnabled());
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* settings = qobject_cast<TAppIniCreateBox*>(QApplication::activeModalWidget());
        if (!settings) return;
        driven = true;
        EXPECT_EQ(settings->windowTitle(), QStringLiteral("データサーバーの設定"));
        settings->edtHostName->clear();
        QTest::mouseClick(settings->OKBtn, Qt::LeftButton);
        EXPECT_TRUE(settings->isVisible());
        settings->edtHostName->setFocus();
        QTest::keyClicks(settings->edtHostName, "DbServer");
        settings->edtDataPath->setFocus();
        settings->edtDataPath->clear();
        QTest::keyClicks(settings->edtDataPath, "/srv/Zaimu/data");
        QTest::mouseClick(settings->OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(box.btnServerSettei, Qt::LeftButton);
    ASSERT_TRUE(driven);
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].text, "コンピュータ名が指定されていません。\r入力してください。");
    platform::IniFile ini(startup::Env().SettingsFile);
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "dbserver");
    EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), "/srv/Zaimu/data");
    EXPECT_EQ(ini.ReadString("SERVER", "USER"), "TAVELO");
    EXPECT_EQ(ini.ReadString("SERVER", "PASSWORD"), "tavelo");
    EXPECT_EQ(ini.ReadString("SERVER", "GOGLOBAL"), "NO");

    // Stand-alone has no server settings.
    QTest::mouseClick(box.btnSA, Qt::LeftButton);
    EXPECT_FALSE(box.btnServerSettei->isEnabled());
}

}  // namespace
}  // namespace zr::app
