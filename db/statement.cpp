// Statement: a statement with named parameters, prepared, run and read row by
// row, with its columns converted to the program's values.

#include "db/firebird.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <variant>

#include "db/detail.h"

namespace zr::db {

using namespace detail;

namespace {

using Value = std::variant<std::monostate, std::string, std::int64_t, double, core::Amount, core::Date>;

// One output column as described at prepare time. Its value and its NULL indicator are found in
// the shared row buffer at offset and nullOffset.
struct Column {
    std::string name;  // upper case as the server reports it
    // The base SQL type with the nullability bit (the low bit) masked off, so it can be compared
    // directly with SQL_TEXT, SQL_LONG and the other types.
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    // A power of ten for exact numbers: a stored 12345 with scale -2 means 123.45.
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

}  // namespace

// Everything behind a Statement: the parsed text with its parameter values, the prepared handle
// together with the connection and generation it belongs to, the output row buffer, and the open
// cursor. Set closes the cursor, and the next Fetch runs the statement again with the new values.
struct Statement::Impl {
    Transaction& transaction;
    // Params holds one entry per ":NAME" occurrence, in text order, so a repeated name appears
    // more than once in it.
    ParsedSql parsed;
    std::vector<std::string> names;  // each parameter name once
    std::vector<std::size_t> slot;   // "?" mark -> index into names
    std::vector<Value> values;       // by index into names

    IStatement* stmt = nullptr;
    std::weak_ptr<StatementCache> cache;  // of the connection it was prepared on
    bool ddl = false;                     // changes the metadata: never kept
    Attachment::Impl* preparedOn = nullptr;
    // Copied from the connection at prepare time. Prepared() treats the handle as stale once the
    // connection's generation differs from this value.
    unsigned preparedGeneration = 0;
    // Decides between openCursor with row-by-row Fetch, and execute, which gives at most one
    // output row.
    bool hasCursor = false;
    IMessageMetadata* outMeta = nullptr;
    std::vector<Column> columns;
    // The output message. Column offsets index into it, and both fetchNext and execute write the
    // row straight into it.
    std::vector<unsigned char> row;
    std::vector<std::string> blobs;  // blob contents of the current row

    IResultSet* cursor = nullptr;
    bool ran = false;  // executed or opened since the last Close
    bool rowValid = false;
    std::uint64_t affected = 0;
    bool affectedKnown = true;  // false: ask the statement (after an Execute)

    // Computed lazily. After an Execute, the first call asks the server and caches the answer. A
    // failed query, or a handle that is no longer prepared, gives 0.
    std::uint64_t Affected() {
        if (!affectedKnown) {
            affectedKnown = true;
            affected = 0;
            if (stmt && Prepared()) {
                Status st;
                affected = stmt->getAffectedRecords(&st);
                if (st.Failed()) affected = 0;
            }
        }
        return affected;
    }

    // Builds the name list without duplicates. For example, ":A, :B, :A" gives names [A, B] and
    // slot [0, 1, 0], so one Set fills both A markers.
    Impl(Transaction& t, std::string_view sql) : transaction(t), parsed(ParseNamedParams(sql)) {
        for (const std::string& n : parsed.Params) {
            auto it = std::find(names.begin(), names.end(), n);
            slot.push_back(std::size_t(it - names.begin()));
            if (it == names.end()) names.push_back(n);
        }
        values.resize(names.size());
    }

    // The cursor is closed before the statement is freed or returned to the cache, because the
    // cursor belongs to that statement.
    ~Impl() {
        CloseCursor();
        FreeStatement();
    }

    // Both lookups read the transaction's state on every call, so a statement can outlive a commit
    // or a reconnect and fail only when it is used.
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

    // If freeing the handle fails, it is released instead, so the handle is given up either way.
    // Clearing the columns and the cache link leaves the Impl looking unprepared.
    void FreeStatement() noexcept {
        if (outMeta) outMeta->release();
        outMeta = nullptr;
        if (stmt) {
            // Kept for the next statement of the same text on the same
            // connection; freed when the connection has gone since.
            std::shared_ptr<StatementCache> keep = ddl ? nullptr : cache.lock();
            if (keep) {
                keep->Put(parsed.Sql, stmt);
            } else {
                Status st;
                stmt->free(&st);
                if (st.Failed()) stmt->release();
            }
        }
        stmt = nullptr;
        cache.reset();
        columns.clear();
    }

