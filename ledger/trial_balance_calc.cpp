// The figures of a range of periods: account amounts, roll-up into the total
// rows, the statement totals, names by sign, ratios and the mid-year start.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "db/firebird.h"
#include "dataset/acc_registry.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "ledger/trial_balance.h"
#include "startup/user_messages.h"
#include "platform/codec.h"

namespace zr::ledger {

using core::Amount;
using dataset::AccTransaction;
using dataset::ShowDbError;
using startup::ShowCommaMessage;

namespace {

// 100.0 % in amount units.
constexpr std::int64_t kHundredPercent = 1000000;

// Trial-balance group ranges (bounds excluded) and the total row their
// accounts roll into; the first matching range wins.
struct GroupRange {
    const char* low;
    const char* high;
    int total;
};

constexpr GroupRange kRollUpRanges[] = {
    {"1000", "1120", 1},  {"1120", "1180", 2},  {"1180", "1280", 3},  {"1280", "1380", 4},  {"1380", "1390", 5},
    {"1390", "1580", 6},  {"1580", "1680", 7},  {"1680", "1780", 8},  {"1780", "1790", 9},  {"1790", "1880", 10},
    {"1880", "1900", 11}, {"1900", "2180", 12}, {"2180", "2280", 13}, {"2280", "2380", 14}, {"2380", "2800", 15},
    {"2800", "3180", 16}, {"3180", "3210", 17}, {"3210", "3270", 18}, {"3270", "3280", 19}, {"3280", "3310", 20},
    {"3310", "3330", 21}, {"3380", "3480", 23}, {"3480", "3580", 24}, {"3580", "3680", 25}, {"3680", "3800", 26},
    {"3800", "3900", 27}, {"3900", "4800", 28}, {"4800", "5250", 29}, {"5250", "5400", 30}, {"5400", "5580", 31},
    {"5580", "5680", 32}, {"5680", "5688", 46}, {"5688", "5780", 33}, {"5780", "5830", 34}, {"5800", "5900", 36},
    {"5900", "6180", 37}, {"6180", "6200", 38}, {"6200", "7180", 39}, {"7180", "7280", 40}, {"7280", "7300", 41},
    {"7300", "8180", 42}, {"8180", "8280", 43}, {"8280", "8290", 44}, {"8290", "8400", 45}};

// The totals that take the balances at the first booked month of a data set
// that started bookkeeping mid-year.
constexpr GroupRange kStartOpeningRanges[] = {
    {"1000", "1900", 11}, {"1900", "2800", 15}, {"2800", "3180", 16}, {"3180", "3210", 17},
    {"3210", "3270", 18}, {"3270", "3280", 19}, {"3280", "3310", 20}, {"3310", "3330", 21},
    {"3380", "3480", 23}, {"3480", "3580", 24}, {"3580", "3680", 25}, {"3680", "3800", 26}};

bool Between(const std::string& code, const char* low, const char* high) { return code > low && code < high; }

template <std::size_t N>
int TargetIn(const GroupRange (&ranges)[N], const std::string& code) {
    for (const GroupRange& r : ranges)
        if (Between(code, r.low, r.high)) return r.total;
    return 0;
}

// The five figures the total formulas work on.
struct Figures {
    Amount opening, debit, credit, closing, comparison;

