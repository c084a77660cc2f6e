#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

#include "app/logon_box.h"
#include "app/process_launcher.h"
#include "app/summary.h"
#include "controls/kikan_panel.h"
#include "controls/progress_dialog.h"
#include "controls/wizard.h"
#include "dataselect/data_sentaku_box.h"
#include "dataset/data_module.h"
#include "export/run_watchdog.h"
#include "preview/findings_view.h"
#include "preview/preview_window.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "core/calendar.h"
#include "platform/caller.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zr::app {

using platform::MsgButtons;
using platform::MsgType;
using platform::ShowMessage;

namespace {

const char* const kPageOrder[] = {"page1", "page2", "page3", "page10", "page6",
                                  "page7", "page9", "page8", "page4",  "page5"};

QString FromSjis(const std::string& s) { return QString::fromStdString(platform::SjisToUtf8(s)); }

QPlainTextEdit* Memo(QWidget* page, const QRect& geometry, bool border) {
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    memo->setGeometry(geometry);
    if (!border) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    return memo;
}

QLabel* Label(QWidget* page, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, page);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    return label;
}

// Runs the work on a worker thread while this thread keeps serving events, so
// that the window stays painted and the progress animation turns; this thread
// only waits and touches no database meanwhile. Messages raised by the work
// are shown by this thread (the message sink hands them over).
void RunOnWorker(const std::function<void()>& work) {
    QEventLoop waiting;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    waiting.exec();
    worker->wait();
}

// The turning progress dialog over the window while a long step runs.
void ShowProgress(controls::TxAnimeProgressDialog& progress, QWidget* owner, const QString& caption,
                  const QString& text, bool cancelButton = false) {
    progress.SetCaption(caption);
    progress.SetInfoLabel(text);
    progress.SetAviFile(QString::fromStdString((platform::ProgramFolder() / "progress.avi").string()));
    progress.SetCancelBtnShow(cancelButton);
    progress.Show(owner);
}

}  // namespace

std::vector<std::string> PagesRemovedForMode(const std::string& mode) {
    // Account-assignment pages of other builds are always removed.
    if (mode == "HJ" || mode == "RC") return {"page10", "page6", "page7", "page8"};
    if (mode == "UG_G") return {"page6", "page7", "page9", "page8"};
    if (mode == "HJ_G" || mode == "ST_G" || mode == "RC_G")
        return {"page3", "page10", "page6", "page7", "page9", "page8"};
    return {"page10", "page6", "page7", "page9", "page8"};  // "ST", "SY", "UG"
}

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QWidget(parent) {
    BuildForm();
    created_ = FormCreate(args);
}

TForm1::~TForm1() {
    if (abandoned_) {
        // The export's thread still waits inside the runner and the data
        // module on a server that does not answer: both stay to it, and the
        // program ends without them (the linkage settings stay as they were).
        [[maybe_unused]] exporter::TExportRunner* kept = runner_.release();
    } else {
        // Freeing the runner releases what it connected, then its descriptor
        // writes the linkage settings back.
        runner_.reset();
    }
    startup::Hooks() = startup::ProcessHooks();
    if (!abandoned_) dataset::DestroyDataModule();
    HandBack();
}

