/*
 * Shows the details of one data set and lets the operator change three things about it: its list
 * name, its update lock and whether its state is cleared. Execute reads the details for the given
 * mode and folder, and Setup fills the mostly read-only fields from them. Closing with OK runs
 * accept, which checks the list name and copies the choices into listName_, updateLock_ and
 * clearState_ for the caller to read. The list name is limited to what the data list can store,
 * counted in Shift-JIS bytes rather than characters.
 */
#include "dataselect/data_syosai_info_box.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "core/text.h"
#include "dataset/data_list.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "platform/messages.h"

namespace zr::dataselect {

namespace {

// The data list holds Shift-JIS text, so Q turns it into a QString by way of UTF-8 and Sjis turns
// edited text back for counting and storing.
QString Q(const std::string& sjis) { return QString::fromStdString(platform::SjisToUtf8(sjis)); }
std::string Sjis(const QString& text) { return platform::Utf8ToSjis(text.toStdString()); }

// The data list keeps 40 bytes of a name: the input stops there.
class SjisBytesValidator : public QValidator {
public:
    SjisBytesValidator(int maxBytes, QObject* parent) : QValidator(parent), max_(maxBytes) {}
    // Counts the Shift-JIS bytes, not the characters. Twenty full-width characters take 40 bytes
    // and pass, but a 21st makes 42 and is Invalid, so the keystroke is refused.
    State validate(QString& input, int&) const override {
        return int(Sjis(input).size()) <= max_ ? Acceptable : Invalid;
    }

private:
    int max_;
};

constexpr int kListNameBytes = 40;

// A BUMON of 0 or less means none and 1 means profit and loss only; any larger value means all
// accounts. The count shows only when the counts were read. For example, BUMON 2 with BUMONCNT 5
// and counted gives "全科目に5部門設定", but uncounted it gives "全科目に-部門設定".
QString BumonText(const dataset::TDataInfomationRec& r, bool counted) {
    if (r.BUMON <= 0) return QStringLiteral("設定なし");
    const QString count = counted ? QString::number(r.BUMONCNT) : QStringLiteral("-");
    // Departments for the profit and loss accounts only, or for every account.
    return r.BUMON == 1 ? QStringLiteral("損益のみに%1部門設定").arg(count)
                        : QStringLiteral("全科目に%1部門設定").arg(count);
}

QString SitenText(const dataset::TDataInfomationRec& r, bool counted) {
    if (r.SITEN <= 0) return QStringLiteral("設定なし");
    return QStringLiteral("%1支店設定").arg(counted ? QString::number(r.SITENCNT) : QStringLiteral("-"));
}

}  // namespace

// Looks up the pair by a linear search of the table, and both values must match. For example, (2,
// 3) gives "個人(クリニック)", while a pair not in the table, such as (3, 2), gives an empty string.
QString TDataSyosaiInfoBox::DataKindName(int dataKind, int subKind) {
    struct Kind {
        int Data, Sub;
        const char* Name;
    };
    static constexpr Kind kKinds[] = {
        {1, 1, "法人"},          {2, 1, "個人(一般)"}, {2, 2, "個人(不動産)"}, {2, 3, "個人(クリニック)"},
        {2, 4, "個人(農業)"},    {3, 1, "医療法人"},
    };
    for (const Kind& k : kKinds)
        if (k.Data == dataKind && k.Sub == subKind) return QString::fromUtf8(k.Name);
    return {};
}

// Builds two group boxes, management and basic details, then the OK and Cancel buttons. OK is the
// default button, so Enter in a field runs accept.
TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* parent) : TBSDI(parent, dialogs::TBorderStyle::Dialog) {
    setObjectName(QStringLiteral("DataSyosaiInfoForm"));
    setWindowTitle(QStringLiteral("データの詳細情報"));
    SetManualFree(true);
    auto* top = new QVBoxLayout(this);

    auto* kanri = new QGroupBox(QStringLiteral("管理情報"), this);
    kanri->setObjectName(QStringLiteral("grpKanri"));
    auto* kanriForm = new QFormLayout(kanri);
    edtFolder_ = AddField(kanriForm, "edtFolder", "データフォルダ:");
    auto* stateRow = new QHBoxLayout;
    edtState_ = new QLineEdit(kanri);
    edtState_->setObjectName(QStringLiteral("edtState"));
    edtState_->setReadOnly(true);
    chkStateClear_ = new QCheckBox(QStringLiteral("データの状態をクリアする(&C)"), kanri);
    chkStateClear_->setObjectName(QStringLiteral("chkStateClear"));
    stateRow->addWidget(edtState_);
    stateRow->addWidget(chkStateClear_);
    kanriForm->addRow(QStringLiteral("データの状態:"), stateRow);
    chkUpdateLock_ = new QCheckBox(QStringLiteral("禁止する(&L)"), kanri);
    chkUpdateLock_->setObjectName(QStringLiteral("chkUpdateLock"));
    kanriForm->addRow(QStringLiteral("データの更新:"), chkUpdateLock_);
    lblOperator_ = new QLabel(QStringLiteral("※データを扱えるオペレータは、オペレータごとの権限により制限されます。"), kanri);
    lblOperator_->setObjectName(QStringLiteral("lblOperator"));
    kanriForm->addRow(lblOperator_);
    top->addWidget(kanri);

    auto* kihon = new QGroupBox(QStringLiteral("基本情報"), this);
    kihon->setObjectName(QStringLiteral("grpKihon"));
    auto* kihonForm = new QFormLayout(kihon);
    edtCode_ = AddField(kihonForm, "edtCode", "コード:");
    edtDataKind_ = AddField(kihonForm, "edtDataKind", "データ区分:");
    edtShougou_ = AddField(kihonForm, "edtShougou", "会社名:");
    edtKana_ = AddField(kihonForm, "edtKana", "フリガナ:");
    edtListName_ = AddField(kihonForm, "edtListName", "データリスト名:");
    edtListName_->setReadOnly(false);
    edtListName_->setValidator(new SjisBytesValidator(kListNameBytes, edtListName_));
    edtNendo_ = AddField(kihonForm, "edtNendo", "会計年度:");
    edtPeriod_ = AddField(kihonForm, "edtPeriod", "会計期間:");
    edtTanto_ = AddField(kihonForm, "edtTanto", "担当者コード:");
    edtBumon_ = AddField(kihonForm, "edtBumon", "部門管理:");
    edtSiten_ = AddField(kihonForm, "edtSiten", "本支店管理:");
    edtSiwake_ = AddField(kihonForm, "edtSiwake", "仕訳件数:");
    top->addWidget(kihon);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    top->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &TDataSyosaiInfoBox::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TDataSyosaiInfoBox::reject);

    // Tab runs down the form as it reads.
    QWidget* order[] = {edtFolder_, edtState_,  chkStateClear_, chkUpdateLock_, edtCode_,  edtDataKind_,
                        edtShougou_, edtKana_,  edtListName_,   edtNendo_,      edtPeriod_, edtTanto_,
                        edtBumon_,   edtSiten_, edtSiwake_,     btnOK_,         btnCancel_};
    // Links each widget to the next in the array, so the tab chain follows the array order from
    // the folder field to Cancel.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    setMinimumWidth(520);
}

