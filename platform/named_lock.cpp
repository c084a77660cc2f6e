#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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

void NamedLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace zr::platform
