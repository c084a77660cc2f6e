#pragma once

#include <cstdint>

#include "depreciation/rate_table.h"
#include "core/amount.h"
#include "core/date.h"

namespace zr::dataset {
struct TAccInfo;
}

namespace zr::depreciation {

// Depreciation methods (the asset register's GSHOUHOU).
enum Method : int {
    kMethodStraightLine = 1,    // 定額法
    kMethodDeclining = 2,       // 定率法
    kMethodEqualOverLife = 3,   // equal amounts over the useful life
    kMethodThreeYear = 4,       // 一括償却資産: three-year equal depreciation
    kMethodExpensed = 5,        // 少額減価償却資産: whole cost in the year of acquisition
    kMethodLeasePeriod = 6,     // リース期間定額法; the useful life holds the lease period in months
};

// The data set's facts the depreciation rules depend on, as the data
// module's record holds them (FactsFromAccInfo).
struct TSyokyakuFacts {
    int DataType = 0;        // 1 corporation, 2 individual, 3 medical corporation
    core::Date Kishu;        // first day of the fiscal period
    core::Date Kimatu;       // last day of the fiscal period
    int Sime = 99;           // closing day; 99 = month end
    int SdaiHasuu1 = 0;      // RoundYen mode of depreciation amounts
    int SdaiHasuu2 = 0;      // RoundYen mode of the 5 % limit of the old rules
    int SdaiHasuu3 = 0;      // RoundYen mode of the expense amount (0 when the data set has none)
};

// The facts of the data module's record of the data set.
TSyokyakuFacts FactsFromAccInfo(const dataset::TAccInfo& info);

// The columns of one asset-register row (KS_SISAN) that the rules use.
// Amounts in yen as stored; flags are the register's "entered by hand" marks.
struct TKsSisanRow {
    core::Date SyutoDate;                      // acquisition date
    core::Amount SyutoKin;                     // acquisition cost
    core::Amount KishuMiSyouKin;               // book value at the start of the fiscal period
    std::int32_t GSyouHou = 0;                 // method (Method)
    std::int32_t TaiyouYY = 0;                 // useful life in years (method 6: lease months)
    core::Amount ZankaHosyouGaku;              // residual-value guarantee (method 6)
    std::int32_t SyouKikanStr = 0;             // first month of depreciation in the year
    std::int32_t SyouKikanEnd = 0;             // last month of depreciation in the year
    std::int32_t Teiritu250 = 0;               // 1 = elected 250 % declining balance
    std::int32_t Teiritu200 = 0;               // 1 = elected 200 % declining balance
    core::Amount SyutokuKagakuChosei;          // adjusted acquisition cost for the 200 % election
    core::Amount KaiteiSyutokuKagaku;          // revised acquisition cost as stored
    core::Amount KaiteiSyutokuKagakuInput;     // revised acquisition cost entered by hand
    bool IsInpKaiteiSyutokuKagaku = false;
    core::Amount WariSyouKin;                  // additional depreciation
    core::Amount SyouKinKei;                   // total depreciation of the year as stored
    core::Amount MatumiSyouKin;                // book value at the end as stored
    core::Amount JigyouWariai = core::Amount::FromYen(100);      // business use, percent
    double SyouRitu = 0;                       // rate entered by hand
    bool IsInpSyouRitu = false;
    core::Amount KisoKin;                      // base entered by hand
    bool IsInpKisoKin = false;
    core::Amount FutuSyouKin;                  // ordinary depreciation entered by hand
    bool IsInpFutuSyouKin = false;
};

// One asset's line of the depreciation schedule. Amounts are whole yen after
// the rounding each rule names, except the stored columns copied through.
struct TSyokyakuResult {
    int Regime = kRegime200;
    bool InPeriod = false;            // acquired within the fiscal period
    core::Date SyutoDate;             // acquisition date as counted (see CalcSyokyaku)
    core::Amount SyutoKin;            // acquisition cost
    core::Amount KishuBook;           // book value at start: the cost when acquired in the period
    std::int32_t Method = 0;
    core::Amount ZankaHosyouGaku;     // residual-value guarantee
    core::Amount Base;                // depreciation base
    std::int32_t Life = 0;            // useful life (method 6: lease months)
    bool MonthProration = false;      // old declining rate of a short year taken for the unchanged life
    double Rate = 0;                  // rate of the year, four decimals
    std::int32_t FirstMonth = 0;
    std::int32_t LastMonth = 0;
    core::Amount Ordinary;            // ordinary depreciation of the year
    core::Amount Additional;          // additional depreciation (stored)
    core::Amount Total;               // total depreciation of the year (stored)
    core::Amount BookAtEnd;           // book value at the end (stored)
    core::Amount BusinessRatio = core::Amount::FromYen(100);      // percent
    core::Amount Expense;             // stored total × business ratio, in whole yen
    double GuaranteeRate = 0;         // 保証率 (declining balance, new regimes)
    double RevisedRate = 0;           // 改定償却率 of the year, four decimals
    core::Amount GuaranteeAmount;     // 償却保証額, whole yen
    core::Amount RevisedCost;         // 改定取得価額 the year's amount was based on
    std::int32_t Teiritu250 = 0;
    std::int32_t Teiritu200 = 0;
    core::Amount AdjustedCost;        // SYUTOKUKAGAKUCHOSEI
};

// Computes one asset's depreciation for the fiscal period of the facts. A pure
// function of its inputs.
//
// An acquisition date after the period's end counts as the period's first day.
// Months of the year: b = months of the fiscal period, m = the smaller of b and
// the asset's months (last - first + 1, never below 0); the year's share is
// m / b. Products and quotients of amounts are formed in floating point, taken
// to the nearest ten-thousandth of a yen (ties to even) and then rounded to
// whole yen: depreciation amounts with SdaiHasuu1, the 5 % limit with
// SdaiHasuu2, the expense amount with SdaiHasuu3, the guarantee amount with
// SdaiHasuu1 for an individual and by truncation otherwise.
//
// A fiscal period the month count cannot place (longer than twelve months)
// gives no month-prorated depreciation: methods 1, 2, 3 and 6 yield 0.
TSyokyakuResult CalcSyokyaku(const TSyokyakuFacts& facts, const TKsSisanRow& row);

// The regime of an asset acquired on the date (as counted) in a fiscal period
// ending on periodEnd, with the register's 250 % and 200 % elections.
int RegimeOf(core::Date acquired, core::Date periodEnd, int teiritu250, int teiritu200);

}  // namespace zr::depreciation
