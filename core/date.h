#pragma once

#include <chrono>
#include <compare>
#include <optional>

namespace zr::core {

// A calendar day, or "no date" where the accounting data uses date 0.
class Date {
public:
    constexpr Date() = default;  // no date
    constexpr explicit Date(std::chrono::sys_days d) : days_(d), set_(true) {}
    // Only for a valid calendar day; use FromYmd for input that may be impossible.
    constexpr Date(int y, unsigned m, unsigned d)
        : Date(std::chrono::sys_days(std::chrono::year_month_day(
              std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)))) {}

    // The day, or no date when year, month and day do not form a real day.
    static constexpr Date FromYmd(int y, int m, int d) {
        if (m < 1 || m > 12 || d < 1 || d > 31) return Date();
        std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{unsigned(m)},
                                        std::chrono::day{unsigned(d)}};
        return ymd.ok() ? Date(std::chrono::sys_days(ymd)) : Date();
    }

    constexpr bool IsNull() const { return !set_; }
    constexpr explicit operator bool() const { return set_; }
    constexpr std::chrono::sys_days Days() const { return days_; }
    constexpr std::chrono::year_month_day Ymd() const { return std::chrono::year_month_day(days_); }
    constexpr int Year() const { return int(Ymd().year()); }
    constexpr int Month() const { return int(unsigned(Ymd().month())); }
    constexpr int Day() const { return int(unsigned(Ymd().day())); }

    // No date sorts before every real day.
    friend constexpr bool operator==(const Date& a, const Date& b) {
        return a.set_ == b.set_ && (!a.set_ || a.days_ == b.days_);
    }
    friend constexpr std::strong_ordering operator<=>(const Date& a, const Date& b) {
        if (a.set_ != b.set_) return a.set_ ? std::strong_ordering::greater : std::strong_ordering::less;
        if (!a.set_) return std::strong_ordering::equal;
        return a.days_ <=> b.days_;
    }

private:
    std::chrono::sys_days days_{};
    bool set_ = false;
};

}  // namespace zr::core
