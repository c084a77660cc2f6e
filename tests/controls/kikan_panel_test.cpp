/*
 * Tests the strip of 16 period cells. Each quarter shows three month cells followed by a quarterly
 * closing cell "・" (cells 3, 7 and 11), and cell 15 is the year-end "決". KikanCellOfDate places a
 * date on a cell, SetKikan lays a calendar onto the cells and sets the picked range Stno..Edno,
 * and CellRect gives the geometry the mouse tests aim at. The PanelHost tests run the panel inside
 * a shown, active window between two line edits, so that focus, keys and grabbed pixels behave as
 * in use. A QSignalSpy counts the MouseUp signal, which tells the owner the range is settled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/kikan_panel.h"
#include "core/calendar.h"

using zr::controls::KikanCellOfDate;
using zr::controls::TxKikanPanel16;
using zr::core::Date;

namespace {

// The closing-day value meaning month end, passed wherever a closing day goes.
constexpr int kMonthEnd = zr::core::kClosingMonthEnd;

QString Captions(const TxKikanPanel16& panel) {
    QStringList all;
    // An empty caption shows as "_", so each of the 16 positions stays visible in the joined
    // string.
    for (int i = 0; i < TxKikanPanel16::kCells; ++i) all << (panel.CellCaption(i).isEmpty() ? "_" : panel.CellCaption(i));
    return all.join(' ');
}

// The cells that cannot be picked, as a string of 16 marks (x = disabled).
QString Disabled(const TxKikanPanel16& panel) {
    QString marks;
    for (int i = 0; i < TxKikanPanel16::kCells; ++i) marks += panel.CellEnabled(i) ? '.' : 'x';
    return marks;
}

QString Selected(const TxKikanPanel16& panel) {
    QString marks;
    // A # marks a cell drawn as picked. During a drag or a Shift move this can differ from the
    // ordered Stno..Edno.
    for (int i = 0; i < TxKikanPanel16::kCells; ++i) marks += panel.CellSelected(i) ? '#' : '.';
    return marks;
}

// A panel between two inputs on an active window, laid out with a calendar year.
struct PanelHost : testing::Test {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    TxKikanPanel16* panel = new TxKikanPanel16(&window);
    QLineEdit* after = new QLineEdit(&window);
    // Created in SetUp after the panel has focus, so the MouseUp signals of setting up are not
    // counted. TearDown deletes it, while the widgets go down with window.
    QSignalSpy* mouseUp = nullptr;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(panel);
        layout->addWidget(after);
        // Fixed at the size hint, so the layout cannot stretch the panel and CellRect stays valid
        // for the clicks.
        panel->setFixedSize(panel->sizeHint());
        // A calendar year from January, so all 16 cells can be picked and the range starts as
        // 0..15.
        panel->SetKikan(kMonthEnd, Date(2025, 1, 1), Date(2025, 12, 31), Date(2025, 1, 1));
        window.show();
        window.activateWindow();
        // Focus changes and key events need an active window. The ASSERT stops the test when the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        panel->setFocus();
        mouseUp = new QSignalSpy(panel, &TxKikanPanel16::MouseUp);
    }
    void TearDown() override { delete mouseUp; }

    QPoint Centre(int cell) const { return panel->CellRect(cell).center(); }
    // Press, a single move and release, each at a cell centre. A drag within one cell still goes
    // through press and release.
    void Drag(int from, int to) {
        QTest::mousePress(panel, Qt::LeftButton, {}, Centre(from));
        QTest::mouseMove(panel, Centre(to));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, Centre(to));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(panel, key, mods); }
    // Sets the start and then the end, leaving a range of one cell.
    void PickOne(int cell) {
        panel->SetStno(cell);
        panel->SetEdno(cell);
    }
    std::pair<int, int> Range() const { return {panel->Stno(), panel->Edno()}; }
    // The colour a cell is filled with, read beside its frame and clear of its caption.
    QString PixelOf(int cell) {
        // One pixel inside the top-left corner of the cell lies past its frame and clear of the
        // caption.
        return panel->grab().toImage().pixelColor(panel->CellRect(cell).topLeft() + QPoint(1, 1)).name();
    }
    // The button colour of the palette. Unpicked cells are expected to be filled with it.
    QString Face() const { return panel->palette().color(QPalette::Button).name(); }
    // Key events as they come while Shift is held down.
    void HeldShift(Qt::Key key) {
        // Unlike keyClick, these events carry the Shift modifier without any press or release of
        // Shift itself. Used after a separate Shift press, they imitate arrows pressed while Shift
        // is held down.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ShiftModifier);
        QApplication::sendEvent(panel, &press);
        QApplication::sendEvent(panel, &release);
    }
};

}  // namespace

TEST(KikanCellOfDate, MonthsAndClosingPeriods) {
    struct Case {
        const char* what;
        int closingDay;
        Date date, start;
        int cell;
    };
    // Months 1 to 12 skip each closing cell (April gives 4, July 8). Months past 12 run on from 16
    // (13th month 16, 15th month 18), while the 16th month and dates before the start both give
    // 15.
    const Case cases[] = {
        {"first month", kMonthEnd, Date(2025, 1, 31), Date(2025, 1, 1), 0},
        {"third month", kMonthEnd, Date(2025, 3, 1), Date(2025, 1, 1), 2},
        {"fourth month after the first closing period", kMonthEnd, Date(2025, 4, 1), Date(2025, 1, 1), 4},
        {"seventh month", kMonthEnd, Date(2025, 7, 15), Date(2025, 1, 1), 8},
        {"tenth month", kMonthEnd, Date(2025, 10, 1), Date(2025, 1, 1), 12},
        {"twelfth month", kMonthEnd, Date(2025, 12, 31), Date(2025, 1, 1), 14},
        {"across the turn of the year", kMonthEnd, Date(2026, 3, 31), Date(2025, 4, 1), 14},
        {"thirteenth month of a long first year", kMonthEnd, Date(2026, 1, 5), Date(2025, 1, 1), 16},
        {"fifteenth month", kMonthEnd, Date(2026, 3, 5), Date(2025, 1, 1), 18},
        {"sixteenth month", kMonthEnd, Date(2026, 4, 5), Date(2025, 1, 1), 15},
        {"before the year", kMonthEnd, Date(2024, 12, 31), Date(2025, 1, 1), 15},
        // Closing on the 20th: the 21st is booked in the next month, as is the year's start.
        {"20th, on the closing day", 20, Date(2025, 2, 20), Date(2025, 1, 21), 0},
        {"20th, a day after it", 20, Date(2025, 2, 21), Date(2025, 1, 21), 1},
        {"20th, start before its closing day", 20, Date(2025, 1, 10), Date(2025, 1, 21), 15},
    };
    for (const Case& c : cases) EXPECT_EQ(KikanCellOfDate(c.closingDay, c.date, c.start), c.cell) << c.what;
}

TEST(TxKikanPanel16, CalendarsLaidOntoTheCells) {
    struct Case {
        const char* what;
        bool kessan;
        int closingDay;
        Date bookkeeping, end, start;
        const char* captions;
        const char* disabled;
        int lastNo, lastSelectable, stno, edno;
    };
    const Case cases[] = {
        {"calendar year", true, kMonthEnd, Date(2025, 1, 1), Date(2025, 12, 31), Date(2025, 1, 1),
         "1 2 3 ・ 4 5 6 ・ 7 8 9 ・ 10 11 12 決", "................", 15, 15, 0, 15},
        {"April to March", true, kMonthEnd, Date(2025, 4, 1), Date(2026, 3, 31), Date(2025, 4, 1),
         "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "................", 15, 15, 0, 15},
        {"without the year-end period", false, kMonthEnd, Date(2025, 1, 1), Date(2025, 12, 31), Date(2025, 1, 1),
         "1 2 3 ・ 4 5 6 ・ 7 8 9 ・ 10 11 12 _", "...............x", 15, 14, 0, 14},
        {"six-month first year", true, kMonthEnd, Date(2025, 1, 1), Date(2025, 6, 30), Date(2025, 1, 1),
         "1 2 3 ・ 4 5 6 決 _ _ _ _ _ _ _ _", "........xxxxxxxx", 7, 7, 0, 7},
        {"five-month first year", true, kMonthEnd, Date(2025, 8, 1), Date(2025, 12, 31), Date(2025, 8, 1),
         "8 9 10 ・ 11 12 決 _ _ _ _ _ _ _ _ _", ".......xxxxxxxxx", 6, 6, 0, 6},
        {"bookkeeping from the fourth month", true, kMonthEnd, Date(2025, 4, 10), Date(2025, 12, 31),
         Date(2025, 1, 1), "1 2 3 ・ 4 5 6 ・ 7 8 9 ・ 10 11 12 決", "xxxx............", 15, 15, 4, 15},
        // Months are named by the month they close in.
        {"closing on the 20th", true, 20, Date(2025, 1, 21), Date(2026, 1, 20), Date(2025, 1, 21),
         "2 3 4 ・ 5 6 7 ・ 8 9 10 ・ 11 12 1 決", "................", 15, 15, 0, 15},
    };
    for (const Case& c : cases) {
        TxKikanPanel16 panel;
        panel.SetKESSAN(c.kessan);
        panel.SetKikan(c.closingDay, c.bookkeeping, c.end, c.start);
        EXPECT_EQ(Captions(panel), QString::fromUtf8(c.captions)) << c.what;
        // An x marks a cell that cannot be picked: cells past a short first year, months before
        // bookkeeping, or cell 15 when KESSAN is off.
        EXPECT_EQ(Disabled(panel), QString::fromLatin1(c.disabled)) << c.what;
        EXPECT_EQ(panel.GetLastNo(), c.lastNo) << c.what;
        // Without the year-end period the last pickable cell is 14, while GetLastNo stays at 15.
        EXPECT_EQ(panel.LastSelectableNo(), c.lastSelectable) << c.what;
        EXPECT_EQ(panel.Stno(), c.stno) << c.what;
        EXPECT_EQ(panel.Edno(), c.edno) << c.what;
    }
}

// Switching KESSAN lays the calendar out again; KikanMove off starts the range
// at the start of bookkeeping alone.
TEST(TxKikanPanel16, SwitchesRelayTheRange) {
    TxKikanPanel16 panel;
    panel.SetKikan(kMonthEnd, Date(2025, 4, 1), Date(2025, 12, 31), Date(2025, 1, 1));
    // Switching KESSAN after SetKikan lays the calendar out again: cell 15 loses its caption and
    // the end moves back to 14.
    panel.SetKESSAN(false);
    EXPECT_EQ(panel.CellCaption(15), QString());
    EXPECT_FALSE(panel.CellEnabled(15));
    EXPECT_EQ(panel.Edno(), 14);
    panel.SetKESSAN(true);
    EXPECT_EQ(panel.CellCaption(15), QStringLiteral("決"));
    EXPECT_EQ(panel.Edno(), 15);

    panel.SetKikanMove(false);
    // Turning KikanMove off collapses the range onto its start.
    EXPECT_EQ(panel.Edno(), panel.Stno());
    panel.SetKikan(kMonthEnd, Date(2025, 4, 1), Date(2025, 12, 31), Date(2025, 1, 1));
    // Laid out again with KikanMove off, both ends sit on cell 4, the first month of bookkeeping
    // (April).
    EXPECT_EQ(panel.Stno(), 4);
    EXPECT_EQ(panel.Edno(), 4);
}

TEST(TxKikanPanel16, MonthNumbersAndLimits) {
    TxKikanPanel16 panel;
    // Before a calendar: the range covers the sixteen periods, counted from 1.
    EXPECT_EQ(panel.Stno(), 1);
    // With no calendar yet, the range is 1..16, counted from 1 rather than by cell index.
    EXPECT_EQ(panel.Edno(), 16);
    EXPECT_EQ(panel.GetLastNo(), 16);
    EXPECT_EQ(panel.GetEdMonthNo(), 16);
    EXPECT_EQ(panel.size(), QSize(242, 22));

    panel.SetKikan(kMonthEnd, Date(2025, 4, 1), Date(2026, 3, 31), Date(2025, 4, 1));
    panel.SetStno(12);
    // With an April start, cell 12 shows month 1.
    EXPECT_EQ(panel.GetStMonthNo(), 1);
    EXPECT_EQ(panel.GetEdMonthNo(), 3);  // the year-end period closes the last month
    panel.SetStno(7);
    EXPECT_EQ(panel.GetStMonthNo(), 9);  // a quarterly closing period closes its quarter's last month
    panel.SetEdno(20);
    // An end past the strip is clamped to GetLastNo.
    EXPECT_EQ(panel.Edno(), panel.GetLastNo());
    panel.SetStno(-1);
    // A start outside the cells gives a month number of -1.
    EXPECT_EQ(panel.GetStMonthNo(), -1);
}

// The cells share the width less 4 pixels each side; the pixels left over widen the first cells.
TEST(TxKikanPanel16, CellsTileTheStrip) {
    for (int width : {242, 296, 200}) {
        TxKikanPanel16 panel;
        panel.resize(width, 22);
        // For width 242: 234 / 16 = 14, remainder 10, so cells 0 to 9 are 15 pixels wide and cells
        // 10 to 15 are 14. 10 × 15 + 6 × 14 = 234, and the last right edge is 4 + 234 − 1 = 237.
        const int base = (width - 8) / 16, extra = (width - 8) % 16;
        EXPECT_EQ(panel.CellRect(0).left(), 4) << width;
        EXPECT_EQ(panel.CellRect(15).right(), width - 5) << width;
        for (int i = 0; i < 16; ++i) {
            const QRect r = panel.CellRect(i);
            EXPECT_EQ(r.width(), base + (i < extra ? 1 : 0)) << width << " cell " << i;
            EXPECT_EQ(r.top(), 3);
            // Cells run from y = 3 to y = 18, inside a 22-pixel strip.
            EXPECT_EQ(r.bottom(), 22 - 4);
            if (i > 0) {
                EXPECT_EQ(r.left(), panel.CellRect(i - 1).right() + 1) << width << " cell " << i;
            }
        }
    }
}

TEST_F(PanelHost, DraggingPicksARange) {
    QTest::mousePress(panel, Qt::LeftButton, {}, Centre(9));
    // The press alone picks its cell, before any move.
    EXPECT_EQ(Selected(*panel), ".........#......");
    QTest::mouseMove(panel, Centre(2));
    EXPECT_EQ(Selected(*panel), "..########......");
    // Picked cells are filled navy and the rest with the button face, while the button is still
    // held.
    EXPECT_EQ(PixelOf(5), QStringLiteral("#000080"));
    EXPECT_EQ(PixelOf(12), Face());
    EXPECT_EQ(mouseUp->count(), 0);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, Centre(2));
    // On release the range comes back ordered, start below end, even though the drag went
    // leftwards. MouseUp fires only now.
    EXPECT_EQ(Range(), std::make_pair(2, 9));
    EXPECT_EQ(mouseUp->count(), 1);

    // Beyond the right end the range stops at the last period.
    QTest::mousePress(panel, Qt::LeftButton, {}, Centre(13));
    QTest::mouseMove(panel, QPoint(panel->width() + 40, Centre(13).y()));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(panel->width() + 40, Centre(13).y()));
    // A release past the right end stops the range at cell 15, the last period.
    EXPECT_EQ(Range(), std::make_pair(13, 15));
    EXPECT_EQ(mouseUp->count(), 2);
}

TEST_F(PanelHost, PressesOutsideThePickableCellsKeepTheRange) {
    panel->SetKESSAN(false);
    panel->SetKikan(kMonthEnd, Date(2025, 4, 1), Date(2025, 12, 31), Date(2025, 1, 1));
    // With KESSAN off and bookkeeping from April, the range starts as 4..14.
    ASSERT_EQ(Range(), std::make_pair(4, 14));
    for (int cell : {1, 15}) {
        Drag(cell, 8);
        // A press on a cell that cannot be picked starts no drag, keeps the range and sends no
        // MouseUp.
        EXPECT_EQ(Range(), std::make_pair(4, 14)) << cell;
    }
    // The range cannot be dragged into the months before bookkeeping.
    Drag(6, 0);
    // Dragging from 6 to 0 stops at cell 4, the first pickable one. Of the three drags, only this
    // one sent MouseUp.
    EXPECT_EQ(Range(), std::make_pair(4, 6));
    EXPECT_EQ(mouseUp->count(), 1);
}

TEST_F(PanelHost, WithoutKikanMoveAClickPicksOneCell) {
    panel->SetKikanMove(false);
    Drag(5, 10);
    // Without KikanMove, only the pressed cell is picked, wherever the button is let go.
    EXPECT_EQ(Range(), std::make_pair(5, 5));
    EXPECT_EQ(mouseUp->count(), 1);
    // Shift does not stretch the range either.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right moves the single cell instead of stretching the range.
    EXPECT_EQ(Range(), std::make_pair(6, 6));
}

TEST_F(PanelHost, ArrowsMoveOneCellWithinThePickableCells) {
    panel->SetKikan(kMonthEnd, Date(2025, 4, 1), Date(2025, 12, 31), Date(2025, 1, 1));
    PickOne(5);
    Key(Qt::Key_Left);
    EXPECT_EQ(Range(), std::make_pair(4, 4));
    Key(Qt::Key_Left);  // cell 3 lies before the start of bookkeeping
    // Cell 3 cannot be picked, so Left from 4 leaves the range where it is.
    EXPECT_EQ(Range(), std::make_pair(4, 4));
    PickOne(14);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    // The second Right is blocked at cell 15, the last cell.
    EXPECT_EQ(Range(), std::make_pair(15, 15));

    // From a range, an arrow leaves one cell beside it.
    panel->SetStno(8);
    panel->SetEdno(10);
    Key(Qt::Key_Right);
    // Right from a range 8..10 leaves the single cell after its end.
    EXPECT_EQ(Range(), std::make_pair(11, 11));
    // Only the start changes, giving 8..11. Left then leaves the single cell before the start.
    panel->SetStno(8);
    Key(Qt::Key_Left);
    EXPECT_EQ(Range(), std::make_pair(7, 7));
    // Arrow moves send no MouseUp until the focus leaves (see
    // LeavingAfterAnArrowChangeTellsTheOwnerOnce).
    EXPECT_EQ(mouseUp->count(), 0);  // told when the person moves on
}

TEST_F(PanelHost, ShiftArrowsMoveTheEndOfTheRange) {
    PickOne(4);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Range(), std::make_pair(4, 6));
    QTest::keyPress(panel, Qt::Key_Shift);
    for (int i = 0; i < 4; ++i) HeldShift(Qt::Key_Left);
    // The end passes the start while Shift is held; the cells between are shown picked.
    EXPECT_EQ(Range(), std::make_pair(4, 2));
    EXPECT_EQ(Selected(*panel), "..###...........");
    QTest::keyRelease(panel, Qt::Key_Shift);
    // Releasing Shift puts the range in order.
    EXPECT_EQ(Range(), std::make_pair(2, 4));
}

TEST_F(PanelHost, EnterAndUpMoveTheFocus) {
    Key(Qt::Key_Return);
    // Return sends MouseUp once, even though the range did not change, and moves the focus to the
    // next input.
    EXPECT_EQ(mouseUp->count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), after);

    panel->setFocus();
    Key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // Up moves the focus to the input before and sends no MouseUp.
    EXPECT_EQ(mouseUp->count(), 1);
}

TEST_F(PanelHost, LeavingAfterAnArrowChangeTellsTheOwnerOnce) {
    PickOne(4);
    // A range set by SetStno and SetEdno counts as no key change, so leaving sends nothing.
    before->setFocus();  // no change by key: nothing to tell
    EXPECT_EQ(mouseUp->count(), 0);

    panel->setFocus();
    Key(Qt::Key_Right, Qt::ShiftModifier);
    after->setFocus();
    EXPECT_EQ(mouseUp->count(), 1);
    EXPECT_EQ(Range(), std::make_pair(4, 5));
    panel->setFocus();
    before->setFocus();
    // Coming back and leaving again with no new key change sends nothing more.
    EXPECT_EQ(mouseUp->count(), 1);

    // Enter has told already.
    panel->setFocus();
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    // Return sends one MouseUp for the Left change and moves the focus on, with no second signal
    // for leaving.
    EXPECT_EQ(mouseUp->count(), 2);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(PanelHost, ColoursOfSettledMonthsAndADisabledStrip) {
    panel->SetStno(2);
    panel->SetEdno(5);
    panel->SetKakuteiMode(true);
    panel->SetKakuteiMNo(3);
    // With KakuteiMNo 3, cells 0 to 2 take the settled colour. Cell 2 lies inside the range 2..5,
    // yet it still shows as settled.
    EXPECT_EQ(PixelOf(0), QStringLiteral("#ff8040"));
    EXPECT_EQ(PixelOf(2), QStringLiteral("#ff8040"));
    EXPECT_EQ(PixelOf(3), QStringLiteral("#000080"));
    EXPECT_EQ(PixelOf(6), Face());

    panel->SetKakuteiMode(false);
    panel->setEnabled(false);
    // On a disabled panel a picked cell turns grey, while an unpicked cell keeps the button face.
    EXPECT_EQ(PixelOf(3), QStringLiteral("#c0c0c0"));
    EXPECT_EQ(PixelOf(8), Face());
}
