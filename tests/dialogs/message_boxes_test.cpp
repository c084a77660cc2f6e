/*
 * Drives the message boxes and the input box through keyboard and mouse as a person would, then
 * checks the value each blocking call returns. WhenModal queues a callback before the call that
 * opens a modal box; that box's own event loop runs the callback, which finds the active modal
 * widget, inspects it and answers it. Child looks up named controls and VisibleButtons counts only
 * the buttons that are shown. MessageRecorder captures the follow-up messages the input box raises
 * when a required answer is missing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/message_boxes.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

using namespace zr;
using namespace zr::dialogs;

namespace {

// Drives the modal box that the next exec() opens, as a person at the
// keyboard would; the box is handed over once it is active.
void WhenModal(std::function<void(QWidget*)> drive) {
    // A zero-delay timer fires only once an event loop runs, which here is the exec() of the next
    // box, so WhenModal has to be called before the call that opens the box.
    QTimer::singleShot(0, [drive] {
        QWidget* box = QApplication::activeModalWidget();
        // With no modal box the failure is recorded and nothing is driven.
        if (!box) {
            ADD_FAILURE() << "no modal box";
            return;
        }
        // Waits for activation so that key events reach the focused control; on a timeout it
        // records a failure but still drives the box so that it can close.
        if (!QTest::qWaitForWindowActive(box)) ADD_FAILURE() << "box not active";
        drive(box);
    });
}

// Returns nullptr after recording a failure, so callers assert on the result before they use it.
template <class T>
T* Child(QWidget* box, const char* name) {
    T* w = box->findChild<T*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no " << name;
    return w;
}

// Types text as an input method delivers it, one character a key event.
void Type(QWidget* w, const QString& text) {
    // Sends Key_unknown carrying the character as text, so the widget sees text input and no key
    // code.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QList<QPushButton*> VisibleButtons(QWidget* box) {
    QList<QPushButton*> shown;
    // The box also holds hidden buttons, so only the visible ones count.
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->isVisible()) shown << b;
    return shown;
}

}  // namespace

TEST(MessageBox, KindOneShowsOneOkAndIsShorterWithoutDetails) {
    test::TempDir log;
    platform::SetMessageLogFolder(log.Path());
    int heightWith = 0, heightWithout = 0;
    for (bool details : {true, false}) {
        TMessageRec rec;
        PrepareMessageRec(rec);
        rec.Kind = 1;
        rec.Caption = QStringLiteral("確認");
        rec.Message = QStringLiteral("データを更新しました。");
        if (details) rec.Details = {QStringLiteral("科目 12 件"), QStringLiteral("仕訳 340 件")};
        WhenModal([&](QWidget* box) {
            QList<QPushButton*> shown = VisibleButtons(box);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0]->text(), QStringLiteral("OK"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("確認"));
            EXPECT_EQ(Child<QWidget>(box, "memDetail")->isVisible(), details);
            (details ? heightWith : heightWithout) = box->height();
            // Return on the focused OK button answers and closes the box.
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
        EXPECT_EQ(ShowMessageBox(rec), kResultOk);
    }
    EXPECT_EQ(heightWith, 267);
    EXPECT_LT(heightWithout, heightWith);
    // What the box said is in the message log like every other message.
    const std::string logged = platform::ReadFileBytes(log / "messages.log");
    // In the log the message and each detail line are joined by a literal backslash-r, which the
    // C++ string escapes as "\\r".
    EXPECT_NE(logged.find("データを更新しました。\\r科目 12 件\\r仕訳 340 件"), std::string::npos) << logged;
    platform::SetMessageLogFolder({});
}

TEST(MessageBox, EscAnswersOkForKindOneAndCancelOtherwise) {
    for (int kind : {0, 1, 3}) {
        TMessageRec rec;
        rec.Kind = kind;
        rec.Message = QStringLiteral("続けますか？");
        WhenModal([](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Escape); });
        // The third argument is true for every kind, yet Escape still gives Cancel for kinds 0 and
        // 3.
        EXPECT_EQ(ShowMessageBox(rec, nullptr, true), kind == 1 ? kResultOk : kResultCancel) << kind;
    }
}

// The default focus decides what Enter answers.
TEST(MessageBox, EnterAnswersTheFocusedButton) {
    for (bool defaultOk : {true, false}) {
        TMessageRec rec;
        rec.Message = QStringLiteral("削除しますか？");
        WhenModal([](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Return); });
        // The third argument chooses which button starts with the focus.
        EXPECT_EQ(ShowMessageBox(rec, nullptr, defaultOk), defaultOk ? kResultOk : kResultCancel);
    }
}

TEST(MessageBox, AgreementEnablesOkOnlyWhileAgreeIsTicked) {
    TMessageRec rec;
    PrepareMessageRec(rec);
    rec.Kind = 2;
    rec.Message = QStringLiteral("利用条件に同意してください。");
    WhenModal([](QWidget* box) {
        auto* ok = Child<QPushButton>(box, "btnOK");
        auto* agree = Child<QCheckBox>(box, "chkAgree");
        ASSERT_TRUE(ok && agree);
        EXPECT_TRUE(agree->isVisible());
        EXPECT_FALSE(ok->isEnabled());
        // Shift+Tab from Cancel reaches OK only when it is enabled: the
        // check box comes first.
        QTest::keyClick(box->focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(box->focusWidget(), agree);
        // Three presses tick, untick and tick again, so the box ends ticked with OK enabled.
        QTest::keyClick(agree, Qt::Key_Space);
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(agree, Qt::Key_Space);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClick(agree, Qt::Key_Space);
        // With OK now enabled, Tab from the check box lands on it.
        QTest::keyClick(agree, Qt::Key_Tab);
        ASSERT_EQ(box->focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox(rec), kResultOk);
}

TEST(MessageBox2, CaptionByTypeWidthFitsTheWidestLineAndButtonsAreCentred) {
    const char* captions[] = {"警告", "エラー", "情報", "確認"};
    for (int type = 0; type < 4; ++type) {
        TMessage2InfoRec rec;
        // The type indexes the captions array: 0 gives the first caption, 3 the last.
        PrepareMessage2(rec, type);
        rec.Lines[0].Text = QStringLiteral("短い行");
        // 120 copies of one full-width character make the widest line.
        rec.Lines[2].Text = QString(120, QChar(0x3042));  // far wider than 500 pixels
        rec.Lines[2].Color = Qt::red;
        rec.Agree = true;
        WhenModal([&](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(captions[type]));
            auto* wide = Child<QWidget>(box, "lblLine3");
            ASSERT_TRUE(wide);
            // Labels are numbered from 1, so Lines[2] becomes lblLine3, and the empty Lines[1]
            // gets no label at all.
            EXPECT_EQ(box->findChild<QWidget*>(QStringLiteral("lblLine2")), nullptr);  // empty lines are left out
            // The box is at least as wide as the widest line plus 30 pixels.
            EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(rec.Lines[2].Text) + 30);
            QList<QPushButton*> shown = VisibleButtons(box);
            ASSERT_EQ(shown.size(), type == 3 ? 2 : 1);
            const int left = shown.front()->geometry().left();
            const int right = shown.back()->geometry().right();
            // geometry().right() is inclusive, so the right margin is width - 1 - right; the two
            // margins may differ by one pixel.
            EXPECT_LE(std::abs(left - (box->width() - 1 - right)), 1);
            QTest::keyClick(box->focusWidget(), Qt::Key_Backtab);
            ASSERT_EQ(box->focusWidget()->objectName(), QStringLiteral("chkAgree"));
            QTest::keyClick(box->focusWidget(), Qt::Key_Space);
            // Escape answers Cancel for type 3, the only type with two buttons, and OK for the
            // other types.
            QTest::keyClick(box->focusWidget(), Qt::Key_Escape);
        });
        const int result = ShowMessage2(rec);
        EXPECT_EQ(result, type == 3 ? kResultCancel : kResultOk) << type;
    }
}

TEST(MessageBox2, ShortMessageIsAtLeast500PixelsWideAndRecordsAgree) {
    TMessage2InfoRec rec;
    PrepareMessage2(rec, 3);
    rec.Lines[0].Text = QStringLiteral("続けますか？");
    rec.Agree = true;
    WhenModal([](QWidget* box) {
        // 530 is 500 plus the 30 pixels of margin checked in the test above.
        EXPECT_GE(box->width(), 530);
        auto* agree = Child<QCheckBox>(box, "chkAgree");
        ASSERT_TRUE(agree);
        // Clicks near the left edge of the check box, where its indicator sits.
        QTest::mouseClick(agree, Qt::LeftButton, {}, QPoint(6, agree->height() / 2));
        QTest::mouseClick(Child<QPushButton>(box, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessage2(rec), kResultOk);
    // ShowMessage2 writes the state of the check box back into rec.
    EXPECT_TRUE(rec.AgreeResult);
}

TEST(InputDlgBox, RequiredInputKeepsTheBoxOpenOnAFullWidthBlank) {
    test::MessageRecorder recorder;
    TInputDlgBox box;
    box.Caption = QStringLiteral("担当者名");
    box.Prompt = QStringLiteral("担当者名を入力して下さい。");
    box.Required = true;
    box.Hint = QStringLiteral("名前|担当者の名前（全角10文字まで）");
    box.MaxLength = 20;
    bool stayedOpen = false;
    WhenModal([&](QWidget* w) {
        auto* edit = Child<QLineEdit>(w, "edtInput");
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(Child<QLabel>(w, "lblHint")->text(), QStringLiteral("担当者の名前（全角10文字まで）"));
        // A single full-width space is refused by Return as empty input; an information message is
        // shown and the box stays open.
        Type(edit, QStringLiteral("　"));
        EXPECT_EQ(edit->text(), QStringLiteral("　"));
        QTest::keyClick(edit, Qt::Key_Return);
        stayedOpen = w->isVisible();
        // Twenty bytes take ten full-width characters and no more.
        edit->clear();
        // MaxLength counts bytes and a full-width character takes two, so of the 12 characters
        // typed only 10 are kept.
        Type(edit, QString(12, QChar(0x5C71)));
        EXPECT_EQ(edit->text(), QString(10, QChar(0x5C71)));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(box.Execute(), kResultOk);
    EXPECT_TRUE(stayedOpen);
    // Only the blank attempt raised a message; the second Return was accepted.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Information);
    EXPECT_EQ(recorder.entries[0].text, "入力してから[OK]ボタンを押して下さい。");
    EXPECT_EQ(box.Text, QString(10, QChar(0x5C71)));
}

TEST(InputDlgBox, RequiredListAsksToChooseAndEscCancels) {
    test::MessageRecorder recorder;
    TInputDlgBox box;
    // InputKind 2 shows the combo box in place of the line edit.
    box.InputKind = 2;
    box.Items = {QStringLiteral("本店"), QStringLiteral("支店")};
    box.Required = true;
    WhenModal([](QWidget* w) {
        auto* list = Child<QComboBox>(w, "cmbInput");
        ASSERT_TRUE(list);
        EXPECT_FALSE(Child<QLineEdit>(w, "edtInput")->isVisible());
        // Pressing OK without a choice keeps the box open and records the choose-or-enter message.
        QTest::keyClick(Child<QPushButton>(w, "btnOK"), Qt::Key_Space);
        EXPECT_TRUE(w->isVisible());
        QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
    });
    // Escape after the refusal still answers Cancel.
    EXPECT_EQ(box.Execute(), kResultCancel);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].text, "入力または選択してから[OK]ボタンを押して下さい。");
}

TEST(InputDlgBox, PasswordIsHiddenUntilAskedToShowItInClear) {
    TInputDlgBox box;
    box.InputKind = 1;
    WhenModal([](QWidget* w) {
        auto* edit = Child<QLineEdit>(w, "edtInput");
        auto* clear = Child<QCheckBox>(w, "chkShowPassword");
        ASSERT_TRUE(edit && clear);
        QTest::keyClicks(edit, QStringLiteral("demo"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // The tab order runs from the edit to the show-password check box.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_EQ(w->focusWidget(), clear);
        QTest::keyClick(clear, Qt::Key_Space);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        // Return on the check box answers OK. Text keeps what was typed whatever the echo mode.
        QTest::keyClick(clear, Qt::Key_Return);
    });
    EXPECT_EQ(box.Execute(), kResultOk);
    EXPECT_EQ(box.Text, QStringLiteral("demo"));
}
