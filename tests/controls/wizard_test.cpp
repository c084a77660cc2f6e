#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "controls/wizard.h"

using zr::controls::TxWizard;

namespace {

const QString kNext = QStringLiteral("次へ(&N) >");
const QString kFinish = QStringLiteral("完了(&F)");
const QString kBack = QStringLiteral("< 戻る(&B)");

// A wizard with its buttons on a shown window, recording what it tells its owner.
struct WizardHost {
    QWidget window;
    TxWizard* wizard = new TxWizard(&window);
    QPushButton* back = new QPushButton(&window);
    QPushButton* next = new QPushButton(&window);
    std::vector<bool> asked;  // finalPage of every OnNextClicking
    std::vector<bool> told;   // finalPage of every OnNextClick
    int backClicks = 0;
    bool allow = true;

    explicit WizardHost(int pages) {
        for (int i = 1; i <= pages; ++i) wizard->AddPage(QStringLiteral("page%1").arg(i));
        wizard->SetButtons(back, next);
        wizard->OnNextClicking = [this](bool finalPage, bool& a) {
            asked.push_back(finalPage);
            a = allow;
        };
        wizard->OnNextClick = [this](bool finalPage) { told.push_back(finalPage); };
        wizard->OnBackClick = [this] { ++backClicks; };
        wizard->SetFirstPage();
        window.show();
    }
    void ClickNext() { QTest::mouseClick(next, Qt::LeftButton); }
    void ClickBack() { QTest::mouseClick(back, Qt::LeftButton); }
    bool BackShown() const { return back->isVisibleTo(&window); }
};

}  // namespace

// Forward through every page and back again: the captions, the back button and
// what the owner is told at each step.
TEST(TxWizard, WalksThroughThePagesAndBack) {
    WizardHost h(5);
    EXPECT_EQ(h.next->text(), kNext);
    EXPECT_EQ(h.back->text(), kBack);
    EXPECT_FALSE(h.BackShown());

    for (int page = 2; page <= 5; ++page) {
        h.ClickNext();
        EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page%1").arg(page));
        EXPECT_TRUE(h.BackShown()) << "page" << page;
        EXPECT_EQ(h.next->text(), page == 5 ? kFinish : kNext) << "page" << page;
    }
    EXPECT_EQ(h.told, std::vector<bool>(4, false));

    // Finish on the last page: told final, and the wizard stays.
    h.ClickNext();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page5"));
    EXPECT_EQ(h.told.back(), true);
    EXPECT_EQ(h.next->text(), kFinish);
    // The owner is asked with finalPage false every time, the last page included.
    EXPECT_EQ(h.asked, std::vector<bool>(5, false));

    h.ClickBack();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page4"));
    EXPECT_EQ(h.next->text(), kNext);
    EXPECT_TRUE(h.BackShown());
    for (int i = 0; i < 3; ++i) h.ClickBack();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page1"));
    EXPECT_FALSE(h.BackShown());
    EXPECT_EQ(h.backClicks, 4);

    // Back again on the first page only tells the owner; the button is back after one step forward.
    h.wizard->Back();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page1"));
    EXPECT_FALSE(h.BackShown());
    EXPECT_EQ(h.backClicks, 5);
    h.ClickNext();
    EXPECT_TRUE(h.BackShown());
}

TEST(TxWizard, AVetoKeepsThePageAndTellsNothing) {
    WizardHost h(3);
    h.allow = false;
    h.ClickNext();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page1"));
    EXPECT_EQ(h.asked.size(), 1u);
    EXPECT_TRUE(h.told.empty());
    EXPECT_FALSE(h.BackShown());

    // A veto on the last page stops the finish too.
    h.allow = true;
    h.ClickNext();
    h.ClickNext();
    h.allow = false;
    h.ClickNext();
    EXPECT_EQ(h.told, std::vector<bool>(2, false));
}

TEST(TxWizard, ASinglePageFinishesAtOnce) {
    WizardHost h(1);
    EXPECT_EQ(h.next->text(), kFinish);
    h.ClickNext();
    EXPECT_EQ(h.told, std::vector<bool>{true});
    h.wizard->Back();
    EXPECT_FALSE(h.BackShown());
    EXPECT_EQ(h.backClicks, 1);
}

// Assigning buttons while on a later page: the back button is hidden all the
// same, and a replaced button no longer drives the wizard.
TEST(TxWizard, AssigningButtons) {
    WizardHost h(3);
    h.ClickNext();
    ASSERT_TRUE(h.BackShown());
    auto* back2 = new QPushButton(QStringLiteral("x"), &h.window);
    auto* next2 = new QPushButton(QStringLiteral("x"), &h.window);
    back2->show();
    h.wizard->SetButtons(back2, next2);
    EXPECT_FALSE(back2->isVisibleTo(&h.window));
    EXPECT_EQ(back2->text(), kBack);
    EXPECT_EQ(next2->text(), kNext);

    h.ClickNext();  // the old next button
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page2"));
    QTest::mouseClick(next2, Qt::LeftButton);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page3"));
    EXPECT_EQ(next2->text(), kFinish);
}

