#include "depreciation/genka_syokyaku.h"

#include <algorithm>

#include "core/calendar.h"
#include "dataset/data_info.h"
#include "dataset/data_module.h"
#include "core/numbers.h"

namespace zr::depreciation {

using core::Amount;
using core::Date;

namespace {

// The 2007 reform: assets acquired from this day follow the new rules (250 %
// declining balance, straight line without the 10 % residual value), and from
// fiscal periods starting on it the old-rule assets that reached the 5 % limit
// are written off in equal amounts over five years.
constexpr Date kNewRulesStart{2007, 4, 1};
// The 2011 reform: acquisitions from this day use 200 % declining balance.
constexpr Date kRule200Start{2012, 4, 1};

constexpr Amount kOneYen = Amount::FromYen(1);

// A product or quotient of amounts formed in floating point (units are
// ten-thousandths of a yen), taken back to the nearest ten-thousandth.
Amount FromProduct(double units) { return Amount::FromUnits(core::RoundInt(units)); }
double Units(Amount a) { return double(a.Units()); }

// Rates are kept with four decimals.
double FourDecimals(double rate) { return double(core::RoundInt(rate * 10000.0)) / 10000.0; }

struct Context {
    explicit Context(const TSyokyakuFacts& f) : facts(f) {}

    const TSyokyakuFacts& facts;
    int regime = kRegime200;
    int b = 0;                // months of the fiscal period; -1 when it cannot be placed
    int m = 0;                // months of depreciation this year, at most b
    double share = 0;         // m / b
    bool monthsKnown = false; // b >= 1
    Date acquired;            // acquisition date as counted

