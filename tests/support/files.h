#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zr::test {

// The file's bytes; empty when there is no such file.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A word for /bin/sh, single-quoted.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace zr::test
