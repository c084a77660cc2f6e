#pragma once

#include <QString>
#include <string>

#include "dataset/data_details.h"
#include "dialogs/base_form.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::dataselect {

// The details of one data set of the data list ("データの詳細情報"): where it
// lives, its state (with the offer to clear a state a crashed program left
// behind), its update lock, and its basic facts, of which the name it has in
// the data list may be changed. OK gives the name, the update lock and
// whether the state is to be cleared.
class TDataSyosaiInfoBox : public dialogs::TBSDI {
    Q_OBJECT
public:
    explicit TDataSyosaiInfoBox(QWidget* parent = nullptr);

    // Reads the data set in the folder (connection mode as the data list's)
    // and shows its details modally. The list entry gives the name shown in
    // the list, its update lock and whether it is shared data. A folder that
    // holds no data set is told and gives kResultCancel; otherwise
    // kResultOk or kResultCancel.
    int Execute(int mode, const std::string& folder, const std::string& dispName, int updateLock, bool shared);

    // Fills the form from details already read (Execute does it for the
    // folder). Text is Shift_JIS.
    void Setup(const dataset::TDataDetails& details, const std::string& folder, const std::string& dispName,
               int updateLock, bool shared);

    // The results after OK: the list name (Shift_JIS, trimmed), the update
    // lock (0 or 1) and whether the state is to be cleared.
    const std::string& ListName() const { return listName_; }
    int UpdateLock() const { return updateLock_; }
    bool ClearState() const { return clearState_; }

    // Name of the kind of data set for its data kind and sub-kind; empty for
    // a pair that names no kind.
    static QString DataKindName(int dataKind, int subKind);

    void accept() override;

private:
    QLineEdit* AddField(QFormLayout* form, const char* name, const char* label);

    QLineEdit* edtFolder_ = nullptr;
    QLineEdit* edtState_ = nullptr;
    QCheckBox* chkStateClear_ = nullptr;
    QCheckBox* chkUpdateLock_ = nullptr;
    QLabel* lblOperator_ = nullptr;
    QLineEdit* edtCode_ = nullptr;
    QLineEdit* edtDataKind_ = nullptr;
    QLineEdit* edtShougou_ = nullptr;
    QLineEdit* edtKana_ = nullptr;
    QLineEdit* edtListName_ = nullptr;
    QLineEdit* edtNendo_ = nullptr;
    QLineEdit* edtPeriod_ = nullptr;
    QLineEdit* edtTanto_ = nullptr;
    QLineEdit* edtBumon_ = nullptr;
    QLineEdit* edtSiten_ = nullptr;
    QLineEdit* edtSiwake_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    std::string companyName_;
    std::string listName_;
    int updateLock_ = 0;
    bool clearState_ = false;
};

}  // namespace zr::dataselect
