// Attachment: connecting to, creating and dropping a database.

#include "db/firebird.h"

#include <stdexcept>
#include <utility>

#include "db/detail.h"

namespace zr::db {

using namespace detail;

namespace {

void AddCredentials(Xpb& dpb, const ConnectParams& p) {
    // The file name is UTF-8, on this computer and on a server alike.
    dpb.Tag(isc_dpb_utf8_filename);
    if (!p.User.empty()) dpb.Str(isc_dpb_user_name, p.User);
    if (!p.Password.empty()) dpb.Str(isc_dpb_password, p.Password);
    if (!p.Charset.empty()) dpb.Str(isc_dpb_lc_ctype, p.Charset);
    dpb.Int(isc_dpb_sql_dialect, kDialect);
}

// A handle freed with the server told (deferred to the next request), or only
// let go when the connection is gone.
void FreeHandle(IStatement* s) noexcept {
    Status st;
    s->free(&st);
    if (st.Failed()) s->release();
}

}  // namespace

void StatementCache::Put(const std::string& sql, IStatement* s) noexcept {
    try {
        if (idle.size() < kLimit) {
            idle.emplace(sql, s);
            return;
        }
    } catch (...) {
        // No memory to keep the handle for reuse: it is freed like one the
        // full cache has no room for, and the next use prepares it anew.
    }
    FreeHandle(s);
}

void StatementCache::Clear() noexcept {
    for (auto& [sql, s] : idle) FreeHandle(s);
    idle.clear();
}

Attachment::Attachment() : impl_(std::make_unique<Impl>()) {}

Attachment::~Attachment() {
    Disconnect();
    for (Transaction::Impl* t : impl_->transactions) t->home = nullptr;
}

void Attachment::Connect(const ConnectParams& params) {
    if (impl_->att) throw std::logic_error("Attachment::Connect: already connected");
    Xpb dpb(IXpbBuilder::DPB);
    AddCredentials(dpb, params);
    Status st;
    IAttachment* att = Dispatcher()->attachDatabase(&st, params.Database.c_str(), dpb.Length(), dpb.Buffer());
    st.Check();
    impl_->att = att;
    impl_->statements = std::make_shared<StatementCache>();
    ++impl_->generation;
    params_ = params;
}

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
    impl_->statements = std::make_shared<StatementCache>();
    ++impl_->generation;
    params_ = params;
}

void Attachment::TakeOver(Attachment& other) {
    if (impl_->att) throw std::logic_error("Attachment::TakeOver: already connected");
    if (!other.impl_->att) throw std::logic_error("Attachment::TakeOver: nothing to take over");
    other.impl_->EndTransactions();
    other.impl_->statements.reset();
    impl_->att = std::exchange(other.impl_->att, nullptr);
    impl_->statements = std::make_shared<StatementCache>();
    ++impl_->generation;
    params_ = other.params_;
}

void Attachment::Disconnect() noexcept {
    if (!impl_->att) return;
    impl_->EndTransactions();
    impl_->statements.reset();  // the idle statements freed before the detach
    Status st;
    impl_->att->detach(&st);
    if (st.Failed()) impl_->att->release();
    impl_->att = nullptr;
}

void Attachment::CancelRequest() noexcept {
    if (!impl_->att) return;
    Status st;
    impl_->att->cancelOperation(&st, fb_cancel_raise);
}

void Attachment::DropDatabase() {
    if (!impl_->att) throw std::logic_error("Attachment::DropDatabase: not connected");
    impl_->EndTransactions();
    impl_->statements.reset();
    Status st;
    impl_->att->dropDatabase(&st);
    st.Check();
    impl_->att = nullptr;
}

bool Attachment::Connected() const { return impl_->att != nullptr; }

unsigned Attachment::ConnectionCount() const { return impl_->generation; }

}  // namespace zr::db