// Each field is created read-only, and callers that need an editable one switch it back, as is
// done for the list name.
QLineEdit* TDataSyosaiInfoBox::AddField(QFormLayout* form, const char* name, const char* label) {
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QString::fromUtf8(name));
    // Read-only fields still take the focus, so that Tab reaches and a
    // screen reader reads each of them.
    edit->setReadOnly(true);
    form->addRow(QString::fromUtf8(label), edit);
    return edit;
}

// A non-empty dispName is shown in place of the stored DATALISTNAME. Without read counts, the
// department, branch and journal fields show "-" in place of numbers. The company name is kept so
// that accept can offer it, and the list name gets the focus with its text selected, so typing
// replaces it.
void TDataSyosaiInfoBox::Setup(const dataset::TDataDetails& details, const std::string& folder,
                               const std::string& dispName, int updateLock, bool shared) {
    const dataset::TDataInfomationRec& r = details.Rec;
    edtFolder_->setText(Q(folder) + (shared ? QStringLiteral("（共有データ）") : QString()));
    edtState_->setText(QString::fromStdString(dataset::TDataSentakuListCtl::DataStatusText(r.STATUS)));
    // Only a state other than free can be cleared.
    chkStateClear_->setChecked(false);
    chkStateClear_->setEnabled(r.STATUS != dataset::kDataFree);
    chkUpdateLock_->setChecked(updateLock != 0);
    edtCode_->setText(Q(r.CODE));
    edtDataKind_->setText(DataKindName(r.DATAKBN, r.CODEKBN));
    edtShougou_->setText(Q(r.SHOUGOU));
    edtKana_->setText(Q(r.KANA));
    edtListName_->setText(Q(dispName.empty() ? r.DATALISTNAME : dispName));
    edtNendo_->setText(QStringLiteral("%1期").arg(r.NENDO));
    // The period is blank only when both ends are empty. With just one end set, the text still
    // carries the "～" separator.
    edtPeriod_->setText(r.KISHU.empty() && r.KIMATU.empty() ? QString()
                                                              : Q(r.KISHU) + QStringLiteral(" ～ ") + Q(r.KIMATU));
    edtTanto_->setText(QString::number(r.TANTO));
    edtBumon_->setText(BumonText(r, details.CountsRead));
    edtSiten_->setText(SitenText(r, details.CountsRead));
    edtSiwake_->setText(details.CountsRead ? QStringLiteral("%1件").arg(r.SIWAKE) : QStringLiteral("-件"));
    companyName_ = r.SHOUGOU;
    edtListName_->setFocus();
    edtListName_->selectAll();
}

