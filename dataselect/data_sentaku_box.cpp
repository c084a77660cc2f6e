/*
 * A data selection dialog: a list control reads the data sets of the current data place into
 * `listing_`, a search condition picks the indices shown (`disp_`), and `TDataSentakuModel`
 * flattens each shown parent and its children into grid lines. `SetParams` must come before
 * `Execute`. `LoadList` then reads the places, merges the stored and parameter conditions and
 * sort, and calls `ListAndFill`, which rebuilds the listing and resets the model. Choosing a line
 * checks its folder's state and writes it to `Env()`. Other actions mark, rename, lock or refresh
 * lines in `listing_` and the list store, and `done` stores the sort and data place however the
 * dialog closes. A registered process creates the dialog from its parameter lines.
 */
#include "dataselect/data_sentaku_box.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "controls/progress_dialog.h"
#include "core/text.h"
#include "dataselect/data_place_box.h"
#include "dataselect/data_syosai_info_box.h"
#include "dataset/data_details.h"
#include "dataset/data_info.h"
#include "dataset/data_module.h"
#include "dataset/data_use.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"

namespace zr::dataselect {

using dataset::TDataListRec;
using dataset::TDataSentakuListCtl;
using startup::Env;

namespace {

namespace fs = std::filesystem;

// Shift_JIS text from the list records becomes a `QString` through UTF-8.
QString Q(const std::string& sjis) { return QString::fromStdString(platform::SjisToUtf8(sjis)); }

// The dialog's fixed client size, used both by `setFixedSize` and by `PlaceWindow` in `Execute`.
constexpr int kClientWidth = 992;
constexpr int kClientHeight = 564;

struct TColumnDef {
    const char* Header;
    int Width;
};
// Headers and widths of the grid's columns; 0 wide columns are hidden. The
// lock and shared icon columns serve other processing types.
constexpr TColumnDef kColumns[kColumnCount] = {
    {"No", 40},   {"コード", 70},  {"データ名  ", 280}, {"会計年度", 80},     {"会計期間", 180}, {"データフォルダ", 200},
    {"バージョン", 90}, {"鍵", 0},  {"共有", 0},        {"", 0},            {"", 0},           {"バージョン", 0},
    {"データ更新", 0},  {"合算区分", 0}, {"", 0},       {"", 0},            {"データステータス", 0},
};

// Rows alternate between the first two colours by row parity; red marks a damaged data set
// (`DataStatus` 1) and grey one that needs an upgrade.
const QColor kLineColor1(Qt::white);
const QColor kLineColor2(0xEE, 0xF4, 0xFB);
const QColor kDamagedColor(Qt::red);
const QColor kGreyColor(Qt::gray);

// Gives "major.minor1", e.g. `VerMajor` 9 and `VerMinor1` 1 give "9.1"; `PassesCondition` compares
// this text with the condition's version as strings.
std::string VerMinorText(const TDataListRec& e) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", e.VerMajor, e.VerMinor1);
    return buf;
}

// The parameter value of a key, or nullptr when the key is absent.
const std::string* Param(const std::vector<std::string>& lines, std::string_view key) {
    // Takes the first line whose text before its first '=' equals the key exactly. Lines without
    // '=' are skipped. The returned pointer points into `lines`, so it is good only while that
    // vector is unchanged.
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && std::string_view(line).substr(0, eq) == key) return &line;
    }
    return nullptr;
}
// Everything after the first '='; it is called only on lines `Param` found, so the '=' exists.
std::string Value(const std::string& line) { return line.substr(line.find('=') + 1); }
// The whole value must parse: "12" gives 12, while "12x", "" or a number beyond `int` (`stoi`
// throws `out_of_range`) give `absent`, as does a missing line.
int IntValue(const std::string* line, int absent) {
    if (!line) return absent;
    try {
        std::size_t used = 0;
        const std::string v = Value(*line);
        const int n = std::stoi(v, &used);
        return used == v.size() ? n : absent;
    } catch (const std::exception&) {
        return absent;
    }
}
// A number as the parameters give it; 0 when it is not a number.
int NumberOrZero(const std::string* line) { return IntValue(line, 0); }

// Strips every trailing '/' or '\\' but keeps a path of one character, so "C:\\Data\\\\" becomes
// "C:\\Data" and "\\" stays "\\".
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

// Two folders match when they differ only in ASCII letter case or trailing separators, e.g.
// "c:\\data\\" and "C:\\DATA".
bool SameFolder(const std::string& a, const std::string& b) {
    return platform::SjisAsciiUpper(WithoutTrailingSlash(a)) == platform::SjisAsciiUpper(WithoutTrailingSlash(b));
}

// The registered path with the installation folder shown as "~".
std::string ShortFolder(const std::string& path) {
    // The list's folders are Shift_JIS text; the installation folder is the
    // file system's.
    std::string inst = WithoutTrailingSlash(platform::FsPathToSjis(Env().InstallDir).value_or(std::string()));
    // An unknown installation folder, or one longer than the path, leaves the path as it is. For
    // example, with the installation folder "C:\\App", the path "C:\\APP\\Data01" is shown as
    // "~\\Data01", because the prefix comparison ignores ASCII letter case.
    if (inst.empty() || inst.size() > path.size()) return path;
    if (platform::SjisAsciiUpper(path.substr(0, inst.size())) != platform::SjisAsciiUpper(inst)) return path;
    return "~" + path.substr(inst.size());
}

// The pictures of the icon columns, drawn once: a padlock for a locked data
// set, and for a shared one a folder with an arrow out (taken by this PC)
// or a server cabinet (left on the shared server).
QPixmap DrawIcon(int kind) {
    // Each icon is a 16×16 pixmap on a transparent background; kind 0 is the padlock, 1 the folder
    // with the arrow, and any other value the cabinet.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
        p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
        p.drawLine(QPointF(4, 5.5), QPointF(4, 7));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD4, 0xA0, 0x17));
        p.drawRect(QRectF(2, 7, 12, 8));
    } else if (kind == 1) {
        p.setPen(QColor(0x80, 0x60, 0x00));
        p.setBrush(QColor(0xF0, 0xC8, 0x40));
        p.drawRect(QRectF(1, 4, 11, 10));
        p.setPen(QPen(QColor(0x00, 0x80, 0x00), 2));
        p.drawLine(QPointF(8, 9), QPointF(15, 2));
        p.drawLine(QPointF(15, 2), QPointF(11, 2));
        p.drawLine(QPointF(15, 2), QPointF(15, 6));
    } else {
        p.setPen(QColor(0x30, 0x30, 0x60));
        p.setBrush(QColor(0x90, 0xA0, 0xD0));
        p.drawRect(QRectF(3, 1, 10, 14));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 9), QPointF(11, 9));
    }
    return pm;
}

// The three pixmaps are drawn on the first call and then reused. The lock icon shows only off
// stand-alone for a non-zero `DataLock`; the shared icon shows only in stand-alone mode for
// `NetDrive` 1, as "taken" when `KyoyuLock` is 1. Every other cell gets an empty variant, so no
// decoration.
QVariant IconOf(const TDataListRec& e, int mode, int column) {
    static const QPixmap lock = DrawIcon(0), taken = DrawIcon(1), onServer = DrawIcon(2);
    if (column == colLockIcon && mode != startup::kStandAlone && e.DataLock != 0) return lock;
    if (column == colShareIcon && mode == startup::kStandAlone && e.NetDrive == 1)
        return e.KyoyuLock == 1 ? taken : onServer;
    return {};
}

