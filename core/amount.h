#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/codec.h"

namespace zr::core {

// A sum, difference or product beyond the range of the amount type (about
// ±922 trillion yen). The figure would otherwise wrap round to a wrong one,
// often of the other sign; the statement is not made from it.
class AmountOverflow : public std::overflow_error {
public:
    AmountOverflow() : std::overflow_error(kText) {}
    // The same, naming the account or line whose figures left the range
    // (UTF-8), so that the person knows where to look.
    explicit AmountOverflow(const std::string& name)
        : std::overflow_error("「" + name + "」の" + kText), named_(true) {}
    bool Named() const { return named_; }

private:
    static constexpr const char* kText = "金額が扱える範囲（±922兆円）を超えました。";
    bool named_ = false;
};

// Runs a step of the figures of one account or line; an amount beyond the
// range is told with its name (Shift_JIS, as stored) unless a step within
// named one already.
template <typename Step>
void NamingOverflow(const std::string& sjisName, Step&& step) {
    try {
        step();
    } catch (const AmountOverflow& e) {
        if (e.Named()) throw;
        throw AmountOverflow(platform::SjisToUtf8(sjisName));
    }
}

// A money amount as the accounting data keeps it: a signed count of
// ten-thousandths of a yen (1 yen = 10000 units). Arithmetic is exact integer
// arithmetic; rounding to whole yen always names its mode (RoundYen).
class Amount {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Amount() = default;
    static constexpr Amount FromUnits(std::int64_t units) { return Amount(units); }
    static constexpr Amount FromYen(std::int64_t yen) {
        std::int64_t r = 0;
        Check(__builtin_mul_overflow(yen, kScale, &r));
        return Amount(r);
    }

    constexpr std::int64_t Units() const { return units_; }
    // Whole yen, fraction truncated toward zero.
    constexpr std::int64_t Yen() const { return units_ / kScale; }
    constexpr bool IsZero() const { return units_ == 0; }

    // Exact, and AmountOverflow beyond the range instead of a wrapped figure.
    constexpr Amount operator-() const { return Amount() - *this; }
    constexpr Amount& operator+=(Amount o) { return *this = *this + o; }
    constexpr Amount& operator-=(Amount o) { return *this = *this - o; }
    friend constexpr Amount operator+(Amount a, Amount b) {
        std::int64_t r = 0;
        Check(__builtin_add_overflow(a.units_, b.units_, &r));
        return Amount(r);
    }
    friend constexpr Amount operator-(Amount a, Amount b) {
        std::int64_t r = 0;
        Check(__builtin_sub_overflow(a.units_, b.units_, &r));
        return Amount(r);
    }
    friend constexpr Amount operator*(Amount a, std::int64_t k) {
        std::int64_t r = 0;
        Check(__builtin_mul_overflow(a.units_, k, &r));
        return Amount(r);
    }
    friend constexpr Amount operator*(std::int64_t k, Amount a) { return a * k; }
    friend constexpr auto operator<=>(Amount, Amount) = default;

private:
    constexpr explicit Amount(std::int64_t units) : units_(units) {}
    static constexpr void Check(bool overflowed) {
        if (overflowed) throw AmountOverflow();
    }
    std::int64_t units_ = 0;
};

}  // namespace zr::core
