#pragma once

// Internal to the db layer: what the files of the Firebird wrapper share (the
// client library's entry points, status and parameter-block helpers, value
// conversions, blob transfer, and the implementations of Attachment and
// Transaction that a statement works through). Users of the layer include
// db/firebird.h instead.

#include <firebird/Interface.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "db/firebird.h"

namespace zr::db {
namespace detail {

using namespace Firebird;

// SQL dialect 3, for every attachment and statement.
constexpr unsigned kDialect = 3;

// The client library's master interface, got once per process (client.cpp);
// the first call prepares the embedded engine's lock folder.
IMaster* Master();
// The dispatcher chooses the server (host:path) or the embedded engine
// (plain path) by the providers of firebird.conf. Kept for the process.
IProvider* Dispatcher();

// The FbError of a status vector (errors.cpp).
FbError ErrorOf(const intptr_t* vector);

// A status object of the client library, checked after each call.
class Status {
public:
    Status() : raw_(Master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    CheckStatusWrapper* operator&() { return &wrapper_; }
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
    explicit Xpb(unsigned kind) {
        Status st;
        builder_ = Master()->getUtilInterface()->getXpbBuilder(&st, kind, nullptr, 0);
        st.Check();
    }
    ~Xpb() { builder_->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;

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
    const unsigned char* Buffer() {
        Status st;
        const unsigned char* b = builder_->getBuffer(&st);
        st.Check();
        return b;
    }

private:
    template <class F>
    Xpb& Do(F f) {
        Status st;
        f(&st);
        st.Check();
        return *this;
    }
    IXpbBuilder* builder_ = nullptr;
};

inline void Release(IReferenceCounted* p) noexcept {
    if (p) p->release();
}

// Holds one reference of a reference-counted interface.
template <class T>
class Ref {
public:
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { Release(p_); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_;
};

// Names compared case-insensitively: parameters and columns.
inline std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Conversions between the values Firebird delivers and the program's (values.cpp).

core::Date DateOf(ISC_DATE d);
ISC_DATE FirebirdDate(core::Date d);
// value × 10^scale with the result counted in 10^-4 units: exact, or rounded
// half away from zero when the value has more than four decimals.
std::int64_t ToUnits(std::int64_t value, int scale);
// value × 10^scale as a whole number, rounded half away from zero.
std::int64_t ToInteger(std::int64_t value, int scale);
// value × 10^scale in plain decimal ("-12.5").
std::string DecimalText(std::int64_t value, int scale);
// A decimal text ("-12.5") as a count of 10^-4 units, rounded half away from
// zero beyond four decimals.
std::int64_t UnitsOfText(std::string_view text);
std::int64_t IntOfText(std::string_view text);
// Independent of the process locale (the GUI sets the user's).
double DoubleOfText(std::string_view text);
// "YYYY-MM-DD".
std::string DateText(core::Date d);
// "HH:MM:SS".
std::string TimeText(ISC_TIME t);

// Text blobs (blob.cpp): the contents of a blob, and a new blob holding the text.
std::string ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id);
ISC_QUAD WriteBlob(IAttachment* att, ITransaction* tra, const std::string& text);

}  // namespace detail

// A transaction belongs to its attachment's list, so that disconnecting ends
// it; a statement runs on its handle and on the attachment's connection.
struct Transaction::Impl {
    Attachment::Impl* home = nullptr;
    Firebird::ITransaction* tra = nullptr;

    void Rollback() noexcept {
        if (!tra) return;
        detail::Status st;
        tra->rollback(&st);
        // A transaction whose connection was lost cannot be rolled back; the
        // server ends it when the connection goes. The handle is let go either way.
        if (st.Failed()) tra->release();
        tra = nullptr;
    }
};

// The statements of one connection that were prepared and are no longer in
// use, by their text: a statement made again with the same text takes one of
// them instead of being prepared again, which on a server is a round trip.
// A connection has its own (a new one with each Connect); a statement keeps
// a weak reference, so that one outliving its connection frees its handle
// instead. Before a statement that changes the metadata (DDL) runs, the
// cache is emptied: a prepared statement holds its tables in use.
struct StatementCache {
    static constexpr std::size_t kLimit = 256;
    std::unordered_multimap<std::string, Firebird::IStatement*> idle;

    ~StatementCache() { Clear(); }

    // The handle of an idle statement with the text, or null.
    Firebird::IStatement* Take(const std::string& sql) {
        auto it = idle.find(sql);
        if (it == idle.end()) return nullptr;
        Firebird::IStatement* s = it->second;
        idle.erase(it);
        return s;
    }
    // Keeps the handle for the next statement of that text (freed instead
    // when the cache is full).
    void Put(const std::string& sql, Firebird::IStatement* s) noexcept;
    // Frees every idle handle. A free is sent to the server with the next
    // request, so this costs no round trip.
    void Clear() noexcept;
};

struct Attachment::Impl {
    Firebird::IAttachment* att = nullptr;
    std::shared_ptr<StatementCache> statements;
    // Counts the connections made, so that a statement prepared on an earlier
    // one is prepared again.
    unsigned generation = 0;
    std::vector<Transaction::Impl*> transactions;

    void EndTransactions() noexcept {
        for (Transaction::Impl* t : transactions) t->Rollback();
    }
};

}  // namespace zr::db
