/*
 * Builds the search-condition dialog in code, fills its fields from a TDataKensakuRec and reads
 * them back into a copy of that record. Execute runs Setup, places the window, shows it modally
 * and replaces the caller's record with Edited only when the dialog is accepted. The data kind and
 * sub-kind travel through the combo box as one packed integer (kind × 100 + sub-kind) that Edited
 * splits again. Record texts are Shift_JIS and are converted to and from UTF-8 only where they
 * meet the widgets.
 */
#include "dataselect/data_list_kensaku_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"

namespace zr::dataselect {

namespace {

// Shift_JIS bytes to a QString by way of UTF-8; Sjis below goes the other way.
QString Q(const std::string& sjis) { return QString::fromStdString(platform::SjisToUtf8(sjis)); }
std::string Sjis(const QString& text) { return platform::Utf8ToSjis(text.toStdString()); }

// The data kinds offered: data kind and sub-kind (0: any sub-kind).
struct TKindItem {
    const char* Name;
    int DataType, CodeType;
};
// The last entry carries data kind -13, which packs to -1300.
constexpr TKindItem kKinds[] = {
    {"選択なし", 0, 0},         {"法人", 1, 0},           {"個人", 2, 0},
    {"個人(一般)", 2, 1},       {"個人(不動産)", 2, 2},   {"個人(クリニック)", 2, 3},
    {"個人(農業)", 2, 4},       {"医療法人", 3, 0},       {"法人・医療法人", -13, 0},
};

// Example: kind 2, sub-kind 3 packs to 203; the split in Edited assumes a sub-kind of 0 to 99.
int PackKind(int dataType, int codeType) { return dataType * 100 + codeType; }

}  // namespace

TDataListKensakuBox::TDataListKensakuBox(QWidget* parent) : TBSDI(parent, dialogs::TBorderStyle::Dialog) {
    setObjectName(QStringLiteral("DataListKensakuForm"));
    setWindowTitle(QStringLiteral("検索条件の設定"));
    SetManualFree(true);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtCode_ = new QLineEdit(this);
    edtCode_->setObjectName(QStringLiteral("edtCode"));
    // Qt counts this limit in characters, not Shift_JIS bytes.
    edtCode_->setMaxLength(8);
    // Codes are typed in half-width letters and digits: no input method.
    edtCode_->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtCode_->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    form->addRow(QStringLiteral("コード(&C):"), edtCode_);
    cmbDataKind_ = new QComboBox(this);
    cmbDataKind_->setObjectName(QStringLiteral("cmbDataKind"));
    for (const TKindItem& k : kKinds)
        cmbDataKind_->addItem(QString::fromUtf8(k.Name), PackKind(k.DataType, k.CodeType));
    form->addRow(QStringLiteral("データ区分(&K):"), cmbDataKind_);
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtName_->setMaxLength(40);
    form->addRow(QStringLiteral("データリスト名(&N):"), edtName_);
    edtTanto_ = new QLineEdit(this);
    edtTanto_->setObjectName(QStringLiteral("edtTanto"));
    // Only digits up to 99999999 are accepted; an empty field stays allowed and reads back as 0.
    edtTanto_->setValidator(new QIntValidator(0, 99999999, edtTanto_));
    edtTanto_->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(QStringLiteral("担当者(&T):"), edtTanto_);
    edtVersion_ = new QLineEdit(this);
    edtVersion_->setObjectName(QStringLiteral("edtVersion"));
    edtVersion_->setMaxLength(20);
    edtVersion_->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(QStringLiteral("データバージョン(&V):"), edtVersion_);
    // The labels' Alt keys move to their fields.
    for (int row = 0; row < form->rowCount(); ++row)
        if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
            label->setBuddy(form->itemAt(row, QFormLayout::FieldRole)->widget());
    top->addLayout(form);
    chkAlways_ = new QCheckBox(QStringLiteral("この検索条件を毎回有効にする(&A)"), this);
    chkAlways_->setObjectName(QStringLiteral("chkAlways"));
    top->addWidget(chkAlways_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // With Cancel not auto-default, Enter in any field presses OK.
    btnCancel_->setAutoDefault(false);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    top->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &TDataListKensakuBox::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TDataListKensakuBox::reject);
    setMinimumWidth(420);
}

void TDataListKensakuBox::Setup(const dataset::TDataKensakuRec& rec) {
    edtCode_->setText(Q(rec.DataCode));
    int kind = cmbDataKind_->findData(PackKind(rec.DataType, rec.CodeType));
    // Appending the unknown pair as an extra item lets Edited return that same pair unchanged when
    // the person leaves the combo box alone.
    if (kind < 0) {
        // A stored pair the list does not offer stays as it is.
        cmbDataKind_->addItem(QStringLiteral("区分 %1-%2").arg(rec.DataType).arg(rec.CodeType),
                              PackKind(rec.DataType, rec.CodeType));
        kind = cmbDataKind_->count() - 1;
    }
    cmbDataKind_->setCurrentIndex(kind);
    edtName_->setText(Q(rec.DataName));
    // A person-in-charge of 0 shows as an empty field, and an empty field reads back as 0, so the
    // value survives a round trip.
    edtTanto_->setText(rec.Tanto != 0 ? QString::number(rec.Tanto) : QString());
    edtVersion_->setText(Q(rec.DataVer));
    // Only the value 1 checks the box; any other stored value comes back as 0 after OK.
    chkAlways_->setChecked(rec.JyokenUse == 1);
    edtCode_->setFocus();
}

dataset::TDataKensakuRec TDataListKensakuBox::Edited(const dataset::TDataKensakuRec& rec) const {
    // Starting from a copy keeps every field the form does not show, such as the sort fields.
    dataset::TDataKensakuRec out = rec;
    out.DataCode = core::TrimZen(Sjis(edtCode_->text()));
    const int packed = cmbDataKind_->currentData().toInt();
    // Packed as data kind × 100 + sub-kind; the data kind may be negative.
    out.DataType = packed >= 0 ? packed / 100 : -((-packed) / 100);
    out.CodeType = packed >= 0 ? packed % 100 : -((-packed) % 100);
    out.DataName = core::TrimZen(Sjis(edtName_->text()));
    // toInt yields 0 for empty or unreadable text.
    out.Tanto = edtTanto_->text().trimmed().toInt();
    out.DataVer = core::TrimZen(Sjis(edtVersion_->text()));
    out.JyokenUse = chkAlways_->isChecked() ? 1 : 0;
    return out;
}

int TDataListKensakuBox::Execute(dataset::TDataKensakuRec& rec) {
    Setup(rec);
    PlaceWindow(0, 0, 2, sizeHint().width(), sizeHint().height());
    // On cancel rec is left exactly as the caller passed it.
    if (exec() != QDialog::Accepted) return dialogs::kResultCancel;
    rec = Edited(rec);
    return dialogs::kResultOk;
}

}  // namespace zr::dataselect
