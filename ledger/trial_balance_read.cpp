// Reading the trial balance table: the total rows of ACCTOTALNAME, the
// accounts of the trial-balance procedures, and the keys the statements are
// walked by.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "dataset/data_info.h"
#include "db/firebird.h"
#include "dataset/acc_registry.h"
#include "core/calendar.h"
#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "ledger/settlement_prefetch.h"
#include "ledger/trial_balance.h"
#include "startup/user_messages.h"
#include "platform/codec.h"

namespace zr::ledger {

using core::Amount;
using core::PeriodsBeforeMonth;
using core::QuickSortKeys;
using core::TQSORT;
using core::TQSortEntry;
using dataset::AccTransaction;
using dataset::DM;
using dataset::ShowDbError;
using dataset::TAccInfo;
using startup::ShowCommaMessage;

namespace {

using platform::Sjis;

// Removes trailing blanks only, so padded column values compare equal to plain codes: "4100  "
// becomes "4100". Leading and inner spaces stay.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Column names with a two-digit number: KAR01 ... KAR16 and the like.
std::string Numbered(const char* prefix, int n) {
    char buf[16];
    // "%02d" pads to two digits, so Numbered("KAR", 1) gives "KAR01" and Numbered("ZANM", 0) gives
    // "ZANM00". The 16-byte buffer holds every name built here.
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
    return buf;
}

// Each array is indexed by the number in the column name, so col.kar[k] is the column for period
// k. Index 0 of kar, kas and zanp is built, but the readers here start at 1.
struct ColumnNames {
    std::array<std::string, 17> kar, kas, zanm;  // KAR01..16, KAS01..16, ZANM00..16
    std::array<std::string, 15> zanp;             // ZANP01..14
    ColumnNames() {
        for (int k = 0; k <= 16; ++k) {
            kar[std::size_t(k)] = Numbered("KAR", k);
            kas[std::size_t(k)] = Numbered("KAS", k);
            zanm[std::size_t(k)] = Numbered("ZANM", k);
        }
        for (int k = 0; k <= 14; ++k) zanp[std::size_t(k)] = Numbered("ZANP", k);
    }
};

const ColumnNames& Columns() {
    // A function-local static is built once, on the first call, and is then shared by every
    // reader.
    static const ColumnNames names;
    return names;
}

// Row numbers outside the key table are ignored. The entry keeps its row number beside the key, so
// after sorting the key still points back to its row.
void SetKey(TQSORT& keys, int row, std::string key) {
    if (row < 0 || row >= int(keys.size())) return;
    keys[std::size_t(row)] = TQSortEntry{std::move(key), row};
}

void HideRow(TQSORT& keys, int row) { SetKey(keys, row, std::string(kFillerKey)); }

// A total row the statement does not show: no key and no group codes, so the
// walk and the ratios pass it by.
void HideTotalRow(TBalanceRows& rows, TQSORT& keys, int row) {
    // The key table and the row table may differ in size, so the rows are checked on their own
    // before the group codes are cleared.
    HideRow(keys, row);
    if (row >= int(rows.size())) return;
    rows[std::size_t(row)].Account.GROUPM1.clear();
    rows[std::size_t(row)].Account.GROUPM2.clear();
}

// Two digits at least, as "%2.2d" writes the line number.
std::string TwoDigits(int n) {
    char buf[16];
    // The precision makes at least two digits: 5 gives "05", while 123 stays "123" and makes the
    // key one character longer.
    std::snprintf(buf, sizeof buf, "%2.2d", n);
    return buf;
}

// A linear search, which is enough for the short fixed row lists passed here.
bool InList(int n, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), n) != list.end(); }

// A sole proprietor's chart numbers its accounts so that the master record
// tells ordinary sales and purchases from those of the second business
// (code type 1 and 4) or real-estate rent from other income (code type 2):
// the statement group follows the master record, whatever group the account
// was filed under.
std::string CorrectedGroup(const std::string& group, int mstrec, int codeType) {
    // For example, with codeType 1 and mstrec 100 (at or above 98), group "4100" becomes "7100".
    // With mstrec 50, group "7200" becomes "6100". With codeType 2, salesToo is false, so "4100"
    // and "7100" are left as they are. Any other code type returns the group unchanged.
    int limit = 0;  // first master record of the second block
    bool salesToo = true;
    switch (codeType) {
        case 1: limit = 98; break;
        case 4: limit = 79; break;
        case 2: limit = 64; salesToo = false; break;
        default: return group;
    }
    if (mstrec >= limit) {
        if (salesToo && group == "4100") return "7100";
        if (group == "6100") return "7200";
    } else {
        if (salesToo && group == "7100") return "4100";
        if (group == "7200") return "6100";
    }
    return group;
}

