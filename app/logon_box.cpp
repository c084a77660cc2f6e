/*
 * Runs the operator log-on dialog. The constructor builds the fields and the mode buttons and
 * preselects the mode last saved in the settings file. ModeChanged copies the radio choice into
 * the start-up environment and enables the server-settings button only for client/server.
 * OKBtnClick sends code, password and mode to dataset::LogOn, then accepts, reports and rejects,
 * or returns the focus to a field, depending on the outcome. The event filter makes Return step
 * from field to field.
 */
#include "app/logon_box.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_ini_create_box.h"
#include "app/form_layout.h"
#include "dataset/logon.h"
#include "dialogs/message_boxes.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "startup/startup_env.h"

namespace zr::app {

using platform::MsgType;

namespace {

// The connection mode the operator used last ("APPLICATION"/"CONNECT").
int LastConnectMode() {
    // Without a settings file the mode is stand-alone. A CONNECT value of "1" means client/server;
    // anything else, including the default "0", means stand-alone.
    const startup::TStartupEnv& env = startup::Env();
    if (env.SettingsFile.empty()) return startup::kStandAlone;
    const std::string mode = platform::IniFile(env.SettingsFile).ReadString("APPLICATION", "CONNECT", "0");
    return mode == "1" ? startup::kClientServer : startup::kStandAlone;
}

}  // namespace

TLogonBox::TLogonBox(QWidget* parent) : QDialog(parent) {
    setObjectName("TLogonBox");
    setWindowTitle(QStringLiteral("ログイン"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    lblHeader1 = new QLabel(
        QStringLiteral("%1 を利用するには、").arg(QString::fromStdString(startup::Env().AppDisplayName)), this);
    lblHeader1->setObjectName("lblHeader1");
    lblHeader2 = new QLabel(QStringLiteral("オペレータコードとパスワードを入力して下さい。"), this);
    lblHeader2->setObjectName("lblHeader2");
    lblHeader3 = new QLabel(QString(), this);
    lblHeader3->setObjectName("lblHeader3");

    // One validator is shared by the code and group-ID fields; it accepts digits only, and the
    // empty text too.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    txtOpCode = new QLineEdit(this);
    txtOpCode->setObjectName("txtOpCode");
    txtOpCode->setMaxLength(9);
    txtOpCode->setValidator(digits);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setMaxLength(16);
    txtPassword->setEchoMode(QLineEdit::Password);
    // Masked with "*", as the log-on form of the accounting system shows it
    // (the style's own mask is a round dot).
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    txtGroupID = new QLineEdit(this);
    txtGroupID->setObjectName("txtGroupID");
    txtGroupID->setValidator(digits);
    txtGroupID->hide();

    btnSA = new QRadioButton(QStringLiteral("スタンドアロン"), this);
    btnSA->setObjectName("btnSA");
    btnSA->setToolTip(QStringLiteral("このコンピュータで管理しているデータを処理します。"));
    btnCS = new QRadioButton(QStringLiteral("クライアント(C/S)"), this);
    btnCS->setObjectName("btnCS");
    btnCS->setToolTip(QStringLiteral("ネットワークに接続して、サーバーで管理しているデータを処理します。"));
    btnServerSettei = new QPushButton(QStringLiteral("サーバー設定"), this);
    btnServerSettei->setObjectName("btnServerSettei");
    btnServerSettei->setToolTip(QStringLiteral("データサーバーの情報を設定します。"));
    btnServerSettei->setAutoDefault(false);
    QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);

    QGridLayout* fields =
        CaptionedFields(this, {{QStringLiteral("コード:"), txtOpCode}, {QStringLiteral("パスワード:"), txtPassword}});
    auto* modes = new QHBoxLayout;
    modes->addWidget(btnSA);
    modes->addWidget(btnCS);
    modes->addWidget(btnServerSettei);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader1);
    layout->addWidget(lblHeader2);
    layout->addWidget(lblHeader3);
    layout->addLayout(fields);
    layout->addLayout(modes);
    layout->addLayout(buttons);

    // Code, password, the place of the data, then the buttons.
    setTabOrder(txtOpCode, txtPassword);
    setTabOrder(txtPassword, btnSA);
    setTabOrder(btnSA, btnCS);
    setTabOrder(btnCS, btnServerSettei);
    setTabOrder(btnServerSettei, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    txtOpCode->installEventFilter(this);
    txtPassword->installEventFilter(this);
    connect(btnSA, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    connect(btnCS, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    connect(btnServerSettei, &QPushButton::clicked, this, [this] { btnServerSetteiClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Checking a radio button emits toggled and so calls ModeChanged. The explicit call makes sure
    // the environment and the button state are set either way. initialized_ is set last, so
    // Initialized() is true only after the constructor has finished.
    if (LastConnectMode() == startup::kClientServer) btnCS->setChecked(true);
    else btnSA->setChecked(true);
    ModeChanged();
    initialized_ = true;
}

TLogonBox::~TLogonBox() = default;

// Each time the dialog is shown, the current radio choice is applied to the environment again and
// the code field gets the focus.
void TLogonBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ModeChanged();
    txtOpCode->setFocus();
}

// Return or Enter in the code or password field is consumed after moving the focus, so it never
// presses the default OK button from those fields. Other keys and widgets go to QDialog.
bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return walks from the code to the password and on to OK.
            if (watched == txtOpCode) {
                txtPassword->setFocus();
                return true;
            }
            if (watched == txtPassword) {
                OKBtn->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Connected to both radio buttons, so one switch runs this twice (once for the unchecked button,
// once for the checked one). Both runs set the same state.
void TLogonBox::ModeChanged() {
    startup::Env().ConnectMode = btnCS->isChecked() ? startup::kClientServer : startup::kStandAlone;
    btnServerSettei->setEnabled(btnCS->isChecked());
}

// Always edits the client/server section; the button is enabled only in that mode. The box writes
// the file itself, so its result is not needed here.
void TLogonBox::btnServerSetteiClick() {
    TAppIniCreateBox box(startup::kClientServer, this);
    box.exec();
}

void TLogonBox::OKBtnClick() {
    dataset::LogonRequest request;
    // The mode is taken from the radio button directly, not from the environment.
    request.ConnectMode = btnCS->isChecked() ? startup::kClientServer : startup::kStandAlone;
    request.OperatorCode = txtOpCode->text().toStdString();
    request.Password = txtPassword->text().toStdString();
    // The password goes to the log-on procedure once; nothing keeps it.
    txtPassword->clear();
    const dataset::LogonOutcome out = dataset::LogOn(request);
    std::fill(request.Password.begin(), request.Password.end(), '\0');

    if (out.Result == dataset::LogonResult::Ok) {
        accept();
        return;
    }
    // Connection failures list their reasons in a type-2 message box, copying as many lines as the
    // box holds; extra lines are dropped. Other outcomes show their message only when LogOn has
    // not already reported it and it is not empty.
    if (out.Result == dataset::LogonResult::ConnectFailed && !out.Lines.empty()) {
        // Why the system database could not be reached, one reason a line.
        dialogs::TMessage2InfoRec box;
        dialogs::PrepareMessage2(box, 2);
        for (std::size_t i = 0; i < out.Lines.size() && i < box.Lines.size(); ++i)
            box.Lines[i].Text = QString::fromStdString(out.Lines[i]);
        dialogs::ShowMessage2(box, this);
    } else if (!out.Reported && !out.Message.empty()) {
        platform::ShowMessage(out.Type, out.Message);
    }
    // An outcome that does not stay closes the dialog with logOnFailed_ set, so the caller can
    // tell a failed log-on from a cancel. Otherwise the code field is reselected for retyping, or
    // the focus goes back to the password.
    if (!out.Stays()) {
        logOnFailed_ = true;
        reject();
        return;
    }
    if (out.FocusCode) {
        txtOpCode->setFocus();
        txtOpCode->selectAll();
    } else {
        txtPassword->setFocus();
    }
}

}  // namespace zr::app
