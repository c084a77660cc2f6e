#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <memory>

#include "dialogs/base_form.h"
#include "support/message_recorder.h"

using namespace zr;
using dialogs::TBorderStyle;
using dialogs::TBSDI;

namespace {

QRect Work() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A form of a fixed size with one input, kept by the test rather than freed
// when it closes.
std::unique_ptr<TBSDI> MakeForm(TBorderStyle border, QWidget* owner = nullptr, QSize size = {300, 200}) {
    auto form = std::make_unique<TBSDI>(owner, border);
    form->SetManualFree(true);
    form->SizeSave = false;
    form->ProcRireki = false;
    form->DataInfoRefresh = false;
    form->setFixedSize(size);
    return form;
}

}  // namespace

// Mode 1 places the form at a point of the owner's client area and then
// keeps it inside the work area.
TEST(PlaceWindow, ClampsToTheWorkArea) {
    const QRect work = Work();
    QWidget owner;
    owner.setGeometry(work.left(), work.top(), 400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QPoint origin = owner.mapToGlobal(QPoint(0, 0));
    const int right = work.left() + work.width(), bottom = work.top() + work.height();

    struct Case {
        const char* what;
        int x, y;
        QPoint expected;
    };
    const Case cases[] = {
        {"above and left of the screen", -20 - origin.x(), -30 - origin.y(), work.topLeft()},
        {"inside", 40, 50, origin + QPoint(40, 50)},
        {"past the right edge", right, 50, QPoint(right - 300, origin.y() + 50)},
        {"past the bottom edge", 40, bottom, QPoint(origin.x() + 40, bottom - 200)},
        {"past both", right + 500, bottom + 500, QPoint(right - 300, bottom - 200)},
    };
    for (const Case& c : cases) {
        auto form = MakeForm(TBorderStyle::Dialog, &owner);
        form->PlaceWindow(c.x, c.y, 1, 300, 200);
        EXPECT_EQ(form->pos(), c.expected) << c.what;
        EXPECT_FALSE(form->FirstPlacement());
    }
}

// The first placement always centres; later placements keep a position
// inside the work area and move one that is not.
TEST(PlaceWindow, KeepsALaterPositionInsideTheWorkArea) {
    const QRect work = Work();
    auto form = MakeForm(TBorderStyle::Dialog);
    form->move(work.left() + 10, work.top() + 10);
    EXPECT_TRUE(form->FirstPlacement());
    form->PlaceWindow(0, 0, 3, 300, 200);
    const QPoint centre(work.left() + (work.width() - 300) / 2, work.top() + (work.height() - 200) / 2);
    EXPECT_EQ(form->pos(), centre);

    form->move(work.left() + 10, work.top() + 10);
    form->PlaceWindow(0, 0, 3, 300, 200);
    EXPECT_EQ(form->pos(), QPoint(work.left() + 10, work.top() + 10));

    form->move(work.left() - 5, work.top() + 10);
    form->PlaceWindow(0, 0, 3, 300, 200);
    EXPECT_EQ(form->pos(), centre);
}

// A form larger than the work area: a dialog-bordered one keeps its upper
// left corner on the screen, a sizable one has its lower right edges touch
// the work area.
TEST(PlaceWindow, ADialogLargerThanTheWorkAreaKeepsItsCornerOnTheScreen) {
    const QRect work = Work();
    const QSize big(work.width() + 100, work.height() + 60);
    auto dialog = MakeForm(TBorderStyle::Dialog, nullptr, big);
    dialog->PlaceWindow(0, 0, 3, big.width(), big.height());
    EXPECT_EQ(dialog->pos(), work.topLeft());

    auto sizable = MakeForm(TBorderStyle::Sizeable, nullptr, big);
    sizable->PlaceWindow(0, 0, 3, big.width(), big.height());
    EXPECT_EQ(sizable->pos(), work.topLeft() - QPoint(100, 60));
}

TEST(BaseForm, EscClosesADialogFormAndF12ASizableOne) {
    struct Case {
        TBorderStyle border;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] = {
        {TBorderStyle::Dialog, Qt::Key_Escape, Qt::NoModifier, true},
        {TBorderStyle::Dialog, Qt::Key_F12, Qt::NoModifier, false},
        {TBorderStyle::Sizeable, Qt::Key_Escape, Qt::NoModifier, false},
        {TBorderStyle::Sizeable, Qt::Key_F12, Qt::NoModifier, true},
        {TBorderStyle::Dialog, Qt::Key_Escape, Qt::ShiftModifier, false},
        {TBorderStyle::Sizeable, Qt::Key_F12, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        auto form = MakeForm(c.border);
        auto* edit = new QLineEdit(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        edit->setFocus();
        QTest::keyClick(edit, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(!form->isVisible(), c.closes) << int(c.border) << " key " << c.key << " mods " << c.modifiers;
        if (!c.modifiers) {
            EXPECT_EQ(form->LastKeyReleased(), c.key);
        }
        form->close();
    }
    // The release of an ESC pressed elsewhere (the one that closed a message
    // box over the form) leaves the form open.
    auto form = MakeForm(TBorderStyle::Dialog);
    auto* edit = new QLineEdit(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    edit->setFocus();
    QTest::keyRelease(edit, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    form->close();
}

// The hint area follows the focus as the person tabs through the form.
TEST(BaseForm, HintAreaShowsTheLongPartOfTheFocusedControlsHint) {
    auto form = MakeForm(TBorderStyle::Dialog);
    auto* hint = new QLabel(form.get());
    form->SetHintMemo(hint);
    auto* first = new QLineEdit(form.get());
    first->setToolTip(QStringLiteral("コード|担当者のコードを入力します"));
    auto* second = new QLineEdit(form.get());
    second->setToolTip(QStringLiteral("パスワードを入力します"));
    auto* third = new QLineEdit(form.get());
    auto* fourth = new QLineEdit(form.get());
    fourth->setToolTip(QStringLiteral("a|b|c"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    first->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(hint->text(), QStringLiteral("担当者のコードを入力します"));
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(hint->text(), QStringLiteral("パスワードを入力します"));
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(third->hasFocus());
    EXPECT_EQ(hint->text(), QString());
    QTest::keyClick(third, Qt::Key_Tab);
    ASSERT_TRUE(fourth->hasFocus());
    EXPECT_EQ(hint->text(), QStringLiteral("b|c"));
    form->close();
}

TEST(BaseForm, FreedWhenClosedUnlessManualFree) {
    QPointer<TBSDI> freed = new TBSDI(nullptr, TBorderStyle::Dialog);
    freed->show();
    freed->accept();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());

    // Watched through a guarded pointer: a form freed against its manual-free
    // setting fails the test instead of crashing it.
    auto kept = MakeForm(TBorderStyle::Dialog);
    const QPointer<TBSDI> watch = kept.get();
    kept->show();
    kept->accept();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (watch.isNull()) {
        (void)kept.release();  // already gone: not to be freed twice
        FAIL() << "a manual-free form was freed when it closed";
    }
    EXPECT_FALSE(kept->isVisible());  // still there to be asked
}

TEST(BaseForm, AFormThatFailedToInitialiseSaysSoAndCloses) {
    test::MessageRecorder recorder(platform::MsgResult::Yes);
    auto form = MakeForm(TBorderStyle::Dialog);
    form->setWindowTitle(QStringLiteral("データ選択"));
    form->SetInitFailed(true);
    form->show();
    QTest::qWait(20);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Error);
    EXPECT_EQ(recorder.entries[0].buttons, platform::MsgButtons::Yes);
    EXPECT_EQ(recorder.entries[0].text, "データ選択画面の初期化に失敗しました。\r処理を終了します。");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}