    friend Figures operator+(const Figures& a, const Figures& b) {
        return {a.opening + b.opening, a.debit + b.debit, a.credit + b.credit, a.closing + b.closing,
                a.comparison + b.comparison};
    }
    friend Figures operator-(const Figures& a, const Figures& b) {
        return {a.opening - b.opening, a.debit - b.debit, a.credit - b.credit, a.closing - b.closing,
                a.comparison - b.comparison};
    }
};

Figures Get(const TBALANCE& r) { return {r.RangeOpening, r.RangeDebit, r.RangeCredit, r.RangeClosing, r.Comparison}; }

void Put(TBALANCE& r, const Figures& f) {
    r.RangeOpening = f.opening;
    r.RangeDebit = f.debit;
    r.RangeCredit = f.credit;
    r.RangeClosing = f.closing;
    r.Comparison = f.comparison;
}

// A difference row (profit, income) has no movement of its own: its credit
// is the change from opening to closing.
void PutDifference(TBALANCE& r, const Figures& f) {
    r.RangeOpening = f.opening;
    r.RangeClosing = f.closing;
    r.Comparison = f.comparison;
    r.RangeDebit = Amount();
    r.RangeCredit = f.closing - f.opening;
}

// Opening, debit and credit of a range from the per-period arrays.
template <typename Row>
void RangeFromPeriods(Row& r, int side, int from, int to, bool excludeOpening) {
    Amount opening = excludeOpening ? Amount() : r.YearOpening;
    if (!excludeOpening)
        for (int k = 1; k <= std::min(from - 1, TPeriodAmounts::kHigh); ++k)
            opening += NaturalMovement(side, r.DebitByPeriod.At(k), r.CreditByPeriod.At(k));
    Amount debit, credit;
    for (int k = std::max(from, TPeriodAmounts::kLow); k <= std::min(to, TPeriodAmounts::kHigh); ++k) {
        debit += r.DebitByPeriod.At(k);
        credit += r.CreditByPeriod.At(k);
    }
    r.RangeOpening = opening;
    r.RangeDebit = debit;
    r.RangeCredit = credit;
}

Amount Closing(int side, Amount opening, Amount debit, Amount credit) {
    return opening + NaturalMovement(side, debit, credit);
}

bool PresetCompare(int preset) { return preset == -1 || preset == 0 || preset == 1 || preset == 5; }

std::string PeriodWarning(int from, int to) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "期間番号は「1～16」です。 [%d-%d]", from, to);
    return buf;
}

}  // namespace

Amount RoundRatio(Amount value, Amount reference) {
    if (reference.IsZero()) throw std::invalid_argument("ratio to a zero reference");
    // Tenths of a percent: value / reference * 1000, half away from zero,
    // in exact integers (a double quotient misplaces exact halves).
    __int128 num = __int128(value.Units()) * 1000;
    __int128 den = reference.Units();
    const bool negative = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    __int128 tenths = (2 * num + den) / (2 * den);
    if (negative) tenths = -tenths;
    tenths = std::clamp<__int128>(tenths, -9990, 99990);  // -999.0 % ... 9999.0 %
    return Amount::FromUnits(std::int64_t(tenths) * 1000);
}

void RollUpRow(const TBALANCE& s, TBALANCE& t) {
    ++t.RollupCount;
    t.RangeDebit += s.RangeDebit;
    t.RangeCredit += s.RangeCredit;
    t.Account.TAISHAKU = s.Account.TAISHAKU;
    if (IsContraSide(s.Account.TAISHAKU)) {
        t.RangeOpening -= s.RangeOpening;
        t.RangeClosing -= s.RangeClosing;
        t.Comparison -= s.Comparison;
    } else {
        t.RangeOpening += s.RangeOpening;
        t.RangeClosing += s.RangeClosing;
        t.Comparison += s.Comparison;
    }
}

int RollUpTarget(const std::string& groupm2) { return TargetIn(kRollUpRanges, groupm2); }

