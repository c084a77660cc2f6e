/*
 * Wraps the Firebird client's object interface for the program. Attachment connects to, creates or
 * drops a database; Transaction starts and ends a transaction on it; Statement prepares SQL with
 * named parameters, binds values, runs it and reads the row as text, numbers, amounts or dates;
 * ValidateDatabase runs the services manager's validation. An attachment lists its open
 * transactions and rolls them back when the connection ends, and counts its connections so that a
 * statement prepared on an earlier one prepares itself again. A statement needs its transaction
 * started before it runs, and every client call is checked through a Status that throws FbError.
 */
#include "db/firebird.h"

#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <variant>

namespace zr::db {

using namespace Firebird;

bool FbError::Has(std::int64_t code) const { return std::find(Codes.begin(), Codes.end(), code) != Codes.end(); }

namespace {

constexpr unsigned kDialect = 3;

// The embedded engine keeps its lock files in /tmp/firebird, a folder the
// server package gives to the firebird group. A user outside that group gets
// a folder of their own, the same one in every process of theirs, so that
// their programs still coordinate on a shared file. A root process uses the
// common folder (the engine hands its files to the firebird user).
void PrepareEmbeddedLockFolder() {
    // A lock folder already named in the environment is kept as it is.
    if (std::getenv("FIREBIRD_LOCK")) return;
    // The common folder is used whenever this user can write into it and enter it.
    if (access("/tmp/firebird", W_OK | X_OK) == 0) return;
    if (geteuid() == 0) return;
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is an absolute path the user can write. Otherwise a
    // name in /tmp is used, and the user id in it keeps different users apart.
    if (runtime && runtime[0] == '/' && access(runtime, W_OK | X_OK) == 0) {
        std::string parent = std::string(runtime) + "/zeltor-rendo";
        mkdir(parent.c_str(), 0700);
        dir = parent + "/firebird-lock";
    } else {
        dir = "/tmp/zeltor-rendo-firebird-" + std::to_string(geteuid());
    }
    // A mkdir that fails because the folder exists is not an error here; the lstat below decides
    // whether the folder is used.
    mkdir(dir.c_str(), 0700);
    // In a shared /tmp someone else could have made the folder first: only a
    // real folder of our own is used.
    struct stat st {};
    // lstat rather than stat, so a symbolic link under this name is refused instead of followed.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    // Overwrite 0 keeps a value set meanwhile. Master calls this before fb_get_master_interface,
    // so the variable is already set when the library is first used.
    setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

// A static initialized by a lambda: the lambda runs once, even with several threads, so the lock
// folder is prepared once and before the library's first call.
IMaster* Master() {
    static IMaster* master = [] {
        PrepareEmbeddedLockFolder();
        return fb_get_master_interface();
    }();
    return master;
}

// The dispatcher chooses the server (host:path) or the embedded engine
// (plain path) by the providers of firebird.conf. Kept for the process.
IProvider* Dispatcher() {
    // Initialized on first use, which goes through Master first.
    static IProvider* provider = Master()->getDispatcher();
    return provider;
}

// Keeps the number after each isc_arg_gds tag. An isc_arg_cstring entry holds a length and a
// pointer, so it skips two slots; any other tag skips one.
std::vector<std::int64_t> CodesOf(const intptr_t* v) {
    std::vector<std::int64_t> codes;
    while (v && *v != isc_arg_end) {
        intptr_t tag = *v++;
        if (tag == isc_arg_gds) codes.push_back(*v);
        v += tag == isc_arg_cstring ? 2 : 1;
    }
    return codes;
}

// The SQL code comes from isc_sqlcode. The text comes from fb_interpret, one line per call, and
// each call advances p. When there is no text, a generic message is used so that what() is never
// empty.
FbError ErrorOf(const intptr_t* vector) {
    std::vector<std::int64_t> codes = CodesOf(vector);
    int sqlCode = static_cast<int>(isc_sqlcode(vector));
    std::string message;
    char line[1024];
    const ISC_STATUS* p = vector;
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    if (message.empty()) message = "Firebird error";
    return FbError(std::move(codes), sqlCode, message);
}

// A status object of the client library, checked after each call.
class Status {
public:
    // Each Status takes its own IStatus from the master and disposes of it when it goes.
    Status() : raw_(Master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // The unary & is overloaded so that &st hands the client calls the wrapper they fill in.
    CheckStatusWrapper* operator&() { return &wrapper_; }
    // Only errors count as a failure; warnings in the status are ignored.
    bool Failed() const { return (wrapper_.getState() & IStatus::STATE_ERRORS) != 0; }
    void Check() {
        if (Failed()) throw ErrorOf(wrapper_.getErrors());
    }

private:
    IStatus* raw_;
    CheckStatusWrapper wrapper_;
};

// A parameter block built through the client library's builder.
class Xpb {
public:
    // kind is the builder's block type (DPB, TPB, SPB_ATTACH or SPB_START), and the block starts
    // empty.
    explicit Xpb(unsigned kind) {
        Status st;
        builder_ = Master()->getUtilInterface()->getXpbBuilder(&st, kind, nullptr, 0);
        st.Check();
    }
    ~Xpb() { builder_->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;

    // Each insertion is checked at once, so a refused tag throws from the call that added it.
    Xpb& Tag(unsigned char tag) { return Do([&](CheckStatusWrapper* s) { builder_->insertTag(s, tag); }); }
    Xpb& Int(unsigned char tag, int value) {
        return Do([&](CheckStatusWrapper* s) { builder_->insertInt(s, tag, value); });
    }
    Xpb& Str(unsigned char tag, const std::string& value) {
        return Do([&](CheckStatusWrapper* s) { builder_->insertBytes(s, tag, value.data(), unsigned(value.size())); });
    }
    unsigned Length() {
        Status st;
        unsigned n = builder_->getBufferLength(&st);
        st.Check();
        return n;
    }
    // The buffer belongs to the builder and lives only as long as this Xpb, so Length and Buffer
    // are passed straight into the call that uses them.
    const unsigned char* Buffer() {
        Status st;
        const unsigned char* b = builder_->getBuffer(&st);
        st.Check();
        return b;
    }

private:
    // Runs one builder call with a fresh status, checks it and returns *this, so insertions chain,
    // as in tpb.Tag(a).Tag(b).
    template <class F>
    Xpb& Do(F f) {
        Status st;
        f(&st);
        st.Check();
        return *this;
    }
    IXpbBuilder* builder_ = nullptr;
};

// The user name, password and connection character set go into the block only when they are given.
// The dialect is always added, so every attachment uses dialect 3.
void AddCredentials(Xpb& dpb, const ConnectParams& p) {
    if (!p.User.empty()) dpb.Str(isc_dpb_user_name, p.User);
    if (!p.Password.empty()) dpb.Str(isc_dpb_password, p.Password);
    if (!p.Charset.empty()) dpb.Str(isc_dpb_lc_ctype, p.Charset);
    dpb.Int(isc_dpb_sql_dialect, kDialect);
}

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Firebird counts days from 17 November 1858.
constexpr std::chrono::sys_days kFirebirdEpoch =
    std::chrono::sys_days(std::chrono::year(1858) / std::chrono::November / 17);

// d counts days from that epoch, so 0 is 1858-11-17 and -1 the day before. FirebirdDate is the
// exact inverse.
core::Date DateOf(ISC_DATE d) { return core::Date(kFirebirdEpoch + std::chrono::days(d)); }
ISC_DATE FirebirdDate(core::Date d) { return static_cast<ISC_DATE>((d.Days() - kFirebirdEpoch).count()); }

// 10^n, and 1 when n is 0 or below. Callers keep n at 18 or less, because 10^19 does not fit in
// int64.
std::int64_t Pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// value × 10^scale with the result counted in 10^-4 units: exact, or rounded
// half away from zero when the value has more than four decimals.
std::int64_t ToUnits(std::int64_t value, int scale) {
    // shift is the power of ten that turns the stored integer into 10^-4 units. For 1234 at scale
    // -2 (12.34), the shift is 2 and the result 123400. For scale -6 the shift is -2, so the value
    // is divided.
    int shift = scale + 4;
    if (shift >= 0) {
        // The shift is refused before Pow10 runs, because 10^19 would overflow.
        if (shift > 18) throw std::overflow_error("amount out of range");
        std::int64_t r;
        if (__builtin_mul_overflow(value, Pow10(shift), &r)) throw std::overflow_error("amount out of range");
        return r;
    }
    if (-shift > 18) return 0;
    std::int64_t div = Pow10(-shift);
    std::int64_t q = value / div, rem = value % div;
    // Division truncates toward zero and the remainder keeps the value's sign, so rounding is by
    // magnitude. With shift -2, 123450 gives 1234 with remainder 50; since 50*2 >= 100 the result
    // is 1235. For -123450 it is -1235.
    if (rem != 0 && (rem < 0 ? -rem : rem) * 2 >= div) q += value < 0 ? -1 : 1;
    return q;
}

// value × 10^scale as a whole number, rounded half away from zero.
std::int64_t ToInteger(std::int64_t value, int scale) {
    // A scale of 0 or more multiplies, with an overflow check. A negative scale divides and rounds
    // half away from zero: at scale -2, 12345 gives 123 and 12350 gives 124.
    if (scale >= 0) {
        std::int64_t r;
        if (scale > 18 || __builtin_mul_overflow(value, Pow10(scale), &r)) throw std::overflow_error("value out of range");
        return r;
    }
    if (-scale > 18) return 0;
    std::int64_t div = Pow10(-scale);
    std::int64_t q = value / div, rem = value % div;
    if (rem != 0 && (rem < 0 ? -rem : rem) * 2 >= div) q += value < 0 ? -1 : 1;
    return q;
}

// A positive scale appends zeros: 12 at scale 2 gives "1200". A negative scale places the point
// inside the digits: -1250 at scale -2 has digits "1250", whole part "12" and fraction "50",
// trimmed to "5", giving "-12.5".
std::string DecimalText(std::int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value) + std::string(std::size_t(scale), '0');
    bool negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude.
    std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(mag);
    std::size_t decimals = std::size_t(-scale);
    // Pads with zeros so that one whole digit remains: 5 at scale -3 becomes "0005", giving
    // "0.005".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string frac = digits.substr(digits.size() - decimals);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string r = negative ? "-" + whole : whole;
    if (!frac.empty()) r += "." + frac;
    return r;
}

// Strips leading and trailing white space as isspace sees it; text of white space alone gives an
// empty string.
std::string Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// A decimal text ("-12.5") as a count of 10^-4 units, rounded half away from
// zero beyond four decimals.
std::int64_t UnitsOfText(std::string_view text) {
    std::string t = Trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    // Accepts an optional sign, whole digits, then an optional point and fraction digits. There
    // must be at least one digit somewhere, so ".5" and "7." are read, but "." and "" throw.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    bool any = false, roundUp = false;
    // The whole part grows with overflow checks, so digits beyond the int64 range throw
    // overflow_error.
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true)
        if (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, t[i] - '0', &whole))
            throw std::overflow_error("amount out of range");
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) {
            // The first four fraction digits are kept, the fifth decides the rounding and later
            // ones are ignored. "1.23456" gives 12345 + 1 = 12346 units, while "1.234549" gives
            // 12345, because only the fifth digit, 4, counts.
            if (fracDigits < 4) frac = frac * 10 + (t[i] - '0'), ++fracDigits;
            else if (fracDigits++ == 4) roundUp = t[i] >= '5';
        }
    }
    // Anything after the number, such as "12abc" or "1,000", throws invalid_argument.
    if (!any || i != t.size()) throw std::invalid_argument("not a number: " + t);
    while (fracDigits < 4) frac *= 10, ++fracDigits;
    std::int64_t units;
    if (__builtin_mul_overflow(whole, core::Amount::kScale, &units) || __builtin_add_overflow(units, frac + roundUp, &units))
        throw std::overflow_error("amount out of range");
    // The sign is applied to the rounded magnitude, so "-1.23456" gives -12346 units: half away
    // from zero.
    return negative ? -units : units;
}

