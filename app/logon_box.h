#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zr::app {

class TAppIniCreateBox;

// The log-on dialog ("ログイン"): the operator chooses stand-alone or
// client/server operation and logs on with code and password. Accepted
// when the operator is logged on (the identity is then in the start-up
// environment); rejected on cancel or when the log-on itself failed. Every
// failure before the log-on procedure keeps the dialog open. The password
// is handed to the log-on once and the field is emptied after every
// attempt: it is never kept, logged or shown.
class TLogonBox : public QDialog {
    Q_OBJECT
public:
    explicit TLogonBox(QWidget* parent = nullptr);
    ~TLogonBox() override;

    bool Initialized() const { return initialized_; }
    // Rejected because the log-on itself failed (told already), not
    // cancelled by the operator.
    bool LogOnFailed() const { return logOnFailed_; }

    // Controls, named as the form names them.
    QLabel* lblHeader1 = nullptr;
    QLabel* lblHeader2 = nullptr;
    QLabel* lblHeader3 = nullptr;
    QLineEdit* txtOpCode = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtGroupID = nullptr;  // hidden in this program
    QRadioButton* btnSA = nullptr;
    QRadioButton* btnCS = nullptr;
    QPushButton* btnServerSettei = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ModeChanged();
    void OKBtnClick();
    void btnServerSetteiClick();

    bool initialized_ = false;
    bool logOnFailed_ = false;
};

}  // namespace zr::app
