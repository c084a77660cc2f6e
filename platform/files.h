#pragma once

#include <filesystem>
#include <string_view>

namespace zr::platform {

// Replaces the file with the given bytes only once they are completely on disk:
// written to a temporary file in the same folder, flushed, then renamed over
// the target. On failure the old file is untouched and std::runtime_error is
// thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The whole file as bytes; std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Appends the bytes to the file, creating it when missing; false on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zr::platform

namespace zr::platform {

// A stored path with "\" separators in the "/" form of this platform. The text
// is Shift_JIS: a 0x5C that is the second byte of a double-byte character (as
// in "ソ") is part of that character and stays.
std::string SjisPathToSlashes(std::string_view path);

}  // namespace zr::platform