    // Prepared only if there is a handle, it was prepared on the transaction's current connection,
    // and that connection's generation has not changed since.
    bool Prepared() const {
        Attachment::Impl* home = transaction.impl()->home;
        return stmt && home == preparedOn && home && home->generation == preparedGeneration;
    }

    // Does nothing when still prepared. Otherwise it drops the old handle and cursor, then takes a
    // cached handle or prepares a new one, and reads the output layout into columns, row and
    // blobs.
    void EnsurePrepared() {
        if (Prepared()) return;
        CloseCursor();
        FreeStatement();
        IAttachment* att = CurrentAttachment();
        ITransaction* tra = ActiveTransaction();
        Attachment::Impl* home = transaction.impl()->home;
        Status st;
        // A statement of the same text prepared on this connection before
        // and no longer used is taken as it is (its metadata came with its
        // prepare and stays with the handle).
        IStatement* s = home->statements ? home->statements->Take(parsed.Sql) : nullptr;
        if (!s) {
            s = att->prepare(&st, tra, unsigned(parsed.Sql.size()), parsed.Sql.c_str(), kDialect,
                             IStatement::PREPARE_PREFETCH_METADATA);
            st.Check();
        }
        stmt = s;
        cache = home->statements;
        {
            Status ts;
            const unsigned type = stmt->getType(&ts);
            // If the type cannot be read, the statement is treated as DDL, so it is neither kept
            // in the cache nor left able to block a metadata change.
            ddl = ts.Failed() || type == isc_info_sql_stmt_ddl;
        }
        preparedOn = home;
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
        // The buffer is zero-filled and sized to the whole output message, which covers every
        // column's data and its NULL indicator.
        row.assign(outMeta->getMessageLength(&st), 0);
        st.Check();
        blobs.assign(n, std::string());
    }

    // Resetting ran and rowValid makes the next Fetch run the statement again instead of reading
    // on.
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

    // Reads each non-NULL blob column of the current row in full into blobs[i], so Text can return
    // it later without a server call. Other columns keep an empty entry.
    void LoadRowBlobs() {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            blobs[i].clear();
            const Column& c = columns[i];
            if (c.type != SQL_BLOB || *reinterpret_cast<const short*>(&row[c.nullOffset])) continue;
            ISC_QUAD id;
            // The blob id is copied out with memcpy because its place in the row buffer need not
            // be aligned for ISC_QUAD.
            std::memcpy(&id, &row[c.offset], sizeof id);
            IAttachment* att = CurrentAttachment();
            blobs[i] = ReadBlob(att, ActiveTransaction(), id);
        }
    }

    // The input message: each parameter declared with the type of its value
    // (the server converts it to the parameter's type), or with the
    // parameter's own type when NULL or a blob.
    struct Input {
        // Stays null when the statement has no parameters. Run then passes a null buffer as well.
        IMessageMetadata* meta = nullptr;
        std::vector<unsigned char> buffer;
        ~Input() { Release(meta); }
    };

