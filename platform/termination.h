#pragma once

#include <functional>
#include <thread>

namespace zr::platform {

// Blocks the requests to end the process (SIGTERM, SIGINT, SIGHUP) in the
// calling thread, and so in every thread started from it afterwards: no
// signal handler runs for them, neither ours nor one a library installs
// later (the database engine installs its own, which shuts its connections
// down under the running program). Call first in main, before any thread.
void BlockTerminationRequests();

// Waits for the blocked requests on a thread of its own and calls onRequest
// with the signal number for each, as an ordinary call on that thread (not
// in a signal handler). Blocks the requests in the calling thread first.
// Should the system refuse the watch, the requests are let through again
// and end the process the ordinary way.
class TerminationWatch {
public:
    explicit TerminationWatch(std::function<void(int)> onRequest);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

// Ends the process at once with the status, from any thread, without
// waiting for the work in progress and without running destructors: for a
// run given up because it no longer answers (the client library keeps a
// thread waiting on a server that stopped answering, and would keep the
// orderly end waiting too). The file writes are abandoned first
// (AbandonWrites), so no temporary file stays and nothing is put in place
// afterwards; the standard streams are flushed.
[[noreturn]] void EndProcessNow(int status) noexcept;

}  // namespace zr::platform
