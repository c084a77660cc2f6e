/*
 * Builds three modal dialogs on TBSDI, each with a fixed pixel layout. TMessageBox shows a
 * record's message, optional detail lines and an optional "agree" box with OK/Cancel. TMessageBox2
 * shows an icon by type, up to ten lines (some of them links) and up to three buttons taken from a
 * flag set. TInputDlgBox takes one text, password or list input and can require it or limit its
 * Shift_JIS length. The two message boxes log what they show before running modally. Every box
 * maps its close to kResultOk, kResultCancel, kResultYes or kResultNo.
 */
#include "dialogs/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "platform/codec.h"
#include "platform/messages.h"

namespace zr::dialogs {

namespace {

// The text is taken by value, so the caller's string keeps its "\r" breaks.
QString Shown(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); }

void SetColor(QWidget* w, const QColor& color) {
    // An invalid colour leaves the palette alone, so the widget keeps the form's font colour.
    if (!color.isValid()) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

// Every message a box shows goes to messages.log like the application's
// other messages.
void Log(platform::MsgType type, const QString& text) { platform::LogMessage(type, text.toStdString()); }

// Button size shared by all three boxes.
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

}  // namespace

// The message box's layout in one place (pixels of the 96 dpi form).
namespace box1 {
// kHeight is the height with the detail box shown; Setup subtracts the detail height and gap when
// there are no details.
constexpr int kWidth = 492, kHeight = 267;
constexpr QRect kMessage{16, 12, 460, 44};
constexpr QRect kDetail{16, 60, 460, 120};
constexpr int kDetailGap = 4;
constexpr QRect kAgree{16, 190, 460, 22};
constexpr int kButtonsTop = 226;
}  // namespace box1

void PrepareMessageRec(TMessageRec& rec) {
    rec.Position = 2;
    rec.MessageColor = QColor(Qt::red);
    // An empty AgreeText makes Setup keep the checkbox's own caption.
    rec.AgreeText.clear();
}

TMessageBox::TMessageBox(QWidget* parent) : TBSDI(parent, TBorderStyle::Dialog) {
    setObjectName(QStringLiteral("MessageBoxForm"));
    SetManualFree(true);
    lblMessage_ = new QLabel(QStringLiteral("メッセージ"), this);
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    lblMessage_->setWordWrap(true);
    memDetail_ = new QPlainTextEdit(this);
    memDetail_->setObjectName(QStringLiteral("memDetail"));
    memDetail_->setReadOnly(true);
    memDetail_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkAgree_ = new QCheckBox(QStringLiteral("同意する。"), this);
    chkAgree_->setObjectName(QStringLiteral("chkAgree"));
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Both buttons go through the overridden done, which normalises the result per kind.
    connect(btnOK_, &QPushButton::clicked, this, [this] { done(kResultOk); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    // Only kind 2 ties OK to the checkbox; kind 3 shows the box but leaves OK enabled.
    connect(chkAgree_, &QCheckBox::toggled, this, [this](bool on) {
        if (Rec.Kind == kMessageAgreement) btnOK_->setEnabled(on);
    });
    setTabOrder(memDetail_, chkAgree_);
    setTabOrder(chkAgree_, btnOK_);
    setTabOrder(btnOK_, btnCancel_);
    setWindowTitle(QString());
}

// Any mode other than 1 does nothing.
void TMessageBox::Setup(int mode) {
    if (mode != 1) return;
    const int kind = Rec.Kind;
    // Kind 1 hides OK and relabels Cancel as "OK", so its single button is btnCancel_; done turns
    // its result into kResultOk.
    btnOK_->setVisible(kind != kMessageInformation);
    btnCancel_->setText(kind == kMessageInformation ? QStringLiteral("OK") : QStringLiteral("キャンセル"));
    setWindowTitle(Rec.Caption);
    lblMessage_->setText(Shown(Rec.Message));
    QPalette p = lblMessage_->palette();
    // An invalid colour resets the label explicitly, because the palette set by an earlier Setup
    // on the same form would otherwise stay.
    p.setColor(QPalette::WindowText, Rec.MessageColor.isValid() ? Rec.MessageColor
                                                                : palette().color(QPalette::WindowText));
    lblMessage_->setPalette(p);
    memDetail_->setPlainText(Rec.Details.join(QLatin1Char('\n')));

    const bool details = !Rec.Details.isEmpty();
    // Without details everything below moves up by 120 + 4 = 124: the agree box from 190 to 66,
    // the buttons from 226 to 102, and the height from 267 to 143.
    const int shift = details ? 0 : box1::kDetail.height() + box1::kDetailGap;
    lblMessage_->setGeometry(box1::kMessage);
    memDetail_->setGeometry(box1::kDetail);
    memDetail_->setVisible(details);
    chkAgree_->setGeometry(box1::kAgree.translated(0, -shift));
    const bool agree = kind == kMessageAgreement || kind == kMessageAgreeShown;
    chkAgree_->setVisible(agree);
    // Unticked on each Setup, so for kind 2 OK starts disabled, matching the line below.
    chkAgree_->setChecked(false);
    if (agree && !Rec.AgreeText.isEmpty()) chkAgree_->setText(Rec.AgreeText);
    btnOK_->setEnabled(kind != kMessageAgreement);

    const int top = box1::kButtonsTop - shift;
    if (kind == kMessageInformation) {
        // The single button is centred: (492 - 96) / 2 = 198.
        btnCancel_->setGeometry((box1::kWidth - kButtonWidth) / 2, top, kButtonWidth, kButtonHeight);
    } else {
        // Two buttons with an 8 px gap are centred: (492 - 192 - 8) / 2 = 146, which puts OK at
        // 146 and Cancel at 250.
        const int left = (box1::kWidth - 2 * kButtonWidth - 8) / 2;
        btnOK_->setGeometry(left, top, kButtonWidth, kButtonHeight);
        btnCancel_->setGeometry(left + kButtonWidth + 8, top, kButtonWidth, kButtonHeight);
    }
    setFixedSize(box1::kWidth, box1::kHeight - shift);

    // Kind 1 always starts on btnCancel_, its only visible button.
    QPushButton* first = DefaultOk && kind != kMessageInformation ? btnOK_ : btnCancel_;
    // An agreement opens with OK disabled: the focus starts on Cancel then.
    if (!first->isEnabled()) first = btnCancel_;
    btnOK_->setDefault(first == btnOK_);
    btnCancel_->setDefault(first == btnCancel_);
    first->setFocus();
}

int TMessageBox::Execute() {
    Setup(1);
    PlaceWindow(0, 0, Rec.Position, width(), height());
    QString logged = Rec.Message;
    // The log entry joins the message and each detail line with "\r", the application's line
    // break.
    for (const QString& line : Rec.Details) logged += QLatin1Char('\r') + line;
    Log(Rec.Kind == kMessageInformation ? platform::MsgType::Information : platform::MsgType::Confirmation, logged);
    return exec();
}

// Every close path ends here, buttons as well as ESC or the window's close (which arrive as
// Rejected, 0). For example, ESC on kind 1 gives kResultOk, and ESC on any other kind gives
// kResultCancel.
void TMessageBox::done(int result) {
    // The one button of kind 1 is "OK" whichever way the box closes;
    // otherwise closing without a button is Cancel.
    if (Rec.Kind == kMessageInformation) result = kResultOk;
    else if (result != kResultOk) result = kResultCancel;
    TBSDI::done(result);
}

// The box lives on the stack, takes a copy of the record and is destroyed when the result is
// returned.
int ShowMessageBox(const TMessageRec& rec, QWidget* owner, bool defaultOk) {
    TMessageBox box(owner);
    box.Rec = rec;
    box.DefaultOk = defaultOk;
    return box.Execute();
}

// The record is reset to its defaults first, so MsgCode, the lines and the agree fields are
// cleared. An out-of-range type is clamped: 7 becomes 3, which is a confirmation with OK and
// Cancel.
void PrepareMessage2(TMessage2InfoRec& rec, int dlgType) {
    static const char* const captions[] = {"警告", "エラー", "情報", "確認"};
    rec = TMessage2InfoRec();
    rec.DlgType = std::clamp(dlgType, 0, 3);
    rec.Caption = QString::fromUtf8(captions[rec.DlgType]);
    rec.Buttons = rec.DlgType == 3 ? (mbOK | mbCancel) : mbOK;
}

// The second message box's layout (pixels of the 96 dpi form).
namespace box2 {
constexpr int kMargin = 16;
constexpr int kIcon = 32;
// 16 + 32 + 16 = 64: the text starts to the right of the icon.
constexpr int kTextLeft = kMargin + kIcon + 16;
constexpr int kMinTextWidth = 500;
constexpr int kRightMargin = 30;
constexpr int kLineGap = 6;
constexpr int kButtonGap = 8;
}  // namespace box2

// The whole layout is built here from the record. rec_ is a reference that Execute writes
// AgreeResult into, so the record must outlive the box.
TMessageBox2::TMessageBox2(TMessage2InfoRec& rec, QWidget* parent) : TBSDI(parent, TBorderStyle::Dialog), rec_(rec) {
    setObjectName(QStringLiteral("MessageBox2Form"));
    SetManualFree(true);
    setWindowTitle(rec.Caption);

    // Indexed by DlgType in the same order as PrepareMessage2's captions and Execute's log types.
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                   QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(style()->standardIcon(icons[std::clamp(rec.DlgType, 0, 3)]).pixmap(box2::kIcon, box2::kIcon));
    icon->setGeometry(box2::kMargin, box2::kMargin, box2::kIcon, box2::kIcon);

    const QFontMetrics fm(font());
    const int lineHeight = fm.height() + box2::kLineGap;
    // Only this minimum is scaled by DPI (500 px at 96 dpi, 750 at 144). The width then widens to
    // the widest non-empty line.
    int textWidth = box2::kMinTextWidth * logicalDpiX() / 96;
    for (const TMessage2Line& line : rec.Lines)
        if (!line.Text.isEmpty()) textWidth = std::max(textWidth, fm.horizontalAdvance(line.Text));

    int y = box2::kMargin;
    // Empty lines are skipped without leaving a gap, but a label's object name keeps its position:
    // the third entry is lblLine3 even when the second is empty.
    for (size_t i = 0; i < rec.Lines.size(); ++i) {
        const TMessage2Line& line = rec.Lines[i];
        if (line.Text.isEmpty()) continue;
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblLine%1").arg(i + 1));
        if (line.Link.isEmpty()) {
            label->setText(line.Text);
            label->setTextFormat(Qt::PlainText);
            SetColor(label, line.Color);
        } else {
            label->setTextFormat(Qt::RichText);
            // Link and text are HTML-escaped, so characters such as "<" or "&" show literally and
            // cannot break the anchor.
            label->setText(QStringLiteral("<a href=\"%1\" style=\"color:blue; text-decoration:underline\">%2</a>")
                               .arg(line.Link.toHtmlEscaped(), line.Text.toHtmlEscaped()));
            label->setOpenExternalLinks(true);
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        }
        label->setGeometry(box2::kTextLeft, y, textWidth, lineHeight);
        y += lineHeight;
    }
    // The button area starts below the icon even for one short line: max(16 + lineHeight, 48) + 6.
    y = std::max(y, box2::kMargin + box2::kIcon) + box2::kLineGap;
    // At the minimum text width this is 64 + 500 + 30 = 594.
    const int clientWidth = box2::kTextLeft + textWidth + box2::kRightMargin;

    // chkAgree_ stays null without Agree; Execute tests it before reading it.
    if (rec.Agree) {
        chkAgree_ = new QCheckBox(rec.AgreeText.isEmpty() ? QStringLiteral("同意する") : rec.AgreeText, this);
        chkAgree_->setObjectName(QStringLiteral("chkAgree"));
        chkAgree_->setGeometry(box2::kTextLeft, y, textWidth, lineHeight);
        y += lineHeight + box2::kLineGap;
    }

    struct Choice {
        int flag;
        const char* name;
        const char* text;
        int result;
    };
    // The table order (Yes, No, OK, Cancel) is the left-to-right button order, and the first
    // button becomes the default.
    static const Choice choices[] = {{mbYes, "btnYes", "はい(&Y)", kResultYes},
                                     {mbNo, "btnNo", "いいえ(&N)", kResultNo},
                                     {mbOK, "btnOK", "OK", kResultOk},
                                     {mbCancel, "btnCancel", "キャンセル", kResultCancel}};
    std::vector<QPushButton*> buttons;
    for (const Choice& c : choices) {
        // At most three buttons are made: with all four flags set, Cancel is left out.
        if (!(rec.Buttons & c.flag) || buttons.size() == 3) continue;
        auto* b = new QPushButton(QString::fromUtf8(c.text), this);
        b->setObjectName(QString::fromLatin1(c.name));
        const int result = c.result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons.push_back(b);
    }
    // With no known flag set, an OK button is still added so the box can be closed by a button.
    if (buttons.empty()) {
        auto* b = new QPushButton(QStringLiteral("OK"), this);
        b->setObjectName(QStringLiteral("btnOK"));
        connect(b, &QPushButton::clicked, this, [this] { done(kResultOk); });
        buttons.push_back(b);
    }
    // For three buttons the row is 3 * 96 + 2 * 8 = 304; in a 594 px box it starts at (594 - 304)
    // / 2 = 145.
    const int row = int(buttons.size()) * kButtonWidth + (int(buttons.size()) - 1) * box2::kButtonGap;
    int x = (clientWidth - row) / 2;
    for (QPushButton* b : buttons) {
        b->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x += kButtonWidth + box2::kButtonGap;
    }
    buttons.front()->setDefault(true);
    buttons.front()->setFocus();
    setFixedSize(clientWidth, y + kButtonHeight + box2::kMargin);
}

int TMessageBox2::Execute() {
    static const platform::MsgType types[] = {platform::MsgType::Warning, platform::MsgType::Error,
                                              platform::MsgType::Information, platform::MsgType::Confirmation};
    // Only non-empty lines are logged, joined with "\r"; the type comes from the clamped DlgType.
    QStringList shown;
    for (const TMessage2Line& line : rec_.Lines)
        if (!line.Text.isEmpty()) shown << line.Text;
    Log(types[std::clamp(rec_.DlgType, 0, 3)], shown.join(QLatin1Char('\r')));
    PlaceWindow(0, 0, 2, width(), height());
    int result = exec();
    // Button results are 1, 2, 6 or 7, so Rejected (0) can only come from ESC or closing the
    // window.
    if (result == QDialog::Rejected) {
        // ESC: the box's way out.
        result = (rec_.Buttons & mbCancel) ? kResultCancel : (rec_.Buttons & mbNo) ? kResultNo : kResultOk;
    }
    // Stored on every close, including ESC; it is false whenever no agree box exists.
    rec_.AgreeResult = chkAgree_ && chkAgree_->isChecked();
    return result;
}

// The record is passed by reference, so the caller reads AgreeResult from it afterwards.
int ShowMessage2(TMessage2InfoRec& rec, QWidget* owner) {
    TMessageBox2 box(rec, owner);
    return box.Execute();
}

namespace {

// Input limited by its Shift_JIS byte length, the width the stored field has.
class SjisLengthValidator : public QValidator {
public:
    SjisLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), max_(maxBytes) {}
    State validate(QString& input, int&) const override {
        // The whole text is converted on every edit, and an edit that would exceed the limit is
        // refused: with 4 bytes, two double-byte characters fit and a third is rejected.
        return int(platform::Utf8ToSjis(input.toStdString()).size()) <= max_ ? Acceptable : Invalid;
    }

private:
    int max_;
};

// Blanks are the ASCII space and the ideographic space U+3000.
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000); }

}  // namespace

