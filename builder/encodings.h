#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/calendar.h"

namespace zr::builder {

// The text forms in which the intermediate file carries the statement's
// values. Texts are Shift_JIS bytes, as the store holds them; the XML writer
// escapes them.

// Whole yen, rounded half a yen away from zero, "-" before a negative value,
// no grouping. An amount that rounds to zero yen gives "" (the importing
// application reads an empty element as "nothing entered").
std::string AmountText(core::Amount amount);
// The whole yen AmountText writes (0 where it writes nothing).
std::int64_t AmountYen(core::Amount amount);

// A whole number (age, months, days) in decimal; zero gives "".
std::string CountText(int value);

// A print name fitted to exactly width bytes (padded with blanks or cut after
// byte width) without ever splitting a double-byte character: a first byte
// left at the end becomes a blank, a first byte with an invalid second byte
// becomes two blanks. The result is then trimmed of half-width blanks and
// control characters at both ends. Item names use width 20, notes the width
// of their variant (80, 40 or 56).
std::string FittedName(std::string_view name, int width = 20);

// A month given as a year of the Heisei era (平成 y = 1988 + y) and a month:
// "yyyymm". Empty when either is 0, and also when the month lies outside 1-12
// or the year before Heisei 1, as no calendar month can be formed.
std::string HeiseiYearMonthText(int heiseiYear, int month);

// An area (stored as a currency value, square metres or ares) with two
// decimals, "." as the decimal point, right-aligned with blanks to at least six
// characters ("  5.00", "1234.50"). The hundredths are rounded half away from
// zero from the exact stored value.
std::string AreaText(core::Amount area);

// An acquisition date as the growing-cost table stores it: era-and-year (the
// era's letter followed by the two-digit year within the era, "H05"), month
// and day, each a text. The era is the one of the table whose short name is
// the letter (an empty table means the built-in eras); the Gregorian year is
// the era's first year + era year - 1. "yyyymmdd", or "" when any part is
// empty or not a number, the letter names no era, the era year is 0, or the
// day does not exist.
std::string EraDateText(std::string_view eraYear, std::string_view month, std::string_view day,
                        const core::TGengoArray& table = core::GengoTable());

}  // namespace zr::builder
