/*
 * Turns a dotted version text into a comparable integer. VersionParts splits it into three
 * numbers, VersionNumber prints them as two-digit groups and reads the result back, and
 * VersionAtLeast compares two such numbers.
 */
#include "export/version.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace zr::exporter {
namespace {

// Only plain digits count; a sign would make the formatted text unreadable.
int PartNumber(std::string_view part) {
    // An empty part, as in "9..1", also counts as 0.
    if (part.empty() || part.front() == '-') return 0;
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return 0;
    return value;
}

}  // namespace

std::array<int, 3> VersionParts(std::string_view version) {
    std::array<int, 3> parts{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // With no dot left, substr takes the rest and the loop stops, so a fourth part is never
        // read.
        size_t dot = version.find('.');
        parts[size_t(i)] = PartNumber(version.substr(0, dot));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return parts;
}

int VersionNumber(std::string_view version) {
    std::array<int, 3> parts = VersionParts(version);
    char text[48];
    // "%.2d" pads each part to at least two digits: "9.1.2" becomes "090102", which is read back
    // as 90102. A result too large for int makes from_chars fail, and the number is then 0.
    int n = std::snprintf(text, sizeof text, "%.2d%.2d%.2d", parts[0], parts[1], parts[2]);
    int number = 0;
    auto [end, ec] = std::from_chars(text, text + n, number);
    return ec == std::errc() && end == text + n ? number : 0;
}

bool VersionAtLeast(std::string_view installed, std::string_view required) {
    int have = VersionNumber(installed);
    // An unknown installed version (0) never passes, even when the required number is also 0.
    return have > 0 && have >= VersionNumber(required);
}

}  // namespace zr::exporter