// Plain integers go through from_chars. Anything else is read as a decimal and rounded half away
// from zero: "12.5" gives 13, and "+7", which from_chars refuses, gives 7. A number beyond int64
// also falls through and throws overflow_error there.
std::int64_t IntOfText(std::string_view text) {
    std::string t = Trimmed(text);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
    return ToInteger(UnitsOfText(t), -4);
}

// Independent of the process locale (the GUI sets the user's).
double DoubleOfText(std::string_view text) {
    std::string t = Trimmed(text);
    // from_chars does not accept a leading '+', so that sign alone is skipped. Its decimal point
    // is '.' whatever the locale.
    const char* begin = t.data() + (!t.empty() && t[0] == '+');
    double d = 0;
    auto [end, ec] = std::from_chars(begin, t.data() + t.size(), d);
    // Empty text, an unreadable number or characters after it throw invalid_argument.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) throw std::invalid_argument("not a number: " + t);
    return d;
}

std::string DateText(core::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year(), d.Month(), d.Day());
    return buf;
}

// Fractions of a second are dropped. For example, 452250000 is 45225 s, which gives 12:33:45.
std::string TimeText(ISC_TIME t) {
    // ISC_TIME counts ten-thousandths of a second since midnight.
    unsigned s = t / 10000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// A null pointer is ignored, so Ref can hold the result of a call that failed.
void Release(IReferenceCounted* p) noexcept {
    if (p) p->release();
}

// Holds one reference of a reference-counted interface.
template <class T>
class Ref {
public:
    // Takes over one reference without adding one. Copying is deleted, so the reference is
    // released exactly once.
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { Release(p_); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Attachment

struct Transaction::Impl {
    // The owning attachment's state. The attachment sets it to null in its destructor, so a
    // transaction that outlives its attachment no longer touches it.
    Attachment::Impl* home = nullptr;
    ITransaction* tra = nullptr;

    // Doing this again, or after a commit, finds tra null and does nothing.
    void Rollback() noexcept {
        if (!tra) return;
        Status st;
        tra->rollback(&st);
        // A transaction whose connection was lost cannot be rolled back; the
        // server ends it when the connection goes. The handle is let go either way.
        if (st.Failed()) tra->release();
        tra = nullptr;
    }
};

// Reached by Transaction and Statement through impl(); att is the live connection, or null.
struct Attachment::Impl {
    IAttachment* att = nullptr;
    // Counts the connections made, so that a statement prepared on an earlier
    // one is prepared again.
    unsigned generation = 0;
    // Pointers to the Impls of live Transactions. Each Transaction adds itself when constructed
    // and removes itself when destroyed.
    std::vector<Transaction::Impl*> transactions;

    // Rolls back every active transaction but keeps them all listed, so they can start again after
    // a reconnect.
    void EndTransactions() noexcept {
        for (Transaction::Impl* t : transactions) t->Rollback();
    }
};

Attachment::Attachment() : impl_(std::make_unique<Impl>()) {}

// Disconnect has already rolled back the transactions. They are then cut loose, so their
// destructors do not erase themselves from a list that is gone.
Attachment::~Attachment() {
    Disconnect();
    for (Transaction::Impl* t : impl_->transactions) t->home = nullptr;
}

// Refuses a second connection instead of replacing the live one. If the attach fails, Check throws
// before any state changes, so the attachment stays unconnected and params_ keeps its old value.
void Attachment::Connect(const ConnectParams& params) {
    if (impl_->att) throw std::logic_error("Attachment::Connect: already connected");
    Xpb dpb(IXpbBuilder::DPB);
    AddCredentials(dpb, params);
    Status st;
    IAttachment* att = Dispatcher()->attachDatabase(&st, params.Database.c_str(), dpb.Length(), dpb.Buffer());
    st.Check();
    impl_->att = att;
    // The new generation makes every statement prepared on an earlier connection prepare itself
    // again (see Statement::Impl::Prepared).
    ++impl_->generation;
    params_ = params;
}

// Like Connect, but it makes the database file; the page size and the default character set go
// only into this block.
void Attachment::Create(const ConnectParams& params, int pageSize) {
    if (impl_->att) throw std::logic_error("Attachment::Create: already connected");
    Xpb dpb(IXpbBuilder::DPB);
    AddCredentials(dpb, params);
    dpb.Int(isc_dpb_page_size, pageSize);
    if (!params.Charset.empty()) dpb.Str(isc_dpb_set_db_charset, params.Charset);
    Status st;
    IAttachment* att = Dispatcher()->createDatabase(&st, params.Database.c_str(), dpb.Length(), dpb.Buffer());
    st.Check();
    impl_->att = att;
    ++impl_->generation;
    params_ = params;
}

// Also runs from the destructor. Transactions are rolled back first, so none stays active on the
// connection. A failing detach still releases the handle, and att is cleared either way.
void Attachment::Disconnect() noexcept {
    if (!impl_->att) return;
    impl_->EndTransactions();
    Status st;
    impl_->att->detach(&st);
    if (st.Failed()) impl_->att->release();
    impl_->att = nullptr;
}

// When the drop fails, Check throws with att still set, so the attachment stays connected, though
// its transactions are already rolled back.
void Attachment::DropDatabase() {
    if (!impl_->att) throw std::logic_error("Attachment::DropDatabase: not connected");
    impl_->EndTransactions();
    Status st;
    impl_->att->dropDatabase(&st);
    st.Check();
    impl_->att = nullptr;
}

bool Attachment::Connected() const { return impl_->att != nullptr; }

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Attachment& attachment, Kind kind)
    : attachment_(attachment), kind_(kind), impl_(std::make_unique<Impl>()) {
    // Registers with the attachment even when it is not connected, so a later Connect and Start
    // work through the same home.
    impl_->home = attachment.impl();
    impl_->home->transactions.push_back(impl_.get());
}

// An uncommitted transaction is rolled back here; a committed one has tra null and is left alone.
Transaction::~Transaction() {
    impl_->Rollback();
    if (impl_->home) std::erase(impl_->home->transactions, impl_.get());
}

void Transaction::Start() {
    if (impl_->tra) throw std::logic_error("Transaction::Start: already active");
    // home is null once the attachment is destroyed, and att is null while it is not connected.
    if (!impl_->home || !impl_->home->att) throw std::logic_error("Transaction::Start: database not connected");
    Xpb tpb(IXpbBuilder::TPB);
    // ReadCommitted with record versions sees each change as it is committed; the other kind
    // (concurrency) works on a snapshot taken at its start.
    if (kind_ == Kind::ReadCommitted) {
        tpb.Tag(isc_tpb_read_committed).Tag(isc_tpb_rec_version);
    } else {
        tpb.Tag(isc_tpb_concurrency);
    }
    // With nowait, a lock conflict fails at once with an error instead of waiting for the other
    // transaction. Every transaction is read-write.
    tpb.Tag(isc_tpb_nowait).Tag(isc_tpb_write);
    Status st;
    ITransaction* tra = impl_->home->att->startTransaction(&st, tpb.Length(), tpb.Buffer());
    st.Check();
    impl_->tra = tra;
}

bool Transaction::InTransaction() const { return impl_->tra != nullptr; }

void Transaction::Commit() {
    if (!impl_->tra) throw std::logic_error("Transaction::Commit: not active");
    Status st;
    impl_->tra->commit(&st);
    st.Check();  // a failed commit leaves the transaction active for a rollback
    impl_->tra = nullptr;
}

void Transaction::Rollback() noexcept { impl_->Rollback(); }

// ---------------------------------------------------------------------------
// Statement

namespace {

using Value = std::variant<std::monostate, std::string, std::int64_t, double, core::Amount, core::Date>;

// One output column as the metadata describes it; offset and nullOffset locate its value and its
// null indicator in the row buffer.
struct Column {
    std::string name;  // upper case as the server reports it
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

}  // namespace

struct Statement::Impl {
    Transaction& transaction;
    ParsedSql parsed;
    std::vector<std::string> names;  // each parameter name once
    std::vector<std::size_t> slot;   // "?" mark -> index into names
    std::vector<Value> values;       // by index into names

    IStatement* stmt = nullptr;
    // The attachment and its generation at prepare time; stmt is reused only while both still
    // match.
    Attachment::Impl* preparedOn = nullptr;
    unsigned preparedGeneration = 0;
    // True when the statement returns its rows through a cursor; otherwise execute returns at most
    // one row.
    bool hasCursor = false;
    IMessageMetadata* outMeta = nullptr;
    std::vector<Column> columns;
    // The output message, refilled by each execute or fetch; column values are read from it in
    // place.
    std::vector<unsigned char> row;
    std::vector<std::string> blobs;  // blob contents of the current row

    IResultSet* cursor = nullptr;
    bool ran = false;  // executed or opened since the last Close
    // True while row holds a row; every column read throws otherwise.
    bool rowValid = false;
    // Rows changed by the last execute; set to 0 when a cursor is opened.
    std::uint64_t affected = 0;

    // parsed.Params gives the parameter of each mark in order, and a repeated name shares one
    // value. For marks A, B, A, names is A, B and slot is 0, 1, 0.
    Impl(Transaction& t, std::string_view sql) : transaction(t), parsed(ParseNamedParams(sql)) {
        for (const std::string& n : parsed.Params) {
            auto it = std::find(names.begin(), names.end(), n);
            slot.push_back(std::size_t(it - names.begin()));
            if (it == names.end()) names.push_back(n);
        }
        values.resize(names.size());
    }

    ~Impl() {
        CloseCursor();
        FreeStatement();
    }

    // Looked up on each use, because the transaction can be committed and started again between
    // runs.
    ITransaction* ActiveTransaction() const {
        ITransaction* tra = transaction.impl()->tra;
        if (!tra) throw std::logic_error("Statement: transaction not active");
        return tra;
    }

    IAttachment* CurrentAttachment() const {
        Attachment::Impl* home = transaction.impl()->home;
        if (!home || !home->att) throw std::logic_error("Statement: database not connected");
        return home->att;
    }

    // A failing free still releases the handle. The column list is emptied so that no read uses a
    // stale layout.
    void FreeStatement() noexcept {
        if (outMeta) outMeta->release();
        outMeta = nullptr;
        if (stmt) {
            Status st;
            stmt->free(&st);
            if (st.Failed()) stmt->release();
        }
        stmt = nullptr;
        columns.clear();
    }

    // The handle is reused only on the same attachment and the same connection. A reconnect raises
    // the generation, so the handle from the old connection is prepared again.
    bool Prepared() const {
        Attachment::Impl* home = transaction.impl()->home;
        return stmt && home == preparedOn && home && home->generation == preparedGeneration;
    }

    // Needs an active transaction. Any open cursor and old handle are let go before the new
    // prepare. PREPARE_PREFETCH_METADATA asks for the statement's description along with the
    // prepare.
    void EnsurePrepared() {
        if (Prepared()) return;
        CloseCursor();
        FreeStatement();
        IAttachment* att = CurrentAttachment();
        ITransaction* tra = ActiveTransaction();
        Status st;
        IStatement* s = att->prepare(&st, tra, unsigned(parsed.Sql.size()), parsed.Sql.c_str(), kDialect,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        st.Check();
        stmt = s;
        preparedOn = transaction.impl()->home;
        preparedGeneration = preparedOn->generation;
        hasCursor = (stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
        st.Check();
        outMeta = stmt->getOutputMetadata(&st);
        st.Check();
        unsigned n = outMeta->getCount(&st);
        st.Check();
        columns.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Column& c = columns[i];
            c.name = outMeta->getAlias(&st, i);
            st.Check();
            // The low bit of the type marks a nullable column. Clearing it leaves the plain SQL_*
            // code that the reads compare against.
            c.type = outMeta->getType(&st, i) & ~1u;
            st.Check();
            c.subType = outMeta->getSubType(&st, i);
            st.Check();
            c.length = outMeta->getLength(&st, i);
            st.Check();
            c.scale = outMeta->getScale(&st, i);
            st.Check();
            c.offset = outMeta->getOffset(&st, i);
            st.Check();
            c.nullOffset = outMeta->getNullOffset(&st, i);
            st.Check();
        }
        // The buffer covers the whole message, every value and null indicator at its offset.
        row.assign(outMeta->getMessageLength(&st), 0);
        st.Check();
        // One string per column; only blob columns of the current row fill theirs.
        blobs.assign(n, std::string());
    }

    // Also clears ran and rowValid, so the next Fetch runs the statement again and no read sees
    // the old row.
    void CloseCursor() noexcept {
        if (cursor) {
            Status st;
            cursor->close(&st);
            if (st.Failed()) cursor->release();
            cursor = nullptr;
        }
        ran = false;
        rowValid = false;
    }

    // Reads in the statement's active transaction and keeps the blob's whole contents in memory.
    std::string ReadBlob(ISC_QUAD id) {
        IAttachment* att = CurrentAttachment();
        Status st;
        IBlob* blob = att->openBlob(&st, ActiveTransaction(), &id, 0, nullptr);
        st.Check();
        std::string out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                out.append(buf, got);
                continue;
            }
            if (r == IStatus::RESULT_NO_DATA) break;
            FbError e = ErrorOf((&st)->getErrors());
            blob->release();
            throw e;
        }
        blob->close(&st);
        if (st.Failed()) {
            FbError e = ErrorOf((&st)->getErrors());
            blob->release();
            throw e;
        }
        return out;
    }

    // Creates the blob in the active transaction, so its id is bound as a parameter within that
    // same transaction.
    ISC_QUAD WriteBlob(const std::string& text) {
        IAttachment* att = CurrentAttachment();
        Status st;
        ISC_QUAD id{};
        IBlob* blob = att->createBlob(&st, ActiveTransaction(), &id, 0, nullptr);
        st.Check();
        for (std::size_t pos = 0; pos < text.size() && !st.Failed(); pos += 32768)
            blob->putSegment(&st, unsigned(std::min<std::size_t>(32768, text.size() - pos)), text.data() + pos);
        if (!st.Failed()) blob->close(&st);
        if (st.Failed()) {
            FbError e = ErrorOf((&st)->getErrors());
            Status st2;
            blob->cancel(&st2);
            if (st2.Failed()) blob->release();
            throw e;
        }
        return id;
    }

    // Reads each non-null blob column right after the row arrives, while the transaction behind
    // its id is active. Null and non-blob columns keep an empty string.
    void LoadRowBlobs() {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            blobs[i].clear();
            const Column& c = columns[i];
            if (c.type != SQL_BLOB || *reinterpret_cast<const short*>(&row[c.nullOffset])) continue;
            ISC_QUAD id;
            std::memcpy(&id, &row[c.offset], sizeof id);
            blobs[i] = ReadBlob(id);
        }
    }

    // The input message: each parameter declared with the type of its value
    // (the server converts it to the parameter's type), or with the
    // parameter's own type when NULL or a blob.
    struct Input {
        IMessageMetadata* meta = nullptr;
        std::vector<unsigned char> buffer;
        // Releases the metadata built for this run.
        ~Input() { Release(meta); }
    };

    // With no marks there is no input message: meta stays null and the buffer empty.
    void BuildInput(Input& in) {
        if (slot.empty()) return;
        Status st;
        // Starts from the statement's own description of its inputs, and each mark is then
        // declared again with the type of its bound value.
        Ref<IMessageMetadata> orig(stmt->getInputMetadata(&st));
        st.Check();
        Ref<IMetadataBuilder> b(orig->getBuilder(&st));
        st.Check();
        // Kept for the second pass, which writes a new blob's id where the parameter is a blob.
        std::vector<bool> isBlob(slot.size());
        for (unsigned i = 0; i < slot.size(); ++i) {
            unsigned origType = orig->getType(&st, i) & ~1u;
            st.Check();
            isBlob[i] = origType == SQL_BLOB;
            const Value& v = values[slot[i]];
            // The builder keeps a field's old length when its type changes, so
            // the length is always given.
            auto declare = [&](unsigned type, unsigned length, int subType, int scale) {
                b->setType(&st, i, type);
                st.Check();
                b->setLength(&st, i, length);
                st.Check();
                b->setSubType(&st, i, subType);
                st.Check();
                b->setScale(&st, i, scale);
                st.Check();
            };
            // Text bound to a blob parameter keeps the blob type and is written as a new blob
            // below; text for any other parameter goes as VARCHAR.
            if (const auto* s = std::get_if<std::string>(&v)) {
                if (!isBlob[i]) {
                    // A VARCHAR holds at most 32765 bytes; longer text goes to blobs.
                    if (s->size() > 32765) throw std::length_error("text parameter longer than 32765 bytes");
                    b->setType(&st, i, SQL_VARYING);
                    st.Check();
                    // The character set is set to 0 only when the parameter was not text; a text
                    // parameter keeps its own.
                    if (origType != SQL_TEXT && origType != SQL_VARYING) {
                        b->setCharSet(&st, i, 0);
                        st.Check();
                    }
                    // The length is at least 1: empty text is declared with length 1 and sent with
                    // a stored length of 0.
                    b->setLength(&st, i, unsigned(std::max<std::size_t>(s->size(), 1)));
                    st.Check();
                }
            } else if (std::holds_alternative<std::int64_t>(v)) {
                declare(SQL_INT64, sizeof(std::int64_t), 0, 0);
            } else if (std::holds_alternative<double>(v)) {
                declare(SQL_DOUBLE, sizeof(double), 0, 0);
            } else if (std::holds_alternative<core::Amount>(v)) {
                // An amount goes as a 64-bit integer at scale -4, holding its Units() unchanged:
                // 12.5 is 125000.
                declare(SQL_INT64, sizeof(std::int64_t), 1, -4);
            } else if (const auto* d = std::get_if<core::Date>(&v); d && !d->IsNull()) {
                declare(SQL_TYPE_DATE, sizeof(ISC_DATE), 0, 0);
            }
        }
        // The built metadata fixes the buffer's layout, so offsets are read from it and not from
        // the original.
        in.meta = b->getMetadata(&st);
        st.Check();
        in.buffer.assign(in.meta->getMessageLength(&st), 0);
        st.Check();
        for (unsigned i = 0; i < slot.size(); ++i) {
            unsigned off = in.meta->getOffset(&st, i);
            st.Check();
            unsigned nullOff = in.meta->getNullOffset(&st, i);
            st.Check();
            unsigned char* p = &in.buffer[off];
            short isNull = 0;
            const Value& v = values[slot[i]];
            if (const auto* s = std::get_if<std::string>(&v)) {
                if (isBlob[i]) {
                    ISC_QUAD id = WriteBlob(*s);
                    std::memcpy(p, &id, sizeof id);
                } else {
                    // VARCHAR layout is a two-byte length followed by the bytes; the length fits,
                    // given the 32765 check above.
                    unsigned short len = static_cast<unsigned short>(s->size());
                    std::memcpy(p, &len, sizeof len);
                    std::memcpy(p + sizeof len, s->data(), s->size());
                }
            } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
                std::memcpy(p, n, sizeof *n);
            } else if (const auto* x = std::get_if<double>(&v)) {
                std::memcpy(p, x, sizeof *x);
            } else if (const auto* a = std::get_if<core::Amount>(&v)) {
                std::int64_t units = a->Units();
                std::memcpy(p, &units, sizeof units);
            } else if (const auto* d = std::get_if<core::Date>(&v); d && !d->IsNull()) {
                ISC_DATE fd = FirebirdDate(*d);
                std::memcpy(p, &fd, sizeof fd);
            } else {
                // A value that is monostate (SetNull or never set), or a null date, is sent as
                // NULL with -1 in its indicator.
                isNull = -1;
            }
            std::memcpy(&in.buffer[nullOff], &isNull, sizeof isNull);
        }
    }

    // Each run closes any open cursor, rebuilds the input from the current values, then opens a
    // cursor or executes. Blob parameters write a new blob on every run.
    void Run() {
        EnsurePrepared();
        CloseCursor();
        ITransaction* tra = ActiveTransaction();
        Input in;
        BuildInput(in);
        Status st;
        void* inBuf = in.buffer.empty() ? nullptr : in.buffer.data();
        if (hasCursor) {
            cursor = stmt->openCursor(&st, tra, in.meta, inBuf, outMeta, 0);
            st.Check();
            affected = 0;
        } else {
            // Without a cursor, the single output row, if there is one, goes straight into row.
            stmt->execute(&st, tra, in.meta, inBuf, outMeta, row.empty() ? nullptr : row.data());
            st.Check();
            affected = stmt->getAffectedRecords(&st);
            // A failure to read the count does not fail the run; the count is then 0.
            if (st.Failed()) affected = 0;
            rowValid = !columns.empty();
            if (rowValid) LoadRowBlobs();
        }
        ran = true;
    }

    // The first Fetch after Close, a setter or a reconnect runs the statement. A statement without
    // a cursor then gives its one row once, and false on the next call.
    bool Fetch() {
        if (!ran || !Prepared()) {
            Run();
            if (!hasCursor) return rowValid;
        }
        if (!cursor) {
            // After the single row of a statement without a cursor, or after
            // the last row: nothing more until the statement runs again.
            rowValid = false;
            return false;
        }
        Status st;
        int r = cursor->fetchNext(&st, row.data());
        st.Check();
        // At the end the cursor is closed at once. ran stays true, so later calls find no cursor
        // and return false without running again.
        if (r == IStatus::RESULT_NO_DATA) {
            Status cs;
            cursor->close(&cs);
            if (cs.Failed()) cursor->release();
            cursor = nullptr;
            rowValid = false;
            return false;
        }
        rowValid = true;
        LoadRowBlobs();
        return true;
    }

    // The given name is upper-cased before the lookup.
    std::size_t ParamIndex(std::string_view name) const {
        std::string n = Upper(name);
        auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) throw std::invalid_argument("statement has no parameter :" + n);
        return std::size_t(it - names.begin());
    }

    // Closes any open cursor and clears ran, so the next Fetch runs with the new value instead of
    // going on with the old result.
    void SetValue(std::string_view name, Value v) {
        std::size_t i = ParamIndex(name);
        CloseCursor();
        values[i] = std::move(v);
    }

    // Every column read passes through here: it needs a current row and an index in range.
    const Column& Col(int index) const {
        if (!rowValid) throw std::logic_error("Statement: no current row");
        if (index < 0 || std::size_t(index) >= columns.size()) throw std::out_of_range("Statement: column index");
        return columns[std::size_t(index)];
    }

    // Compares the upper-cased name with each alias and gives -1 when there is none; NamedIndex
    // turns that into an exception.
    int IndexOf(std::string_view name) const {
        std::string n = Upper(name);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == n) return int(i);
        return -1;
    }

    int NamedIndex(std::string_view name) const {
        int i = IndexOf(name);
        if (i < 0) throw std::invalid_argument("statement has no column " + std::string(name));
        return i;
    }

    const unsigned char* Data(const Column& c) const { return &row[c.offset]; }

    // The indicator is a short, and any nonzero value means NULL.
    bool Null(int index) const {
        const Column& c = Col(index);
        short n;
        std::memcpy(&n, &row[c.nullOffset], sizeof n);
        return n != 0;
    }

    template <class T>
    T Raw(const Column& c) const {
        T v;
        std::memcpy(&v, Data(c), sizeof v);
        return v;
    }

    // An exact number column as (value, scale); false for other types.
    bool Exact(const Column& c, std::int64_t& value) const {
        switch (c.type) {
            case SQL_SHORT: value = Raw<std::int16_t>(c); return true;
            case SQL_LONG: value = Raw<std::int32_t>(c); return true;
            case SQL_INT64: value = Raw<std::int64_t>(c); return true;
            case SQL_BOOLEAN: value = Raw<unsigned char>(c) ? 1 : 0; return true;
            default: return false;
        }
    }

    std::string Text(const Column& c, std::size_t index) const {
        switch (c.type) {
            // CHAR keeps its padding: all the declared bytes are returned.
            case SQL_TEXT: return std::string(reinterpret_cast<const char*>(Data(c)), c.length);
            case SQL_VARYING: {
                // For VARCHAR, the first two bytes hold the length of the text that follows.
                unsigned short len = Raw<unsigned short>(c);
                return std::string(reinterpret_cast<const char*>(Data(c)) + sizeof len, len);
            }
            case SQL_BLOB: return blobs[index];
            default: return {};
        }
    }

    bool IsText(const Column& c) const { return c.type == SQL_TEXT || c.type == SQL_VARYING || c.type == SQL_BLOB; }

    // NULL reads as an empty string. A number with a scale becomes a plain decimal: 1250 at scale
    // -2 reads as "12.5".
    std::string AsString(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        if (IsText(c)) return Text(c, std::size_t(index));
        std::int64_t v;
        // Checked before Exact, which would give "1" or "0".
        if (c.type == SQL_BOOLEAN) return Raw<unsigned char>(c) ? "TRUE" : "FALSE";
        if (Exact(c, v)) return DecimalText(v, c.scale);
        switch (c.type) {
            case SQL_FLOAT:
            case SQL_DOUBLE: {
                char buf[32];
                // The shortest text that reads back as the same double; a failure gives an empty
                // string.
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AsDouble(index));
                return std::string(buf, ec == std::errc() ? end : buf);
            }
            case SQL_TYPE_DATE: return DateText(DateOf(Raw<ISC_DATE>(c)));
            case SQL_TYPE_TIME: return TimeText(Raw<ISC_TIME>(c));
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts = Raw<ISC_TIMESTAMP>(c);
                return DateText(DateOf(ts.timestamp_date)) + " " + TimeText(ts.timestamp_time);
            }
            default: throw std::invalid_argument("column " + c.name + " cannot be read as text");
        }
    }

    // NULL reads as 0. A scaled number rounds half away from zero, so 1250 at scale -2 (12.5)
    // gives 13. A floating value is rounded and must stay below about 9.2e18. Text is read by
    // IntOfText.
    std::int64_t AsInt(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return 0;
        std::int64_t v;
        if (Exact(c, v)) return ToInteger(v, c.scale);
        if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE) {
            double d = std::round(AsDouble(index));
            if (!(std::fabs(d) < 9.2e18)) throw std::overflow_error("value out of range");
            return static_cast<std::int64_t>(d);
        }
        if (IsText(c)) return IntOfText(Text(c, std::size_t(index)));
        throw std::invalid_argument("column " + c.name + " cannot be read as a number");
    }

    double AsDouble(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return 0;
        if (c.type == SQL_FLOAT) return Raw<float>(c);
        if (c.type == SQL_DOUBLE) return Raw<double>(c);
        std::int64_t v;
        // The scale becomes a power of ten: 1250 at scale -2 gives 12.5. Digits beyond a double's
        // precision are lost.
        if (Exact(c, v)) return double(v) * std::pow(10.0, c.scale);
        if (IsText(c)) return DoubleOfText(Text(c, std::size_t(index)));
        throw std::invalid_argument("column " + c.name + " cannot be read as a number");
    }

    // Exact numbers become 10^-4 units, exact up to four decimals. A float is multiplied by kScale
    // and rounded. Text goes through UnitsOfText. NULL gives a default Amount.
    core::Amount AsAmount(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        std::int64_t v;
        if (Exact(c, v)) return core::Amount::FromUnits(ToUnits(v, c.scale));
        if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE) {
            double d = std::round(AsDouble(index) * double(core::Amount::kScale));
            if (!(std::fabs(d) < 9.2e18)) throw std::overflow_error("amount out of range");
            return core::Amount::FromUnits(static_cast<std::int64_t>(d));
        }
        if (IsText(c)) return core::Amount::FromUnits(UnitsOfText(Text(c, std::size_t(index))));
        throw std::invalid_argument("column " + c.name + " cannot be read as an amount");
    }

    // A timestamp gives its date and drops the time; NULL gives a default Date, and any other type
    // throws.
    core::Date AsDate(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        if (c.type == SQL_TYPE_DATE) return DateOf(Raw<ISC_DATE>(c));
        if (c.type == SQL_TIMESTAMP) return DateOf(Raw<ISC_TIMESTAMP>(c).timestamp_date);
        throw std::invalid_argument("column " + c.name + " cannot be read as a date");
    }
};

