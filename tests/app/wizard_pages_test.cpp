// The options and file pages of the wizard and a failed run, driven as a
// person would on the demo environment (stand-alone).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "controls/progress_dialog.h"
#include "controls/wizard.h"
#include "db/firebird.h"
#include "platform/codec.h"
#include "preview/findings_view.h"
#include "preview/preview_window.h"
#include "support/embedded.h"
#include "support/files.h"
#include "support/pdf.h"
#include "support/preview_sheets.h"
#include "caller_listener.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;

class WizardPages : public test::WizardDriver {
protected:
    void SetUp() override { Prepare(false); }

    // Page 2 with the data set of the record chosen, then Next.
    void ChooseAndGoOn(TForm1& form) {
        if (form.Wizard()->CurrentPageName() == QStringLiteral("page1")) Press(form, Qt::Key_N, Qt::AltModifier);
        form.btnDataSentaku->setFocus();
        Press(form, Qt::Key_Space);
        Press(form, Qt::Key_N, Qt::AltModifier);
    }
    QString Page(TForm1& form) const { return form.Wizard()->CurrentPageName(); }
};

// The options page shows what the income kind offers, where it belongs; going
// back and choosing a data set of another kind lays it out anew.
TEST_F(WizardPages, TheOptionsPageFollowsTheIncomeKind) {
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); },
                 [](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 4); }});
    if (HasFatalFailure()) return;
    ChooseAndGoOn(form);
    ASSERT_EQ(Page(form), QStringLiteral("page3"));
    EXPECT_EQ(form.Label3a->text(), QStringLiteral("連動情報を指定してください。"));
    EXPECT_TRUE(form.GroupBox3a->isHidden());
    EXPECT_FALSE(form.GroupBox3c->isHidden());
    EXPECT_EQ(form.GroupBox3c->pos(), QPoint(40, 64));
    EXPECT_EQ(form.GroupBox3b->pos(), QPoint(40, 152));
    EXPECT_FALSE(form.GroupBox3b->isEnabled());
    EXPECT_FALSE(form.RadioButton3a->isEnabled());
    EXPECT_TRUE(form.RadioButton3c->isChecked());
    EXPECT_EQ(form.GroupSyotokuRendo->pos(), QPoint(40, 240));
    EXPECT_EQ(form.checkSinkokuUtiwake->text(), QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));

    Press(form, Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(Page(form), QStringLiteral("page2"));
    form.btnDataSentaku->setFocus();
    Press(form, Qt::Key_Space);
    Press(form, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(Page(form), QStringLiteral("page3"));
    EXPECT_TRUE(form.GroupBox3c->isHidden());
    EXPECT_EQ(form.GroupBox3b->pos(), QPoint(40, 64));
    EXPECT_EQ(form.GroupSyotokuRendo->pos(), QPoint(40, 152));
    EXPECT_EQ(form.checkSinkokuUtiwake->text(), QStringLiteral("「収入金額の内訳」を始めとした情報を含める"));
    EXPECT_EQ(form.Descriptor()->SyotokuSyurui, 4);
    poll_.stop();
    form.close();
}

// The file page refuses what cannot become the file and stays; a good name
// leads to the summary.
TEST_F(WizardPages, TheFilePageRefusesWhatCannotBeWritten) {
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 3); }});
    if (HasFatalFailure()) return;
    ChooseAndGoOn(form);
    Press(form, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(Page(form), QStringLiteral("page4"));
    const fs::path readOnly = dir_ / "read-only.xml";
    std::ofstream(readOnly) << "x";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const struct {
        std::string name, message;
    } refused[] = {
        {"", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {root_.Datasets[2].Database.string(), "は財務ﾃﾞｰﾀﾍﾞｰｽです。\r別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {(root_.Datasets[2].Folder / "out.xml").string(), "は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。"},
        {(dir_ / "home").string(), "中間ﾌｧｲﾙに指定された(" + (dir_ / "home").string() + ")はﾌｧｲﾙではありません。"},
        {readOnly.string(), "は読み取り専用です。"},
        {(dir_ / "out").string() + "/", "中間ﾌｧｲﾙが指定されていません。"},
        {"/out.xml", "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {(dir_ / "missing" / "out.xml").string(), "にﾌｧｲﾙを作成できません。"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        messages_.entries.clear();
        form.Edit4a->setText(QString::fromStdString(r.name));
        Press(form, Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(Page(form), QStringLiteral("page4"));
        EXPECT_TRUE(Told(r.message));
        EXPECT_EQ(form.Button2->text(), QStringLiteral("次へ(&N) >"));
    }
    // "参照" proposes the file in the field when it exists and puts the
    // chosen name back into the field, with the extension added.
    const fs::path existing = dir_ / "last.xml";
    std::ofstream(existing) << "x";
    form.Edit4a->setText(QString::fromStdString(existing.string()));
    QString title, proposed, suffix;
    QStringList filters;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        answer.stop();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(QString::fromStdString((dir_ / "chosen").string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start(20);
    form.BitBtn4a->setFocus();
    Press(form, Qt::Key_Space);
    EXPECT_EQ(title, QStringLiteral("中間ﾌｧｲﾙの指定"));
    EXPECT_EQ(filters.value(0), QStringLiteral("中間ﾌｧｲﾙ (*.xml *.XML)"));
    EXPECT_EQ(suffix, QStringLiteral("xml"));
    EXPECT_EQ(proposed.toStdString(), existing.string());
    EXPECT_EQ(form.Edit4a->text().toStdString(), (dir_ / "chosen.xml").string());

    Press(form, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(Page(form), QStringLiteral("page5"));
    EXPECT_EQ(form.Descriptor()->ExportFile, dir_ / "chosen.xml");
    poll_.stop();
    form.close();
}

// A run that fails shows why and that the file was not made, leaves the
// earlier file as it was, and hands the caller the failure. The window stays
// painted under the turning progress dialog meanwhile.
TEST_F(WizardPages, AFailedRunKeepsThePreviousFileAndReportsTheFailure) {
    const fs::path file = dir_ / "out.xml";
    std::ofstream(file, std::ios::binary) << "previous";
    test::CallerListener caller(5150);
    bool progressShown = false, ownerDisabled = false;
    {
        // Launch function 5 is a caller this product does not serve.
        TForm1 form({"5150,1025,5," + file.string()});
        ASSERT_TRUE(form.Created() && form.Initialize());
        Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
        if (HasFatalFailure()) return;
        ChooseAndGoOn(form);
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(Page(form), QStringLiteral("page5"));
        // The probe's timer runs only while the window thread keeps serving
        // events, which is what keeps the window painted and the animation
        // turning; the progress dialog exists only while the file is written.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<controls::TxProgressForm*>(w); p && p->isVisible()) {
                    progressShown = p->windowTitle() == QStringLiteral("連動データの作成中");
                    ownerDisabled = !form.isEnabled();
                }
        });
        probe.start(5);
        messages_.entries.clear();
        Press(form, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
        EXPECT_EQ(form.ResultCode(), exporter::kFailed);
        poll_.stop();
    }
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(ownerDisabled);
    ASSERT_EQ(messages_.entries.size(), 2u);
    EXPECT_EQ(messages_.entries[0].text, "業務Prefixが条件に加えられていません。\rSetBasicNode(BASICﾉｰﾄﾞを作成)\r");
    EXPECT_EQ(messages_.entries[1].text, "中間ファイルの作成に失敗しました。\r");
    EXPECT_EQ(ReadAll(file), "previous");
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 5 2"}));
}

// The last page lists what the statement check found under the summary and
// opens the statement's preview, which is saved as a PDF from the keyboard;
// the file is written all the same when the person goes on.
TEST_F(WizardPages, TheLastPageListsTheFindingsAndOpensThePreview) {
    // A spare expense account renamed beyond the width of its line.
    {
        db::Attachment att;
        att.Connect(test::Embedded(fs::path(Folder(1)) / "ACCDAT.FDB"));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement(tr, platform::Utf8ToSjis("UPDATE KAMOKUMST SET KNAME = '製造設備保守点検及び技能研修費' "
                                               "WHERE KCODE = '618'"))
            .Execute();
        tr.Commit();
    }
    const fs::path file = dir_ / "out.xml";
    const fs::path pdf = dir_ / "kessan.pdf";
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
    if (HasFatalFailure()) return;
    ChooseAndGoOn(form);
    Press(form, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(Page(form), QStringLiteral("page4"));
    form.Edit4a->setText(QString::fromStdString(file.string()));
    Press(form, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(Page(form), QStringLiteral("page5"));

    auto* findings = form.findChild<preview::TFindingsView*>(QStringLiteral("FindingsList"));
    ASSERT_TRUE(findings);
    ASSERT_EQ(findings->count(), 1);
    EXPECT_TRUE(findings->item(0)->text().contains(QStringLiteral("製造設備保守点検及び技能研修費")))
        << findings->item(0)->text().toStdString();
    EXPECT_TRUE(form.btnPreview->isEnabled());

    // Alt+V opens the preview; in it Alt+P saves the PDF through the save
    // dialog, answered from the keyboard, and Esc closes it.
    std::string pages;
    exporter::TStatementPreview shown;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name || QApplication::focusWidget() != name) return;
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QString::fromStdString(pdf.string()));
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* window = qobject_cast<preview::TPreviewWindow*>(modal)) {
            if (pages.empty()) {
                if (!window->isActiveWindow() || !QApplication::focusWidget()) return;
                auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PreviewTabs"));
                for (int i = 0; tabs && i < tabs->count(); ++i) pages += tabs->tabText(i).toStdString() + "|";
                if (const char* shots = std::getenv("ZR_SCREENSHOT_DIR")) {
                    // The picture shows the profit and loss, after the basic facts.
                    if (tabs) tabs->setCurrentIndex(1);
                    window->grab().save(QString::fromUtf8(shots) + QStringLiteral("/preview-window.png"));
                    if (tabs) tabs->setCurrentIndex(0);
                }
                shown = window->Preview();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
            } else if (fs::exists(pdf)) {
                drive.stop();
                // The off-screen platform does not give the window back its
                // activation when the save dialog closes, as a desktop does.
                window->activateWindow();
                QTest::keyClick(window, Qt::Key_Escape);
            }
        }
    });
    drive.start(50);
    Press(form, Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drive.isActive() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_NE(pages.find("損益計算書|"), std::string::npos) << pages;
    EXPECT_NE(pages.find("貸借対照表|"), std::string::npos) << pages;
    EXPECT_NE(pages.find("減価償却費の計算|"), std::string::npos) << pages;
    const std::string written = ReadAll(pdf);
    EXPECT_TRUE(test::CompletePdf(written));
    // Read back: every page of the statement shown, on sheets of its own.
    ASSERT_GE(shown.Pages.size(), 6u);
    EXPECT_GE(test::PdfPageCount(written), int(shown.Pages.size()));
    for (const std::string& miss : test::PreviewMissingFromPdf(shown, pdf)) ADD_FAILURE() << miss;

    // The finding does not stop the export.
    messages_.entries.clear();
    Press(form, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
    EXPECT_EQ(form.ResultCode(), exporter::kCreated);
    EXPECT_EQ(ReadAll(file).rfind("<?xml", 0), 0u);
    EXPECT_TRUE(Told("中間ファイルが作成されました。"));
    poll_.stop();
}

}  // namespace
}  // namespace zr::app
