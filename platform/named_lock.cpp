#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/folders.h"
#include "platform/system_errors.h"

namespace zr::platform {

namespace {

// The lock file of the name; std::runtime_error when it cannot be opened, so
// that a folder problem is not taken for a running program.
int OpenLockFile(const std::string& name) {
    const std::string path = (RuntimeFolder() / (name + ".lock")).string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("ロックファイル " + path + " を開けません（" + SystemErrorText(errno) + "）");
    return fd;
}

}  // namespace

NamedLock::~NamedLock() { Release(); }

bool NamedLock::IsHeld(const std::string& name) {
    int fd = OpenLockFile(name);
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // closing lets a probe's lock go at once
    return held;
}

bool NamedLock::Acquire(const std::string& name) {
    Release();
    int fd = OpenLockFile(name);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool NamedLock::AcquireShared(const std::string& name, std::chrono::milliseconds wait) {
    Release();
    const int fd = OpenLockFile(name);
    // Polled rather than waited for in the kernel, so that the wait has an end.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
            close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool NamedLock::TakeAlone() {
    if (fd_ < 0) return false;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    Release();
    return false;
}

std::string NamedLock::Note() const {
    std::string note;
    if (fd_ < 0) return note;
    char buf[512];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd_, buf, sizeof buf, at)) > 0; at += n) note.append(buf, size_t(n));
    return note;
}

void NamedLock::SetNote(const std::string& note) {
    if (fd_ < 0) return;
    // The note is short and one write; a holder that dies in between leaves
    // a shorter note, which its reader does not take for a whole one.
    if (ftruncate(fd_, 0) != 0) return;
    [[maybe_unused]] ssize_t n = pwrite(fd_, note.data(), note.size(), 0);
}

std::vector<std::string> NamedLock::NamesStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder(), ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > prefix.size() + 5 && file.starts_with(prefix) && file.ends_with(".lock"))
            names.push_back(file.substr(0, file.size() - 5));
    }
    return names;
}

void NamedLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace zr::platform
