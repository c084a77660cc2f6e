/*
 * Starts the wizard window TForm1 and the program entry inside a private machine, with environment
 * variables pointing at a temporary registry file, data root and home. The window tests check the
 * pages, texts and settings with and without a caller argument, and the caller's notifications:
 * DISABLE, ENABLE, then POST with message, parameter and an outcome code. They also cover the
 * cancel and log-on outcomes and refused starts. Other tests spawn the real binary to check
 * single-instance locks, a missing AppInfo.ini and termination requests. The last test traces the
 * hand-off argument parser through valid and invalid forms.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fstream>

#include "app/command_line.h"
#include "app/entry.h"
#include "app/logon_box.h"
#include "app/main_window.h"
#include "controls/wizard.h"
#include "export/data_export.h"
#include "startup/startup_env.h"
#include "platform/caller.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/named_lock.h"
#include "refdb/builder.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"
#include "caller_listener.h"

using namespace zr;
using app::TForm1;
using test::CallerListener;

namespace {

// A private machine: application data, registry, runtime and home folders.
class StartUp : public testing::Test {
protected:
    // Every path the program looks up is redirected under dir_, so tests neither read nor change
    // the real user's settings.
    void SetUp() override {
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
        env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
        env_.Set("HOME", (dir_ / "home").string());
        env_.Unset("TEMP");
        std::filesystem::create_directories(dir_ / "home");
        // A data root the accounting system has set up: its system database
        // (only looked for here) and the log folder of earlier runs.
        std::filesystem::create_directories(DataRoot() / "data");
        std::filesystem::create_directories(DataRoot() / "log");
        platform::WriteFileAtomic(DataRoot() / "data" / "ACCDEF.FDB", "system database");
        // 9.0.0 is the lowest version accepted. RefusedStartsEndWithTheirMessage shows that 8.9.9
        // and an empty version are refused.
        WriteRegistry("9.0.0");
        // Clears any message log folder left by an earlier test; tests that make the program log
        // reset it again before they end.
        platform::SetMessageLogFolder({});
    }
    // The registry is an ini file written in Shift-JIS with CRLF line ends. An empty version
    // writes "Version=" with nothing after it.
    void WriteRegistry(const std::string& version) {
        platform::WriteFileAtomic(dir_ / "registry.ini",
                                  platform::Sjis("[SOFTWARE\\Tavelo\\TaveloZaimu09]\r\nProduct=Tavelo財務\r\n"
                                                 "Version=" + version + "\r\n"));
    }
    std::filesystem::path DataRoot() const { return dir_ / "appdata" / "TaveloZaimu"; }

    test::TempDir dir_;
    test::ScopedEnv env_;
    // Every question box is answered Yes unless a test calls Answer with another result.
    test::MessageRecorder messages_{platform::MsgResult::Yes};
};

QStringList Pages(const TForm1& form) { return form.Wizard()->PageNames(); }

}  // namespace

// With no argument, all five pages are shown and the result stays kFailed until a run ends some
// other way.
TEST_F(StartUp, WithoutCallerShowsAllPagesOfTheModeAndStoresTheFileChoice) {
    {
        TForm1 form({});
        ASSERT_TRUE(form.Created());
        ASSERT_TRUE(form.Initialize());
        EXPECT_EQ(Pages(form), (QStringList{"page1", "page2", "page3", "page4", "page5"}));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("所得税のZeltor from Tavelo財務"));
        EXPECT_EQ(form.Memo1a->toPlainText(),
                  QStringLiteral("『Tavelo財務』から『所得税のZeltor』へデータを連動させるための\n中間ファイルを作成します。"));
        EXPECT_TRUE(form.Memo1b->toPlainText().startsWith(QStringLiteral("『Tavelo財務』が起動している場合は終了してください。")));
        EXPECT_TRUE(form.Memo1b->toPlainText().endsWith(QStringLiteral("\n作成を始めるには[次へ]をクリックしてください。")));
        EXPECT_EQ(form.Label4a->text(), QStringLiteral("連動先となる『所得税のZeltor』で使用する中間ファイルを指定します。"));
        EXPECT_EQ(form.Wizard()->CurrentPageName(), "page1");
        // Set after Initialize, so it is the value the window writes to Zeltor.ini when it is
        // destroyed at the end of the block.
        form.Descriptor()->ExportFile = "/work/out.xml";
        EXPECT_EQ(form.ResultCode(), exporter::kFailed);
    }
    EXPECT_TRUE(messages_.entries.empty());
    // Freeing the window wrote the linkage settings, the file choice included.
    platform::IniFile zeltor(DataRoot() / "ini" / "Zeltor.ini");
    EXPECT_EQ(zeltor.ReadString("SYOTOKUZEI", "EXPORTFILE"), "/work/out.xml");
    // The stand-alone settings file was created with its fresh layout.
    platform::IniFile settings(DataRoot() / "TaveloZaimu.ini");
    EXPECT_EQ(settings.ReadString("LOCAL", "USER"), "TAVELO");
    // The default "x" tells an absent key from an empty one: the key must exist and hold an empty
    // value.
    EXPECT_EQ(settings.ReadString("SERVER", "HOSTNAME", "x"), "");
}

// The argument's fields are window 1234, message 1025, parameter 3 and file /tmp/out.xml. The
// listener takes the same window number. DISABLE arrives during construction, before Initialize,
// and page4 is left out because the caller names the file.
TEST_F(StartUp, CallerIsDisabledAtOnceAndToldTheOutcomeOnClose) {
    CallerListener caller(1234);
    {
        TForm1 form({"1234,1025,3,/tmp/out.xml"});
        ASSERT_TRUE(form.Created());
        EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE"}));
        ASSERT_TRUE(form.Initialize());
        EXPECT_EQ(Pages(form), (QStringList{"page1", "page2", "page3", "page5"}));
        EXPECT_EQ(form.Memo1a->toPlainText(), QStringLiteral("『Tavelo財務』から『所得税のZeltor』へデータの連動をおこないます。"));
        EXPECT_EQ(form.Descriptor()->FunctionId, 3);
        EXPECT_EQ(form.Descriptor()->ExportFile, "/tmp/out.xml");
        form.show();
        form.close();  // the title-bar close
        EXPECT_EQ(form.ResultCode(), exporter::kCancelled);
        // Closing only records the outcome; nothing reaches the caller until the window is
        // destroyed.
        EXPECT_TRUE(caller.Received().empty());
    }
    // The POST carries message 1025, parameter 3 and outcome 1, which is what a cancelled run
    // sends. A failed log-on sends 2 instead.
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"ENABLE", "POST 1025 3 1"}));
    // A caller names the file: it is neither read from nor written to the settings.
    platform::IniFile zeltor(DataRoot() / "ini" / "Zeltor.ini");
    // The default "absent" shows the key was never written, not merely written empty.
    EXPECT_EQ(zeltor.ReadString("SYOTOKUZEI", "EXPORTFILE", "absent"), "absent");
}

TEST_F(StartUp, CancelAsksAndHandsBackCancelled) {
    CallerListener caller(77);
    {
        TForm1 form({"77,1025,1,/tmp/x.xml"});
        ASSERT_TRUE(form.Created() && form.Initialize());
        messages_.Answer(platform::MsgResult::No);
        form.btnCancel->click();
        // Answering No keeps the wizard running, so the result is still the default kFailed.
        EXPECT_EQ(form.ResultCode(), exporter::kFailed);  // answered No: still running
        messages_.Answer(platform::MsgResult::Yes);
        form.btnCancel->click();
        EXPECT_EQ(form.ResultCode(), exporter::kCancelled);
    }
    // Both clicks asked the question, so there are two entries; only the first one's text is
    // checked.
    ASSERT_EQ(messages_.entries.size(), 2u);
    EXPECT_EQ(messages_.entries[0].text,
              "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r");
    // A single DISABLE and ENABLE pair across both clicks. The POST's parameter 1 is the third
    // field of the argument "77,1025,1,...".
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 1 1"}));
}

// Once the window is shown the log-on opens over it, on the operator code;
// cancelling it ends the run as cancelled and tells the caller so.
TEST_F(StartUp, TheLogOnOpensOnceShownAndCancelEndsTheRunAsCancelled) {
    // The log-on box is modal, so a 20 ms timer finds it while qWaitFor runs the event loop. The
    // flag makes sure Escape is pressed only once.
    CallerListener caller(4321);
    {
        TForm1 form({"4321,1025,3,/tmp/out.xml"});
        ASSERT_TRUE(form.Created() && form.Initialize());
        bool cancelled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* logon = qobject_cast<app::TLogonBox*>(QApplication::activeModalWidget());
            if (!logon || !logon->isVisible() || cancelled) return;
            EXPECT_EQ(logon->windowTitle(), QStringLiteral("ログイン"));
            EXPECT_EQ(QApplication::focusWidget(), logon->txtOpCode);
            cancelled = true;
            QTest::keyClick(logon, Qt::Key_Escape);
        });
        poll.start(20);
        form.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled && !form.isVisible(); }, 10000));
        EXPECT_EQ(form.ResultCode(), exporter::kCancelled);
    }
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 3 1"}));
}

// A log-on that fails (here the database user may not call the log-on
// procedure) ends the run as failed, not as cancelled by the operator.
TEST_F(StartUp, AFailedLogOnEndsTheRunAsFailed) {
    // A demo root whose settings name the database user NOBODY, so the log-on with operator 10 and
    // password demo fails in the database rather than by the operator's choice.
    const refdb::BuiltRoot root = refdb::BuildDemo(dir_.Path());
    platform::IniFile(root.SettingsFile).WriteString("LOCAL", "USER", "NOBODY");
    CallerListener caller(4322);
    {
        TForm1 form({"4322,1025,3,/tmp/out.xml"});
        ASSERT_TRUE(form.Created() && form.Initialize());
        bool typed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* logon = qobject_cast<app::TLogonBox*>(QApplication::activeModalWidget());
            if (!logon || !logon->isVisible() || typed) return;
            typed = true;
            QTest::keyClicks(logon->txtOpCode, "10");
            QTest::keyClicks(logon->txtPassword, "demo");
            QTest::mouseClick(logon->OKBtn, Qt::LeftButton);
        });
        poll.start(20);
        form.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return typed && !form.isVisible(); }, 20000));
        EXPECT_EQ(form.ResultCode(), exporter::kFailed);
    }
    EXPECT_TRUE(messages_.Told("ログイン処理に失敗しました。"));
    // Outcome 2 in the POST marks a failed run, where a cancelled one sends 1.
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 3 2"}));
}

// Each case must fail in the constructor with exactly one Error message. The cases are two
// arguments, a non-numeric field, version 8.9.9 and an empty version.
TEST_F(StartUp, RefusedStartsEndWithTheirMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string version;
        std::string message;
    };
    const std::string tooOld =
        "このアプリケーションはインストールされている「Tavelo財務」のバージョンに対応していません。\r"
        "バージョン:9.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。";
    const Case cases[] = {
        {{"1,2,3,a.xml", "second"}, "9.0.0", "不正な引数が渡されました。\r\rアプリケーションを強制終了します。"},
        {{"1,x,3,a.xml"}, "9.0.0", "不正な引数が渡されました。\r\rアプリケーションを強制終了します。"},
        {{}, "8.9.9", tooOld},
        {{}, "", tooOld},
    };
    for (const auto& c : cases) {
        // The registry and the recorded messages are reset for every case, so the count of one
        // belongs to this case alone.
        WriteRegistry(c.version);
        messages_.entries.clear();
        TForm1 form(c.args);
        EXPECT_FALSE(form.Created()) << c.version;
        ASSERT_EQ(messages_.entries.size(), 1u) << c.version;
        EXPECT_EQ(messages_.entries[0].text, c.message);
        EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    }
}

// A data root without the accounting system's database: the start-up
// fails in the wizard's words, naming the wizard by its title (it has no
// display name yet) and offering only "はい".
TEST_F(StartUp, AStartWithoutTheSystemDatabaseEndsInTheWizardsWords) {
    // Without the system database, construction still succeeds but Initialize fails. The message
    // names the missing path, and a Yes button is its only choice.
    std::filesystem::remove(DataRoot() / "data" / "ACCDEF.FDB");
    TForm1 form({});
    ASSERT_TRUE(form.Created());
    EXPECT_FALSE(form.Initialize());
    ASSERT_EQ(messages_.entries.size(), 1u) << messages_.All();
    EXPECT_EQ(messages_.entries[0].text, "財務システムデータベースが見つかりません。\r" +
                                             (DataRoot() / "data" / "ACCDEF.FDB").string() +
                                             "\r連動ﾃﾞｰﾀの作成を終了します。");
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    EXPECT_EQ(messages_.entries[0].buttons, platform::MsgButtons::Yes);
    EXPECT_EQ(form.ResultCode(), exporter::kFailed);
}

// While the test holds the ZELTOR_RENDO lock, RunEntry returns 1 with one message and leaves the
// lock held.
TEST_F(StartUp, SecondStartIsRefusedAndLogged) {
    platform::NamedLock first;
    ASSERT_TRUE(first.Acquire("ZELTOR_RENDO"));
    EXPECT_EQ(app::RunEntry({}), 1);
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].text, "アプリケーションは既に起動しています。");
    EXPECT_TRUE(first.Held());
    // A refused start also writes its message to messages.log in the data root's log folder.
    std::string log = platform::ReadFileBytes(DataRoot() / "log" / "messages.log");
    EXPECT_NE(log.find("アプリケーションは既に起動しています。"), std::string::npos);
    platform::SetMessageLogFolder({});

    // The accounting application and its tools are only probed.
    first.Release();
    platform::NamedLock accounting;
    ASSERT_TRUE(accounting.Acquire("MORVASI000"));
    messages_.entries.clear();
    EXPECT_EQ(app::RunEntry({}), 1);
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].text, "Tavelo財務が起動しています。同時に起動することは出来ません。");
    platform::SetMessageLogFolder({});
}

// The real program refused as a second instance shows why in a message box
// and still answers a termination request (the session ending) at once.
TEST_F(StartUp, ARefusedSecondProgramEndsOnATerminationRequest) {
    // The real binary is spawned off-screen while the test holds the lock. ZR_MESSAGES is unset,
    // unlike the terminal runs below, so the refusal goes to a message box.
    platform::NamedLock first;
    ASSERT_TRUE(first.Acquire("ZELTOR_RENDO"));
    std::string program = std::string(ZR_BIN_DIR) + "/zeltor-rendo";
    char* argv[] = {program.data(), nullptr};
    test::ScopedEnv env("QT_QPA_PLATFORM", "offscreen");
    env.Unset("ZR_MESSAGES");
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The message is logged just before its box is shown.
    const std::filesystem::path log = DataRoot() / "log" / "messages.log";
    // Checked with an error_code so a log file that does not exist yet is a plain false, not an
    // exception. The loop polls every 10 ms for about 20 s.
    const auto told = [&] {
        std::error_code ec;
        return std::filesystem::exists(log, ec) &&
               platform::ReadFileBytes(log).find("アプリケーションは既に起動しています。") != std::string::npos;
    };
    for (int waited = 0; waited < 20000 && !told(); waited += 10) usleep(10000);
    ASSERT_TRUE(told());
    usleep(300000);  // the box is up and waits for a person
    // With WNOHANG, waitpid returns 0 only while the child is still running.
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program did not wait at its message";
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    // Waits up to 2000 ms in 10 ms steps for the program to end after SIGTERM.
    for (int waited = 0; waited < 2000 && ended == 0; waited += 10) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10000);
    }
    // On a timeout the child is killed and reaped so no stray process outlives the test.
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end within 2 s of the termination request";
    }
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 1, the same code RunEntry returns for a refused start.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(first.Held());
}

// The copied binary finds no AppInfo.ini beside it, so it ends with exit code 2. With
// ZR_MESSAGES=terminal, the message goes to stderr with its lines separated by a newline.
TEST_F(StartUp, ProgramWithoutAppInfoEndsWithItsMessage) {
    // The real program, copied to a folder without "AppInfo.ini".
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::copy_file(std::string(ZR_BIN_DIR) + "/zeltor-rendo", dir_ / "bin" / "zeltor-rendo");
    // copy_file does not guarantee the execute bit, so the owner gets all permissions before the
    // copy is run.
    std::filesystem::permissions(dir_ / "bin" / "zeltor-rendo", std::filesystem::perms::owner_all);
    std::string cmd = "ZR_MESSAGES=terminal " + (dir_ / "bin" / "zeltor-rendo").string() + " 2>" +
                      (dir_ / "stderr.txt").string();
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string err = platform::ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_NE(err.find("アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\nアプリケーションを強制終了します。"),
              std::string::npos)
        << err;
}

// The listener uses 4321, the first field of the argument. SIGTERM after DISABLE must still bring
// ENABLE and a POST with outcome 1, the cancelled code, then exit 0 and leave no file at the named
// path.
TEST_F(StartUp, ProgramInterruptedHandsBackToItsCaller) {
    // The real program started by a caller, then asked to end by the session.
    CallerListener caller(4321);
    std::string program = std::string(ZR_BIN_DIR) + "/zeltor-rendo";
    std::string arg = "4321,1025,3," + (dir_ / "out.xml").string();
    char* argv[] = {program.data(), arg.data(), nullptr};
    test::ScopedEnv env("ZR_MESSAGES", "terminal");
    env.Set("QT_QPA_PLATFORM", "offscreen");
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Next waits up to the given milliseconds for the caller's next notification; 20 s covers the
    // program's start-up.
    EXPECT_EQ(caller.Next(20000), "DISABLE");
    kill(pid, SIGTERM);
    EXPECT_EQ(caller.Next(20000), "ENABLE");
    EXPECT_EQ(caller.Next(5000), "POST 1025 3 1");
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 20000 && ended == 0; waited += 10) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10000);
    }
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after the termination request";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.xml"));
}

// A single argument of four comma-separated fields gives window, message and parameter as numbers,
// and the text after the third comma up to any further comma. Any Invalid result leaves every part
// zero or empty.
TEST(CommandLine, HandOffParts) {
    using app::CommandLineKind;
    struct Case {
        std::vector<std::string> args;
        CommandLineKind kind;
        long long window, message, param;
        std::string text;
    };
    const Case cases[] = {
        {{}, CommandLineKind::None, 0, 0, 0, ""},
        {{"1234,1025,3,/tmp/out.xml"}, CommandLineKind::Caller, 1234, 1025, 3, "/tmp/out.xml"},
        {{"1,2,3,/tmp/a,b.xml"}, CommandLineKind::Caller, 1, 2, 3, "/tmp/a"},  // a comma cuts the text
        {{"1,2,3,"}, CommandLineKind::Caller, 1, 2, 3, ""},
        {{"1,2,3"}, CommandLineKind::Invalid, 0, 0, 0, ""},
        {{"1,two,3,x"}, CommandLineKind::Invalid, 0, 0, 0, ""},
        {{"a", "b"}, CommandLineKind::Invalid, 0, 0, 0, ""},
        {{" +7 ,-2,+0,x"}, CommandLineKind::Caller, 7, -2, 0, "x"},  // blanks around, one sign
        {{"1,+-2,3,x"}, CommandLineKind::Invalid, 0, 0, 0, ""},        // two signs
        {{"++1,2,3,x"}, CommandLineKind::Invalid, 0, 0, 0, ""},
        {{"+,2,3,x"}, CommandLineKind::Invalid, 0, 0, 0, ""},
        {{"1,2,99999999999999999999,x"}, CommandLineKind::Invalid, 0, 0, 0, ""},  // out of range
    };
    // Each case checks all four parts, so an Invalid parse must also leave no partial values
    // behind.
    for (const auto& c : cases) {
        app::CommandLine cl = app::ParseCommandLine(c.args);
        EXPECT_EQ(cl.Kind, c.kind) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(cl.HandOff.Window, c.window);
        EXPECT_EQ(cl.HandOff.Message, c.message);
        EXPECT_EQ(cl.HandOff.Param, c.param);
        EXPECT_EQ(cl.HandOff.Text, c.text);
    }
}