// A version as one number, two digits a part ("9.1.0" → 90100); 0 for a
// text that is no version. The data connection compares versions the same way.
int VersionNumber(const std::string& text) {
    // Reads up to three dot-separated parts; "9.1" gives 90100 and "9" gives 90000. An empty part,
    // a non-digit or a part of three digits returns 0, e.g. "9." or "9.123". A fourth part is
    // ignored, since the loop stops after three.
    int parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 3 && at <= text.size(); ++i) {
        const std::size_t dot = text.find('.', at);
        const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 2) return 0;
        parts[i] = std::stoi(part);
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}  // namespace

// Each set field of the condition narrows the list. A positive `DataType` needs that exact type
// (and the code type, when one is set); -13 accepts types 1 and 3; other values leave the type
// open. The name must contain `DataName` as a byte substring. `VerCompare` 1 matches the major
// number as decimal text, 2 wants "major.minor1" not below `DataVer` as text, and any other value
// wants it equal.
bool PassesCondition(const TDataKensakuRec& c, const TDataListRec& e) {
    if (c.DataType > 0) {
        if (e.DataType != c.DataType) return false;
        if (c.CodeType != 0 && e.CodeType != c.CodeType) return false;
    } else if (c.DataType == -13) {
        if (e.DataType != 1 && e.DataType != 3) return false;
    }
    if (!c.DataName.empty() && e.DataName.find(c.DataName) == std::string::npos) return false;
    if (c.Tanto != 0 && e.Tantou != c.Tanto) return false;
    if (!c.DataVer.empty()) {
        if (c.VerCompare == 1) {
            if (std::to_string(e.VerMajor) != c.DataVer) return false;
        } else if (c.VerCompare == 2) {
            if (VerMinorText(e) < c.DataVer) return false;
        } else if (VerMinorText(e) != c.DataVer) {
            return false;
        }
    }
    // The trimmed code is a prefix matched without ASCII case. A shorter code is padded with
    // spaces first, so code "12" fails prefix "123" ("12 " ≠ "123").
    const std::string prefix(core::Trim(c.DataCode, " "));
    if (!prefix.empty()) {
        std::string code = e.DataCode;
        if (code.size() < prefix.size()) code.resize(prefix.size(), ' ');
        if (platform::SjisAsciiUpper(code.substr(0, prefix.size())) != platform::SjisAsciiUpper(prefix)) return false;
    }
    return true;
}

// ---- the grid model

void TDataSentakuModel::Reset(const dataset::TDataSentakuRecArray* entries, const TDataSentakuRecDispArray& disp) {
    // One line per shown parent in `disp` order, each followed by its children; `Child` -1 marks
    // the parent. For example, `disp` {4, 1}, where entry 4 has two children, gives (4,-1), (4,0),
    // (4,1), (1,-1). Only the pointer to the entries is kept, and `EntryAt` reads through it, so
    // the array must stay alive and be reset after it changes size.
    beginResetModel();
    entries_ = entries;
    lines_.clear();
    for (int index : disp) {
        lines_.push_back({index, -1});
        const auto& parent = (*entries_)[std::size_t(index)];
        for (int c = 0; c < parent.ChildCount(); ++c) lines_.push_back({index, c});
    }
    endResetModel();
}

// Only the sortable columns 0 to `colVersion` are told to repaint, so their header texts pick up
// the arrow that `headerData` appends.
void TDataSentakuModel::SetSortMark(int column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    emit headerDataChanged(Qt::Horizontal, 0, colVersion);
}

// A row outside the model is ignored rather than emitting an invalid range.
void TDataSentakuModel::RefreshLine(int row) {
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// A line is grey only when it has a version text, `UpdateLock` is 1, and the dialog's
// `NeedsUpgrade` callback is set and says so.
bool TDataSentakuModel::IsGrey(const TDataListRec& e) const {
    return !core::Trim(e.VerText, " ").empty() && e.UpdateLock == 1 && NeedsUpgrade && NeedsUpgrade(e);
}

// Returns null before the first `Reset` or for a row outside the lines; otherwise the parent or
// the child record that the line names.
const TDataListRec* TDataSentakuModel::EntryAt(int row) const {
    if (!entries_ || row < 0 || row >= int(lines_.size())) return nullptr;
    const TDataSentakuLine& l = lines_[std::size_t(row)];
    const auto& parent = (*entries_)[std::size_t(l.Index)];
    if (l.Child < 0) return &parent;
    return &parent.Children[std::size_t(l.Child)];
}

// The model is a flat table: a valid parent index has no rows or columns below it.
int TDataSentakuModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }
int TDataSentakuModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// Child lines leave the number empty. A free slot shows no fiscal year and the period "～".
// `colShareState` is 0 when the shared data is taken by this PC (`KyoyuLock` 1) and 1 otherwise.
QString TDataSentakuModel::CellText(const TDataListRec& e, bool child, int column) const {
    const bool free = TDataSentakuListCtl::IsFreeSlot(e);
    switch (column) {
    case colNo: return child ? QString() : QString::number(e.Rec);
    case colCode: return Q(e.DataCode);
    case colName: return Q(e.DispName.empty() ? e.DataName : e.DispName);
    case colNendo: return free ? QString() : QStringLiteral("%1 期").arg(e.Nendo);
    case colPeriod: return free ? QStringLiteral("～") : Q(TDataSentakuListCtl::PeriodText(e.Kishu, e.Kimatu));
    case colFolder: return Q(ShortFolder(e.PasName));
    case colVersion: return Q(e.VerText);
    case colLock: return QString::number(e.DataLock);
    case colShareState: return QString::number(e.KyoyuLock == 1 ? 0 : 1);
    case colVerFull: return QStringLiteral("%1.%2.%3").arg(e.VerMajor).arg(e.VerMinor1).arg(e.VerMinor2);
    case colUpdateLock: return QString::number(e.UpdateLock);
    case colGassan: return QString::number(e.Gassan);
    case colStatus: return QString::number(e.DataStatus);
    default: return {};
    }
}

// The hidden index and child columns carry the line's position: the listing index, and the child
// number counted from 1 (0 for a parent line). The damaged red wins over the upgrade grey.
QVariant TDataSentakuModel::data(const QModelIndex& index, int role) const {
    const TDataListRec* e = EntryAt(index.row());
    if (!e) return {};
    const TDataSentakuLine& l = lines_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == colIndex) return l.Index;
        if (index.column() == colChild) return l.Child < 0 ? 0 : l.Child + 1;
        return CellText(*e, l.Child >= 0, index.column());
    case Qt::BackgroundRole: return QBrush(index.row() % 2 == 0 ? kLineColor1 : kLineColor2);
    case Qt::ForegroundRole:
        if (e->DataStatus == 1) return QBrush(kDamagedColor);
        if (IsGrey(*e)) return QBrush(kGreyColor);
        return {};
    case Qt::DecorationRole: return IconOf(*e, mode_, index.column());
    case kDamagedRole: return e->DataStatus == 1;
    case kGreyRole: return IsGrey(*e);
    default: return {};
    }
}

// `kWidthRole` gives the width from `kColumns`, which the dialog uses to size and hide columns.
// The arrow goes on the sorted column, or on the number column while no column is set (negative).
QVariant TDataSentakuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == kWidthRole) return kColumns[section].Width;
    if (role != Qt::DisplayRole) return {};
    QString text = QString::fromUtf8(kColumns[section].Header);
    if (section == sortColumn_ || (sortColumn_ < 0 && section == colNo))
        text += descending_ ? QStringLiteral("▼") : QStringLiteral("▲");
    return text;
}