TEST(TxWizard, HeaderAndInfoFollowThePage) {
    WizardHost h(4);
    auto* header = new QLabel(&h.window);
    auto* info = new QLabel(&h.window);
    h.wizard->LblHeader = header;
    h.wizard->LblInfo = info;
    h.wizard->HeaderCaption = {QStringLiteral("H1"), QStringLiteral("H2")};
    h.wizard->InfoCaption = {QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3"), QStringLiteral("I4")};

    h.ClickNext();
    EXPECT_EQ(header->text(), QStringLiteral("H2"));
    EXPECT_EQ(info->text(), QStringLiteral("I2"));
    // No header entry for page 3: the label keeps what it shows.
    h.ClickNext();
    EXPECT_EQ(header->text(), QStringLiteral("H2"));
    EXPECT_EQ(info->text(), QStringLiteral("I3"));
    h.ClickBack();
    h.ClickBack();
    EXPECT_EQ(header->text(), QStringLiteral("H1"));
    EXPECT_EQ(info->text(), QStringLiteral("I1"));
}

// Pages removed for a mode or a caller, as the main window does before the
// first page is shown, and pages removed from under the page shown.
TEST(TxWizard, RemovingPagesKeepsTheCaptionsRight) {
    WizardHost h(5);
    h.wizard->RemovePage(QStringLiteral("page3"));
    h.wizard->RemovePage(QStringLiteral("nothing"));
    EXPECT_EQ(h.wizard->PageNames(),
              (QStringList{QStringLiteral("page1"), QStringLiteral("page2"), QStringLiteral("page4"),
                           QStringLiteral("page5")}));
    h.wizard->SetFirstPage();
    EXPECT_EQ(h.next->text(), kNext);
    for (int i = 0; i < 3; ++i) h.ClickNext();
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page5"));
    EXPECT_EQ(h.next->text(), kFinish);

    h.ClickBack();
    h.ClickBack();
    ASSERT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_EQ(h.next->text(), kNext);
    // page2 becomes the last page.
    h.wizard->RemovePage(QStringLiteral("page5"));
    h.wizard->RemovePage(QStringLiteral("page4"));
    EXPECT_EQ(h.next->text(), kFinish);
    h.ClickNext();
    EXPECT_EQ(h.told.back(), true);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page2"));

    // Down to one page: finishing from it, and no way back.
    h.wizard->RemovePage(QStringLiteral("page1"));
    EXPECT_EQ(h.next->text(), kFinish);
    EXPECT_FALSE(h.BackShown());
}

// A page that brings its own widget: the wizard names it, shows it in its
// turn and frees it with the page.
TEST(TxWizard, APageWidgetOfItsOwnIsThePage) {
    WizardHost h(1);
    QPointer<QWidget> own = new QWidget;
    auto* field = new QPushButton(own);
    EXPECT_EQ(h.wizard->AddPage(QStringLiteral("page2"), own), own.data());
    EXPECT_EQ(own->objectName(), QStringLiteral("page2"));
    EXPECT_EQ(h.wizard->Page(QStringLiteral("page2")), own.data());
    EXPECT_EQ(h.next->text(), kNext);
    h.ClickNext();
    EXPECT_EQ(h.wizard->currentWidget(), own.data());
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(h.next->text(), kFinish);

    h.wizard->RemovePage(QStringLiteral("page2"));
    EXPECT_TRUE(own.isNull());
}

// Enter on a page goes on from every control that does not take Enter for
// itself (the keypad's Enter too); a multi-line field being typed into keeps
// it, a read-only one does not. On the last page Enter finishes.
TEST(TxWizard, EnterGoesOnUnlessTheFocusedFieldTakesIt) {
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        bool goesOn;
    } cases[] = {
        {"line edit", [](QWidget* p) { return new QLineEdit(p); }, true},
        {"check box", [](QWidget* p) { return new QCheckBox(QStringLiteral("含める"), p); }, true},
        {"radio button", [](QWidget* p) { return new QRadioButton(QStringLiteral("税込み"), p); }, true},
        {"combo box",
         [](QWidget* p) {
             auto* combo = new QComboBox(p);
             combo->addItems({QStringLiteral("営業"), QStringLiteral("その他")});
             return combo;
         },
         true},
        {"read-only memo",
         [](QWidget* p) {
             auto* memo = new QPlainTextEdit(p);
             memo->setReadOnly(true);
             return memo;
         },
         true},
        {"memo being typed into", [](QWidget* p) { return new QPlainTextEdit(p); }, false},
    };
    for (const auto& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Enter ? ", keypad Enter" : ", Return"));
            WizardHost h(2);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
            QWidget* field = c.make(h.wizard->Page(QStringLiteral("page1")));
            field->show();
            field->setFocus();
            QTest::keyClick(field, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(h.wizard->CurrentPageName(), c.goesOn ? QStringLiteral("page2") : QStringLiteral("page1"));
            if (!c.goesOn) {
                EXPECT_EQ(static_cast<QPlainTextEdit*>(field)->toPlainText(), QStringLiteral("\n"));
                continue;
            }
            // The last page: Enter finishes, and the wizard stays where it is.
            EXPECT_EQ(h.told, std::vector<bool>{false});
            QWidget* last = c.make(h.wizard->Page(QStringLiteral("page2")));
            last->show();
            last->setFocus();
            QTest::keyClick(last, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(h.told, (std::vector<bool>{false, true}));
            EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page2"));
        }
    }
}

