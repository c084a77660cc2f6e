#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

// A settings file with Windows INI semantics, in Shift_JIS: section and key
// names compare case-insensitively on ASCII letters only (double-byte
// characters are compared byte for byte, so a trail byte is never folded or
// taken for "]"), the first of duplicate keys wins, section and key order are
// kept, lines end in CRLF.
//
// Every read loads the file and every write rewrites it whole (through a
// temporary file and a rename, flushed), as the original profile routines did,
// so two objects on one file never see stale values. Names and values are
// Shift_JIS bytes.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    bool Exists() const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    // The value as a decimal integer; the default when absent or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Not called by the programs; kept as a shared routine for the dialogs still to come.
    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    // Key names of a section, in file order.
    // Not called by the programs; kept as a shared routine for the dialogs still to come.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "name=value" lines of a section, in file order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // Writes fail with std::runtime_error when the file cannot be written, and
    // before touching it when a name or value would not read back as written:
    // a line end anywhere, a section name holding a "]" or ending in half a
    // double-byte character, a key that is empty, holds "=", has blanks around
    // it or starts with ";" or "[". Blanks around a value are not kept: the
    // format trims them on reading.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    // Erases the section and writes the given "name=value" lines in one go.
    void WriteSection(std::string_view section, const std::vector<std::string>& lines);

private:
    std::filesystem::path path_;
};

// Case-insensitive comparison of INI names (ASCII letters only, Shift_JIS aware).
bool IniNamesEqual(std::string_view a, std::string_view b);

}  // namespace zr::platform
