/*
 * Tests the money, rounding, date and boolean helpers of core/numbers. Amounts are kept as whole
 * units of one ten-thousandth of a yen: "1234.5" reads as 12345000 units, and Amount::FromYen(1)
 * equals FromUnits(10000). Each parser is checked both on well-formed text and on text it must
 * refuse, which gives 0 or a null date rather than an error. The formatters are checked against
 * the parsers, so that a written amount or date reads back to the same value.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace zr::core {
namespace {

// Units are ten-thousandths of a yen, so 19000 is 1.9 yen: mode 0 gives 1, mode 2 gives 2. Under
// mode 1, 15000 (1.5 yen) gives 2 and 14999 gives 1. Modes 3, -1 and 9 check that negative and
// out-of-range modes fall into the half-up rule as well.
TEST(RoundYen, EachModeRoundsBothSigns) {
    struct Case {
        int mode;
        std::int64_t units;
        std::int64_t yen;
    };
    const Case cases[] = {
        // Mode 0 truncates toward zero.
        {0, 19000, 1}, {0, -19000, -1}, {0, 9999, 0}, {0, -20000, -2},
        // Mode 2: any fraction goes one yen away from zero.
        {2, 12000, 2}, {2, -12000, -2}, {2, 10001, 2}, {2, -10001, -2}, {2, 30000, 3}, {2, 0, 0},
        // Every other mode: half a yen and more goes away from zero.
        {1, 15000, 2}, {1, -15000, -2}, {1, 14999, 1}, {1, -14999, -1}, {1, 5000, 1}, {1, -4999, 0},
        {3, 25000, 3}, {-1, -25000, -3}, {9, 24999, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " units " << c.units);
        EXPECT_EQ(RoundYen(c.mode, Amount::FromUnits(c.units)), Amount::FromYen(c.yen));
    }
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1e15 + 0.5 is exactly
// representable as a double and is a true tie, so it gives the even value 1e15.
TEST(RoundInt, RoundsToNearestWithTiesToEven) {
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 2},   {3.5, 4},   {-2.5, -2}, {-3.5, -4}, {0.5, 0},     {-0.5, 0},  {1.5, 2},
        {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {0.0, 0},   {1e15 + 0.5, 1000000000000000},
    };
    for (auto [x, expected] : cases) EXPECT_EQ(RoundInt(x), expected) << x;
    // Values beyond the int64 range clamp to its limits instead of overflowing.
    EXPECT_EQ(RoundInt(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundInt(-1e30), std::numeric_limits<std::int64_t>::min());
}

// A digits value of n rounds at n-1 decimals. Up moves toward +infinity (-2.3 gives -2) and down
// moves toward -infinity (-2.3 gives -3). Digits 3 on 1.234 therefore gives 1.24 or 1.23.
TEST(RoundAt, DecimalRoundingWithTolerance) {
    struct Case { int digits; double x, up, down; } cases[] = {
        {1, 2.0000001, 2, 2},  // within the tolerance: treated as 2
        {1, 2.1, 3, 2},
        {1, 2.0, 2, 2},
        {1, -2.3, -2, -3},
        {1, -2.0, -2, -2},
        {3, 1.234, 1.24, 1.23},
        {4, 0.0833333, 0.084, 0.083},  // a rate x months / 12, to three decimals
        {1, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RoundUpAt(c.digits, c.x), c.up) << c.digits << " " << c.x;
        EXPECT_DOUBLE_EQ(RoundDownAt(c.digits, c.x), c.down) << c.digits << " " << c.x;
    }
}

// Both an optional sign and an exponent are accepted. The extremes map exactly onto the int64
// limits, so the full unit range can be read.
TEST(StrToCurrDef, ReadsDecimalYen) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"1234.5", 12345000},
        {"-3", -30000},
        {"  12  ", 120000},
        {"+0.0001", 1},
        {".5", 5000},
        {"7.", 70000},
        {"1.5E3", 15000000},
        {"25e-4", 25},
        {"000123", 1230000},
        // Beyond four decimals: nearest ten-thousandth, ties to even.
        {"0.00015", 2},
        {"0.00025", 2},
        {"0.000251", 3},
        {"-0.00005", 0},
        {"0.0000049", 0},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
    };
    for (auto [text, units] : cases) EXPECT_EQ(StrToCurrDef(text).Units(), units) << text;
}

// One unit above the int64 maximum, 1e20, and any digits outside ASCII all give 0, as malformed
// text does.
TEST(StrToCurrDef, GivesZeroForTextThatIsNotAnAmount) {
    for (const char* text : {"", " ", "abc", "1,000", "1.2.3", "--1", "1e", "1e+", ".", "-", "12a", "1 2",
                             "\xef\xbc\x91", "922337203685477.5808", "1e20", "99999999999999999999999"}) {
        EXPECT_EQ(StrToCurrDef(text).Units(), 0) << text;
    }
}

// Trailing zeros and a bare point are dropped. The int64 minimum is written without overflowing
// when it is negated.
TEST(CurrToStr, WritesTheShortestDecimal) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {12345000, "1234.5"}, {-30000, "-3"}, {0, "0"}, {-5, "-0.0005"}, {1, "0.0001"},
        {10100, "1.01"},      {123456789, "12345.6789"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (auto [units, text] : cases) {
        EXPECT_EQ(CurrToStr(Amount::FromUnits(units)), text);
        EXPECT_EQ(StrToCurrDef(text).Units(), units) << "read back " << text;
    }
}

// Either "/" or "-" separates the parts. Month and day may have one or two digits, and blanks
// around the date are ignored.
TEST(StrToDateDef, ReadsSlashAndDashDates) {
    const std::pair<const char*, Date> cases[] = {
        {"2024/01/05", Date(2024, 1, 5)}, {"2024/1/5", Date(2024, 1, 5)},   {"2024-01-05", Date(2024, 1, 5)},
        {" 2024/12/31 ", Date(2024, 12, 31)}, {"2024/02/29", Date(2024, 2, 29)},
        // Short years fall in the hundred years that start 50 years back.
        {"05/1/1", Date(2005, 1, 1)}, {"99/12/31", Date(1999, 12, 31)},
    };
    for (auto [text, date] : cases) EXPECT_EQ(StrToDateDef(text), date) << text;
}

// Impossible calendar days such as 29 February 2023, a mixed separator, a three-digit month, a
// five-digit year and trailing text all give the null Date.
TEST(StrToDateDef, GivesNoDateForImpossibleOrMalformedText) {
    for (const char* text : {"", "2023/02/29", "2024/13/01", "2024/00/10", "2024/1/0", "2024/1", "2024/1/5x",
                             "20240105", "2024/01-05", "2024/001/05", "a/b/c", "2024//5", "12345/1/1"}) {
        EXPECT_TRUE(StrToDateDef(text).IsNull()) << text;
    }
}

// Kind 2 writes a two-digit year, kind 4 writes a four-digit one, and kinds 0 and 3 add a zero
// time. A null date writes as an empty string.
TEST(DateToStr, FormatsByKind) {
    const Date d(2007, 3, 9);
    EXPECT_EQ(DateToStr(2, d), "07/03/09");
    EXPECT_EQ(DateToStr(4, d), "2007/03/09");
    EXPECT_EQ(DateToStr(0, d), "2007/03/09 00:00");
    EXPECT_EQ(DateToStr(3, d), "2007/03/09 00:00");
    for (int kind : {0, 2, 4}) EXPECT_EQ(DateToStr(kind, Date()), "");
    EXPECT_EQ(StrToDateDef(DateToStr(4, d)), d);
}

// Only the exact word counts as true, with case ignored. Surrounding blanks or extra letters make
// it false.
TEST(BoolText, TrueInAnyCaseOnly) {
    for (const char* text : {"TRUE", "true", "True", "tRuE"}) EXPECT_TRUE(StrToBool(text)) << text;
    for (const char* text : {"", "FALSE", "1", "T", "yes", " TRUE", "TRUE ", "TRUEX"})
        EXPECT_FALSE(StrToBool(text)) << text;
    EXPECT_EQ(BoolToStr(true), "TRUE");
    EXPECT_EQ(BoolToStr(false), "FALSE");
}

}  // namespace
}  // namespace zr::core
