#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>


namespace zr::dialogs {

// How the form's window is bordered. A dialog-bordered form closes with ESC
// and is kept on the screen's origin side when placed; a sizable form closes
// with F12 and, by default, remembers its size and records its use.
enum class TBorderStyle { Dialog, Sizeable };

// The base form of the dialogs: hint area, closing by key, placement on the
// screen, the window size kept per operator, the process history and freeing
// when closed.
class TBSDI : public QDialog {
    Q_OBJECT
public:
    explicit TBSDI(QWidget* parent = nullptr, TBorderStyle border = TBorderStyle::Dialog);
    ~TBSDI() override;

    // Feature switches, set from the border style when the form is created;
    // a derived form may change them in its constructor.
    bool HostRegistration = false;   // register with the host when shown
    bool ProcRireki = false;         // process history rows on first show and close
    bool SkipOtherProcCheck = false; // a modal launch skips the host's other-process question
    bool SizeSave = false;           // position and size kept in FORMRSIZE
    bool DataInfoRefresh = false;    // the data set's facts are read again on first show
    bool ActiveNotice = false;       // activation hook (never installed in this program)

    TBorderStyle BorderStyle() const { return border_; }

    // The control that shows the focused control's hint (none by default).
    // A label or a plain-text memo.
    void SetHintMemo(QWidget* memo);
    QWidget* HintMemo() const { return hintMemo_; }
    // What the hint area shows for a hint: the long part after the first "|",
    // or the whole hint when it has none.
    static QString HintText(const QString& hint);

    // A form that is not freed when it closes; its owner deletes it.
    void SetManualFree(bool manualFree);
    bool ManualFree() const { return manualFree_; }

    // True until the form has been placed once.
    bool FirstPlacement() const { return firstPlacement_; }

    // Places the form on the screen. Mode 1: below and right of the point
    // (x, y) of the owner window's client area; mode 2: centred over the owner
    // window when it is shown, else on the screen; other modes: centred on the
    // screen. refWidth and refHeight are the size the form will have (0: its
    // present size). After the first placement a position inside the work
    // area is kept. The result never leaves the work area.
    void PlaceWindow(int x, int y, int mode, int refWidth, int refHeight);

    // A derived form whose initialisation failed calls this; when shown, the
    // form tells the person and closes.
    void SetInitFailed(bool failed) { initFailed_ = failed; }
    bool InitFailed() const { return initFailed_; }

    int LastKeyReleased() const { return lastKey_; }

    // Loads ("TBSDI.GetFormSize") and stores ("TBSDI.PutFormSize") the form's
    // position and size for the logged-on operator under the form's object
    // name. False after a reported database error or when the system database
    // is not connected.
    bool GetFormSize();
    bool PutFormSize();

    // Writes the process history of the form's caption on the data set:
    // opening ends an abandoned record as "エラー終了" and opens a new one,
    // closing ends it as "正常終了". Does nothing without a connected data
    // set. A database error is reported and thrown on.
    void PutProcRirekiInfo(bool opening);

    void done(int result) override;

protected:
    // Runs once, before the form is first shown; derived forms extend it.
    virtual void FormFirstShow();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The form sees the key releases of all its controls before they do (a
    // control such as an edit box takes its releases for itself).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFocusChanged(QWidget* old, QWidget* now);
    void ShowHint(const QString& text);
    void FormClose();
    bool KeyReleased(QKeyEvent* event);
    void ShowInitFailure();

    TBorderStyle border_;
    QPointer<QWidget> hintMemo_;
    bool manualFree_ = false;
    bool firstPlacement_ = true;
    bool firstShown_ = false;
    bool closing_ = false;
    bool initFailed_ = false;
    int lastKey_ = 0;
    int pressedKey_ = 0;
};

}  // namespace zr::dialogs
