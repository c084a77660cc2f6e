#include "dataselect/data_sentaku_box.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/text.h"
#include "dataset/data_details.h"
#include "dataset/data_info.h"
#include "dataset/data_module.h"
#include "dataset/data_use.h"
#include "dataselect/data_syosai_info_box.h"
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

QString Q(const std::string& sjis) { return QString::fromStdString(platform::SjisToUtf8(sjis)); }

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

const QColor kLineColor1(Qt::white);
const QColor kLineColor2(0xEE, 0xF4, 0xFB);
const QColor kDamagedColor(Qt::red);

std::string VerMinorText(const TDataListRec& e) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", e.VerMajor, e.VerMinor1);
    return buf;
}

// The parameter value of a key, or nullptr when the key is absent.
const std::string* Param(const std::vector<std::string>& lines, std::string_view key) {
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && std::string_view(line).substr(0, eq) == key) return &line;
    }
    return nullptr;
}
std::string Value(const std::string& line) { return line.substr(line.find('=') + 1); }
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

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

bool SameFolder(const std::string& a, const std::string& b) {
    return platform::SjisAsciiUpper(WithoutTrailingSlash(a)) == platform::SjisAsciiUpper(WithoutTrailingSlash(b));
}

// The registered path with the installation folder shown as "~".
std::string ShortFolder(const std::string& path) {
    // The list's folders are Shift_JIS text; the installation folder is the
    // file system's.
    std::string inst = WithoutTrailingSlash(platform::FsPathToSjis(Env().InstallDir).value_or(std::string()));
    if (inst.empty() || inst.size() > path.size()) return path;
    if (platform::SjisAsciiUpper(path.substr(0, inst.size())) != platform::SjisAsciiUpper(inst)) return path;
    return "~" + path.substr(inst.size());
}

}  // namespace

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

void TDataSentakuModel::SetSortMark(int column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    emit headerDataChanged(Qt::Horizontal, 0, colVersion);
}

void TDataSentakuModel::RefreshLine(int row) {
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

const TDataListRec* TDataSentakuModel::EntryAt(int row) const {
    if (!entries_ || row < 0 || row >= int(lines_.size())) return nullptr;
    const TDataSentakuLine& l = lines_[std::size_t(row)];
    const auto& parent = (*entries_)[std::size_t(l.Index)];
    if (l.Child < 0) return &parent;
    return &parent.Children[std::size_t(l.Child)];
}

int TDataSentakuModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }
int TDataSentakuModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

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
        return {};
    case kDamagedRole: return e->DataStatus == 1;
    default: return {};
    }
}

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
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit ChooseRequested();
        return;
    }
    // Printable keys feed the incremental search instead of the view's own.
    const QString text = event->text();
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
    setObjectName(QStringLiteral("DataSentakuBox"));
    list_.Mode = Env().ConnectMode;
    BuildForm();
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
    auto addButton = [&](const char* name, const char* caption, QBoxLayout* into) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    // Shared data, search conditions and refresh belong to the auxiliary
    // dialogs; they are shown but offer nothing yet. "情報" is enabled with a
    // named line (UpdateInfoButton).
    for (auto [name, caption] : {std::pair{"sbKyoyuGet", "共有取得"}, std::pair{"sbKyoyuPut", "共有保管"},
                                 std::pair{"sbKensakuKaijyo", "検索解除"}, std::pair{"sbKensaku", "検索"},
                                 std::pair{"sbInfo", "情報"}, std::pair{"sbRefresh", "更新"}})
        addButton(name, caption, tools)->setEnabled(false);
    tools->addStretch();
    top->addLayout(tools);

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
    for (int c = 0; c < kColumnCount; ++c) {
        const int w = model_->headerData(c, Qt::Horizontal, kWidthRole).toInt();
        if (w > 0) grid_->setColumnWidth(c, w);
        grid_->setColumnHidden(c, w == 0);
    }
    top->addWidget(grid_, 1);

    lblSearch_ = new QLabel(grid_->parentWidget());
    lblSearch_->setObjectName(QStringLiteral("lblIncSearch"));
    lblSearch_->setStyleSheet(QStringLiteral("background: yellow; border: 1px solid black;"));
    lblSearch_->hide();
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    connect(searchTimer_, &QTimer::timeout, this, &TDataSentakuBox::RunSearch);

    memHint_ = new QLabel(this);
    memHint_->setObjectName(QStringLiteral("memHint"));
    top->addWidget(memHint_);
    SetHintMemo(memHint_);

    auto* keys = new QHBoxLayout;
    btnEsc_ = addButton("btnEsc", "ESC:ｷｬﾝｾﾙ", keys);
    for (int f = 1; f <= 8; ++f) {
        const std::string name = "btnF" + std::to_string(f);
        const std::string caption = "F" + std::to_string(f) + ":";
        addButton(name.c_str(), caption.c_str(), keys)->setEnabled(false);
    }
    btnF12_ = addButton("btnF12", "F12:選択", keys);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setFocusPolicy(Qt::TabFocus);
    top->addLayout(keys);

    connect(btnEsc_, &QPushButton::clicked, this, &TDataSentakuBox::reject);
    connect(btnF12_, &QPushButton::clicked, this, &TDataSentakuBox::Choose);
    connect(grid_, &TDataGrid::ChooseRequested, this, &TDataSentakuBox::Choose);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(grid_, &TDataGrid::SearchKey, this, &TDataSentakuBox::AddSearchChar);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSentakuBox::SortBy);
    // "情報" serves the current line when it holds a data set.
    connect(findChild<QPushButton*>(QStringLiteral("sbInfo")), &QPushButton::clicked, this,
            &TDataSentakuBox::ShowDataInfo);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDataSentakuBox::UpdateInfoButton);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDataSentakuBox::UpdateInfoButton);
}