// ---- the grid

void TDataGrid::keyPressEvent(QKeyEvent* event) {
    // Enter without modifiers chooses the current line instead of moving the cursor.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit ChooseRequested();
        return;
    }
    // Printable keys feed the incremental search instead of the view's own.
    const QString text = event->text();
    // Only ASCII from '!' to '~' without Ctrl or Alt, on a non-empty grid, goes to the search.
    // Space and other keys keep the view's own handling.
    if (model() && model()->rowCount() > 0 && text.size() == 1 && text[0].unicode() > 0x20 &&
        text[0].unicode() < 0x7F && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit SearchKey(text);
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- the dialog

TDataSentakuBox::TDataSentakuBox(QWidget* parent) : dialogs::TBSDI(parent, dialogs::TBorderStyle::Dialog) {
    // The connect mode decides the title, panel and columns, so it is set before the form is
    // built. A mode outside 0 to 2 still builds the whole form, but leaves `initialized_` false,
    // and modal `Execute` then refuses with -1.
    setObjectName(QStringLiteral("DataSentakuBox"));
    list_.Mode = Env().ConnectMode;
    BuildForm();
    BuildPlacePanel();
    ApplyModeColumns();
    if (list_.Mode < 0 || list_.Mode > 2) {
        SetInitFailed(true);
        return;
    }
    initialized_ = true;
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::BuildForm() {
    setWindowTitle(list_.Mode == startup::kClientServer ? QStringLiteral("データ選択（サーバー）") : QStringLiteral("データ選択"));
    setFixedSize(kClientWidth, kClientHeight);

    auto* top = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    // Buttons are never auto-default, so Enter reaches the grid and chooses a line rather than
    // pressing a button.
    auto addButton = [&](const char* name, const char* caption, QBoxLayout* into) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    // Shared data and the search condition offer nothing when a data set is
    // chosen to work on; "情報" is enabled with a named line
    // (UpdateInfoButton), "更新" always (ApplyModeColumns).
    for (auto [name, caption] : {std::pair{"sbKyoyuGet", "共有取得"}, std::pair{"sbKyoyuPut", "共有保管"},
                                 std::pair{"sbKensakuKaijyo", "検索解除"}, std::pair{"sbKensaku", "検索"},
                                 std::pair{"sbInfo", "情報"}, std::pair{"sbRefresh", "更新"}})
        addButton(name, caption, tools)->setEnabled(false);
    tools->addStretch();
    top->addLayout(tools);

    // The model is parented to the grid and is freed with it.
    grid_ = new TDataGrid(this);
    grid_->setObjectName(QStringLiteral("grdData"));
    model_ = new TDataSentakuModel(grid_);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->setWhatsThis(QStringLiteral("［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。"));
    grid_->setToolTip(grid_->whatsThis());
    // Widths come from the model's `kWidthRole`; a zero width hides the column. `ApplyModeColumns`
    // later shows one icon column again.
    for (int c = 0; c < kColumnCount; ++c) {
        const int w = model_->headerData(c, Qt::Horizontal, kWidthRole).toInt();
        if (w > 0) grid_->setColumnWidth(c, w);
        grid_->setColumnHidden(c, w == 0);
    }
    top->addWidget(grid_, 1);

    // The search label floats over the dialog outside any layout; `AddSearchChar` places it above
    // the grid.
    lblSearch_ = new QLabel(grid_->parentWidget());
    lblSearch_->setObjectName(QStringLiteral("lblIncSearch"));
    lblSearch_->setStyleSheet(QStringLiteral("background: yellow; border: 1px solid black;"));
    lblSearch_->hide();
    // Single-shot, restarted on each typed key, so the search runs once the typing pauses.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    connect(searchTimer_, &QTimer::timeout, this, &TDataSentakuBox::RunSearch);

    memHint_ = new QLabel(this);
    memHint_->setObjectName(QStringLiteral("memHint"));
    top->addWidget(memHint_);
    SetHintMemo(memHint_);

    auto* keys = new QHBoxLayout;
    btnEsc_ = addButton("btnEsc", "ESC:ｷｬﾝｾﾙ", keys);
    // F1 to F8 are disabled buttons whose captions carry only the key name.
    for (int f = 1; f <= 8; ++f) {
        const std::string name = "btnF" + std::to_string(f);
        const std::string caption = "F" + std::to_string(f) + ":";
        addButton(name.c_str(), caption.c_str(), keys)->setEnabled(false);
    }
    // `Choose` returns at once when this button's caption is just "F12:", so the caption decides
    // whether choosing is possible.
    btnF12_ = addButton("btnF12", "F12:選択", keys);
    // Buttons take focus only by Tab, so clicking one leaves the focus (and the typed search) on
    // the grid. This covers the buttons made so far; the place panel's button is set the same way
    // in its own builder.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setFocusPolicy(Qt::TabFocus);
    top->addLayout(keys);

    // ESC goes through the overridden `reject`, which records the ESC close and ends with result
    // 2.
    connect(btnEsc_, &QPushButton::clicked, this, &TDataSentakuBox::reject);
    connect(btnF12_, &QPushButton::clicked, this, &TDataSentakuBox::Choose);
    connect(grid_, &TDataGrid::ChooseRequested, this, &TDataSentakuBox::Choose);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(grid_, &TDataGrid::SearchKey, this, &TDataSentakuBox::AddSearchChar);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSentakuBox::SortBy);
    // "情報" serves the current line when it holds a data set.
    connect(findChild<QPushButton*>(QStringLiteral("sbInfo")), &QPushButton::clicked, this,
            &TDataSentakuBox::ShowDataInfo);
    // The info button follows both cursor moves and whole-list resets.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDataSentakuBox::UpdateInfoButton);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDataSentakuBox::UpdateInfoButton);
}

// The lines are kept because `NeedsUpgrade` reads the version keys from them later. A `SyoriType`
// above 5 throws; a missing, non-numeric or negative one becomes 0. `ManualFree` takes effect only
// for the exact value "1".
void TDataSentakuBox::SetParams(const std::vector<std::string>& lines) {
    params_ = lines;
    const int type = IntValue(Param(lines, "SyoriType"), -1);
    if (type > 5) throw std::invalid_argument("処理タイプに範囲外の値が設定されました。");
    syoriType_ = type >= 0 ? type : 0;
    formStyle_ = IntValue(Param(lines, "FormStyle"), 0);
    if (const std::string* mf = Param(lines, "ManualFree"); mf && Value(*mf) == "1") SetManualFree(true);

    // The parameter condition starts from defaults with this operator's code. It is used only when
    // a `JyokenSet` key exists, whatever its value.
    paramJyoken_ = TDataKensakuRec();
    paramJyoken_.OpCode = Env().OperatorCode;
    if (Param(lines, "JyokenSet")) {
        paramJyoken_.JyokenUse = 1;
        paramJyoken_.DataType = NumberOrZero(Param(lines, "DataType"));
        paramJyoken_.CodeType = NumberOrZero(Param(lines, "CodeType"));
        if (const std::string* v = Param(lines, "DataVer")) {
            paramJyoken_.DataVer = Value(*v);
            paramJyoken_.VerCompare = 0;
        }
        // The version keys are read in order, so `DataVerMore` overrides `DataVerMajor`, which
        // overrides `DataVer`; the last one found sets `VerCompare`.
        if (const std::string* v = Param(lines, "DataVerMajor")) {
            paramJyoken_.DataVer = Value(*v);
            paramJyoken_.VerCompare = 1;
            paramJyoken_.Spare.clear();
        }
        if (const std::string* v = Param(lines, "DataVerMore")) {
            paramJyoken_.DataVer = Value(*v);
            paramJyoken_.VerCompare = 2;
            paramJyoken_.Spare.clear();
        }
    }
}

// Modeless showing loads and shows the list and returns 1 with no checks. Modal showing first
// refuses with -1 when the host reports other processes open (unless `SkipOtherProcCheck`) or the
// constructor failed. Otherwise it returns the `done` result: 1 when a data set was chosen, 2 on
// ESC.
int TDataSentakuBox::Execute(bool modal) {
    if (!modal) {
        LoadList();
        show();
        return 1;
    }
    const auto& hooks = startup::Hooks();
    if (!SkipOtherProcCheck && hooks.HostQuery && hooks.HostQuery(10) > 0) {
        platform::ShowMessage(platform::MsgType::Warning,
                              "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。");
        return -1;
    }
    if (!initialized_) {
        platform::ShowMessage(
            platform::MsgType::Error,
            QStringLiteral("%1画面の初期化に失敗しました。\r処理を終了します。").arg(windowTitle()).toStdString());
        return -1;
    }
    PlaceWindow(0, 0, 3, kClientWidth, kClientHeight);
    LoadList();
    return exec();
}

// The record is reset first, so a failed read leaves a default condition, and the read's result is
// returned; list type 0 selects the record.
bool TDataSentakuBox::ReadStoredCondition(TDataKensakuRec& rec) {
    rec = TDataKensakuRec();
    rec.ListType = 0;
    return dataset::TKensakuJyokenStore().SelectRecord(rec);
}

// Starts from the stored condition rather than the active one, so the stored condition itself is
// untouched and only the sort fields are written; an unset (negative) column is stored as 0.
void TDataSentakuBox::StoreSortSettings() {
    TDataKensakuRec rec = storedJyoken_;
    rec.SortCol = sortColumn_ < 0 ? 0 : sortColumn_;
    rec.SortType = descending_ ? 1 : 0;
    dataset::TKensakuJyokenStore().UpdateRecordSortField(rec);
}

void TDataSentakuBox::UpdateInfoButton() {
    const TDataListRec* e = model_->EntryAt(grid_->currentIndex().row());
    if (auto* info = findChild<QPushButton*>(QStringLiteral("sbInfo")))
        info->setEnabled(e && !TDataSentakuListCtl::IsFreeSlot(*e));
}

// A disabled grid is told off, as in `Refresh`. The record is taken from `listing_` rather than
// the model's const pointer, because the steps below change it.
void TDataSentakuBox::ShowDataInfo() {
    if (!grid_->isEnabled()) {
        dialogs::TMessageRec m;
        dialogs::PrepareMessageRec(m);
        m.Kind = dialogs::kMessageInformation;
        m.Message = QStringLiteral("データリストが応答状態ではないので処理は行えません。");
        dialogs::ShowMessageBox(m, this, true);
        return;
    }
    const int row = grid_->currentIndex().row();
    const TDataListRec* current = model_->EntryAt(row);
    if (!current || TDataSentakuListCtl::IsFreeSlot(*current)) return;
    const TDataSentakuLine line = model_->Lines()[std::size_t(row)];
    dataset::TDataSentakuRec& parent = listing_[std::size_t(line.Index)];
    TDataListRec& entry = line.Child < 0 ? parent : parent.Children[std::size_t(line.Child)];
    const std::string folder = TDataSentakuListCtl::LocalPathOf(entry);

    // A data set with a fiscal year is verified before its details are read:
    // a damaged database is marked so, and nothing of it is trusted.
    const auto& verifier = startup::Hooks().DataVerifier;
    // Only a data set with a start or end date, and not already marked damaged, is verified. A
    // failed verification marks it damaged and repaints its line before the details dialog opens.
    if (verifier && !(entry.Kishu.IsNull() && entry.Kimatu.IsNull()) && entry.DataStatus != 1 &&
        !verifier(Env().HostName, folder, false)) {
        entry.DataStatus = 1;
        model_->RefreshLine(row);
    }

    TDataSyosaiInfoBox box(this);
    // A child's title is always its data name; a parent uses its shown name when it has one.
    const std::string& name = entry.DispName.empty() || entry.IsChild() ? entry.DataName : entry.DispName;
    if (box.Execute(list_.Mode, folder, name, entry.UpdateLock, entry.NetDrive == 1) != dialogs::kResultOk) return;

    // A state a crashed program left behind is cleared first, so that the
    // data set is then accepted and renamed in the same step.
    if (box.ClearState()) {
        dataset::ClearDataState(list_.Mode, folder);
        entry.DataLock = 0;
    }
    // State is read without warnings or blocked-state messages. A rename is stored only when the
    // data is free, or in use in the server modes.
    const int state = CheckState(folder, false, false);
    if (state == dataset::kDataFree || (list_.Mode != startup::kStandAlone && state == dataset::kDataInUse)) {
        if (dataset::StoreListNameAndUpdateLock(list_.Mode, folder, box.ListName(), box.UpdateLock())) {
            const std::string stored = dataset::StoredListName(box.ListName());
            entry.DataName = stored;
            // A child's shown name keeps its number ("01 " + name).
            entry.DispName =
                entry.IsChild() && entry.DispName.size() >= 3 ? entry.DispName.substr(0, 3) + stored : stored;
            entry.UpdateLock = box.UpdateLock();
        }
    }
    // The list record is written back even when nothing was renamed, so a cleared lock or a
    // damaged mark set above is stored too.
    if (entry.IsChild())
        list_.UpdateDataListChildRecord(entry, true, true);
    else
        list_.UpdateDataListRecord(entry, true, true);
    model_->RefreshLine(row);
}

// The places come first because `ListAndFill` lists the chosen data place. A stored condition
// marked unused keeps only its sort fields; a parameter condition replaces the stored one but
// keeps the stored sort. The data folder current at this point is what `done` restores on cancel.
void TDataSentakuBox::LoadList() {
    LoadPlaceList();
    ReadStoredCondition(storedJyoken_);
    activeJyoken_ = storedJyoken_;
    if (activeJyoken_.JyokenUse == 0) activeJyoken_.ClearConditions();
    if (paramJyoken_.JyokenUse == 1) {
        const int col = activeJyoken_.SortCol, type = activeJyoken_.SortType;
        activeJyoken_ = paramJyoken_;
        activeJyoken_.SortCol = col;
        activeJyoken_.SortType = type;
    }
    sortColumn_ = activeJyoken_.SortCol;
    descending_ = activeJyoken_.SortType == 1;
    ListAndFill();
    shownDataDir_ = Env().CurrentDataDir;
}

void TDataSentakuBox::ListAndFill() {
    // Maps a sort column to the list's order code; column 1 gives 7, columns 2 to 6 give their own
    // number, and column 0 or anything out of range gives 1.
    static constexpr int kOrder[] = {1, 7, 2, 3, 4, 5, 6};
    const int order = sortColumn_ >= 0 && sortColumn_ <= 6 ? kOrder[sortColumn_] : 1;
    // `listing_` is the list control's entries as read for this place; `disp_` holds the indices
    // of those that pass the active condition.
    list_.SetDataPlace(dataPlace_);
    list_.Execute(false, order, "", descending_);
    listing_ = list_.Entries();
    disp_.clear();
    for (std::size_t i = 0; i < listing_.size(); ++i)
        if (PassesCondition(activeJyoken_, listing_[i])) disp_.push_back(int(i));
    model_->Reset(&listing_, disp_);
    model_->SetSortMark(sortColumn_, descending_);
    // The header text carries the arrow ("▲"/"▼"); Qt's own indicator keeps
    // the order for the view but is not drawn, so the column shows one arrow.
    grid_->horizontalHeader()->setSortIndicatorShown(false);
    grid_->horizontalHeader()->setSortIndicator(sortColumn_ < 0 ? 0 : sortColumn_,
                                                descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The first line becomes current; `FocusCurrentData` moves the cursor to the current data set
    // after the first show.
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, colNo));
}

