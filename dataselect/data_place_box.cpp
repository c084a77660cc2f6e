/*
 * The data-place dialog lists the places loaded from TDataPlaceStore in a read-only grid and lets
 * the person create, rename, delete and reorder them. Each action goes through the store first and
 * redraws the grid with Fill only when the store reports success, so places_ and the grid show
 * what was stored. F2, F3 and F5 reach the actions through keyPressEvent; Enter and Ctrl with an
 * arrow are handled in eventFilter for events watched on the grid. UpdateButtons sets which
 * actions are enabled after every change of row or content, and new, rename and delete check their
 * button again, so a key cannot reach an action whose button is disabled.
 */
#include "dataselect/data_place_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "platform/messages.h"

namespace zr::dataselect {

using dataset::TDataPlaceRec;

namespace {

QString Q(const std::string& sjis) { return QString::fromStdString(platform::SjisToUtf8(sjis)); }

// Column indices of the grid; kPlaceColumns is the column count, 3.
enum TPlaceColumn : int { pcNo = 0, pcName, pcPath, kPlaceColumns };

// The name column of the system database; a name of double-byte characters
// is held to half as many.
constexpr int kNameLength = 40;

}  // namespace

TDataPlaceBox::TDataPlaceBox(QWidget* parent) : dialogs::TBSDI(parent, dialogs::TBorderStyle::Dialog) {
    setObjectName(QStringLiteral("DataPlaceBox"));
    setWindowTitle(QStringLiteral("データの場所の設定"));
    SetManualFree(true);
    resize(640, 420);

    auto* top = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, kPlaceColumns, this);
    grid_->setObjectName(QStringLiteral("grdPlace"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("名称"), QStringLiteral("フォルダ")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; names change only through the input box of AskName.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(pcNo, 40);
    grid_->setColumnWidth(pcName, 260);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setToolTip(QStringLiteral("［F2］で新規作成、［F3］又は［ENTER］で名称変更、［F5］で削除します。"));
    top->addWidget(grid_, 1);

    memHint_ = new QLabel(this);
    memHint_->setObjectName(QStringLiteral("memHint"));
    top->addWidget(memHint_);
    SetHintMemo(memHint_);

    auto* keys = new QHBoxLayout;
    auto addButton = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(true);
        keys->addWidget(b);
        return b;
    };
    btnNew_ = addButton("btnNew", "F2:新規作成");
    btnRename_ = addButton("btnRename", "F3:名称変更");
    btnDelete_ = addButton("btnDelete", "F5:削除");
    btnUp_ = addButton("btnUp", "上へ");
    btnDown_ = addButton("btnDown", "下へ");
    keys->addStretch();
    btnClose_ = addButton("btnClose", "閉じる");
    top->addLayout(keys);

    connect(btnNew_, &QPushButton::clicked, this, &TDataPlaceBox::NewPlace);
    connect(btnRename_, &QPushButton::clicked, this, &TDataPlaceBox::RenamePlace);
    connect(btnDelete_, &QPushButton::clicked, this, &TDataPlaceBox::DeletePlace);
    connect(btnUp_, &QPushButton::clicked, this, &TDataPlaceBox::MoveUp);
    connect(btnDown_, &QPushButton::clicked, this, &TDataPlaceBox::MoveDown);
    // Closing ends the dialog with kResultOk, which Execute returns as it is.
    connect(btnClose_, &QPushButton::clicked, this, [this] { done(dialogs::kResultOk); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
}

int TDataPlaceBox::Execute() {
    // Starting from place 0 selects its row; a negative index from IndexOfPlace falls back to the
    // first row through std::max in Reload.
    Reload(0);
    PlaceWindow(0, 0, 2, width(), height());
    grid_->setFocus();
    return exec();
}

void TDataPlaceBox::Reload(int keepRec) {
    store_.LoadPlaces(places_, false);
    Fill(std::max(0, places_.IndexOfPlace(keepRec)));
}

void TDataPlaceBox::Fill(int currentRow) {
    // Items already present are reused on a refill; only missing cells get a new item.
    grid_->setRowCount(int(places_.size()));
    for (int row = 0; row < int(places_.size()); ++row) {
        const TDataPlaceRec& p = places_[std::size_t(row)];
        const QString texts[kPlaceColumns] = {QString::number(p.Rec), Q(p.Name), Q(p.Path)};
        for (int c = 0; c < kPlaceColumns; ++c) {
            auto* item = grid_->item(row, c);
            if (!item) grid_->setItem(row, c, item = new QTableWidgetItem);
            item->setText(texts[c]);
            // A free place is shown greyed: it holds nothing until created.
            item->setForeground(p.IsFree() ? QBrush(Qt::gray) : QBrush());
        }
    }
    // The row is clamped to the last one, e.g. row 5 of 3 places becomes row 2; an empty list sets
    // no current cell.
    if (!places_.empty()) grid_->setCurrentCell(std::min(currentRow, int(places_.size()) - 1), pcName);
    UpdateButtons();
}

int TDataPlaceBox::CurrentRow() const {
    const int row = grid_->currentRow();
    // -1 when the grid has no current row or it lies outside places_.
    return row >= 0 && row < int(places_.size()) ? row : -1;
}

void TDataPlaceBox::UpdateButtons() {
    const int row = CurrentRow();
    const bool used = row >= 0 && !places_[std::size_t(row)].IsFree();
    bool anyFree = false;
    // New stays possible while any place is free, whichever row is current.
    for (const TDataPlaceRec& p : places_) anyFree = anyFree || p.IsFree();
    btnNew_->setEnabled(anyFree);
    btnRename_->setEnabled(used);
    // Place 0 is the main data list and stays.
    btnDelete_->setEnabled(used && places_[std::size_t(row)].Rec != 0);
    btnUp_->setEnabled(row > 0);
    // Up needs a row above and Down a row below the current one.
    btnDown_->setEnabled(row >= 0 && row + 1 < int(places_.size()));
}

bool TDataPlaceBox::AskName(const QString& caption, const QString& prompt, const QString& initial,
                            std::string& sjisName) {
    dialogs::TInputDlgBox box(this);
    box.Caption = caption;
    box.Prompt = prompt;
    box.Text = initial;
    box.MaxLength = kNameLength;
    box.ImeMode = dialogs::TImeMode::Open;
    if (box.Execute() != dialogs::kResultOk) return false;
    // The name is trimmed after conversion to Shift_JIS, so a name of blanks alone, half- or
    // full-width, counts as no name.
    sjisName = core::TrimZen(platform::Sjis(box.Text.toStdString()));
    if (sjisName.empty()) {
        platform::ShowMessage(platform::MsgType::Warning, "名称が入力されていません。");
        return false;
    }
    return true;
}

void TDataPlaceBox::NewPlace() {
    if (!btnNew_->isEnabled()) return;
    // The current place when it is free, otherwise the first free one.
    int row = CurrentRow();
    if (row < 0 || !places_[std::size_t(row)].IsFree()) {
        row = -1;
        for (int r = 0; r < int(places_.size()) && row < 0; ++r)
            if (places_[std::size_t(r)].IsFree()) row = r;
    }
    if (row < 0) return;
    std::string name;
    if (!AskName(QStringLiteral("新規作成"), QStringLiteral("新しく作成するデータ管理フォルダの名称を入力して下さい。"), {},
                 name))
        return;
    // place is the element of places_ itself, not a copy; Fill(row) redraws from places_ without
    // reloading, so whatever NewPlace writes into it is what the grid shows.
    TDataPlaceRec& place = places_[std::size_t(row)];
    bool existed = false;
    switch (store_.NewPlace(place, name, existed)) {
    case dataset::TDataPlaceStore::TNewResult::FolderFailed:
        platform::ShowMessage(platform::MsgType::Error, "データサーバーへフォルダの作成が失敗しました。");
        return;
    // A plain failure shows no message here.
    case dataset::TDataPlaceStore::TNewResult::Failed: return;
    case dataset::TDataPlaceStore::TNewResult::Created: break;
    }
    // A folder found already there is used as it is; the person learns that
    // it was not made now.
    if (existed) platform::ShowMessage(platform::MsgType::Information, "既にデータサーバーにフォルダが作成されています。");
    Fill(row);
}

void TDataPlaceBox::RenamePlace() {
    const int row = CurrentRow();
    if (!btnRename_->isEnabled() || row < 0) return;
    TDataPlaceRec& place = places_[std::size_t(row)];
    std::string name;
    if (!AskName(QStringLiteral("名称の変更"), QStringLiteral("データ管理フォルダの名称を入力して下さい。"), Q(place.Name),
                 name))
        return;
    // The grid is redrawn only when the store reports the rename done.
    if (store_.RenamePlace(place, name)) Fill(row);
}

void TDataPlaceBox::DeletePlace() {
    const int row = CurrentRow();
    if (!btnDelete_->isEnabled() || row < 0) return;
    switch (store_.DeletePlace(places_[std::size_t(row)])) {
    // A place that still holds accounting data is refused with a warning and nothing changes.
    case dataset::TDataPlaceStore::TDeleteResult::HoldsData:
        platform::ShowMessage(platform::MsgType::Warning,
                              "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                              "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。");
        return;
    case dataset::TDataPlaceStore::TDeleteResult::Failed: return;
    case dataset::TDataPlaceStore::TDeleteResult::Deleted: break;
    }
    // The same row stays current after the deletion.
    Fill(row);
}

void TDataPlaceBox::MoveUp() { Move(-1); }
void TDataPlaceBox::MoveDown() { Move(1); }

void TDataPlaceBox::Move(int step) {
    const int row = CurrentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= int(places_.size())) return;
    // The local swap happens only after the store's swap succeeds, so the list keeps the stored
    // order; e.g. moving row 2 up swaps rows 2 and 1 and Fill(1) keeps the moved place selected.
    if (!store_.SwapOrder(places_[std::size_t(row)], places_[std::size_t(other)])) return;
    std::swap(places_[std::size_t(row)], places_[std::size_t(other)]);
    Fill(other);
}

void TDataPlaceBox::keyPressEvent(QKeyEvent* event) {
    // Only unmodified, non-repeated presses count, so holding F2 down does not open the name box
    // again and again.
    if (event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        switch (event->key()) {
        case Qt::Key_F2: event->accept(); NewPlace(); return;
        case Qt::Key_F3: event->accept(); RenamePlace(); return;
        case Qt::Key_F5: event->accept(); DeletePlace(); return;
        default: break;
        }
    }
    dialogs::TBSDI::keyPressEvent(event);
}

bool TDataPlaceBox::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the grid names the place: a used one is renamed, a free one
    // created. Ctrl with an arrow moves the place.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            const int row = CurrentRow();
            // A free row is created through NewPlace; any other row goes to RenamePlace, which
            // does nothing when renaming is disabled.
            if (row >= 0 && places_[std::size_t(row)].IsFree()) NewPlace();
            else RenamePlace();
            // The key is consumed so the grid does not handle Enter as well.
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Consumed too, so the grid does not also move its current cell on the arrow.
            Move(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return dialogs::TBSDI::eventFilter(watched, event);
}

}  // namespace zr::dataselect