    // Works per "?" marker (i), not per name. Each marker gets the value of its name through slot.
    // A builder made from the server's input metadata is retyped field by field, and then the
    // buffer is filled.
    void BuildInput(Input& in) {
        if (slot.empty()) return;
        Status st;
        Ref<IMessageMetadata> orig(stmt->getInputMetadata(&st));
        st.Check();
        Ref<IMetadataBuilder> b(orig->getBuilder(&st));
        st.Check();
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
            if (const auto* s = std::get_if<std::string>(&v)) {
                // A text value for a blob parameter keeps the blob type and is written below as a
                // new blob's id.
                if (!isBlob[i]) {
                    // A VARCHAR holds at most 32765 bytes; longer text goes to blobs.
                    if (s->size() > 32765) throw std::length_error("text parameter longer than 32765 bytes");
                    b->setType(&st, i, SQL_VARYING);
                    st.Check();
                    // Character set 0 is set only when the parameter is not text, so a text
                    // parameter keeps its own character set for the conversion.
                    if (origType != SQL_TEXT && origType != SQL_VARYING) {
                        b->setCharSet(&st, i, 0);
                        st.Check();
                    }
                    // The length is at least 1, so an empty string still declares a one-byte
                    // field, while its stored length below is 0.
                    b->setLength(&st, i, unsigned(std::max<std::size_t>(s->size(), 1)));
                    st.Check();
                }
            } else if (std::holds_alternative<std::int64_t>(v)) {
                declare(SQL_INT64, sizeof(std::int64_t), 0, 0);
            } else if (std::holds_alternative<double>(v)) {
                declare(SQL_DOUBLE, sizeof(double), 0, 0);
            } else if (std::holds_alternative<core::Amount>(v)) {
                // Declared as an exact number with scale -4: the raw units are sent, and the
                // server reads units 12345 as 1.2345.
                declare(SQL_INT64, sizeof(std::int64_t), 1, -4);
            } else if (const auto* d = std::get_if<core::Date>(&v); d && !d->IsNull()) {
                declare(SQL_TYPE_DATE, sizeof(ISC_DATE), 0, 0);
            }
        }
        in.meta = b->getMetadata(&st);
        st.Check();
        in.buffer.assign(in.meta->getMessageLength(&st), 0);
        st.Check();
        // Offsets come from the rebuilt metadata, because changed types and lengths move the
        // fields around in the message.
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
                    IAttachment* att = CurrentAttachment();
                    ISC_QUAD id = WriteBlob(att, ActiveTransaction(), *s);
                    std::memcpy(p, &id, sizeof id);
                } else {
                    // The size was checked to be at most 32765 above, so it fits in the two-byte
                    // length prefix of the VARCHAR layout.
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
                // Written as the indicator -1. Every field receives an indicator, and 0 means a
                // value is present.
                isNull = -1;
            }
            std::memcpy(&in.buffer[nullOff], &isNull, sizeof isNull);
        }
    }

    // Prepares if needed and closes any earlier cursor, so running again restarts the result. The
    // input is rebuilt from the current values on every run.
    void Run() {
        EnsurePrepared();
        CloseCursor();
        // The kept statements hold their tables in use, which a change of
        // the metadata must not meet.
        if (ddl) {
            // The cache is emptied before running DDL.
            if (std::shared_ptr<StatementCache> c = cache.lock()) c->Clear();
        }
        ITransaction* tra = ActiveTransaction();
        Input in;
        BuildInput(in);
        Status st;
        void* inBuf = in.buffer.empty() ? nullptr : in.buffer.data();
        if (hasCursor) {
            cursor = stmt->openCursor(&st, tra, in.meta, inBuf, outMeta, 0);
            st.Check();
            affected = 0;
            affectedKnown = true;
        } else {
            // Without a cursor, any output row (for example from a statement returning values)
            // lands directly in row and is current right away.
            stmt->execute(&st, tra, in.meta, inBuf, outMeta, row.empty() ? nullptr : row.data());
            st.Check();
            // Asked of the server only when wanted (RowsAffected): on a
            // server the question is a round trip of its own.
            affectedKnown = false;
            rowValid = !columns.empty();
            if (rowValid) LoadRowBlobs();
        }
        ran = true;
    }

    // The first Fetch after a Set, Close or reconnect runs the statement. For a statement without
    // a cursor, that first call returns its only row, if it has one.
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
        // At the end of the data the cursor is closed, but ran stays true, so later Fetch calls
        // return false until Execute, a Set or Close.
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

    // Names are compared in upper case, the same form the parser stored, so ":amt" and "AMT" refer
    // to the same parameter.
    std::size_t ParamIndex(std::string_view name) const {
        std::string n = Upper(name);
        auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) throw std::invalid_argument("statement has no parameter :" + n);
        return std::size_t(it - names.begin());
    }

    // The name is checked before anything changes. Closing the cursor makes the new value take
    // effect on the next Fetch.
    void SetValue(std::string_view name, Value v) {
        std::size_t i = ParamIndex(name);
        CloseCursor();
        values[i] = std::move(v);
    }

    // A column's description, the statement prepared first (no row needed).
    const Column& Described(int index) {
        EnsurePrepared();
        if (index < 0 || std::size_t(index) >= columns.size()) throw std::out_of_range("Statement: column index");
        return columns[std::size_t(index)];
    }

    // Reading a value needs a current row, so it is valid after a Fetch that returned true or
    // after an Execute that produced a row.
    const Column& Col(int index) const {
        if (!rowValid) throw std::logic_error("Statement: no current row");
        if (index < 0 || std::size_t(index) >= columns.size()) throw std::out_of_range("Statement: column index");
        return columns[std::size_t(index)];
    }

    // Column names are compared in upper case. With duplicate aliases the first match wins, and -1
    // means the name was not found.
    int IndexOf(std::string_view name) const {
        std::string n = Upper(name);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == n) return int(i);
        return -1;
    }

    int NamedIndex(std::string_view name) const {
        int i = IndexOf(name);
        if (i < 0) throw std::invalid_argument("列 " + std::string(name) + " が検索結果にありません。");
        return i;
    }

    const unsigned char* Data(const Column& c) const { return &row[c.offset]; }

    // The indicator is copied out with memcpy because of alignment. Any nonzero value means NULL.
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
        // A boolean counts as an exact number with value 0 or 1, which lets AsInt and AsAmount
        // read it.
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
            // A CHAR value is returned at its full declared byte length, including any padding
            // stored in the buffer.
            case SQL_TEXT: return std::string(reinterpret_cast<const char*>(Data(c)), c.length);
            case SQL_VARYING: {
                unsigned short len = Raw<unsigned short>(c);
                return std::string(reinterpret_cast<const char*>(Data(c)) + sizeof len, len);
            }
            // The blob was already read by LoadRowBlobs for this row.
            case SQL_BLOB: return blobs[index];
            default: return {};
        }
    }

    bool IsText(const Column& c) const { return c.type == SQL_TEXT || c.type == SQL_VARYING || c.type == SQL_BLOB; }

    // The checks run in order: NULL gives an empty string, then text, boolean ("TRUE" or "FALSE"),
    // exact numbers at the column's scale, floats, and dates and times. Any other type throws.
    std::string AsString(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        if (IsText(c)) return Text(c, std::size_t(index));
        std::int64_t v;
        if (c.type == SQL_BOOLEAN) return Raw<unsigned char>(c) ? "TRUE" : "FALSE";
        if (Exact(c, v)) return DecimalText(v, c.scale);
        switch (c.type) {
            case SQL_FLOAT:
            case SQL_DOUBLE: {
                char buf[32];
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AsDouble(index));
                // If to_chars fails, end is replaced by buf, which gives an empty string.
                return std::string(buf, ec == std::errc() ? end : buf);
            }
            case SQL_TYPE_DATE: return DateText(DateOf(Raw<ISC_DATE>(c)));
            case SQL_TYPE_TIME: return TimeText(Raw<ISC_TIME>(c));
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts = Raw<ISC_TIMESTAMP>(c);
                return DateText(DateOf(ts.timestamp_date)) + " " + TimeText(ts.timestamp_time);
            }
            default: throw std::invalid_argument("列 " + c.name + " を文字として読めません。");
        }
    }

    // NULL reads as 0. Floats are rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3,
    // and text is parsed.
    std::int64_t AsInt(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return 0;
        std::int64_t v;
        if (Exact(c, v)) return ToInteger(v, c.scale);
        if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE) {
            double d = std::round(AsDouble(index));
            // The bound sits just under 2^63 (about 9.223e18), so the cast stays defined. Written
            // as !(x < bound), it also rejects NaN.
            if (!(std::fabs(d) < 9.2e18)) throw std::overflow_error("列 " + c.name + " の値が扱える範囲を超えています。");
            return static_cast<std::int64_t>(d);
        }
        if (IsText(c)) return IntOfText(Text(c, std::size_t(index)));
        throw std::invalid_argument("列 " + c.name + " を数値として読めません。");
    }

    double AsDouble(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return 0;
        if (c.type == SQL_FLOAT) return Raw<float>(c);
        if (c.type == SQL_DOUBLE) return Raw<double>(c);
        std::int64_t v;
        // The exact value is scaled by its power of ten: 12345 with scale -2 gives 123.45, within
        // double precision.
        if (Exact(c, v)) return double(v) * std::pow(10.0, c.scale);
        if (IsText(c)) return DoubleOfText(Text(c, std::size_t(index)));
        throw std::invalid_argument("列 " + c.name + " を数値として読めません。");
    }

    core::Amount AsAmount(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        std::int64_t v;
        if (Exact(c, v)) return core::Amount::FromUnits(ToUnits(v, c.scale));
        if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE) {
            // The float is turned into units by multiplying by kScale and rounding. The same range
            // and NaN guard as in AsInt applies before the cast.
            double d = std::round(AsDouble(index) * double(core::Amount::kScale));
            if (!(std::fabs(d) < 9.2e18)) throw std::overflow_error("列 " + c.name + " の金額が扱える範囲（±922兆円）を超えています。");
            return core::Amount::FromUnits(static_cast<std::int64_t>(d));
        }
        if (IsText(c)) return core::Amount::FromUnits(UnitsOfText(Text(c, std::size_t(index))));
        throw std::invalid_argument("列 " + c.name + " を金額として読めません。");
    }

    core::Date AsDate(int index) const {
        const Column& c = Col(index);
        if (Null(index)) return {};
        if (c.type == SQL_TYPE_DATE) return DateOf(Raw<ISC_DATE>(c));
        // A timestamp gives its date part only, and the time of day is dropped.
        if (c.type == SQL_TIMESTAMP) return DateOf(Raw<ISC_TIMESTAMP>(c).timestamp_date);
        throw std::invalid_argument("列 " + c.name + " を日付として読めません。");
    }
};

