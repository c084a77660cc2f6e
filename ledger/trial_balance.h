#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/amount.h"
#include "core/sorting.h"

namespace zr::db {
class Transaction;
}

namespace zr::ledger {

// The trial balance table: one data set's account balances of the sixteen
// periods of the fiscal year (months 1-3, quarter closing, months 4-6, ...,
// months 10-12, year-end settlement), the fixed total rows of the balance
// sheet and the profit-and-loss statement, and the figures of a chosen range
// of periods. Text is Shift_JIS bytes; amounts are ten-thousandths of a yen.
//
// Row 0 is unused, rows 1-50 are the total rows (row number = ARRAYNUM of
// ACCTOTALNAME), account rows start at row 51 in the order the accounting
// database delivers them.

inline constexpr int kFirstTotalRow = 1;
inline constexpr int kLastTotalRow = 50;

// Why a data set with facility codes is not read: its trial balance has a
// layout of its own that this program does not have (UTF-8).
inline constexpr const char* kFacilityLayoutMissing =
    "施設別の科目体系(医療法人の施設コード)の試算表には対応していません。";
inline constexpr int kFirstAccountRow = 51;
inline constexpr int kOrdinaryRowCount = 500;
inline constexpr int kFacilityRowCount = 700;

// The one-byte filler key (half-width "ﾟ"): an unused entry of the key index.
inline constexpr std::string_view kFillerKey = "\xDF";

// Amounts per period, indexed -32 ... 19: 0 is the position before period 1,
// 1-16 the periods of the current year, -15 ... 0 the previous year's periods
// 1 ... 16 where a comparison source delivers them; 17-19 are never filled.
class TPeriodAmounts {
public:
    static constexpr int kLow = -32;
    static constexpr int kHigh = 19;

