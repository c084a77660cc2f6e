/*
 * Fills caller-owned breakdown tables from the database and computes the totals and deductions
 * that several statement kinds share. Each reader runs one SELECT in the given transaction,
 * ordered by its row number, and writes each fetched row into the span element that number names,
 * through RowOf. Rows that are never fetched keep what they already held. The computations work on
 * Amount values: the collective bad-debt limit with its own rounding, depreciation totals, the
 * blue-return special deduction and the balance-sheet totals line.
 */
#include "statements/breakdowns.h"

#include "db/firebird.h"
#include "core/numbers.h"

namespace zr::statements {

namespace {

// The row a stored number names, or nullptr outside the table.
template <class T>
T* RowOf(std::span<T> rows, std::int64_t n) {
    // Numbers are 1-based: number 1 is rows[0], while 0, negatives and numbers past the end give
    // nullptr.
    return n >= 1 && n <= std::int64_t(rows.size()) ? &rows[std::size_t(n - 1)] : nullptr;
}

// Salaries and family employees share AO_KYUUYO and are told apart by SENJYU; the optional extra
// callback fills columns that only one row type has.
template <class Row>
void ReadPay(db::Transaction& tr, int senjyu, std::span<Row> rows, void (*extra)(db::Statement&, Row&)) {
    db::Statement q(tr,
                    "SELECT REC,NUMBER,SENJYU,SIMEI,TUZUKIGARA,NENREI,TUKISUU,KYUUYO,SHOUYO,GOUKEI,GENSEN "
                    "FROM AO_KYUUYO WHERE SENJYU=:SENJYU ORDER BY NUMBER");
    q.Set("SENJYU", senjyu);
    while (q.Fetch()) {
        Row* k = RowOf(rows, q.AsInt("NUMBER"));
        // A row whose number falls outside the span is skipped, and the fetch goes on.
        if (!k) continue;
        k->SIMEI = q.AsString("SIMEI");
        k->NENREI = int(q.AsInt("NENREI"));
        k->TUKISUU = int(q.AsInt("TUKISUU"));
        k->KYUUYO = q.AsAmount("KYUUYO");
        k->SHOUYO = q.AsAmount("SHOUYO");
        k->GOUKEI = q.AsAmount("GOUKEI");
        k->GENSEN = q.AsAmount("GENSEN");
        if (extra) extra(q, *k);
    }
}

}  // namespace

void ReadSalaries(db::Transaction& tr, std::span<TKyuyoChinginRec> rows) {
    ReadPay<TKyuyoChinginRec>(tr, 0, rows, nullptr);
}

void ReadFamilyEmployees(db::Transaction& tr, std::span<TSenjyusyaKyuyoRec> rows) {
    ReadPay<TSenjyusyaKyuyoRec>(tr, 1, rows,
                                [](db::Statement& q, TSenjyusyaKyuyoRec& k) { k.TUZUKIGARA = q.AsString("TUZUKIGARA"); });
}

void ReadInterest(db::Transaction& tr, std::span<TRisiWaribikiRec> rows) {
    db::Statement q(tr, "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,KIMATU,RISI,KEIHI FROM AO_RISI ORDER BY REC");
    while (q.Fetch()) {
        TRisiWaribikiRec* r = RowOf(rows, q.AsInt("REC"));
        if (!r) continue;
        r->SIHARAISAKI1 = q.AsString("SIHARAISAKI1");
        r->SIHARAISAKI2 = q.AsString("SIHARAISAKI2");
        r->KIMATU = q.AsAmount("KIMATU");
        r->RISI = q.AsAmount("RISI");
        r->KEIHI = q.AsAmount("KEIHI");
    }
}

void ReadRent(db::Transaction& tr, std::span<TJidaiYachinRec> rows) {
    db::Statement q(tr,
                    "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,BUKKEN1,BUKKEN2,KENRI,KOUSIN,TINRYOU,KEIHI FROM AO_TIDAI "
                    "ORDER BY REC");
    while (q.Fetch()) {
        TJidaiYachinRec* r = RowOf(rows, q.AsInt("REC"));
        if (!r) continue;
        r->SIHARAISAKI1 = q.AsString("SIHARAISAKI1");
        r->SIHARAISAKI2 = q.AsString("SIHARAISAKI2");
        r->BUKKEN1 = q.AsString("BUKKEN1");
        r->BUKKEN2 = q.AsString("BUKKEN2");
        r->KENRI = q.AsAmount("KENRI");
        r->KOUSIN = q.AsAmount("KOUSIN");
        r->TINRYOU = q.AsAmount("TINRYOU");
        r->KEIHI = q.AsAmount("KEIHI");
    }
}

void ReadFees(db::Transaction& tr, std::span<TZeirisiHousyuuRec> rows) {
    db::Statement q(tr, "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,HOUSHU,KEIHI,GENSEN FROM AO_HOUSHU ORDER BY REC");
    while (q.Fetch()) {
        TZeirisiHousyuuRec* r = RowOf(rows, q.AsInt("REC"));
        if (!r) continue;
        r->SIHARAISAKI1 = q.AsString("SIHARAISAKI1");
        r->SIHARAISAKI2 = q.AsString("SIHARAISAKI2");
        r->HOUSHU = q.AsAmount("HOUSHU");
        r->KEIHI = q.AsAmount("KEIHI");
        r->GENSEN = q.AsAmount("GENSEN");
    }
}

void ReadNotes(db::Transaction& tr, std::span<std::string> lines) {
    db::Statement q(tr, "SELECT REC,NOTE FROM AO_NOTE ORDER BY REC");
    while (q.Fetch()) {
        const std::int64_t n = q.AsInt("REC");
        // REC ascends, so the first REC past the last line ends the reading; a REC of 0 or below
        // is skipped by RowOf instead.
        if (n > std::int64_t(lines.size())) break;
        if (std::string* line = RowOf(lines, n)) *line = q.AsString("NOTE");
    }
}

// Only reads columns; q must already be positioned on a fetched row whose SELECT included every
// name used here.
void ReadAllowanceAndDeduction(const db::Statement& q, TKasidaoreRec& k, TAoiroKoujoRec& d) {
    k.GYOUSHUKUBUN = int(q.AsInt("GYOUSHUKUBUN"));
    k.HASUU = int(q.AsInt("HASUU"));
    k.KURIIRE1 = q.AsAmount("KURIIRE1");
    k.KURIIRE2 = q.AsAmount("KURIIRE2");
    k.KURIIRE3 = q.AsAmount("KURIIRE3");
    k.KURIIRE4 = q.AsAmount("KURIIRE4");
    k.KURIIRE5 = q.AsAmount("KURIIRE5");
    d.KOUJOKUBUN = int(q.AsInt("KOUJOKUBUN"));
    d.KOUJO6 = q.AsAmount("KOUJO6");
    // The stored KOUJO7 goes into Base, which SpecialDeduction later overwrites from the income.
    d.Base = q.AsAmount("KOUJO7");
}

Amount CollectiveLimit(Amount receivables, int perMille, int hasuu) {
    // Units() times the per-mille rate is taken in 128 bits so large receivables cannot overflow;
    // dividing by 1000 returns to the unit scale. Units 12345 at rate 55 give 678975, so q = 678
    // and r = 975, which rounds q up to 679.
    __int128 n = __int128(receivables.Units()) * perMille;
    __int128 q = n / 1000, r = n % 1000;
    if (r < 0) r = -r;
    // A remainder of exactly 500 moves q away from zero only when q is odd: 2500 keeps q = 2,
    // while 3500 makes q = 4. For a negative n, r has been made positive and q moves by -1.
    if (r > 500 || (r == 500 && (q % 2 != 0))) q += n < 0 ? -1 : 1;
    return core::RoundYen(hasuu, Amount::FromUnits(std::int64_t(q)));
}

TGenkaSyokyakuRec DepreciationTotals(const TGenkaSyokyakuRecArray& genka, const TGenkaSyokyakuRecArray& syougaku) {
    TGenkaSyokyakuRec t;
    for (const TGenkaSyokyakuRec& g : genka) {
        // Rows with Method 5 are left out of every column.
        if (g.Method == 5) continue;
        t.SyutoKin += g.SyutoKin;
        t.HosyouGaku += g.HosyouGaku;
        t.Base += g.Base;
        t.Ordinary += g.Ordinary;
        t.Additional += g.Additional;
        t.Total += g.Total;
        t.Expense += g.Expense;
        t.BookAtEnd += g.BookAtEnd;
        t.BookAtStart += g.BookAtStart;
    }
    for (const TGenkaSyokyakuRec& g : syougaku) t.Expense += g.Expense;
    return t;
}

std::optional<Amount> SpecialDeduction(TAoiroKoujoRec& kj, Amount income) {
    // Base is set before the kind check, so it is filled even when std::nullopt is returned.
    kj.Base = income < Amount() ? Amount() : income;
    if (kj.KOUJOKUBUN != 0 && kj.KOUJOKUBUN != 1) return std::nullopt;
    const Amount limit = Amount::FromYen(kj.KOUJOKUBUN == 0 ? 650000 : 100000);
    const Amount taken = kj.KOUJO6 >= limit ? limit : kj.KOUJO6;
    // Kind 0 with KOUJO6 200,000 and income 300,000: 200,000 is taken, leaving a 450,000
    // deduction, which the base cuts to 300,000.
    Amount deduction = limit - taken;
    if (kj.Base <= deduction) deduction = kj.Base;
    if (kj.KOUJOKUBUN == 0) {
        kj.Taken650 = taken;
        kj.Koujo650 = deduction;
    } else {
        kj.Taken100 = taken;
        kj.Koujo100 = deduction;
    }
    return deduction;
}

void TotalBalanceSheet(std::span<TTaisyakuTaisyouhyoRec, 25> assets, std::span<TTaisyakuTaisyouhyoRec, 25> liabilities) {
    for (auto side : {assets, liabilities}) {
        TTaisyakuTaisyouhyoRec& t = side[24];
        t.Kishu = t.Kimatu = Amount();
        for (int i = 0; i < 24; ++i) {
            t.Kishu += side[std::size_t(i)].Kishu;
            t.Kimatu += side[std::size_t(i)].Kimatu;
        }
    }
}

}  // namespace zr::statements
