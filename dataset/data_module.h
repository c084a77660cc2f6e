#pragma once

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird.h"
#include "dataset/logon_hold.h"
#include "core/amount.h"
#include "core/date.h"

namespace zr::dataset {

// Facts of the connected data set (its "ACCDEF1" row and what is derived from
// it). Text is Shift_JIS bytes.
struct TAccInfo {
    int DataType = 0;          // 1 corporation, 2 individual, 3 medical corporation
    int CodeType = 0;
    std::string DataTypeName;  // Shift_JIS
    std::string CodeTypeName;  // Shift_JIS, may be empty
    std::string Shougou;       // company or data name
    int Nendo = 0;             // fiscal year number (期)
    core::Date Kishu, Kimatu;  // first and last day of the fiscal period
    core::Date Kaisi;          // start of bookkeeping
    int Sime = 99;             // closing day; 99 = month end
    int KaisiNo = 1;           // fiscal month bookkeeping starts in
    int TaxDefUh = 0;          // default tax treatment: 0 included, 1 excluded
    int TaxKanni = 0;          // simplified taxation
    int TaxJigyou = 0;         // tax business kind
    int SdaiHasuu1 = 0;        // rounding kind for the "ST_G" mode
    // RoundYen modes of the depreciation schedule: the 5 % limit of the old
    // rules and the expense amount. Older data sets lack both columns: 0.
    int SdaiHasuu2 = 0, SdaiHasuu3 = 0;
    int Siten = 0, Bumon = 0;  // facility and department management
    int BumonCount = 0;
    int DataLock = 0;
    int FirstCell = 0;         // first cell of the sixteen-period scheme
    int LastCell = 0;          // last cell
    bool FacilityManaged = false;
    int VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;  // data version (ACCVERSION)
    int GassanKbn = 0;         // merged-data kind ("合算データ区分")
    // Cost reports: GENKA_USE is 1 when the data set keeps them;
    // GenkaHword[3] ... [6] are their captions GENKA_HWORD3 ... GENKA_HWORD6.
    // Older data sets lack some of these columns: 0 and empty.
    int GenkaUse = 0;
    std::array<std::string, 7> GenkaHword{};
    // The proprietor as the statement's header shows him: the data set's
    // reading, postal code, address, telephone and the blue-return entries
    // (AO_*), and the branch code SCODE2. Shift_JIS, as stored.
    std::string Skana, Post, Add1, Add2, Tel;
    std::string AoAdd1, AoAdd2, AoKana, AoSimei, AoGyoushu, AoYago, AoKanyu, AoTel, AoShokugyo1, AoShokugyo2;
    std::string Scode2;
    // False when the record lacks any of these header columns (a data set
    // that keeps no blue-return entries): it still connects, and only the
    // statement, which needs them, fails.
    bool HeaderComplete = false;
    std::map<std::string, std::string> TotalNames;  // group → total name ("PLUSNAME")
    // Fixed account name → (account code, user code).
    std::map<std::string, std::pair<std::string, std::string>> SystemCodes;
};

// One record of "SYSTEMINI": five reserve values and a text of "key=value" lines.
struct TSysIniRec {
    int Reserve[5] = {0, 0, 0, 0, 0};
    std::string Sstr;  // Shift_JIS
};

// Settings of the logged-on operator ("SYSDEF" and the system-wide values).
struct TSysDef {
    std::string DataDir;       // last data folder
    int Reserve2 = 0, Reserve4 = 0;
    int DataCheck = 1;         // "データ破損チェック区": 1 verifies data sets
    int ServerDataPlace = 0;   // "サーバのデータの場所"
    int PermissionFree = 0;    // "SYSTEMINI" record 20, first reserve value
    bool EraDisplay = false;   // dates shown with the Japanese era
    // 1: "金額" follows the names of total rows chosen by the sign of their
    // closing ("KingakuPlus"; 0 where the row lacks the column).
    int KingakuPlus = 0;
    std::string ZenkaiDrive;   // shared drive used last
};

// The one data module of the process: the connections to the system database
// and to the chosen data set, their transactions, and the operations on them.
// Created after the start-up environment; every part of the program reaches
// the databases through it.
class TDM {
    struct TAheadConnection;

public:
    TDM();
    ~TDM();

    db::Attachment IBDatabaseDEF;
    db::Transaction IBTransactionDEF{IBDatabaseDEF, db::Transaction::Kind::ReadCommitted};
    db::Attachment IBDatabaseDAT;
    db::Transaction IBTransactionDAT{IBDatabaseDAT, db::Transaction::Kind::ReadCommitted};
    db::Transaction IBTransactionDATSS{IBDatabaseDAT, db::Transaction::Kind::Concurrency};