void CalcBalanceFigures(TBalanceRows& rows, int lastRow, int excludeOpening, int toPeriod, int fromPeriod, int preset,
                        const TBalanceFacts& facts, const TotalNameLookup& names) {
    if (int(rows.size()) < kFirstAccountRow) throw std::invalid_argument("trial balance table shorter than its total rows");
    const int last = std::min(lastRow, int(rows.size()) - 1);
    auto row = [&](int n) -> TBALANCE& { return rows[std::size_t(TotalRowIndex(n))]; };

    if (fromPeriod < 1 && preset == 0) ShowCommaMessage(PeriodWarning(fromPeriod, toPeriod), platform::MsgType::Error);

    int from = fromPeriod, to = toPeriod;
    switch (preset) {
        case 1: from = 1, to = 4; break;
        case 2: from = 5, to = 8; break;
        case 3: from = 9, to = 12; break;
        case 4: from = 13, to = 16; break;
        case 5: from = 1, to = 8; break;
        case 6: from = 9, to = 16; break;
        default: break;
    }

    for (int i = 0; i <= last; ++i) {
        TBALANCE& r = rows[std::size_t(i)];
        r.RangeOpening = r.RangeDebit = r.RangeCredit = r.RangeClosing = r.Ratio = r.Comparison = Amount();
        for (THOJOUTIWAKE& e : r.HojoBreakdown)
            e.RangeOpening = e.RangeDebit = e.RangeCredit = e.RangeClosing = e.Ratio = Amount();
    }

    // A profit-and-loss account starts every range after the first at zero:
    // its balance does not carry from one quarter or half into the next.
    const bool plFromZero = preset == 2 || preset == 3 || preset == 4 || preset == 6 ||
                            (preset == 7 && ((facts.KaisiNo == 1 && from > 1) ||
                                             (facts.KaisiNo != 1 && facts.KaisiNo < from)));

    for (int i = kFirstAccountRow; i <= last; ++i) {
        TBALANCE& r = rows[std::size_t(i)];
        // An account whose figures leave the range of amounts is named.
        core::NamingOverflow(r.Account.KNAME, [&] {
            const int side = r.Account.TAISHAKU;
            const bool isB = r.Account.BSPL == "B";
            RangeFromPeriods(r, side, from, to, excludeOpening == 1);
            if (PresetCompare(preset) || isB) {
                r.Comparison = r.BalanceByPeriod.At(to - 16);
            } else {
                Amount sum;
                for (int k = std::max(from - 16, TPeriodAmounts::kLow); k <= std::min(to - 16, TPeriodAmounts::kHigh); ++k)
                    sum += r.NetByPeriod.At(k);
                r.Comparison = sum;
            }
            for (THOJOUTIWAKE& e : r.HojoBreakdown) RangeFromPeriods(e, side, from, to, excludeOpening == 1);

            if (plFromZero && r.Account.BSPL == "P") {
                r.RangeOpening = Amount();
                // The sub-accounts follow their account, so that they still add
                // up to it.
                for (THOJOUTIWAKE& e : r.HojoBreakdown) e.RangeOpening = Amount();
            }

            r.RangeClosing = Closing(side, r.RangeOpening, r.RangeDebit, r.RangeCredit);
            for (THOJOUTIWAKE& e : r.HojoBreakdown) {
                e.RangeClosing = Closing(side, e.RangeOpening, e.RangeDebit, e.RangeCredit);
                e.Ratio = r.RangeClosing.IsZero() ? Amount() : RoundRatio(e.RangeClosing, r.RangeClosing);
            }
        });
    }

    // The proprietor's or the corporation's profit carried forward is the
    // result of the year, formed by the totals, not a balance of its own.
    for (int i = last; i >= kFirstAccountRow; --i) {
        TBALANCE& r = rows[std::size_t(i)];
        if (r.Account.GROUPM2 != "3340") continue;
        r.RangeOpening = r.RangeClosing = r.Comparison = Amount();
        break;
    }

    for (int i = kFirstAccountRow; i <= last; ++i) {
        const TBALANCE& s = rows[std::size_t(i)];
        if (const int t = RollUpTarget(s.Account.GROUPM2))
            core::NamingOverflow(s.Account.KNAME, [&] { RollUpRow(s, row(t)); });
    }

    auto F = [&](int n) { return Get(row(n)); };
    auto Set = [&](int n, const Figures& f) { Put(row(n), f); };
    Set(2, F(2) + F(1));
    Set(5, F(2) + F(3) + F(4));
    Set(9, F(6) + F(7) + F(8));
    Set(11, F(5) + F(9) + F(10));  // total assets
    Set(15, F(12) + F(13) + F(14));
    Set(19, F(17) + F(18));
    if (facts.DataType != 1) {
        Set(22, F(20) + F(21));
        // The proprietor's result of the year is what the assets leave after
        // the liabilities and capital.
        PutDifference(row(23), F(11) - (F(15) + F(16) + F(19) + F(22)));
        Set(26, F(16) + F(19) + F(22) + F(23));
    }
    Set(27, F(15) + F(26));  // total liabilities and capital
    Set(35, F(31) + F(32) + F(46) + F(33) + F(34));
    Set(30, F(30) + F(29) + F(35));
    Set(29, F(35));
    PutDifference(row(36), F(28) - F(30));
    PutDifference(row(38), F(36) - F(37));
    PutDifference(row(41), F(38) + F(39) - F(40));
    PutDifference(row(44), F(41) + F(42) - F(43));
    PutDifference(row(45), F(44) - F(45));

    if (names) {
        static const std::string kAmountWord = platform::Sjis("金額");
        for (int n : {36, 38, 41, 44, 45}) {
            TBALANCE& r = row(n);
            const std::optional<TTotalRowName> found = names(r.Account.GROUPM2);
            if (!found) continue;
            if (found->Modify == 1) {
                r.Account.KNAME = r.RangeClosing >= Amount() ? found->PlusName : found->MinusName;
                if (facts.KingakuPlus == 1) r.Account.KNAME += kAmountWord;
            } else {
                r.Account.KNAME = found->PlusName;
            }
        }
    }

    // Composition ratios: assets against total assets, liabilities and
    // capital against their total, profit and loss against sales.
    const Amount assets = row(11).RangeClosing;
    const Amount liabilitiesAndCapital = row(27).RangeClosing;
    const Amount sales = row(28).RangeClosing;
    for (int i = 0; i <= last; ++i) {
        TBALANCE& r = rows[std::size_t(i)];
        const std::string& g = r.Account.GROUPM2;
        Amount reference;
        if (Between(g, "1000", "1900")) reference = assets;
        else if (Between(g, "2000", "3900")) reference = liabilitiesAndCapital;
        else if (g > "4000" && g <= "8400") reference = sales;
        if (!reference.IsZero()) r.Ratio = RoundRatio(r.RangeClosing, reference);
    }
    // Each reference total is all of itself, also when it is empty.
    for (int n : {11, 27, 28}) row(n).Ratio = Amount::FromUnits(kHundredPercent);

    if (facts.KaisiNo > 1 && (preset == -1 || preset == 7)) {
        // Bookkeeping started mid-year: the balance sheet opens with the
        // balances at the first booked month.
        for (int n : {11, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27}) row(n).RangeOpening = Amount();
        TBALANCE* drawings = nullptr;
        TBALANCE* loans = nullptr;
        TBALANCE* capital = nullptr;
        const bool proprietor = facts.DataType != 1;
        for (int i = kFirstAccountRow; i <= last; ++i) {
            TBALANCE& r = rows[std::size_t(i)];
            const std::string& g = r.Account.GROUPM2;
            if (Between(g, "1000", "3800")) {
                r.RangeOpening = r.StartOpening;
                if (const int t = TargetIn(kStartOpeningRanges, g)) {
                    if (IsContraSide(r.Account.TAISHAKU)) row(t).RangeOpening -= r.StartOpening;
                    else row(t).RangeOpening += r.StartOpening;
                }
            }
            if (proprietor) {
                if (r.Account.GROUPM1 == "1100" && r.SUBREC == 24) drawings = &r;
                if (r.Account.GROUPM1 == "2100" && r.SUBREC == 22) loans = &r;
                if (r.Account.GROUPM1 == "2100" && r.SUBREC == 23) capital = &r;
            }
        }
        // The proprietor's drawings and loans are settled into the capital,
        // so that the opening column shows them at zero and still balances.
        // The capital also takes what the opening assets leave after the
        // liabilities and the capital section (r11 - (r15 + r16)): nothing
        // when the opening sheet balances, the missing capital when the
        // bookkeeping started with assets and liabilities only.
        if (capital) {
            const Amount loansOpening = loans ? loans->RangeOpening : Amount();
            const Amount drawingsOpening = drawings ? drawings->RangeOpening : Amount();
            const Amount unexplained = row(11).RangeOpening - (row(15).RangeOpening + row(16).RangeOpening);
            capital->RangeOpening = loansOpening - drawingsOpening + capital->RangeOpening + unexplained;
            if (drawings && drawings != capital) drawings->RangeOpening = Amount();
            if (loans && loans != capital) loans->RangeOpening = Amount();
        }
    }
}