// Fills the per-period arrays from debit and credit: the running balance
// starts at the year opening.
template <typename Row>
void RunBalances(Row& r, int side) {
    // Index 0 holds the opening balance, and each later balance adds that period's net movement.
    // For example, opening 100 with nets 20 and -5 gives balances 120 and 115. The template serves
    // both account rows and sub-account entries, which share these members.
    r.NetByPeriod[0] = r.YearOpening;
    r.BalanceByPeriod[0] = r.YearOpening;
    for (int k = 1; k <= 16; ++k) {
        r.NetByPeriod[k] = NaturalMovement(side, r.DebitByPeriod[k], r.CreditByPeriod[k]);
        r.BalanceByPeriod[k] = r.BalanceByPeriod[k - 1] + r.NetByPeriod[k];
    }
}

// The state of one pass over a result set, so that a failing fetch still
// leaves the number of rows read with the caller.
struct RowReader {
    // The table, the keys and the row counter are the caller's own, held by reference. A pass that
    // throws still leaves the caller's counter at the last row it filled.
    TBalanceRows& rows;
    TQSORT& keys;
    TBalanceSource source;
    int scope;
    const TBalanceFacts& facts;
    // The highest index this pass may fill. It comes from LastUsableRow, so both the rows and the
    // keys have an element there.
    int last;          // last row that may be filled
    int& row;          // last row filled
    int dropped = 0;   // accounts that did not fit
    // True while the following records belong to the sub-accounts of the current row.
    bool breakdownOpen = false;

    void CloseBreakdown() {
        // A no-op when no breakdown is open, so Read can call it unconditionally at the end of the
        // records.
        if (!breakdownOpen) return;
        TBALANCE& r = rows[std::size_t(row)];
        r.HojoCount = int(r.HojoBreakdown.size());
        breakdownOpen = false;
    }

    // Appends one sub-account record to the current row. Its balances use the parent account's
    // debit or credit side, and an overflow names the account together with the sub-account.
    void AddBreakdownEntry(TRecordSource& rec) {
        const ColumnNames& col = Columns();
        TBALANCE& r = rows[std::size_t(row)];
        THOJOUTIWAKE e;
        e.HCODE = rec.Text("HCODE");
        e.HNAME = rec.Text("HNAME");
        e.YearOpening = rec.Money("KAISIZAN");
        for (int k = 1; k <= 16; ++k) {
            e.DebitByPeriod[k] = rec.Money(col.kar[std::size_t(k)]);
            e.CreditByPeriod[k] = rec.Money(col.kas[std::size_t(k)]);
        }
        core::NamingOverflow(r.Account.KNAME + " " + e.HNAME,
                             [&] { RunBalances(e, r.Account.TAISHAKU); });
        r.HojoBreakdown.push_back(std::move(e));
    }

