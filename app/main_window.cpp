#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <memory>
#include <string_view>

#include "app/logon_box.h"
#include "app/page_data.h"
#include "app/page_file.h"
#include "app/page_finish.h"
#include "app/page_options.h"
#include "app/page_welcome.h"
#include "app/process_launcher.h"
#include "app/summary.h"
#include "app/wizard_page.h"
#include "controls/progress_dialog.h"
#include "controls/wizard.h"
#include "dataselect/data_sentaku_box.h"
#include "dataset/data_module.h"
#include "export/run_watchdog.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "platform/caller.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zr::app {

using platform::MsgButtons;
using platform::MsgType;
using platform::ShowMessage;

namespace {

const char* const kPageOrder[] = {"page1", "page2", "page3", "page10", "page6",
                                  "page7", "page9", "page8", "page4",  "page5"};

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
    // The pages with controls of their own; the other names stay empty pages.
    welcomePage_ = new TWelcomePage(wizard_);
    dataPage_ = new TDataPage(wizard_);
    optionsPage_ = new TOptionsPage(wizard_);
    filePage_ = new TFilePage(wizard_);
    finishPage_ = new TFinishPage(wizard_);
    const std::pair<const char*, QWidget*> pages[] = {{"page1", welcomePage_}, {"page2", dataPage_},
                                                      {"page3", optionsPage_}, {"page4", filePage_},
                                                      {"page5", finishPage_}};
    for (const char* name : kPageOrder) {
        QWidget* page = nullptr;
        for (const auto& [pageName, widget] : pages)
            if (std::string_view(pageName) == name) page = widget;
        wizard_->AddPage(QString::fromLatin1(name), page);
    }
    Memo1a = welcomePage_->Memo1a;
    Memo1b = welcomePage_->Memo1b;
    btnDataSentaku = dataPage_->btnDataSentaku;
    listDataInfo = dataPage_->listDataInfo;
    Label3a = optionsPage_->Label3a;
    GroupBox3a = optionsPage_->GroupBox3a;
    GroupBox3b = optionsPage_->GroupBox3b;
    RadioButton3a = optionsPage_->RadioButton3a;
    GroupBox3c = optionsPage_->GroupBox3c;
    RadioButton3c = optionsPage_->RadioButton3c;
    RadioButton3d = optionsPage_->RadioButton3d;
    GroupSyotokuRendo = optionsPage_->GroupSyotokuRendo;
    checkSinkokuUtiwake = optionsPage_->checkSinkokuUtiwake;
    Label4a = filePage_->Label4a;
    Edit4a = filePage_->Edit4a;
    BitBtn4a = filePage_->BitBtn4a;
    Memo5b = finishPage_->Memo5b;
    btnPreview = finishPage_->btnPreview;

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
    NameControls({{wizard_, "Wizard1"}, {Button1, "Button1"}, {Button2, "Button2"}, {btnCancel, "btnCancel"}});
    wizard_->SetButtons(Button1, Button2);
    wizard_->OnNextClicking = [this](bool finalPage, bool& allow) { Wizard1NextClicking(finalPage, allow); };
    wizard_->OnNextClick = [this](bool finalPage) { Wizard1NextClick(finalPage); };
    connect(wizard_, &controls::TxWizard::PageChanged, this, [this] { Wizard1PageChanged(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Esc is the cancel button's key, as in every dialog of the family.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { btnCancelClick(); });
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

    for (TWizardPage* page : wizard_->findChildren<TWizardPage*>(Qt::FindDirectChildrenOnly))
        page->SetRunner(runner_.get());
    documentsDir_ = platform::DocumentsFolder();
    if (documentsDir_.empty()) documentsDir_ = platform::ProgramFolder();
    setWindowTitle(FromSjis(runner_->Descriptor().Title));
    SetPageTexts();
    TrimPages();
    if (runner_->Descriptor().ModeCode == "ST") optionsPage_->OfferBreakdowns();
    return true;
}

void TForm1::SetPageTexts() {
    const bool caller = commandLine_.Kind == CommandLineKind::Caller;
    welcomePage_->ShowTexts(caller);
    dataPage_->ShowTexts();
    filePage_->ShowTexts(caller, documentsDir_);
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

void TForm1::Wizard1PageChanged() {
    const QString page = wizard_->CurrentPageName();
    if (page == QStringLiteral("page2")) dataPage_->Entered();
    // 完了 writes the statement staged for the last page; a person who goes
    // back may change anything, so it is staged afresh on the way in.
    if (page == QStringLiteral("page5")) ReviewStatement();
    else if (runner_) runner_->DropStagedStatement();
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
    if (!dataPage_->Chosen()) return false;
    if (optionsPage_) optionsPage_->ShowDataSet(dataset::DM().AccInfo);
    if (!runner_->TakeDataSet()) return false;
    const exporter::TComDataExport& d = runner_->Descriptor();
    // Laid out for the data set's own income kind, before anything is chosen.
    if (d.ModeCode == "ST") optionsPage_->LayOut(d.SyotokuSyurui);
    if (commandLine_.Kind == CommandLineKind::Caller && !optionsPage_) return BuildSummary();
    return true;
}

bool TForm1::LeaveFilePage() {
    if (filePage_->Accepted()) return BuildSummary();
    Button2->setText(wizard_->NextButtonCap);
    return false;
}

bool TForm1::BuildSummary() {
    const exporter::TComDataExport& d = runner_->Descriptor();
    const bool caller = commandLine_.Kind == CommandLineKind::Caller;
    exporter::TExportChoice choice;
    if (d.ModeCode == "ST") optionsPage_->ChooseIncome(choice);
    TSummaryPlace place;
    place.Caller = caller;
    place.DocumentsDir = documentsDir_;
    // The strip's range and the tax treatment shown; the statements without
    // options take the data set's whole year and its own tax treatment.
    if (d.ModeCode != "HJ_G" && d.ModeCode != "ST_G" && d.ModeCode != "RC_G")
        optionsPage_->ChoosePeriods(choice, place);
    if (d.ModeCode == "ST_G") choice.HasuuKind = dataset::DM().AccInfo.SdaiHasuu1;
    choice.Output = caller ? d.ExportFile : filePage_->Output();
    if (!runner_->FillDescriptor(choice)) return false;
    QStringList lines;
    for (const std::string& line : SummaryLines(d, place)) lines << QString::fromStdString(line);
    finishPage_->ShowSummary(lines);
    return true;
}

void TForm1::Wizard1NextClick(bool finalPage) {
    if (finalPage && !running_) RunExport();
}

bool TForm1::RunUnderProgress(const QString& caption, const QString& text, std::function<void()> job) {
    running_ = true;
    exporter::TExportRunner::ClearCancel();
    controls::TxAnimeProgressDialog progress;
    ShowProgress(progress, this, caption, text, true);
    exportProgress_ = &progress;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto end = progress.RunJob(std::move(job), [] { exporter::TExportRunner::RequestCancel(); },
                                     exporter::kStopGrace);
    exportProgress_ = nullptr;
    progress.Hide();
    QApplication::restoreOverrideCursor();
    if (end == controls::TxAnimeProgressDialog::TJobEnd::Finished) return true;
    // The job waits on a server that no longer answers; it is never let put
    // a file in place (the cancel request is checked just before that).
    abandoned_ = true;
    // Told to the person who pressed the button; a request to end the
    // program is not kept waiting by a message.
    const std::string told = exporter::TExportRunner::StopMessage() +
                             "\rサーバーが応答しないため、接続の終了を待たずに終了します。";
    if (stopRequested_) platform::LogMessage(MsgType::Information, told);
    else ShowMessage(MsgType::Information, told);
    resultCode_ = exporter::kCancelled;
    running_ = false;
    CloseByProgram();
    return false;
}

void TForm1::ReviewStatement() {
    // The job owns what it fills: a job let go may still end after this.
    auto review = std::make_shared<exporter::TExportRunner::TStatementReview>();
    exporter::TExportRunner* runner = runner_.get();
    if (!RunUnderProgress(QStringLiteral("決算書の確認中"), QStringLiteral("決算書の内容を確認しています…"),
                          [review, runner] { *review = runner->StageStatement(); }))
        return;
    running_ = false;
    // Stopped while the statement was read: the run ends as the export's
    // cancel ends it.
    if (exporter::TExportRunner::CancelRequested()) {
        runner_->DropStagedStatement();
        if (stopRequested_) platform::LogMessage(MsgType::Information, exporter::TExportRunner::StopMessage());
        else ShowMessage(MsgType::Information, exporter::TExportRunner::StopMessage());
        resultCode_ = exporter::kCancelled;
        CloseByProgram();
        return;
    }
    finishPage_->ShowReview(std::move(*review));
}

void TForm1::RunExport() {
    // Checked once more with the chosen data set's folder known.
    if (!CallerFileAccepted()) return;
    // The job owns its outcome: a job let go may still end after this.
    auto outcome = std::make_shared<exporter::TExportRunner::TWriteOutcome>();
    exporter::TExportRunner* runner = runner_.get();
    if (!RunUnderProgress(QStringLiteral("連動データの作成中"), QStringLiteral("連動データの作成中です…"),
                          [outcome, runner] { *outcome = runner->WriteDocument(); }))
        return;
    // Page 5 has listed the statement check's findings, the values the file
    // cannot carry as they stand among them, of the very statement written;
    // they are not told again.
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
