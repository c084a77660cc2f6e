/*
 * Converts between text and money, date and boolean values, and rounds yen amounts and doubles.
 * StrToCurrDef parses plain or exponent decimal text into Amount units, scaling by four decimal
 * places and rounding half to even; CurrToStr turns units back into the shortest decimal text.
 * StrToDateDef reads year, month and day with one consistent separator, and DateToStr writes dates
 * back out. Every parse failure returns a default-constructed Amount or Date and never throws.
 */
#include "core/numbers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/text.h"

namespace zr::core {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends a decimal digit to a non-negative magnitude; false on overflow.
bool PushDigit(std::uint64_t& value, int digit) {
    // value * 10 + digit fits exactly when value <= (max - digit) / 10; integer division keeps
    // this test exact.
    if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(digit)) / 10) return false;
    value = value * 10 + std::uint64_t(digit);
    return true;
}

}  // namespace

// Works on whole and fractional units split toward zero. For -1.5 yen, kRoundDown gives -1,
// kRoundUp gives -2 (away from zero), and any other mode gives -2 (half away from zero).
Amount RoundYen(int mode, Amount amount) {
    const std::int64_t units = amount.Units();
    const std::int64_t scale = Amount::kScale;
    const std::int64_t whole = units / scale;  // truncated toward zero
    const std::int64_t fraction = units % scale;  // same sign as units
    switch (mode) {
    case kRoundDown:
        return Amount::FromYen(whole);
    case kRoundUp:
        if (fraction > 0) return Amount::FromYen(whole + 1);
        if (fraction < 0) return Amount::FromYen(whole - 1);
        return Amount::FromYen(whole);
    default:
        // Half a yen added to (or subtracted from) the amount, then truncated.
        if (fraction >= scale / 2) return Amount::FromYen(whole + 1);
        if (fraction <= -scale / 2) return Amount::FromYen(whole - 1);
        return Amount::FromYen(whole);
    }
}

std::int64_t RoundInt(double x) {
    if (std::isnan(x)) return 0;
    const double lower = std::floor(x);
    const double diff = x - lower;
    double r = lower;
    if (diff > 0.5) {
        r = lower + 1.0;
    } else if (diff == 0.5) {
        // A tie goes to the even neighbour.
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (r >= 9223372036854775808.0) return kInt64Max;
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Rounds toward +infinity at the scale 10^(digits-1), so digits 1 means whole units and 2 means
// tenths. The 0.000001 margin absorbs binary error: with digits 2, 1.23 gives 1.3, 1.2 stays 1.2,
// and -1.23 gives -1.2.
double RoundUpAt(int digits, double x) {
    const double s = std::pow(10.0, digits - 1);
    const double p = x * s;
    double r = 0;
    if (p > 0)
        r = std::floor(p - 0.000001) + 1;
    else if (p < 0)
        r = std::trunc(p - 0.000001);
    return r / s;
}

// The mirror of RoundUpAt: rounds toward -infinity with the same margin. With digits 2, 1.27 gives
// 1.2 and -1.23 gives -1.3; 0 stays 0.
double RoundDownAt(int digits, double x) {
    const double s = std::pow(10.0, digits - 1);
    const double p = x * s;
    double r = 0;
    if (p > 0)
        r = std::trunc(p + 0.000001);
    else if (p < 0)
        r = std::trunc(p + 0.000001) - 1;
    return r / s;
}

// Any stray byte, a missing digit or exponent digit, or a result outside int64 gives a default
// Amount. Example: "12.345" gives digits "12345", exponent -3 and shift 1, so 123450 units. In
// "0.00005" only "5" remains at shift -1, and the tie keeps the even 0.
Amount StrToCurrDef(std::string_view text) {
    std::string_view s = Trim(text, kBlanksExceptNul);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The number is digits × 10^exponent; leading zeros are dropped so that
    // only significant digits count against the range.
    std::string digits;
    long exponent = 0;
    bool anyDigit = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        anyDigit = true;
        if (!(digits.empty() && s[i] == '0')) digits.push_back(s[i]);
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            anyDigit = true;
            --exponent;
            if (!(digits.empty() && s[i] == '0')) digits.push_back(s[i]);
        }
    }
    if (!anyDigit) return Amount();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        if (i >= s.size() || !IsDigit(s[i])) return Amount();
        long e = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            // The exponent stops growing past 100000, which avoids long overflow; such values
            // still fail the range checks below.
            if (e < 100000) e = e * 10 + (s[i] - '0');
        }
        exponent += expNegative ? -e : e;
    }
    if (i != s.size()) return Amount();
    if (digits.empty()) return Amount();

    // Shift to ten-thousandths of a yen.
    const long shift = exponent + 4;
    std::uint64_t magnitude = 0;
    if (shift >= 0) {
        // 20 digits is the most a uint64 can hold; PushDigit catches anything beyond it within
        // that length.
        if (long(digits.size()) + shift > 20) return Amount();
        for (char c : digits)
            if (!PushDigit(magnitude, c - '0')) return Amount();
        for (long k = 0; k < shift; ++k)
            if (!PushDigit(magnitude, 0)) return Amount();
    } else {
        const long keep = long(digits.size()) + shift;  // digits left of the cut
        // With keep < 0 every significant digit lies beyond the first dropped
        // position, so the value is below half a unit and rounds to 0.
        if (keep >= 0) {
            if (keep > 20) return Amount();
            for (long k = 0; k < keep; ++k)
                if (!PushDigit(magnitude, digits[std::size_t(k)] - '0')) return Amount();
            // The dropped digits round to nearest, ties to even.
            const int roundDigit = digits[std::size_t(keep)] - '0';
            bool restNonZero = false;
            for (std::size_t k = std::size_t(keep) + 1; k < digits.size(); ++k)
                if (digits[k] != '0') restNonZero = true;
            const bool up = roundDigit > 5 || (roundDigit == 5 && (restNonZero || magnitude % 2 == 1));
            if (up) {
                if (magnitude == std::numeric_limits<std::uint64_t>::max()) return Amount();
                ++magnitude;
            }
        }
    }
    if (negative) {
        // A negative value may reach one unit past kInt64Max, which is int64's minimum and has no
        // positive counterpart.
        if (magnitude > std::uint64_t(kInt64Max) + 1) return Amount();
        return Amount::FromUnits(magnitude == std::uint64_t(kInt64Max) + 1
                                     ? std::numeric_limits<std::int64_t>::min()
                                     : -std::int64_t(magnitude));
    }
    if (magnitude > std::uint64_t(kInt64Max)) return Amount();
    return Amount::FromUnits(std::int64_t(magnitude));
}

