#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"

namespace zr::db {

// A database error: every status code of the client library's status vector
// in order (an unknown table gives 335544569, then 335544580 further on), the
// SQL code and the formatted message (Shift_JIS bytes where it quotes data).
class FbError : public std::runtime_error {
public:
    FbError(std::vector<std::int64_t> codes, int sqlCode, const std::string& message)
        : std::runtime_error(message), Codes(std::move(codes)), SqlCode(sqlCode) {}

    // The first status code (the "IB error code"); 0 when none.
    std::int64_t ErrorCode() const { return Codes.empty() ? 0 : Codes.front(); }
    // Whether the code stands anywhere in the status vector.
    bool Has(std::int64_t code) const;

    std::vector<std::int64_t> Codes;
    int SqlCode = 0;
};

// Whether the error is another transaction writing the same key at the same
// moment: a lock conflict (no waiting) while it lives, a key violation once
// it committed, or a deadlock. Trying again, or taking what the other stored,
// is the answer; it is no fault of the data.
bool ConcurrentWrite(const FbError& e);

// Where and how to attach. A database name "host:path" goes through the
// server; a plain path opens the file with the embedded engine in this
// process. The embedded engine keeps lock files in /tmp/firebird; a user who
// cannot write there gets FIREBIRD_LOCK set, before the client library is
// first used, to a folder of their own ($XDG_RUNTIME_DIR/zeltor-rendo/
// firebird-lock, else /tmp/zeltor-rendo-firebird-<uid>). FIREBIRD is left
// alone. A file that a server has open cannot be opened embedded as well.
//
// The path of the database name is UTF-8 (the attachment says so to the
// engine), the file system's form of this computer or of the server: a path
// kept as Shift_JIS text is converted before it gets here.
struct ConnectParams {
    std::string Database;
    std::string User;
    std::string Password;   // never logged
    std::string Charset = "SJIS_0208";
};

class Transaction;

// One attachment to a database. Several transactions may live on it.
class Attachment {
public:
    Attachment();
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Throws FbError.
    void Connect(const ConnectParams& params);
    // Creates the database file (SQL dialect 3, default character set
    // SJIS_0208) and stays attached to it.
    void Create(const ConnectParams& params, int pageSize = 8192);
    // Takes over the connection of other, which is left unconnected, as if
    // it had been made here: a connection made ahead on another thread.
    void TakeOver(Attachment& other);
    // Detaches; never throws (a lost connection is simply dropped).
    void Disconnect() noexcept;
    // Drops the attached database.
    // Not called by the programs; kept for deleting a data set's database in the data maintenance.
    void DropDatabase();
    // Asks the server to stop the request this attachment runs in another
    // thread; that request then fails with an error. Never throws.
    void CancelRequest() noexcept;
    bool Connected() const;
    const ConnectParams& Params() const { return params_; }
    // Counts the connections made (Connect, Create): what was read on one
    // connection can be told from another.
    unsigned ConnectionCount() const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    ConnectParams params_;
};

// A transaction with the parameters the data module names. It is started
// explicitly, may be committed and started again, and rolls back in its
// destructor when still active.
class Transaction {
public:
    enum class Kind {
        ReadCommitted,  // "read_committed", "rec_version", "nowait"
        Concurrency,    // "concurrency", "nowait" (snapshot)
    };

    Transaction(Attachment& attachment, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Start();
    bool InTransaction() const;
    void Commit();
    void Rollback() noexcept;
    Attachment& Database() const { return attachment_; }

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    Attachment& attachment_;
    Kind kind_;
    std::unique_ptr<Impl> impl_;
};

// A statement text with each ":NAME" replaced by "?", and the upper-cased
// names in the order of the "?" marks (a name used twice appears twice).
// String literals, quoted names and comments are left alone. Texts that
// define procedures, triggers or blocks (CREATE, ALTER, RECREATE, EXECUTE
// BLOCK) keep their ":NAME" variables and have no parameters. A bare "?"
// throws std::invalid_argument: parameters here are bound by name only.
struct ParsedSql {
    std::string Sql;
    std::vector<std::string> Params;
};
ParsedSql ParseNamedParams(std::string_view sql);

// Ends a transaction after a failure the way the accounting system does
// after reading: committed, or rolled back when the commit fails as well (the
// failure that matters has been reported already). Nothing when none is
// active.
inline void CommitAfterFailure(Transaction& tr) noexcept {
    if (!tr.InTransaction()) return;
    try {
        tr.Commit();
    } catch (...) {
        tr.Rollback();
    }
}

// The rule every database operation keeps: start the transaction only when
// none is active, and end only what was started here. Commit ends it; leaving
// the scope without Commit rolls back what was started here, or, for the
// operations that end a failed reading like the accounting system does,
// commits it (CommitAfterFailure).
class OwnTransaction {
public:
    enum class OnFailure { Rollback, Commit };