TotalNameLookup DbTotalNameLookup(db::Transaction& transaction) {
    // The whole table is read with the first lookup, in one query: a query
    // per lookup costs round trips of its own on a server. Codes compare as
    // the CHAR column does, without trailing blanks; the first row of a code
    // counts, as a lookup of its own would find it.
    auto table = std::make_shared<std::optional<std::map<std::string, TTotalRowName>>>();
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    return [&transaction, table, trim](const std::string& kgroup) -> std::optional<TTotalRowName> {
        if (!*table) {
            std::map<std::string, TTotalRowName> rows;
            db::Statement q(transaction, "SELECT KGROUP,PLUSNAME,MINUSNAME,MODIFY FROM ACCTOTALNAME");
            while (q.Fetch())
                rows.emplace(trim(q.AsString("KGROUP")),
                             TTotalRowName{trim(q.AsString("PLUSNAME")), trim(q.AsString("MINUSNAME")),
                                           int(q.AsInt("MODIFY"))});
            *table = std::move(rows);
        }
        const auto it = (*table)->find(trim(kgroup));
        if (it == (*table)->end()) return std::nullopt;
        return it->second;
    };
}

TotalNameLookup ReadCalcTotalNames() {
    db::Transaction& tr = AccTransaction("ACCDAT", false);
    const TotalNameLookup names = DbTotalNameLookup(tr);
    try {
        db::OwnTransaction own(tr);
        names({});  // the first lookup reads the whole table
        own.Commit();
    } catch (const db::FbError& e) {
        ShowDbError(e, "pcBalanceSheet_Calcu");
        throw;
    }
    return names;
}

