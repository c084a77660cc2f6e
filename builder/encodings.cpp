#include "builder/encodings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/text.h"

namespace zr::builder {
namespace {

// Units rounded to a multiple of `step`, half a step away from zero, and
// divided by it.
std::int64_t RoundUnits(std::int64_t units, std::int64_t step) {
    std::int64_t q = units / step;
    std::int64_t r = units % step;
    if (2 * (r < 0 ? -r : r) >= step) q += units < 0 ? -1 : 1;
    return q;
}

// Delphi's Trim: every byte up to the blank (control characters included) at
// both ends. No such byte is ever the second byte of a double-byte character.
std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string AmountText(engine::Amount amount) {
    std::int64_t yen = RoundUnits(amount.Units(), engine::Amount::kScale);
    return yen == 0 ? std::string() : std::to_string(yen);
}

std::string CountText(int value) { return value == 0 ? std::string() : std::to_string(value); }

std::string FittedName(std::string_view name, int width) {
    return TrimBlanks(engine::PadRightB(name, width));
}

std::string HeiseiYearMonthText(int heiseiYear, int month) {
    if (heiseiYear <= 0 || month < 1 || month > 12) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d", 1988 + heiseiYear, month);
    return buf;
}

std::string AreaText(engine::Amount area) {
    std::int64_t hundredths = RoundUnits(area.Units(), engine::Amount::kScale / 100);
    std::int64_t whole = hundredths / 100;
    int frac = static_cast<int>(std::llabs(hundredths % 100));
    // The sign is its own part so that -0.5 keeps its "-".
    std::string digits = (hundredths < 0 ? "-" : "") + std::to_string(std::llabs(whole));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%6s", (digits + "." + (frac < 10 ? "0" : "") + std::to_string(frac)).c_str());
    return buf;
}

}  // namespace zr::builder