    explicit OwnTransaction(Transaction& tr, OnFailure onFailure = OnFailure::Rollback)
        : tr_(tr), started_(!tr.InTransaction()), onFailure_(onFailure) {
        if (started_) tr_.Start();
    }
    ~OwnTransaction() {
        if (!started_ || !tr_.InTransaction()) return;
        if (onFailure_ == OnFailure::Commit) CommitAfterFailure(tr_);
        else tr_.Rollback();
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;
    void Commit() {
        if (started_ && tr_.InTransaction()) tr_.Commit();
    }
    bool Started() const { return started_; }

private:
    Transaction& tr_;
    bool started_;
    OnFailure onFailure_;
};

// A statement written with ":NAME" parameters, prepared once, bound by name.
// The transaction must be active when the statement runs (it is prepared when
// first run if the transaction was not active at construction, and again
// after the attachment was reconnected).
//
// Text is exchanged as Shift_JIS bytes (the connection's character set):
// VARCHAR exactly; CHAR with the blank padding the server delivers, which
// fills the column's byte length (for SJIS_0208 two bytes per declared
// character, so CHAR(4) holding "1100" reads "1100    "). The server cannot
// pad code page 932 extension characters (lead bytes 0x87, 0xED-0xFC): in a
// CHAR column they fail or turn to blanks, so such text belongs in VARCHAR
// or text blobs, where it round-trips, compares and sorts. Amounts as Amount
// (NUMERIC(18,4) columns; any scale converts exactly, more than four decimals
// round half away from zero); dates as Date (a NULL date is "no date", a
// TIMESTAMP reads as the Date of its day). Text blobs (sub type 1) read and
// write as strings. Parameter values keep their Firebird type and the server
// converts them to the parameter's type; a value not set is NULL, and values
// stay set for the next run. Setting a parameter ends an open cursor.
class Statement {
public:
    Statement(Transaction& transaction, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters. Setting a name the statement lacks throws std::invalid_argument.
    Statement& SetNull(std::string_view name);
    Statement& Set(std::string_view name, std::string_view text);
    Statement& Set(std::string_view name, const char* text) { return Set(name, std::string_view(text)); }
    Statement& Set(std::string_view name, std::int64_t value);
    Statement& Set(std::string_view name, int value) { return Set(name, std::int64_t(value)); }
    Statement& Set(std::string_view name, double value);
    Statement& Set(std::string_view name, core::Amount value);
    Statement& Set(std::string_view name, core::Date value);

    // Prepares the statement now instead of at its first run (on a server,
    // a round trip that can be made while nothing waits for it).
    void Prepare();
    // Runs a statement that returns no rows (or one row from EXECUTE
    // PROCEDURE / RETURNING, readable afterwards like a fetched row). On a
    // SELECT it opens the cursor; the first Fetch then gives the first row.
    void Execute();
    // Runs the query on the first call, then moves to the next row; false
    // after the last row. Works for SELECT and selectable procedures.
    bool Fetch();
    // Ends the cursor so the statement can run again with new parameters.
    void Close();
    // Rows inserted, updated or deleted by the last Execute.
    // Not called by the programs; kept as a shared routine for the dialogs still to come.
    std::uint64_t RowsAffected() const;

    // Columns of the current row, by (case-insensitive) name or 0-based index.
    int FieldCount() const;
    std::string FieldName(int index) const;
    int FieldIndex(std::string_view name) const;  // -1 when absent
    // What a column holds: text (CHAR, VARCHAR, text blob), an exact number
    // (SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL, BOOLEAN) with its scale
    // (0 for integers, -4 for NUMERIC(18,4)), or anything else.
    enum class FieldKind { Text, Exact, Other };
    FieldKind Kind(int index) const;
    int Scale(int index) const;
    bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }
    bool IsNull(std::string_view name) const;
    // NULL reads as "", 0 or no date. A column name the statement lacks throws
    // std::invalid_argument; reading without a current row throws
    // std::logic_error. AsInt of a value with a fraction rounds half away from
    // zero (read AsAmount and round with a named mode where it matters).
    // AsString formats numbers in plain decimal ("-12.5"), dates as
    // "YYYY-MM-DD"; text columns read as numbers when they hold one.
    std::string AsString(std::string_view name) const;
    std::int64_t AsInt(std::string_view name) const;
    double AsDouble(std::string_view name) const;
    core::Amount AsAmount(std::string_view name) const;
    core::Date AsDate(std::string_view name) const;
    std::string AsString(int index) const;
    std::int64_t AsInt(int index) const;
    double AsDouble(int index) const;
    core::Amount AsAmount(int index) const;
    core::Date AsDate(int index) const;
    bool IsNull(int index) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Runs the full validation of a database through the services manager
// ("service_mgr" locally, "host:service_mgr" on a server), as
// "gfix -v -full -i" would; needs exclusive access, so disconnect first.
// Returns the lines the service printed: none for a clean database. Damage
// comes back as FbError 335740952 ("Summary of validation errors") followed
// by the code of what was counted (data page, record level errors ...); a
// database too damaged to attach gives its attach error (335544323 ...).
// The path is UTF-8, like ConnectParams::Database.
std::vector<std::string> ValidateDatabase(const std::string& host, const std::string& path, const std::string& user,
                                          const std::string& password);

}  // namespace zr::db