// Only the sortable columns react. Clicking the sorted column reverses its direction, while a new
// column starts ascending. An unset (negative) column counts as column 0, so clicking the number
// column first reverses the direction.
void TDataSentakuBox::SortBy(int column) {
    if (column < 0 || column > colVersion) return;
    const int current = sortColumn_ <= 0 ? 0 : sortColumn_;
    if (column == current) {
        descending_ = !descending_;
    } else {
        descending_ = false;
    }
    sortColumn_ = column;
    ListAndFill();
}

// Deferred by a zero-length timer, so the cursor is set after the show has finished.
void TDataSentakuBox::FormFirstShow() {
    dialogs::TBSDI::FormFirstShow();
    QTimer::singleShot(0, this, &TDataSentakuBox::FocusCurrentData);
}

void TDataSentakuBox::FocusCurrentData() {
    const std::string& cur = Env().CurrentDataDir;
    int found = -1;
    for (int row = 0; !cur.empty() && row < model_->rowCount(); ++row) {
        const TDataListRec* e = model_->EntryAt(row);
        if (e && SameFolder(TDataSentakuListCtl::LocalPathOf(*e), cur)) {
            found = row;
            break;
        }
    }
    if (found >= 0) {
        grid_->setCurrentIndex(model_->index(found, colNo));
        grid_->scrollTo(model_->index(std::max(0, found - 6), colNo), QAbstractItemView::PositionAtTop);
    } else if (model_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(0, colNo));
    }
    grid_->setFocus();
}

