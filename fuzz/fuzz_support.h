#pragma once

// Helpers shared by the fuzz targets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace zr::fuzz {

// Stops the run with a message: libFuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s [%.*s]\n", what, int(detail.size()), detail.data());
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) Fail(what, detail);
}

// The input cut at every NUL byte into at least n parts (missing ones empty).
inline std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t n = 0) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back().push_back(char(data[i]));
    }
    if (parts.size() < n) parts.resize(n);
    return parts;
}

// A folder of this process for the files a target writes, removed at exit;
// in memory (/dev/shm) where there is one, as every write is flushed to disk.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        return base / ("zr-fuzz-" + std::to_string(getpid()));
    }();
    static const bool made = [] {
        std::filesystem::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)made;
    return dir;
}

// Whether every lead byte of the Shift_JIS text is followed by a valid second byte.
inline bool WellFormedSjis(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (i + 1 >= s.size()) return false;
            unsigned char t = static_cast<unsigned char>(s[i + 1]);
            if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace zr::fuzz
