#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "dataset/data_list.h"
#include "dataset/data_place_store.h"
#include "dataset/search_condition_store.h"
#include "dialogs/base_form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace zr::dataselect {

// Columns of the data grid; those after colVersion are kept for the
// processing types of data management and stay hidden here.
enum TDataColumn : int {
    colNo = 0,
    colCode,
    colName,
    colNendo,
    colPeriod,
    colFolder,
    colVersion,
    colLockIcon,
    colShareIcon,
    colLock,
    colShareState,
    colVerFull,
    colUpdateLock,
    colGassan,
    colIndex,
    colChild,
    colStatus,
    kColumnCount
};

// Data roles of the grid model beyond Qt's own.
inline constexpr int kWidthRole = Qt::UserRole + 1;    // header: column width in pixels
inline constexpr int kDamagedRole = Qt::UserRole + 2;  // cells: true for a damaged data set
inline constexpr int kGreyRole = Qt::UserRole + 3;     // cells: true for a data set drawn grey (upgrade held back)

using dataset::TDataKensakuRec;

// Whether an entry of the listing passes the condition (children are shown
// with their parent and are not tested).
bool PassesCondition(const TDataKensakuRec& cond, const dataset::TDataListRec& e);

// One shown line: the entry's index in the listing and the child's (-1 for
// the parent line).
struct TDataSentakuLine {
    int Index = 0;
    int Child = -1;
};
using TDataSentakuRecDispArray = std::vector<int>;

// The grid's model: one line per shown parent entry, then its children.
class TDataSentakuModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSentakuModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void Reset(const dataset::TDataSentakuRecArray* entries, const TDataSentakuRecDispArray& disp);
    // The connection mode decides the icon column: the lock in modes 1 and
    // 2, the shared state in mode 0.
    void SetMode(int mode) { mode_ = mode; }
    // Whether a data set still needs a database upgrade (its line is grey
    // while its version text is set and its update lock is 1).
    std::function<bool(const dataset::TDataListRec&)> NeedsUpgrade;
    // Whether the entry's line is drawn grey.
    bool IsGrey(const dataset::TDataListRec& e) const;
    void SetSortMark(int column, bool descending);
    // Redraws one line after its entry changed.
    void RefreshLine(int row);

    const std::vector<TDataSentakuLine>& Lines() const { return lines_; }
    const dataset::TDataListRec* EntryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString CellText(const dataset::TDataListRec& e, bool child, int column) const;

    const dataset::TDataSentakuRecArray* entries_ = nullptr;
    std::vector<TDataSentakuLine> lines_;
    int sortColumn_ = -1;
    bool descending_ = false;
    int mode_ = 0;
};

// The grid: Enter chooses the current line (as F12 does).
class TDataGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
signals:
    void ChooseRequested();
    void SearchKey(const QString& ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Results of the folder check.
enum class TFolderCheck { Usable, Refused, Damaged, Blank };

// The data selection dialog: lists the data sets the operator may use,
// sorts and narrows the list, and on a choice sets the current data folder of
// the start-up environment and closes with 1; cancelled it closes with 2.
class TDataSentakuBox : public dialogs::TBSDI {
    Q_OBJECT
public:
    explicit TDataSentakuBox(QWidget* parent = nullptr);
    ~TDataSentakuBox() override;

    // "key=value" lines; throws std::invalid_argument for a processing type
    // above 5.
    void SetParams(const std::vector<std::string>& lines);
    int Execute(bool modal);

    int SyoriType() const { return syoriType_; }
    int FormStyle() const { return formStyle_; }
    const TDataKensakuRec& ParamCondition() const { return paramJyoken_; }
    const TDataKensakuRec& ActiveCondition() const { return activeJyoken_; }
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }
    TDataGrid* Grid() const { return grid_; }
    TDataSentakuModel* Model() const { return model_; }
    const dataset::TDataSentakuRecArray& Listing() const { return listing_; }

    // Reads the stored condition, lists and fills the grid.
    void LoadList();
    // Chooses the current line (F12, Enter, double click).
    void Choose();
    // A click on the header of a column 0..6.
    void SortBy(int column);

    // Data places (modes 1 and 2): the used places offered in the drop-down
    // list, and the place whose data list is shown.
    const dataset::TDataPlaceList& Places() const { return places_; }
    int DataPlace() const { return dataPlace_; }
    QComboBox* PlaceList() const { return cmbPlace_; }
    QWidget* PlacePanel() const { return pnlPlace_; }
    // Shows the data list of the place at this index of the drop-down list.
    void SelectPlace(int index);
    // "設定": the data-place dialog, then the places read again.
    void EditPlaces();
    // A click on the lock column of a line (modes 1 and 2).
    void ToggleLock(int row);
    // "更新": every entry of the list brought up to date from its data set.
    void Refresh();
    // The data version below which a data set still needs a database
    // upgrade ("major.minor.revision"); by default the one the version
    // condition of the parameters asks for.
    void SetRequiredDataVersion(const std::string& version) { requiredVersion_ = version; }
    bool NeedsUpgrade(const dataset::TDataListRec& e) const;

    void done(int result) override;
    void reject() override;

protected:
    void FormFirstShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildForm();
    void ListAndFill();
    void FocusCurrentData();
    TFolderCheck CheckFolder(const std::string& folder);
    int CheckState(const std::string& folder, bool warnNoData, bool showBlocked);
    void ShowBlockedState(const std::string& folder, int state, const dataset::TDataInfomationRec& info);
    void AddSearchChar(const QString& ch);
    void RunSearch();
    bool ReadStoredCondition(TDataKensakuRec& rec);
    void StoreSortSettings();
    // "情報": the details of the current line's data set.
    void ShowDataInfo();
    void UpdateInfoButton();
    // Data places, icon columns, lock and refresh.
    void BuildPlacePanel();
    void ApplyModeColumns();
    void LoadPlaceList();
    void StoreDataPlace();
    dataset::TDataListRec* EntryOfLine(int row);
    void ShowLockState(const QString& caption, const QString& message, const std::string& folder);
    enum class TLineRefresh { Same, Changed, ChildrenDropped, Removed };
    TLineRefresh RefreshEntry(int row);
    void ReloadKeeping(int rec, const std::string& folder);

    std::vector<std::string> params_;
    int syoriType_ = 0;
    int formStyle_ = 0;
    dataset::TDataSentakuListCtl list_;
    TDataKensakuRec storedJyoken_, paramJyoken_, activeJyoken_;
    // The last listing; a data set found damaged is marked here.
    dataset::TDataSentakuRecArray listing_;
    TDataSentakuRecDispArray disp_;
    int sortColumn_ = -1;
    bool descending_ = false;
    std::string shownDataDir_;
    std::string candidatePath_, candidateRegPath_;
    QString searchText_;
    int searchInterval_ = 0;
    bool escClosed_ = false;
    bool initialized_ = false;
    bool damagedThisChoice_ = false;

    TDataGrid* grid_ = nullptr;
    TDataSentakuModel* model_ = nullptr;
    QLabel* lblSearch_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QLabel* memHint_ = nullptr;
    QPushButton* btnEsc_ = nullptr;
    QPushButton* btnF12_ = nullptr;

    dataset::TDataPlaceList places_;
    int dataPlace_ = 0;
    std::string requiredVersion_;
    QWidget* pnlPlace_ = nullptr;
    QComboBox* cmbPlace_ = nullptr;
    QPushButton* btnPlaceSet_ = nullptr;
};

// Registers the dialog as the process "NorvexDataSenkaku".
void RegisterDataSentaku();

}  // namespace zr::dataselect