    bool NewRegime() const { return regime != kRegimeOld; }
    bool Individual() const { return facts.DataType == dataset::kDataTypeIndividual; }
    Amount D(Amount x) const { return core::RoundYen(facts.SdaiHasuu1, x); }
    Amount D(double units) const { return D(FromProduct(units)); }
};

// The statutory rate of the year before any hand entry. A short fiscal year
// scales the rate by b / 12, rounded up at the third decimal, except the old
// declining balance: that takes the rate of the life stretched to
// life × 12 / b years, or — when that exceeds the table — the life's own rate
// with the depreciation prorated by months (the proration flag).
double ComputedRate(const Context& c, const TSyokyakuResult& r, bool& proration) {
    if (!c.monthsKnown) return 0;
    const TSyokyakuRitu row = RateRow(c.regime, r.Life);
    double rate = 0;
    if (r.Method == kMethodStraightLine)
        rate = c.NewRegime() ? row.Teigaku : row.KyuTeigaku;
    else if (r.Method == kMethodDeclining)
        rate = c.NewRegime() ? row.Teiritu : row.KyuTeiritu;
    else
        return 0;
    if (c.b != 12) {
        if (c.NewRegime() || r.Method == kMethodStraightLine) {
            rate = core::RoundUpAt(4, rate * c.b / 12.0);
        } else {
            const int stretched = int(core::RoundDownAt(1, r.Life * 12.0 / c.b));
            if (stretched > 100) {
                proration = true;
                rate = row.KyuTeiritu;
            } else {
                rate = RateRow(kRegimeOld, stretched).KyuTeiritu;
            }
        }
    }
    return FourDecimals(rate);
}

// 改定償却率 of the year: declining balance under the new regimes only, scaled
// like the rate in a short year.
double ComputedRevisedRate(const Context& c, const TSyokyakuResult& r) {
    if (!c.NewRegime() || r.Method != kMethodDeclining || !c.monthsKnown) return 0;
    double revised = RateRow(c.regime, r.Life).Kaitei;
    if (c.b != 12) revised = core::RoundUpAt(4, revised * c.b / 12.0);
    return FourDecimals(revised);
}

Amount ComputedBase(const Context& c, const TSyokyakuResult& r) {
    switch (r.Method) {
    case kMethodStraightLine:
        // The old straight line depreciates 90 % of the cost (10 % residual value).
        return c.NewRegime() ? r.SyutoKin : core::RoundYen(core::kRoundDown, FromProduct(Units(r.SyutoKin) * 0.9));
    case kMethodDeclining:
        return r.KishuBook;
    case kMethodEqualOverLife:
    case kMethodThreeYear:
    case kMethodExpensed:
        return r.SyutoKin;
    case kMethodLeasePeriod: {
        const Amount base = r.SyutoKin - r.ZankaHosyouGaku;
        return base < Amount() ? Amount() : base;
    }
    default:
        return Amount();
    }
}

// Old straight line and old declining balance: depreciation stops at the 5 %
// limit; from fiscal periods starting 1 April 2007 an asset at or below the
// limit is written off over 60 months down to a memorandum value of 1 yen.
Amount OldRulesOrdinary(const Context& c, const TSyokyakuResult& r) {
    if (!c.monthsKnown || r.Rate == 0) return Amount();
    const Amount b0 = r.KishuBook;
    const Amount limit = core::RoundYen(c.facts.SdaiHasuu2, FromProduct(Units(r.SyutoKin) * 0.05));
    const double share = r.MonthProration ? c.m / 12.0 : c.share;
    const Amount t = c.D(Units(r.Base) * r.Rate * share);
    if (b0 > limit) return b0 - t < limit ? b0 - limit : t;
    if (c.facts.Kishu < kNewRulesStart) return Amount();
    const int mode = c.facts.DataType == dataset::kDataTypeCorporation ? int(core::kRoundDown) : c.facts.SdaiHasuu1;
    Amount amount = core::RoundYen(mode, FromProduct(Units(limit - kOneYen) * c.m / 60.0));
    if (amount >= b0) amount = b0 - kOneYen;
    if (b0 <= kOneYen) amount = Amount();
    return amount;
}

// The ordinary depreciation of the year from the result's rate, base, book
// value at start, guarantee amount and revised cost; the declining balance
// under the new regimes sets the revised cost it used (0 when the ordinary
// rate applied).
Amount ComputedOrdinary(const Context& c, TSyokyakuResult& r) {
    const Amount b0 = r.KishuBook;
    Amount amount;
    if (!c.NewRegime() && (r.Method == kMethodStraightLine || r.Method == kMethodDeclining)) {
        amount = OldRulesOrdinary(c, r);
    } else {
        switch (r.Method) {
        case kMethodStraightLine:
            if (!c.monthsKnown || r.Rate == 0 || b0 <= kOneYen) break;
            amount = c.D(Units(r.Base) * r.Rate * c.share);
            if (amount >= b0) amount = b0 - kOneYen;
            break;
        case kMethodDeclining: {
            if (!c.monthsKnown || r.Rate == 0) break;
            const Amount t = c.D(Units(r.Base) * r.Rate * c.share);
            // 調整前償却額 (book × the table's rate, unscaled) below the guarantee
            // amount switches to the revised rate on the revised cost.
            const double unadjusted = Units(r.Base) * RateRow(c.regime, r.Life).Teiritu;
            if (Units(r.GuaranteeAmount) > unadjusted) {
                if (r.RevisedCost.IsZero()) r.RevisedCost = b0;
                // The result's revised rate is filled only after the ordinary
                // depreciation; the same rule gives the rate used here.
                amount = c.D(Units(r.RevisedCost) * ComputedRevisedRate(c, r) * c.share);
            } else {
                amount = t;
                r.RevisedCost = Amount();
            }
            if (b0 <= kOneYen)
                amount = Amount();
            else if (amount >= b0)
                amount = b0 - kOneYen;
            break;
        }
        case kMethodEqualOverLife:
            if (!c.monthsKnown || r.Life <= 0) break;
            amount = c.D(Units(r.Base) / r.Life * c.m / 12.0);
            if (amount > b0) amount = b0;
            break;
        case kMethodThreeYear: {
            // An individual takes a third a year whatever the period's length.
            const int n = c.Individual() ? 12 : c.b;
            if (n > 0) amount = c.D(Units(r.Base) * n / 36.0);
            if (b0 - amount < Amount::FromYen(3)) amount = b0;
            break;
        }
        case kMethodExpensed:
            amount = r.InPeriod ? r.SyutoKin : Amount();
            break;
        case kMethodLeasePeriod: {
            if (!c.monthsKnown || r.Life <= 0) break;
            const Amount monthly = c.D(Units(r.Base) / r.Life);
            amount = c.D(Units(r.Base) * (double(c.b) / r.Life) * c.share);
            // Less than a month's amount would be left: take the rest now.
            if (monthly > b0 - amount) amount = b0;
            break;
        }
        default:
            break;
        }
    }
    return c.D(amount);
}

Amount GuaranteeAmount(const Context& c, const TSyokyakuResult& r, double g) {
    const int mode = c.Individual() ? c.facts.SdaiHasuu1 : int(core::kRoundDown);
    const Amount cost = r.Teiritu200 == 1 ? r.AdjustedCost : r.SyutoKin;
    return core::RoundYen(mode, FromProduct(Units(cost) * g));
}

}  // namespace

TSyokyakuFacts FactsFromAccInfo(const dataset::TAccInfo& info) {
    TSyokyakuFacts f;
    f.DataType = info.DataType;
    f.Kishu = info.Kishu;
    f.Kimatu = info.Kimatu;
    f.Sime = info.Sime;
    f.SdaiHasuu1 = info.SdaiHasuu1;
    f.SdaiHasuu2 = info.SdaiHasuu2;
    f.SdaiHasuu3 = info.SdaiHasuu3;
    return f;
}

int RegimeOf(Date acquired, Date periodEnd, int teiritu250, int teiritu200) {
    if (periodEnd < kNewRulesStart || acquired < kNewRulesStart) return kRegimeOld;
    if (acquired < kRule200Start) return teiritu200 == 1 ? kRegime200 : kRegime250;
    if (teiritu250 == 1) return teiritu200 == 1 ? kRegime200 : kRegime250;
    return kRegime200;
}

TSyokyakuResult CalcSyokyaku(const TSyokyakuFacts& facts, const TKsSisanRow& row) {
    TSyokyakuResult r;
    Context c{facts};

    // An acquisition dated after the period counts as made on its first day.
    c.acquired = row.SyutoDate > facts.Kimatu ? facts.Kishu : row.SyutoDate;
    r.SyutoDate = c.acquired;
    r.InPeriod = facts.Kishu <= c.acquired && c.acquired <= facts.Kimatu;
    r.SyutoKin = row.SyutoKin;
    r.KishuBook = r.InPeriod ? row.SyutoKin : row.KishuMiSyouKin;
    r.Method = row.GSyouHou;
    r.ZankaHosyouGaku = row.ZankaHosyouGaku;
    r.Life = row.TaiyouYY;
    r.FirstMonth = row.SyouKikanStr;
    r.LastMonth = row.SyouKikanEnd;
    r.Additional = row.WariSyouKin;
    r.Total = row.SyouKinKei;
    r.BookAtEnd = row.MatumiSyouKin;
    r.BusinessRatio = row.JigyouWariai;
    r.Teiritu250 = row.Teiritu250;
    r.Teiritu200 = row.Teiritu200;
    r.AdjustedCost = row.SyutokuKagakuChosei;

    c.b = core::MonthNoInYear(facts.Sime, facts.Kimatu, facts.Kishu);
    c.monthsKnown = c.b >= 1;
    c.m = std::max(0, std::min(c.b, row.SyouKikanEnd - row.SyouKikanStr + 1));
    c.share = c.monthsKnown ? double(c.m) / c.b : 0.0;
    c.regime = RegimeOf(c.acquired, facts.Kimatu, row.Teiritu250, row.Teiritu200);
    r.Regime = c.regime;

    if (row.IsInpSyouRitu)
        r.Rate = FourDecimals(row.SyouRitu);
    else
        r.Rate = ComputedRate(c, r, r.MonthProration);
    r.Base = row.IsInpKisoKin ? row.KisoKin : ComputedBase(c, r);

    // First pass: no guarantee amount and no revised cost yet, so the
    // declining balance takes its ordinary rate.
    r.RevisedCost = Amount();
    r.Ordinary = ComputedOrdinary(c, r);

    if (c.NewRegime() && r.Method == kMethodDeclining) {
        r.GuaranteeRate = RateRow(c.regime, r.Life).Hosyou;
        r.GuaranteeAmount = GuaranteeAmount(c, r, r.GuaranteeRate);
    }
    r.RevisedCost = row.IsInpKaiteiSyutokuKagaku ? row.KaiteiSyutokuKagakuInput : row.KaiteiSyutokuKagaku;

    // An asset brought forward from earlier years is computed again with the
    // guarantee amount and the revised cost: the switch to the revised rate
    // can happen only after the year of acquisition.
    if (c.acquired < facts.Kishu && r.Method >= kMethodStraightLine && r.Method <= kMethodLeasePeriod)
        r.Ordinary = ComputedOrdinary(c, r);

    r.RevisedRate = ComputedRevisedRate(c, r);
    if (row.IsInpFutuSyouKin) r.Ordinary = row.FutuSyouKin;

    r.Expense = core::RoundYen(facts.SdaiHasuu3,
                                 FromProduct(Units(r.Total) * (Units(r.BusinessRatio) / Amount::kScale) / 100.0));
    return r;
}

}  // namespace zr::depreciation
