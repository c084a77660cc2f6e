#pragma once

#include "app/summary.h"
#include "app/wizard_page.h"
#include "dataset/data_module.h"
#include "export/export_runner.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace zr::controls {
class TxKikanPanel16;
}  // namespace zr::controls

namespace zr::app {

// Page 3: the calculation's options, the period strip and the tax treatment,
// or for a statement of individuals ("ST") the income kind and the breakdowns.
class TOptionsPage : public TWizardPage {
public:
    explicit TOptionsPage(QWidget* parent);
    // A statement of individuals offers its breakdowns, not chosen at first.
    void OfferBreakdowns();
    // The chosen data set's year in the strip and its own tax treatment.
    void ShowDataSet(const dataset::TAccInfo& a);
    // Laid out for the income kind of the chosen data set.
    void LayOut(int incomeKind);
    // The income kind (where the data set offers a choice) and the breakdowns.
    void ChooseIncome(exporter::TExportChoice& choice) const;
    // The strip's range and the tax treatment shown.
    void ChoosePeriods(exporter::TExportChoice& choice, TSummaryPlace& place) const;

    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    controls::TxKikanPanel16* xKikanPanel3a = nullptr;
    QLabel* lblKikanComment = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr;
    QRadioButton* RadioButton3b = nullptr;
    QGroupBox* GroupBox3c = nullptr;
    QRadioButton* RadioButton3c = nullptr;
    QRadioButton* RadioButton3d = nullptr;
    QGroupBox* GroupSyotokuRendo = nullptr;
    QCheckBox* checkSinkokuUtiwake = nullptr;
    QLabel* Label3b = nullptr;

private:
    void xKikanPanel3aMouseUp();
};

}  // namespace zr::app
