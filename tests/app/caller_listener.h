/*
 * Listens as a calling program would: binds a Unix datagram socket at the path the caller window
 * derives from a handle, so tests can read what the wizard hands off to that caller. Next waits
 * for one message; Received takes everything already queued without waiting.
 */
#pragma once
// A caller program of the wizard, listening on its hand-off socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/caller.h"

namespace zr::test {

class CallerListener {
public:
    explicit CallerListener(long long handle) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = platform::CallerWindow::SocketPath(handle).string();
        std::strcpy(addr.sun_path, path.c_str());
        // A failed bind is recorded as a non-fatal expectation, so construction still completes.
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~CallerListener() { close(fd_); }
    // Waits up to the given time for the next datagram.
    std::string Next(int timeoutMs) {
        char buf[256];
        // Polls every 10 ms, so 100 ms allows about ten tries; an empty string means nothing
        // arrived in time.
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) return std::string(buf, size_t(n));
            usleep(10000);
        }
        return {};
    }
    std::vector<std::string> Received() {
        std::vector<std::string> got;
        char buf[256];
        // Stops at the first non-blocking recv that finds nothing queued.
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.emplace_back(buf, size_t(n));
        return got;
    }

private:
    int fd_ = -1;
};

}  // namespace zr::test
