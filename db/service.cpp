// ValidateDatabase: a full validation through the services manager.

#include "db/firebird.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/detail.h"

namespace zr::db {

using namespace detail;

std::vector<std::string> ValidateDatabase(const std::string& host, const std::string& path, const std::string& user,
                                          const std::string& password) {
    std::string service = host.empty() ? "service_mgr" : host + ":service_mgr";
    Xpb attach(IXpbBuilder::SPB_ATTACH);
    // The database's file name is UTF-8, as for an attachment.
    attach.Tag(isc_spb_utf8_filename);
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
            for (int wait = 0; wait < 300; ++wait) {
                unsigned char buf[64] = {};
                Status qs;
                svc->query(&qs, 0, nullptr, sizeof running, running, sizeof buf, buf);
                if (qs.Failed()) {
                    // The service's status grows as it goes and is reported
                    // whole again; a different one is added to the first.
                    FbError more = ErrorOf((&qs)->getErrors());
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
                if (buf[0] != isc_info_svc_running || (buf[1] | buf[2] | buf[3] | buf[4]) == 0) break;
                usleep(100000);
            }
            throw failure;
        }

        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(16384);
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
                    unsigned len = unsigned(p[0]) | unsigned(p[1]) << 8;
                    p += 2;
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
        detach();
        throw;
    }
    detach();
    return lines;
}

}  // namespace zr::db
