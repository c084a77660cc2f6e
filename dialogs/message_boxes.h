#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "dialogs/base_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zr::dialogs {

// Modal results of the message and input boxes.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

// Kinds of a TMessageBox (TMessageRec::Kind).
enum TMessageKind : int {
    kMessageOkCancel = 0,     // OK and Cancel
    kMessageInformation = 1,  // information with one "OK"
    kMessageAgreement = 2,    // OK only after "agree" is ticked
    kMessageAgreeShown = 3,   // OK and Cancel with the "agree" box shown
};

// What a TMessageBox shows.
struct TMessageRec {
    int Kind = kMessageOkCancel;
    int Position = 3;          // placement mode of PlaceWindow
    QString Caption;
    QString Message;           // "\r" breaks lines
    QColor MessageColor;       // invalid: the form's font colour
    QStringList Details;       // detail lines; none: the detail box is hidden
    QString AgreeText = QStringLiteral("同意する");
};

// Presets a record as callers prepare one: centred on the owner form, the
// main message in red, no "agree" text of its own (the box's is shown).
void PrepareMessageRec(TMessageRec& rec);

// A message with detail lines and an optional "agree" box. Result kResultOk
// or kResultCancel.
class TMessageBox : public TBSDI {
    Q_OBJECT
public:
    explicit TMessageBox(QWidget* parent = nullptr);

    TMessageRec Rec;
    bool DefaultOk = false;  // the OK button has the first focus (else Cancel)

    // Applies the record to the form (mode 1: the whole record).
    void Setup(int mode);
    // Setup(1), placement and the modal run; the result as above.
    int Execute();

    void done(int result) override;

private:
    QLabel* lblMessage_;
    QPlainTextEdit* memDetail_;
    QCheckBox* chkAgree_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

// Creates a box for one record, shows it and frees it.
int ShowMessageBox(const TMessageRec& rec, QWidget* owner = nullptr, bool defaultOk = false);

// Buttons of TMessageBox2 (a set: or them together).
enum TMsgButton : int { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };

struct TMessage2Line {
    QString Text;
    QColor Color;   // invalid: the form's font colour
    QString Link;   // a line with a link is drawn blue, underlined, and opens it
};

// What a TMessageBox2 shows and what came back of its "agree" box.
struct TMessage2InfoRec {
    int MsgCode = 0;   // 0: the lines are given by the caller
    int DlgType = 0;   // 0 warning, 1 error, 2 information, 3 confirmation
    int Buttons = mbOK;
    QString Caption;
    std::array<TMessage2Line, 10> Lines{};
    bool Agree = false;
    QString AgreeText;
    bool AgreeResult = false;
};

// Sets the record up for a dialog type: its caption ("警告", "エラー",
// "情報", "確認"), OK (confirmation: OK and Cancel), all lines cleared.
void PrepareMessage2(TMessage2InfoRec& rec, int dlgType);

// A message with the icon of its type and up to ten lines.
class TMessageBox2 : public TBSDI {
    Q_OBJECT
public:
    explicit TMessageBox2(TMessage2InfoRec& rec, QWidget* parent = nullptr);
    // Runs modally; stores whether "agree" was ticked. The result is the
    // button's (kResultOk, kResultCancel, kResultYes, kResultNo); closing
    // by ESC answers Cancel, No, or OK, whichever the box offers first.
    int Execute();

private:
    TMessage2InfoRec& rec_;
    QCheckBox* chkAgree_ = nullptr;
};

// Shows the record's box and returns its result.
int ShowMessage2(TMessage2InfoRec& rec, QWidget* owner = nullptr);

enum class TImeMode { DontCare, Disable, Open, Close };

// Kinds of a TInputDlgBox (InputKind).
enum TInputKind : int { kInputText = 0, kInputPassword = 1, kInputList = 2 };

// One line of input: text, password or a drop-down list. Result kResultOk
// (Text holds the input) or kResultCancel.
class TInputDlgBox : public TBSDI {
    Q_OBJECT
public:
    explicit TInputDlgBox(QWidget* parent = nullptr);

    QString Caption;
    QString Prompt;
    QColor PromptColor;
    int InputKind = kInputText;
    QStringList Items;         // the list's items
    QString Text;              // initial text; the input after OK
    QString Hint;              // shown in the hint area while the input has the focus
    int MaxLength = 0;         // Shift_JIS bytes; 0 unlimited
    TImeMode ImeMode = TImeMode::DontCare;
    bool Required = false;
    // Typed characters the filter refuses are dropped.
    std::function<bool(QChar)> KeyFilter;

    int Execute();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Setup();

    QLabel* lblMessage_;
    QLineEdit* edtInput_;
    QComboBox* cmbInput_;
    QCheckBox* chkShowPassword_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    QLabel* lblHint_;
};

}  // namespace zr::dialogs
