#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/logon.h"
#include "export/data_export.h"
#include "export/statement_check.h"
#include "export/statement_preview.h"
#include "platform/xml_save_doc.h"

namespace zr::ledger {
class TSettlementPrefetch;
}  // namespace zr::ledger

namespace zr::exporter {

// Result codes of an export, the same the wizard hands its caller and the
// command-line tool exits with.
enum ExportResult : int { kCreated = 0, kCancelled = 1, kFailed = 2 };
// Result code of a verification that found the data set damaged (0: sound).
constexpr int kDamageFound = 3;

// One data set of the data list as a listing shows it. Text is Shift_JIS.
struct TDataSetEntry {
    std::int64_t Record = 0;
    std::string Code, Name, Folder;
    std::int64_t DataType = 0, CodeType = 0, Nendo = 0;
    std::int64_t Place = 0;  // data place (client/server); 0 the main data list
};

// Why a chosen data set was not taken; the caller words the message.
enum class TConnectRefusal {
    None,
    NotConnected,  // the database could not be connected or its facts read
    NoPermission,  // the operator may not use the data set
    OldVersion,    // the data version is below the one this program needs
    Blocked,       // its status file marks it in use by another holder, or in another blocking state
};

// What is wrong with a data set's folder (Shift_JIS, as kept), checked
// before anything opens a database in it: the database engine, which runs
// inside the program, must never be handed a path it cannot follow. Only a
// stand-alone folder is this computer's to look at; a client/server folder
// is the server's, and the server answers for it (None).
enum class TDataFolderProblem { None, Missing, NotAFolder, LinkLoop, Unreachable };
TDataFolderProblem DataFolderProblem(const std::string& folder, int connectMode);

// The hidden option with which a program runs itself as the verifier of a
// data set (RunVerifierChild).
inline constexpr const char* kVerifierChildOption = "--verify-child";
// The verifier's side: reads the server (empty stand-alone), the database
// path, the database user and password, one a line, from standard input,
// validates the database through the services manager, prints what the
// validation reports on standard output and ends the process with 0 when
// sound, kDamageFound for damage, kFailed when it could not validate. A
// crash of the database engine on a damaged file ends only this process.
[[noreturn]] void RunVerifierChild();

// What the person chose for the statement: the options page (or the
// command line) and the intermediate file.
struct TExportChoice {
    std::optional<int> IncomeKind;    // 1 business, 2 other, 3 real estate, 4 agriculture; none: the data set's
    std::optional<int> TaxTreatment;  // 0 tax included, 1 tax excluded; none: the data set's default
    // The calculation range as cells of the period strip: its first and last
    // cell and the year-end cell; none: the data set's whole year.
    struct TPeriodCells {
        int FirstPeriod = 0, LastPeriod = 0, FinalPeriod = 0;
    };
    std::optional<TPeriodCells> Periods;
    // The rounding kind of the file's basic section (the data set's for the
    // statement without options); none: the descriptor's as it stands.
    std::optional<int> HasuuKind;
    bool Breakdowns = false;
    std::filesystem::path Output;
    // The preview's PDF, when a review writes one; checked as the
    // intermediate file is.
    std::filesystem::path Pdf;
};

// What is wrong with a file named for the intermediate file, checked before
// anything is read: no file name, a link or a file on the way that another
// user planted in a shared sticky folder (platform::UntrustedOnTheWay), a
// file directly in the root folder (the system drive's root where the
// accounting side runs), a folder this user cannot write into (missing, or
// without the right), a folder or another thing that is not a file, a
// Firebird database (by its header), a file of the office's data: anywhere
// in the data root (the server settings, the last choices, the message log,
// the databases), in the data system folder with the data sets' folders, in
// the data set worked on or in a folder the data list registers (given as
// dataListFolders, Shift_JIS, once the operator is logged on), the registry
// file, a file in the program folder, or an existing file that is read-only.
// A symbolic link is judged by the file it points to, which is the file the
// export replaces. Unverified is the runner's: the data list could not be
// read to check against (after a report).
enum class TOutputProblem {
    None, NoName, Untrusted, RootFolder, NotWritable, NotAFile, Database, DataFolder, RegistryFile, ProgramFolder,
    ReadOnly, Unverified
};
TOutputProblem OutputFileProblem(const std::filesystem::path& file,
                                 const std::vector<std::string>& dataListFolders = {});

// The income kinds a statement may be written for, given the data set's own
// (TComDataExport::SyotokuSyurui as the data set gives it): the general
// business statement offers business or other income, every other statement
// only its own income kind.
std::vector<int> IncomeKindsAllowed(int ownKind);

// How a failure to start the engine is told. The command-line tool names
// the component and adds the reason on a line of its own; the wizard names
// itself by its title, leaves the reason out and offers the one button
// "はい", as the application ends.
enum class TStartWording { Tool, Wizard };

// The export without a window: the steps the wizard takes from its start to
// its finish button, for the wizard and the command-line tool alike.
// Each step reports what went wrong through the message interface and
// returns false; Result() then says whether the run failed or was cancelled.
// The runner releases what it connected, in order, when it goes: the data
// set with its status back to free, the operator's log-on record, the system
// database and the data module it created; then the descriptor writes the
// linkage settings.
class TExportRunner {
public:
    TExportRunner();
    ~TExportRunner();
    TExportRunner(const TExportRunner&) = delete;
    TExportRunner& operator=(const TExportRunner&) = delete;

