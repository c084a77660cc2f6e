#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace zr::exporter {

// How long a run asked to stop may take to let its connections go in order
// before it is given up: short enough that a termination request or the
// cancel button ends it within two seconds even when the server answers
// nothing.
inline constexpr std::chrono::milliseconds kStopGrace{1000};

// Bounds a headless run that may otherwise wait without end on a server that
// stopped answering (a host gone, a dropped VPN). A stop, asked by a
// termination request or by the run's time running out, is first put to the
// run (TExportRunner::RequestCancel, RequestTimeOut), which then ends at its
// next step and lets the data set and the log-on go in order. A run still
// going after the grace is waiting on something that does not answer: giveUp
// is called on the watchdog's own thread and must end the process
// (platform::EndProcessNow) without waiting for the run.
class TRunWatchdog {
public:
    TRunWatchdog(std::chrono::milliseconds grace, std::function<void()> giveUp);
    // The run has ended: nothing is given up any more.
    ~TRunWatchdog();
    TRunWatchdog(const TRunWatchdog&) = delete;
    TRunWatchdog& operator=(const TRunWatchdog&) = delete;

    // The run may take this many seconds from now (0: no limit).
    void SetTimeLimit(int seconds);
    // A termination request; any thread, but not a signal handler.
    void RequestStop();

private:
    void Watch();

    const std::chrono::milliseconds grace_;
    const std::function<void()> giveUp_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    int seconds_ = 0;
    bool stopAsked_ = false;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace zr::exporter