int TDataSyosaiInfoBox::Execute(int mode, const std::string& folder, const std::string& dispName, int updateLock,
                                bool shared) {
    // When no details can be read, a warning is shown and cancel is returned without the dialog
    // ever appearing.
    const dataset::TDataDetails details = dataset::ReadDataDetails(mode, folder);
    if (!details.Read) {
        platform::ShowMessage(platform::MsgType::Warning, "このフォルダには財務データがありません。\r",
                              platform::MsgButtons::Yes);
        return dialogs::kResultCancel;
    }
    Setup(details, folder, dispName, updateLock, shared);
    PlaceWindow(0, 0, 2, sizeHint().width(), sizeHint().height());
    // kResultOk comes back only when accept got as far as TBSDI::accept.
    return exec() == QDialog::Accepted ? dialogs::kResultOk : dialogs::kResultCancel;
}

void TDataSyosaiInfoBox::accept() {
    // An empty name after core::TrimZen blocks closing.
    const std::string name = core::TrimZen(Sjis(edtListName_->text()));
    if (name.empty()) {
        // The company name is offered in place of a missing list name; the
        // person looks at it before confirming again.
        if (platform::ShowMessage(platform::MsgType::Confirmation,
                                  "データリスト名が入力されていません。会社名を設定しますか？",
                                  platform::MsgButtons::OkCancel) == platform::MsgResult::Ok)
            edtListName_->setText(Q(dataset::StoredListName(companyName_)));
        // The dialog stays open whichever button was pressed, so the operator must press OK again,
        // even after the company name was filled in.
        edtListName_->setFocus();
        return;
    }
    listName_ = name;
    // The update lock is stored as 1 or 0, the same form the caller passed in to Setup.
    updateLock_ = chkUpdateLock_->isChecked() ? 1 : 0;
    // Clearing is requested only while the box is enabled, which means only when the state was not
    // free. A tick on a disabled box is ignored.
    clearState_ = chkStateClear_->isEnabled() && chkStateClear_->isChecked();
    TBSDI::accept();
}

}  // namespace zr::dataselect