    // Reads AppInfo.ini, creates the descriptor for the caller's message
    // parameter and intermediate file and checks the installed accounting
    // product's version. endsProgram adds the wizard's closing line
    // ("アプリケーションを強制終了します。") to the messages.
    bool CreateDescriptor(int launchFunction, const std::filesystem::path& exportFile, bool endsProgram);
    // Builds the start-up environment and the data module, which the runner
    // then owns. A failure is told in the wording given.
    bool StartEngine(TStartWording wording = TStartWording::Tool);
    // Logs the operator on; the password is wiped afterwards.
    bool LogOn(dataset::LogonRequest request);
    // The log-on dialog logged the operator on: the runner takes the log-on
    // over (its record is deleted on release) and reads the operator's
    // settings and the era table. False after a reported failure.
    bool TakeOverLogOn();
    // The data sets of the data list that the logged-on operator may use, in
    // record order: the main list, then in client/server mode the lists of
    // the used data places in their display order. None after a report.
    std::optional<std::vector<TDataSetEntry>> DataSets();
    // The data place in which a record number is looked up (client/server
    // mode; stand-alone has the main list only). 0 by default.
    void SetDataPlace(int place) { dataPlace_ = place; }
    // The folder of a data-list record of the data place; none after a
    // report (no such record, or a free slot).
    std::optional<std::string> FolderOfRecord(int record);
    // OutputFileProblem for the file, with the folders of the data list
    // once the operator is logged on (read at the first check after the
    // log-on); Unverified after a reported failure to read them.
    TOutputProblem OutputProblem(const std::filesystem::path& file);
    // The file checks of the file page (OutputProblem) with the tool's
    // messages.
    // noun: what the file is called in the messages; option: the
    // command-line option that names it (none for a caller's file).
    bool CheckOutputFile(const std::filesystem::path& file, const std::string& noun = "中間ﾌｧｲﾙ",
                         const std::string& option = "--output");
    // Connects the data set in the folder (the one connected before is
    // disconnected first) and checks the operator's rights and the data
    // version. A refused data set is disconnected again with its status back
    // to free. Shows nothing: the wizard's data page and the tool word the
    // refusals differently.
    TConnectRefusal Connect(const std::string& folder);
    // Disconnects the connected data set, its status back to free.
    void DisconnectDataSet();
    // Connect with the tool's messages, and individuals only (CheckIndividual),
    // as leaving the data page checks.
    bool ConnectDataSet(const std::string& folder);
    // Individuals only: the statement is a sole proprietor's. A warning and
    // false when the connected data set is another's.
    bool CheckIndividual();
    // The connected data set's facts into the descriptor as it is taken,
    // before anything is chosen, and individuals only: the wizard's data page
    // lays the options out for the data set's own income kind, and the data
    // set is the one remembered even when the run goes no further.
    bool TakeDataSet();
    // The reason of the last Blocked refusal, as a person reads it (UTF-8).
    const std::string& BlockedText() const { return blockedText_; }
    // The folder check (DataFolderProblem) with the tool's messages.
    bool CheckDataFolder(const std::string& folder, int connectMode);
    // Fills the descriptor from the connected data set and the choice; an
    // income kind the data set does not allow (IncomeKindsAllowed) is told
    // and refused.
    bool FillDescriptor(const TExportChoice& choice);
    // Writes the intermediate file (system, basic and data sections) and
    // tells the person it was created. A failure leaves no file behind.
    bool WriteFile();
    // The writing alone, without a word to the person, for a caller that
    // writes on a worker thread and reports on its own: the error text to
    // show when the file was not written. The statement staged for review,
    // when there is one, is what is written; otherwise it is read now.
    struct TWriteOutcome {
        bool Written = false;
        std::string Error;
        // Values changed so that the file can carry them; told as a warning.
        std::vector<platform::TXmlSaveDoc::TTextRepair> Repairs;
        // What the statement check found in the figures written.
        std::vector<TFinding> Findings;
        // The database error behind a failure, if one was.
        std::exception_ptr Cause;
        // Not written because the run was asked to stop.
        bool Stopped = false;
    };
    TWriteOutcome WriteDocument() noexcept;
    // Tells the person how the writing went (the statement check's findings,
    // or else the values that had to change, as a warning; the success only
    // when tellCreated) and sets the result; false when the file was not
    // written.
    bool ReportWrite(const TWriteOutcome& outcome, bool tellCreated);

