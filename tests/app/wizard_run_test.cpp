// The whole wizard from the log-on to 完了, from the keyboard, on the demo
// data sets of every income kind: the file it writes is the file the
// command-line export writes for the same data set and options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "controls/wizard.h"
#include "db/firebird.h"
#include "platform/ini.h"
#include "support/embedded.h"
#include "support/files.h"
#include "caller_listener.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;

using test::Quote;
using test::ReadAll;

struct RunCase {
    const char* name;
    int record;
    int incomeKind;  // 2 chooses other income on the options page; 0 keeps the data set's
    bool breakdowns;
    bool clientServer;
    bool caller;  // started by a caller program: no file page
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class WizardAndTool : public test::WizardDriver {
protected:
    // The command-line export of a data set with the options given (income
    // kind 0: the data set's own), through the test server when there is one.
    int RunTool(int record, int incomeKind, bool breakdowns, const fs::path& output) {
        std::ofstream(dir_ / "password", std::ios::binary) << "demo\n";
        std::string cmd = Quote(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export") + " --operator 10 --password-stdin" +
                          " --record " + std::to_string(record) + " --output " + Quote(output.string());
        if (server_) cmd += " --server " + server_->Host;
        if (incomeKind) cmd += " --income-kind " + std::to_string(incomeKind);
        if (breakdowns) cmd += " --breakdowns";
        cmd += " <" + Quote((dir_ / "password").string()) + " >/dev/null 2>" + Quote((dir_ / "tool.err").string());
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // Tab moves the focus on, as a person would, until it reaches the control.
    static bool TabTo(TForm1& form, QWidget* target) {
        for (int i = 0; i < 40 && form.focusWidget() != target; ++i) Press(form, Qt::Key_Tab);
        return form.focusWidget() == target;
    }
};

class WizardRun : public WizardAndTool, public testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override { Prepare(GetParam().clientServer); }

    // The command-line export of the same data set and options.
    int RunTool(const fs::path& output) {
        const RunCase& c = GetParam();
        return WizardAndTool::RunTool(c.record, c.incomeKind, c.breakdowns, output);
    }
};

TEST_P(WizardRun, TheFileIsTheCommandLineExportsFile) {
    const RunCase& c = GetParam();
    const fs::path toolFile = dir_ / "tool" / "out.xml";
    const fs::path wizardFile = dir_ / "wizard" / "out.xml";
    fs::create_directories(toolFile.parent_path());
    fs::create_directories(wizardFile.parent_path());
    ASSERT_EQ(RunTool(toolFile), 0) << ReadAll(dir_ / "tool.err");

    test::CallerListener caller(4711);
    std::vector<std::string> args;
    // A caller passes its launch function (3 here), which the file names.
    if (c.caller) args.push_back("4711,1025,3," + wizardFile.string());
    QString summary;
    {
        TForm1 form(args);
        ASSERT_TRUE(form.Created() && form.Initialize());
        Start(form, {[&](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, c.record); }});
        if (HasFatalFailure()) return;
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.focusWidget(), form.btnDataSentaku);
        Press(form, Qt::Key_Space);
        ASSERT_EQ(form.listDataInfo->rowCount(), 4);
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page3"));

        if (c.incomeKind == 2) {
            ASSERT_TRUE(TabTo(form, form.RadioButton3c));
            Press(form, Qt::Key_Right);
            EXPECT_TRUE(form.RadioButton3d->isChecked());
        }
        if (c.breakdowns) {
            ASSERT_TRUE(TabTo(form, form.checkSinkokuUtiwake));
            Press(form, Qt::Key_Space);
            EXPECT_TRUE(form.checkSinkokuUtiwake->isChecked());
        }
        Press(form, Qt::Key_N, Qt::AltModifier);
        if (!c.caller) {
            ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page4"));
            ASSERT_TRUE(TabTo(form, form.Edit4a));
            QTest::keyClick(form.Edit4a, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(form.Edit4a, QString::fromStdString(wizardFile.string()));
            Press(form, Qt::Key_N, Qt::AltModifier);
        }
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page5"));
        EXPECT_EQ(form.Button2->text(), QStringLiteral("完了(&F)"));
        summary = form.Memo5b->toPlainText();
        messages_.entries.clear();
        Press(form, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
        EXPECT_EQ(form.ResultCode(), exporter::kCreated);
        poll_.stop();
    }
    EXPECT_EQ(Told("中間ファイルが作成されました。"), !c.caller);
    EXPECT_EQ(summary.contains(QStringLiteral("【中間ﾌｧｲﾙ】")), !c.caller) << summary.toStdString();
    std::string expected = ReadAll(toolFile);
    ASSERT_FALSE(expected.empty());
    if (c.caller) {
        const std::string line = "<FUNCTIONID>1</FUNCTIONID>";
        const std::size_t at = expected.find(line);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, line.size(), "<FUNCTIONID>3</FUNCTIONID>");
    }
    EXPECT_TRUE(ReadAll(wizardFile) == expected) << "the wizard's file differs from the command line's";
    if (c.caller) {
        EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 3 0"}));
        return;
    }
    // The next start proposes the file written last.
    TForm1 again({});
    ASSERT_TRUE(again.Created());
    EXPECT_EQ(again.Edit4a->text().toStdString(), wizardFile.string());
}

class WizardReview : public WizardAndTool {
protected:
    void SetUp() override { Prepare(false); }

