#include <gtest/gtest.h>

#include <cstdint>

#include "dataset/data_module.h"
#include "depreciation/genka_syokyaku.h"

// Every expected figure below is worked out by hand in the comment beside it,
// from the statutory rates (耐用年数省令 別表) and the rules of the schedule:
// b = months of the fiscal period, m = months of use this year (at most b),
// amounts rounded to whole yen in the mode the case names (0 truncates, 1
// rounds half away from zero, 2 rounds any fraction up).

namespace zr::depreciation {
namespace {

using core::Amount;
using core::Date;

Amount Yen(std::int64_t yen) { return Amount::FromYen(yen); }

constexpr int kCorporation = 1;
constexpr int kIndividual = 2;
constexpr int kMedical = 3;

TSyokyakuFacts Facts(Date kishu, Date kimatu, int dataType = kIndividual, int hasuu1 = 0, int hasuu2 = 0,
                     int hasuu3 = 0, int sime = 99) {
    TSyokyakuFacts f;
    f.DataType = dataType;
    f.Kishu = kishu;
    f.Kimatu = kimatu;
    f.Sime = sime;
    f.SdaiHasuu1 = hasuu1;
    f.SdaiHasuu2 = hasuu2;
    f.SdaiHasuu3 = hasuu3;
    return f;
}

// Calendar year 2024 of an individual (b = 12).
TSyokyakuFacts Year2024(int hasuu1 = 0, int dataType = kIndividual) {
    return Facts(Date(2024, 1, 1), Date(2024, 12, 31), dataType, hasuu1);
}
// A corporation's six-month first year, January to June 2024 (b = 6).
TSyokyakuFacts HalfYear2024(int dataType = kCorporation) {
    return Facts(Date(2024, 1, 1), Date(2024, 6, 30), dataType);
}

TKsSisanRow Asset(int method, int life, std::int64_t cost, Date acquired, std::int64_t bookAtStart, int first = 1,
                  int last = 12) {
    TKsSisanRow r;
    r.GSyouHou = method;
    r.TaiyouYY = life;
    r.SyutoKin = Yen(cost);
    r.SyutoDate = acquired;
    r.KishuMiSyouKin = Yen(bookAtStart);
    r.SyouKikanStr = first;
    r.SyouKikanEnd = last;
    return r;
}

template <class F>
TKsSisanRow With(TKsSisanRow r, F change) {
    change(r);
    return r;
}

struct OrdinaryCase {
    const char* what;
    TSyokyakuFacts facts;
    TKsSisanRow row;
    std::int64_t ordinary;
};

void ExpectOrdinary(const OrdinaryCase& c) {
    const TSyokyakuResult r = CalcSyokyaku(c.facts, c.row);
    EXPECT_EQ(r.Ordinary, Yen(c.ordinary)) << c.what << ": got " << r.Ordinary.Units() / 10000.0;
}

const Date kBought2020{2020, 4, 1};   // 200 % declining-balance era
const Date kBought2010{2010, 6, 1};   // 250 % declining-balance era
const Date kBought2000{2000, 4, 1};   // old rules
const Date kBought2005{2005, 6, 1};   // old rules

TEST(Depreciation, StraightLineNewRules) {
    const OrdinaryCase cases[] = {
        // Rate of life 10 is 0.100 in both new regimes; base = cost.
        // 1,000,000 × 0.100 × 12/12 = 100,000.
        {"200% era, full year", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 700'000), 100'000},
        {"250% era, full year", Year2024(), Asset(1, 10, 1'000'000, kBought2010, 700'000), 100'000},
        // Bought in April, depreciated April-December: m = 9, 1,000,000 × 0.1 × 9/12.
        {"bought this year", Year2024(), Asset(1, 10, 1'000'000, Date(2024, 4, 10), 0, 4, 12), 75'000},
        // 100,000 reaches the book value: the asset keeps a memorandum value of 1 yen.
        {"amount above book", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 50'000), 49'999},
        {"amount equal to book", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 100'000), 99'999},
        {"book 2 yen", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 2), 1},
        {"book 1 yen", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 1), 0},
        // Last month before the first: no months of use, never a negative amount.
        {"months reversed", Year2024(), Asset(1, 10, 1'000'000, kBought2020, 700'000, 7, 5), 0},
        // Lives outside the tables have no rate.
        {"life 0", Year2024(), Asset(1, 0, 1'000'000, kBought2020, 700'000), 0},
        {"life 101", Year2024(), Asset(1, 101, 1'000'000, kBought2020, 700'000), 0},
        {"declining, life 101", Year2024(), Asset(2, 101, 1'000'000, kBought2020, 700'000), 0},
    };
    for (const auto& c : cases) ExpectOrdinary(c);

    const TSyokyakuResult r = CalcSyokyaku(Year2024(), Asset(1, 10, 1'000'000, kBought2020, 700'000));
    EXPECT_EQ(r.Regime, kRegime200);
    EXPECT_DOUBLE_EQ(r.Rate, 0.100);
    EXPECT_EQ(r.Base, Yen(1'000'000));
    EXPECT_FALSE(r.InPeriod);
    EXPECT_EQ(r.KishuBook, Yen(700'000));
}

TEST(Depreciation, RoundingModeOfTheDepreciationAmount) {
    // Life 3 straight line, rate 0.334, bought 5 January 2024, full year.
    // 1,000,002 × 0.334 = 334,000.668; 1,000,003 × 0.334 = 334,001.002.
    struct {
        std::int64_t cost;
        int mode;
        std::int64_t ordinary;
    } cases[] = {
        {1'000'002, 0, 334'000},  // truncated
        {1'000'002, 1, 334'001},  // .668 rounds half up
        {1'000'002, 3, 334'001},  // any other mode rounds like 1
        {1'000'002, 2, 334'001},
        {1'000'003, 1, 334'001},  // .002 rounds down under mode 1
        {1'000'003, 2, 334'002},  // any fraction goes up under mode 2
    };
    for (const auto& c : cases) {
        const TSyokyakuResult r =
            CalcSyokyaku(Year2024(c.mode), Asset(1, 3, c.cost, Date(2024, 1, 5), 0));
        EXPECT_EQ(r.Ordinary, Yen(c.ordinary)) << c.cost << " mode " << c.mode;
    }
}

TEST(Depreciation, RatesOfShortFiscalYears) {
    const TSyokyakuFacts nineMonths = Facts(Date(2024, 1, 1), Date(2024, 9, 30), kCorporation);
    // 21 January to 20 July with closing day 20 is six accounting months; read
    // with month-end closing it would span seven calendar months.
    const TSyokyakuFacts closing20 = Facts(Date(2024, 1, 21), Date(2024, 7, 20), kCorporation, 0, 0, 0, 20);
    const TSyokyakuFacts closingEnd = Facts(Date(2024, 1, 21), Date(2024, 7, 20), kCorporation, 0, 0, 0, 99);
    struct {
        const char* what;
        TSyokyakuFacts facts;
        int method, life;
        Date bought;
        double rate, revised;
        bool proration;
    } cases[] = {
        // New regimes and the old straight line: rate × b/12, rounded up at the third decimal.
        {"SL 10, 6 months: 0.100 × 6/12", HalfYear2024(), 1, 10, kBought2020, 0.050, 0, false},
        {"SL 3, 6 months: 0.334 × 6/12", HalfYear2024(), 1, 3, kBought2020, 0.167, 0, false},
        {"SL 6, 6 months: 0.167 × 6/12 = 0.0835 up", HalfYear2024(), 1, 6, kBought2020, 0.084, 0, false},
        {"200% 10, 6 months: 0.200 and revised 0.250 halved", HalfYear2024(), 2, 10, kBought2020, 0.100, 0.125,
         false},
        {"250% 10, 6 months: 0.250 and revised 0.334 halved", HalfYear2024(), 2, 10, kBought2010, 0.125, 0.167,
         false},
        {"old SL 10, 6 months", HalfYear2024(), 1, 10, kBought2000, 0.050, 0, false},
        // Old declining balance: the rate of life × 12/b years: 10 × 12/6 = 20 → 0.109.
        {"old DB 10, 6 months: life 20's rate", HalfYear2024(), 2, 10, kBought2005, 0.109, 0, false},
        // 60 × 12/6 = 120 is beyond the table: life 60's own rate 0.038, prorated by months.
        {"old DB 60, 6 months: own rate, prorated", HalfYear2024(), 2, 60, kBought2005, 0.038, 0, true},
        {"SL 10, 9 months: 0.100 × 9/12", nineMonths, 1, 10, kBought2020, 0.075, 0, false},
        {"SL 3, 9 months: 0.334 × 9/12 = 0.2505 up", nineMonths, 1, 3, kBought2020, 0.251, 0, false},
        {"200% 10, 9 months: 0.150, revised 0.1875 up", nineMonths, 2, 10, kBought2020, 0.150, 0.188, false},
        // 10 × 12/9 = 13.33, cut to 13 → old declining rate of life 13, 0.162.
        {"old DB 10, 9 months: life 13's rate", nineMonths, 2, 10, kBought2005, 0.162, 0, false},
        {"closing day 20: b = 6", closing20, 1, 10, kBought2020, 0.050, 0, false},
        {"month-end closing: b = 7, 0.0583 up", closingEnd, 1, 10, kBought2020, 0.059, 0, false},
        // A twelve-month year takes the table as it stands.
        {"200% 10, full year", Year2024(), 2, 10, kBought2020, 0.200, 0.250, false},
        {"old DB 10, full year", Year2024(), 2, 10, kBought2005, 0.206, 0, false},
        // Only the straight line and the declining balance have a rate.
        {"equal over life", Year2024(), 3, 10, kBought2020, 0, 0, false},
        {"three-year", Year2024(), 4, 10, kBought2020, 0, 0, false},
        {"lease period", Year2024(), 6, 60, kBought2020, 0, 0, false},
    };
    for (const auto& c : cases) {
        const TSyokyakuResult r = CalcSyokyaku(c.facts, Asset(c.method, c.life, 1'000'000, c.bought, 500'000));
        EXPECT_DOUBLE_EQ(r.Rate, c.rate) << c.what;
        EXPECT_DOUBLE_EQ(r.RevisedRate, c.revised) << c.what;
        EXPECT_EQ(r.MonthProration, c.proration) << c.what;
    }
}

TEST(Depreciation, ShortFiscalYearAmounts) {
    const OrdinaryCase cases[] = {
        // 1,000,000 × 0.050 × 6/6.
        {"straight line", HalfYear2024(), Asset(1, 10, 1'000'000, kBought2020, 800'000, 1, 6), 50'000},
        // Bought in March, used March-June: m = 4; 1,200,000 × 0.050 × 4/6.
        {"bought in the short year", HalfYear2024(), Asset(1, 10, 1'200'000, Date(2024, 3, 1), 0, 3, 6), 40'000},
        // Guarantee 1,000,000 × 0.06552 = 65,520 exceeds the unadjusted
        // 300,000 × 0.200 = 60,000, so the short year's revised rate 0.125
        // applies to the revised cost (the book value, none stored): 37,500.
        {"200% switched to the revised rate", HalfYear2024(), Asset(2, 10, 1'000'000, kBought2020, 300'000, 1, 6),
         37'500},
        // 400,000 × 0.200 = 80,000 (the table's rate, not the halved one) stays
        // above the guarantee: the ordinary rate, 400,000 × 0.100 × 6/6.
        {"200% above the guarantee on the table's rate", HalfYear2024(),
         Asset(2, 10, 1'000'000, kBought2020, 400'000, 1, 6), 40'000},
        // Old declining, rate of life 20 (0.109): 500,000 × 0.109 × 6/6 = 54,500.
        {"old declining", HalfYear2024(), Asset(2, 10, 1'000'000, kBought2005, 500'000, 1, 6), 54'500},
        // Life 60's own rate with months ÷ 12: 500,000 × 0.038 × 6/12 = 9,500.
        {"old declining, prorated", HalfYear2024(), Asset(2, 60, 1'000'000, kBought2005, 500'000, 1, 6), 9'500},
    };
    for (const auto& c : cases) ExpectOrdinary(c);
}

TEST(Depreciation, DecliningBalance200WithGuaranteeAmount) {
    // Life 10 under 200 %: rate 0.200, revised rate 0.250, guarantee rate
    // 0.06552; cost 1,000,000 gives the guarantee amount 65,520.
    const TKsSisanRow base = Asset(2, 10, 1'000'000, kBought2020, 0);
    auto book = [&](std::int64_t b0) { return With(base, [&](TKsSisanRow& r) { r.KishuMiSyouKin = Yen(b0); }); };
    auto stored = [&](std::int64_t b0, std::int64_t revised) {
        return With(book(b0), [&](TKsSisanRow& r) { r.KaiteiSyutokuKagaku = Yen(revised); });
    };
    struct {
        const char* what;
        TKsSisanRow row;
        std::int64_t ordinary, revisedCost;
    } cases[] = {
        // 400,000 × 0.200 = 80,000 ≥ 65,520: the ordinary rate; no revised cost.
        {"above the guarantee", book(400'000), 80'000, 0},
        // 327,600 × 0.200 = 65,520, equal to the guarantee: still the ordinary rate.
        {"equal to the guarantee", book(327'600), 65'520, 0},
        // 300,000 × 0.200 = 60,000 < 65,520: revised cost = book 300,000 × 0.250.
        {"below, no revised cost stored", book(300'000), 75'000, 300'000},
        // The revised cost fixed in the year of the switch stays: 327,680 × 0.250.
        {"below, revised cost stored", stored(300'000, 327'680), 81'920, 327'680},
        {"below, revised cost entered by hand", With(stored(300'000, 327'680), [](TKsSisanRow& r) {
             r.IsInpKaiteiSyutokuKagaku = true;
             r.KaiteiSyutokuKagakuInput = Yen(320'000);
         }),
         80'000, 320'000},
        // 81,920 would exceed the book value 60,000: 1 yen remains.
        {"revised amount above book", stored(60'000, 327'680), 59'999, 327'680},
        // Book 1 yen: nothing more to depreciate (the switch still records the
        // book value as the revised cost).
        {"book 1 yen", book(1), 0, 1},
        // Bought in July: cost × 0.200 × 6/12; no switch in the year of acquisition.
        {"bought this year", Asset(2, 10, 1'000'000, Date(2024, 7, 1), 0, 7, 12), 100'000, 0},
    };
    for (const auto& c : cases) {
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), c.row);
        EXPECT_EQ(r.Ordinary, Yen(c.ordinary)) << c.what;
        EXPECT_EQ(r.RevisedCost, Yen(c.revisedCost)) << c.what;
        EXPECT_EQ(r.GuaranteeAmount, Yen(65'520)) << c.what;
        EXPECT_DOUBLE_EQ(r.GuaranteeRate, 0.06552) << c.what;
        EXPECT_DOUBLE_EQ(r.RevisedRate, 0.250) << c.what;
        EXPECT_EQ(r.Regime, kRegime200) << c.what;
    }
}

TEST(Depreciation, DecliningBalance250AndTheElections) {
    // 250 % table, life 10: rate 0.250, revised 0.334, guarantee 0.04448 →
    // guarantee amount 1,000,000 × 0.04448 = 44,480.
    {
        // 200,000 × 0.250 = 50,000 ≥ 44,480: ordinary rate.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), Asset(2, 10, 1'000'000, kBought2010, 200'000));
        EXPECT_EQ(r.Regime, kRegime250);
        EXPECT_EQ(r.GuaranteeAmount, Yen(44'480));
        EXPECT_EQ(r.Ordinary, Yen(50'000));
        EXPECT_DOUBLE_EQ(r.RevisedRate, 0.334);
    }
    {
        // 170,000 × 0.250 = 42,500 < 44,480: 170,000 × 0.334 = 56,780.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), Asset(2, 10, 1'000'000, kBought2010, 170'000));
        EXPECT_EQ(r.Ordinary, Yen(56'780));
        EXPECT_EQ(r.RevisedCost, Yen(170'000));
    }
    // A 250 %-era asset that elected 200 %: the 200 % table, and the guarantee
    // amount on the adjusted cost: 800,000 × 0.06552 = 52,416.
    auto elected = [](std::int64_t b0) {
        return With(Asset(2, 10, 1'000'000, kBought2010, b0), [](TKsSisanRow& r) {
            r.Teiritu200 = 1;
            r.SyutokuKagakuChosei = Yen(800'000);
        });
    };
    {
        // 270,000 × 0.200 = 54,000 ≥ 52,416: ordinary (the cost's 65,520 would have switched).
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), elected(270'000));
        EXPECT_EQ(r.Regime, kRegime200);
        EXPECT_EQ(r.GuaranteeAmount, Yen(52'416));
        EXPECT_EQ(r.Ordinary, Yen(54'000));
        EXPECT_EQ(r.AdjustedCost, Yen(800'000));
    }
    {
        // 250,000 × 0.200 = 50,000 < 52,416: 250,000 × 0.250 = 62,500.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), elected(250'000));
        EXPECT_EQ(r.Ordinary, Yen(62'500));
    }
}

TEST(Depreciation, GuaranteeAmountRounding) {
    // 1,000,009 × 0.06552 = 65,520.58968. An individual rounds it in the
    // depreciation mode, every other data type truncates. The ordinary amount
    // (400,000 × 0.200 = 80,000) is unaffected.
    struct {
        int dataType, mode;
        std::int64_t guarantee;
    } cases[] = {
        {kIndividual, 0, 65'520}, {kIndividual, 1, 65'521}, {kIndividual, 2, 65'521},
        {kCorporation, 1, 65'520}, {kMedical, 2, 65'520},
    };
    for (const auto& c : cases) {
        const TSyokyakuResult r =
            CalcSyokyaku(Year2024(c.mode, c.dataType), Asset(2, 10, 1'000'009, kBought2020, 400'000));
        EXPECT_EQ(r.GuaranteeAmount, Yen(c.guarantee)) << c.dataType << "/" << c.mode;
        EXPECT_EQ(r.Ordinary, Yen(80'000)) << c.dataType << "/" << c.mode;
    }
}

TEST(Depreciation, RegimeByAcquisitionDateAndElection) {
    const Date end2024{2024, 12, 31};
    struct {
        Date bought;
        int t250, t200, regime;
    } cases[] = {
        {Date(2007, 3, 31), 0, 0, kRegimeOld},
        {Date(2007, 3, 31), 1, 1, kRegimeOld},  // elections do not reach the old rules
        {Date(2007, 4, 1), 0, 0, kRegime250},
        {Date(2012, 3, 31), 0, 0, kRegime250},
        {Date(2012, 3, 31), 0, 1, kRegime200},
        {Date(2012, 4, 1), 0, 0, kRegime200},
        {Date(2012, 4, 1), 1, 0, kRegime250},
        {Date(2012, 4, 1), 1, 1, kRegime200},
        {Date(2012, 4, 1), 0, 1, kRegime200},
        {Date(), 0, 0, kRegimeOld},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegimeOf(c.bought, end2024, c.t250, c.t200), c.regime)
            << c.bought.Year() << "-" << c.bought.Month() << "-" << c.bought.Day() << " " << c.t250 << c.t200;
    // A fiscal period that ended before the reform knows only the old rules.
    EXPECT_EQ(RegimeOf(Date(2007, 4, 1), Date(2007, 3, 31), 0, 0), kRegimeOld);
}

TEST(Depreciation, AcquisitionDatedAfterThePeriodCountsAsItsFirstDay) {
    // Dated February 2025 in the 2024 schedule: counted as 1 January 2024, so
    // bought in the period at cost, under 200 %: 1,000,000 × 0.100 × 12/12.
    const TSyokyakuResult r = CalcSyokyaku(Year2024(), Asset(1, 10, 1'000'000, Date(2025, 2, 1), 555'555));
    EXPECT_EQ(r.SyutoDate, Date(2024, 1, 1));
    EXPECT_TRUE(r.InPeriod);
    EXPECT_EQ(r.KishuBook, Yen(1'000'000));
    EXPECT_EQ(r.Regime, kRegime200);
    EXPECT_EQ(r.Ordinary, Yen(100'000));
}

TEST(Depreciation, OldRulesFivePercentLimitAndFiveYearWriteOff) {
    // Old straight line, life 10 (0.100), cost 1,000,000: base 90 % = 900,000,
    // a year's amount 90,000; the 5 % limit 50,000.
    auto sl = [](std::int64_t b0, int first = 1, int last = 12) {
        return Asset(1, 10, 1'000'000, kBought2000, b0, first, last);
    };
    const TSyokyakuFacts year2006 = Facts(Date(2006, 1, 1), Date(2006, 12, 31));
    const OrdinaryCase cases[] = {
        {"well above the limit", Year2024(), sl(300'000), 90'000},
        // 120,000 − 90,000 = 30,000 would pass the limit: stop at it, 120,000 − 50,000.
        {"reaching the limit", Year2024(), sl(120'000), 70'000},
        // 140,000 − 90,000 lands exactly on the limit: the full amount.
        {"landing on the limit", Year2024(), sl(140'000), 90'000},
        // At the limit, from a period starting on/after 1 April 2007: (50,000 − 1) × 12/60
        // = 9,999.8, rounded in the depreciation mode (here truncation).
        {"five-year write-off", Year2024(), sl(50'000), 9'999},
        {"five-year, individual rounds half", Year2024(1), sl(50'000), 10'000},
        {"five-year, corporation truncates", Year2024(1, kCorporation), sl(50'000), 9'999},
        {"five-year, medical corporation rounds", Year2024(1, kMedical), sl(50'000), 10'000},
        // Six months of use: 49,999 × 6/60 = 4,999.9.
        {"five-year, six months", Year2024(), sl(50'000, 1, 6), 4'999},
        // 9,999 would exceed the book value: 1 yen remains; nothing below 1 yen.
        {"five-year, small book", Year2024(), sl(5'000), 4'999},
        {"five-year, book 1 yen", Year2024(), sl(1), 0},
        // Before the reform an asset at the limit was not depreciated further.
        {"at the limit before the reform", year2006, sl(50'000), 0},
        {"above the limit before the reform", year2006, sl(300'000), 90'000},
        // Old declining balance, life 10 (0.206) on the book value: 500,000 × 0.206.
        {"old declining", Year2024(), Asset(2, 10, 1'000'000, kBought2005, 500'000), 103'000},
        // 60,000 × 0.206 = 12,360 would pass the limit: 60,000 − 50,000.
        {"old declining reaching the limit", Year2024(), Asset(2, 10, 1'000'000, kBought2005, 60'000), 10'000},
        // Cost 1,000,010: base trunc(900,009) = 900,009, a year's amount trunc(90,000.9)
        // = 90,000; the limit 50,000.5 is 50,000 truncated and 50,001 otherwise.
        // Mode 0: book 50,001 is above the limit, write down to it: 1.
        {"limit truncated", Facts(Date(2024, 1, 1), Date(2024, 12, 31), kIndividual, 0, 0),
         Asset(1, 10, 1'000'010, kBought2000, 50'001), 1},
        // Modes 1 and 2: book 50,001 is at the limit: (50,001 − 1) × 12/60 = 10,000.
        {"limit rounded half", Facts(Date(2024, 1, 1), Date(2024, 12, 31), kIndividual, 0, 1),
         Asset(1, 10, 1'000'010, kBought2000, 50'001), 10'000},
        {"limit rounded up", Facts(Date(2024, 1, 1), Date(2024, 12, 31), kIndividual, 0, 2),
         Asset(1, 10, 1'000'010, kBought2000, 50'001), 10'000},
    };
    for (const auto& c : cases) ExpectOrdinary(c);

    const TSyokyakuResult r = CalcSyokyaku(Year2024(), sl(300'000));
    EXPECT_EQ(r.Regime, kRegimeOld);
    EXPECT_EQ(r.Base, Yen(900'000));
    EXPECT_EQ(r.GuaranteeAmount, Amount());
    EXPECT_DOUBLE_EQ(r.RevisedRate, 0);
}

TEST(Depreciation, EqualThreeYearExpensedAndLeaseMethods) {
    auto lease = [](std::int64_t b0) {
        return With(Asset(6, 60, 1'200'000, Date(2022, 4, 1), b0),
                    [](TKsSisanRow& r) { r.ZankaHosyouGaku = Yen(200'000); });
    };
    const OrdinaryCase cases[] = {
        // Equal over the life: cost ÷ life × m ÷ 12 = 600,000 ÷ 5 × 12/12.
        {"equal, full year", Year2024(), Asset(3, 5, 600'000, Date(2022, 1, 10), 360'000), 120'000},
        {"equal, capped at book", Year2024(), Asset(3, 5, 600'000, Date(2022, 1, 10), 100'000), 100'000},
        {"equal, bought in April", Year2024(), Asset(3, 5, 600'000, Date(2024, 4, 1), 0, 4, 12), 90'000},
        {"equal, life 0", Year2024(), Asset(3, 0, 600'000, Date(2022, 1, 10), 360'000), 0},
        // 100,000 ÷ 3 = 33,333.33, rounded up in mode 2.
        {"equal, rounded up", Year2024(2), Asset(3, 3, 100'000, Date(2022, 1, 10), 66'667), 33'334},
        // Three-year: cost × n ÷ 36, n = 12 for an individual, the period's months otherwise.
        {"three-year, individual", Year2024(), Asset(4, 0, 300'000, Date(2023, 5, 1), 200'000), 100'000},
        {"three-year, individual, short year", HalfYear2024(kIndividual),
         Asset(4, 0, 300'000, Date(2023, 5, 1), 200'000), 100'000},
        {"three-year, corporation, short year", HalfYear2024(kCorporation),
         Asset(4, 0, 300'000, Date(2023, 5, 1), 200'000), 50'000},
        // A remainder under 3 yen is taken with the last third.
        {"three-year, 2 yen would remain", Year2024(), Asset(4, 0, 300'000, Date(2023, 5, 1), 100'002), 100'002},
        {"three-year, 3 yen would remain", Year2024(), Asset(4, 0, 300'000, Date(2023, 5, 1), 100'003), 100'000},
        // Expensed in the year of acquisition only.
        {"expensed, bought this year", Year2024(), Asset(5, 0, 250'000, Date(2024, 3, 15), 0), 250'000},
        {"expensed, bought last year", Year2024(), Asset(5, 0, 250'000, Date(2023, 3, 15), 0), 0},
        {"expensed, dated after the period", Year2024(), Asset(5, 0, 250'000, Date(2025, 2, 1), 0), 250'000},
        // Lease period 60 months, base 1,200,000 − 200,000 = 1,000,000:
        // a month's amount 16,666, the year's 1,000,000 × 12/60 = 200,000.
        {"lease", Year2024(), lease(500'000), 200'000},
        // 210,000 − 200,000 = 10,000 left is less than a month's amount: take it all.
        {"lease, last year", Year2024(), lease(210'000), 210'000},
        {"lease, a month's amount left", Year2024(), lease(216'666), 200'000},
        {"lease, bought in April", Year2024(),
         With(Asset(6, 60, 1'200'000, Date(2024, 4, 1), 0, 4, 12),
              [](TKsSisanRow& r) { r.ZankaHosyouGaku = Yen(200'000); }),
         150'000},
        {"lease, no period", Year2024(), Asset(6, 0, 1'200'000, Date(2022, 4, 1), 500'000), 0},
        {"lease, guarantee above cost", Year2024(),
         With(lease(500'000), [](TKsSisanRow& r) { r.ZankaHosyouGaku = Yen(1'500'000); }), 0},
        {"unknown method 7", Year2024(), Asset(7, 10, 1'000'000, kBought2020, 500'000), 0},
        {"no method", Year2024(), Asset(0, 10, 1'000'000, kBought2020, 500'000), 0},
    };
    for (const auto& c : cases) ExpectOrdinary(c);

    const TSyokyakuResult expensed = CalcSyokyaku(Year2024(), Asset(5, 0, 250'000, Date(2023, 3, 15), 0));
    EXPECT_FALSE(expensed.InPeriod);
    EXPECT_EQ(CalcSyokyaku(Year2024(), lease(500'000)).Base, Yen(1'000'000));
    EXPECT_EQ(CalcSyokyaku(Year2024(), Asset(7, 10, 1'000'000, kBought2020, 500'000)).Base, Amount());
}

TEST(Depreciation, HandEnteredValuesReplaceTheComputedOnes) {
    const TKsSisanRow sl = Asset(1, 10, 1'000'000, kBought2020, 700'000);
    {
        // Rate 0.150 by hand: 1,000,000 × 0.150.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), With(sl, [](TKsSisanRow& x) {
                                                   x.IsInpSyouRitu = true;
                                                   x.SyouRitu = 0.15;
                                               }));
        EXPECT_DOUBLE_EQ(r.Rate, 0.150);
        EXPECT_EQ(r.Ordinary, Yen(150'000));
    }
    {
        // Base 800,000 by hand: 800,000 × 0.100.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), With(sl, [](TKsSisanRow& x) {
                                                   x.IsInpKisoKin = true;
                                                   x.KisoKin = Yen(800'000);
                                               }));
        EXPECT_EQ(r.Base, Yen(800'000));
        EXPECT_EQ(r.Ordinary, Yen(80'000));
    }
    {
        // Values without their flag are ignored.
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), With(sl, [](TKsSisanRow& x) {
                                                   x.SyouRitu = 0.15;
                                                   x.KisoKin = Yen(800'000);
                                                   x.FutuSyouKin = Yen(12'345);
                                               }));
        EXPECT_EQ(r.Ordinary, Yen(100'000));
    }
    {
        const TSyokyakuResult r = CalcSyokyaku(Year2024(), With(sl, [](TKsSisanRow& x) {
                                                   x.IsInpFutuSyouKin = true;
                                                   x.FutuSyouKin = Yen(12'345);
                                               }));
        EXPECT_EQ(r.Ordinary, Yen(12'345));
    }
}

TEST(Depreciation, ExpenseAmountFromStoredTotalAndBusinessRatio) {
    struct {
        std::int64_t total;
        std::int64_t ratioHundredths;  // percent × 100
        int mode;
        std::int64_t expense;
    } cases[] = {
        {100'001, 6000, 0, 60'000},  // 100,001 × 60 % = 60,000.6, truncated
        {100'001, 6000, 1, 60'001},  // rounded half up
        {100'001, 3330, 1, 33'300},  // 100,001 × 33.3 % = 33,300.333
        {100'001, 3330, 2, 33'301},  // any fraction up
        {90'000, 10000, 0, 90'000},  // wholly business use
    };
    for (const auto& c : cases) {
        TKsSisanRow row = Asset(1, 10, 1'000'000, kBought2020, 700'000);
        row.SyouKinKei = Yen(c.total);
        row.JigyouWariai = Amount::FromUnits(c.ratioHundredths * 100);
        const TSyokyakuResult r =
            CalcSyokyaku(Facts(Date(2024, 1, 1), Date(2024, 12, 31), kIndividual, 0, 0, c.mode), row);
        EXPECT_EQ(r.Expense, Yen(c.expense)) << c.total << " × " << c.ratioHundredths / 100.0 << "% mode " << c.mode;
        // The computed ordinary amount (100,000) does not enter the expense.
        EXPECT_EQ(r.Ordinary, Yen(100'000));
    }
}

TEST(Depreciation, FiscalPeriodLongerThanTwelveMonthsProratesNothing) {
    // Fifteen months cannot be placed in the month count: nothing prorated by
    // months is computed (never a negative or inflated amount); expensing in
    // the year of acquisition does not depend on months.
    const TSyokyakuFacts fifteen = Facts(Date(2024, 1, 1), Date(2025, 3, 31), kCorporation);
    const OrdinaryCase cases[] = {
        {"straight line", fifteen, Asset(1, 10, 1'000'000, kBought2020, 700'000, 1, 12), 0},
        {"declining", fifteen, Asset(2, 10, 1'000'000, kBought2020, 700'000, 1, 12), 0},
        {"old straight line at the limit", fifteen, Asset(1, 10, 1'000'000, kBought2000, 50'000, 1, 12), 0},
        {"equal over life", fifteen, Asset(3, 5, 600'000, Date(2022, 1, 10), 360'000, 1, 12), 0},
        {"three-year, corporation", fifteen, Asset(4, 0, 300'000, Date(2023, 5, 1), 200'000, 1, 12), 0},
        {"lease", fifteen, Asset(6, 60, 1'000'000, Date(2022, 4, 1), 500'000, 1, 12), 0},
        {"expensed", fifteen, Asset(5, 0, 250'000, Date(2024, 3, 15), 0, 1, 12), 250'000},
    };
    for (const auto& c : cases) ExpectOrdinary(c);
}

// The schedule of the connected data set takes every fact, the three rounding
// modes included, from the data module's record.
TEST(Depreciation, FactsComeWholeFromTheDataModulesRecord) {
    dataset::TAccInfo a;
    a.DataType = kMedical;
    a.Kishu = Date(2024, 4, 1);
    a.Kimatu = Date(2025, 3, 31);
    a.Sime = 20;
    a.SdaiHasuu1 = 1;
    a.SdaiHasuu2 = 2;
    a.SdaiHasuu3 = 1;
    const TSyokyakuFacts f = FactsFromAccInfo(a);
    EXPECT_EQ(f.DataType, kMedical);
    EXPECT_EQ(f.Kishu, Date(2024, 4, 1));
    EXPECT_EQ(f.Kimatu, Date(2025, 3, 31));
    EXPECT_EQ(f.Sime, 20);
    EXPECT_EQ(f.SdaiHasuu1, 1);
    EXPECT_EQ(f.SdaiHasuu2, 2);
    EXPECT_EQ(f.SdaiHasuu3, 1);
}

}  // namespace
}  // namespace zr::depreciation
