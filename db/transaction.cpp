// Transaction: started, committed or rolled back on its attachment.

#include "db/firebird.h"

#include <stdexcept>

#include "db/detail.h"

namespace zr::db {

using namespace detail;

// Registers this transaction's Impl in its attachment's list, so the attachment side can reach it;
// the destructor takes it out again only while home is still set.
Transaction::Transaction(Attachment& attachment, Kind kind)
    : attachment_(attachment), kind_(kind), impl_(std::make_unique<Impl>()) {
    impl_->home = attachment.impl();
    impl_->home->transactions.push_back(impl_.get());
}

Transaction::~Transaction() {
    // Rolls back before unregistering, so a transaction that is still active when destroyed is
    // never committed implicitly.
    impl_->Rollback();
    if (impl_->home) std::erase(impl_->home->transactions, impl_.get());
}

void Transaction::Start() {
    if (impl_->tra) throw std::logic_error("Transaction::Start: already active");
    if (!impl_->home || !impl_->home->att) throw std::logic_error("Transaction::Start: database not connected");
    // Transaction parameter buffer: read committed with record versions, or concurrency (snapshot)
    // otherwise; nowait makes a lock conflict fail at once rather than wait.
    Xpb tpb(IXpbBuilder::TPB);
    if (kind_ == Kind::ReadCommitted) {
        tpb.Tag(isc_tpb_read_committed).Tag(isc_tpb_rec_version);
    } else {
        tpb.Tag(isc_tpb_concurrency);
    }
    tpb.Tag(isc_tpb_nowait).Tag(isc_tpb_write);
    Status st;
    ITransaction* tra = impl_->home->att->startTransaction(&st, tpb.Length(), tpb.Buffer());
    st.Check();
    // Stored only after Check succeeds, so a failed start leaves the transaction inactive and
    // Start may be called again.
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

}  // namespace zr::db