    // The statement staged as the file would be written from it, without
    // writing anything, with the statement check's findings and the preview.
    // Like WriteDocument it shows nothing and may run on a worker thread
    // while nothing else uses the runner.
    struct TStatementReview {
        bool Staged = false;
        std::string Error;  // why the statement could not be staged
        std::vector<TFinding> Findings;
        TStatementPreview Preview;
    };
    // The document staged is kept: WriteDocument writes it as it was
    // reviewed, without reading the data set again, so that bookings saved
    // in the meantime cannot put figures in the file that nobody saw. A
    // change of the choices (FillDescriptor) or of the data set drops it.
    TStatementReview StageStatement() noexcept;
    // Drops the statement staged, for a person who goes back to change the
    // choices; the next write or review reads the data set afresh.
    void DropStagedStatement() noexcept;
    bool HasStagedStatement() const { return staged_ != nullptr; }

    // CreateDescriptor (without a caller), StartEngine and LogOn: what the
    // headless tool does before it lists or exports.
    bool Start(const std::filesystem::path& exportFile, dataset::LogonRequest logon);
    // The whole headless run: start-up, log-on, the data set of the record
    // (or the folder), the choice, the file. Returns the result code.
    int Run(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
            const TExportChoice& choice);
    // The same run up to the staging of the statement (StageStatement), for
    // the check and the preview. The result code is kFailed (after a report)
    // when the statement could not be staged. reviewed is then handed the
    // review (to print it, or to write its PDF); false from it fails the run.
    // Without an intermediate file in the choice no file is named, written or
    // checked and the linkage settings stay as they were; with one, the file
    // is checked as Run checks it and written from the statement reviewed,
    // the findings not told again.
    using TReviewed = std::function<bool(const TStatementReview&)>;
    int Review(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
               const TExportChoice& choice, TStatementReview& review, const TReviewed& reviewed = {});

