#include "builder/encodings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/date.h"
#include "core/text.h"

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

// A whole number written in decimal digits, blanks around it allowed; false
// for anything else (a sign, a letter, nothing at all).
bool Digits(std::string_view text, int& value) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e || e - b > 9) return false;
    value = 0;
    for (size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t AmountYen(core::Amount amount) { return RoundUnits(amount.Units(), core::Amount::kScale); }

std::string AmountText(core::Amount amount) {
    std::int64_t yen = AmountYen(amount);
    return yen == 0 ? std::string() : std::to_string(yen);
}

std::string CountText(int value) { return value == 0 ? std::string() : std::to_string(value); }

std::string FittedName(std::string_view name, int width) {
    return std::string(core::Trim(core::PadRightB(name, width)));
}

std::string HeiseiYearMonthText(int heiseiYear, int month) {
    if (heiseiYear <= 0 || month < 1 || month > 12) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d", 1988 + heiseiYear, month);
    return buf;
}

std::string AreaText(core::Amount area) {
    std::int64_t hundredths = RoundUnits(area.Units(), core::Amount::kScale / 100);
    std::int64_t whole = hundredths / 100;
    int frac = static_cast<int>(std::llabs(hundredths % 100));
    // The sign is its own part so that -0.5 keeps its "-".
    std::string digits = (hundredths < 0 ? "-" : "") + std::to_string(std::llabs(whole));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%6s", (digits + "." + (frac < 10 ? "0" : "") + std::to_string(frac)).c_str());
    return buf;
}

std::string EraDateText(std::string_view eraYear, std::string_view month, std::string_view day,
                        const core::TGengoArray& table) {
    if (eraYear.empty() || month.empty() || day.empty()) return {};
    // The era letter is one character: one byte, or two for a double-byte one.
    const size_t letterBytes = core::IsLeadByte(static_cast<unsigned char>(eraYear[0])) && eraYear.size() > 1 ? 2 : 1;
    const std::string_view letter = eraYear.substr(0, letterBytes);
    int y = 0, m = 0, d = 0;
    if (!Digits(eraYear.substr(letterBytes, 2), y) || !Digits(month, m) || !Digits(day, d)) return {};
    if (y == 0) return {};

    static const core::TGengoArray builtIn = core::BuiltInGengo();
    const core::TGengoArray& eras = table.empty() ? builtIn : table;
    for (const core::TGengoRec& g : eras) {
        std::string_view sign = g.ShortName;
        while (!sign.empty() && sign.back() == ' ') sign.remove_suffix(1);
        if (sign != letter) continue;
        const core::Date date = core::Date::FromYmd(g.StartYear + y - 1, m, d);
        if (!date) return {};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", date.Year(), date.Month(), date.Day());
        return buf;
    }
    return {};
}

}  // namespace zr::builder
