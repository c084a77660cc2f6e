#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/sorting.h"
#include "ledger/trial_balance.h"

namespace zr::db {
class Transaction;
class Statement;
}  // namespace zr::db

namespace zr::statements {

using core::Amount;
using core::Date;

// A statement could not be loaded. The store never hands back a half-read
// statement as if it were complete: writing a linkage file from it would
// report success with empty figures.
class EStatementError : public std::runtime_error {
public:
    // message: UTF-8, what the person is told ("青色申告決算書レコードの取得に失敗しました。").
    // where: the qualified operation ("TKojinKessansyoIO.SelectIppan").
    // detail: UTF-8 (or the bytes the cause carried), the cause's own text.
    EStatementError(const std::string& message, std::string where, std::string detail = {},
                    std::exception_ptr cause = nullptr, bool reported = false)
        : std::runtime_error(message), Where(std::move(where)), Detail(std::move(detail)), Cause(std::move(cause)),
          Reported(reported) {}

    std::string Where;
    std::string Detail;
    // The original exception (a db::FbError for a database error), so that the
    // export layer can report a database error with its status codes.
    std::exception_ptr Cause;
    // True when the person has already been told (the trial-balance reading
    // shows its own error box before it fails).
    bool Reported = false;
};

// The message of a failed statement reading (UTF-8).
inline constexpr const char* kStatementReadFailed = "青色申告決算書レコードの取得に失敗しました。";

// A statement table numbered from 1, as the printed statement numbers its
// lines: t[n] is line n (1 ... N). A number outside the table throws
// std::out_of_range; Has tells first.
template <class T, int N>
class TLines {
public:
    static constexpr int Count = N;

    T& operator[](int n) { return v_.at(std::size_t(n - 1)); }
    const T& operator[](int n) const { return v_.at(std::size_t(n - 1)); }
    static constexpr bool Has(int n) { return n >= 1 && n <= N; }
    void Clear() { v_.fill(T{}); }

