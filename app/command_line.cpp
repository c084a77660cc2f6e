/*
 * Turns the program's single argument into a caller hand-off. It splits the argument at commas and
 * reads the first three parts as integers.
 */
#include "app/command_line.h"

#include <charconv>

namespace zr::app {

namespace {

// Surrounding spaces are ignored, and from_chars must use up the rest: " +12 " gives 12, while
// "12a", "+" or "" give nullopt.
std::optional<long long> Integer(const std::string& s) {
    long long v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    // One sign at most: from_chars reads a "-" itself, so a "+" is skipped
    // only when a digit follows it ("+-5" is no number).
    if (last - first > 1 && *first == '+' && first[1] >= '0' && first[1] <= '9') ++first;
    auto [p, ec] = std::from_chars(first, last, v);
    if (first == last || ec != std::errc() || p != last) return std::nullopt;
    return v;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.empty()) return cl;
    // Any argument at all makes the result Invalid until it is proven valid; no arguments leaves
    // the result None.
    cl.Kind = CommandLineKind::Invalid;
    if (args.size() > 1) return cl;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = args[0].find(',', start);
        parts.push_back(args[0].substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Parts beyond the fourth are dropped: "1,2,3,a,b" gives the text "a".
    if (parts.size() < 4) return cl;
    auto window = Integer(parts[0]), message = Integer(parts[1]), param = Integer(parts[2]);
    if (!window || !message || !param) return cl;
    cl.Kind = CommandLineKind::Caller;
    cl.HandOff = {*window, *message, *param, parts[3]};
    return cl;
}

}  // namespace zr::app
