#include "preview/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "preview_fixture.h"
#include "support/files.h"
#include "support/message_recorder.h"
#include "support/preview_sheets.h"
#include "support/temp_dir.h"

namespace zr::test {
namespace {

namespace fs = std::filesystem;
using preview::TPreviewWindow;

// The tables of one tab, top to bottom.
QList<QTableWidget*> TablesOf(QTabWidget* tabs, int index) {
    return tabs->widget(index)->findChildren<QTableWidget*>(QStringLiteral("PreviewTable"));
}

class PreviewWindowTest : public testing::Test {
protected:
    void Show() {
        window_.SetManualFree(true);
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        tabs_ = window_.findChild<QTabWidget*>(QStringLiteral("PreviewTabs"));
        ASSERT_TRUE(tabs_);
    }
    // Answers the save dialog from the keyboard, as a person types a name
    // into its file name field and presses Enter.
    void AnswerSaveDialog(const fs::path& file) {
        QObject::connect(&answer_, &QTimer::timeout, [this, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name || QApplication::focusWidget() != name) return;
            answer_.stop();
            title_ = dialog->windowTitle();
            filters_ = dialog->nameFilters();
            suffix_ = dialog->defaultSuffix();
            proposed_ = name->text();
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QString::fromStdString(file.string()));
            QTest::keyClick(name, Qt::Key_Return);
        });
        answer_.start(20);
    }
    // Presses Alt+P and waits until the save dialog has come and gone.
    void SaveByKeys() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !answer_.isActive() && !QApplication::activeModalWidget(); },
                                    10000));
        QTest::qWait(50);
    }

    TempDir dir_;
    ScopedEnv env_{"HOME", dir_.Path().string()};
    MessageRecorder messages_;
    TPreviewWindow window_{TwoPagePreview()};
    QTabWidget* tabs_ = nullptr;
    QTimer answer_;
    QString title_, suffix_, proposed_;
    QStringList filters_;
};

// One tab per page with its title, each a column of captioned tables with the
// preview's cells: amounts right-aligned, text left, nothing editable.
TEST_F(PreviewWindowTest, ShowsEveryPageAsATabOfCaptionedTables) {
    Show();
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("令和6年分 青色申告決算書 山田商店"));
    ASSERT_EQ(tabs_->count(), 2);
    EXPECT_EQ(tabs_->tabText(0), QStringLiteral("損益計算書"));
    EXPECT_EQ(tabs_->tabText(1), QStringLiteral("貸借対照表"));

    QStringList captions;
    for (QLabel* label : tabs_->widget(1)->findChildren<QLabel*>(QStringLiteral("TableCaption")))
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("資産の部"), QStringLiteral("負債・資本の部"),
                                     QStringLiteral("減価償却費の計算")}));
    ASSERT_EQ(TablesOf(tabs_, 0).size(), 1);
    ASSERT_EQ(TablesOf(tabs_, 1).size(), 3);

    QTableWidget* pl = TablesOf(tabs_, 0).front();
    ASSERT_EQ(pl->rowCount(), 3);
    ASSERT_EQ(pl->columnCount(), 2);
    EXPECT_EQ(pl->horizontalHeaderItem(1)->text(), QStringLiteral("金額"));
    EXPECT_EQ(pl->item(0, 0)->text(), QStringLiteral("売上(収入)金額"));
    EXPECT_EQ(pl->item(0, 1)->text(), QStringLiteral("12,345,678"));
    EXPECT_EQ(pl->item(0, 1)->toolTip(), QStringLiteral("Ippan/PL/Uriage"));
    EXPECT_TRUE(Qt::Alignment(pl->item(0, 1)->textAlignment()) & Qt::AlignRight);
    EXPECT_TRUE(Qt::Alignment(pl->item(0, 0)->textAlignment()) & Qt::AlignLeft);
    QTableWidget* assets = TablesOf(tabs_, 1).front();
    EXPECT_EQ(assets->item(1, 2)->text(), QStringLiteral("-12,000"));
    for (QTableWidget* table : TablesOf(tabs_, 1))
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->item(r, c)) {
                    EXPECT_FALSE(table->item(r, c)->flags() & Qt::ItemIsEditable);
                }
    // A table shows every row: the page scrolls, not the table.
    EXPECT_GE(pl->height(), pl->rowViewportPosition(2) + pl->rowHeight(2));
}