// Outside a transaction, preparing is left to the first call that needs it.
Statement::Statement(Transaction& transaction, std::string_view sql)
    : impl_(std::make_unique<Impl>(transaction, sql)) {
    // Prepared now when possible, so that a mistake in the text shows where
    // the statement is made.
    if (transaction.InTransaction()) impl_->EnsurePrepared();
}

Statement::~Statement() = default;

// Each setter returns the statement, so calls can be chained.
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

void Statement::Prepare() { impl_->EnsurePrepared(); }
void Statement::Execute() { impl_->Run(); }
bool Statement::Fetch() { return impl_->Fetch(); }
void Statement::Close() { impl_->CloseCursor(); }
std::uint64_t Statement::RowsAffected() const { return impl_->Affected(); }

// The const accessors cast away constness so they can prepare on demand. Preparing changes only
// the cached description, not the values or the current row.
int Statement::FieldCount() const {
    const_cast<Impl&>(*impl_).EnsurePrepared();
    return int(impl_->columns.size());
}
std::string Statement::FieldName(int index) const { return const_cast<Impl&>(*impl_).Described(index).name; }
Statement::FieldKind Statement::Kind(int index) const {
    const Column& c = const_cast<Impl&>(*impl_).Described(index);
    if (impl_->IsText(c)) return FieldKind::Text;
    switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        // Booleans are reported as exact numbers, matching Exact.
        case SQL_BOOLEAN: return FieldKind::Exact;
        default: return FieldKind::Other;
    }
}
int Statement::Scale(int index) const { return const_cast<Impl&>(*impl_).Described(index).scale; }
// Returns -1 for an unknown name, unlike the accessors by name, which throw.
int Statement::FieldIndex(std::string_view name) const {
    const_cast<Impl&>(*impl_).EnsurePrepared();
    return impl_->IndexOf(name);
}

// The accessors by name resolve the index first, so an unknown column throws before the current
// row is checked.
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

}  // namespace zr::db