    TAccInfo AccInfo;
    TSysDef SysDef;
    // The data set's settings records (ACCREG) as ReadReg reads them: the
    // whole table, read with the first ReadReg of a connection (one query
    // instead of one per setting), by group and code without trailing
    // blanks; ATEXT of the first row of each. WriteReg and DeleteReg drop
    // it, and a new connection reads it again.
    struct TAccRegCache {
        unsigned Connection = 0;  // IBDatabaseDAT.ConnectionCount() when read
        std::map<std::pair<std::string, std::string>, std::string> Text;
    };
    std::optional<TAccRegCache> AccReg;
    bool AllDataAllowed = false;   // the log-on allowed the operator every data set
    // The operator's settings read with the log-on of this code (0: none)
    // and whether that reading succeeded.
    int OperatorSettingsOf = 0;
    bool OperatorSettingsRead = false;
    bool DamageFound = false;      // the last verification failed
    // This process's share in the operator's log-on record, from the
    // log-on to DeleteLogonInfo.
    TLogonHold LogonHold;

    // System database. Host empty: the environment's. With report set a
    // failure is reported and false returned; otherwise the FbError passes.
    bool fnAccDefConnected(const std::string& host = {}, bool report = true);
    void AccDefDisconnect() noexcept;
    // The operator's settings (SYSDEF, SYSTEMINI, SYSREG); false after the report.
    bool fnGetSysDef();
    // The era table from GENGO; the built-in eras when the table is read and
    // holds no era. False after the report when it cannot be read; the era
    // table is then left as it was.
    bool LoadGengo();
    // Deletes the operator's log-on record, unless another process of this
    // computer holds the same log-on still (it deletes the record as the
    // last one leaves).
    void DeleteLogonInfo();
    // Connects the data set in the folder (empty: the current data folder).
    // With updateInfo the status record is marked in use by this process
    // (written to the status file stand-alone) unless another holder's mark
    // or another status is there, which stays. False after the report.
    bool fnAccDatConnected(const std::string& host = {}, const std::string& folder = {}, bool updateInfo = true);
    // How fnAccDatConnected attaches the data set in the folder (empty: the
    // current data folder) on the host (empty: the settings' host).
    db::ConnectParams DataSetParams(const std::string& host = {}, const std::string& folder = {}) const;
    // Connects the data set in the folder on a thread of its own while the
    // program goes on (on a server an attachment is four round trips);
    // fnAccDatConnected takes that connection over when it is for the same
    // database and stands, and connects anew otherwise (the new attempt
    // reports a failure). The future is ready once the connection stands
    // or failed.
    std::shared_future<void> ConnectDataSetAhead(const std::string& folder);
    // Lets a connection made ahead go, waiting for its thread: before the
    // program ends on a lost connection, no thread may still be inside the
    // client library.
    void DropAheadConnection() noexcept;
    // Disconnects the data set; with updateInfo its status record is marked
    // free (status file written stand-alone) when the mark is this
    // process's own. Always true.
    bool AccDatDisConnected(const std::string& folder = {}, bool updateInfo = true, bool dataList = false);
    // Reads AccInfo from the connected data set. basicsRead, when given, is
    // called as soon as the basic settings record (ACCDEF1) is read and its
    // data and code type are known to be handled, before the names, codes
    // and version are read (AccInfo is not yet replaced then).
    bool fnGetAccInfo(const std::function<void(const TAccInfo&)>& basicsRead = {});
    bool fnGetExistsOpeDefSisetu();
    std::string fnGetDataBaseVer();
    // Data-list record and child row of a data folder (0 when none).
    void DataListNumbers(const std::string& folder, int& rec, int& childRow);
    // Full validation of a database file: protocol 0 network, 3 local.
    bool VerifyDatabase(int protocol, const std::string& host, const std::string& path);
    // The data verifier of the process hooks: verifies, and marks a damaged
    // data set (data list and status file) unless it passes.
    bool VerifyDataSet(const std::string& host, const std::string& folder, bool silent);
    // Marks the data set damaged: its data-list entry (DATA_STATUS 1) and,
    // stand-alone, its status file (STATUS 10). A mark that cannot be
    // written is left out: the verdict stands without it.
    void MarkDamaged(const std::string& folder);
    // Calls the verifier when forced or when verification is switched on.
    bool CallVerifier(const std::string& host, const std::string& folder, bool force, bool silent);
    // Whether a data set's database file exists: on this computer
    // stand-alone, on the database server in client/server mode (where the
    // folder is the server's).
    bool DataFileUsable(const std::string& folder);
    // A file operation on the database server ("FEXIST", "FCOPY", "FDEL",
    // "DEXIST", "MKDIR", "RMDIR", any case), asked through the system
    // database. True when the server reports it done; false for an unknown
    // operation or a blank path without asking, and after the report when
    // the server cannot be asked. A server without the file-operations
    // module is reported once, in words for the operator, and then answers
    // false silently.
    bool ServerFileOperation(const std::string& operation, const std::string& path1, const std::string& path2 = {});
    // File operations by connection mode: stand-alone (0) on this computer's
    // file system, client/server (1) and hosted (2) on the database server
    // through ServerFileOperation; any other mode answers false. Paths are
    // Shift_JIS text as the program keeps them.
    // Not called by the programs; kept for the data selection, backup and account maintenance.
    bool DirectoryExistsByMode(int mode, const std::string& path);
    // True when the folder is there afterwards; stand-alone, missing parents
    // are made too, and a drive root is refused.
    bool MakeDirectoryByMode(int mode, const std::string& path);
    // Removes the folder with its contents.
    bool RemoveDirectoryByMode(int mode, const std::string& path);
    bool FileExistsByMode(int mode, const std::string& path);
    bool DeleteFileByMode(int mode, const std::string& path);
    bool CopyFileByMode(int mode, const std::string& source, const std::string& target);
    // On the server a copy followed by deleting the source once the copy
    // succeeded; stand-alone a rename.
    bool MoveFileByMode(int mode, const std::string& source, const std::string& target);

