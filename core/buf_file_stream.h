#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zr::core {

enum class FileOpenMode { Read, Write, ReadWrite, Create };
enum class SeekOrigin { Begin, Current, End };

// A file read through a buffer of its own, for reading large files in many
// small pieces. Reads come from the buffer, which is refilled from the file
// when it holds fewer unread bytes than asked for; a single read may ask for
// at most the buffer's size. Writes and seeks go to the file at the logical
// position and empty the buffer.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
class TBufFileStream {
public:
    // Opens the file with a buffer of sizeKiB * 1024 bytes. std::system_error
    // when the file cannot be opened; std::invalid_argument for a size below 1.
    TBufFileStream(const std::filesystem::path& file, int sizeKiB, FileOpenMode mode = FileOpenMode::Read);
    ~TBufFileStream();
    TBufFileStream(const TBufFileStream&) = delete;
    TBufFileStream& operator=(const TBufFileStream&) = delete;

    // Copies up to count bytes into buffer and returns how many: fewer only at
    // the end of the file (0 there). std::runtime_error "バッファの大きさを越えて
    // います。" when count exceeds the buffer size; std::system_error on an I/O error.
    std::int64_t Read(void* buffer, std::int64_t count);
    // Writes count bytes at the logical position; returns count.
    // std::system_error on an I/O error.
    std::int64_t Write(const void* buffer, std::int64_t count);
    // Moves the logical position and empties the buffer; returns the new
    // position, or -1 (position unchanged) when the target is not valid.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);

    std::int64_t Position() const { return position_; }
    std::int64_t Size() const;
    std::int32_t BufferSize() const { return std::int32_t(buffer_.size()); }

private:
    int fd_ = -1;
    std::vector<char> buffer_;
    std::int32_t filled_ = 0;   // bytes in the buffer
    std::int32_t readPos_ = 0;  // bytes of the buffer already handed out
    std::int64_t position_ = 0; // logical position in the file
};

}  // namespace zr::core
