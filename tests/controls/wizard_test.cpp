#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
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
