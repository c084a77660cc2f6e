/*
 * Copies one line of the statutory table, chosen by useful life, into the rates the calculator
 * reads.
 */
#include "depreciation/rate_table.h"

namespace zr::depreciation {

TSyokyakuRitu RateRow(int regime, int life) {
    TSyokyakuRitu r;
    r.Life = life;
    if (life < 0 || life >= detail::kRateRowCount) return r;
    const detail::StatutoryRateRow& s = detail::kStatutoryRates[life];
    r.Teigaku = s.StraightLine;
    r.KyuTeigaku = s.OldStraightLine;
    r.KyuTeiritu = s.OldDeclining;
    // Only kRegime200 takes the 200 % columns; every other regime value, old included, gets the
    // 250 % trio.
    if (regime == kRegime200) {
        r.Teiritu = s.Db200Rate;
        r.Kaitei = s.Db200Revised;
        r.Hosyou = s.Db200Guarantee;
    } else {
        r.Teiritu = s.Db250Rate;
        r.Kaitei = s.Db250Revised;
        r.Hosyou = s.Db250Guarantee;
    }
    return r;
}

}  // namespace zr::depreciation