    // From the log-on to the last page for demo record 1 with the file given,
    // the options as they are offered.
    void ToTheLastPage(TForm1& form, const fs::path& file) {
        Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
        if (HasFatalFailure()) return;
        Press(form, Qt::Key_N, Qt::AltModifier);
        Press(form, Qt::Key_Space);
        Press(form, Qt::Key_N, Qt::AltModifier);
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page4"));
        form.Edit4a->setText(QString::fromStdString(file.string()));
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page5"));
    }
    // A sale of a million yen booked on another workstation.
    void BookASale() {
        db::Attachment att;
        att.Connect(test::Embedded(fs::path(Folder(1)) / "ACCDAT.FDB"));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement(tr, "UPDATE SIWAKE SET KINGAKU = KINGAKU + 1000000 WHERE REC = (SELECT MIN(REC) FROM SIWAKE)")
            .Execute();
        tr.Commit();
    }
    void Finish(TForm1& form) {
        Press(form, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
        EXPECT_EQ(form.ResultCode(), exporter::kCreated);
        poll_.stop();
    }
};

// 完了 writes the statement the last page reviewed: a booking saved while the
// page was open does not reach the file.
TEST_F(WizardReview, TheFileHoldsTheFiguresOfTheLastPage) {
    const fs::path reviewed = dir_ / "reviewed.xml";
    ASSERT_EQ(RunTool(1, 0, false, reviewed), 0) << ReadAll(dir_ / "tool.err");
    const fs::path file = dir_ / "wizard.xml";
    {
        TForm1 form({});
        ASSERT_TRUE(form.Created() && form.Initialize());
        ToTheLastPage(form, file);
        if (HasFatalFailure()) return;
        BookASale();
        Finish(form);
    }
    EXPECT_TRUE(ReadAll(file) == ReadAll(reviewed)) << "the file holds figures nobody reviewed";
    const fs::path now = dir_ / "now.xml";
    ASSERT_EQ(RunTool(1, 0, false, now), 0) << ReadAll(dir_ / "tool.err");
    EXPECT_FALSE(ReadAll(now) == ReadAll(reviewed)) << "the booking changes the statement";
}

// Going back drops the statement staged; the last page reached again stages
// it afresh, with the income kind now chosen and the booking saved meanwhile.
TEST_F(WizardReview, GoingBackAndChangingTheIncomeKindStagesAfresh) {
    const fs::path file = dir_ / "wizard.xml";
    {
        TForm1 form({});
        ASSERT_TRUE(form.Created() && form.Initialize());
        ToTheLastPage(form, file);
        if (HasFatalFailure()) return;
        BookASale();
        Press(form, Qt::Key_B, Qt::AltModifier);
        Press(form, Qt::Key_B, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page3"));
        ASSERT_TRUE(TabTo(form, form.RadioButton3c));
        Press(form, Qt::Key_Right);
        ASSERT_TRUE(form.RadioButton3d->isChecked());
        Press(form, Qt::Key_N, Qt::AltModifier);
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page5"));
        Finish(form);
    }
    const fs::path tool = dir_ / "tool.xml";
    ASSERT_EQ(RunTool(1, 2, false, tool), 0) << ReadAll(dir_ / "tool.err");
    EXPECT_TRUE(ReadAll(file) == ReadAll(tool)) << "the file is the statement of the choice made last, read afresh";
}

class WizardCallerFile : public test::WizardDriver {};

// A caller's file goes through the file page's checks although the page is
// skipped: a file of the office ends the run after the log-on as failed, with
// the reason, and stays as it was.
TEST_F(WizardCallerFile, AFileOfTheOfficeEndsTheRunAsFailed) {
    Prepare(false);
    const fs::path registry = dir_ / "registry.ini";
    const std::string before = ReadAll(registry);
    test::CallerListener caller(4711);
    {
        TForm1 form({"4711,1025,3," + registry.string()});
        ASSERT_TRUE(form.Created() && form.Initialize());
        Answer({});
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logons_ == 1 && !form.isVisible(); }, 20000));
        poll_.stop();
        EXPECT_EQ(form.ResultCode(), exporter::kFailed);
    }
    EXPECT_TRUE(Told("中間ﾌｧｲﾙに指定された(" + registry.string() + ")は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。"))
        << messages_.All();
    EXPECT_TRUE(ReadAll(registry) == before);
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 3 2"}));
}

INSTANTIATE_TEST_SUITE_P(
    DemoDataSets, WizardRun,
    testing::Values(RunCase{"Business", 1, 0, false, false, false},
                    RunCase{"OtherIncomeWithBreakdowns", 1, 2, true, false, false},
                    RunCase{"RealEstateWithBreakdowns", 3, 0, true, false, false},
                    RunCase{"Agriculture", 4, 0, false, false, false},
                    RunCase{"AgricultureWithBreakdownsOnTheServer", 4, 0, true, true, false},
                    RunCase{"MidYearClinicForACaller", 6, 0, true, false, true}),
    [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zr::app
