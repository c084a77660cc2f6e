#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>

#include "core/date.h"

namespace zr::controls {

// The cell of the kikan strip that holds a date of the fiscal year starting
// on periodStart: months 1-3 are cells 0-2, months 4-6 cells 4-6, months 7-9
// cells 8-10, months 10-12 cells 12-14 (the quarterly closing periods 3, 7
// and 11 between them). A long first year's months 13-15 follow on 16-18,
// past the strip; a date before the year or later still falls on cell 15,
// the year-end closing period. Months are counted between the closing dates
// the two days are booked in.
int KikanCellOfDate(int closingDay, core::Date date, core::Date periodStart);

// A colour given as a Windows colour value (blue in the high byte, red in the
// low one), as the colour settings of the accounting system store them.
QColor ColorFromBgr(unsigned bgr);

// A strip of the sixteen periods of a fiscal year — twelve months, three
// quarterly closing periods and the year-end closing period — from which the
// person picks the calculation range (Stno to Edno) by mouse or keyboard.
class TxKikanPanel16 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 16;

    explicit TxKikanPanel16(QWidget* parent = nullptr);

    // Lays the fiscal year onto the cells: captions, the cells that may be
    // picked, and a range from the start of bookkeeping to the last
    // selectable cell (only the start of bookkeeping when KikanMove is off).
    void SetKikan(int closingDay, core::Date bookkeepingStart, core::Date periodEnd, core::Date periodStart);

    int Stno() const { return stno_; }
    int Edno() const { return edno_; }
    void SetStno(int no);
    // Never beyond the year-end cell.
    void SetEdno(int no);

    bool KikanMove() const { return kikanMove_; }
    // Off: a click or an arrow key picks one cell, and the range shrinks to Stno.
    void SetKikanMove(bool on);
    bool KESSAN() const { return kessan_; }
    // Whether the year-end closing period may be picked; a calendar already
    // laid out is laid out again.
    void SetKESSAN(bool on);

    // The year-end cell of the calendar (16 before SetKikan).
    int GetLastNo() const { return lastNo_; }
    int LastSelectableNo() const { return lastSelectable_; }
    int FirstSelectableNo() const { return firstSelectable_; }
    // The month (1-12) of the first and last picked cell — for a closing
    // period, the month it closes — 0 for a blank cell, and the cell number
    // itself when it lies outside 0-15.
    int GetStMonthNo() const { return MonthNoOfCell(stno_); }
    int GetEdMonthNo() const { return MonthNoOfCell(edno_); }

    QString CellCaption(int cell) const;
    bool CellEnabled(int cell) const;
    // Whether the cell is drawn as picked now, a range being dragged included.
    bool CellSelected(int cell) const;
    QRect CellRect(int cell) const;

    QColor BackColor() const { return backColor_; }
    QColor FontColor() const { return fontColor_; }
    QColor DisabelColor() const { return disabledColor_; }
    void SetBackColor(const QColor& c);
    void SetFontColor(const QColor& c);
    void SetDisabelColor(const QColor& c);

    // Marks the first KakuteiMNo cells as confirmed (already settled months).
    bool KakuteiMode() const { return kakuteiMode_; }
    int KakuteiMNo() const { return kakuteiMNo_; }
    QColor KakuteiBackColor() const { return kakuteiBackColor_; }
    QColor KakuteiFontColor() const { return kakuteiFontColor_; }
    void SetKakuteiMode(bool on);
    void SetKakuteiMNo(int count);
    void SetKakuteiBackColor(const QColor& c);
    void SetKakuteiFontColor(const QColor& c);

    QSize sizeHint() const override { return {242, 22}; }

signals:
    // After every change of the range by mouse or keyboard.
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Cell {
        QString caption;
        int month = 0;
        bool enabled = true;
    };

    void LayOutCalendar();
    int CellAtX(int x) const;
    int MonthNoOfCell(int cell) const;
    void MoveByKey(int step, bool extend);
    void OrderRange();

    std::array<Cell, kCells> cells_;
    int stno_ = 1;
    int edno_ = 16;
    int lastNo_ = 16;
    int lastSelectable_ = 16;
    int firstSelectable_ = 0;
    bool kikanMove_ = true;
    bool kessan_ = true;

    // The calendar, kept so that a change of KESSAN can lay it out again.
    int closingDay_;
    core::Date bookkeepingStart_, periodEnd_, periodStart_;
    bool calendarLaidOut_ = false;

    QColor backColor_ = Qt::darkBlue;  // navy
    QColor fontColor_ = Qt::white;
    QColor disabledColor_ = ColorFromBgr(12632256);
    bool kakuteiMode_ = false;
    int kakuteiMNo_ = 0;
    QColor kakuteiBackColor_ = ColorFromBgr(4227327);
    QColor kakuteiFontColor_ = Qt::white;

    // Mouse dragging: the cell pressed and the cell the range reaches now.
    bool dragging_ = false;
    int anchor_ = 0;
    int moving_ = 0;
    // An arrow key changed the range since the owner was last told.
    bool keyChanged_ = false;
};

}  // namespace zr::controls