void CalcTrialBalance(TBalanceRows& rows, int lastRow, const TBalanceCalcRange& range,
                      const TotalNameLookup* readNames) {
    const int excludeOpening = range.ExcludeOpening, toPeriod = range.ToPeriod, fromPeriod = range.FromPeriod;
    const int preset = range.Preset;
    // Medical corporations with facility codes total by business kind.
    if (FacilityLayoutActive()) detail::ForwardToFacilityLayout("CalcTrialBalance");
    const TBalanceFacts facts = BalanceFactsOfDataModule();
    if (readNames) {
        CalcBalanceFigures(rows, lastRow, excludeOpening, toPeriod, fromPeriod, preset, facts, *readNames);
        return;
    }
    db::Transaction& tr = AccTransaction("ACCDAT", false);
    bool started = false;
    const TotalNameLookup dbNames = DbTotalNameLookup(tr);
    const TotalNameLookup names = [&](const std::string& kgroup) {
        if (!tr.InTransaction()) {
            tr.Start();
            started = true;
        }
        return dbNames(kgroup);
    };
    try {
        CalcBalanceFigures(rows, lastRow, excludeOpening, toPeriod, fromPeriod, preset, facts, names);
        if (started) tr.Commit();
    } catch (const db::FbError& e) {
        ShowDbError(e, "pcBalanceSheet_Calcu");
        if (started) tr.Rollback();
        throw;
    } catch (...) {
        // Whatever ended the naming, the transaction it started ends with it.
        if (started) tr.Rollback();
        throw;
    }
}

}  // namespace zr::ledger