    // Whether anyone else is attached to the system database (kind 0) or to
    // the data set in the folder (kind 1) on the server. The own connection to
    // it is closed for the check and reopened, unless keepOwn is set.
    bool AccDatInConnection(int kind, const std::string& server, const std::string& folder, bool keepOwn = false);

    // A "SYSTEMINI" record by number; false after the report. A missing
    // record reads as zeros and an empty text.
    bool GetSysIni(int rec, TSysIniRec& out);
    bool SetSysIni(int rec, const TSysIniRec& in);

    bool fnPutSysDef();
    std::string fnGetAccTotalName(const std::string& column, const std::string& kgroup);
    // Account code and user code of a fixed account name (Shift_JIS).
    bool SetSystemCode(const std::string& name, std::string& kcode, std::string& userCode);
    // fnGetAccTotalName("PLUSNAME", group) for each group, read in one query
    // (every group is in the result, "" when it has no name or after a
    // reported database error).
    std::map<std::string, std::string> AccTotalNames(const std::vector<std::string>& groups);
    // SetSystemCode for each name, read in one query: the names found, with
    // their account code and user code. Throws db::FbError.
    std::map<std::string, std::pair<std::string, std::string>> SystemCodes(const std::vector<std::string>& names);
    std::string funcGetSysReg(int opKey, const std::string& name, const std::string& type,
                              const std::string& defaultValue);
    bool funcPutSysReg(int opKey, const std::string& name, const std::string& type, const std::string& value);
    bool fnExistence_Table(db::Transaction& tr, const std::string& table);
    bool fnExistence_Field(db::Transaction& tr, const std::string& table, const std::string& field);
    int GetYukouSiwakeCount();   // valid journal entries
    int GetUpDelSiwakeCount();   // changed or deleted entries
    int GetSiwakeCount(const std::string& kcode);  // live entries of an account

    // The database name for a file in a folder kept as Shift_JIS text:
    // "host:folder/file" in client/server mode, "folder/file" (the embedded
    // engine) stand-alone, the path in UTF-8 as the engine takes it (see
    // platform::SjisToFsPath).
    static std::string DatabaseName(int connectMode, const std::string& host, const std::string& folder,
                                    const std::string& file);

private:
    // Takes the connection made ahead over into IBDatabaseDAT when it is for
    // these params and stands; drops it otherwise.
    bool TakeAheadConnection(const db::ConnectParams& params);
    std::unique_ptr<TAheadConnection> ahead_;
    // The server was found without its file-operations module and the
    // operator told so; later operations fail without telling again.
    bool fileOperationsMissingTold_ = false;
};

// What a stand-alone data folder says of itself: .../DATA/<record>/<child>.
// The first "DATA" or "CB_DATA" part (any case) followed by a number gives
// the record number; the part after it is the child folder, whose number is
// the child row (0 when it is not a number). Blanks are removed first; none
// of it found leaves everything 0 and empty.
struct TDataFolderParts {
    int Rec = 0;
    int ChildRow = 0;
    std::string Child;
};
TDataFolderParts SplitDataFolder(const std::string& folder);

// The data module; created by CreateDataModule, gone after DestroyDataModule.
TDM& DM();
bool HasDataModule();
void CreateDataModule();
void DestroyDataModule();

// What every program does before its first step: builds the start-up
// environment, sends the message log to its log folder, creates the data
// module and lets the data-set connection verify data sets through it.
// Throws StartupError (or another exception) when the environment cannot be
// built.
void StartEngine();

}  // namespace zr::dataset
