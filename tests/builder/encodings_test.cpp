// The text forms of amounts, counts, names, months and areas in the
// intermediate file.
#include "builder/encodings.h"

#include <gtest/gtest.h>

#include <string>

namespace zr::builder {
namespace {

using core::Amount;

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// "あ" and "ア" in Shift_JIS.
constexpr std::string_view kA = "\x82\xA0";
constexpr std::string_view kKa = "\x83\x41";

TEST(AmountTextTest, WholeYenRoundedHalfAwayFromZero) {
    struct Case {
        std::int64_t units;
        const char* text;
    } cases[] = {
        {0, ""},
        {1234 * 10000, "1234"},
        {-1234 * 10000, "-1234"},
        {12345000, "1235"},      // 1,234.5 yen
        {-12345000, "-1235"},
        {12344999, "1234"},      // just below half a yen
        {4999, ""},              // 0.4999 yen rounds to nothing
        {-4999, ""},
        {5000, "1"},
        {-5000, "-1"},
        {1234567890123LL * 10000, "1234567890123"},  // no grouping
    };
    for (const auto& c : cases) EXPECT_EQ(AmountText(Amount::FromUnits(c.units)), c.text) << c.units;
}

TEST(CountTextTest, ZeroIsEmpty) {
    EXPECT_EQ(CountText(0), "");
    EXPECT_EQ(CountText(24), "24");
    EXPECT_EQ(CountText(-3), "-3");
}

TEST(FittedNameTest, FitsToWidthWithoutSplittingCharacters) {
    struct Case {
        const char* what;
        std::string in;
        int width;
        std::string out;
    } cases[] = {
        {"short name kept, blanks trimmed", "  " + std::string(kA) + "x ", 20, std::string(kA) + "x"},
        {"30 double-byte characters give the first 10", Repeat(kA, 30), 20, Repeat(kA, 10)},
        {"byte 20 a first byte: it is blanked and trimmed", "x" + Repeat(kKa, 10), 20, "x" + Repeat(kKa, 9)},
        {"first byte with an invalid second byte becomes two blanks", "ab\x82\x20" "cd", 20, "ab  cd"},
        {"control characters trimmed at both ends", "\t\x01name\r\n", 20, "name"},
        {"empty stays empty", "", 20, ""},
        {"ASCII cut after byte 20", Repeat("0123456789", 3), 20, "01234567890123456789"},
        {"note width 80", Repeat(kA, 50), 80, Repeat(kA, 40)},
        {"note width 40 with inner full-width blank kept", std::string(kA) + "\x81\x40" + std::string(kA), 40,
         std::string(kA) + "\x81\x40" + std::string(kA)},
    };
    for (const auto& c : cases) EXPECT_EQ(FittedName(c.in, c.width), c.out) << c.what;
}

TEST(HeiseiYearMonthTextTest, FormsCalendarMonth) {
    struct Case {
        int y, m;
        const char* text;
    } cases[] = {
        {26, 4, "201404"}, {1, 1, "198901"}, {31, 12, "201912"}, {0, 4, ""}, {26, 0, ""},
        {26, 13, ""},      {-1, 4, ""},      {100, 1, "208801"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeiseiYearMonthText(c.y, c.m), c.text) << c.y << "/" << c.m;
}

TEST(AreaTextTest, TwoDecimalsRightAligned) {
    struct Case {
        std::int64_t units;
        const char* text;
    } cases[] = {
        {5 * 10000, "  5.00"},
        {12345000, "1234.50"},
        {0, "  0.00"},
        {123456, " 12.35"},   // 12.3456 -> 12.35
        {10050, "  1.01"},    // 1.005: half a hundredth rounds away from zero
        {-10050, " -1.01"},
        {-5000, " -0.50"},
        {1234567890000, "123456789.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(AreaText(Amount::FromUnits(c.units)), c.text) << c.units;
}

TEST(EraDateTextTest, EraLetterAndYearGiveTheGregorianDate) {
    // The built-in eras and 令和 as the system database adds it.
    core::TGengoArray eras = core::BuiltInGengo();
    eras.insert(eras.begin(), {"\x97\xDF\x98\x61", "R", core::Date(2019, 5, 1), 2019});
    struct Case {
        const char* yy;
        const char* mm;
        const char* dd;
        const char* text;
    } cases[] = {
        {"S50", "4", "1", "19750401"},
        {"H05", "12", "31", "19931231"},
        {"R03", "04", "22", "20210422"},
        {"T15", "12", "24", "19261224"},
        {"M45", "07", "29", "19120729"},
        {"H5", "1", "8", "19930108"},    // a one-digit year is still a year
        {"H05", "12", "", ""},           // an empty part gives no date
        {"", "12", "31", ""},
        {"H05", "", "31", ""},
        {"H2X", "04", "01", ""},         // the year is not a number
        {"H05", "1O", "01", ""},         // nor the month
        {"H05", "04", "-1", ""},
        {"H", "04", "01", ""},           // no year at all
        {"Q05", "04", "01", ""},         // no era of that letter
        {"H00", "04", "01", ""},         // no year 0 of an era
        {"H05", "02", "30", ""},         // no such day
        {"H05", "13", "01", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EraDateText(c.yy, c.mm, c.dd, eras), c.text) << c.yy << "/" << c.mm << "/" << c.dd;
}

TEST(EraDateTextTest, ProcessWideEraTableWithTheBuiltInErasAsFallback) {
    const core::TGengoArray saved = core::GengoTable();
    core::SetGengoTable({});
    EXPECT_EQ(EraDateText("H05", "12", "31"), "19931231");
    EXPECT_EQ(EraDateText("R03", "04", "22"), "");  // not among the built-in eras
    core::TGengoArray eras = core::BuiltInGengo();
    eras.insert(eras.begin(), {"\x97\xDF\x98\x61", "R", core::Date(2019, 5, 1), 2019});
    core::SetGengoTable(eras);
    EXPECT_EQ(EraDateText("R03", "04", "22"), "20210422");
    core::SetGengoTable(saved);
}

}  // namespace
}  // namespace zr::builder
