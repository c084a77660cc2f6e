#pragma once

#include <cstdint>

namespace zr::depreciation {

// Depreciation regime of an asset: which statutory rules and which declining-
// balance table apply.
enum Regime : int {
    kRegimeOld = 0,     // acquired before 1 April 2007: old straight line / old declining balance
    kRegime250 = 1,     // 250 % declining balance (acquired 1 April 2007 to 31 March 2012)
    kRegime200 = 2,     // 200 % declining balance (acquired from 1 April 2012)
};

// One useful life's rates as the calculator reads them. Rates are decimal
// fractions (0.100 = 10 %). The declining-balance trio is that of the 250 %
// table for the old and 250 % regimes and of the 200 % table for the 200 %
// regime; the straight-line and old columns are the same in both tables.
struct TSyokyakuRitu {
    std::int32_t Life = 0;
    double Teigaku = 0;     // straight-line rate (acquired from 1 April 2007)
    double Teiritu = 0;     // declining-balance rate
    double Kaitei = 0;      // revised rate (改定償却率)
    double Hosyou = 0;      // guarantee rate (保証率)
    double KyuTeigaku = 0;  // old straight-line rate
    double KyuTeiritu = 0;  // old declining-balance rate
};

// The row of the regime's table for a useful life in years. Lives 0 and 1,
// and any life outside 0-100, give a row of zero rates (its Life still the
// life asked for).
TSyokyakuRitu RateRow(int regime, int life);

namespace detail {

// One line of the statutory rate file, as generated at build time from
// depreciation/data/depreciation-rates.csv (rows 0 and 1 all zero).
struct StatutoryRateRow {
    std::int32_t Life;
    double StraightLine;
    double Db250Rate, Db250Revised, Db250Guarantee;
    double Db200Rate, Db200Revised, Db200Guarantee;
    double OldStraightLine, OldDeclining;
};

inline constexpr int kRateRowCount = 101;
extern const StatutoryRateRow kStatutoryRates[kRateRowCount];

}  // namespace detail

}  // namespace zr::depreciation
