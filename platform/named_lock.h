#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zr::platform {

// A process-wide named lock, the counterpart of a named mutex: an advisory lock
// (flock) on a file per name in RuntimeFolder(). The lock is released when the
// holder ends, however it ends.
class NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Whether another process holds the name; the probe lets the lock go at
    // once. Both throw std::runtime_error when the lock file cannot be opened.
    static bool IsHeld(const std::string& name);
    // Takes the name; false when another process holds it.
    bool Acquire(const std::string& name);
    // Takes the name together with other holders, waiting up to `wait` while
    // a process holds it alone; false when the wait ran out. Throws like
    // IsHeld when the lock file cannot be opened.
    bool AcquireShared(const std::string& name, std::chrono::milliseconds wait);
    // Whether this process is the last holder of the name it holds: the
    // lock becomes its own alone, without waiting. After false the name is
    // no longer held (the kernel lets a shared lock go before it tries the
    // sole one).
    bool TakeAlone();
    void Release();
    bool Held() const { return fd_ >= 0; }

    // A short note kept in the lock file for whoever takes the name after the
    // holders are gone (what they left behind); empty when none. Only while
    // the name is held.
    std::string Note() const;
    void SetNote(const std::string& note);
    // The names of the lock files of this program family that begin with
    // the prefix.
    static std::vector<std::string> NamesStartingWith(const std::string& prefix);

private:
    int fd_ = -1;
};

}  // namespace zr::platform
