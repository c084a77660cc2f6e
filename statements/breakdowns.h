#pragma once

// The breakdown tables that the statements of several kinds share, and the
// readings and totals that are the same for each of them.

#include <optional>
#include <span>
#include <string>

#include "statements/kojin_kessansyo_io.h"

namespace zr::db {
class Transaction;
class Statement;
}  // namespace zr::db

namespace zr::statements {

// Bad-debt allowance (貸倒引当金).
struct TKasidaoreRec {
    Amount KURIIRE1;      // individually assessed provision
    Amount KURIIRE2;      // receivables subject to the collective provision
    Amount KURIIRE3;      // collective limit
    Amount KURIIRE4;      // collective provision
    Amount KURIIRE5;      // total provision
    int GYOUSHUKUBUN = 0; // business classification: 0 rate 5.5 %, 1 rate 3.3 %
    int HASUU = 0;        // RoundYen mode of the collective limit
};

// Salaries (給料賃金の内訳).
struct TKyuyoChinginRec {
    std::string SIMEI;    // name; row 6: the number of further employees as text
    int NENREI = 0;       // age
    int TUKISUU = 0;      // months worked
    Amount KYUUYO, SHOUYO, GOUKEI, GENSEN;
};

// Family employees (専従者給与の内訳).
struct TSenjyusyaKyuyoRec {
    std::string SIMEI, TUZUKIGARA;
    int NENREI = 0;
    int TUKISUU = 0;
    Amount KYUUYO, SHOUYO, GOUKEI, GENSEN;
};

// Blue-return special deduction (青色申告特別控除).
struct TAoiroKoujoRec {
    Amount KOUJO6;        // deduction already taken against real-estate income
    Amount Base;          // income before the deduction, 0 when negative
    Amount Taken650;      // 650,000-yen kind: amount taken
    Amount Koujo650;      // 650,000-yen kind: deduction
    Amount Taken100;      // 100,000-yen kind: amount taken
    Amount Koujo100;      // 100,000-yen kind: deduction
    int KOUJOKUBUN = 0;   // 0 the 650,000-yen kind, 1 the 100,000-yen kind
};

// Interest (利子割引料の内訳).
struct TRisiWaribikiRec {
    std::string SIHARAISAKI1, SIHARAISAKI2;
    Amount KIMATU;   // loan balance at year end
    Amount RISI;     // interest
    Amount KEIHI;    // part counted as expense
};

// Rent (地代家賃の内訳).
struct TJidaiYachinRec {
    std::string SIHARAISAKI1, SIHARAISAKI2, BUKKEN1, BUKKEN2;
    Amount KENRI, KOUSIN, TINRYOU, KEIHI;
};

// Professional fees (税理士・弁護士等の報酬・料金の内訳).
struct TZeirisiHousyuuRec {
    std::string SIHARAISAKI1, SIHARAISAKI2;
    Amount HOUSHU, KEIHI, GENSEN;
};

// Readings of the shared breakdown tables. Each row goes to the table row
// its number names (rows[n - 1] for number n); a number outside the table is
// ignored. A totals row at the end of a table may be filled and is
// overwritten by the totals afterwards. Text stays Shift_JIS bytes.

// Salaries: "AO_KYUUYO" rows with SENJYU 0, by NUMBER.
void ReadSalaries(db::Transaction& tr, std::span<TKyuyoChinginRec> rows);
// Family employees: "AO_KYUUYO" rows with SENJYU 1, by NUMBER.
void ReadFamilyEmployees(db::Transaction& tr, std::span<TSenjyusyaKyuyoRec> rows);
// Interest ("AO_RISI"), rent ("AO_TIDAI") and professional fees
// ("AO_HOUSHU"), by REC.
void ReadInterest(db::Transaction& tr, std::span<TRisiWaribikiRec> rows);
void ReadRent(db::Transaction& tr, std::span<TJidaiYachinRec> rows);
void ReadFees(db::Transaction& tr, std::span<TZeirisiHousyuuRec> rows);
// Notes ("AO_NOTE") by REC; the reading stops at the first REC beyond the
// statement's note lines.
void ReadNotes(db::Transaction& tr, std::span<std::string> lines);

// The bad-debt allowance and special-deduction columns of a statement
// settings row ("AO_SINKOKU"): GYOUSHUKUBUN, HASUU, KURIIRE1-5, KOUJOKUBUN,
// KOUJO6 and the stored base KOUJO7 (the totals recompute the base from the
// year's income).
void ReadAllowanceAndDeduction(const db::Statement& q, TKasidaoreRec& allowance, TAoiroKoujoRec& deduction);

// Completes a pay breakdown: each of rows 1..last gets its total (salary plus
// bonus), and row last + 1 the sums of months, salary, bonus, total and
// withheld tax over those rows.
template <typename Table>
void SumPayRows(Table& rows, int last) {
    auto& t = rows[last + 1];
    t.TUKISUU = {};
    t.KYUUYO = t.SHOUYO = t.GOUKEI = t.GENSEN = {};
    for (int i = 1; i <= last; ++i) {
        auto& k = rows[i];
        k.GOUKEI = k.KYUUYO + k.SHOUYO;
        t.TUKISUU += k.TUKISUU;
        t.KYUUYO += k.KYUUYO;
        t.SHOUYO += k.SHOUYO;
        t.GOUKEI += k.GOUKEI;
        t.GENSEN += k.GENSEN;
    }
}

// The collective bad-debt limit: receivables × rate (per mille), kept to a
// ten-thousandth of a yen (nearest, ties to even, as a currency product is
// taken back), then rounded to whole yen by the statement's mode (HASUU).
Amount CollectiveLimit(Amount receivables, int perMille, int hasuu);

// The totals row of a depreciation schedule: the regular assets' columns,
// with the small assets' expense joining the expense column.
TGenkaSyokyakuRec DepreciationTotals(const TGenkaSyokyakuRecArray& genka, const TGenkaSyokyakuRecArray& syougaku);

// The blue-return special deduction of an income before the deduction:
// what is left of the limit (650,000 yen for kind 0, 100,000 yen for kind 1)
// after the part taken against real-estate income, never more than the
// income. Fills the record's base, taken and deduction amounts and returns
// the deduction; for another kind nothing is computed (std::nullopt) and
// the statement keeps its line as it stands.
std::optional<Amount> SpecialDeduction(TAoiroKoujoRec& koujo, Amount income);

// Line 25 of both balance-sheet sides := the sums over lines 1-24, opening
// and closing separately.
void TotalBalanceSheet(std::span<TTaisyakuTaisyouhyoRec, 25> assets, std::span<TTaisyakuTaisyouhyoRec, 25> liabilities);

}  // namespace zr::statements
