#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::app {

// The server-settings dialog ("データサーバーの設定"): the computer name of
// the database server and the data system folder on it, written to the
// connection mode's section of the server-settings file on OK. The database
// user and password are kept in hidden fields and written back unchanged in
// their stored letter case rules.
class TAppIniCreateBox : public QDialog {
    Q_OBJECT
public:
    // mode: 0 stand-alone ("LOCAL"), 1 client/server ("SERVER"), 2 hosted ("SBC").
    explicit TAppIniCreateBox(int mode, QWidget* parent = nullptr);

    QLabel* lblHeader1 = nullptr;
    QLabel* lblHeader2 = nullptr;
    QLineEdit* edtHostName = nullptr;
    QLineEdit* edtDataPath = nullptr;
    QLineEdit* edtUser = nullptr;      // hidden
    QLineEdit* edtPassword = nullptr;  // hidden
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void OKBtnClick();

    int mode_;
};

}  // namespace zr::app
