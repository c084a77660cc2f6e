/*
 * Reads and writes a file through a POSIX descriptor with a private buffer. The constructor opens
 * the file and sizes the buffer, and Read serves bytes from it, refilling from the file as needed.
 * Write and Seek act on the file directly at the logical position and then discard the buffer.
 * position_ is the logical position that all three methods keep, while filled_ and readPos_
 * describe only what the buffer holds.
 */
#include "core/buf_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace zr::core {

namespace {

// Create truncates a file that already exists; a value outside the enum falls through to
// read-only.
int OpenFlags(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read: return O_RDONLY;
    case FileOpenMode::Write: return O_WRONLY;
    case FileOpenMode::ReadWrite: return O_RDWR;
    case FileOpenMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TBufFileStream::TBufFileStream(const std::filesystem::path& file, int sizeKiB, FileOpenMode mode) {
    // The upper bound keeps the buffer at most 1 GiB, so BufferSize and the int32 counters cannot
    // overflow.
    if (sizeKiB < 1 || sizeKiB > 1024 * 1024) throw std::invalid_argument("buffer size out of range");
    fd_ = ::open(file.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    if (fd_ < 0) ThrowErrno("cannot open " + file.string());
    buffer_.resize(size_t(sizeKiB) * 1024);
}

TBufFileStream::~TBufFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t TBufFileStream::Read(void* buffer, std::int64_t count) {
    // The size check runs before the zero check, so a negative count still returns 0.
    if (count > BufferSize()) throw std::runtime_error("バッファの大きさを越えています。");
    if (count <= 0) return 0;
    if (filled_ - readPos_ < count) {
        // Keep the unread rest and fill the buffer up behind it.
        const std::int32_t rest = filled_ - readPos_;
        std::memmove(buffer_.data(), buffer_.data() + readPos_, size_t(rest));
        filled_ = rest;
        readPos_ = 0;
        // Fills until the buffer is full or the file ends; a read interrupted by a signal is
        // retried.
        while (filled_ < BufferSize()) {
            ssize_t n = ::read(fd_, buffer_.data() + filled_, size_t(BufferSize() - filled_));
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno("read failed");
            }
            if (n == 0) break;
            filled_ += std::int32_t(n);
        }
        // Example: buffer 1024, filled 1000, readPos 900, count 200. The 100 unread bytes move to
        // the front; if the file yields only 50 more, filled is 150 and 150 bytes are returned.
        if (filled_ - readPos_ < count) count = filled_ - readPos_;
    }
    std::memcpy(buffer, buffer_.data() + readPos_, size_t(count));
    readPos_ += std::int32_t(count);
    position_ += count;
    return count;
}

std::int64_t TBufFileStream::Write(const void* buffer, std::int64_t count) {
    // The file's own offset runs ahead of the logical position after a buffered
    // read, so the write goes to the logical position explicitly.
    if (::lseek(fd_, position_, SEEK_SET) < 0) ThrowErrno("seek failed");
    filled_ = readPos_ = 0;
    const char* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("write failed");
        }
        done += n;
    }
    position_ += done;
    return done;
}

std::int64_t TBufFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    off_t target;
    switch (origin) {
    case SeekOrigin::Begin: target = ::lseek(fd_, offset, SEEK_SET); break;
    // Relative to the logical position, because the descriptor's offset may be ahead after
    // buffered reads.
    case SeekOrigin::Current: target = ::lseek(fd_, position_ + offset, SEEK_SET); break;
    case SeekOrigin::End: target = ::lseek(fd_, offset, SEEK_END); break;
    default: return -1;
    }
    // On failure neither the position nor the buffer changes.
    if (target < 0) return -1;
    position_ = target;
    filled_ = readPos_ = 0;
    return position_;
}

std::int64_t TBufFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

}  // namespace zr::core