// The input box's layout (pixels of the 96 dpi form).
namespace box3 {
// A fixed size: unlike box1, nothing moves when a part is hidden.
constexpr int kWidth = 427, kHeight = 231;
constexpr QRect kMessage{16, 12, 395, 40};
constexpr QRect kInput{16, 60, 395, 24};
constexpr QRect kShowPassword{16, 92, 395, 22};
constexpr QRect kHint{16, 124, 395, 56};
constexpr int kButtonsTop = 190;
}  // namespace box3

TInputDlgBox::TInputDlgBox(QWidget* parent) : TBSDI(parent, TBorderStyle::Dialog) {
    setObjectName(QStringLiteral("InputDlgBoxForm"));
    SetManualFree(true);
    lblMessage_ = new QLabel(QStringLiteral("メッセージ"), this);
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    lblMessage_->setWordWrap(true);
    lblMessage_->setGeometry(box3::kMessage);
    edtInput_ = new QLineEdit(this);
    edtInput_->setObjectName(QStringLiteral("edtInput"));
    edtInput_->setGeometry(box3::kInput);
    // Only the line edit is filtered; the combo box gets no key filter and no paste block.
    edtInput_->installEventFilter(this);
    cmbInput_ = new QComboBox(this);
    cmbInput_->setObjectName(QStringLiteral("cmbInput"));
    cmbInput_->setGeometry(box3::kInput);
    chkShowPassword_ = new QCheckBox(QStringLiteral("伏字にせず入力"), this);
    chkShowPassword_->setObjectName(QStringLiteral("chkShowPassword"));
    chkShowPassword_->setGeometry(box3::kShowPassword);
    lblHint_ = new QLabel(this);
    lblHint_->setObjectName(QStringLiteral("lblHint"));
    lblHint_->setWordWrap(true);
    lblHint_->setFrameShape(QFrame::Panel);
    lblHint_->setFrameShadow(QFrame::Sunken);
    lblHint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint_->setGeometry(box3::kHint);
    SetHintMemo(lblHint_);
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Centred like box1: (427 - 200) / 2 = 113, so OK sits at 113 and Cancel at 217.
    const int left = (box3::kWidth - 2 * kButtonWidth - 8) / 2;
    btnOK_->setGeometry(left, box3::kButtonsTop, kButtonWidth, kButtonHeight);
    btnCancel_->setGeometry(left + kButtonWidth + 8, box3::kButtonsTop, kButtonWidth, kButtonHeight);
    // OK is the default, so Enter in the edit runs accept.
    btnOK_->setDefault(true);
    connect(btnOK_, &QPushButton::clicked, this, &TInputDlgBox::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TInputDlgBox::reject);
    connect(chkShowPassword_, &QCheckBox::toggled, this, [this](bool clear) {
        edtInput_->setEchoMode(clear ? QLineEdit::Normal : QLineEdit::Password);
    });
    setTabOrder(edtInput_, cmbInput_);
    setTabOrder(cmbInput_, chkShowPassword_);
    setTabOrder(chkShowPassword_, btnOK_);
    setTabOrder(btnOK_, btnCancel_);
    setFixedSize(box3::kWidth, box3::kHeight);
}