Statement::Statement(Transaction& transaction, std::string_view sql)
    : impl_(std::make_unique<Impl>(transaction, sql)) {
    // Prepared now when possible, so that a mistake in the text shows where
    // the statement is made.
    if (transaction.InTransaction()) impl_->EnsurePrepared();
}

Statement::~Statement() = default;

// Each setter returns *this so calls chain, and each one ends any open result.
Statement& Statement::SetNull(std::string_view name) {
    impl_->SetValue(name, std::monostate{});
    return *this;
}
Statement& Statement::Set(std::string_view name, std::string_view text) {
    impl_->SetValue(name, std::string(text));
    return *this;
}
Statement& Statement::Set(std::string_view name, std::int64_t value) {
    impl_->SetValue(name, value);
    return *this;
}
Statement& Statement::Set(std::string_view name, double value) {
    impl_->SetValue(name, value);
    return *this;
}
Statement& Statement::Set(std::string_view name, core::Amount value) {
    impl_->SetValue(name, value);
    return *this;
}
Statement& Statement::Set(std::string_view name, core::Date value) {
    impl_->SetValue(name, value);
    return *this;
}

// Run on a statement with a cursor opens the cursor, and Fetch then goes on from it.
void Statement::Execute() { impl_->Run(); }
bool Statement::Fetch() { return impl_->Fetch(); }
void Statement::Close() { impl_->CloseCursor(); }
// Counts the last run only; it is 0 after a cursor was opened.
std::uint64_t Statement::RowsAffected() const { return impl_->affected; }