    void Read(TRecordSource& rec) {
        const ColumnNames& col = Columns();
        // Each record either continues the open breakdown or starts a new row. Once the table is
        // full, records are still consumed, so that dropped counts everything that did not fit.
        while (rec.Next()) {
            std::string group1 = rec.Text("GROUPM1");
            if (group1 == "9900") continue;  // the procedure's own grand total
            std::string kcode = rec.Text("KCODE");
            if (breakdownOpen) {
                // A breakdown lasts as long as KCODE matches the current row's account. The first
                // record with another code closes it and is then handled as a new account.
                if (kcode == rows[std::size_t(row)].Account.KCODE) {
                    AddBreakdownEntry(rec);
                    continue;
                }
                CloseBreakdown();
            }
            // The table is full. The account is counted, and its row and key are left untouched.
            if (row >= last) {
                ++dropped;
                continue;
            }
            // row starts at kLastTotalRow, so the first account goes to the row just after the
            // total rows.
            ++row;
            TBALANCE& r = rows[std::size_t(row)];
            TKMKREC& a = r.Account;
            a.GROUPM1 = group1;
            a.GROUPM2 = rec.Text("GROUPM2");
            a.USERCODE = rec.Text("USERCODE");
            a.KCODE = kcode;
            a.KNAME = rec.Text("KNAME");
            a.BSPL = rec.Text("BSPL");
            a.TAISHAKU = int(rec.Int("TAISHAKU"));
            // These columns are read only when the result set has them, so accounts from
            // procedures that lack them keep their previous values.
            if (rec.Has("GROUPM3")) a.GROUPM3 = rec.Text("GROUPM3");
            if (rec.Has("GROUPR1")) a.GROUPR1 = rec.Text("GROUPR1");
            if (rec.Has("GROUPR2")) a.GROUPR2 = rec.Text("GROUPR2");
            const int side = a.TAISHAKU;

            if (source == TBalanceSource::Standard) {
                const int hojcnt = int(rec.Int("HOJCNT"));
                if (hojcnt > 0) {
                    // The following records of the same account are its
                    // sub-accounts; one more when the account also has an
                    // unassigned part (blank sub-account code).
                    r.HojoBreakdown.clear();
                    r.HojoBreakdown.reserve(std::size_t(hojcnt + (rec.Text("HCODE").empty() ? 1 : 0)));
                    breakdownOpen = true;
                }
            } else {
                // Only the non-standard sources carry MSTREC and SUBREC. They feed the key below
                // and the group correction of a proprietor's chart.
                r.MSTREC = int(rec.Int("MSTREC"));
                r.SUBREC = int(rec.Int("SUBREC"));
            }

            // An account whose figures leave the range of amounts is named.
            core::NamingOverflow(a.KNAME, [&] {
                // The figures are added rather than assigned. When several department passes run,
                // each starts again at the first account row, so their accounts add into the same
                // rows only if every pass returns them in the same order.
                r.YearOpening += rec.Money("KAISIZAN");
                r.OpeningCopy = r.YearOpening;
                for (int k = 1; k <= 16; ++k) {
                    r.DebitByPeriod[k] += rec.Money(col.kar[std::size_t(k)]);
                    r.CreditByPeriod[k] += rec.Money(col.kas[std::size_t(k)]);
                }
                RunBalances(r, side);

                if (source == TBalanceSource::Settlement) {
                    if (scope == 30) {
                        // Previous year's periods 1 ... 16 at -15 ... 0.
                        for (int i = -15; i <= 0; ++i) r.NetByPeriod[i] = rec.Money(col.zanm[std::size_t(-i)]);
                        r.BalanceByPeriod[-15] = rec.Money("KISHU1") + r.NetByPeriod[-15];
                        for (int i = -14; i <= 0; ++i) r.BalanceByPeriod[i] = r.BalanceByPeriod[i - 1] + r.NetByPeriod[i];
                    }
                    if (facts.KaisiNo > 1) {
                        // Bookkeeping started mid-year: the periods before the
                        // first booked month carry the movements kept with the
                        // opening balances.
                        const int n = PeriodsBeforeMonth(facts.KaisiNo);
                        // These values overwrite what RunBalances gave for periods 1 to n.
                        r.StartOpening = rec.Money("KISHU0");
                        for (int k = 1; k <= n; ++k) r.NetByPeriod[k] = rec.Money(col.zanp[std::size_t(k)]);
                        if (n >= 1) r.BalanceByPeriod[1] = r.StartOpening + r.NetByPeriod[1];
                        for (int k = 2; k <= n; ++k) r.BalanceByPeriod[k] = r.BalanceByPeriod[k - 1] + r.NetByPeriod[k];
                    }
                }
            });

            std::string key;
            // For example, a Settlement row with group "4100" and SUBREC 3 gets the key "410003".
            // A Standard row with GROUPM2 "6100" and USERCODE "12" gets "6100" plus "12" padded to
            // four characters.
            switch (source) {
                case TBalanceSource::Settlement:
                    // The group is corrected before the key is built, so the sort follows the
                    // corrected group.
                    if (facts.DataType == dataset::kDataTypeIndividual) a.GROUPM1 = CorrectedGroup(a.GROUPM1, r.MSTREC, facts.CodeType);
                    key = a.GROUPM1 + TwoDigits(r.SUBREC);
                    break;
                case TBalanceSource::A4:
                case TBalanceSource::A3:
                    key = a.GROUPM2 + TwoDigits(r.SUBREC);
                    break;
                case TBalanceSource::Standard: {
                    std::string user = a.USERCODE.substr(0, 4);
                    user.resize(4, ' ');
                    key = (a.GROUPM1 == "5300" ? std::string("5881") : a.GROUPM2) + user;
                    break;
                }
            }
            SetKey(keys, row, std::move(key));
        }
        // Closes a breakdown that is still open after the last record, so its HojoCount is set.
        CloseBreakdown();
    }
};

int LastUsableRow(const TBalanceRows& rows, const TQSORT& keys, int lastRow) {
    // For example, lastRow 500 with 400 rows and 450 keys gives 399. No caller can index past
    // either table.
    return std::min({lastRow, int(rows.size()) - 1, int(keys.size()) - 1});
}

ETableFull TableFull(int dropped) {
    // The message reports how many accounts did not fit in the trial balance.
    return ETableFull("試算表に入りきらない科目があります。（" + std::to_string(dropped) + "科目）");
}