    std::span<T, N> Span() { return v_; }
    std::span<const T, N> Span() const { return v_; }
    // Lines 1 ... n.
    std::span<const T> First(int n) const { return std::span<const T>(v_).first(std::size_t(n)); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    std::array<T, N> v_{};
};

// One statement line: profit and loss, cost of manufacturing, income lines of
// every kind. Text is Shift_JIS bytes; amounts ten-thousandths of a yen.
struct TKessansyoLine {
    int Rec = 0;          // record number of the statement item (EXTERKS.REC), 0 when none
    std::string Name;     // print name
    Amount Kingaku;       // amount
};
using TSonekiKeisansyoRec = TKessansyoLine;
using TSeizoGenkaRec = TKessansyoLine;

// One balance-sheet line.
struct TTaisyakuTaisyouhyoRec {
    int Rec = 0;          // EXTERKS.REC, 0 when none
    std::string Name;     // print name
    Amount Kishu;         // opening amount (start of the fiscal year)
    Amount Kimatu;        // closing amount (end of the fiscal year)
};

// One row of the depreciation schedule. Amounts in ten-thousandths of a yen,
// whole yen as the calculator rounded them.
struct TGenkaSyokyakuRec {
    int Regime = 0;
    std::string MEISYOU;          // asset name
    double SURYO = 0;             // quantity
    Date SyutoDate;               // acquisition date
    Amount SyutoKin;              // acquisition cost
    Amount HosyouGaku;            // guarantee amount (償却保証額)
    Amount Base;                  // depreciation base
    int Method = 0;               // GSHOUHOU
    int Life = 0;                 // useful life (method 6: lease months)
    double Rate = 0;              // rate of the year
    int Months = 0;               // last month - first month + 1
    Amount Ordinary;              // ordinary depreciation
    Amount Additional;            // additional depreciation
    Amount Total;                 // total depreciation of the year (SYOUKINKEI)
    double BusinessRatio = 0;     // business use, percent
    Amount Expense;               // part counted as expense
    Amount BookAtEnd;             // book value at the end
    std::string TEKIYO;           // remark
    Amount BookAtStart;           // book value at the start
    Amount RevisedCost;           // 改定取得価額
    Amount RevisedRate;           // 改定償却率, four decimals
    int SummaryMark = 0;          // 1: the summary row of the small assets
    int TEIRITU250 = 0;
    int TEIRITU200 = 0;
    Amount AdjustedCost;          // SYUTOKUKAGAKUCHOSEI
};
using TGenkaSyokyakuRecArray = std::vector<TGenkaSyokyakuRec>;

// The header every statement record begins with. Text is Shift_JIS bytes.
struct TKessansyoHeader {
    int Tegaki = 0;          // AO_SINKOKU.TEGAKI: 1 = amounts entered by hand
    Date Kishu;              // start of the period printed on the statement
    Date Kimatu;             // end of that period
    int HizukeSet = 0;       // 1 when a print date was stored
    Date Hizuke;             // print date: AO_SINKOKU.HIZUKE, else the day of loading
    Date FiscalEnd;          // end of the data set's fiscal period
    // Proprietor texts of the basic settings, in this order.
    std::string SKANA, SHOUGOU, POST, ADD1, ADD2, TEL, AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI, AO_GYOUSHU, AO_YAGO,
        AO_KANYU, AO_TEL, AO_SHOKUGYO1, AO_SHOKUGYO2;
    // Tax accountant.
    std::string ZEIRISI_ADD1, ZEIRISI_ADD2, ZEIRISI_SIMEI1, ZEIRISI_SIMEI2, ZEIRISI_TEL;
    std::string SCODE2;      // branch code
};

// The two sign rules that turn a stored balance into a statement amount.
// Ordinary: negated for side codes 2 and 4. Contra: negated for 1 and 3.
Amount OrdinarySign(int taisyaku, Amount amount);
Amount ContraSign(int taisyaku, Amount amount);

// The twelve month figures of a balance row with the ordinary sign: months 1,
// 2, 4, 5, 7, 8, 10, 11 are periods 1, 2, 5, 6, 9, 10, 13, 14; months 3, 6, 9,
// 12 join the quarter's closing period (3+4, 7+8, 11+12, 15+16). Index 0 is
// month 1 of the fiscal year.
std::array<Amount, 12> MonthFigures(const ledger::TBALANCE& row);

// One balance row as the statement walk sees it.
struct TWalkRow {
    std::string Group;       // statement group (GROUPM1), four characters, blanks trimmed
    int Line = 0;            // SUBREC
    std::string Name;        // account name
    int Taisyaku = 0;        // side code
    Amount Opening;          // RangeOpening
    Amount Closing;          // RangeClosing
    const ledger::TBALANCE* Row = nullptr;
};

// The store of one blue-return statement: statement settings, breakdown
// tables and the year's balances of the data set, read into statement lines.
// Base of the three kinds; created on the data module's data-set database.
class TKojinKessansyoIO {
public:
    // On the data module's data-set transaction, tax treatment the data
    // set's default (TAXDEFUH), no reading ahead.
    TKojinKessansyoIO();
    virtual ~TKojinKessansyoIO();
    TKojinKessansyoIO(const TKojinKessansyoIO&) = delete;
    TKojinKessansyoIO& operator=(const TKojinKessansyoIO&) = delete;

    // The transaction the store reads through from now on.
    void SetTransaction(db::Transaction& transaction);
    db::Transaction& Transaction() const { return *transaction_; }
    // The reading ahead of the trial balance that Load starts and the
    // balances are taken from; null (the default): the settlement procedure
    // runs when the balances are read.
    void SetSettlementPrefetch(ledger::TSettlementPrefetch* prefetch) { prefetch_ = prefetch; }

    // Clears the record, reads the balances and runs the kind's reading.
    // argument: 0 in this build (1 would force automatic mode). Throws
    // EStatementError when any of it fails; the record then must not be used.
    void Load(int argument = 0);

