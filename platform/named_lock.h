#pragma once

#include <string>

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
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace zr::platform
