// The settings-file reader and writer: any file reads without harm, and a
// value written reads back as written (without the blanks around it, which
// the format does not keep) while every other value of the file stays as it
// was; a name or value the format cannot hold is refused.
//
// Input: file bytes, NUL, section, NUL, key, NUL, value.

#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/codec.h"
#include "platform/ini.h"

using zr::fuzz::Check;
using zr::platform::IniFile;

namespace {

// A default no value read from a file can equal: a line end ends every value.
constexpr std::string_view kAbsent = "\n";

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Every section as the reader sees it: its key lines, by section name (the
// first of duplicate sections is the one read).
std::vector<std::pair<std::string, std::vector<std::string>>> Snapshot(const IniFile& ini) {
    std::vector<std::pair<std::string, std::vector<std::string>>> all;
    for (const auto& name : ini.ReadSections()) {
        Check(ini.SectionExists(name), "a listed section is not found", name);
        all.emplace_back(name, ini.ReadSectionValues(name));
        // The first of duplicate keys is the one read.
        std::map<std::string, bool> seen;
        for (const auto& key : ini.ReadSection(name)) {
            if (seen[zr::platform::SjisAsciiLower(key)]) continue;
            seen[zr::platform::SjisAsciiLower(key)] = true;
            const std::string value = ini.ReadString(name, key, kAbsent);
            Check(value != kAbsent, "a listed key is not found", key);
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = zr::fuzz::Parts(data, size, 4);
    const std::string& file = parts[0];
    const std::string& section = parts[1];
    const std::string& key = parts[2];
    const std::string& value = parts[3];

    const auto path = zr::fuzz::ScratchDir() / "settings.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
    }
    IniFile ini(path);
    const auto before = Snapshot(ini);

    try {
        ini.WriteString(section, key, value);
    } catch (const std::runtime_error&) {
        // Refused: the file is as it was.
        Check(Snapshot(ini) == before, "a refused write changed the file");
        return 0;
    }
    Check(ini.ReadString(section, key, kAbsent) == TrimBlanks(value), "the value written does not read back",
          value);
    Check(ini.SectionExists(section), "the section written is not found", section);

    // Every other value reads as before.
    const auto after = Snapshot(ini);
    for (const auto& [name, lines] : before) {
        if (zr::platform::IniNamesEqual(name, section)) continue;
        bool found = false;
        for (const auto& [n, l] : after)
            if (n == name) {
                Check(l == lines, "another section changed", name);
                found = true;
                break;
            }
        Check(found, "another section went missing", name);
    }
    // Within the section, only the key written changed.
    auto without = [&](const std::vector<std::string>& lines) {
        std::vector<std::string> rest;
        for (const auto& line : lines) {
            const auto eq = line.find('=');
            if (!zr::platform::IniNamesEqual(line.substr(0, eq), key)) rest.push_back(line);
        }
        return rest;
    };
    std::vector<std::string> oldLines, newLines;
    for (const auto& [n, l] : before)
        if (zr::platform::IniNamesEqual(n, section)) { oldLines = l; break; }
    newLines = ini.ReadSectionValues(section);
    Check(without(oldLines) == without(newLines), "another key of the section changed", section);

    // The file written has CRLF line ends only.
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] == '\n') Check(i > 0 && written[i - 1] == '\r', "a line of the file does not end in CRLF");
    return 0;
}
