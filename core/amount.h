#pragma once

#include <compare>
#include <cstdint>

namespace zr::core {

// A money amount as the accounting data keeps it: a signed count of
// ten-thousandths of a yen (1 yen = 10000 units). Arithmetic is exact integer
// arithmetic; rounding to whole yen always names its mode (RoundYen).
class Amount {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Amount() = default;
    static constexpr Amount FromUnits(std::int64_t units) { return Amount(units); }
    static constexpr Amount FromYen(std::int64_t yen) { return Amount(yen * kScale); }

    constexpr std::int64_t Units() const { return units_; }
    // Whole yen, fraction truncated toward zero.
    constexpr std::int64_t Yen() const { return units_ / kScale; }
    constexpr bool IsZero() const { return units_ == 0; }

    constexpr Amount operator-() const { return Amount(-units_); }
    constexpr Amount& operator+=(Amount o) { units_ += o.units_; return *this; }
    constexpr Amount& operator-=(Amount o) { units_ -= o.units_; return *this; }
    friend constexpr Amount operator+(Amount a, Amount b) { return Amount(a.units_ + b.units_); }
    friend constexpr Amount operator-(Amount a, Amount b) { return Amount(a.units_ - b.units_); }
    friend constexpr Amount operator*(Amount a, std::int64_t k) { return Amount(a.units_ * k); }
    friend constexpr Amount operator*(std::int64_t k, Amount a) { return Amount(a.units_ * k); }
    friend constexpr auto operator<=>(Amount, Amount) = default;

private:
    constexpr explicit Amount(std::int64_t units) : units_(units) {}
    std::int64_t units_ = 0;
};

}  // namespace zr::core
