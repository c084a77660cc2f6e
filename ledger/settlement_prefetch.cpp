#include "ledger/settlement_prefetch.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dataset/data_module.h"
#include "db/firebird.h"

namespace zr::ledger {

namespace detail {

// What a reading ahead shares with its workers. Each reading has a
// generation; a reading stopped or replaced keeps running until its
// connection lets it go (a cancelled procedure, a lost connection), but what
// it read is dropped.
struct TPrefetchState {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned generation = 0;  // of the current reading
    // Which reading: the connection it belongs to and the procedure's
    // arguments.
    struct Key {
        std::string database;
        std::string user;
        unsigned connection = 0;
        int tax = 0;
        int zenTax = 0;
        bool operator==(const Key&) const = default;
        bool SameDataSet(const Key& other) const { return database == other.database && user == other.user; }
    } key;
    // The current reading's connection was made ahead and waits for its go
    // (its key names the database and user; the go completes it).
    bool ahead = false;
    bool attaching = false;  // the current reading's connection is being made
    bool started = false;  // the current reading has its go (key) and was not yet taken or stopped
    bool done = false;     // the current reading has finished
    int alive = 0;         // workers not yet finished, current or not
    db::Attachment* running = nullptr;    // the current worker's connection while it reads
    std::optional<TSettlementRows> rows;  // what the current reading read, when it succeeded
};

}  // namespace detail

namespace {

using State = detail::TPrefetchState;
using Key = State::Key;

std::optional<Key> CurrentKey(int taxMode, int zenFlag) {
    if (!dataset::HasDataModule()) return std::nullopt;
    const db::Attachment& dat = dataset::DM().IBDatabaseDAT;
    if (!dat.Connected()) return std::nullopt;
    return Key{dat.Params().Database, dat.Params().User, dat.ConnectionCount(), taxMode, SettlementZenTax(zenFlag)};
}

// A result set read to its end and held as the readers see the statement:
// text without its blank padding, integers, and amounts of the scaled
// numbers (NULL as "", 0 or nothing).
std::unique_ptr<TMemoryRecords> ReadAll(db::Statement& q) {
    enum class Read { Text, Integer, Amount };
    struct Column {
        std::string name;
        Read read;
    };
    std::vector<Column> columns;
    for (int i = 0; i < q.FieldCount(); ++i) {
        const bool exact = q.Kind(i) == db::Statement::FieldKind::Exact;
        columns.push_back({q.FieldName(i), !exact ? Read::Text : q.Scale(i) == 0 ? Read::Integer : Read::Amount});
    }
    auto records = std::make_unique<TMemoryRecords>();
    while (q.Fetch()) {
        TMemoryRecords::Record r;
        for (int i = 0; i < int(columns.size()); ++i) {
            TMemoryRecords::Value v;
            switch (columns[std::size_t(i)].read) {
                case Read::Integer: v = q.AsInt(i); break;
                case Read::Amount: v = q.AsAmount(i); break;
                case Read::Text: {
                    std::string text = q.AsString(i);
                    while (!text.empty() && text.back() == ' ') text.pop_back();
                    v = std::move(text);
                    break;
                }
            }
            r.emplace(columns[std::size_t(i)].name, std::move(v));
        }
        records->Add(std::move(r));
    }
    return records;
}

// How long stopping waits for a worker to end: a cancelled procedure ends at
// once; a connection that hangs is left to its worker.
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kCancelRepeat = std::chrono::milliseconds(100);
// How long a connection made ahead waits for its go.
constexpr auto kGoWait = std::chrono::seconds(30);

struct Stopped {};

// A worker holds the state it shares with its reading ahead: it may outlive
// the reading ahead's owner.
void Read(std::shared_ptr<State> shared, unsigned generation, db::ConnectParams params,
          std::shared_future<void> after) {
    State& s = *shared;
    bool told = false;
    db::Attachment att;
    // Hands the outcome over, at most once: the rows as soon as they are
    // read, so that the commit and the detach that follow do not keep the
    // statement waiting. From then on no cancel may reach the connection.
    const auto tell = [&](std::optional<TSettlementRows> rows) {
        std::lock_guard lock(s.mutex);
        if (s.running == &att) s.running = nullptr;
        if (generation == s.generation) {
            s.rows = std::move(rows);
            s.done = true;
        }
        told = true;
        s.changed.notify_all();
    };
    // The data module attaches only once this attachment is made.
    const auto attachEnded = [&] {
        std::lock_guard lock(s.mutex);
        if (generation == s.generation) s.attaching = false;
        s.changed.notify_all();
    };
    try {
        try {
            if (after.valid()) after.wait();
            att.Connect(params);
        } catch (...) {
            attachEnded();
            throw;
        }
        attachEnded();
        {
            std::lock_guard lock(s.mutex);
            if (generation != s.generation) throw Stopped{};
            s.running = &att;
        }
        // The snapshot begins here (statements are prepared within a
        // transaction), a moment before the go for a connection made ahead.
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement names(tr, kTotalNamesSql), balances(tr, kSettlementBalanceSql);
        names.Prepare();
        balances.Prepare();
        Key key;
        {
            // Nothing of the data set is read before the go, which comes once
            // the operator may use it.
            std::unique_lock lock(s.mutex);
            const bool go = s.changed.wait_for(lock, kGoWait, [&] { return generation != s.generation || s.started; });
            if (!go || generation != s.generation) throw Stopped{};
            key = s.key;
        }
        std::unique_ptr<TMemoryRecords> nameRows = ReadAll(names);
        {
            // Not begun once stopped: a cancel reaches only a request that
            // is running.
            std::lock_guard lock(s.mutex);
            if (generation != s.generation) throw Stopped{};
        }
        balances.Set("TAX", key.tax).Set("ZENTAX", key.zenTax);
        std::unique_ptr<TMemoryRecords> balanceRows = ReadAll(balances);
        tell(TSettlementRows{std::move(nameRows), std::move(balanceRows)});
        tr.Commit();
    } catch (...) {
        // Dropped: the procedure runs again where the rows are wanted and
        // reports its failure there.
    }
    if (!told) tell(std::nullopt);
    att.Disconnect();
    std::lock_guard lock(s.mutex);
    --s.alive;
    s.changed.notify_all();
}

// A worker for a new reading; the caller holds the lock and has stopped the
// one before.
void Launch(const std::shared_ptr<State>& shared, const db::ConnectParams& params,
            std::shared_future<void> after = {}) {
    State& s = *shared;
    ++s.generation;
    s.done = false;
    s.rows.reset();
    std::thread(Read, shared, s.generation, params, std::move(after)).detach();
    ++s.alive;
}

}  // namespace

TSettlementPrefetch::TSettlementPrefetch() : state_(std::make_shared<State>()) {}

TSettlementPrefetch::~TSettlementPrefetch() { Stop(); }

void TSettlementPrefetch::Attach(const db::ConnectParams& params, std::shared_future<void> after) {
    const Key key{params.Database, params.User};
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.ahead && !s.started && s.key.SameDataSet(key)) return;
    }
    Stop();
    std::lock_guard lock(s.mutex);
    try {
        s.key = key;
        Launch(state_, params, std::move(after));
        s.ahead = true;
        s.attaching = true;
    } catch (const std::exception&) {
        // No thread to be had: the balance is read where it is wanted.
    }
}