// F12 chooses like Enter; auto-repeats are swallowed, so holding the key chooses only once.
void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) Choose();
        return;
    }
    dialogs::TBSDI::keyPressEvent(event);
}

// The chosen paths are held only during the check and cleared on every path that does not choose.
void TDataSentakuBox::Choose() {
    if (btnF12_->text() == QStringLiteral("F12:")) return;
    const int row = grid_->currentIndex().row();
    const TDataListRec* e = model_->EntryAt(row);
    if (!e) return;
    candidatePath_ = TDataSentakuListCtl::LocalPathOf(*e);
    candidateRegPath_ = e->PasName;
    // Shared data left on the server is worked on only after it was taken.
    if (e->NetDrive == 1 && e->KyoyuLock != 1) {
        platform::ShowMessage(platform::MsgType::Information,
                              "このデータは、共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。");
        candidatePath_.clear();
        candidateRegPath_.clear();
        return;
    }
    // When the check throws, the verifier decides: data that passes is only refused, while data
    // that fails, or no verifier at all, counts as damaged.
    TFolderCheck result;
    try {
        result = CheckFolder(candidatePath_);
    } catch (const std::exception&) {
        const auto& verifier = startup::Hooks().DataVerifier;
        const bool verified = verifier && verifier(Env().HostName, candidatePath_, false);
        result = verified ? TFolderCheck::Refused : TFolderCheck::Damaged;
    }
    if (result == TFolderCheck::Usable) {
        Env().CurrentDataDir = candidatePath_;
        Env().SelectedRegPath = candidateRegPath_;
        done(1);
        return;
    }
    // A damaged result marks the listing record red at once, so the list shows why the choice
    // failed.
    if (result == TFolderCheck::Damaged) {
        const TDataSentakuLine& l = model_->Lines()[std::size_t(row)];
        dataset::TDataSentakuRec& entry = listing_[std::size_t(l.Index)];
        if (l.Child < 0) entry.DataStatus = 1;
        else entry.Children[std::size_t(l.Child)].DataStatus = 1;
        model_->RefreshLine(row);
    }
    candidatePath_.clear();
    candidateRegPath_.clear();
}

// A path of only spaces (half- or full-width) is `Blank`. The damage flag is reset before
// `CheckState` can set it. Data is usable when free, or when in use in modes other than 0.
TFolderCheck TDataSentakuBox::CheckFolder(const std::string& folder) {
    if (core::TrimZen(folder).empty()) return TFolderCheck::Blank;
    if (list_.Mode != 0 && list_.Mode != 1 && list_.Mode != 2) {
        platform::ShowMessage(platform::MsgType::Error, "製品タイプ不整合のためデータを起動できませんでした。\r");
        return TFolderCheck::Refused;
    }
    damagedThisChoice_ = false;
    const int state = CheckState(folder, true, true);
    if (state == dataset::kDataFree || (list_.Mode != 0 && state == dataset::kDataInUse)) return TFolderCheck::Usable;
    return damagedThisChoice_ || state == dataset::kDataDamaged ? TFolderCheck::Damaged : TFolderCheck::Refused;
}

// The data file is looked for in the folder in stand-alone mode and asked of the server otherwise;
// a file-system error counts as absent. With no data it returns 1 silently, or 0 after the
// warning; an unreadable status also returns 0.
int TDataSentakuBox::CheckState(const std::string& folder, bool warnNoData, bool showBlocked) {
    // The data file of a client/server data set lives on the server, which
    // is asked whether it is there (in the system database's text).
    std::error_code ec;
    const std::string onServer = (fs::path(folder) / Env().AppInfo.DataFile).string();
    const bool present = list_.Mode == startup::kStandAlone ? fs::exists(dataset::TDataInfomation::DatabaseFile(folder), ec)
                                         : dataset::DM().ServerFileOperation("FExist", onServer);
    if (!present) {
        if (!warnNoData) return 1;
        platform::ShowMessage(platform::MsgType::Warning, "このフォルダには財務データがありません。\r",
                              platform::MsgButtons::Yes);
        return 0;
    }
    dataset::TDataInfomation info;
    info.PlaceKind = list_.Mode;
    dataset::TDataInfomationRec rec;
    if (!info.ReadStatus(folder, rec)) return 0;
    // A mark a process of this computer left when it ended without letting
    // the data set go is cleared (and told) rather than shown as in use.
    if (list_.Mode == startup::kStandAlone) dataset::ClearStaleInUseMark(folder, rec);
    // "Cannot open", free, and server in-use states return without a message. Every other state is
    // blocking: damage sets the flag `CheckFolder` reads, and the state is shown when asked.
    const int state = rec.STATUS;
    if (state == dataset::kDataCannotOpen) return state;
    if (state == dataset::kDataFree || (list_.Mode != 0 && state == dataset::kDataInUse)) return state;
    // A data set the verifier found damaged cannot be worked on; the person
    // is told so, as for every other state that blocks it.
    if (state == dataset::kDataDamaged) damagedThisChoice_ = true;
    if (showBlocked) ShowBlockedState(folder, state, rec);
    return state;
}

