#pragma once

#include "dataset/search_condition_store.h"
#include "dialogs/base_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zr::dataselect {

// The search condition of a data list ("検索条件の設定"): code prefix, data
// kind, part of the list name, person in charge and data version, and
// whether the condition applies every time the list opens. Opened with a
// record; OK gives the edited record, which the caller stores
// (TKensakuJyokenStore::UpdateRecord). The sort fields pass through.
class TDataListKensakuBox : public dialogs::TBSDI {
    Q_OBJECT
public:
    explicit TDataListKensakuBox(QWidget* parent = nullptr);

    // Shows rec modally; kResultOk with rec edited, or kResultCancel with rec
    // as it was.
    int Execute(dataset::TDataKensakuRec& rec);

    // Fills the form from the record (Execute does it).
    void Setup(const dataset::TDataKensakuRec& rec);
    // The record as the form holds it; fields the form does not show are
    // rec's.
    dataset::TDataKensakuRec Edited(const dataset::TDataKensakuRec& rec) const;

private:
    QLineEdit* edtCode_ = nullptr;
    QComboBox* cmbDataKind_ = nullptr;
    QLineEdit* edtName_ = nullptr;
    QLineEdit* edtTanto_ = nullptr;
    QLineEdit* edtVersion_ = nullptr;
    QCheckBox* chkAlways_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace zr::dataselect
