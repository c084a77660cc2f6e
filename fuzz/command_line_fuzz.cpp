// The wizard's one argument "window,message,parameter,file": any arguments
// parse without harm; a hand-off is found exactly when there is one argument
// of at least four comma-separated parts whose first three are decimal
// numbers, and it holds those numbers and the fourth part.
//
// Input: the arguments, separated by NUL bytes.

#include <cerrno>
#include <cstdlib>

#include "app/command_line.h"
#include "fuzz/fuzz_support.h"

using zr::fuzz::Check;

namespace {

// A decimal number with blanks around it and at most one sign; the value
// when it fits a long long.
std::optional<long long> Decimal(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-') && s.size() > 1 && s[1] >= '0' && s[1] <= '9') {
        // the sign is read by strtoll below
    } else if (s.empty() || s.front() < '0' || s.front() > '9') {
        return std::nullopt;
    }
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const std::string copy(s);
    errno = 0;
    const long long v = std::strtoll(copy.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size > 0) args = zr::fuzz::Parts(data, size);
    const zr::app::CommandLine cl = zr::app::ParseCommandLine(args);

    if (args.empty()) {
        Check(cl.Kind == zr::app::CommandLineKind::None, "no arguments is not None");
        return 0;
    }
    std::vector<std::string> parts;
    if (args.size() == 1) {
        size_t start = 0;
        for (size_t comma; (comma = args[0].find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(args[0].substr(start, comma - start));
        parts.push_back(args[0].substr(start));
    }
    std::optional<long long> w, m, p;
    if (parts.size() >= 4) w = Decimal(parts[0]), m = Decimal(parts[1]), p = Decimal(parts[2]);
    const bool handOff = w && m && p;
    Check((cl.Kind == zr::app::CommandLineKind::Caller) == handOff, "hand-off found or missed wrongly", args[0]);
    Check(handOff || cl.Kind == zr::app::CommandLineKind::Invalid, "a bad command line is not Invalid", args[0]);
    if (handOff) {
        Check(cl.HandOff.Window == *w && cl.HandOff.Message == *m && cl.HandOff.Param == *p,
              "the hand-off numbers differ", args[0]);
        Check(cl.HandOff.Text == parts[3], "the hand-off file differs", args[0]);
    }
    return 0;
}
