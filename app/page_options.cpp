/*
 * Builds and runs the third wizard page. The constructor places every control at fixed pixel
 * positions, ShowDataSet fills the period strip and the tax radios from the data set, and LayOut
 * rearranges the groups for a statement of individuals. ChooseIncome and ChoosePeriods then copy
 * the page's state into an export choice and a summary place. LayOut only moves the breakdown
 * group; OfferBreakdowns is the only method here that shows it, so it must be called for that
 * group to appear.
 */
#include "app/page_options.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "app/summary.h"
#include "builder/syotokuzei_data_make.h"
#include "controls/kikan_panel.h"
#include "dataset/data_module.h"
#include "export/export_runner.h"

namespace zr::app {

// GroupBox3c is given GroupBox3a's rectangle and, like GroupSyotokuRendo, starts hidden until
// LayOut or OfferBreakdowns shows it.
TOptionsPage::TOptionsPage(QWidget* parent) : TWizardPage(parent) {
    Label3a = Label(this, QStringLiteral("計算条件を指定してください。"), QRect(40, 30, 600, 20));
    GroupBox3a = new QGroupBox(QStringLiteral("計算対象期間"), this);
    GroupBox3a->setGeometry(40, 64, 600, 80);
    xKikanPanel3a = new controls::TxKikanPanel16(GroupBox3a);
    xKikanPanel3a->setGeometry(16, 24, 296, 22);
    xKikanPanel3a->SetBackColor(QColor(Qt::darkBlue));
    // Range dragging is off, so xKikanPanel3aMouseUp pins the start to the data set's first cell
    // after every click.
    xKikanPanel3a->SetKikanMove(false);
    xKikanPanel3a->SetStno(0);
    xKikanPanel3a->SetEdno(0);
    lblKikanComment =
        Label(GroupBox3a, QStringLiteral("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"),
              QRect(16, 52, 570, 20));
    lblKikanComment->hide();
    GroupBox3b = new QGroupBox(QStringLiteral("消費税計算区分"), this);
    GroupBox3b->setGeometry(40, 152, 600, 80);
    RadioButton3a = new QRadioButton(QStringLiteral("税込み"), GroupBox3b);
    RadioButton3a->setGeometry(16, 30, 120, 24);
    RadioButton3b = new QRadioButton(QStringLiteral("税抜き"), GroupBox3b);
    RadioButton3b->setGeometry(160, 30, 120, 24);
    RadioButton3a->setChecked(true);
    GroupBox3c = new QGroupBox(QStringLiteral("所得種類（一般）"), this);
    GroupBox3c->setGeometry(40, 64, 600, 80);
    RadioButton3c = new QRadioButton(QStringLiteral("営業所得用"), GroupBox3c);
    RadioButton3c->setGeometry(16, 30, 140, 24);
    RadioButton3d = new QRadioButton(QStringLiteral("その他所得用"), GroupBox3c);
    RadioButton3d->setGeometry(160, 30, 140, 24);
    RadioButton3c->setChecked(true);
    GroupBox3c->hide();
    GroupSyotokuRendo = new QGroupBox(QStringLiteral("連動対象項目"), this);
    GroupSyotokuRendo->setGeometry(40, 240, 600, 80);
    checkSinkokuUtiwake = new QCheckBox(QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"), GroupSyotokuRendo);
    checkSinkokuUtiwake->setGeometry(16, 30, 560, 24);
    GroupSyotokuRendo->hide();
    Label3b = Label(this, QStringLiteral("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 340, 600, 20));
    NameControls({{Label3a, "Label3a"}, {GroupBox3a, "GroupBox3a"}, {xKikanPanel3a, "xKikanPanel3a"},
                  {lblKikanComment, "lblKikanComment"}, {GroupBox3b, "GroupBox3b"}, {RadioButton3a, "RadioButton3a"},
                  {RadioButton3b, "RadioButton3b"}, {GroupBox3c, "GroupBox3c"}, {RadioButton3c, "RadioButton3c"},
                  {RadioButton3d, "RadioButton3d"}, {GroupSyotokuRendo, "GroupSyotokuRendo"},
                  {checkSinkokuUtiwake, "checkSinkokuUtiwake"}, {Label3b, "Label3b"}});
    connect(xKikanPanel3a, &controls::TxKikanPanel16::MouseUp, this, [this] { xKikanPanel3aMouseUp(); });
}

void TOptionsPage::OfferBreakdowns() {
    GroupSyotokuRendo->show();
    // The box is unchecked each time it is offered, so ChooseIncome reports no breakdowns unless
    // the person ticks it.
    checkSinkokuUtiwake->setChecked(false);
}

void TOptionsPage::ShowDataSet(const dataset::TAccInfo& a) {
    xKikanPanel3a->SetKikan(a.Sime, a.Kaisi, a.Kimatu, a.Kishu);
    xKikanPanel3a->SetStno(a.FirstCell);
    xKikanPanel3a->SetEdno(a.LastCell);
    // Only the values 0 and 1 change the radios. Any other TaxDefUh leaves the previous choice,
    // which on a first call is 税込み from the constructor.
    if (a.TaxDefUh == 0) RadioButton3a->setChecked(true);
    if (a.TaxDefUh == 1) RadioButton3b->setChecked(true);
}

void TOptionsPage::LayOut(int incomeKind) {
    Label3a->setText(QStringLiteral("連動情報を指定してください。"));
    Label3b->setText(QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
    GroupBox3a->hide();
    // The tax treatment is the data set's own; it is shown, not chosen.
    GroupBox3b->setEnabled(false);
    RadioButton3a->setEnabled(false);
    RadioButton3b->setEnabled(false);
    // Each layout resets the income choice to the first option, whatever was chosen for an earlier
    // data set.
    RadioButton3c->setChecked(true);
    checkSinkokuUtiwake->setText(incomeKind == builder::kNougyouSyotoku ? QStringLiteral("「収入金額の内訳」を始めとした情報を含める")
                                                 : QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));
    // When more than one income kind is allowed, GroupBox3c takes GroupBox3a's place at (40, 64)
    // and the other groups keep their rows. Otherwise GroupBox3b and the breakdown group each move
    // up one 88-pixel row, to 64 and 152.
    if (exporter::IncomeKindsAllowed(incomeKind).size() > 1) {
        // General business: the choice of business or other income on top.
        GroupBox3c->move(GroupBox3a->pos());
        GroupBox3c->show();
        GroupBox3b->move(40, 152);
        GroupSyotokuRendo->move(40, 240);
    } else {
        GroupBox3c->hide();
        GroupBox3b->move(40, 64);
        GroupSyotokuRendo->move(40, 152);
    }
}

void TOptionsPage::ChooseIncome(exporter::TExportChoice& choice) const {
    // The group's own visibility: the page may not be the one shown. It is
    // shown only where the data set offers a choice of income kind.
    if (!GroupBox3c->isHidden()) {
        if (RadioButton3c->isChecked()) choice.IncomeKind = builder::kEigyouSyotoku;
        else if (RadioButton3d->isChecked()) choice.IncomeKind = builder::kSonotaSyotoku;
    }
    // Breakdowns is read even when GroupSyotokuRendo is hidden. The box then holds its unchecked
    // state.
    choice.Breakdowns = checkSinkokuUtiwake->isChecked();
}

void TOptionsPage::ChoosePeriods(exporter::TExportChoice& choice, TSummaryPlace& place) const {
    place.StartCell = xKikanPanel3a->Stno();
    place.EndCell = xKikanPanel3a->Edno();
    place.LastCell = xKikanPanel3a->GetLastNo();
    choice.Periods = exporter::TExportChoice::TPeriodCells{place.StartCell, place.EndCell, place.LastCell};
    // The radios may be disabled after LayOut, but their checked state still comes from
    // ShowDataSet, so the treatment follows the data set.
    choice.TaxTreatment = RadioButton3a->isChecked() ? 0 : 1;
}

void TOptionsPage::xKikanPanel3aMouseUp() {
    // Without range dragging a click picks the end of the range; it always
    // starts at the data set's first month.
    if (!xKikanPanel3a->KikanMove()) xKikanPanel3a->SetStno(dataset::DM().AccInfo.FirstCell);
}

}  // namespace zr::app
