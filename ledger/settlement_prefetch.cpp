#include "ledger/settlement_prefetch.h"

#include <condition_variable>
#include <exception>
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

namespace {

// Which reading: the connection it belongs to and the procedure's arguments.
struct Key {
    std::string database;
    std::string user;
    unsigned connection = 0;
    int tax = 0;
    int zenTax = 0;
    bool operator==(const Key&) const = default;
};

std::optional<Key> CurrentKey(int taxMode, int zenFlag) {
    if (!dataset::HasDataModule()) return std::nullopt;
    const db::Attachment& dat = dataset::DM().IBDatabaseDAT;
    if (!dat.Connected()) return std::nullopt;
    return Key{dat.Params().Database, dat.Params().User, dat.ConnectionCount(), taxMode, SettlementZenTax(zenFlag)};
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The procedure's rows as the statement gave them. Every cell keeps its text
// and, where the statement could give them, its integer and amount, so that
// each reads exactly as it would from the statement (a reading the
// statement refuses is refused with its error).
class TFetchedRecords : public TRecordSource {
public:
    void ReadAll(db::Statement& q) {
        while (q.Fetch()) {
            if (names_.empty())
                for (int i = 0; i < q.FieldCount(); ++i) names_.push_back(Upper(q.FieldName(i)));
            std::vector<Cell> row(names_.size());
            for (int i = 0; i < int(row.size()); ++i) {
                Cell& c = row[std::size_t(i)];
                c.text = q.AsString(i);
                try {
                    c.integer = q.AsInt(i);
                } catch (const std::exception& e) {
                    c.integerError = e.what();
                }
                try {
                    c.amount = q.AsAmount(i);
                } catch (const std::exception& e) {
                    c.amountError = e.what();
                }
            }
            rows_.push_back(std::move(row));
        }
    }

    bool Next() override { return ++pos_ < rows_.size(); }
    bool Has(std::string_view column) const override { return Index(column) >= 0; }
    std::string Text(std::string_view column) const override {
        const int i = Index(column);
        return i < 0 ? std::string() : TrimRight(At(i).text);
    }
    std::int64_t Int(std::string_view column) const override {
        const int i = Index(column);
        if (i < 0) return 0;
        const Cell& c = At(i);
        if (!c.integer) throw std::invalid_argument(c.integerError);
        return *c.integer;
    }
    core::Amount Money(std::string_view column) const override {
        const int i = Index(column);
        if (i < 0) return {};
        const Cell& c = At(i);
        if (!c.amount) throw std::invalid_argument(c.amountError);
        return *c.amount;
    }

private:
    struct Cell {
        std::string text;
        std::optional<std::int64_t> integer;
        std::optional<core::Amount> amount;
        std::string integerError, amountError;
    };

    int Index(std::string_view column) const {
        const std::string u = Upper(column);
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == u) return int(i);
        return -1;
    }
    const Cell& At(int i) const {
        if (pos_ >= rows_.size()) throw std::logic_error("no current record");
        return rows_[pos_][std::size_t(i)];
    }

    std::vector<std::string> names_;
    std::vector<std::vector<Cell>> rows_;
    std::size_t pos_ = std::size_t(-1);
};

// The one reading ahead of the process.
struct Prefetch {
    std::mutex mutex;
    std::condition_variable finished;
    std::thread worker;
    Key key;
    bool started = false;    // a reading was started and not yet taken or stopped
    bool done = false;       // its worker has finished
    bool cancelled = false;  // stopped: the worker drops what it read
    db::Attachment* running = nullptr;  // the worker's connection while it reads
    std::optional<TSettlementRows> rows;  // what it read, when it succeeded
};

// Never destroyed: a worker still running when the program ends must not
// meet a destroyed state (the export runner stops it before that).
Prefetch& State() {
    static Prefetch* state = new Prefetch;
    return *state;
}

void Read(Key key, db::ConnectParams params) {
    Prefetch& s = State();
    std::optional<TSettlementRows> rows;
    db::Attachment att;
    try {
        att.Connect(params);
        bool go = false;
        {
            std::lock_guard lock(s.mutex);
            go = !s.cancelled;
            if (go) s.running = &att;
        }
        if (go) {
            db::Transaction tr(att, db::Transaction::Kind::Concurrency);
            tr.Start();
            auto names = std::make_unique<TFetchedRecords>();
            auto balances = std::make_unique<TFetchedRecords>();
            {
                db::Statement q(tr, kTotalNamesSql);
                names->ReadAll(q);
            }
            {
                db::Statement q(tr, kSettlementBalanceSql);
                q.Set("TAX", key.tax).Set("ZENTAX", key.zenTax);
                balances->ReadAll(q);
            }
            tr.Commit();
            rows = TSettlementRows{std::move(names), std::move(balances)};
        }
    } catch (...) {
        // Dropped: the procedure runs again where the rows are wanted and
        // reports its failure there.
        rows.reset();
    }
    {
        // No cancel may reach the connection once it is being let go.
        std::lock_guard lock(s.mutex);
        s.running = nullptr;
    }
    att.Disconnect();
    std::lock_guard lock(s.mutex);
    if (!s.cancelled) s.rows = std::move(rows);
    s.done = true;
    s.finished.notify_all();
}

}  // namespace

void StartSettlementPrefetch(int taxMode, int zenFlag) {
    const std::optional<Key> key = CurrentKey(taxMode, zenFlag);
    if (!key) return;
    Prefetch& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.started && s.key == *key) return;
    }
    StopSettlementPrefetch();
    std::lock_guard lock(s.mutex);
    s.key = *key;
    s.done = false;
    s.cancelled = false;
    s.rows.reset();
    try {
        s.worker = std::thread(Read, *key, dataset::DM().IBDatabaseDAT.Params());
        s.started = true;
    } catch (const std::exception&) {
        // No thread to be had: the balance is read where it is wanted.
    }
}

void StopSettlementPrefetch() noexcept {
    Prefetch& s = State();
    {
        std::lock_guard lock(s.mutex);
        s.cancelled = true;
        if (s.running) s.running->CancelRequest();
    }
    if (s.worker.joinable()) s.worker.join();
    std::lock_guard lock(s.mutex);
    s.started = false;
    s.rows.reset();
}

std::optional<TSettlementRows> TakeSettlementPrefetch(int taxMode, int zenFlag) {
    const std::optional<Key> key = CurrentKey(taxMode, zenFlag);
    Prefetch& s = State();
    std::unique_lock lock(s.mutex);
    if (!s.started) return std::nullopt;
    if (!key || !(s.key == *key)) {
        lock.unlock();
        StopSettlementPrefetch();
        return std::nullopt;
    }
    s.finished.wait(lock, [&] { return s.done; });
    std::optional<TSettlementRows> rows = std::move(s.rows);
    s.rows.reset();
    s.started = false;
    lock.unlock();
    if (s.worker.joinable()) s.worker.join();
    return rows;
}

}  // namespace zr::ledger