// Ctrl+Tab and Ctrl+PgDn go to the next tab (round to the first), Ctrl+PgUp
// back, from inside a table as well; Tab reaches the buttons; Esc closes.
TEST_F(PreviewWindowTest, KeysMoveBetweenTabsAndEscCloses) {
    Show();
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    };
    ASSERT_EQ(tabs_->currentIndex(), 0);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs_->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), TablesOf(tabs_, 1).front());
    press(Qt::Key_Down);  // inside the table the keys still move the tabs
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs_->currentIndex(), 0);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs_->currentIndex(), 1);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs_->currentIndex(), 0);

    // Tab walks from the table to the save and close buttons.
    QWidget* save = window_.findChild<QPushButton*>(QStringLiteral("SavePdfButton"));
    for (int guard = 0; guard < 10 && QApplication::focusWidget() != save; ++guard) press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), save);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("CloseButton"));

    press(Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(window_.result(), QDialog::Rejected);
}

// A table longer than the window shows all its rows on the page, and the
// page follows the cell the arrow keys reach.
TEST(PreviewWindow, ThePageScrollsToTheCellTheKeysReach) {
    TPreviewWindow window(LongTable(120));
    window.SetManualFree(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("PreviewTable"));
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("PreviewPage"));
    ASSERT_TRUE(table && page);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(table->currentRow(), 119);
    QScrollBar* bar = page->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    const QRect cell = table->visualRect(table->model()->index(119, 0));
    const QPoint top = table->viewport()->mapTo(page->viewport(), cell.topLeft());
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + cell.height(), page->viewport()->height());
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_LT(bar->value(), cell.height() * 3);
}

TEST_F(PreviewWindowTest, CloseButtonCloses) {
    Show();
    window_.findChild<QPushButton*>(QStringLiteral("CloseButton"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(window_.isVisible());
}

// "PDFに保存" asks for the file in a save dialog and writes a whole PDF of a
// sheet per page there, the name given without its extension.
TEST_F(PreviewWindowTest, SaveButtonWritesThePdfChosenInTheSaveDialog) {
    Show();
    AnswerSaveDialog(dir_ / "kessan");
    SaveByKeys();
    EXPECT_EQ(title_, QStringLiteral("PDFに保存"));
    EXPECT_EQ(filters_, QStringList{QStringLiteral("PDF ファイル (*.pdf)")});
    EXPECT_EQ(suffix_, QStringLiteral("pdf"));
    EXPECT_EQ(proposed_, QStringLiteral("令和6年分 青色申告決算書 山田商店.pdf"));
    EXPECT_TRUE(messages_.entries.empty());
    const std::string pdf = ReadAll(dir_ / "kessan.pdf");
    EXPECT_TRUE(CompletePdf(pdf));
    EXPECT_EQ(PdfPageCount(pdf), 2);
    EXPECT_NE(pdf.find("/FontFile"), std::string::npos);
    for (const std::string& miss : PreviewMissingFromPdf(window_.Preview(), dir_ / "kessan.pdf")) ADD_FAILURE() << miss;
    EXPECT_TRUE(window_.findChild<QLabel*>(QStringLiteral("SavedLabel"))->text().contains(QStringLiteral("kessan.pdf")));
    EXPECT_TRUE(window_.isVisible());
}

// A save that fails tells the person why through a message box and leaves
// neither the file nor a temporary file behind.
TEST_F(PreviewWindowTest, AFailedSaveIsReportedAndLeavesNoFile) {
    Show();
    ScopedEnv full("ZR_TEST_WRITE_LIMIT", "kessan.pdf:300");
    AnswerSaveDialog(dir_ / "kessan.pdf");
    SaveByKeys();
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    EXPECT_NE(messages_.entries[0].text.find((dir_ / "kessan.pdf").string()), std::string::npos)
        << messages_.entries[0].text;
    EXPECT_TRUE(window_.findChild<QLabel*>(QStringLiteral("SavedLabel"))->text().isEmpty());
    EXPECT_FALSE(fs::exists(dir_ / "kessan.pdf"));
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();

    // A folder that cannot hold the file (its parent is a file) as well.
    std::ofstream(dir_ / "plain.txt") << "x";
    messages_.entries.clear();
    EXPECT_FALSE(window_.SavePdf(dir_ / "plain.txt" / "kessan.pdf"));
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "plain.txt" / "kessan.pdf"));
}

}  // namespace
}  // namespace zr::test