    core::Amount& operator[](int i) { return v_.at(std::size_t(i - kLow)); }
    core::Amount operator[](int i) const { return v_.at(std::size_t(i - kLow)); }
    // 0 for an index outside -32 ... 19 (a range computed from a period number
    // the caller did not check).
    core::Amount At(int i) const { return i < kLow || i > kHigh ? core::Amount() : v_[std::size_t(i - kLow)]; }
    void Clear() { v_.fill(core::Amount()); }

private:
    std::array<core::Amount, kHigh - kLow + 1> v_{};
};

// Facility record of a row (facility layout only).
struct TSISREC {
    std::string SCODE, SNAME, GCODE, GNAME;
};

// Department record of a row (department readers only).
struct TBUMREC {
    std::string BCODE, BNAME;
    std::array<core::Amount, 20> Amounts{};
};

// The account part of a row. For total rows GROUPM1 and GROUPM2 both hold the
// total's code (KGROUP) and KCODE is empty.
struct TKMKREC {
    std::string KCODE;     // account code
    std::string USERCODE;  // the user's own account number
    std::string GROUPM1;   // statement group code ("1100"), corrected by MSTREC for sole proprietors
    std::string GROUPM2;   // trial-balance group code (roll-up, ratios)
    std::string GROUPM3, GROUPR1, GROUPR2;  // facility layout only
    std::string KNAME;     // account or total name
    int TAISHAKU = 0;      // balance side: 1, 4 debit-side; 2, 3 credit-side; 2 and 4 are contra rows
    std::string BSPL;      // "B" balance sheet, "P" profit and loss
};

// Sub-account breakdown entry of a row (standard source only).
struct THOJOUTIWAKE {
    std::string HCODE, HNAME;
    core::Amount YearOpening;
    TPeriodAmounts DebitByPeriod, CreditByPeriod, NetByPeriod, BalanceByPeriod;
    core::Amount RangeOpening, RangeDebit, RangeCredit, RangeClosing;
    core::Amount Ratio;  // share of the row's RangeClosing, percent (100.0 % = 1000000 units)
};

// One row of the table.
struct TBALANCE {
    TSISREC Facility;
    TBUMREC Department;
    TKMKREC Account;
    core::Amount YearOpening;  // opening balance of the fiscal year (KAISIZAN)
    core::Amount StartOpening;  // balance at the first booked month (KISHU0), mid-year start only
    int HojoCount = 0;
    std::vector<THOJOUTIWAKE> HojoBreakdown;
    int MSTREC = 0;
    int SUBREC = 0;       // line of the account inside its statement group
    int RollupCount = 0;  // rows rolled into this total row
    int Flag = 0;
    core::Amount RangeOpening, RangeDebit, RangeCredit, RangeClosing;
    core::Amount Ratio;  // composition ratio, percent (100.0 % = 1000000 units)
    core::Amount Comparison;  // previous-year comparison figure
    TPeriodAmounts DebitByPeriod, CreditByPeriod;
    TPeriodAmounts NetByPeriod;      // movement in the row's natural direction; [0] = year opening
    TPeriodAmounts BalanceByPeriod;  // running balance at each period's end; [0] = year opening
    core::Amount OpeningCopy;        // YearOpening as read
};

using TBalanceRows = std::vector<TBALANCE>;

// Whether a balance side takes credit minus debit as its movement (2 and 3).
inline bool IsCreditSide(int taisyaku) { return taisyaku == 2 || taisyaku == 3; }
// Whether a row is subtracted when rolled into a total (the contra rows 2 and 4).
inline bool IsContraSide(int taisyaku) { return taisyaku == 2 || taisyaku == 4; }
// The movement of debit and credit in the natural direction of the side.
inline core::Amount NaturalMovement(int taisyaku, core::Amount debit, core::Amount credit) {
    return IsCreditSide(taisyaku) ? credit - debit : debit - credit;
}

// Layout and fixed codes

// 500, or 700 while the facility layout is active.
int GetBalanceRowCount();

// Selects the layout for the opened data set (facility: medical corporation
// with the facility code system) and fills the total-row index table and the
// fixed group-code table for it. Process-wide, like the data set it follows.
void SetCodeTable(bool facility);

// Whether SetCodeTable selected the facility layout.
bool FacilityLayoutActive();

// The row number of total n (1-46 ordinary, 1-53 facility) in the active
// layout; 0 when the layout has no such total.
int TotalRowIndex(int n);

// The group code standing in the slot of a fixed code in the active layout:
// the code itself, its replacement in the facility layout ("8290" -> "8300",
// "8400" -> "9280"), or "****" for a code the layout does not use (the
// facility-only codes in the ordinary layout). "****" for a code that is not
// in the table.
std::string GroupCode(std::string_view slot);

// The six marker codes ("1900", "2800", "3800", "3900", "8400", "7300"; the
// fifth is "9600" in the facility layout) and the two cost-report markers
// ("5510", "5820"; "****" in the facility layout).
const std::array<std::string, 6>& MarkerCodes();
const std::array<std::string, 2>& CostReportMarkerCodes();

// Clearing

// Clears one row: every text empty, every number zero, breakdown emptied.
void ClearBalanceRow(TBALANCE& row);

// Clears rows 0 ... lastRow and sets key entries 0 ... lastRow to the filler
// key with their own row number (both clamped to the arrays' lengths).
void InitBalanceRows(TBalanceRows& rows, int lastRow, core::TQSORT& keys);

// Reading

// Families of trial-balance procedures.
enum class TBalanceSource : int {
    Standard = 0,
    A4 = 1,
    A3 = 2,
    Settlement = 4,  // the year-end settlement statements (the blue-return statement store)
};

// Facts of the data set the reading and the calculation depend on.
struct TBalanceFacts {
    int DataType = 2;   // 1 corporation, 2 sole proprietor, 3 medical corporation
    int CodeType = 1;   // sole proprietor: 1 general, 2 real estate, 3 clinic, 4 agriculture
    int KaisiNo = 1;    // fiscal month (1-12) bookkeeping starts in
    int GenkaUse = 0;   // 1 when the data set keeps cost reports
    // Cost-report captions GENKA_HWORD3 ... GENKA_HWORD6 (index 3-6), without
    // trailing blanks.
    std::array<std::string, 7> GenkaHword{};
    int Bumon = 0;      // 1 when the data set keeps departments
    // PLUSNAME of the totals "5580", "5680", "5688", "5780" (scope 20).
    std::map<std::string, std::string> TotalNames;
    int KingakuPlus = 0;  // operator setting: "金額" after names chosen by sign
};

// A result set as the readers see it: the columns of ACCTOTALNAME or of a
// trial-balance procedure, by name. Any source that delivers those columns
// serves (a database statement, or records held in memory).
class TRecordSource {
public:
    virtual ~TRecordSource() = default;
    // Moves to the next record; false after the last.
    virtual bool Next() = 0;
    virtual bool Has(std::string_view column) const = 0;
    // A missing or NULL column reads as "" or 0. Text comes without the blank
    // padding of CHAR columns.
    virtual std::string Text(std::string_view column) const = 0;
    virtual std::int64_t Int(std::string_view column) const = 0;
    virtual core::Amount Money(std::string_view column) const = 0;
};

// Records held in memory.
class TMemoryRecords : public TRecordSource {
public:
    using Value = std::variant<std::string, std::int64_t, core::Amount>;
    using Record = std::map<std::string, Value, std::less<>>;