std::array<Amount, 17>& CarriedProfitStore() {
    // Shared by all calls. FinishTrialBalance refills it and CarriedProfitByPeriod reads it, and
    // index 0 is never set by the code shown.
    static std::array<Amount, 17> store{};
    return store;
}

}  // namespace

// Records whose ARRAYNUM lies outside the total rows, or past the end of the table, are skipped.
// The caption comes from PLUSNAME. For scopes 10 and 30, a record with KESSAN_USE 1 takes
// KESSAN_TEXT instead, wrapped in lenticular brackets or parentheses depending on its row.
void LoadTotalRows(TBalanceRows& rows, TQSORT& keys, int statementKind, int scope, bool hideDepartmentTotals,
                   TRecordSource& records) {
    // Built once and converted through Sjis, like the other full-width literals in this file.
    static const std::string kLenticularOpen = Sjis("【"), kLenticularClose = Sjis("】");
    static const std::string kParenOpen = Sjis("（"), kParenClose = Sjis("）");
    const int lastTotal = std::min(kLastTotalRow, int(rows.size()) - 1);
    while (records.Next()) {
        const int n = int(records.Int("ARRAYNUM"));
        if (n < kFirstTotalRow || n > lastTotal) continue;
        TBALANCE& r = rows[std::size_t(n)];
        const std::string kgroup = records.Text("KGROUP");
        r.Account.GROUPM1 = kgroup;
        r.Account.GROUPM2 = kgroup;
        r.Account.KCODE.clear();
        r.Account.KNAME = records.Text("PLUSNAME");
        if ((scope == 10 || scope == 30) && records.Int("KESSAN_USE") == 1) {
            const std::string text = records.Text("KESSAN_TEXT");
            if (InList(n, {5, 9, 10, 12, 13, 14, 23, 24, 25, 28, 30, 31, 32, 33, 37, 39, 40, 42, 43, 46}))
                r.Account.KNAME = kLenticularOpen + text + kLenticularClose;
            else if (InList(n, {6, 7, 8}))
                r.Account.KNAME = kParenOpen + text + kParenClose;
            else
                r.Account.KNAME = text;
        }
        const int kind = int(records.Int("KESKUBUN"));
        // A key is set only for rows meant for every statement kind (0) or for the requested one.
        // BSPL comes from a string comparison of the group: "3999" gives "B" and "4100" gives "P".
        if (kind == 0 || kind == statementKind) {
            r.Account.BSPL = kgroup < "4000" ? "B" : "P";
            SetKey(keys, n, kgroup);
        }
    }
    // Row 29 takes row 35's caption. The check makes sure row 35 exists.
    if (lastTotal >= 35) rows[29].Account.KNAME = rows[35].Account.KNAME;
    if (statementKind == 1)
        for (int n : {2, 3, 4}) HideTotalRow(rows, keys, n);
    // With department totals hidden, rows 1 to 27 and 42 to 45 lose their keys and groups.
    if (hideDepartmentTotals) {
        for (int n = 1; n <= 27; ++n) HideTotalRow(rows, keys, n);
        for (int n = 42; n <= 45; ++n) HideTotalRow(rows, keys, n);
    }
}

// Returns the last row filled, which is kLastTotalRow when no account was read. When accounts are
// dropped, it throws only after every record has been read, and the rows that fit stay filled.
int ReadBalanceRows(TBalanceRows& rows, int lastRow, TQSORT& keys, TBalanceSource source, int scope,
                    const TBalanceFacts& facts, TRecordSource& records) {
    int row = kLastTotalRow;
    RowReader reader{rows, keys, source, scope, facts, LastUsableRow(rows, keys, lastRow), row};
    reader.Read(records);
    if (reader.dropped > 0) throw TableFull(reader.dropped);
    return row;
}

