#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "export/export_runner.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zr::controls {
class TxAnimeProgressDialog;
class TxWizard;
}  // namespace zr::controls

namespace zr::app {

class TDataPage;
class TFilePage;
class TFinishPage;
class TOptionsPage;
class TWelcomePage;

// The linkage wizard's main window. Creating it reads the command line,
// "AppInfo.ini" and the registry, creates the export descriptor and trims the
// pages to the mode; Initialize builds the start-up environment. Destroying
// it writes the descriptor's settings and hands the outcome back to a caller.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const std::vector<std::string>& args, QWidget* parent = nullptr);
    ~TForm1() override;

    // False when creation ended with a message and the process must end.
    bool Created() const { return created_; }
    // Builds the start-up environment; false (after its message) when the
    // application must terminate.
    bool Initialize();

    // Closes the window with the result code as it stands.
    void CloseByProgram();
    int ResultCode() const { return resultCode_; }
    void SetResultCode(int code) { resultCode_ = code; }
    const CommandLine& Args() const { return commandLine_; }
    exporter::TComDataExport* Descriptor() const {
        return runner_ && runner_->HasDescriptor() ? &runner_->Descriptor() : nullptr;
    }
    controls::TxWizard* Wizard() const { return wizard_; }
    // The export was cancelled while it waited on a server that no longer
    // answered and its thread was let go: the connections cannot be let go
    // in order, and the program must end without waiting for that thread.
    bool AbandonedWork() const { return abandoned_; }

    // Controls of the pages, named as the forms name them: those of the page
    // widgets point into them (a page a mode removes takes its own along).
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;
    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr;
    QGroupBox* GroupBox3c = nullptr;
    QRadioButton* RadioButton3c = nullptr;
    QRadioButton* RadioButton3d = nullptr;
    QGroupBox* GroupSyotokuRendo = nullptr;
    QCheckBox* checkSinkokuUtiwake = nullptr;
    QLabel* Label4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    bool FormCreate(const std::vector<std::string>& args);
    void SetPageTexts();
    void TrimPages();
    bool FormCloseQuery();
    void FirstDisplay();
    // The log-on dialog; a cancelled or failed log-on closes the window.
    void LogOnOperator();
    // A caller's file, for which there is no file page, gets that page's
    // checks once the operator is logged on and again before it is written:
    // a refused file is told and ends the run as failed.
    bool CallerFileAccepted();
    void btnCancelClick();
    void HandBack();
    void Wizard1PageChanged();
    void Wizard1NextClicking(bool finalPage, bool& allow);
    // After a forward step; on the last page the export run.
    void Wizard1NextClick(bool finalPage);
    // Leaving page 2: the data set's facts into the strip, the descriptor and
    // the options page; false when the data set cannot be used.
    bool LeaveDataPage();
    // Leaving page 4: a refused file keeps the page.
    bool LeaveFilePage();
    // The summary of the last page; completes the descriptor from the pages
    // through the runner. False when the runner refused the choice (told).
    bool BuildSummary();
    // Writes the file on a worker thread under the progress dialog, tells
    // the outcome and closes the window with its result code.
    void RunExport();
    // Stages the statement for the last page under the progress dialog.
    void ReviewStatement();
    // Runs a step of the run on a worker thread under the progress dialog with
    // its cancel button. A job that waits on a server that stopped answering
    // after the cancel is let go: the run then ends as cancelled, the window
    // closes, and false is returned. running_ stays set for the caller.
    bool RunUnderProgress(const QString& caption, const QString& text, std::function<void()> job);

    bool created_ = false;
    bool shownOnce_ = false;
    bool handedBack_ = false;
    bool closingByProgram_ = false;
    bool running_ = false;  // the export is being written
    controls::TxAnimeProgressDialog* exportProgress_ = nullptr;  // its progress dialog meanwhile
    bool stopRequested_ = false;  // the export stopped by a request to end the program
    bool abandoned_ = false;
    int resultCode_ = exporter::kFailed;  // handed back to a caller
    CommandLine commandLine_;
    std::unique_ptr<exporter::TExportRunner> runner_;  // the export steps and their descriptor
    controls::TxWizard* wizard_ = nullptr;
    TWelcomePage* welcomePage_ = nullptr;
    TDataPage* dataPage_ = nullptr;
    QPointer<TOptionsPage> optionsPage_;  // none where the mode has no options
    QPointer<TFilePage> filePage_;        // none for a caller's file
    TFinishPage* finishPage_ = nullptr;
    std::filesystem::path systemDrive_;
    std::filesystem::path documentsDir_;
};

// The pages a mode does not use, in the order they are removed.
std::vector<std::string> PagesRemovedForMode(const std::string& modeCode);

}  // namespace zr::app
