#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/date.h"

namespace zr::core {

// Rounding modes of RoundYen as the accounting data stores them.
enum RoundYenMode : int {
    kRoundDown = 0,  // truncate toward zero
    kRoundHalf = 1,  // half a yen and more goes away from zero (every mode not 0 or 2)
    kRoundUp = 2,    // any fraction moves one yen away from zero
};

// The amount rounded to whole yen (result still in ten-thousandths, a multiple
// of 10000). Mode 0 truncates toward zero, mode 2 moves any fraction one yen
// away from zero, every other mode rounds half a yen away from zero.
Amount RoundYen(int mode, Amount amount);

// Rounds a floating-point product or quotient back to an integer: nearest,
// ties to even (so 2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Only for the rules that
// form their product in floating point; a value beyond the int64 range is
// clamped to the nearest end of that range.
std::int64_t RoundInt(double x);

// Round a floating value up / down (toward +infinity / -infinity) at a decimal
// position: digits 1 rounds to whole units, 2 to tenths, 3 to hundredths. A
// tolerance of 0.000001 (in units of the rounding position) absorbs binary
// representation errors, so 2.0000001 rounds up to 2.
double RoundUpAt(int digits, double x);
double RoundDownAt(int digits, double x);

// Reads an amount written in yen as decimal text ("1234.5", "-3", " 12 ",
// "1.5E3"): optional blanks around it, a sign, digits with at most one
// decimal point, an optional exponent. Digits beyond the fourth decimal are
// rounded to the nearest ten-thousandth, ties to even. Anything else, or a
// value outside the amount range, gives 0.
Amount StrToCurrDef(std::string_view text);

// The text form of an amount in yen: the shortest decimal with at most four
// decimals and no thousands separators ("1234.5", "-3", "0", "-0.0005").
std::string CurrToStr(Amount amount);

// Reads a date "yyyy/mm/dd" or "yyyy/m/d" (also with "-" between the parts),
// blanks around it allowed. A year of one or two digits is placed in the
// hundred years that start 50 years before the current year. Anything else,
// or a day that does not exist, gives no date.
Date StrToDateDef(std::string_view text);

// "TRUE" in any letter case is true; every other text is false.
bool StrToBool(std::string_view text);
// "TRUE" or "FALSE".
std::string BoolToStr(bool value);

// Kinds of DateToStr.
enum DateTextKind : int { kDateShortYear = 2, kDateLongYear = 4 };

// The date as text: "" for no date; "yy/mm/dd" for kind 2, "yyyy/mm/dd" for
// kind 4 and "yyyy/mm/dd hh:nn" for any other kind (the time is always 00:00,
// a Date holds no time of day).
std::string DateToStr(int kind, Date date);

}  // namespace zr::core