void FinishTrialBalance(TBalanceRows& rows, TQSORT& keys, TBalanceSource source, int scope,
                        const TBalanceFacts& facts, int lastKey) {
    // The indices used below reach row 46, and this check only guards the table against being
    // shorter than its total rows.
    if (int(rows.size()) <= kLastTotalRow) throw std::invalid_argument("trial balance table shorter than its total rows");
    auto name = [&](int n) -> std::string& { return rows[std::size_t(n)].Account.KNAME; };
    auto showAsGroup = [&](int n, const char* group) {
        TBALANCE& r = rows[std::size_t(n)];
        r.Account.GROUPM1 = group;
        r.Account.GROUPM2 = group;
        r.Account.BSPL = "B";
        r.Flag = 0;
    };

    if (source == TBalanceSource::Settlement) {
        if (scope == 10 || scope == 30) {
            static const std::string kOpen = Sjis("【"), kClose = Sjis("】"), kOther = Sjis("その他");
            const std::pair<int, const char*> shown[] = {
                {5, "110/"},  {9, "140-"},  {6, "140/"},  {7, "160/"},  {8, "170/"},  {10, "180/"},
                {12, "210/"}, {13, "220/"}, {14, "230/"}, {23, "310/"}, {19, "320/"}, {22, "330/"},
                {24, "350/"}, {25, "360/"}, {28, "410/"}, {30, "510/"}, {37, "610/"}, {39, "710/"},
                {40, "720/"}, {42, "810/"}, {43, "820/"}};
            // Each shown total row gets a fixed key, so the sort places it among the account keys.
            for (const auto& [n, key] : shown) SetKey(keys, n, key);
            if (scope == 10) {
                // Other capital and other liabilities of the proprietor are
                // shown as lines of their own, under the totals they belong to.
                SetKey(keys, 18, "322/");
                // The caption is the word for "other" followed by the caption of the total row it
                // belongs to.
                name(18) = kOther + name(19);
                SetKey(keys, 21, "332/");
                name(21) = kOther + name(22);
            }
            // The cost-report totals carry the captions the data set gives
            // its cost reports.
            const std::pair<int, int> costRows[] = {{31, 3}, {32, 4}, {46, 6}, {33, 5}};
            const char* costKeys[] = {"551/", "560/", "565/", "570/"};
            for (int i = 0; i < 4; ++i) {
                const auto [n, word] = costRows[i];
                name(n) = kOpen + facts.GenkaHword[std::size_t(word)] + kClose;
                SetKey(keys, n, costKeys[i]);
            }
            if (scope == 10) {
                // These rows take the group codes as both groups, BSPL "B" and Flag 0, so they
                // behave like balance-sheet lines.
                showAsGroup(18, "3270");
                showAsGroup(21, "3330");
            }
            showAsGroup(25, "3680");
        } else if (scope == 20) {
            const std::pair<int, const char*> costTotals[] = {{31, "5580"}, {32, "5680"}, {46, "5688"}, {33, "5780"}};
            for (const auto& [n, group] : costTotals) {
                auto it = facts.TotalNames.find(group);
                // A group missing from TotalNames leaves the caption empty instead of failing.
                name(n) = it == facts.TotalNames.end() ? std::string() : it->second;
            }
            SetKey(keys, 25, "3680");
            showAsGroup(25, "3680");
        }
    } else {
        // Outside Settlement, row 29 is always hidden and row 35 is hidden when cost reports are
        // unused. Row 30 is given the key "5882".
        HideRow(keys, 29);
        if (facts.GenkaUse == 0) HideRow(keys, 35);
        SetKey(keys, 30, "5882");
    }

    // A corporation's carried-forward profit per period, for the clients
    // that show it beside the statements.
    auto& store = CarriedProfitStore();
    // The store is cleared on every call, so a data set that is not a corporation leaves zeros.
    // When several rows carry group 3340, the last one wins.
    store.fill(Amount());
    if (facts.DataType == dataset::kDataTypeCorporation) {
        const int last = std::min(lastKey, int(rows.size()) - 1);
        for (int i = kFirstAccountRow; i <= last; ++i) {
            const TBALANCE& r = rows[std::size_t(i)];
            if (r.Account.GROUPM2 != "3340") continue;
            for (int k = 1; k <= 16; ++k) store[std::size_t(k)] = r.NetByPeriod[k];
        }
    }

    // Sorts only after every key has been set, including hidden and total rows, over indices 0 to
    // lastKey.
    QuickSortKeys(keys, 0, lastKey);
}

// A read-only view of the store filled by the last FinishTrialBalance.
const std::array<Amount, 17>& CarriedProfitByPeriod() { return CarriedProfitStore(); }

int BuildTrialBalance(TBalanceRows& rows, int lastRow, TQSORT& keys, int statementKind, TBalanceSource source,
                      int scope, const TBalanceFacts& facts, TRecordSource& totalRecords,
                      TRecordSource& balanceRecords, bool hideDepartmentTotals) {
    // The order matters: totals first, then accounts after kLastTotalRow, then the fixed keys and
    // the sort. FinishTrialBalance overwrites keys that LoadTotalRows set.
    InitBalanceRows(rows, lastRow, keys);
    LoadTotalRows(rows, keys, statementKind, scope, hideDepartmentTotals, totalRecords);
    int lastKey = kLastTotalRow;
    try {
        lastKey = ReadBalanceRows(rows, lastRow, keys, source, scope, facts, balanceRecords);
    } catch (const ETableFull&) {
        // Overflow means every usable row was filled, so the last usable row is the last key. The
        // table is finished and sorted before the exception goes on. Other exceptions pass on
        // without finishing.
        FinishTrialBalance(rows, keys, source, scope, facts, LastUsableRow(rows, keys, lastRow));
        throw;
    }
    FinishTrialBalance(rows, keys, source, scope, facts, lastKey);
    return lastKey;
}