void TDataSentakuBox::SetParams(const std::vector<std::string>& lines) {
    params_ = lines;
    const int type = IntValue(Param(lines, "SyoriType"), -1);
    if (type > 5) throw std::invalid_argument("処理タイプに範囲外の値が設定されました。");
    syoriType_ = type >= 0 ? type : 0;
    formStyle_ = IntValue(Param(lines, "FormStyle"), 0);
    if (const std::string* mf = Param(lines, "ManualFree"); mf && Value(*mf) == "1") SetManualFree(true);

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

bool TDataSentakuBox::ReadStoredCondition(TDataKensakuRec& rec) {
    rec = TDataKensakuRec();
    rec.ListType = 0;
    return dataset::TKensakuJyokenStore().SelectRecord(rec);
}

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
    if (verifier && !(entry.Kishu.IsNull() && entry.Kimatu.IsNull()) && entry.DataStatus != 1 &&
        !verifier(Env().HostName, folder, false)) {
        entry.DataStatus = 1;
        model_->RefreshLine(row);
    }

    TDataSyosaiInfoBox box(this);
    const std::string& name = entry.DispName.empty() || entry.IsChild() ? entry.DataName : entry.DispName;
    if (box.Execute(list_.Mode, folder, name, entry.UpdateLock, entry.NetDrive == 1) != dialogs::kResultOk) return;

    // A state a crashed program left behind is cleared first, so that the
    // data set is then accepted and renamed in the same step.
    if (box.ClearState()) {
        dataset::ClearDataState(list_.Mode, folder);
        entry.DataLock = 0;
    }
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
    if (entry.IsChild())
        list_.UpdateDataListChildRecord(entry, true, true);
    else
        list_.UpdateDataListRecord(entry, true, true);
    model_->RefreshLine(row);
}

void TDataSentakuBox::LoadList() {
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
    static constexpr int kOrder[] = {1, 7, 2, 3, 4, 5, 6};
    const int order = sortColumn_ >= 0 && sortColumn_ <= 6 ? kOrder[sortColumn_] : 1;
    list_.SetDataPlace(0);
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
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, colNo));
}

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

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) Choose();
        return;
    }
    dialogs::TBSDI::keyPressEvent(event);
}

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
    const int state = rec.STATUS;
    if (state == dataset::kDataCannotOpen) return state;
    if (state == dataset::kDataFree || (list_.Mode != 0 && state == dataset::kDataInUse)) return state;
    // A data set the verifier found damaged cannot be worked on; the person
    // is told so, as for every other state that blocks it.
    if (state == dataset::kDataDamaged) damagedThisChoice_ = true;
    if (showBlocked) ShowBlockedState(folder, state, rec);
    return state;
}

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
    dialogs::TBSDI::done(result);
}

namespace {

class TDataSentakuProcess : public startup::ISyoriKidou {
public:
    int Execute(bool modal) override {
        box_ = std::make_unique<TDataSentakuBox>();
        box_->SetParams(lines_);
        // The process owns the dialog and frees it with itself.
        box_->SetManualFree(true);
        return box_->Execute(modal);
    }
    // A processing type out of range is refused here, before anything shows.
    void SetParams(const std::vector<std::string>& lines) override {
        if (IntValue(Param(lines, "SyoriType"), -1) > 5)
            throw std::invalid_argument("処理タイプに範囲外の値が設定されました。");
        lines_ = lines;
    }

private:
    std::vector<std::string> lines_;
    std::unique_ptr<TDataSentakuBox> box_;
};

}  // namespace

void RegisterDataSentaku() {
    startup::RegisterProcess("NorvexDataSenkaku", [] { return std::make_unique<TDataSentakuProcess>(); });
}

}  // namespace zr::dataselect
