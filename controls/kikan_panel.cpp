#include "controls/kikan_panel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QtGlobal>
#include <algorithm>
#include <chrono>

#include "core/calendar.h"

namespace zr::controls {

namespace {

constexpr int kMargin = 4;  // each side of the strip; the cells share the rest of the width
constexpr int kInset = 3;   // above and below the cells

bool IsClosingPeriod(int cell) { return cell % 4 == 3; }

// How many months after the year's first month the cell lies; a closing
// period counts as the month it closes.
int MonthIndexOfCell(int cell) { return cell - (cell + 1) / 4; }

core::Date ThisYearsDay(unsigned month, unsigned day) {
    const auto today = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    return core::Date(int(today.year()), month, day);
}

}  // namespace

int KikanCellOfDate(int closingDay, core::Date date, core::Date periodStart) {
    const int m = core::MonthsBetween(closingDay, date, periodStart);
    if (m < 0 || m > 14) return 15;
    // Each completed quarter puts its closing period before the month.
    return m + m / 3;
}

QColor ColorFromBgr(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

TxKikanPanel16::TxKikanPanel16(QWidget* parent)
    : QWidget(parent),
      closingDay_(core::kClosingMonthEnd),
      bookkeepingStart_(ThisYearsDay(1, 1)),
      periodEnd_(ThisYearsDay(12, 31)),
      periodStart_(ThisYearsDay(1, 1)) {
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

void TxKikanPanel16::SetKikan(int closingDay, core::Date bookkeepingStart, core::Date periodEnd,
                              core::Date periodStart) {
    closingDay_ = closingDay;
    bookkeepingStart_ = bookkeepingStart;
    periodEnd_ = periodEnd;
    periodStart_ = periodStart;
    calendarLaidOut_ = true;
    LayOutCalendar();
}

void TxKikanPanel16::LayOutCalendar() {
    const int lastMonthCell = KikanCellOfDate(closingDay_, periodEnd_, periodStart_);
    lastNo_ = lastMonthCell + 1;
    lastSelectable_ = kessan_ ? lastNo_ : lastMonthCell;
    firstSelectable_ = KikanCellOfDate(closingDay_, bookkeepingStart_, periodStart_);
    stno_ = firstSelectable_;
    edno_ = kikanMove_ ? lastSelectable_ : firstSelectable_;
    dragging_ = false;

    // Months before the start of bookkeeping keep their captions but cannot be picked.
    for (int i = 0; i < kCells; ++i) cells_[i] = Cell{QString(), 0, i >= firstSelectable_};

    // Counting from the closing date of the first month keeps the month right
    // for every closing day, the month end included.
    const core::Date firstClosing = core::ClosingDate(0, closingDay_, periodStart_);
    for (int i = 0; i <= std::min(lastNo_, kCells - 1); ++i) {
        // The year-end period closes the last month, wherever that lies.
        const int index = i == lastNo_ ? MonthIndexOfCell(lastMonthCell) : MonthIndexOfCell(i);
        cells_[i].month = core::AddMonths(index, firstClosing).Month();
        if (i == lastNo_)
            cells_[i].caption = QStringLiteral("決");
        else if (IsClosingPeriod(i))
            cells_[i].caption = QStringLiteral("・");
        else
            cells_[i].caption = QString::number(cells_[i].month);
    }
    // Past the year nothing can be picked; without KESSAN the year-end period neither.
    for (int i = kessan_ ? lastNo_ + 1 : lastNo_; i < kCells; ++i) cells_[i] = Cell{QString(), 0, false};
    update();
}

void TxKikanPanel16::SetStno(int no) {
    if (no == stno_) return;
    stno_ = no;
    update();
}

void TxKikanPanel16::SetEdno(int no) {
    no = std::min(no, lastNo_);
    if (no == edno_) return;
    edno_ = no;
    update();
}

void TxKikanPanel16::SetKikanMove(bool on) {
    if (on == kikanMove_) return;
    kikanMove_ = on;
    if (!on) edno_ = stno_;
    update();
}

void TxKikanPanel16::SetKESSAN(bool on) {
    if (on == kessan_) return;
    kessan_ = on;
    if (calendarLaidOut_) LayOutCalendar();
}

QString TxKikanPanel16::CellCaption(int cell) const {
    return cell >= 0 && cell < kCells ? cells_[cell].caption : QString();
}

bool TxKikanPanel16::CellEnabled(int cell) const { return cell >= 0 && cell < kCells && cells_[cell].enabled; }

bool TxKikanPanel16::CellSelected(int cell) const {
    const int a = dragging_ ? anchor_ : stno_;
    const int b = dragging_ ? moving_ : edno_;
    return CellEnabled(cell) && cell >= std::min(a, b) && cell <= std::max(a, b);
}

QRect TxKikanPanel16::CellRect(int cell) const {
    const int span = width() - 2 * kMargin;
    const int base = span / kCells, extra = span % kCells;
    // The pixels left over widen the first cells by one each.
    const int x = kMargin + cell * base + std::min(cell, extra);
    return QRect(x, kInset, base + (cell < extra ? 1 : 0), height() - 2 * kInset);
}

int TxKikanPanel16::MonthNoOfCell(int cell) const {
    if (cell < 0 || cell >= kCells) return cell;
    return cells_[cell].month;
}

void TxKikanPanel16::SetBackColor(const QColor& c) {
    backColor_ = c;
    update();
}
void TxKikanPanel16::SetFontColor(const QColor& c) {
    fontColor_ = c;
    update();
}
void TxKikanPanel16::SetDisabelColor(const QColor& c) {
    disabledColor_ = c;
    update();
}
void TxKikanPanel16::SetKakuteiMode(bool on) {
    kakuteiMode_ = on;
    update();
}
void TxKikanPanel16::SetKakuteiMNo(int count) {
    kakuteiMNo_ = count;
    update();
}
void TxKikanPanel16::SetKakuteiBackColor(const QColor& c) {
    kakuteiBackColor_ = c;
    update();
}
void TxKikanPanel16::SetKakuteiFontColor(const QColor& c) {
    kakuteiFontColor_ = c;
    update();
}

void TxKikanPanel16::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::WindowText);
    const bool on = isEnabled();
    p.fillRect(rect(), face);
    for (int i = 0; i < kCells; ++i) {
        QColor back = face, fore = text;
        if (kakuteiMode_ && i < kakuteiMNo_) {
            // Settled months stay marked as settled, inside the range or not.
            back = kakuteiBackColor_;
            fore = kakuteiFontColor_;
        } else if (CellSelected(i)) {
            back = on ? backColor_ : disabledColor_;
            fore = fontColor_;
        }
        if (!on) fore = Qt::gray;
        const QRect r = CellRect(i);
        p.fillRect(r, back);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(fore);
        p.drawText(r, Qt::AlignCenter, cells_[i].caption);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

int TxKikanPanel16::CellAtX(int x) const {
    for (int i = 0; i < kCells; ++i) {
        const QRect r = CellRect(i);
        if (x >= r.left() && x <= r.right()) return i;
    }
    return -1;
}

void TxKikanPanel16::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const int cell = pos.y() >= kInset && pos.y() < height() - kInset ? CellAtX(pos.x()) : -1;
    // A press on a period that cannot be picked keeps the range as it is.
    if (!CellEnabled(cell) || cell > lastSelectable_) return;
    anchor_ = moving_ = cell;
    dragging_ = true;
    update();
}

void TxKikanPanel16::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !kikanMove_) return;
    // Past either end of the strip the range reaches the nearest period that may be picked.
    const int x = event->position().toPoint().x();
    int cell = CellAtX(x);
    if (cell < 0) cell = x < CellRect(0).left() ? 0 : kCells - 1;
    cell = std::clamp(cell, firstSelectable_, std::min(lastSelectable_, kCells - 1));
    if (cell == moving_) return;
    moving_ = cell;
    update();
}