namespace {

// A statement's current row as the readers see it. Column positions are
// looked up once per name.
class StatementRecords : public TRecordSource {
public:
    // Holds the statement by reference, so the statement must outlive this object.
    explicit StatementRecords(db::Statement& q) : q_(q) {}
    bool Next() override { return q_.Fetch(); }
    bool Has(std::string_view column) const override { return Index(column) >= 0; }
    std::string Text(std::string_view column) const override {
        const int i = Index(column);
        // A missing column reads as an empty string, 0 or a zero Amount, which is how the optional
        // columns of the readers stay unset.
        return i < 0 ? std::string() : TrimRight(q_.AsString(i));
    }
    std::int64_t Int(std::string_view column) const override {
        const int i = Index(column);
        return i < 0 ? 0 : q_.AsInt(i);
    }
    Amount Money(std::string_view column) const override {
        const int i = Index(column);
        return i < 0 ? Amount() : q_.AsAmount(i);
    }

private:
    // Lookups are cached, misses included, so each name reaches the statement once. The mutable
    // map lets the const readers fill it, and std::less<> finds string_view keys without building
    // a string.
    int Index(std::string_view column) const {
        auto it = index_.find(column);
        if (it != index_.end()) return it->second;
        const int i = q_.FieldIndex(column);
        index_.emplace(std::string(column), i);
        return i;
    }
    db::Statement& q_;
    mutable std::map<std::string, int, std::less<>> index_;
};

// Procedure names of the families that have a whole-data, a department-total
// and a department variant.
struct ProcedureNames {
    const char* whole;
    const char* departmentTotal;
    const char* department;
};

constexpr ProcedureNames kStandardProcs{"SP_SISANHYO", "SP_SISANHYO_BUMONGOKEI", "SP_SISANHYO_BUMON"};
constexpr ProcedureNames kA4Procs{"SP_SISANHYO_A4", "SP_SISANHYO_BUMONGOKEI_A4", "SP_SISANHYO_BUMON_A4"};
constexpr ProcedureNames kA3Procs{"SP_SISANHYO_A3", "SP_SISANHYO_BUMONGOKEI_A3", "SP_SISANHYO_BUMON_A3"};

// The form layouts print one line per form line (EXTERA4 / EXTERA3). A form
// line whose caption is the name of the one account in use on it prints
// that account's name instead: the caption is cleared, both for a line that
// several accounts point to of which only one is in use, and for a line that
// only one account points to.
void ClearSharedFormCaptions(db::Transaction& tr, TBalanceSource source) {
    // Any source other than A4 uses the A3 table. The function is called only for the A4 and A3
    // sources.
    const bool a4 = source == TBalanceSource::A4;
    const std::string table = a4 ? "\"EXTERA4\"" : "\"EXTERA3\"";
    const std::string ext = a4 ? "EXT1_A4" : "EXT1_A3";
    // The first pass handles form lines that several accounts point to, and the second those with
    // exactly one. In both, a caption is cleared only when the line has exactly one account in use
    // and the caption equals the name of an in-use account on such lines.
    for (const char* pointedToBy : {"> 1", "= 1"}) {
        const std::string lines =
            "SELECT " + ext + " FROM \"KAMOKUMST\" GROUP BY " + ext + " HAVING  COUNT( * ) " + pointedToBy;
        db::Statement q(tr, "UPDATE " + table + " SET KNAME1='' WHERE REC IN ( SELECT " + ext +
                                " FROM \"KAMOKUMST\" WHERE USE=1 AND " + ext + " IN ( " + lines + " )  GROUP BY " +
                                ext + "  HAVING  COUNT( * ) = 1) AND KNAME1 IN (SELECT KNAME FROM \"KAMOKUMST\" WHERE USE=1 AND " +
                                ext + " IN ( " + lines + " ))");
        // Runs in the caller's transaction, so the rollback in ReadTrialBalanceOn also undoes it.
        q.Execute();
    }
}

}  // namespace