// Each Execute reapplies every field. The edit and the combo box share one rectangle, and only one
// of them is visible.
void TInputDlgBox::Setup() {
    setWindowTitle(Caption);
    lblMessage_->setText(Shown(Prompt));
    SetColor(lblMessage_, PromptColor);
    const bool list = InputKind == kInputList;
    edtInput_->setVisible(!list);
    cmbInput_->setVisible(list);
    chkShowPassword_->setVisible(InputKind == kInputPassword);
    // A password always opens masked; the toggle handler restores masking when the box is
    // unticked.
    chkShowPassword_->setChecked(false);
    edtInput_->setEchoMode(InputKind == kInputPassword ? QLineEdit::Password : QLineEdit::Normal);
    // Each Setup installs a new validator owned by the edit; a MaxLength of 0 or less installs
    // none.
    edtInput_->setValidator(MaxLength > 0 ? new SjisLengthValidator(MaxLength, edtInput_) : nullptr);
    edtInput_->setText(Text);
    edtInput_->setAttribute(Qt::WA_InputMethodEnabled, ImeMode != TImeMode::Disable);
    edtInput_->setContextMenuPolicy(ImeMode == TImeMode::Disable ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    cmbInput_->clear();
    cmbInput_->addItems(Items);
    // The list selects the item equal to Text; with no match, or for the other kinds, the index is
    // -1 and nothing is selected.
    cmbInput_->setCurrentIndex(list ? int(Items.indexOf(Text)) : -1);
    QWidget* input = list ? static_cast<QWidget*>(cmbInput_) : edtInput_;
    input->setToolTip(Hint);
    lblHint_->setText(TBSDI::HintText(Hint));
    input->setFocus();
}

int TInputDlgBox::Execute() {
    Setup();
    PlaceWindow(0, 0, 2, width(), height());
    // Any other result, including Rejected (0) from ESC, reports kResultCancel.
    return exec() == kResultOk ? kResultOk : kResultCancel;
}

void TInputDlgBox::accept() {
    const bool list = InputKind == kInputList;
    const QString input = list ? cmbInput_->currentText() : edtInput_->text();
    if (Required) {
        // Blanks are trimmed only to test for emptiness; Text keeps the input as typed. Input that
        // is only spaces or ideographic spaces counts as empty.
        qsizetype from = 0, to = input.size();
        while (from < to && IsBlank(input[from])) ++from;
        while (to > from && IsBlank(input[to - 1])) --to;
        if (from == to) {
            platform::ShowMessage(platform::MsgType::Information,
                                  list ? "入力または選択してから[OK]ボタンを押して下さい。"
                                       : "入力してから[OK]ボタンを押して下さい。");
            (list ? static_cast<QWidget*>(cmbInput_) : edtInput_)->setFocus();
            // Returning without done keeps the box open after the message.
            return;
        }
    }
    Text = input;
    // done is called on TBSDI directly, so the box ends with kResultOk exactly.
    TBSDI::done(kResultOk);
}

bool TInputDlgBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtInput_) {
        if (ImeMode == TImeMode::Disable) {
            // Without the input method nothing reaches the box but typed keys:
            // no right-button menu, no paste.
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            // The context-menu event is dropped too, which also covers menus opened from the
            // keyboard.
            if (event->type() == QEvent::ContextMenu) return true;
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return true;
        }
        if (KeyFilter && event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Only the first character of a key's text is checked, and only when it is printable,
            // so keys such as Backspace or arrows always pass.
            if (!typed.isEmpty() && typed[0].isPrint() && !KeyFilter(typed[0])) return true;
        }
    }
    return TBSDI::eventFilter(watched, event);
}

}  // namespace zr::dialogs
