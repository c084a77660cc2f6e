/*
 * Shows the connection settings of one connection mode's section of the settings file and writes
 * them back when OK is pressed. The constructor reads HOSTNAME, SYSDIR, USER and PASSWORD into
 * edit fields. Only the computer name and the data folder are visible; the user and password
 * fields are hidden but still carry their values. OKBtnClick checks the fields, normalises their
 * letter case, and writes the section with the same ini object before accepting.
 */
#include "app/app_ini_create_box.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "app/form_layout.h"

#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "startup/startup_env.h"

namespace zr::app {

using platform::MsgButtons;
using platform::MsgType;

namespace {

// FromSjis turns the file's bytes into display text. ToSjis trims the text first, so " host " is
// stored as "host".
QString FromSjis(const std::string& s) { return QString::fromStdString(platform::SjisToUtf8(s)); }
std::string ToSjis(const QString& s) { return platform::Utf8ToSjis(s.trimmed().toStdString()); }

}  // namespace

TAppIniCreateBox::TAppIniCreateBox(int mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName("TAppIniCreateBox");
    setWindowTitle(QStringLiteral("データサーバーの設定"));
    lblHeader1 = new QLabel(QStringLiteral("データサーバーを利用するための設定をおこないます。"), this);
    lblHeader1->setObjectName("lblHeader1");
    lblHeader2 = new QLabel(QStringLiteral("データサーバーの情報を入力して下さい。"), this);
    lblHeader2->setObjectName("lblHeader2");

    // The section as it stands, so that the dialog shows and keeps it.
    const startup::TStartupEnv& env = startup::Env();
    platform::IniFile ini(env.SettingsFile);
    // The section comes from the mode alone. OKBtnClick derives it again from mode_, so reads and
    // writes use the same section.
    const char* section = startup::ConnectSectionName(mode);
    edtHostName = new QLineEdit(FromSjis(ini.ReadString(section, "HOSTNAME")), this);
    edtHostName->setObjectName("edtHostName");
    std::string folder = ini.ReadString(section, "SYSDIR");
    // A missing or empty SYSDIR falls back to the application's server folder, so a first visit
    // already offers a path.
    if (folder.empty()) folder = env.AppInfo.ServerDir;
    edtDataPath = new QLineEdit(FromSjis(folder), this);
    edtDataPath->setObjectName("edtDataPath");
    // The third ReadString argument is used when the key is absent. Filling the hidden fields
    // means OK writes the stored values back instead of emptying them.
    edtUser = new QLineEdit(FromSjis(ini.ReadString(section, "USER", env.DbUser)), this);
    edtUser->setObjectName("edtUser");
    edtUser->hide();
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setText(FromSjis(ini.ReadString(section, "PASSWORD", env.AppInfo.DefaultDbPassword)));
    edtPassword->hide();

    // OkCancelRow creates OKBtn and CancelBtn through its reference parameters. It must run before
    // setDefault and the tab order use them.
    QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
    OKBtn->setDefault(true);
    QGridLayout* fields = CaptionedFields(
        this, {{QStringLiteral("コンピュータ名:"), edtHostName}, {QStringLiteral("データの場所:"), edtDataPath}});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader1);
    layout->addWidget(lblHeader2);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setTabOrder(edtHostName, edtDataPath);
    setTabOrder(edtDataPath, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    edtHostName->setFocus();
}

void TAppIniCreateBox::OKBtnClick() {
    // The case is normalised on every OK: "MyHost" is stored as "myhost", the user in upper case
    // and the password in lower case.
    std::string host = platform::SjisAsciiLower(ToSjis(edtHostName->text()));
    // Folder names keep their letter case: this file system tells them apart.
    const std::string folder = ToSjis(edtDataPath->text());
    const std::string user = platform::SjisAsciiUpper(ToSjis(edtUser->text()));
    const std::string password = platform::SjisAsciiLower(ToSjis(edtPassword->text()));
    // refuse shows the error and focuses a field. Each caller returns right after it, so nothing
    // is written and the dialog stays open.
    auto refuse = [this](const char* text, QLineEdit* field) {
        platform::ShowMessage(MsgType::Error, text, MsgButtons::Yes);
        field->setFocus();
    };
    // In stand-alone mode an empty HOSTNAME is stored whatever was typed. Other modes require a
    // name, and only client/server adds the request to type one.
    if (mode_ == startup::kStandAlone) host.clear();
    else if (host.empty()) {
        refuse(mode_ == startup::kClientServer ? "コンピュータ名が指定されていません。\r入力してください。" : "コンピュータ名が指定されていません。\r",
               edtHostName);
        return;
    }
    // Both of these refusals put the focus on the host field.
    if (user.empty()) return refuse("データベースのユーザーが指定されていません。\r入力してください。", edtHostName);
    if (password.empty()) return refuse("データベースのパスワードが指定されていません。\r入力してください。", edtHostName);

    const startup::TStartupEnv& env = startup::Env();
    platform::IniFile ini(env.SettingsFile);
    const char* section = startup::ConnectSectionName(mode_);
    ini.WriteString(section, "HOSTNAME", host);
    // GOGLOBAL and GROUP keep their present value, or get "NO" when absent, so after OK the
    // section always holds both keys.
    ini.WriteString(section, "GOGLOBAL", ini.ReadString(section, "GOGLOBAL", "NO"));
    ini.WriteString(section, "GROUP", ini.ReadString(section, "GROUP", "NO"));
    ini.WriteString(section, "SYSDIR", folder);
    ini.WriteString(section, "USER", user);
    ini.WriteString(section, "PASSWORD", password);
    // Accepted only after every key has been written.
    accept();
}

}  // namespace zr::app
