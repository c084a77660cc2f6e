#pragma once
// The settlement trial balance read ahead: its total names and the rows of
// the settlement procedure, in one snapshot. The procedure behind it does the
// one long piece of server work of an export (about a second on a large
// journal); on a server the statement's other readings are a few dozen round
// trips, which wait for nothing but the network. Reading the balance on a
// connection of its own, in the background, lets the two overlap.
//
// ReadTrialBalance takes the rows only for the same data-set connection,
// tax treatment and previous-year flag; anything else (another data set, a
// reconnection, another treatment, a failed reading ahead) is dropped and
// the procedure runs as it always does, so the figures never depend on
// whether the reading ahead was used. It never shows a message: a failure
// shows when the procedure runs again on the data module's connection.

#include <future>
#include <memory>
#include <optional>

#include "db/firebird.h"
#include "ledger/trial_balance.h"

namespace zr::ledger {

// The settlement reading's total names and procedure call; ZENTAX is 1 with
// the previous year's figures (zenFlag > 0), -1 without.
inline constexpr const char* kTotalNamesSql = "SELECT * FROM ACCTOTALNAME ORDER BY KGROUP ";
inline constexpr const char* kSettlementBalanceSql = "SELECT * FROM SP_SISANHYO_KESSAN( :TAX , :ZENTAX ) ";
inline int SettlementZenTax(int zenFlag) { return zenFlag > 0 ? 1 : -1; }

namespace detail {
struct TPrefetchState;
}  // namespace detail

// One run's reading ahead of the settlement trial balance, owned by the run
// (the export runner) and handed to the statement store that takes its rows.
// Its readings go on in threads of their own; each method may be called from
// any thread.
class TSettlementPrefetch {
public:
    TSettlementPrefetch();
    // Stops a reading still running (Stop). A worker whose connection hangs
    // keeps what it shares with this object until it ends, and its rows are
    // dropped.
    ~TSettlementPrefetch();
    TSettlementPrefetch(const TSettlementPrefetch&) = delete;
    TSettlementPrefetch& operator=(const TSettlementPrefetch&) = delete;

    // Makes the reading ahead's own connection to the data set that the data
    // module is about to connect (params as DataSetParams gives them) and
    // prepares its statements while the program goes on, so that the
    // procedure can begin the moment the operator's right to the data set
    // and the tax treatment are known: on a server the connection and the
    // preparing are round trips that need not wait for anything. Nothing of
    // the data set is read until Start gives the go; a connection given no
    // go within half a minute is let go. Nothing when such a connection is
    // made or being made already. With after, the connection is made once
    // after is ready (the data module's own connection made ahead: a server
    // opening a database for two attachments at once can hold one of them up
    // for a second).
    void Attach(const db::ConnectParams& params, std::shared_future<void> after = {});

    // Waits until the connection made ahead stands (or failed), at most five
    // seconds. The data module attaches after it: a server opening a
    // database for two attachments at once can hold one of them up for a
    // second.
    void WaitAttached() noexcept;

    // Starts reading the settlement trial balance of the data module's
    // connected data set (on the connection made ahead for it, when there is
    // one); nothing when no data set is connected or the same reading is
    // already under way or done and not yet taken. Called only once the
    // operator may use the data set.
    void Start(int taxMode, int zenFlag);

    // Stops a reading ahead still running (the server is asked to cancel it)
    // and waits for its connection to end, at most five seconds: a
    // connection that hangs is left to its thread, whose rows are dropped.
    // Called before the data set is let go.
    void Stop() noexcept;

    // The rows read ahead for the data module's current connection and these
    // arguments, waiting for them when still being read; none when there are
    // none for them (or the reading ahead failed). Each reading is taken
    // once.
    std::optional<TSettlementRows> Take(int taxMode, int zenFlag);

private:
    // Shared with the workers, which may outlive this object.
    std::shared_ptr<detail::TPrefetchState> state_;
};

}  // namespace zr::ledger
