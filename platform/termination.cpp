#include "platform/termination.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace zr::platform {

namespace {

sigset_t TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
    return set;
}

}  // namespace

void BlockTerminationRequests() {
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatch::TerminationWatch(std::function<void(int)> onRequest) {
    BlockTerminationRequests();
    const sigset_t set = TerminationSignals();
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) {
        // Without a watch the requests end the process the ordinary way
        // rather than waiting unseen.
        if (signalFd_ >= 0) close(signalFd_);
        if (stopFd_ >= 0) close(stopFd_);
        signalFd_ = stopFd_ = -1;
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    thread_ = std::thread([this, onRequest = std::move(onRequest)] {
        for (;;) {
            pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            signalfd_siginfo info {};
            if (read(signalFd_, &info, sizeof info) == ssize_t(sizeof info) && onRequest) onRequest(int(info.ssi_signo));
        }
    });
}

TerminationWatch::~TerminationWatch() {
    // The requests stay blocked: one that comes after the watch ends waits
    // for the process to end rather than cutting it short.
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    thread_.join();
    close(signalFd_);
    close(stopFd_);
}

void EndProcessNow(int status) noexcept {
    AbandonWrites();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace zr::platform