// Shows the blocking state's text, with the folder and the holding operator's code and name. For
// data in use, it adds how to clear a state that a crashed program left behind.
void TDataSentakuBox::ShowBlockedState(const std::string& folder, int state, const dataset::TDataInfomationRec& rec) {
    dialogs::TMessageRec m;
    dialogs::PrepareMessageRec(m);
    m.Kind = dialogs::kMessageInformation;
    m.Caption = QStringLiteral("選択データの状態");
    m.Message = QStringLiteral("このデータは、%1のため処理が行えません。")
                    .arg(QString::fromStdString(TDataSentakuListCtl::DataStatusText(state)));
    if (state == dataset::kDataInUse)
        m.Message += QStringLiteral("\r前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。");
    m.MessageColor = Qt::red;
    const int opcode = dataset::HolderOperatorCode(rec);
    m.Details = {QStringLiteral("【データフォルダ】"), QStringLiteral("　") + Q(folder), QString(),
                 QStringLiteral("【オペレータ】"), QStringLiteral("　%1").arg(opcode), QString(),
                 QStringLiteral("【オペレータ名】"), QStringLiteral("　") + Q(rec.OPERATOR)};
    dialogs::ShowMessageBox(m, this, true);
}

// At most eight characters are collected; later keys are dropped until the search runs. The wait
// grows by 500 ms a key but is capped at 1000 ms: the first key waits 500 ms, and each later one
// 1000 ms. The label sits a tenth of the grid's width in, just above the grid's top edge, never
// above the dialog's top.
void TDataSentakuBox::AddSearchChar(const QString& ch) {
    if (searchText_.size() >= 8) return;
    searchText_ += ch;
    lblSearch_->setText(searchText_);
    lblSearch_->adjustSize();
    const QPoint at = grid_->mapTo(this, QPoint(grid_->width() / 10, 0));
    lblSearch_->move(at.x(), std::max(0, at.y() - 12 - lblSearch_->height() / 2));
    lblSearch_->show();
    lblSearch_->raise();
    if (searchInterval_ < 2000) searchInterval_ += 500;
    searchTimer_->start(std::min(searchInterval_, 1000));
}

void TDataSentakuBox::RunSearch() {
    const int rows = model_->rowCount();
    const int cur = std::max(0, grid_->currentIndex().row());
    auto matches = [&](int row) {
        const TDataListRec* e = model_->EntryAt(row);
        return e && Q(e->DataCode).startsWith(searchText_, Qt::CaseInsensitive);
    };
    int found = -1;
    for (int r = cur + 1; r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    for (int r = 0; r <= cur && r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    if (found >= 0) grid_->setCurrentIndex(model_->index(found, colNo));
    searchTimer_->stop();
    searchInterval_ = 0;
    searchText_.clear();
    lblSearch_->hide();
}

void TDataSentakuBox::reject() {
    escClosed_ = true;
    done(2);
}

// Any close other than a choice re-checks the earlier data folder. That check can show its own
// warnings, and an exception is only logged. The folder is made current again only when usable;
// otherwise `Env` stays as it is. The sort and the data place are stored on every close.
void TDataSentakuBox::done(int result) {
    if (result != 1) {
        // Cancelled: the folder that was current when the list was shown stays
        // current only while it still holds a usable data set.
        const std::string previous = WithoutTrailingSlash(shownDataDir_);
        if (!core::TrimZen(previous).empty()) {
            TFolderCheck check = TFolderCheck::Refused;
            try {
                check = CheckFolder(previous);
            } catch (const std::exception& err) {
                platform::LogMessage(platform::MsgType::Error, err.what());
            }
            if (check == TFolderCheck::Usable) {
                Env().CurrentDataDir = previous;
                Env().SelectedRegPath.clear();
            }
        }
    }
    StoreSortSettings();
    StoreDataPlace();
    dialogs::TBSDI::done(result);
}

// ---- data places, icon columns, lock and refresh

void TDataSentakuBox::BuildPlacePanel() {
    // Built after `BuildForm`, because it joins the tool row, the first item of the top layout. It
    // shows only in the server modes.
    pnlPlace_ = new QWidget(this);
    pnlPlace_->setObjectName(QStringLiteral("pnlPlace"));
    auto* row = new QHBoxLayout(pnlPlace_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("データの場所:"), pnlPlace_);
    cmbPlace_ = new QComboBox(pnlPlace_);
    cmbPlace_->setObjectName(QStringLiteral("cmbPlace"));
    cmbPlace_->setMinimumWidth(220);
    cmbPlace_->setToolTip(QStringLiteral("データの場所|表示するデータの場所を選択します。"));
    label->setBuddy(cmbPlace_);
    btnPlaceSet_ = new QPushButton(QStringLiteral("設定"), pnlPlace_);
    btnPlaceSet_->setObjectName(QStringLiteral("btnPlaceSet"));
    btnPlaceSet_->setAutoDefault(false);
    btnPlaceSet_->setFocusPolicy(Qt::TabFocus);
    btnPlaceSet_->setToolTip(QStringLiteral("データの場所の設定|データの場所を作成、変更します。"));
    row->addWidget(label);
    row->addWidget(cmbPlace_);
    row->addWidget(btnPlaceSet_);
    // The panel closes the row of tool buttons above the grid.
    if (auto* top = qobject_cast<QBoxLayout*>(layout()); top && top->count() > 0)
        if (auto* tools = qobject_cast<QBoxLayout*>(top->itemAt(0)->layout())) tools->addWidget(pnlPlace_);
    pnlPlace_->setVisible(list_.Mode != startup::kStandAlone);
    // `LoadPlaceList` blocks this signal while it refills the combo, so only a person's pick lists
    // a new place.
    connect(cmbPlace_, &QComboBox::currentIndexChanged, this, &TDataSentakuBox::SelectPlace);
    connect(btnPlaceSet_, &QPushButton::clicked, this, &TDataSentakuBox::EditPlaces);
    if (dataset::HasDataModule()) dataPlace_ = dataset::DM().SysDef.ServerDataPlace;
}

void TDataSentakuBox::ApplyModeColumns() {
    const bool server = list_.Mode != startup::kStandAlone;
    model_->SetMode(list_.Mode);
    // The model asks the dialog, so the wizard's version parameters decide which lines are grey.
    model_->NeedsUpgrade = [this](const TDataListRec& e) { return NeedsUpgrade(e); };
    // One icon column is shown: the lock on a server, the shared state on
    // this PC; the name column gives it room.
    grid_->setColumnWidth(colName, 248);
    grid_->setColumnHidden(colLockIcon, !server);
    grid_->setColumnHidden(colShareIcon, server);
    grid_->setColumnWidth(server ? colLockIcon : colShareIcon, 32);
    if (server) {
        // Shared data belongs to stand-alone use, so its two buttons are hidden on a server.
        for (const char* name : {"sbKyoyuGet", "sbKyoyuPut"})
            if (auto* b = findChild<QPushButton*>(QString::fromUtf8(name))) b->hide();
    }
    if (auto* refresh = findChild<QPushButton*>(QStringLiteral("sbRefresh"))) {
        refresh->setEnabled(true);
        connect(refresh, &QPushButton::clicked, this, &TDataSentakuBox::Refresh);
    }
    // In the server modes, a click on the lock icon cell toggles that data set's lock.
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == colLockIcon && list_.Mode != startup::kStandAlone) ToggleLock(index.row());
    });
}