void TForm1::BuildForm() {
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(677, 439);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(13);
    setFont(font);

    wizard_ = new controls::TxWizard(this);
    wizard_->setGeometry(0, 0, 677, 390);
    for (const char* name : kPageOrder) wizard_->AddPage(QString::fromLatin1(name));

    QWidget* p1 = wizard_->Page(QStringLiteral("page1"));
    Memo1a = Memo(p1, QRect(40, 40, 600, 60), false);
    Memo1b = Memo(p1, QRect(40, 120, 600, 220), false);

    QWidget* p2 = wizard_->Page(QStringLiteral("page2"));
    Label2a = Label(p2, QString(), QRect(40, 30, 600, 20));
    btnDataSentaku = new QPushButton(QStringLiteral("データ選択を開く"), p2);
    btnDataSentaku->setGeometry(40, 60, 160, 28);
    listDataInfo = new QTableWidget(0, 2, p2);
    listDataInfo->setGeometry(40, 100, 415, 200);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->horizontalHeader()->setVisible(false);
    listDataInfo->verticalHeader()->setVisible(false);
    Label2c = Label(p2, QStringLiteral("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 320, 600, 20));

    QWidget* p3 = wizard_->Page(QStringLiteral("page3"));
    Label3a = Label(p3, QStringLiteral("計算条件を指定してください。"), QRect(40, 30, 600, 20));
    GroupBox3a = new QGroupBox(QStringLiteral("計算対象期間"), p3);
    GroupBox3a->setGeometry(40, 64, 600, 80);
    xKikanPanel3a = new controls::TxKikanPanel16(GroupBox3a);
    xKikanPanel3a->setObjectName(QStringLiteral("xKikanPanel3a"));
    xKikanPanel3a->setGeometry(16, 24, 296, 22);
    xKikanPanel3a->SetBackColor(QColor(Qt::darkBlue));
    xKikanPanel3a->SetKikanMove(false);
    xKikanPanel3a->SetStno(0);
    xKikanPanel3a->SetEdno(0);
    lblKikanComment =
        Label(GroupBox3a, QStringLiteral("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"),
              QRect(16, 52, 570, 20));
    lblKikanComment->hide();
    GroupBox3b = new QGroupBox(QStringLiteral("消費税計算区分"), p3);
    GroupBox3b->setGeometry(40, 152, 600, 80);
    RadioButton3a = new QRadioButton(QStringLiteral("税込み"), GroupBox3b);
    RadioButton3a->setGeometry(16, 30, 120, 24);
    RadioButton3b = new QRadioButton(QStringLiteral("税抜き"), GroupBox3b);
    RadioButton3b->setGeometry(160, 30, 120, 24);
    RadioButton3a->setChecked(true);
    GroupBox3c = new QGroupBox(QStringLiteral("所得種類（一般）"), p3);
    GroupBox3c->setGeometry(40, 64, 600, 80);
    RadioButton3c = new QRadioButton(QStringLiteral("営業所得用"), GroupBox3c);
    RadioButton3c->setGeometry(16, 30, 140, 24);
    RadioButton3d = new QRadioButton(QStringLiteral("その他所得用"), GroupBox3c);
    RadioButton3d->setGeometry(160, 30, 140, 24);
    RadioButton3c->setChecked(true);
    GroupBox3c->hide();
    GroupSyotokuRendo = new QGroupBox(QStringLiteral("連動対象項目"), p3);
    GroupSyotokuRendo->setGeometry(40, 240, 600, 80);
    checkSinkokuUtiwake = new QCheckBox(QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"), GroupSyotokuRendo);
    checkSinkokuUtiwake->setGeometry(16, 30, 560, 24);
    GroupSyotokuRendo->hide();
    Label3b = Label(p3, QStringLiteral("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 340, 600, 20));

    QWidget* p4 = wizard_->Page(QStringLiteral("page4"));
    Label4a = Label(p4, QString(), QRect(40, 30, 600, 20));
    auto* group4 = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), p4);
    group4->setGeometry(40, 64, 600, 64);
    Edit4a = new QLineEdit(group4);
    Edit4a->setGeometry(12, 26, 480, 24);
    BitBtn4a = new QPushButton(QStringLiteral("参照"), group4);
    BitBtn4a->setGeometry(504, 24, 80, 28);
    Label4b = Label(p4, QStringLiteral("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 150, 600, 20));

    QWidget* p5 = wizard_->Page(QStringLiteral("page5"));
    Memo5a = Memo(p5, QRect(40, 20, 600, 44), false);
    Memo5a->setPlainText(
        QStringLiteral("以上で設定が完了しました。\n内容を確認し、よろしければ[完了]をクリックしてください。"));
    Memo5b = Memo(p5, QRect(40, 70, 600, 170), true);
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setPixelSize(12);
    Memo5b->setFont(fixed);
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The statement check's findings and the preview of the statement, so
    // that the figures can be looked at before the file is written.
    Label5c = Label(p5, QStringLiteral("決算書の確認結果"), QRect(40, 248, 300, 18));
    FindingsList5 = new preview::TFindingsView(p5);
    FindingsList5->setGeometry(40, 268, 490, 100);
    Label5c->setBuddy(FindingsList5);
    btnPreview = new QPushButton(QStringLiteral("プレビュー(&V)"), p5);
    btnPreview->setGeometry(540, 268, 100, 28);
    btnPreview->setEnabled(false);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 392, 661, 4);
    Button1 = new QPushButton(this);
    Button1->setGeometry(352, 402, 96, 28);
    Button2 = new QPushButton(this);
    Button2->setGeometry(452, 402, 96, 28);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    btnCancel->setGeometry(568, 402, 96, 28);
    // The components carry the form's names, for tests and accessibility tools.
    const std::pair<QWidget*, const char*> names[] = {
        {wizard_, "Wizard1"},         {Memo1a, "Memo1a"},
        {Memo1b, "Memo1b"},           {Label2a, "Label2a"},
        {btnDataSentaku, "btnDataSentaku"}, {listDataInfo, "listDataInfo"},
        {Label2c, "Label2c"},         {Label3a, "Label3a"},
        {GroupBox3a, "GroupBox3a"},   {lblKikanComment, "lblKikanComment"},
        {GroupBox3b, "GroupBox3b"},   {RadioButton3a, "RadioButton3a"},
        {RadioButton3b, "RadioButton3b"}, {GroupBox3c, "GroupBox3c"},
        {RadioButton3c, "RadioButton3c"}, {RadioButton3d, "RadioButton3d"},
        {GroupSyotokuRendo, "GroupSyotokuRendo"}, {checkSinkokuUtiwake, "checkSinkokuUtiwake"},
        {Label3b, "Label3b"},         {Label4a, "Label4a"},
        {Edit4a, "Edit4a"},           {BitBtn4a, "BitBtn4a"},
        {Label4b, "Label4b"},         {Memo5a, "Memo5a"},
        {Memo5b, "Memo5b"},           {Label5c, "Label5c"},
        {btnPreview, "btnPreview"},   {Button1, "Button1"},
        {Button2, "Button2"},         {btnCancel, "btnCancel"},
    };
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));
    wizard_->SetButtons(Button1, Button2);
    wizard_->OnNextClicking = [this](bool finalPage, bool& allow) { Wizard1NextClicking(finalPage, allow); };
    wizard_->OnNextClick = [this](bool finalPage) { Wizard1NextClick(finalPage); };
    connect(xKikanPanel3a, &controls::TxKikanPanel16::MouseUp, this, [this] { xKikanPanel3aMouseUp(); });
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(wizard_, &controls::TxWizard::PageChanged, this, [this] { Wizard1PageChanged(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Esc is the cancel button's key, as in every dialog of the family.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { btnCancelClick(); });
    connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });
}

bool TForm1::FormCreate(const std::vector<std::string>& args) {
    startup::ProcessHooks& hooks = startup::Hooks();
    hooks.HostQuery = [](int) { return 0; };
    hooks.Launcher = LaunchProcess;
    // The data selection is launched by name, as the accounting side does.
    dataselect::RegisterDataSentaku();
    systemDrive_ = platform::SystemDriveRoot();
    resultCode_ = exporter::kFailed;
    wizard_->SetFirstPage();

    commandLine_ = ParseCommandLine(args);
    if (commandLine_.Kind == CommandLineKind::Invalid) {
        ShowMessage(MsgType::Error, "不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
        return false;
    }
    const bool caller = commandLine_.Kind == CommandLineKind::Caller;
    if (caller) platform::CallerWindow(commandLine_.HandOff.Window).Disable();

    runner_ = std::make_unique<exporter::TExportRunner>();
    if (!runner_->CreateDescriptor(int(commandLine_.HandOff.Param), std::filesystem::path(commandLine_.HandOff.Text),
                                   true))
        return false;

    documentsDir_ = platform::DocumentsFolder();
    if (documentsDir_.empty()) documentsDir_ = platform::ProgramFolder();
    setWindowTitle(FromSjis(runner_->Descriptor().Title));
    SetPageTexts();
    TrimPages();
    if (runner_->Descriptor().ModeCode == "ST") {
        GroupSyotokuRendo->show();
        checkSinkokuUtiwake->setChecked(false);
    }
    return true;
}

void TForm1::SetPageTexts() {
    const QString program = FromSjis(runner_->Descriptor().ProgramName);
    const QString target = FromSjis(runner_->Descriptor().TargetProductName);
    const bool caller = commandLine_.Kind == CommandLineKind::Caller;
    if (!caller) {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータを連動させるための\n中間ファイルを作成します。")
                                 .arg(program, target));
    } else {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータの連動をおこないます。").arg(program, target));
    }
    Memo1b->setPlainText(QStringLiteral("『%1』が起動している場合は終了してください。\n\n\n\n\n\n"
                                        "作成を始めるには[次へ]をクリックしてください。")
                             .arg(program));
    Label2a->setText(QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!caller) Label4a->setText(QStringLiteral("連動先となる『%1』で使用する中間ファイルを指定します。").arg(target));
    Edit4a->setText(QString::fromStdString(runner_->Descriptor().ExportFile.string()));
}

void TForm1::TrimPages() {
    for (const auto& name : PagesRemovedForMode(runner_->Descriptor().ModeCode)) wizard_->RemovePage(QString::fromStdString(name));
    if (commandLine_.Kind == CommandLineKind::Caller) wizard_->RemovePage(QStringLiteral("page4"));
    wizard_->SetFirstPage();
    wizard_->UpdateButtons();
}

bool TForm1::Initialize() {
    if (!runner_->StartEngine(exporter::TStartWording::Wizard)) return false;
    const QString title = FromSjis(runner_->Descriptor().Title);
    QApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    return true;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FirstDisplay();
    }
}

void TForm1::FirstDisplay() {
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    repaint();
    startup::Env().AppDisplayName = "Zeltor連動コンポーネント";
    // The log-on comes once the window is on the screen and painted.
    QTimer::singleShot(0, this, [this] { LogOnOperator(); });
}

void TForm1::LogOnOperator() {
    bool loggedOn = false;
    bool failed = false;
    {
        TLogonBox box(this);
        if (!box.Initialized()) {
            if (dataset::HasDataModule()) dataset::DM().AccDefDisconnect();
            CloseByProgram();
            return;
        }
        loggedOn = box.exec() == QDialog::Accepted;
        failed = box.LogOnFailed();
    }
    // A cancelled log-on ends the program as cancelled. A log-on that failed,
    // or whose operator settings cannot be read (the log-on record is deleted
    // as the window closes), ends it as failed: the caller must not take a
    // failure for the operator's choice.
    if (!loggedOn || !runner_->TakeOverLogOn()) {
        resultCode_ = loggedOn || failed ? exporter::kFailed : exporter::kCancelled;
        CloseByProgram();
        return;
    }
    // Now the office's folders are known: the data root's and the data list's.
    CallerFileAccepted();
}

bool TForm1::CallerFileAccepted() {
    if (commandLine_.Kind != CommandLineKind::Caller) return true;
    if (runner_->CheckOutputFile(runner_->Descriptor().ExportFile, "中間ﾌｧｲﾙ", "")) return true;
    resultCode_ = exporter::kFailed;
    CloseByProgram();
    return false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // While the file is written the window stays; the run closes it. A
    // termination request stops the run as the cancel button does.
    if (running_) {
        if (!closingByProgram_ && exportProgress_ && exportProgress_->Form() &&
            exportProgress_->Form()->CancelButton && exportProgress_->Form()->CancelButton->isEnabled()) {
            stopRequested_ = true;
            exportProgress_->Form()->CancelButton->click();
        }
        event->ignore();
        return;
    }
    // A close the program did not ask for is the title-bar close button: the
    // operator gave up.
    if (!closingByProgram_) resultCode_ = exporter::kCancelled;
    closingByProgram_ = false;
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TForm1::FormCloseQuery() {
    if (runner_ && !abandoned_) runner_->Release();
    return true;
}

void TForm1::btnDataSentakuClick() {
    // The data set chosen before is let go first.
    runner_->DisconnectDataSet();
    if (SelectAndConnect(3, true) == 1) ShowDataInfo();
    if (startup::Env().CurrentDataDir.empty()) listDataInfo->setRowCount(0);
}

int TForm1::SelectAndConnect(int syoriType, bool openFirst) {
    startup::TStartupEnv& env = startup::Env();
    if (env.CurrentDataDir.empty()) openFirst = true;
    const std::string previous = env.CurrentDataDir;
    const exporter::TComDataExport& d = runner_->Descriptor();
    // The selection offers the data kind this program reads (individuals:
    // data type 2; corporations and medical corporations: -13) of its data
    // version.
    std::string params = "SyoriType=" + std::to_string(syoriType) + "\rJyokenSet=1";
    if (d.SelectDataType == 1) params += "\rDataType=-13\rCodeType=0";
    if (d.SelectDataType == 2) params += "\rDataType=2\rCodeType=0";
    params += "\rDataVerMajor=" + d.DataMajorVersion;
    const std::string chooseAgain = "データ選択画面を開き、別のデータを選択しますか？\r";
    int result = 0;
    for (bool first = true;; first = false) {
        int launched = 1;
        if (openFirst) launched = LaunchProcess("NorvexDataSenkaku", 1, params);
        openFirst = true;
        result = launched == 1 ? 1 : 0;
        if (result == 0 && !first) env.CurrentDataDir = previous;
        if (env.CurrentDataDir.empty()) break;

        exporter::TConnectRefusal connected;
        {
            controls::TxAnimeProgressDialog progress;
            ShowProgress(progress, this, QStringLiteral("接続中"), QStringLiteral("会計データに接続中です…"));
            connected = runner_->Connect(env.CurrentDataDir);
        }
        std::string refusal;
        switch (connected) {
            case exporter::TConnectRefusal::None: return result;
            case exporter::TConnectRefusal::NotConnected: refusal = "データの接続に失敗しました。\r"; break;
            case exporter::TConnectRefusal::NoPermission: refusal = "このデータを扱う権限がありません。\r"; break;
            case exporter::TConnectRefusal::Blocked: refusal = runner_->BlockedText() + "\r\r"; break;
            case exporter::TConnectRefusal::OldVersion:
                refusal = "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
                          d.RequiredVersion + "以降のデータを選択して下さい。\r\r";
                break;
        }
        if (ShowMessage(MsgType::Confirmation, refusal + chooseAgain, MsgButtons::OkCancel) != platform::MsgResult::Ok) {
            env.CurrentDataDir.clear();
            return 0;
        }
    }
    return result;
}

void TForm1::ShowDataInfo() {
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    std::vector<std::pair<QString, QString>> rows;
    const QString type = FromSjis(a.DataTypeName);
    rows.emplace_back(QStringLiteral("データ区分"),
                      a.CodeTypeName.empty() ? type : type + QStringLiteral("／") + FromSjis(a.CodeTypeName));
    if (a.DataType == 1) rows.emplace_back(QStringLiteral("会社名"), FromSjis(a.Shougou));
    if (a.DataType == 2) rows.emplace_back(QStringLiteral("データ名"), FromSjis(a.Shougou));
    rows.emplace_back(QStringLiteral("会計年度"), QStringLiteral("%1期").arg(a.Nendo));
    rows.emplace_back(QStringLiteral("会計期間"),
                      FromSjis(core::PeriodRangeText(a.Kishu, a.Kimatu, dataset::DM().SysDef.EraDisplay)));
    listDataInfo->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        listDataInfo->setItem(i, 0, new QTableWidgetItem(rows[std::size_t(i)].first));
        listDataInfo->setItem(i, 1, new QTableWidgetItem(rows[std::size_t(i)].second));
    }
}

void TForm1::Wizard1PageChanged() {
    const QString page = wizard_->CurrentPageName();
    if (page == QStringLiteral("page2") && listDataInfo->rowCount() == 0) btnDataSentaku->setFocus();
    if (page == QStringLiteral("page5")) ReviewStatement();
}

void TForm1::Wizard1NextClicking(bool finalPage, bool& allow) {
    const QString page = wizard_->CurrentPageName();
    if (page == QStringLiteral("page2")) {
        allow = LeaveDataPage();
    } else if (page == QStringLiteral("page3")) {
        if (commandLine_.Kind == CommandLineKind::Caller) allow = BuildSummary();
    } else if (page == QStringLiteral("page4")) {
        allow = LeaveFilePage();
    }
}

bool TForm1::LeaveDataPage() {
    const startup::TStartupEnv& env = startup::Env();
    if (env.CurrentDataDir.empty() || listDataInfo->rowCount() == 0) {
        ShowMessage(MsgType::Warning, "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。");
        btnDataSentaku->setFocus();
        return false;
    }
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    const bool hasOptions = wizard_->Page(QStringLiteral("page3")) != nullptr;
    if (hasOptions) {
        xKikanPanel3a->SetKikan(a.Sime, a.Kaisi, a.Kimatu, a.Kishu);
        xKikanPanel3a->SetStno(a.FirstCell);
        xKikanPanel3a->SetEdno(a.LastCell);
        if (a.TaxDefUh == 0) RadioButton3a->setChecked(true);
        if (a.TaxDefUh == 1) RadioButton3b->setChecked(true);
    }
    if (!runner_->TakeDataSet()) return false;
    const exporter::TComDataExport& d = runner_->Descriptor();
    // Laid out for the data set's own income kind, before anything is chosen.
    if (d.ModeCode == "ST") LayOutOptionsPage(d.SyotokuSyurui);
    if (commandLine_.Kind == CommandLineKind::Caller && !hasOptions) return BuildSummary();
    return true;
}

void TForm1::LayOutOptionsPage(int incomeKind) {
    Label3a->setText(QStringLiteral("連動情報を指定してください。"));
    Label3b->setText(QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
    GroupBox3a->hide();
    // The tax treatment is the data set's own; it is shown, not chosen.
    GroupBox3b->setEnabled(false);
    RadioButton3a->setEnabled(false);
    RadioButton3b->setEnabled(false);
    RadioButton3c->setChecked(true);
    checkSinkokuUtiwake->setText(incomeKind == 4 ? QStringLiteral("「収入金額の内訳」を始めとした情報を含める")
                                                 : QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));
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

void TForm1::xKikanPanel3aMouseUp() {
    // Without range dragging a click picks the end of the range; it always
    // starts at the data set's first month.
    if (!xKikanPanel3a->KikanMove()) xKikanPanel3a->SetStno(dataset::DM().AccInfo.FirstCell);
}

void TForm1::BitBtn4aClick() {
    QFileDialog dialog(this, QStringLiteral("中間ﾌｧｲﾙの指定"), QString::fromStdString(documentsDir_.string()));
    dialog.setObjectName(QStringLiteral("SaveDialog4a"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The same file is proposed every time; writing it again is the rule.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("中間ﾌｧｲﾙ (*.xml *.XML)"), QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*)")});
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    const QString current = Edit4a->text();
    if (!current.isEmpty() && QFileInfo(current).isFile()) dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    Edit4a->setText(dialog.selectedFiles().constFirst());
}

bool TForm1::LeaveFilePage() {
    const std::filesystem::path typed = Edit4a->text().toStdString();
    const std::filesystem::path file = ExportFileFor(typed, documentsDir_);
    std::string refusal;
    switch (runner_->OutputProblem(file)) {
        case exporter::TOutputProblem::None: break;
        case exporter::TOutputProblem::NoName:
            refusal = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::Untrusted:
            refusal = "(" + platform::UntrustedOnTheWay(file).string() +
                      ")は共有ﾌｫﾙﾀﾞにほかのﾕｰｻﾞｰが作成したﾘﾝｸまたはﾌｧｲﾙです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::RootFolder:
            refusal = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + file.root_path().string() + ")直下にﾌｧｲﾙは指定できません。\r" +
                      "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::NotWritable:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")にﾌｧｲﾙを作成できません。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::NotAFile:
            refusal = "指定された(" + file.string() + ")はﾌｧｲﾙではありません。\r" +
                      "ﾌｧｲﾙ名を指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::Database:
            refusal = "指定されたﾌｧｲﾙ(" + file.string() + ")は財務ﾃﾞｰﾀﾍﾞｰｽです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::DataFolder:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::RegistryFile:
            refusal = "指定されたﾌｧｲﾙ(" + file.string() + ")は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::ProgramFolder:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::ReadOnly:
            refusal = "ﾌｧｲﾙ(" + file.string() + ")は読み取り専用です。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::Unverified:  // told already
            Button2->setText(wizard_->NextButtonCap);
            return false;
    }
    if (refusal.empty()) return BuildSummary();
    ShowMessage(MsgType::Warning, refusal);
    Button2->setText(wizard_->NextButtonCap);
    return false;
}

bool TForm1::BuildSummary() {
    const exporter::TComDataExport& d = runner_->Descriptor();
    const bool caller = commandLine_.Kind == CommandLineKind::Caller;
    exporter::TExportChoice choice;
    if (d.ModeCode == "ST") {
        // The group's own visibility: its page is not the one shown now. It
        // is shown only where the data set offers a choice of income kind.
        if (!GroupBox3c->isHidden()) {
            if (RadioButton3c->isChecked()) choice.IncomeKind = 1;
            else if (RadioButton3d->isChecked()) choice.IncomeKind = 2;
        }
        choice.Breakdowns = checkSinkokuUtiwake->isChecked();
    }
    TSummaryPlace place;
    place.Caller = caller;
    place.DocumentsDir = documentsDir_;
    // The strip's range and the tax treatment shown; the statements without
    // options take the data set's whole year and its own tax treatment.
    if (d.ModeCode != "HJ_G" && d.ModeCode != "ST_G" && d.ModeCode != "RC_G") {
        place.StartCell = xKikanPanel3a->Stno();
        place.EndCell = xKikanPanel3a->Edno();
        place.LastCell = xKikanPanel3a->GetLastNo();
        choice.Periods = exporter::TExportChoice::TPeriodCells{place.StartCell, place.EndCell, place.LastCell};
        choice.TaxTreatment = RadioButton3a->isChecked() ? 0 : 1;
    }
    if (d.ModeCode == "ST_G") choice.HasuuKind = dataset::DM().AccInfo.SdaiHasuu1;
    choice.Output = caller ? d.ExportFile : ExportFileFor(Edit4a->text().toStdString(), documentsDir_);
    if (!runner_->FillDescriptor(choice)) return false;
    QStringList lines;
    for (const std::string& line : SummaryLines(d, place)) lines << QString::fromStdString(line);
    Memo5b->setPlainText(lines.join(QLatin1Char('\n')));
    return true;
}

void TForm1::Wizard1NextClick(bool finalPage) {
    if (finalPage && !running_) RunExport();
}

void TForm1::ReviewStatement() {
    controls::TxAnimeProgressDialog progress;
    ShowProgress(progress, this, QStringLiteral("決算書の確認中"), QStringLiteral("決算書の内容を確認しています…"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exporter::TExportRunner::TStatementReview review;
    RunOnWorker([&] { review = runner_->StageStatement(); });
    progress.Hide();
    QApplication::restoreOverrideCursor();
    if (!review.Staged) {
        // The same failure stops the export; the person sees it here first.
        exporter::TFinding failed;
        failed.Level = exporter::TFinding::Severity::Error;
        failed.Where = "決算書";
        failed.What = review.Error;
        std::replace(failed.What.begin(), failed.What.end(), '\r', ' ');
        review.Findings = {failed};
    }
    FindingsList5->SetFindings(review.Findings);
    preview_ = std::move(review.Preview);
    btnPreview->setEnabled(review.Staged && !preview_.Pages.empty());
}

void TForm1::btnPreviewClick() {
    preview::TPreviewWindow window(preview_, this);
    window.SetManualFree(true);
    window.exec();
}

void TForm1::RunExport() {
    // Checked once more with the chosen data set's folder known.
    if (!CallerFileAccepted()) return;
    running_ = true;
    exporter::TExportRunner::ClearCancel();
    controls::TxAnimeProgressDialog progress;
    ShowProgress(progress, this, QStringLiteral("連動データの作成中"), QStringLiteral("連動データの作成中です…"), true);
    exportProgress_ = &progress;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The job owns its outcome: a job let go may still end after this.
    auto outcome = std::make_shared<exporter::TExportRunner::TWriteOutcome>();
    exporter::TExportRunner* runner = runner_.get();
    const auto end = progress.RunJob([outcome, runner] { *outcome = runner->WriteDocument(); },
                                     [] { exporter::TExportRunner::RequestCancel(); }, exporter::kStopGrace);
    exportProgress_ = nullptr;
    if (end == controls::TxAnimeProgressDialog::TJobEnd::Abandoned) {
        // The file is never put in place now: the cancel request is checked
        // just before that.
        abandoned_ = true;
        progress.Hide();
        QApplication::restoreOverrideCursor();
        // Told to the person who pressed the button; a request to end the
        // program is not kept waiting by a message.
        const std::string text = exporter::TExportRunner::StopMessage() +
                                 "\rサーバーが応答しないため、接続の終了を待たずに終了します。";
        if (stopRequested_) platform::LogMessage(MsgType::Information, text);
        else ShowMessage(MsgType::Information, text);
        resultCode_ = exporter::kCancelled;
        running_ = false;
        CloseByProgram();
        return;
    }
    if (!outcome->Written) progress.SetAnimeActive(false);
    progress.Hide();
    QApplication::restoreOverrideCursor();
    // Page 5 has listed the statement check's findings, the values the file
    // cannot carry as they stand among them; they are not told again.
    outcome->Findings.clear();
    outcome->Repairs.clear();
    const bool written = runner_->ReportWrite(*outcome, commandLine_.Kind != CommandLineKind::Caller);
    // A run stopped by the cancel button ends as cancelled.
    resultCode_ = written ? exporter::kCreated : runner_->Result();
    running_ = false;
    CloseByProgram();
}

void TForm1::btnCancelClick() {
    if (ShowMessage(MsgType::Information,
                    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r",
                    MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    resultCode_ = exporter::kCancelled;
    CloseByProgram();
}

void TForm1::CloseByProgram() {
    closingByProgram_ = true;
    close();
}

void TForm1::HandBack() {
    if (handedBack_ || commandLine_.Kind != CommandLineKind::Caller) return;
    handedBack_ = true;
    const CallerHandOff& h = commandLine_.HandOff;
    platform::CallerWindow caller(h.Window);
    caller.EnableAndActivate();
    caller.PostMessage(h.Message, h.Param, resultCode_);
}

}  // namespace zr::app