// Returns true when every account fit and the data was read. On any failure it shows a message,
// rolls back and returns false, with lastKey at the highest row filled.
bool ReadTrialBalanceOn(db::Transaction& snapshot, const TBalanceFacts& facts, TBalanceRows& rows, int lastRow,
                        TQSORT& keys, const TTrialBalanceQuery& query, int& lastKey, TSettlementRows* readAhead) {
    const TBalanceSource source = query.Source;
    const int scope = query.Scope, statementKind = query.StatementKind, taxMode = query.TaxMode;
    const int zenFlag = query.ZenFlag, apportion = query.Apportion;
    const std::string& departmentCode = query.DepartmentCode;
    const std::string& facilityCode = query.FacilityCode;
    // Set before anything can throw, so every error path sorts and reports a valid range.
    lastKey = kLastTotalRow;
    if (int(rows.size()) <= kLastTotalRow || keys.size() < rows.size())
        throw std::invalid_argument("trial balance table or key index too short");
    // Rows read ahead are used only for Settlement, whatever the caller passes.
    if (source != TBalanceSource::Settlement) readAhead = nullptr;
    const int last = LastUsableRow(rows, keys, lastRow);
    int dropped = 0;
    try {
        // An open transaction is committed first, so the new start reads a fresh snapshot.
        if (snapshot.InTransaction()) snapshot.Commit();
        // Rows read ahead were read together in a snapshot of their own.
        if (!readAhead) snapshot.Start();
        InitBalanceRows(rows, last, keys);
        // Only the department scopes 3 and 4 of the procedure sources can hide totals, and only
        // when the data set has departments (Bumon 1).
        const bool departmentScope = source != TBalanceSource::Settlement && (scope == 3 || scope == 4);
        const bool hideDepartmentTotals = departmentScope && facts.Bumon == 1;
        if (readAhead) {
            LoadTotalRows(rows, keys, statementKind, scope, hideDepartmentTotals, *readAhead->TotalNames);
        } else {
            db::Statement q(snapshot, kTotalNamesSql);
            StatementRecords rec(q);
            LoadTotalRows(rows, keys, statementKind, scope, hideDepartmentTotals, rec);
        }

        // One pass over a procedure's result set; several passes (one per
        // department) add into the same rows.
        auto readRecords = [&](TRecordSource& rec) {
            // Each pass starts again at the first account row. lastKey keeps the highest row any
            // pass reached, even when a pass throws, so the error paths sort everything read.
            int row = kLastTotalRow;
            RowReader reader{rows, keys, source, scope, facts, last, row};
            try {
                reader.Read(rec);
            } catch (...) {
                lastKey = std::max(lastKey, row);
                throw;
            }
            lastKey = std::max(lastKey, row);
            // Keeps the largest drop count of any pass instead of their sum.
            dropped = std::max(dropped, reader.dropped);
        };
        auto readPass = [&](db::Statement& q) {
            StatementRecords rec(q);
            readRecords(rec);
        };

        if (readAhead) {
            readRecords(*readAhead->Balances);
        } else if (source == TBalanceSource::Settlement) {
            db::Statement q(snapshot, kSettlementBalanceSql);
            q.Set("TAX", taxMode).Set("ZENTAX", SettlementZenTax(zenFlag));
            readPass(q);
        } else {
            const ProcedureNames& procs = source == TBalanceSource::A4   ? kA4Procs
                                          : source == TBalanceSource::A3 ? kA3Procs
                                                                         : kStandardProcs;
            // The captions are cleared before the form-layout procedure runs, so the pass reads
            // the updated lines.
            if (source != TBalanceSource::Standard) ClearSharedFormCaptions(snapshot, source);
            const std::string from = std::string("SELECT * FROM ");
            const std::string departmentSql =
                from + procs.department + "( :TAX, :HAIBUN, :SCODE, :BCODE ) ";
            switch (scope) {
                case 0:
                    // Scope 0 reads the whole data set, or a single department's total when a
                    // department code is given.
                    if (departmentCode.empty()) {
                        db::Statement q(snapshot, from + procs.whole + "( :TAX, '' ,'' ) ");
                        q.Set("TAX", taxMode);
                        readPass(q);
                    } else {
                        db::Statement q(snapshot, from + procs.departmentTotal + "( :TAX, :BCODE ) ");
                        q.Set("TAX", taxMode).Set("BCODE", departmentCode);
                        readPass(q);
                    }
                    break;
                case 1: {
                    db::Statement q(snapshot, from + procs.whole + "( :TAX, '' , :SITENGROUP ) ");
                    q.Set("TAX", taxMode).Set("SITENGROUP", facilityCode);
                    readPass(q);
                    break;
                }
                case 2: {
                    db::Statement q(snapshot, from + procs.whole + "( :TAX, :SCODE ,''  ) ");
                    q.Set("TAX", taxMode).Set("SCODE", facilityCode);
                    readPass(q);
                    break;
                }
                case 3: {
                    db::Statement q(snapshot, departmentSql);
                    q.Set("TAX", taxMode).Set("HAIBUN", apportion).Set("SCODE", facilityCode).Set("BCODE", departmentCode);
                    readPass(q);
                    break;
                }
                case 4: {
                    // Every department of the group, added into the same rows.
                    std::vector<std::string> departments;
                    {
                        // The department codes are read in full before the procedure runs. A group
                        // with no departments runs no pass and leaves only the total rows.
                        db::Statement g(snapshot, "SELECT BCODE FROM GROUPLIST WHERE GCODE=:GCODE");
                        g.Set("GCODE", departmentCode);
                        while (g.Fetch()) departments.push_back(TrimRight(g.AsString("BCODE")));
                    }
                    db::Statement q(snapshot, departmentSql);
                    for (const std::string& department : departments) {
                        q.Set("TAX", taxMode).Set("HAIBUN", apportion).Set("SCODE", facilityCode).Set("BCODE", department);
                        readPass(q);
                        // The statement is closed before it is reopened with the next department.
                        q.Close();
                    }
                    break;
                }
                default:
                    // The handler for std::exception reports this, with the scope number in the
                    // message.
                    throw std::invalid_argument("試算表の範囲指定が正しくありません。（" + std::to_string(scope) + "）");
            }
        }

        // Finishing comes before the overflow is thrown, so the ETableFull handler finds the rows
        // sorted and does not sort again.
        FinishTrialBalance(rows, keys, source, scope, facts, lastKey);
        if (dropped > 0) throw TableFull(dropped);
        if (snapshot.InTransaction()) snapshot.Commit();
        return true;
    } catch (const db::FbError& e) {
        // The database error is shown after rolling back, once the rows read so far have been
        // sorted.
        snapshot.Rollback();
        QuickSortKeys(keys, 0, lastKey);
        ShowDbError(e, "試算表読込");
    } catch (const ETableFull& e) {
        // The rows that fit are complete and sorted; the statement must not
        // pass for the whole data set all the same.
        snapshot.Rollback();
        ShowCommaMessage(std::string("試算表読込,") + e.what(), platform::MsgType::Error);
    } catch (const std::exception& e) {
        snapshot.Rollback();
        QuickSortKeys(keys, 0, lastKey);
        ShowCommaMessage(std::string("試算表読込,") + e.what(), platform::MsgType::Error);
    }
    return false;
}