// When the statement is not yet prepared, this needs an active transaction.
int Statement::FieldCount() const {
    const_cast<Impl&>(*impl_).EnsurePrepared();
    return int(impl_->columns.size());
}
std::string Statement::FieldName(int index) const {
    const_cast<Impl&>(*impl_).EnsurePrepared();
    if (index < 0 || std::size_t(index) >= impl_->columns.size()) throw std::out_of_range("Statement: column index");
    return impl_->columns[std::size_t(index)].name;
}
int Statement::FieldIndex(std::string_view name) const {
    const_cast<Impl&>(*impl_).EnsurePrepared();
    return impl_->IndexOf(name);
}

// Each read by name finds the column by its upper-cased alias; a missing name throws
// invalid_argument.
bool Statement::IsNull(std::string_view name) const { return impl_->Null(impl_->NamedIndex(name)); }
std::string Statement::AsString(std::string_view name) const { return impl_->AsString(impl_->NamedIndex(name)); }
std::int64_t Statement::AsInt(std::string_view name) const { return impl_->AsInt(impl_->NamedIndex(name)); }
double Statement::AsDouble(std::string_view name) const { return impl_->AsDouble(impl_->NamedIndex(name)); }
core::Amount Statement::AsAmount(std::string_view name) const { return impl_->AsAmount(impl_->NamedIndex(name)); }
core::Date Statement::AsDate(std::string_view name) const { return impl_->AsDate(impl_->NamedIndex(name)); }
std::string Statement::AsString(int index) const { return impl_->AsString(index); }
std::int64_t Statement::AsInt(int index) const { return impl_->AsInt(index); }
double Statement::AsDouble(int index) const { return impl_->AsDouble(index); }
core::Amount Statement::AsAmount(int index) const { return impl_->AsAmount(index); }
core::Date Statement::AsDate(int index) const { return impl_->AsDate(index); }
bool Statement::IsNull(int index) const { return impl_->Null(index); }