// Enter with a modifier, or held down, goes nowhere: held down it would run
// through the pages and on into the finish.
TEST(TxWizard, EnterHeldDownOrWithAModifierDoesNotGoOn) {
    WizardHost h(3);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    auto* field = new QLineEdit(h.wizard->Page(QStringLiteral("page1")));
    field->show();
    field->setFocus();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(field, &held);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page1"));
    EXPECT_TRUE(h.asked.empty());
}

// Enter on a focused push button presses that button, whichever it is: one
// of the page's own, the back button, the next button.
TEST(TxWizard, EnterPressesTheFocusedButton) {
    WizardHost h(3);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.ClickNext();
    auto* browse = new QPushButton(QStringLiteral("参照"), h.wizard->Page(QStringLiteral("page2")));
    browse->show();
    int browsed = 0;
    QObject::connect(browse, &QPushButton::clicked, [&] { ++browsed; });
    browse->setFocus();
    QTest::keyClick(browse, Qt::Key_Return);
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page2"));

    h.back->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), h.back);
    QTest::keyClick(h.back, Qt::Key_Return);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page1"));
    EXPECT_EQ(h.backClicks, 1);

    h.next->setFocus();
    QTest::keyClick(h.next, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(h.next, Qt::Key_Return);
    EXPECT_EQ(h.wizard->CurrentPageName(), QStringLiteral("page3"));
    EXPECT_EQ(browsed, 1);
}

// The focus is drawn from the first moment, before any Tab, and the next
// button is drawn as the default button: the focused button and the default
// one look different from a plain button and from each other.
TEST(TxWizard, TheFocusedAndTheDefaultButtonAreDrawnApart) {
    WizardHost h(2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.next->setText(QStringLiteral("次へ"));
    auto* field = new QLineEdit(h.wizard->Page(QStringLiteral("page1")));
    field->show();
    // A plain button like the next one, beside it.
    auto* plain = new QPushButton(h.next->text(), &h.window);
    plain->setGeometry(h.next->geometry().translated(0, 40));
    plain->show();
    field->setFocus();
    EXPECT_TRUE(h.next->isDefault());
    const QImage plainLook = plain->grab().toImage();
    const QImage defaultLook = h.next->grab().toImage();
    plain->setFocus();
    ASSERT_TRUE(plain->hasFocus());
    const QImage focusedLook = plain->grab().toImage();
    EXPECT_TRUE(defaultLook != plainLook) << "the default button looks plain";
    EXPECT_TRUE(focusedLook != plainLook) << "the focused button looks plain";
    EXPECT_TRUE(focusedLook != defaultLook) << "the focused button looks like the default one";
    EXPECT_TRUE(h.window.testAttribute(Qt::WA_KeyboardFocusChange));

    // A button given back its default role: a replaced next button is plain again.
    auto* next2 = new QPushButton(&h.window);
    h.wizard->SetNextButton(next2);
    EXPECT_FALSE(h.next->isDefault());
    EXPECT_TRUE(next2->isDefault());
}

// A modal dialog that closes leaves the keyboard on the window it was over,
// with the focus where it was, whether the dialog has that window as its
// parent or none (then the window that was active when it came up). A
// dialog that comes up at once after another keeps the keyboard.
TEST(TxWizard, AClosingDialogGivesTheKeyboardBack) {
    WizardHost h(2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    auto* opener = new QPushButton(QStringLiteral("開く"), h.wizard->Page(QStringLiteral("page1")));
    opener->show();
    opener->setFocus();
    for (const bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "parented" : "without a parent");
        QDialog dialog(parented ? &h.window : nullptr);
        bool dialogActive = false;
        QTimer::singleShot(50, &dialog, [&] {
            dialogActive = QApplication::activeWindow() == &dialog;
            dialog.accept();
        });
        dialog.exec();
        EXPECT_TRUE(dialogActive);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &h.window; }, 3000));
        EXPECT_EQ(QApplication::focusWidget(), opener);
    }

    QDialog first(&h.window), second(&h.window);
    QTimer::singleShot(50, &first, [&] { first.accept(); });
    first.exec();
    bool secondKept = false;
    QTimer::singleShot(300, &second, [&] {
        secondKept = QApplication::activeWindow() == &second;
        second.accept();
    });
    second.exec();
    EXPECT_TRUE(secondKept);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &h.window; }, 3000));
}