// A set `requiredVersion_` wins over the parameters. If the required text is no version, nothing
// needs an upgrade. For example, with "9.1" required, data 9.0.5 gives 90005 < 90100 and needs
// one, and so does data with no version (0).
bool TDataSentakuBox::NeedsUpgrade(const TDataListRec& e) const {
    std::string required = requiredVersion_;
    if (required.empty()) {
        // The version the wizard asks for: the major version alone, or a
        // "major.minor" at least.
        if (const std::string* v = Param(params_, "DataVerMore")) required = Value(*v);
        else if (const std::string* v = Param(params_, "DataVerMajor")) required = Value(*v);
        else if (const std::string* v = Param(params_, "DataVer")) required = Value(*v);
    }
    const int need = VersionNumber(required);
    if (need <= 0) return false;
    const int have = e.VerMajor * 10000 + e.VerMinor1 * 100 + e.VerMinor2;
    return have <= 0 || have < need;
}

// Stand-alone mode has no places and uses place 0. A stored place that is no longer listed falls
// back to place 0 before the combo is set.
void TDataSentakuBox::LoadPlaceList() {
    if (list_.Mode == startup::kStandAlone) {
        dataPlace_ = 0;
        return;
    }
    dataset::TDataPlaceStore().LoadPlaces(places_, true);
    const QSignalBlocker block(cmbPlace_);
    cmbPlace_->clear();
    for (const dataset::TDataPlaceRec& p : places_) cmbPlace_->addItem(Q(p.Name));
    if (places_.IndexOfPlace(dataPlace_) < 0) dataPlace_ = 0;
    cmbPlace_->setCurrentIndex(places_.IndexOfPlace(dataPlace_));
}

// An invalid index or the place already shown changes nothing; another place is listed at once.
void TDataSentakuBox::SelectPlace(int index) {
    if (index < 0 || index >= int(places_.size()) || places_[std::size_t(index)].Rec == dataPlace_) return;
    dataPlace_ = places_[std::size_t(index)].Rec;
    ListAndFill();
}

// The places are reloaded after the box closes, and the list is read again only when the chosen
// place had to change, e.g. because it was freed.
void TDataSentakuBox::EditPlaces() {
    TDataPlaceBox box(this);
    box.Execute();
    // Every change of the dialog is stored at once: the places are read
    // again however it closed.
    const int before = dataPlace_;
    LoadPlaceList();
    if (dataPlace_ != before) ListAndFill();
}

// The place is stored for the logged-on user only in the server modes, with the data module
// connected. The system definition takes the new value only when the write succeeded.
void TDataSentakuBox::StoreDataPlace() {
    if (list_.Mode == startup::kStandAlone || !dataset::HasDataModule() || Env().LogonCode == 0) return;
    dataset::TDM& dm = dataset::DM();
    if (!dm.IBDatabaseDEF.Connected()) return;
    if (dm.funcPutSysReg(Env().LogonCode, platform::Sjis("サーバのデータの場所"), platform::Sjis("整数"),
                         std::to_string(dataPlace_)))
        dm.SysDef.ServerDataPlace = dataPlace_;
}

// The writable twin of `EntryAt`: it resolves the line into `listing_`, so changes reach the
// records the model shows.
TDataListRec* TDataSentakuBox::EntryOfLine(int row) {
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    const TDataSentakuLine& l = model_->Lines()[std::size_t(row)];
    dataset::TDataSentakuRec& parent = listing_[std::size_t(l.Index)];
    if (l.Child < 0) return &parent;
    return &parent.Children[std::size_t(l.Child)];
}

// The status read's result is not checked; an unread record leaves the operator fields at their
// defaults.
void TDataSentakuBox::ShowLockState(const QString& caption, const QString& message, const std::string& folder) {
    dataset::TDataInfomation info;
    info.PlaceKind = list_.Mode;
    dataset::TDataInfomationRec rec;
    info.ReadStatus(folder, rec);
    dialogs::TMessageRec m;
    dialogs::PrepareMessageRec(m);
    m.Kind = dialogs::kMessageInformation;
    m.Caption = caption;
    m.Message = message;
    m.MessageColor = Qt::red;
    m.Details = {QStringLiteral("【データフォルダ】"), QStringLiteral("　") + Q(folder), QString(),
                 QStringLiteral("【オペレータ】"), QStringLiteral("　%1").arg(dataset::HolderOperatorCode(rec)), QString(),
                 QStringLiteral("【オペレータ名】"), QStringLiteral("　") + Q(rec.OPERATOR)};
    dialogs::ShowMessageBox(m, this, true);
}

// Free data, or locked data with no lock on the line, is locked to this operator. Data this
// operator locked is freed. Another operator's lock, or any other state, is only shown. State 0
// (no data, already warned, or an unreadable status) stops here.
void TDataSentakuBox::ToggleLock(int row) {
    TDataListRec* e = EntryOfLine(row);
    if (!e || list_.Mode == startup::kStandAlone) return;
    const std::string folder = TDataSentakuListCtl::LocalPathOf(*e);
    if (core::TrimZen(folder).empty()) return;
    const int state = CheckState(folder, true, false);
    if (state == 0) return;
    const int me = Env().OperatorCode;
    TDataListRec changed = *e;
    if ((state == dataset::kDataFree || state == dataset::kDataLocked) && e->DataLock == 0) {
        changed.DataLock = me;
    } else if (state == dataset::kDataLocked && e->DataLock == me) {
        changed.DataLock = 0;
    } else if (state == dataset::kDataLocked) {
        ShowLockState(QStringLiteral("ロックデータの状態"),
                      QStringLiteral("このデータは、違うオペレータによりロックされているため解除は行えません。"), folder);
        return;
    } else {
        ShowLockState(QStringLiteral("選択データの状態"),
                      QStringLiteral("このデータは、%1のため処理が行えません。")
                          .arg(QString::fromStdString(TDataSentakuListCtl::DataStatusText(state))),
                      folder);
        return;
    }
    // The line is updated only after the list store accepted the change, so the grid never shows a
    // lock that was not stored.
    if (core::TrimZen(changed.PasName).empty()) {
        platform::ShowMessage(platform::MsgType::Error, "データフォルダパスが不正です。\r処理を中止します。");
        return;
    }
    // On a server the lock of the data list is the data set's state: locked
    // (3) by its operator, or free again.
    if (!list_.UpdateDataListRecord(changed, false, true)) return;
    *e = changed;
    model_->RefreshLine(row);
}

// The top visible line and the entry are found again by record number and folder, since refreshing
// can renumber and reorder the lines.
void TDataSentakuBox::ReloadKeeping(int rec, const std::string& folder) {
    const int top = grid_->rowAt(0);
    ListAndFill();
    if (top > 0 && top < model_->rowCount())
        grid_->scrollTo(model_->index(top, colNo), QAbstractItemView::PositionAtTop);
    for (int row = 0; row < model_->rowCount(); ++row) {
        const TDataListRec* e = model_->EntryAt(row);
        if (e && e->Rec == rec && e->PasName == folder) {
            grid_->setCurrentIndex(model_->index(row, colNo));
            break;
        }
    }
}