    // Verifies the data set of the record (or the folder) after the
    // start-up and log-on, through the services manager in a child process
    // (program run with kVerifierChildOption), so that the database engine
    // crashing on a damaged file ends only the child. The data set is not
    // connected by this process. A damaged data set is marked as the data
    // module's verifier marks it. Returns kCreated when it is sound,
    // kDamageFound when damage was found, kFailed or kCancelled otherwise.
    int Verify(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
               const std::filesystem::path& program);

    // Disconnects in order (also done when the runner goes). Never throws.
    void Release() noexcept;

    // For a program whose whole work is this run: a lost server connection
    // ends the process with kFailed, as it would anyway, after the data-set
    // connection being made ahead and the trial balance still being read
    // ahead are let go, so that their threads do not meet the program's end
    // inside the client library. The runner removes the handler when it goes.
    void EndProcessOnLostConnection();

    // kFailed or kCancelled after a step returned false; kCreated otherwise.
    int Result() const { return result_; }
    TComDataExport& Descriptor() { return *descriptor_; }
    bool HasDescriptor() const { return descriptor_ != nullptr; }

    // Asks a run in progress to stop at its next step (a termination signal
    // or the cancel button): the step then returns false with kCancelled.
    // The statement is read in one step; the request is looked at again
    // once it is staged and just before the file is put in place, so a
    // request that came meanwhile writes nothing. Safe to call from a signal
    // handler.
    static void RequestCancel() noexcept;
    // The same for a run that outlasted the time it was given (--timeout):
    // it ends as failed, with a message that names the time.
    static void RequestTimeOut(int seconds) noexcept;
    // Clears a cancel request, for the next run in the same process.
    static void ClearCancel() noexcept;
    static bool CancelRequested() noexcept;
    // The result and the message of a run stopped by the request made.
    static int StopResult() noexcept;
    static std::string StopMessage();
    // Whether a run has told the person of the stop yet.
    static bool StopTold() noexcept;

private:
    bool Failed(platform::MsgType type, const std::string& message);
    bool Cancelled();
    bool MayUse(const std::string& folder);
    // "データフォルダ:<folder>" and a line end for the connected data set,
    // for a failure whose cause lies in its data; empty without one.
    std::string DataSetLine() const;
    // Start-up, log-on, the data set of the record (or the folder) and the
    // choice; the output file is checked before and after the log-on when
    // the run writes one.
    // Verify on the folder once the log-on stands.
    int VerifyFolder(const std::string& folder, const std::filesystem::path& program);
    bool Prepare(dataset::LogonRequest logon, std::optional<int> record, const std::string& folder,
                 const TExportChoice& choice, bool writes);

    std::unique_ptr<TComDataExport> descriptor_;
    bool engineStarted_ = false;
    bool loggedOn_ = false;
    int dataPlace_ = 0;  // the data place of a record number
    std::string dataFolder_;  // the connected data set
    // The folders of the data list, read once after the log-on for the file checks.
    std::optional<std::vector<std::string>> dataListFolders_;
    std::string blockedText_;
    // A headless run reads the trial balance ahead once the data set may be
    // used, in the tax treatment chosen (none: the data set's own).
    bool readAhead_ = false;
    std::optional<int> readAheadTax_;
    // The reading ahead of the run, handed to the statement store through
    // the descriptor; stopped before the data set is let go.
    std::unique_ptr<ledger::TSettlementPrefetch> prefetch_;
    // The document StageStatement built and the findings of its check, kept
    // for WriteDocument.
    std::unique_ptr<platform::TXmlSaveDoc> staged_;
    std::vector<TFinding> stagedFindings_;
    bool endsProcess_ = false;  // EndProcessOnLostConnection installed its handler
    int result_ = kCreated;
};

}  // namespace zr::exporter
