// Conversions between the values Firebird delivers and the program's: dates,
// scaled exact numbers, and numbers and dates as text.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/text.h"
#include "db/detail.h"

namespace zr::db::detail {

namespace {

// Firebird counts days from 17 November 1858.
constexpr std::chrono::sys_days kFirebirdEpoch =
    std::chrono::sys_days(std::chrono::year(1858) / std::chrono::November / 17);

// No overflow check here: callers cap n at 18, the largest power of ten an int64 holds.
std::int64_t Pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

// Adds the day count to the epoch, so 0 gives 17 November 1858 and negative counts give earlier
// dates; FirebirdDate is the inverse.
core::Date DateOf(ISC_DATE d) { return core::Date(kFirebirdEpoch + std::chrono::days(d)); }
ISC_DATE FirebirdDate(core::Date d) { return static_cast<ISC_DATE>((d.Days() - kFirebirdEpoch).count()); }

// Takes a Firebird value meaning value × 10^scale to ten-thousandths of a yen, shifting by scale +
// 4: 12345 at scale -2 (123.45) shifts by 2 to 1234500.
std::int64_t ToUnits(std::int64_t value, int scale) {
    int shift = scale + 4;
    if (shift >= 0) {
        if (shift > 18) throw std::overflow_error("金額が扱える範囲（±922兆円）を超えています。");
        std::int64_t r;
        if (__builtin_mul_overflow(value, Pow10(shift), &r)) throw std::overflow_error("金額が扱える範囲（±922兆円）を超えています。");
        return r;
    }
    if (-shift > 18) return 0;
    std::int64_t div = Pow10(-shift);
    std::int64_t q = value / div, rem = value % div;
    // Rounds half away from zero: 123456 at scale -6 shifts by -2, giving q 1234 and rem 56, and
    // 56 × 2 ≥ 100 makes 1235. rem × 2 cannot overflow because rem is below div.
    if (rem != 0 && (rem < 0 ? -rem : rem) * 2 >= div) q += value < 0 ? -1 : 1;
    return q;
}

// Same rounding as ToUnits, but to a whole number: 25000 at scale -4 gives q 2 and rem 5000, so 3.
std::int64_t ToInteger(std::int64_t value, int scale) {
    if (scale >= 0) {
        std::int64_t r;
        if (scale > 18 || __builtin_mul_overflow(value, Pow10(scale), &r)) throw std::overflow_error("value out of range");
        return r;
    }
    if (-scale > 18) return 0;
    std::int64_t div = Pow10(-scale);
    std::int64_t q = value / div, rem = value % div;
    if (rem != 0 && (rem < 0 ? -rem : rem) * 2 >= div) q += value < 0 ? -1 : 1;
    return q;
}

std::string DecimalText(std::int64_t value, int scale) {
    // A non-negative scale appends zeros: 12 at scale 2 gives "1200".
    if (scale >= 0) return std::to_string(value) + std::string(std::size_t(scale), '0');
    bool negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude.
    std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(mag);
    std::size_t decimals = std::size_t(-scale);
    // Pads so at least one whole digit remains: 5 at scale -3 becomes "0005", then "0.005";
    // trailing fraction zeros go, so 1500 at scale -2 gives "15".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string frac = digits.substr(digits.size() - decimals);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string r = negative ? "-" + whole : whole;
    if (!frac.empty()) r += "." + frac;
    return r;
}

// Parses an optional sign, whole digits and an optional fraction into ten-thousandths; the sign is
// applied only after the magnitude is built.
std::int64_t UnitsOfText(std::string_view text) {
    std::string t(core::Trim(text, core::kAsciiSpaces));
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    bool any = false, roundUp = false;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true)
        if (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, t[i] - '0', &whole))
            throw std::overflow_error("金額が扱える範囲（±922兆円）を超えています。");
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) {
            // Keeps four fraction digits; the fifth alone decides rounding up and later ones are
            // ignored: "1.23456" gives 2345 plus one, so 12346 units.
            if (fracDigits < 4) frac = frac * 10 + (t[i] - '0'), ++fracDigits;
            else if (fracDigits++ == 4) roundUp = t[i] >= '5';
        }
    }
    // At least one digit is needed on either side of the point, so ".5" is accepted while "." or
    // "-" alone throws.
    if (!any || i != t.size()) throw std::invalid_argument("数値ではありません: " + t);
    while (fracDigits < 4) frac *= 10, ++fracDigits;
    std::int64_t units;
    if (__builtin_mul_overflow(whole, core::Amount::kScale, &units) || __builtin_add_overflow(units, frac + roundUp, &units))
        throw std::overflow_error("金額が扱える範囲（±922兆円）を超えています。");
    return negative ? -units : units;
}

std::int64_t IntOfText(std::string_view text) {
    std::string t(core::Trim(text, core::kAsciiSpaces));
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // A plain integer is taken as is; anything else, such as "+5" or "2.5", goes through the
    // decimal parser and is rounded half away from zero, so "2.5" gives 3.
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
    return ToInteger(UnitsOfText(t), -4);
}

double DoubleOfText(std::string_view text) {
    std::string t(core::Trim(text, core::kAsciiSpaces));
    // Skips a leading '+', since from_chars does not accept it.
    const char* begin = t.data() + (!t.empty() && t[0] == '+');
    double d = 0;
    auto [end, ec] = std::from_chars(begin, t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) throw std::invalid_argument("数値ではありません: " + t);
    return d;
}

std::string DateText(core::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year(), d.Month(), d.Day());
    return buf;
}

std::string TimeText(ISC_TIME t) {
    // ISC_TIME counts ten-thousandths of a second since midnight.
    unsigned s = t / 10000;
    char buf[16];
    // 451230000 ten-thousandths give 45123 seconds, shown as 12:32:03.
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace zr::db::detail