// The caller passes a valid line. A line whose data is usable is re-read and written back
// (`Changed`). A missing child is deleted from the store and its parent (`Removed`). A missing
// parent becomes a freed record, keeping its number, group, folder and network flag, and drops any
// children (`ChildrenDropped`).
TDataSentakuBox::TLineRefresh TDataSentakuBox::RefreshEntry(int row) {
    const TDataSentakuLine line = model_->Lines()[std::size_t(row)];
    dataset::TDataSentakuRec& parent = listing_[std::size_t(line.Index)];
    TDataListRec* e = EntryOfLine(row);
    // A data set found damaged stays marked: only its verification clears it.
    if (e->DataStatus == 1) return TLineRefresh::Same;
    const std::string folder = TDataSentakuListCtl::LocalPathOf(*e);
    if (core::TrimZen(folder).empty()) return TLineRefresh::Same;
    dataset::TDM& dm = dataset::DM();
    if (dm.DataFileUsable(folder)) {
        dataset::TDataInfomation info;
        info.PlaceKind = list_.Mode;
        dataset::TDataInfomationRec rec;
        // In stand-alone mode the in-use and shared fields come from the status file, the rest
        // from the data set. The update lock and the info section are then written back to the
        // settings file, so both agree.
        if (list_.Mode == startup::kStandAlone) {
            // The state is the status file's; the facts are the data set's own.
            dataset::TDataInfomationRec state;
            info.ReadStatusFile(folder, state);
            if (!info.OpenAndGetDataInfoRec(folder, rec)) return TLineRefresh::Same;
            rec.STATUS = state.STATUS;
            rec.OPCODE = state.OPCODE;
            rec.OPERATOR = state.OPERATOR;
            rec.SHARE_STATUS = state.SHARE_STATUS;
            rec.SHARE_OPCODE = state.SHARE_OPCODE;
            rec.SHARE_OPERATOR = state.SHARE_OPERATOR;
            info.WriteIniValue(folder, dataset::TDataInfomation::kStatusSection, false,
                               std::to_string(rec.UPDATE_LOCK), "UPDATE_LOCK");
            info.WriteIniFile(folder, dataset::TDataInfomation::kInfoSection, rec);
        } else if (!info.ReadStatus(folder, rec)) {
            return TLineRefresh::Same;
        }
        list_.SetDataListRecordFromInfo(rec, *e);
        list_.UpdateDataListRecord(*e, false, true);
        return TLineRefresh::Changed;
    }
    if (line.Child >= 0) {
        // A distributed data set whose database is gone leaves its parent.
        list_.DeleteDataListChildRecord(*e, true);
        TDataSentakuListCtl::RemoveChild(parent, line.Child);
        return TLineRefresh::Removed;
    }
    // An unnamed free slot has nothing to free.
    if (TDataSentakuListCtl::IsFreeSlot(*e) && e->DataName.empty()) return TLineRefresh::Same;
    if (list_.Mode == startup::kStandAlone && e->NetDrive != 1) {
        // The settings file the missing database leaves behind goes too.
        std::error_code ec;
        fs::path ini = dataset::TDataInfomation::DatabaseFile(folder);
        ini.replace_extension(".ini");
        fs::remove(ini, ec);
    }
    // A shared slot is freed under the free area's name and counts as taken by this PC
    // (`KyoyuLock` 1).
    const bool shared = e->NetDrive == 1;
    const bool hadChildren = parent.ChildCount() > 0;
    dataset::TDataSentakuRec freed;
    freed.Rec = e->Rec;
    freed.GroupId = e->GroupId;
    freed.PasName = e->PasName;
    freed.NetDrive = e->NetDrive;
    if (shared) {
        freed.DataName = TDataSentakuListCtl::FreeAreaName();
        freed.DispName = freed.DataName;
        freed.KyoyuLock = 1;
    }
    freed.LocalPath = TDataSentakuListCtl::LocalPathOf(freed);
    list_.UpdateDataListRecord(freed, false, true);
    // Assigning the freed record replaces the parent, children included, which is why the line
    // layout must be rebuilt when it had any.
    parent = freed;
    return hadChildren ? TLineRefresh::ChildrenDropped : TLineRefresh::Changed;
}

// Asks first, then works line by line under a progress dialog whose cancel stops after the current
// line.
void TDataSentakuBox::Refresh() {
    if (!grid_->isEnabled()) {
        platform::ShowMessage(platform::MsgType::Information, "データリストが応答状態ではないので処理は行えません。");
        return;
    }
    if (platform::ShowMessage(platform::MsgType::Confirmation, "データリストの更新をおこないます。\rよろしいですか？",
                              platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    controls::TxAnimeProgressDialog progress;
    progress.SetCaption(QStringLiteral("更新中"));
    progress.SetInfoLabel(QStringLiteral("データリストの更新中…"));
    progress.SetCancelBtnShow(true);
    progress.Show(this);
    // Lets the progress dialog paint before the work starts.
    QApplication::processEvents();
    // In the server modes, the list is compacted and re-listed first; the current entry is found
    // again by number and folder.
    if (list_.Mode != startup::kStandAlone) {
        // Extra rows are numbered afresh; the cursor stays on its entry.
        const TDataListRec* current = model_->EntryAt(grid_->currentIndex().row());
        const int rec = current ? current->Rec : 0;
        const std::string folder = current ? current->PasName : std::string();
        dataset::CompactDataList(list_);
        ReloadKeeping(rec, folder);
    }
    int row = 0;
    // `lineNo` counts refreshed lines for the label. `row` stays put after a removal, because the
    // next line moves into that row.
    for (int lineNo = 1; row < model_->rowCount() && !progress.Cancelled(); ++lineNo) {
        progress.SetInfoLabel(QStringLiteral("データリスト（%1行目）の更新中…").arg(lineNo));
        QApplication::processEvents();
        const TLineRefresh done = RefreshEntry(row);
        if (done != TLineRefresh::Removed) ++row;
        switch (done) {
        case TLineRefresh::Same: break;
        // `row` was already advanced, so `row - 1` is the line just refreshed.
        case TLineRefresh::Changed: model_->RefreshLine(row - 1); break;
        case TLineRefresh::ChildrenDropped:
        case TLineRefresh::Removed: {
            // The lines below move up: the grid is laid out again from the
            // listing, the cursor kept. A removed child's place is taken by
            // the next line, which is refreshed next.
            const int current = grid_->currentIndex().row();
            // `disp_` still holds the same parent indices, since only children or a parent's
            // contents changed; the cursor row is clamped into the new line count.
            model_->Reset(&listing_, disp_);
            if (model_->rowCount() > 0)
                grid_->setCurrentIndex(model_->index(std::min(std::max(current, 0), model_->rowCount() - 1), colNo));
            break;
        }
        }
    }
    progress.Hide();
    grid_->setFocus();
}

namespace {

// The registered process: it checks and keeps the parameter lines, and builds a fresh dialog on
// each `Execute`.
class TDataSentakuProcess : public startup::ISyoriKidou {
public:
    // A new dialog replaces any earlier one, which `box_` frees. The dialog's `SetParams` may
    // still throw for other values.
    int Execute(bool modal) override {
        box_ = std::make_unique<TDataSentakuBox>();
        box_->SetParams(lines_);
        // The process owns the dialog and frees it with itself.
        box_->SetManualFree(true);
        return box_->Execute(modal);
    }
    // A processing type out of range is refused here, before anything shows.
    void SetParams(const std::vector<std::string>& lines) override {
        // Any other value, including a missing or non-numeric type, is accepted here and becomes 0
        // in the dialog.
        if (IntValue(Param(lines, "SyoriType"), -1) > 5)
            throw std::invalid_argument("処理タイプに範囲外の値が設定されました。");
        lines_ = lines;
    }

private:
    std::vector<std::string> lines_;
    std::unique_ptr<TDataSentakuBox> box_;
};

}  // namespace

// The factory makes a new process object for each start under this name.
void RegisterDataSentaku() {
    startup::RegisterProcess("NorvexDataSenkaku", [] { return std::make_unique<TDataSentakuProcess>(); });
}

}  // namespace zr::dataselect
