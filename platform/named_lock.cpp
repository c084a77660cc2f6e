#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folders.h"

namespace zr::platform {

namespace {

int OpenLockFile(const std::string& name) {
    std::string path = (RuntimeFolder() / (name + ".lock")).string();
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

}  // namespace

NamedLock::~NamedLock() { Release(); }

bool NamedLock::IsHeld(const std::string& name) {
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // closing lets a probe's lock go at once
    return held;
}

bool NamedLock::Acquire(const std::string& name) {
    Release();
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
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