    TMemoryRecords() = default;
    explicit TMemoryRecords(std::vector<Record> records) : records_(std::move(records)) {}
    void Add(Record record) { records_.push_back(std::move(record)); }

    bool Next() override { return ++pos_ < records_.size(); }
    bool Has(std::string_view column) const override;
    std::string Text(std::string_view column) const override;
    std::int64_t Int(std::string_view column) const override;
    core::Amount Money(std::string_view column) const override;

private:
    const Value* Find(std::string_view column) const;
    std::vector<Record> records_;
    std::size_t pos_ = std::size_t(-1);
};

// The settlement reading's two result sets read beforehand, in one snapshot:
// the total names (ACCTOTALNAME in KGROUP order) and the settlement
// procedure's rows.
struct TSettlementRows {
    std::unique_ptr<TRecordSource> TotalNames;
    std::unique_ptr<TRecordSource> Balances;
};

// The procedure delivered more accounts than the table holds.
class ETableFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills the total rows from ACCTOTALNAME records (row ARRAYNUM): codes, names
// (the settlement captions for scopes 10 and 30), side of the statement and
// the key for the totals of this statement kind. hideDepartmentTotals clears
// rows 1-27 and 42-45 (department scopes of data sets that keep departments).
void LoadTotalRows(TBalanceRows& rows, core::TQSORT& keys, int statementKind, int scope, bool hideDepartmentTotals,
                   TRecordSource& records);

// Reads the trial-balance records into account rows from row 51 on and
// returns the last row filled (50 when none). Amounts are added to what the
// rows hold, so several calls (one per department) accumulate into the same
// rows. Throws ETableFull, after filling every row up to lastRow, when more
// accounts come than fit.
int ReadBalanceRows(TBalanceRows& rows, int lastRow, core::TQSORT& keys, TBalanceSource source, int scope,
                    const TBalanceFacts& facts, TRecordSource& records);

// What ReadTrialBalance does after the records are read: keys and names of
// the total rows the statement shows (settlement scopes 10, 20, 30), the rows
// other sources hide, the carried-forward profit of corporations, and the key
// index sorted over entries 0 ... lastKey.
void FinishTrialBalance(TBalanceRows& rows, core::TQSORT& keys, TBalanceSource source, int scope,
                        const TBalanceFacts& facts, int lastKey);

// The whole reading from in-memory records: InitBalanceRows, LoadTotalRows,
// ReadBalanceRows, FinishTrialBalance. Returns the last row filled.
int BuildTrialBalance(TBalanceRows& rows, int lastRow, core::TQSORT& keys, int statementKind, TBalanceSource source,
                      int scope, const TBalanceFacts& facts, TRecordSource& totalRecords,
                      TRecordSource& balanceRecords, bool hideDepartmentTotals = false);

// The carried-forward profit of a corporation per period (index 0 unused,
// 1-16 the NetByPeriod of its "3340" row), saved by the last reading.
const std::array<core::Amount, 17>& CarriedProfitByPeriod();

// What a trial-balance reading reads. The defaults are the blue-return
// statement store's reading: the settlement statements of the whole year
// (scope 10), tax included, without the previous year's figures.
struct TTrialBalanceQuery {
    TBalanceSource Source = TBalanceSource::Settlement;
    // Settlement: 10, 20, 30. Other sources: 0 the whole data set (or, with
    // a department code, that department's total), 1 a facility group, 2 a
    // facility, 3 a department, 4 a department group (its departments added
    // up).
    int Scope = 10;
    int StatementKind = 1;
    int TaxMode = 0;    // 0 tax included, 1 tax excluded
    int ZenFlag = 0;    // settlement: > 0 with the previous year's figures
    int Apportion = 0;  // scopes 3 and 4: the department procedures' apportionment (HAIBUN)
    std::string DepartmentCode;  // scope 0 and 3: a department; scope 4: a department group
    std::string FacilityCode;    // scope 1: a facility group; scopes 2-4: a facility
};

// Reads the table from the data set on the given snapshot transaction
// (committed and restarted first, committed at the end), as query says.
// lastRow is the last row that may be filled (row count - 1). lastKey
// receives the last row filled. Whether the data set keeps cost reports,
// their captions and whether it keeps departments come from facts, not from
// the database. readAhead, when given, holds the total names and the
// settlement procedure's rows already read (with these arguments, on this
// data set): the settlement source takes them instead of reading, and the
// snapshot is not started. A database
// error rolls back and shows the database error box ("試算表読込"); any other
// error rolls back and shows "試算表読込," with its text; both return false
// with the table holding what was read before the error. More accounts than
// the table holds fill it to its end, keyed and sorted, and fail the same
// way (ETableFull's text).
bool ReadTrialBalanceOn(db::Transaction& snapshot, const TBalanceFacts& facts, TBalanceRows& rows, int lastRow,
                        core::TQSORT& keys, const TTrialBalanceQuery& query, int& lastKey,
                        TSettlementRows* readAhead = nullptr);

class TSettlementPrefetch;

// ReadTrialBalanceOn with the data module's snapshot transaction and facts of
// the opened data set, and the settlement rows that prefetch (when given)
// read ahead for them, when it has any. First sets the code table
// for the data set's facility flag (SetCodeTable); a data set with facility
// codes is refused with the error box "試算表読込," + kFacilityLayoutMissing
// and false.
bool ReadTrialBalance(TBalanceRows& rows, int lastRow, core::TQSORT& keys, const TTrialBalanceQuery& query,
                      int& lastKey, TSettlementPrefetch* prefetch = nullptr);

// The facts ReadTrialBalance and CalcTrialBalance take from the data module's
// record of the data set.
TBalanceFacts BalanceFactsOfDataModule();

// Calculation

// Names of a total whose caption depends on its sign (ACCTOTALNAME).
struct TTotalRowName {
    std::string PlusName, MinusName;
    int Modify = 0;  // 1: PLUSNAME for a closing >= 0, MINUSNAME below
};
// Looks a total's names up by its code; none when there is no record.
using TotalNameLookup = std::function<std::optional<TTotalRowName>(const std::string& kgroup)>;

// A ratio in percent rounded half away from zero to one decimal, in amount
// units (45.7 % = 457000), clamped to 9999.0 % and -999.0 %: value / reference.
// The reference must not be 0.
core::Amount RoundRatio(core::Amount value, core::Amount reference);

// Rolls row s into total row t: counts it, adds its debit and credit, takes
// its side, and adds (sides 1, 3) or subtracts (sides 2, 4) its opening,
// closing and comparison figures.
void RollUpRow(const TBALANCE& s, TBALANCE& t);

// The total row an account of this trial-balance group rolls into; 0 for
// none (codes "3330" ... "3380", a range bound itself, codes outside
// "1000" ... "8400").
int RollUpTarget(const std::string& groupm2);

// The range figures of rows 0 ... lastRow for periods from ... to (presets 1-4
// the quarters, 5 and 6 the halves, any other keeps the range): opening,
// debit, credit and closing of every account, the roll-up into the total
// rows, the total formulas, the names by sign (through names), the ratios and
// the mid-year start. excludeOpening 1 leaves the opening of every account 0.
// Works on rows as read; the total rows must be fresh from a reading, since
// the roll-up adds into them. Names are looked up only for rows 36, 38, 41, 44
// and 45; a lookup error passes on.
void CalcBalanceFigures(TBalanceRows& rows, int lastRow, int excludeOpening, int toPeriod, int fromPeriod, int preset,
                        const TBalanceFacts& facts, const TotalNameLookup& names);

// A lookup of ACCTOTALNAME on the transaction (which must be active).
TotalNameLookup DbTotalNameLookup(db::Transaction& transaction);

// What CalcTrialBalance calculates. The defaults are the blue-return
// statement store's: the whole year (periods 1-16, no preset) with the
// openings.
struct TBalanceCalcRange {
    int ExcludeOpening = 0;  // 1: the opening of every account is 0
    int ToPeriod = 16;
    int FromPeriod = 1;
    int Preset = -1;         // 1-4 the quarters, 5 and 6 the halves, any other keeps the periods
};

// CalcBalanceFigures over range with the data module's facts, names read in
// the data transaction (started here when none is active, and then committed
// here). A database error while naming shows the database error box
// ("pcBalanceSheet_Calcu"), rolls back and passes on. The call forwards to
// the facility layout when it is active. With names (from
// ReadCalcTotalNames) nothing is read here.
void CalcTrialBalance(TBalanceRows& rows, int lastRow, const TBalanceCalcRange& range = {},
                      const TotalNameLookup* names = nullptr);

// The names CalcTrialBalance looks up, read at once in the data transaction
// (started and committed here when none is active): a caller that waits for
// the balances reads them meanwhile (on a server, round trips that would
// otherwise follow the wait). A database error shows the same box as in
// CalcTrialBalance and passes on.
TotalNameLookup ReadCalcTotalNames();

namespace detail {
// Where every entry point hands over to the facility layout (medical
// corporations with facility codes), whose chart has more total rows and its
// own procedures. That layout is not part of this program: the call throws
// std::runtime_error with kFacilityLayoutMissing and the operation.
[[noreturn]] void ForwardToFacilityLayout(const char* operation);
}  // namespace detail

}  // namespace zr::ledger