void TxKikanPanel16::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    stno_ = std::min(anchor_, moving_);
    edno_ = std::max(anchor_, moving_);
    keyChanged_ = false;
    update();
    emit MouseUp();
}

void TxKikanPanel16::MoveByKey(int step, bool extend) {
    const int top = std::min(lastSelectable_, kCells - 1);
    if (extend) {
        // Shift moves only the end of the range; it may pass the start until Shift is released.
        const int end = std::clamp(edno_ + step, firstSelectable_, top);
        if (end == edno_) return;
        edno_ = end;
    } else {
        OrderRange();
        const int cell = std::clamp(step > 0 ? edno_ + step : stno_ + step, firstSelectable_, top);
        if (cell == stno_ && cell == edno_) return;
        stno_ = edno_ = cell;
    }
    keyChanged_ = true;
    update();
}

void TxKikanPanel16::OrderRange() {
    if (stno_ > edno_) std::swap(stno_, edno_);
}

void TxKikanPanel16::keyPressEvent(QKeyEvent* event) {
    const bool extend = kikanMove_ && (event->modifiers() & Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Left:
        MoveByKey(-1, extend);
        break;
    case Qt::Key_Right:
        MoveByKey(+1, extend);
        break;
    case Qt::Key_Up:
        focusPreviousChild();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OrderRange();
        keyChanged_ = false;
        update();
        emit MouseUp();
        focusNextChild();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TxKikanPanel16::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) {
        OrderRange();
        update();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TxKikanPanel16::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The owner learns of a range changed by the arrow keys when the person moves on.
    if (keyChanged_) {
        keyChanged_ = false;
        OrderRange();
        emit MouseUp();
    }
    update();
}

}  // namespace zr::controls
