/*
 * Tests for the calendar helpers of zr::core: accounting periods in a sixteen-period year, day and
 * month arithmetic, closing dates, month and period numbers within a fiscal year, six-digit dates,
 * conversion between Gregorian and era dates, and Shift JIS date texts. The era functions read a
 * process-wide table. The CalendarEra fixture saves that table, rebuilds it with InitGengo before
 * each test and puts it back afterwards, so a test that installs another table cannot leak it into
 * later tests. CalendarDateTexts builds on that fixture and adds 令和 to the front of the table.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include "platform/codec.h"

namespace zr::core {
namespace {

using platform::Sjis;
using platform::SjisToUtf8;

// Casts month and day to unsigned so the cases below can be written with plain int literals.
Date D(int y, int m, int d) { return Date(y, unsigned(m), unsigned(d)); }

TEST(CalendarPeriods, MonthIndexAndMonthsBeforeFollowTheSixteenPeriodYear) {
    // Every fourth period is a closing period that follows a quarter, so it never belongs to a
    // month: index 3, the fourth month, is period 5 because period 4 closes the first quarter.
    const int periodOfIndex[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(PeriodOfMonthIndex(i), periodOfIndex[i]) << i;
    EXPECT_EQ(PeriodOfMonthIndex(-1), -1);
    EXPECT_EQ(PeriodOfMonthIndex(12), -1);

    // Each entry counts the ordinary and closing periods before month m: month 4 has periods 1 to
    // 3 and closing period 4 before it, so 4. Months outside 1 to 12 give 0 rather than -1.
    const int before[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(PeriodsBeforeMonth(m), before[m - 1]) << m;
    EXPECT_EQ(PeriodsBeforeMonth(0), 0);
    EXPECT_EQ(PeriodsBeforeMonth(13), 0);
}

TEST(CalendarDates, LeapYearsAndDayArithmetic) {
    EXPECT_TRUE(IsLeapYearSafe(2000));
    EXPECT_TRUE(IsLeapYearSafe(2024));
    EXPECT_FALSE(IsLeapYearSafe(1900));
    EXPECT_FALSE(IsLeapYearSafe(2023));
    // 0 and 10000 are both divisible by 400 but give false, so the function rejects years outside
    // its range before it applies the leap-year rule.
    EXPECT_FALSE(IsLeapYearSafe(0));
    EXPECT_FALSE(IsLeapYearSafe(10000));

    EXPECT_EQ(AddDays(1, D(2023, 12, 31)), D(2024, 1, 1));
    // 60 days back from 1 March 2024 lands on 1 January only because February has 29 days: 31 + 29
    // = 60.
    EXPECT_EQ(AddDays(-60, D(2024, 3, 1)), D(2024, 1, 1));
    EXPECT_TRUE(AddDays(5, Date()).IsNull());
    EXPECT_EQ(DayOf(D(2024, 2, 29)), 29);
    EXPECT_EQ(DayOf(Date()), 0);
}

TEST(CalendarDates, AddMonthsKeepsTheDayOrTakesTheMonthEnd) {
    // The day is kept where the target month has it and otherwise becomes that month's last day; a
    // day cut short earlier is not restored, so 28 February plus 11 months stays on the 28th.
    struct Case { int months; Date from, expected; } cases[] = {
        {1, D(2024, 1, 31), D(2024, 2, 29)},
        {1, D(2023, 1, 31), D(2023, 2, 28)},
        {-1, D(2024, 3, 31), D(2024, 2, 29)},
        {12, D(2024, 2, 29), D(2025, 2, 28)},
        {-13, D(2024, 1, 15), D(2022, 12, 15)},
        {11, D(2023, 2, 28), D(2024, 1, 28)},
        {0, D(2023, 4, 30), D(2023, 4, 30)},
    };
    for (const Case& c : cases) EXPECT_EQ(AddMonths(c.months, c.from), c.expected) << c.months;
    EXPECT_TRUE(AddMonths(1, Date()).IsNull());
}

TEST(CalendarDates, ClosingDateFindsTheAccountingMonthEnd) {
    // A date after the closing day belongs to the next accounting month: with closing day 20, 25
    // May falls in the month that ends on 20 June. Closing day 99 stands for the calendar month
    // end, and closing days 0 and 29 return the date unchanged, whatever the month shift.
    struct Case { int months, closing; Date from, expected; } cases[] = {
        {0, 20, D(2020, 5, 25), D(2020, 6, 20)},   // after the 20th: next month's accounting month
        {0, 20, D(2020, 5, 20), D(2020, 5, 20)},
        {0, 20, D(2020, 5, 1), D(2020, 5, 20)},
        {1, 20, D(2020, 12, 21), D(2021, 2, 20)},  // across the year end
        {-3, 25, D(2021, 1, 26), D(2020, 11, 25)},
        {0, 99, D(2024, 2, 10), D(2024, 2, 29)},
        {-2, 99, D(2024, 4, 30), D(2024, 2, 29)},
        {0, 28, D(2023, 2, 28), D(2023, 2, 28)},
        {0, 0, D(2020, 5, 25), D(2020, 5, 25)},    // no closing-day shift: unchanged...
        {3, 29, D(2020, 5, 25), D(2020, 5, 25)},   // ...and not moved by months either
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosingDate(c.months, c.closing, c.from), c.expected) << c.months << "," << c.closing;
    EXPECT_TRUE(ClosingDate(0, 20, Date()).IsNull());
}

TEST(CalendarMonths, MonthsAreCountedInAccountingMonths) {
    // Fiscal year from 1 April 2023, calendar month ends.
    const Date start = D(2023, 4, 1);
    // Months are counted in accounting months: March 2024 is 11 months after April 2023.
    // MonthNoInYear is 1-based within the year and gives -1 outside it, and closing day 0 makes
    // MonthsBetween give -1.
    EXPECT_EQ(MonthsBetween(99, D(2024, 3, 31), start), 11);
    EXPECT_EQ(MonthNoInYear(99, D(2023, 4, 30), start), 1);
    EXPECT_EQ(MonthNoInYear(99, D(2024, 3, 31), start), 12);
    EXPECT_EQ(MonthNoInYear(99, D(2024, 4, 1), start), -1);
    EXPECT_EQ(MonthNoInYear(99, D(2023, 3, 31), start), -1);
    EXPECT_EQ(MonthsBetween(0, D(2023, 3, 31), start), -1);

    // Closing day 20: 21 March starts the accounting April, 21 April is May.
    const Date start20 = D(2023, 3, 21);
    // With closing day 20 each accounting month runs from the 21st to the 20th, so 20 April is
    // still month 1.
    EXPECT_EQ(MonthNoInYear(20, D(2023, 4, 20), start20), 1);
    EXPECT_EQ(MonthNoInYear(20, D(2023, 4, 21), start20), 2);
    EXPECT_EQ(MonthNoInYear(20, D(2024, 3, 20), start20), 12);
    EXPECT_EQ(MonthNoInYear(20, D(2024, 3, 21), start20), -1);

    // No date is the accounting data's day 0 (December 1899): far outside any year.
    EXPECT_EQ(MonthNoInYear(99, Date(), start), -1);
    // A null date is counted as December 1899: (2023 − 1899) × 12 + (4 − 12) = 1488 − 8 = 1480
    // months.
    EXPECT_EQ(MonthsBetween(99, start, Date()), (2023 - 1899) * 12 + (4 - 12));
}

TEST(CalendarMonths, PeriodNoOfDateAddsTheClosingPeriodOnlyAfterAQuarter) {
    const Date start = D(2023, 4, 1);
    // The earlier of the two dates picks the month. With settlement 1, a month that ends a quarter
    // gives the closing period that follows it: June, month 3, gives period 4. Equal dates with
    // settlement give the year-end period 16.
    struct Case { int settlement; Date a, b; int expected; } cases[] = {
        {0, D(2023, 4, 10), D(2023, 4, 10), 1},
        {0, D(2023, 6, 15), D(2023, 6, 30), 3},
        {1, D(2023, 6, 15), D(2023, 7, 15), 4},    // June ends a quarter: its closing period
        {1, D(2023, 7, 15), D(2023, 6, 15), 4},    // the earlier of the two dates counts
        {1, D(2023, 5, 15), D(2023, 7, 15), 2},    // May does not end a quarter
        {1, D(2024, 3, 1), D(2024, 3, 31), 16},
        {0, D(2024, 3, 1), D(2024, 3, 31), 15},
        {1, D(2023, 4, 10), D(2023, 4, 10), 16},   // settlement with equal dates: year-end settlement
        {0, D(2024, 4, 1), D(2024, 4, 30), -1},
        {0, D(2023, 3, 31), D(2023, 3, 31), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodNoOfDate(99, c.settlement, c.a, c.b, start), c.expected)
            << c.settlement << " " << c.a.Month() << "/" << c.b.Month();
}

TEST(CalendarDates, SixDigitDates) {
    // The two digits are added to the base year: 1988 + 12 = 2000, and 1988 + 1 = 1989. "230229"
    // fails because 1988 + 23 = 2011, which has no 29 February.
    EXPECT_EQ(YYMMDDToDate("120401", 1988), D(2000, 4, 1));
    EXPECT_EQ(YYMMDDToDate("240229", 2000), D(2024, 2, 29));
    EXPECT_EQ(YYMMDDToDate("010108", 1988), D(1989, 1, 8));
    for (const char* bad : {"12040", "1204011", "", "12a401", "230229", "121301", "120400"})
        EXPECT_TRUE(YYMMDDToDate(bad, 1988).IsNull()) << bad;
}

// Tests that change the process-wide era table put it back afterwards.
class CalendarEra : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept by value so that TearDown can restore it even after a test has replaced the table.
        saved_ = GengoTable();
        InitGengo();
    }
    void TearDown() override { SetGengoTable(saved_); }

    // The table as the system database delivers it once 令和 is registered.
    static TGengoArray WithReiwa() {
        // The built-in table is newest first, so the newer era goes in at the front.
        TGengoArray t = BuiltInGengo();
        t.insert(t.begin(), TGengoRec{Sjis("令和"), "R", D(2019, 5, 1), 2019});
        return t;
    }

private:
    TGengoArray saved_;
};

TEST_F(CalendarEra, BuiltInTableHoldsFourErasNewestFirst) {
    const TGengoArray& t = GengoTable();
    // InitGengo, run in SetUp, leaves exactly these four eras, newest first.
    ASSERT_EQ(t.size(), 4u);
    struct Expect { const char* name; const char* shortName; Date start; int startYear; } expect[] = {
        {"平成", "H", D(1989, 1, 8), 1989},
        {"昭和", "S", D(1926, 12, 25), 1926},
        {"大正", "T", D(1912, 7, 30), 1912},
        {"明治", "M", D(1868, 9, 8), 1868},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].Name, Sjis(expect[i].name)) << i;
        EXPECT_EQ(t[i].ShortName, expect[i].shortName);
        EXPECT_EQ(t[i].StartDate, expect[i].start);
        EXPECT_EQ(t[i].StartYear, expect[i].startYear);
    }
}

TEST_F(CalendarEra, DateToWarekiPicksTheEraThatHadStarted) {
    // The first row of the table that has already started is used, and the era year is the
    // Gregorian year − StartYear + 1: 1900 − 1868 + 1 = 33 for 明治. 7 January 1989 comes before 平成
    // starts, so it is still 昭和 64.
    struct Case { Date date; const char* name; const char* shortName; int year; } cases[] = {
        {D(1989, 1, 7), "昭和", "S", 64},
        {D(1989, 1, 8), "平成", "H", 1},
        {D(2019, 5, 1), "平成", "H", 31},   // without 令和 in the table
        {D(1926, 12, 24), "大正", "T", 15},
        {D(1900, 1, 1), "明治", "M", 33},
    };
    for (const Case& c : cases) {
        TWarekiRec w;
        EXPECT_EQ(DateToWareki(w, c.date), c.date.Day());
        EXPECT_EQ(w.GengoName, Sjis(c.name)) << c.date.Year();
        EXPECT_EQ(w.GengoShort, c.shortName);
        EXPECT_EQ(w.Year, c.year) << c.date.Year();
        EXPECT_EQ(w.Month, c.date.Month());
        EXPECT_EQ(w.Day, c.date.Day());
    }
}

TEST_F(CalendarEra, DatesWithoutAnEraKeepTheGregorianYear) {
    TWarekiRec w;
    w.GengoName = "x";
    // A null date clears the name that the record held before the call and returns 0 as the day.
    EXPECT_EQ(DateToWareki(w, Date()), 0);
    EXPECT_TRUE(w.GengoName.empty());
    EXPECT_EQ(w.Year, 0);

    // Up to the accounting data's day 0 there is no era form, 明治 or not.
    for (Date d : {D(1850, 6, 3), D(1899, 12, 30)}) {
        EXPECT_EQ(DateToWareki(w, d), d.Day());
        EXPECT_TRUE(w.GengoName.empty());
        EXPECT_EQ(w.Year, d.Year());
        EXPECT_EQ(w.Month, d.Month());
    }
    // 31 December 1899 is the first day that takes the era form: 1899 − 1868 + 1 = 32.
    DateToWareki(w, D(1899, 12, 31));
    EXPECT_EQ(w.GengoName, Sjis("明治"));
    EXPECT_EQ(w.Year, 32);

    // A date before the oldest era of the table keeps that era, with a year
    // of 0 or less.
    const TGengoArray twoEras(GengoTable().begin(), GengoTable().begin() + 2);
    // With only the two newest eras in the table, 1920 falls back to the oldest of them: 1920 −
    // 1926 + 1 = −5.
    DateToWareki(w, D(1920, 1, 1), twoEras);
    EXPECT_EQ(w.GengoName, Sjis("昭和"));
    EXPECT_EQ(w.Year, -5);

    EXPECT_EQ(DateToWareki(w, D(2024, 2, 29), TGengoArray{}), 29);
    EXPECT_TRUE(w.GengoName.empty());
    EXPECT_EQ(w.Year, 2024);

    // A row without a name ends the walk before it is used.
    TGengoArray blankFirst = BuiltInGengo();
    blankFirst.insert(blankFirst.begin(), TGengoRec{"", "X", D(2000, 1, 1), 2000});
    // The blank row is newest and comes first, so the walk stops before it reaches 平成 and the
    // Gregorian year is kept.
    DateToWareki(w, D(2024, 2, 29), blankFirst);
    EXPECT_TRUE(w.GengoName.empty());
    EXPECT_EQ(w.Year, 2024);
}

TEST_F(CalendarEra, ReiwaFromTheDatabaseTableIsUsed) {
    SetGengoTable(WithReiwa());
    TWarekiRec w;
    DateToWareki(w, D(2019, 5, 1));
    EXPECT_EQ(w.GengoName, Sjis("令和"));
    EXPECT_EQ(w.GengoShort, "R");
    EXPECT_EQ(w.Year, 1);
    DateToWareki(w, D(2019, 4, 30));
    EXPECT_EQ(w.GengoName, Sjis("平成"));
    EXPECT_EQ(w.Year, 31);

    // The era can be found by its short name alone or by its name alone: 令和 6 is 2019 + 6 − 1 =
    // 2024.
    EXPECT_EQ(WarekiToDate({"", "R", 6, 2, 29}), D(2024, 2, 29));
    EXPECT_EQ(WarekiToDate({Sjis("令和"), "", 1, 5, 1}), D(2019, 5, 1));
}

TEST_F(CalendarEra, WarekiToDateFindsTheEraByNameOrShortName) {
    EXPECT_EQ(WarekiToDate({"", "H", 1, 1, 8}), D(1989, 1, 8));
    EXPECT_EQ(WarekiToDate({Sjis("昭和"), "", 64, 1, 7}), D(1989, 1, 7));
    EXPECT_EQ(WarekiToDate({Sjis("明治"), "M", 6, 1, 1}), D(1873, 1, 1));
    // An era missing from the table (令和 is not built in) lands in 1899.
    EXPECT_EQ(WarekiToDate({Sjis("令和"), "R", 6, 5, 1}), D(1899, 5, 1));
    EXPECT_TRUE(WarekiToDate({"", "", 6, 5, 1}).IsNull());
    // 平成 31 is 2019, which has no 29 February, so the conversion gives a null date and does not
    // roll over into March.
    EXPECT_TRUE(WarekiToDate({"", "H", 31, 2, 29}).IsNull());  // 2019 is no leap year
    EXPECT_TRUE(WarekiToDate({"", "H", 1, 13, 1}).IsNull());
}

TEST_F(CalendarEra, EraFormRoundTripsEveryDayOfTheModernEras) {
    SetGengoTable(WithReiwa());
    // Walks every day from 1900 to 2030; with 令和 in the table each of those days has an era with a
    // year of at least 1 and converts back to the same date.
    for (Date d = D(1900, 1, 1); d <= D(2030, 12, 31); d = AddDays(1, d)) {
        TWarekiRec w;
        DateToWareki(w, d);
        ASSERT_FALSE(w.GengoName.empty()) << d.Year();
        ASSERT_GE(w.Year, 1) << d.Year() << "/" << d.Month() << "/" << d.Day();
        ASSERT_EQ(WarekiToDate(w), d) << d.Year() << "/" << d.Month() << "/" << d.Day();
    }
}

// Date texts with the era table that knows 令和.
class CalendarDateTexts : public CalendarEra {
protected:
    void SetUp() override {
        CalendarEra::SetUp();
        SetGengoTable(WithReiwa());
    }
};

TEST_F(CalendarDateTexts, PeriodRangeTextIsShiftJis) {
    // The two dates are joined by a two-byte Shift JIS separator. The era form writes the short
    // name and a two-digit year, and each date takes its own era: April 2019 is H 31 and March
    // 2020 is R 02.
    EXPECT_EQ(PeriodRangeText(D(2023, 4, 1), D(2024, 3, 31), false), "2023/04/01 \x81\x60 2024/03/31");
    EXPECT_EQ(PeriodRangeText(D(2019, 4, 1), D(2020, 3, 31), true), "H 31/04/01 \x81\x60 R 02/03/31");
    EXPECT_EQ(SjisToUtf8(PeriodRangeText(D(2019, 4, 1), D(2020, 3, 31), true)), "H 31/04/01 ～ R 02/03/31");
}

TEST_F(CalendarDateTexts, FormatDateStyledPlainAndWithEra) {
    const Date d = D(2024, 1, 5);
    // In these formats "m" and "d" pad to two places with a space and "mm" and "dd" pad with a
    // zero, while "yyyy.m.d" adds no padding. "yy2" keeps the zero that "yy" turns into a space,
    // as the 2005 cases below show.
    struct { const char* format; const char* text; } plain[] = {
        {"yyyy/m/d", "2024/ 1/ 5"}, {"yy/m/d", "24/ 1/ 5"}, {"y/m/d", "24/ 1/ 5"}, {"yyyy/m", "2024/ 1"},
        {"yy/m", "24/ 1"}, {"yy2/mm/dd", "24/01/05"}, {"yyyy/mm/dd", "2024/01/05"}, {"yyyy.m.d", "2024.1.5"},
    };
    for (const auto& c : plain) EXPECT_EQ(FormatDateStyled(c.format, 2, d, false), c.text) << c.format;
    EXPECT_EQ(FormatDateStyled("yyyy/m/d", 2, D(2005, 11, 25), false), "2005/11/25");
    EXPECT_EQ(FormatDateStyled("yy/m/d", 2, D(2005, 11, 25), false), " 5/11/25");

    // The era kind chooses the prefix: 2 gives the short name and a space, 1 gives the full name
    // and a space, 0 gives none, and 3 gives the short name with no space.
    struct { const char* format; int kind; const char* text; } era[] = {
        {"yyyy/mm/dd", 2, "R 06/01/05"}, {"yy/mm/dd", 1, "令和 06/01/05"}, {"yyyy/mm/dd", 0, "06/01/05"},
        {"yyyy/mm", 2, "R 06/01"},       {"yy", 2, "R 06"},               {"yyyy/m/d", 2, "R  6/ 1/ 5"},
        {"y/m/d", 3, "R6/1/5"},          {"yy/m", 0, "6/ 1"},             {"y", 1, "令和  6"},
        {"yy2/mm/dd", 2, "R06/01/05"},   {"yy2/mm/dd", 3, "R06/01/05"},
    };
    for (const auto& c : era)
        EXPECT_EQ(SjisToUtf8(FormatDateStyled(c.format, c.kind, d, true)), c.text) << c.format << " " << c.kind;
    EXPECT_EQ(FormatDateStyled("yyyy/mm/dd", 2, D(2019, 4, 30), true), "H 31/04/30");
    EXPECT_EQ(FormatDateStyled("yyyy/mm/dd", 2, Date(), true), "");
}

TEST_F(CalendarDateTexts, FormatDateStyledJaFormsOfYearMonthDay) {
    const Date d = D(2024, 1, 5);
    // The same styles with the year, month and day marks of Japanese text. A lone "y" in era form
    // still gets the year mark.
    struct { const char* format; bool era; int kind; const char* text; } cases[] = {
        {"yyyy年mm月dd日", true, 2, "R 06年01月05日"},
        {"yy年mm月dd日", true, 1, "令和 06年01月05日"},
        {"yyyy年mm月", true, 0, "06年01月"},
        {"yy年", true, 2, "R 06年"},
        {"yyyy年m月d日", true, 2, "R  6年 1月 5日"},
        {"y年m月", true, 3, "R6年1月"},
        {"y", true, 1, "令和  6年"},
        {"yyyy年 m月 d日", true, 2, "R  6年 1月 5日"},
        {"yy年 m月", true, 1, "令和  6年 1月"},
        {"yyyy年m月d日", false, 2, "2024年 1月 5日"},
        {"yy年m月d日", false, 2, "24年 1月 5日"},
        {"yyyy年m月", false, 2, "2024年 1月"},
        {"y年m月", false, 2, "24年 1月"},
        {"yyyy年 m月 d日", false, 2, "2024年 1月 5日"},
        {"yy年 m月 d日", false, 2, "24年 1月 5日"},
        {"yyyy年 m月", false, 2, "2024年 1月"},
        {"yyyy年mm月dd日", false, 2, "2024年01月05日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SjisToUtf8(FormatDateStyledJa(Sjis(c.format), c.kind, d, c.era)), c.text)
            << c.format << " era " << c.era << " kind " << c.kind;
    // The two-digit year keeps its leading zero only where the style says so.
    EXPECT_EQ(SjisToUtf8(FormatDateStyledJa(Sjis("yy年m月d日"), 2, D(2005, 3, 9), false)), " 5年 3月 9日");
    EXPECT_EQ(SjisToUtf8(FormatDateStyledJa(Sjis("yy年 m月"), 2, D(2005, 3, 9), false)), "05年 3月");
}

TEST(CalendarDateText, LettersQuotesAndDoubleByteCharacters) {
    const Date d = D(2024, 3, 9);
    // Letters match in either case, and text in quotes is copied as it is. A double-byte character
    // is skipped whole, so its second byte is never read as a format letter.
    EXPECT_EQ(FormatDateText("yyyy/mm/dd", d), "2024/03/09");
    EXPECT_EQ(FormatDateText("YY.M.D", d), "24.3.9");
    EXPECT_EQ(FormatDateText("'day' d", d), "day 9");
    // ヅ, ペ and ノ end in the bytes of "d", "y" and "m"; they must pass unchanged.
    const std::string kana = Sjis("ヅペノ");
    EXPECT_EQ(FormatDateText(kana + "d", d), kana + "9");
    EXPECT_TRUE(FormatDateText("yyyy", Date()).empty());
}

}  // namespace
}  // namespace zr::core