// ---------------------------------------------------------------------------
// Validation through the services manager

std::vector<std::string> ValidateDatabase(const std::string& host, const std::string& path, const std::string& user,
                                          const std::string& password) {
    // Without a host this is the local services manager; with one, host:service_mgr.
    std::string service = host.empty() ? "service_mgr" : host + ":service_mgr";
    Xpb attach(IXpbBuilder::SPB_ATTACH);
    if (!user.empty()) attach.Str(isc_spb_user_name, user);
    if (!password.empty()) attach.Str(isc_spb_password, password);
    Status st;
    IService* svc = Dispatcher()->attachServiceManager(&st, service.c_str(), attach.Length(), attach.Buffer());
    st.Check();
    auto detach = [&]() noexcept {
        Status ds;
        svc->detach(&ds);
        if (ds.Failed()) svc->release();
    };
    std::vector<std::string> lines;
    try {
        Xpb start(IXpbBuilder::SPB_START);
        start.Tag(isc_action_svc_repair);
        start.Str(isc_spb_dbname, path);
        start.Int(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum);
        svc->start(&st, start.Length(), start.Buffer());
        if (st.Failed()) {
            // The service can report its first errors while it is still
            // running: wait for its end, so that the database is free again
            // when this returns, and gather what it reports meanwhile.
            FbError failure = ErrorOf((&st)->getErrors());
            const unsigned char running[] = {isc_info_svc_running};
            // At most 300 checks, 0.1 s apart: about 30 s for the service to finish.
            for (int wait = 0; wait < 300; ++wait) {
                unsigned char buf[64] = {};
                Status qs;
                svc->query(&qs, 0, nullptr, sizeof running, running, sizeof buf, buf);
                if (qs.Failed()) {
                    // The service's status grows as it goes and is reported
                    // whole again; a different one is added to the first.
                    FbError more = ErrorOf((&qs)->getErrors());
                    // When the newer status begins with the codes already known, it replaces them;
                    // otherwise its codes and message are appended.
                    if (std::search(more.Codes.begin(), more.Codes.end(), failure.Codes.begin(), failure.Codes.end()) ==
                        more.Codes.begin()) {
                        failure = more;
                    } else {
                        std::vector<std::int64_t> codes = failure.Codes;
                        codes.insert(codes.end(), more.Codes.begin(), more.Codes.end());
                        failure = FbError(codes, failure.SqlCode, std::string(failure.what()) + "\n" + more.what());
                    }
                    continue;
                }
                // The answer is the tag and a four-byte value; a zero value, or a different tag,
                // means the service has finished.
                if (buf[0] != isc_info_svc_running || (buf[1] | buf[2] | buf[3] | buf[4]) == 0) break;
                usleep(100000);
            }
            throw failure;
        }

        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(16384);
        // Keeps querying until an answer holds neither a line nor a notice that more output is
        // coming.
        for (bool more = true; more;) {
            svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
            st.Check();
            more = false;
            const unsigned char* p = buf.data();
            const unsigned char* end = p + buf.size();
            while (p < end && *p != isc_info_end) {
                unsigned char tag = *p++;
                if (tag == isc_info_svc_line) {
                    if (end - p < 2) break;
                    // Each line is a two-byte little-endian length followed by its bytes.
                    unsigned len = unsigned(p[0]) | unsigned(p[1]) << 8;
                    p += 2;
                    // A length that runs past the buffer ends the reading of this answer.
                    if (len > unsigned(end - p)) break;
                    // An empty line is the end of the service's output.
                    if (len > 0) {
                        lines.emplace_back(reinterpret_cast<const char*>(p), len);
                        more = true;
                    }
                    p += len;
                } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                    more = true;
                } else {
                    break;
                }
            }
        }
    } catch (...) {
        // The service is detached on every path, also when a query or the reading throws.
        detach();
        throw;
    }
    detach();
    return lines;
}

}  // namespace zr::db
