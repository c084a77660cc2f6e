/*
 * Watch sleeps on changed_ until RequestStop or the deadline set by SetTimeLimit, puts a timeout
 * to the run once that deadline passes, then waits the grace for the destructor to set ended_ and
 * calls giveUp if it has not. Every flag is shared under mutex_.
 */
#include "export/run_watchdog.h"

#include "export/export_runner.h"

namespace zr::exporter {

// thread_ is declared last, so Watch starts only once the other members are set.
TRunWatchdog::TRunWatchdog(std::chrono::milliseconds grace, std::function<void()> giveUp)
    : grace_(grace), giveUp_(std::move(giveUp)), thread_([this] { Watch(); }) {}

TRunWatchdog::~TRunWatchdog() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TRunWatchdog::SetTimeLimit(int seconds) {
    {
        std::lock_guard lock(mutex_);
        seconds_ = seconds;
        if (seconds > 0) deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        else deadline_.reset();
    }
    changed_.notify_all();
}

void TRunWatchdog::RequestStop() {
    TExportRunner::RequestCancel();
    {
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
    }
    changed_.notify_all();
}

void TRunWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!ended_ && !stopAsked_) {
        if (!deadline_) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, *deadline_) == std::cv_status::timeout && !ended_ && !stopAsked_ &&
                   deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
            // Reached only when the wait timed out and the deadline, possibly moved meanwhile, has
            // truly passed.
            TExportRunner::RequestTimeOut(seconds_);
            stopAsked_ = true;
        }
    }
    // The run was asked to stop: it has the grace to end in order.
    if (changed_.wait_for(lock, grace_, [this] { return ended_; })) return;
    // Unlocked so that giveUp never runs while holding mutex_.
    lock.unlock();
    giveUp_();
}

}  // namespace zr::exporter
