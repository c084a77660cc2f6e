// The wizard from the keyboard alone, on the demo environment (stand-alone):
// Enter through the pages, and the keyboard back on the wizard after every
// dialog. The second runs off-screen with the rest and, through
// scripts/x11-tests.sh, on a real X server: bare and under a window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "controls/wizard.h"
#include "dialogs/message_box.h"
#include "preview/preview_window.h"
#include "support/files.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;

class WizardKeyboard : public test::WizardDriver {
protected:
    void SetUp() override { Prepare(false); }
    QString Page(TForm1& form) const { return form.Wizard()->CurrentPageName(); }
};

// Enter goes on from page to page, opening the data selection where the focus
// starts on its button; on a focused button it presses that button; a field
// being typed into keeps it; on the last page it is 完了.
TEST_F(WizardKeyboard, EnterGoesThroughThePagesAndPressesTheFocusedButton) {
    const fs::path file = dir_ / "out.xml";
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    Start(form, {[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
    if (HasFatalFailure()) return;
    ASSERT_EQ(Page(form), QStringLiteral("page1"));
    // The page's texts are no stops for the focus: it starts on 次へ.
    EXPECT_EQ(form.focusWidget(), form.Button2);

    // A multi-line field being typed into takes Enter as a new line.
    auto* typed = new QPlainTextEdit(form.Wizard()->Page(QStringLiteral("page1")));
    typed->setGeometry(40, 40, 200, 60);
    typed->show();
    typed->setFocus();
    Press(form, Qt::Key_Return);
    EXPECT_EQ(Page(form), QStringLiteral("page1"));
    EXPECT_EQ(typed->toPlainText(), QStringLiteral("\n"));
    delete typed;
    form.Button2->setFocus();

    Press(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page2"));
    ASSERT_EQ(form.focusWidget(), form.btnDataSentaku);
    // The button shows its focus at once, before any Tab.
    const QImage focused = form.btnDataSentaku->grab().toImage();
    // Enter on the button opens the selection; with a data set chosen the
    // focus is on its facts, where Enter goes on.
    Press(form, Qt::Key_Return);
    EXPECT_EQ(next_, 1u);
    ASSERT_GT(form.listDataInfo->rowCount(), 0);
    EXPECT_EQ(form.focusWidget(), form.listDataInfo);
    EXPECT_TRUE(form.btnDataSentaku->grab().toImage() != focused) << "no focus drawn on the button";
    Press(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page3"));
    Press(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page4"));
    EXPECT_EQ(form.focusWidget(), form.Edit4a);
    form.Edit4a->setText(QString::fromStdString(file.string()));
    Press(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page5"));

    // 戻る focused: Enter goes back, and forward again from 次へ.
    form.Button1->setFocus();
    Press(form, Qt::Key_Return);
    EXPECT_EQ(Page(form), QStringLiteral("page4"));
    form.Button2->setFocus();
    Press(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page5"));

    // ｷｬﾝｾﾙ focused: Enter asks before giving up (answered other than Yes).
    messages_.entries.clear();
    form.btnCancel->setFocus();
    Press(form, Qt::Key_Return);
    EXPECT_TRUE(Told("[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Page(form), QStringLiteral("page5"));

    // On the summary Enter is 完了: the file is written.
    form.Memo5b->setFocus();
    messages_.entries.clear();
    Press(form, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
    EXPECT_EQ(form.ResultCode(), exporter::kCreated) << messages_.All();
    EXPECT_EQ(test::ReadAll(file).rfind("<?xml", 0), 0u);
    poll_.stop();
}

// After each dialog closes the wizard is the active window again with the
// focus on one of its controls, on the control that opened the dialog or the
// one the page gives it, although nothing but the program itself activates
// it: neither this test nor, on a bare X server, a window manager.
class KeyboardComesBack : public WizardKeyboard {
protected:
    // The messages in real message boxes, as the program shows them.
    struct RealBoxes {
        dialogs::QtMessageSink sink;
        platform::MessageSink* previous = platform::SetMessageSink(&sink);
        ~RealBoxes() { platform::SetMessageSink(previous); }
    };

    // Whether the wizard has the keyboard: active, with the focus on one of
    // its controls (the one expected, when named), within a few seconds.
    testing::AssertionResult KeyboardOn(TForm1& form, QWidget* expected = nullptr) {
        const bool back = QTest::qWaitFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return QApplication::activeWindow() == &form && focus && focus->window() == &form &&
                       (!expected || focus == expected);
            },
            5000);
        if (back) return testing::AssertionSuccess();
        const auto name = [](QObject* o) {
            return o ? (o->metaObject()->className() + std::string(" ") + o->objectName().toStdString()) : "none";
        };
        return testing::AssertionFailure() << "active window: " << name(QApplication::activeWindow())
                                           << ", focus: " << name(QApplication::focusWidget())
                                           << ", expected: " << name(expected);
    }
    // A key on the wizard's focused control as the person presses it, once
    // the wizard has the keyboard (it is not activated for it).
    void Key(TForm1& form, Qt::Key key) {
        EXPECT_TRUE(KeyboardOn(form)) << "on page " << Page(form).toStdString();
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, key);
    }
    // Answers, once it has the keyboard, a message box with Esc (its safe
    // answer) and a save dialog with the next file name queued; the preview
    // saves its PDF with Alt+P and is closed with Esc once it has the keyboard
    // back from its save dialog (or, failing that, after a while).
    void AnswerDialogs() {
        QObject::connect(&dialogs_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* focus = QApplication::focusWidget();
            const bool keyboard = modal && modal->isVisible() && focus && focus->window() == modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (!keyboard) return;
                boxes_.push_back(box->text().toStdString());
                QTest::keyClick(focus, Qt::Key_Escape);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!keyboard || focus != name || files_.empty()) return;
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(name, QString::fromStdString(files_.front().string()));
                files_.pop_front();
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto* preview = qobject_cast<preview::TPreviewWindow*>(modal)) {
                if (!pdfAsked_) {
                    if (!keyboard) return;
                    pdfAsked_ = true;
                    QTest::keyClick(focus, Qt::Key_P, Qt::AltModifier);
                    waited_.start();
                } else if (keyboard && QApplication::activeWindow() == preview && fs::exists(pdf_)) {
                    previewBack_ = true;
                    QTest::keyClick(focus, Qt::Key_Escape);
                } else if (waited_.elapsed() > 8000) {
                    preview->reject();
                }
            }
        });
        dialogs_.start(50);
    }

    QTimer dialogs_;
    std::vector<std::string> boxes_;
    std::deque<fs::path> files_;
    fs::path pdf_;  // the preview's PDF, once saved
    bool pdfAsked_ = false;
    bool previewBack_ = false;
    QElapsedTimer waited_;
};

TEST_F(KeyboardComesBack, AfterEveryDialogTheKeyboardIsBackOnTheWizard) {
    RealBoxes boxes;
    const fs::path file = dir_ / "chosen.xml";
    const fs::path pdf = pdf_ = dir_ / "kessan.pdf";
    files_ = {file, pdf};
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    Answer({[](dataselect::TDataSentakuBox* box) { test::ChooseRecord(box, 1); }});
    AnswerDialogs();
    form.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return startup::Env().OperatorCode == 10 && !QApplication::activeModalWidget(); }, 20000));

    // The log-on, at the first show.
    EXPECT_TRUE(KeyboardOn(form, form.Button2));

    // A message box: ｷｬﾝｾﾙ asks, and is answered いいえ.
    form.btnCancel->setFocus();
    Key(form, Qt::Key_Return);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("[キャンセル]ボタンが押されました。"), std::string::npos) << boxes_[0];
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(KeyboardOn(form, form.btnCancel));

    // The data selection, opened from the button the focus starts on.
    form.Button2->setFocus();
    Key(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page2"));
    Key(form, Qt::Key_Return);
    EXPECT_EQ(next_, 1u);
    EXPECT_TRUE(KeyboardOn(form, form.listDataInfo));

    // The file page's save dialog.
    Key(form, Qt::Key_Return);
    Key(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page4"));
    form.BitBtn4a->setFocus();
    Key(form, Qt::Key_Return);
    EXPECT_EQ(form.Edit4a->text().toStdString(), file.string());
    EXPECT_TRUE(KeyboardOn(form, form.BitBtn4a));

    // The preview, and inside it its own save dialog.
    form.Button2->setFocus();
    Key(form, Qt::Key_Return);
    ASSERT_EQ(Page(form), QStringLiteral("page5"));
    ASSERT_TRUE(form.btnPreview->isEnabled());
    form.btnPreview->setFocus();
    Key(form, Qt::Key_Return);
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(previewBack_) << "the preview did not get the keyboard back from its save dialog";
    EXPECT_TRUE(KeyboardOn(form, form.btnPreview));

    EXPECT_EQ(boxes_.size(), 1u) << boxes_.back();
    dialogs_.stop();
    poll_.stop();
    form.close();
}

}  // namespace
}  // namespace zr::app