    // Reads the trial balance of the settlement statements for periods 1-16
    // into Balances and BalanceKeys. Throws EStatementError when the reading
    // fails (it has already shown its error box).
    void LoadBalances();
    // LoadBalances unless this Load has read them already.
    void EnsureBalances();
    // After a failed Load: drops the balance read ahead for it and rolls back
    // the transaction when Load started it.
    void Abandon(bool started) noexcept;

    int TaxKbn = 0;                // 0 tax-included, 1 tax-excluded
    int RowCount = 0;              // size of the balance table
    core::TQSORT BalanceKeys;      // ascending key order after reading
    ledger::TBalanceRows Balances;
    TGenkaSyokyakuRecArray GenkaList;     // depreciation list (all methods but 5)
    TGenkaSyokyakuRecArray SyougakuList;  // small assets (method 5) acquired in the fiscal period

protected:
    // The kind's reading, inside a transaction the frame has started when
    // needed. Throws on failure (any exception).
    virtual void Select(int argument) = 0;
    // The qualified name a failure of Select is reported under.
    virtual const char* SelectWhere() const = 0;
    virtual void ClearRecord() = 0;
    // What follows the reading once its transaction is ended: the kind's
    // totals (CalcTotals).
    virtual void Finish() = 0;
    virtual TKessansyoHeader& Header() = 0;

    // Reads "AO_SINKOKU" with the common columns plus the kind's third and
    // fourth column lines (fixed texts of the kind); applies the header
    // columns and hands each row to apply for the kind's own columns. Rows
    // come in REC order, so the last row's values stand. The common bad-debt
    // columns are left to apply as well.
    void ReadSinkoku(const char* line3, const char* line4, const std::function<void(db::Statement&)>& apply);
    // Fills the proprietor texts and the branch code from the data module's
    // record of the data set (its basic settings), the fiscal period,
    // GENKA_USE, and the defaults of the printed period (the fiscal period)
    // and the print date (today). Throws when the data module has not read
    // the record.
    void ReadBasicSettings();

    // Walks the balance rows in key order, filler rows skipped: groups
    // "1100"-"1900" with line > 0 go to the asset lines, "2100" up to "4100"
    // with line > 0 to the liability lines (ordinary sign), "4100"-"8400" to
    // plMapping, the rest is ignored. A line outside a table is ignored. After
    // the walk the openings of asset line 24 and liability lines 22 and 24
    // are zero. The balances are read first when Load has not read them yet.
    void WalkBalances(std::span<TTaisyakuTaisyouhyoRec> assets, std::span<TTaisyakuTaisyouhyoRec> liabilities,
                      const std::function<void(const TWalkRow&)>& plMapping);
    // Reads the statement items (EXTERKS) in KGROUP, SUBREC order and hands
    // each to item with its REC, group, line and the amounts entered by hand.
    struct TItem {
        int Rec = 0;
        std::string Group;
        int Line = 0;
        Amount Kishuzan, Kimatuzan;
    };
    void ReadItems(const std::function<void(const TItem&)>& item);
    // Reads the statement items unless this Load has read them already.
    void LoadItems();
    // Manual mode: the statement amounts are the ones entered by hand.
    bool ManualMode();

    // Reads the depreciation schedule into GenkaList and SyougakuList and the
    // record's printed rows (PrintedCount rows from Printed on; the totals
    // row after them is left to the totals).
    struct TGenkaTarget {
        TGenkaSyokyakuRec* Printed = nullptr;  // printed rows 1 ... printedCount
        int PrintedCount = 11;
        int* Overflow = nullptr;
        int* SmallAssets = nullptr;
        bool General = false;  // SYOUKINKEI column, TEIRITU250/200, adjusted cost
    };
    void LoadDepreciation(const TGenkaTarget& target);

    db::Transaction* transaction_ = nullptr;
    ledger::TSettlementPrefetch* prefetch_ = nullptr;
    int loadArgument_ = 0;
    bool balancesLoaded_ = false;  // by the current Load
    std::optional<std::vector<TItem>> items_;  // the statement items of the current Load
    int genkaUse_ = 0;       // GENKA_USE of the basic settings
    Date fiscalStart_;       // first day of the fiscal period
};

}  // namespace zr::statements