TBalanceFacts BalanceFactsOfDataModule() {
    // Copies the settings the readers need from the data module, so ReadTrialBalanceOn does not
    // touch the data module itself. Only cost-report words 3 to 6 are copied, trimmed, since those
    // are the ones FinishTrialBalance uses.
    const TAccInfo& info = DM().AccInfo;
    TBalanceFacts facts;
    facts.DataType = info.DataType;
    facts.CodeType = info.CodeType;
    facts.KaisiNo = info.KaisiNo;
    facts.TotalNames = info.TotalNames;
    facts.GenkaUse = info.GenkaUse;
    for (int i = 3; i <= 6; ++i) facts.GenkaHword[std::size_t(i)] = TrimRight(info.GenkaHword[std::size_t(i)]);
    facts.Bumon = info.Bumon;
    facts.KingakuPlus = DM().SysDef.KingakuPlus;
    return facts;
}

bool ReadTrialBalance(TBalanceRows& rows, int lastRow, TQSORT& keys, const TTrialBalanceQuery& query, int& lastKey,
                      TSettlementPrefetch* prefetch) {
    // The layout follows the connected data set: medical corporations with
    // facility codes keep their own chart, read by the facility layout's
    // reader, which this program does not have.
    SetCodeTable(DM().AccInfo.FacilityManaged);
    // lastKey is set before returning, so callers get the same range as on other failures.
    if (FacilityLayoutActive()) {
        lastKey = kLastTotalRow;
        ShowCommaMessage(std::string("試算表読込,") + kFacilityLayoutMissing, platform::MsgType::Error);
        return false;
    }
    std::optional<TSettlementRows> readAhead;
    // The prefetch is taken only for Settlement, matched by tax mode and ZenFlag. An empty result
    // makes the reader query the database itself.
    if (prefetch && query.Source == TBalanceSource::Settlement)
        readAhead = prefetch->Take(query.TaxMode, query.ZenFlag);
    // The pointer refers to the local optional, which stays alive until the call returns.
    return ReadTrialBalanceOn(AccTransaction("ACCDAT", true), BalanceFactsOfDataModule(), rows, lastRow, keys, query,
                              lastKey, readAhead ? &*readAhead : nullptr);
}

}  // namespace zr::ledger