// The fraction is padded to four digits, then its trailing zeros are dropped, so 12.3 yen prints
// as "12.3" and whole amounts print with no point.
std::string CurrToStr(Amount amount) {
    const std::int64_t units = amount.Units();
    const bool negative = units < 0;
    // The magnitude as unsigned so that the smallest amount has one too.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    const std::uint64_t whole = magnitude / std::uint64_t(Amount::kScale);
    std::uint64_t fraction = magnitude % std::uint64_t(Amount::kScale);
    std::string text = negative ? "-" : "";
    text += std::to_string(whole);
    if (fraction != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", unsigned(fraction));
        std::string decimals(buf);
        while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
        text += '.';
        text += decimals;
    }
    return text;
}

// Year takes up to four digits; month and day take up to two, with '/' or '-' used the same way
// throughout. A year of one or two digits gets the century of the window's start, plus 100 if
// still below it. With a window starting at 1975, "80" gives 1980 and "74" gives 2074.
Date StrToDateDef(std::string_view text) {
    std::string_view s = Trim(text, kBlanksExceptNul);
    int parts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};
    char separator = 0;
    std::size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (i >= s.size()) return Date();
            const char c = s[i];
            if (c != '/' && c != '-') return Date();
            if (separator == 0) separator = c;
            else if (c != separator) return Date();
            ++i;
        }
        while (i < s.size() && IsDigit(s[i])) {
            if (widths[p] >= 4) return Date();
            parts[p] = parts[p] * 10 + (s[i] - '0');
            ++widths[p];
            ++i;
        }
        if (widths[p] == 0) return Date();
    }
    if (i != s.size()) return Date();
    if (widths[1] > 2 || widths[2] > 2) return Date();
    int year = parts[0];
    if (widths[0] <= 2) {
        // A short year lands in the hundred years starting 50 years back.
        const auto today = std::chrono::year_month_day(
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
        const int windowStart = int(today.year()) - 50;
        year += windowStart / 100 * 100;
        if (year < windowStart) year += 100;
    }
    return Date::FromYmd(year, parts[1], parts[2]);
}

// Only the four letters TRUE, in any case, count as true; "1", "T" or padded text give false.
bool StrToBool(std::string_view text) {
    if (text.size() != 4) return false;
    static constexpr char kTrue[] = "TRUE";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != kTrue[i]) return false;
    }
    return true;
}

std::string BoolToStr(bool value) { return value ? "TRUE" : "FALSE"; }

// Adding 100 before the second modulo keeps the two-digit year non-negative for negative years.
// Kinds other than the two year kinds add a " 00:00" time.
std::string DateToStr(int kind, Date date) {
    if (date.IsNull()) return {};
    char buf[32];
    if (kind == kDateShortYear) {
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", ((date.Year() % 100) + 100) % 100, date.Month(),
                      date.Day());
    } else if (kind == kDateLongYear) {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", date.Year(), date.Month(), date.Day());
    } else {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d 00:00", date.Year(), date.Month(), date.Day());
    }
    return buf;
}

}  // namespace zr::core