void TSettlementPrefetch::WaitAttached() noexcept {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, kStopWait, [&] { return !s.attaching; });
}

void TSettlementPrefetch::Start(int taxMode, int zenFlag) {
    const std::optional<Key> key = CurrentKey(taxMode, zenFlag);
    if (!key) return;
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.started && s.key == *key) return;
        if (s.ahead && !s.started && s.key.SameDataSet(*key)) {
            // The connection made ahead for this data set gets its go.
            s.key = *key;
            s.started = true;
            s.changed.notify_all();
            return;
        }
    }
    Stop();
    std::lock_guard lock(s.mutex);
    try {
        s.key = *key;
        Launch(state_, dataset::DM().IBDatabaseDAT.Params());
        s.started = true;
    } catch (const std::exception&) {
        // No thread to be had: the balance is read where it is wanted.
    }
}

void TSettlementPrefetch::Stop() noexcept {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    ++s.generation;
    s.ahead = false;
    s.attaching = false;
    s.started = false;
    s.done = false;
    s.rows.reset();
    // A connection made ahead stops waiting for its go.
    s.changed.notify_all();
    // The cancel is repeated while the worker lives: one that arrives just
    // before its request begins has nothing to cancel.
    const auto until = std::chrono::steady_clock::now() + kStopWait;
    while (s.alive > 0 && std::chrono::steady_clock::now() < until) {
        if (s.running) s.running->CancelRequest();
        s.changed.wait_for(lock, kCancelRepeat, [&] { return s.alive == 0; });
    }
}

std::optional<TSettlementRows> TSettlementPrefetch::Take(int taxMode, int zenFlag) {
    const std::optional<Key> key = CurrentKey(taxMode, zenFlag);
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.started) return std::nullopt;
    if (!key || !(s.key == *key)) {
        lock.unlock();
        Stop();
        return std::nullopt;
    }
    const unsigned generation = s.generation;
    s.changed.wait(lock, [&] { return s.done || s.generation != generation; });
    if (s.generation != generation) return std::nullopt;
    std::optional<TSettlementRows> rows = std::move(s.rows);
    s.rows.reset();
    s.started = false;
    s.ahead = false;
    s.done = false;
    return rows;
}

}  // namespace zr::ledger
