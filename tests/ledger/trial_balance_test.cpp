/*
 * Exercises the trial-balance module in three stages: reading, where BuildTrialBalance and
 * LoadTotalRows fill a row table and a sort-key table from total-row and account records;
 * calculation, where CalcBalanceFigures derives range figures, roll-ups into total rows, ratios
 * and names chosen by sign; and reading from an embedded database through a settlement procedure.
 * Account records are built in memory by Acc::ToRecord and passed as TMemoryRecords, so most cases
 * need no database. The Table helper keeps rows, keys and lastKey together, because each
 * calculation works on the rows and last key of one reading. Layout cases switch the code table,
 * and their TearDown puts back the ordinary 500-row layout for the cases that follow.
 */
#include "ledger/trial_balance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "dataset/data_module.h"
#include "db/firebird.h"
#include "startup/startup_env.h"
#include "platform/codec.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::ledger {

using core::Amount;
using core::TQSORT;
using core::TQSortEntry;
using startup::Env;

namespace {

using platform::Sjis;
using Rec = TMemoryRecords::Record;

// Every figure here is in whole yen; ratios are compared in Amount's finer units, where 1000000
// units are 100.0 % and 1000 units are 0.1 %.
Amount Y(long long yen) { return Amount::FromYen(yen); }

// One account as the settlement procedure delivers it; amounts in yen,
// movements by period.
struct Acc {
    // g1 becomes GROUPM1, the first four characters of an account's settlement key; g2 becomes
    // GROUPM2, which RollUpTarget maps to a total row, 1110 to row 1 and 1121 to row 2.
    std::string g1 = {}, g2 = {};
    // TAISHAKU: sides 1 and 4 close at opening plus debit minus credit, sides 2 and 3 at opening
    // minus debit plus credit, so 100 with debit 30 and credit 10 closes at 120 or 80.
    int side = 1;
    // "B" for the balance sheet, "P" for profit and loss; only "P" rows restart their opening
    // under the quarter, half and seventh presets.
    std::string bspl = "B";
    // For a sole proprietor MSTREC decides whether the group is corrected; SUBREC is the line that
    // ends the settlement key as two digits, 7 giving "07".
    int mstrec = 1, subrec = 1;
    // KAISIZAN, the year opening; it lands in YearOpening, OpeningCopy and NetByPeriod[0].
    long long opening = 0;
    // Keys are periods 1 to 16, written as columns KARnn and KASnn; a period with no entry gets no
    // column at all.
    std::map<int, long long> dr = {}, cr = {};
    // KISHU0 is the balance at a mid-year start; it becomes StartOpening and, for the whole-year
    // range, the balance-sheet opening in place of KAISIZAN.
    long long kishu0 = 0;
    std::map<int, long long> zanp = {};  // movements before a mid-year start, by period
    // KISHU1 is the previous year's opening; the ZANM movements placed at periods -15 to 0 add to
    // it, 900 plus 1720 giving 2620 at period 0.
    long long kishu1 = 0;
    std::map<int, long long> zanm = {};  // previous year's movements, by ZANM number
    // The record's KNAME is "N" followed by this code, which is how the overflow messages come to
    // name "Ncash" and "Nbank".
    std::string kcode = "K";
    // The Standard source builds its key from USERCODE padded with blanks or cut to four
    // characters: "12" gives "12  ", "123456" gives "1234".
    std::string usercode = "1";
    // A parent record's HOJCNT announces that many following records with the same KCODE and an
    // HCODE, which the Standard source collects as its breakdown instead of as rows.
    int hojcnt = 0;
    std::string hcode = {};

    // Only the map entries present become amount columns, so a record holds exactly the periods a
    // case sets and nothing else.
    Rec ToRecord() const {
        Rec r{{"GROUPM1", g1},     {"GROUPM2", g2},         {"USERCODE", usercode},
              {"KCODE", kcode},    {"KNAME", "N" + kcode},  {"BSPL", bspl},
              {"TAISHAKU", std::int64_t(side)}, {"MSTREC", std::int64_t(mstrec)},
              {"SUBREC", std::int64_t(subrec)}, {"KAISIZAN", Y(opening)}, {"KISHU0", Y(kishu0)},
              {"KISHU1", Y(kishu1)}, {"HOJCNT", std::int64_t(hojcnt)}, {"HCODE", hcode}, {"HNAME", "H" + hcode}};
        // Eight bytes hold the longest name, "ZANP14", with its terminator; %02d writes period 5
        // as "05", as the columns are named.
        char name[8];
        // The comma operator formats the column name first and then stores the amount under it,
        // one pair for each map entry.
        for (const auto& [k, v] : dr) std::snprintf(name, sizeof name, "KAR%02d", k), r[name] = Y(v);
        for (const auto& [k, v] : cr) std::snprintf(name, sizeof name, "KAS%02d", k), r[name] = Y(v);
        for (const auto& [k, v] : zanp) std::snprintf(name, sizeof name, "ZANP%02d", k), r[name] = Y(v);
        for (const auto& [k, v] : zanm) std::snprintf(name, sizeof name, "ZANM%02d", k), r[name] = Y(v);
        return r;
    }
};

// Codes of the ordinary total rows 1-46 (each the upper bound of the groups
// it takes, 22 and 35 and 46 between), named "T<row>".
const std::map<int, std::string> kTotalCodes = {
    {1, "1120"},  {2, "1180"},  {3, "1280"},  {4, "1380"},  {5, "1390"},  {6, "1580"},  {7, "1680"},  {8, "1780"},
    {9, "1790"},  {10, "1880"}, {11, "1900"}, {12, "2180"}, {13, "2280"}, {14, "2380"}, {15, "2800"}, {16, "3180"},
    {17, "3210"}, {18, "3270"}, {19, "3280"}, {20, "3310"}, {21, "3330"}, {22, "3370"}, {23, "3480"}, {24, "3580"},
    {25, "3680"}, {26, "3800"}, {27, "3900"}, {28, "4800"}, {29, "5250"}, {30, "5400"}, {31, "5580"}, {32, "5680"},
    {33, "5780"}, {34, "5830"}, {35, "5880"}, {36, "5900"}, {37, "6180"}, {38, "6200"}, {39, "7180"}, {40, "7280"},
    {41, "7300"}, {42, "8180"}, {43, "8280"}, {44, "8290"}, {45, "8400"}, {46, "5688"}};

// Every total row gets KESKUBUN 0 and no KESSAN_USE, so its caption is the PLUSNAME "T<row>" and
// it keeps the key of the common statement kind.
TMemoryRecords OrdinaryTotals() {
    TMemoryRecords t;
    for (const auto& [n, code] : kTotalCodes)
        t.Add({{"ARRAYNUM", std::int64_t(n)}, {"KGROUP", code}, {"PLUSNAME", "T" + std::to_string(n)},
               {"KESKUBUN", std::int64_t(0)}});
    return t;
}

// Records are added in vector order, which the Standard source relies on: sub-account records must
// follow their parent.
TMemoryRecords Records(const std::vector<Acc>& accounts) {
    TMemoryRecords r;
    for (const Acc& a : accounts) r.Add(a.ToRecord());
    return r;
}

// A table read from in-memory records, as the statement store reads it.
struct Table {
    // Sized for the ordinary layout; the first account of a reading lands at row 51, after the
    // total rows.
    TBalanceRows rows = TBalanceRows(kOrdinaryRowCount);
    TQSORT keys = TQSORT(kOrdinaryRowCount);
    // The highest row the reading filled and the bound the calculation walks to; two accounts give
    // 52.
    int lastKey = 0;

    // Statement kind 1 is fixed here; the scope decides which totals carry which keys and
    // captions, 10 being the settlement statement's.
    Table(const std::vector<Acc>& accounts, const TBalanceFacts& facts = {}, int scope = 10,
          TBalanceSource source = TBalanceSource::Settlement) {
        TMemoryRecords totals = OrdinaryTotals();
        TMemoryRecords balances = Records(accounts);
        // The last usable row index is passed, one less than the row count.
        lastKey = BuildTrialBalance(rows, kOrdinaryRowCount - 1, keys, 1, source, scope, facts, totals, balances);
    }
    TBALANCE& operator[](int n) { return rows[std::size_t(n)]; }
    // Arguments run to, from, preset: -1 is the whole year and the only preset that takes mid-year
    // start balances, 0 a plain range, 1 to 4 quarters, 5 and 6 halves, 7 a range whose
    // profit-and-loss opening restarts.
    void Calc(int to, int from, int preset, const TBalanceFacts& facts = {}, const TotalNameLookup& names = {},
              int excludeOpening = 0) {
        // excludeOpening comes first in the module's call, ahead of the range.
        CalcBalanceFigures(rows, lastKey, excludeOpening, to, from, preset, facts, names);
    }
    // Keys in walking order, filler keys skipped.
    std::vector<std::pair<std::string, int>> Walk() const {
        std::vector<std::pair<std::string, int>> out;
        // Filler keys mark unused slots; what is left are the shown totals and the accounts in
        // sorted order.
        for (const TQSortEntry& e : keys)
            if (e.key != kFillerKey) out.emplace_back(e.key, e.row);
        return out;
    }
};

// The key the reading gave a row.
std::string KeyOf(const Table& t, int row) {
    // Searches by row, not by position, because the reading sorted the keys; a hidden row answers
    // kFillerKey, and only a row with no slot at all answers an empty string.
    for (const TQSortEntry& e : t.keys)
        if (e.row == row) return e.key;
    return {};
}

// ---------------------------------------------------------------------------
// Layout

class TrialBalanceLayout : public testing::Test {
protected:
    // A failing assertion in a facility case would otherwise leave the 700-row layout in force for
    // every later case.
    void TearDown() override { SetCodeTable(false); }
};

TEST_F(TrialBalanceLayout, RowCountAndCodesFollowTheLayout) {
    // The ordinary layout: 500 rows, and a code is answered as itself only where the layout fixes
    // it, "****" otherwise.
    SetCodeTable(false);
    EXPECT_EQ(GetBalanceRowCount(), 500);
    EXPECT_EQ(GroupCode("1100"), "1100");
    EXPECT_EQ(GroupCode("8290"), "8290");
    EXPECT_EQ(GroupCode("8300"), "8300");
    EXPECT_EQ(GroupCode("3450"), "****");  // facility-only
    EXPECT_EQ(GroupCode("9280"), "****");
    EXPECT_EQ(GroupCode("1234"), "****");  // not a fixed code
    // Marker codes differ by layout: index 4 is "8400" here and "9600" in the facility layout.
    EXPECT_EQ(MarkerCodes()[4], "8400");
    EXPECT_EQ(CostReportMarkerCodes()[0], "5510");
    // Total rows run to 46; anything past them has no total-row index and answers 0.
    EXPECT_EQ(TotalRowIndex(46), 46);
    EXPECT_EQ(TotalRowIndex(47), 0);

    // The facility layout has 700 rows, knows the facility-only 3450, and moves codes: 8290 to
    // 8300 and 8400 to 9280.
    SetCodeTable(true);
    EXPECT_EQ(GetBalanceRowCount(), 700);
    EXPECT_EQ(GroupCode("3450"), "3450");
    EXPECT_EQ(GroupCode("8290"), "8300");
    EXPECT_EQ(GroupCode("8400"), "9280");
    EXPECT_EQ(MarkerCodes()[4], "9600");
    // The facility layout has no second cost-report marker.
    EXPECT_EQ(CostReportMarkerCodes()[1], "****");
}

// The reading refuses a facility data set through the data module (see the
// data-set tests); the calculation refuses the layout before any database
// work, with the same reason.
TEST_F(TrialBalanceLayout, FacilityLayoutCalculationIsRefusedBeforeAnyDatabaseWork) {
    // Rows are sized for the facility layout so that only the refusal, not a short table, can stop
    // the calculation.
    SetCodeTable(true);
    TBalanceRows rows(700);
    try {
        // A normal return fails the case below; an exception of another type escapes and fails it
        // as well.
        CalcTrialBalance(rows, 699, {.ExcludeOpening = 0, .ToPeriod = 16, .FromPeriod = 1, .Preset = -1});
        ADD_FAILURE() << "the facility layout was calculated";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(kFacilityLayoutMissing), std::string::npos) << e.what();
    }
}

// InitBalanceRows clears rows 0 to lastRow completely, maps with negative period keys included,
// and resets each key slot to a filler key carrying its own index as row.
TEST(TrialBalanceInit, ClearsRowsAndSetsFillerKeysWithinBounds) {
    TBalanceRows rows(5);
    TQSORT keys(5);
    rows[3].Account.KNAME = "x";
    rows[3].HojoBreakdown.resize(2);
    // Negative period keys hold the previous year's periods, so they must be cleared as well.
    rows[3].BalanceByPeriod[-7] = Y(5);
    rows[4].YearOpening = Y(1);
    keys[2] = {"1100", 4};
    InitBalanceRows(rows, 3, keys);
    EXPECT_TRUE(rows[3].Account.KNAME.empty());
    EXPECT_TRUE(rows[3].HojoBreakdown.empty());
    EXPECT_EQ(rows[3].BalanceByPeriod[-7], Amount());
    EXPECT_EQ(rows[4].YearOpening, Y(1));  // beyond lastRow
    EXPECT_EQ(keys[2].key, kFillerKey);
    EXPECT_EQ(keys[2].row, 2);
    // 99 is past the five rows; the bound is clamped to the last index, so row 4 is cleared this
    // time.
    InitBalanceRows(rows, 99, keys);  // clamped, no overrun
    EXPECT_EQ(rows[4].YearOpening, Amount());
}

// ---------------------------------------------------------------------------
// Reading

TEST(TrialBalanceRead, TotalRowsTakeCaptionsSidesAndKeysOfTheirStatementKind) {
    TMemoryRecords totals({
        {{"ARRAYNUM", std::int64_t(5)}, {"KGROUP", "1390"}, {"PLUSNAME", "P5"}, {"KESSAN_USE", std::int64_t(1)},
         {"KESSAN_TEXT", "C5"}, {"KESKUBUN", std::int64_t(0)}},
        {{"ARRAYNUM", std::int64_t(6)}, {"KGROUP", "1580"}, {"PLUSNAME", "P6"}, {"KESSAN_USE", std::int64_t(1)},
         {"KESSAN_TEXT", "C6"}, {"KESKUBUN", std::int64_t(1)}},
        {{"ARRAYNUM", std::int64_t(19)}, {"KGROUP", "3280"}, {"PLUSNAME", "P19"}, {"KESSAN_USE", std::int64_t(1)},
         {"KESSAN_TEXT", "C19"}, {"KESKUBUN", std::int64_t(0)}},
        {{"ARRAYNUM", std::int64_t(20)}, {"KGROUP", "3310"}, {"PLUSNAME", "P20"}, {"KESSAN_USE", std::int64_t(0)},
         {"KESSAN_TEXT", "C20"}, {"KESKUBUN", std::int64_t(0)}},
        {{"ARRAYNUM", std::int64_t(28)}, {"KGROUP", "4800"}, {"PLUSNAME", "P28"}, {"KESKUBUN", std::int64_t(2)}},
        {{"ARRAYNUM", std::int64_t(3)}, {"KGROUP", "1280"}, {"PLUSNAME", "P3"}, {"KESKUBUN", std::int64_t(0)}},
        {{"ARRAYNUM", std::int64_t(35)}, {"KGROUP", "5880"}, {"PLUSNAME", "P35"}, {"KESKUBUN", std::int64_t(0)}},
        {{"ARRAYNUM", std::int64_t(51)}, {"KGROUP", "9999"}, {"PLUSNAME", "beyond"}},  // not a total row
    });
    TBalanceRows rows(60);
    TQSORT keys(60);
    InitBalanceRows(rows, 59, keys);
    // Statement kind 1, scope 10, without department totals.
    LoadTotalRows(rows, keys, 1, 10, false, totals);

    // Rows 5 and 19 carry the same flags, KESSAN_USE 1 and KESKUBUN 0, yet only row 5 brackets its
    // caption, so the brackets go by row as well as by flags.
    EXPECT_EQ(rows[5].Account.KNAME, Sjis("【") + "C5" + Sjis("】"));
    EXPECT_EQ(rows[6].Account.KNAME, Sjis("（") + "C6" + Sjis("）"));
    EXPECT_EQ(rows[19].Account.KNAME, "C19");
    EXPECT_EQ(rows[20].Account.KNAME, "P20");  // caption not in use
    // Total 35's caption is shown on row 29, the row that later copies r35's figures.
    EXPECT_EQ(rows[29].Account.KNAME, "P35");
    // ARRAYNUM 51 lies past the total rows and is ignored, leaving the first account row empty.
    EXPECT_TRUE(rows[51].Account.KNAME.empty());

    // A total row takes its KGROUP as both groups and, when shown, as its key.
    EXPECT_EQ(rows[5].Account.GROUPM1, "1390");
    EXPECT_EQ(rows[5].Account.GROUPM2, "1390");
    EXPECT_EQ(rows[5].Account.BSPL, "B");
    EXPECT_EQ(keys[5].key, "1390");
    EXPECT_EQ(keys[6].key, "1580");  // KESKUBUN = this statement kind
    // Another statement kind's total: no side, no key.
    EXPECT_EQ(rows[28].Account.BSPL, "");
    EXPECT_EQ(keys[28].key, kFillerKey);
    // Row 35, a cost-report total, is a profit-and-loss row.
    EXPECT_EQ(rows[35].Account.BSPL, "P");
    // Statement kind 1 hides rows 2-4.
    EXPECT_EQ(keys[3].key, kFillerKey);
    // A hidden row gets no groups either, not just a filler key.
    EXPECT_TRUE(rows[3].Account.GROUPM2.empty());

    // Scope 20 keeps the ordinary names; department totals hide rows 1-27, 42-45.
    totals = TMemoryRecords({{{"ARRAYNUM", std::int64_t(5)}, {"KGROUP", "1390"}, {"PLUSNAME", "P5"},
                              {"KESSAN_USE", std::int64_t(1)}, {"KESSAN_TEXT", "C5"}},
                             {{"ARRAYNUM", std::int64_t(43)}, {"KGROUP", "8280"}, {"PLUSNAME", "P43"}},
                             {{"ARRAYNUM", std::int64_t(30)}, {"KGROUP", "5400"}, {"PLUSNAME", "P30"}}});
    // The rows are cleared again so the second reading starts from filler keys.
    InitBalanceRows(rows, 59, keys);
    // Statement kind 2, scope 20, with department totals.
    LoadTotalRows(rows, keys, 2, 20, true, totals);
    // Scope 20 ignores KESSAN_TEXT and keeps PLUSNAME.
    EXPECT_EQ(rows[5].Account.KNAME, "P5");
    EXPECT_EQ(keys[5].key, kFillerKey);
    EXPECT_EQ(keys[43].key, kFillerKey);
    // Row 30 lies outside the hidden ranges and keeps its own group as key.
    EXPECT_EQ(keys[30].key, "5400");
}

TEST(TrialBalanceRead, AccountRowsCarryPeriodsBalancesAndSkipTheGrandTotal) {
    Table t({{.g1 = "1100", .g2 = "1110", .side = 1, .subrec = 3, .opening = 1000, .dr = {{1, 500}, {4, 40}},
              .cr = {{2, 200}}, .kcode = "C1"},
             {.g1 = "9900", .g2 = "9900", .kcode = "ALL"},
             {.g1 = "1100", .g2 = "1115", .side = 2, .subrec = 4, .opening = 50, .dr = {{3, 5}}, .cr = {{16, 30}},
              .kcode = "C2"}});
    // Three records but two account rows: the 9900 grand-total record is skipped.
    EXPECT_EQ(t.lastKey, 52);
    const TBALANCE& cash = t[51];
    EXPECT_EQ(cash.Account.KCODE, "C1");
    EXPECT_EQ(cash.Account.KNAME, "NC1");
    EXPECT_EQ(cash.SUBREC, 3);
    EXPECT_EQ(cash.YearOpening, Y(1000));
    EXPECT_EQ(cash.OpeningCopy, Y(1000));
    // Period 0 of the net movements holds the year opening.
    EXPECT_EQ(cash.NetByPeriod[0], Y(1000));
    EXPECT_EQ(cash.NetByPeriod[2], Y(-200));
    EXPECT_EQ(cash.NetByPeriod[4], Y(40));  // quarter closing
    // 1000 + 500 - 200 + 40 = 1340 by the end of period 4.
    EXPECT_EQ(cash.BalanceByPeriod[4], Y(1340));
    // No movements follow period 4, so every later balance carries 1340 to period 16.
    EXPECT_EQ(cash.BalanceByPeriod[16], Y(1340));
    // A credit-side row moves by credit minus debit.
    const TBALANCE& allowance = t[52];
    EXPECT_EQ(allowance.Account.KCODE, "C2");
    EXPECT_EQ(allowance.NetByPeriod[3], Y(-5));
    EXPECT_EQ(allowance.BalanceByPeriod[16], Y(75));  // 50 - 5 + 30
}

// The group correction depends on the code type and a MSTREC cutoff; the roll-up group and the
// line stay as read.
TEST(TrialBalanceRead, SoleProprietorGroupsFollowTheMasterRecord) {
    struct Case {
        int codeType;
        std::string group;
        int mstrec;
        std::string expected;
    };
    // Code type 1 switches at MSTREC 98: at or above, 4100 becomes 7100 and 6100 becomes 7200;
    // below, 7100 and 7200 go back to 4100 and 6100. Code type 2 switches 6100 at 64 but leaves
    // 4100 even at 99, code type 4 switches at 79, code type 3 keeps 4100 at 120.
    const Case cases[] = {
        {1, "4100", 98, "7100"}, {1, "4100", 97, "4100"}, {1, "6100", 98, "7200"}, {1, "7100", 97, "4100"},
        {1, "7200", 10, "6100"}, {1, "7100", 98, "7100"}, {2, "6100", 64, "7200"}, {2, "6100", 63, "6100"},
        {2, "7200", 63, "6100"}, {2, "4100", 99, "4100"}, {4, "4100", 79, "7100"}, {4, "4100", 78, "4100"},
        {4, "7200", 78, "6100"}, {3, "4100", 120, "4100"},
    };
    for (const Case& c : cases) {
        TBalanceFacts facts;
        facts.CodeType = c.codeType;
        Table t({{.g1 = c.group, .g2 = c.group + "x", .mstrec = c.mstrec, .subrec = 7}}, facts);
        SCOPED_TRACE(std::to_string(c.codeType) + " " + c.group + " " + std::to_string(c.mstrec));
        EXPECT_EQ(t[51].Account.GROUPM1, c.expected);
        EXPECT_EQ(t[51].Account.GROUPM2, c.group + "x");  // the roll-up group stays
        // The key is the corrected group followed by the two-digit line, so sorting follows the
        // corrected group.
        EXPECT_EQ(KeyOf(t, 51), c.expected + "07");
    }
    // Corporations keep their groups.
    TBalanceFacts corporation;
    // DataType 1, a corporation, skips the correction even at MSTREC 98.
    corporation.DataType = 1;
    Table t({{.g1 = "4100", .g2 = "4110", .mstrec = 98}}, corporation);
    EXPECT_EQ(t[51].Account.GROUPM1, "4100");
}

TEST(TrialBalanceRead, SettlementKeysWalkTheStatementInOrder) {
    TBalanceFacts facts;
    // Indices 3 to 6 are the cost-report captions; rows 31, 33 and 46 show G3, G5 and G6 in
    // brackets.
    facts.GenkaHword = {"", "", "", "G3", "G4", "G5", "G6"};
    Table t({{.g1 = "2100", .g2 = "3320", .side = 3, .subrec = 23, .kcode = "CAP"},
             {.g1 = "1100", .g2 = "1110", .subrec = 1, .kcode = "CASH"},
             {.g1 = "1100", .g2 = "1700", .subrec = 24, .kcode = "DRAW"},
             {.g1 = "5200", .g2 = "5210", .bspl = "P", .subrec = 2, .kcode = "PUR"}},
            facts);
    const auto walk = t.Walk();
    auto position = [&](int row) {
        for (std::size_t i = 0; i < walk.size(); ++i)
            if (walk[i].second == row) return int(i);
        return -1;
    };
    // Accounts by group and line; the shown totals between them.
    EXPECT_LT(position(5), position(52));   // "110/" before "110001"
    EXPECT_LT(position(52), position(53));  // "110001" before "110024"
    EXPECT_LT(position(53), position(9));   // "140-" after the current assets
    EXPECT_LT(position(9), position(6));    // "140-" before "140/"
    EXPECT_LT(position(51), position(21));  // "210023" before "332/"
    EXPECT_LT(position(54), position(31));  // "520002" before "551/"
    // In scope 10 totals 19 and 22 are shown on rows 18 and 21 under keys "322/" and "332/", with
    // their captions prefixed.
    EXPECT_EQ(KeyOf(t, 18), "322/");
    EXPECT_EQ(KeyOf(t, 21), "332/");
    EXPECT_EQ(t[18].Account.KNAME, Sjis("その他") + "T19");
    EXPECT_EQ(t[21].Account.KNAME, Sjis("その他") + "T22");
    // The shown rows keep their own total codes as groups: 3270 for row 18, 3330 for row 21, and
    // row 25 is 3680 on the balance-sheet side.
    EXPECT_EQ(t[18].Account.GROUPM2, "3270");
    EXPECT_EQ(t[21].Account.GROUPM1, "3330");
    EXPECT_EQ(t[25].Account.GROUPM2, "3680");
    EXPECT_EQ(t[25].Account.BSPL, "B");
    EXPECT_EQ(t[31].Account.KNAME, Sjis("【") + "G3" + Sjis("】"));
    EXPECT_EQ(t[46].Account.KNAME, Sjis("【") + "G6" + Sjis("】"));
    EXPECT_EQ(t[33].Account.KNAME, Sjis("【") + "G5" + Sjis("】"));
    // The row of each key is its own.
    for (const auto& [key, row] : walk) {
        if (row >= kFirstAccountRow) {
            EXPECT_EQ(key.substr(0, 4), t[row].Account.GROUPM1);
        }
    }
}

TEST(TrialBalanceRead, ScopesTwentyAndThirtyShowTheirOwnTotals) {
    TBalanceFacts facts;
    facts.TotalNames = {{"5580", "N5580"}, {"5680", "N5680"}, {"5688", "N5688"}, {"5780", "N5780"}};
    // Scope 20 takes the cost-report captions from TotalNames by code; other rows keep their
    // PLUSNAME.
    Table s20({}, facts, 20);
    EXPECT_EQ(s20[31].Account.KNAME, "N5580");
    EXPECT_EQ(s20[46].Account.KNAME, "N5688");
    EXPECT_EQ(s20[33].Account.KNAME, "N5780");
    EXPECT_EQ(s20[18].Account.KNAME, "T18");
    EXPECT_EQ(KeyOf(s20, 25), "3680");
    EXPECT_EQ(KeyOf(s20, 5), "1390");  // no statement key of scope 10

    // Scope 30 keys totals like scope 10 ("110/", "360/") but has no "322/" and keeps the plain
    // captions of rows 18 and 21.
    Table s30({}, facts, 30);
    EXPECT_EQ(KeyOf(s30, 5), "110/");
    EXPECT_EQ(KeyOf(s30, 18), "3270");  // no "322/"
    EXPECT_EQ(s30[18].Account.KNAME, "T18");
    EXPECT_EQ(s30[21].Account.KNAME, "T21");
    EXPECT_EQ(KeyOf(s30, 25), "360/");
    EXPECT_EQ(s30[25].Account.GROUPM2, "3680");
}

TEST(TrialBalanceRead, PreviousYearAndMidYearStartFillTheirPeriods) {
    std::map<int, long long> zanm;
    for (int i = 0; i <= 15; ++i) zanm[i] = 100 + i;  // ZANM15 = 115 at index -15 ... ZANM00 = 100 at 0
    TBalanceFacts facts;
    facts.KaisiNo = 7;  // bookkeeping starts in month 7: periods 1-8 lie before it
    std::map<int, long long> zanp;
    // ZANP01 to ZANP14 each move by their own period number, so the sums are easy to trace.
    for (int k = 1; k <= 14; ++k) zanp[k] = k;
    Table t({{.g1 = "1100", .g2 = "1110", .opening = 1000, .dr = {{9, 50}, {2, 7}}, .kishu0 = 2000, .zanp = zanp,
              .kishu1 = 900, .zanm = zanm}},
            facts, 30);
    const TBALANCE& r = t[51];
    // Previous-year period p lies at p - 16: ZANM15 sits at -15 and moves 115.
    EXPECT_EQ(r.NetByPeriod[-15], Y(115));
    // 900 + 115 = 1015 after the first previous-year period.
    EXPECT_EQ(r.BalanceByPeriod[-15], Y(1015));
    EXPECT_EQ(r.NetByPeriod[0], Y(100));
    // 900 + (115 + 114 + ... + 100) = 900 + 1720
    EXPECT_EQ(r.BalanceByPeriod[0], Y(2620));
    // KISHU0 becomes the start opening from which periods 1 to 8 run.
    EXPECT_EQ(r.StartOpening, Y(2000));
    EXPECT_EQ(r.NetByPeriod[1], Y(1));
    EXPECT_EQ(r.NetByPeriod[2], Y(2));  // ZANP02, not the journal's 7
    EXPECT_EQ(r.NetByPeriod[8], Y(8));
    // Period 9 is the first booked month, so the journal's debit 50 counts again.
    EXPECT_EQ(r.NetByPeriod[9], Y(50));  // from the journal again
    EXPECT_EQ(r.BalanceByPeriod[1], Y(2001));
    EXPECT_EQ(r.BalanceByPeriod[8], Y(2036));  // 2000 + 1 + ... + 8
    // Debits keep the journal's 7 in period 2 even though the net movement there comes from
    // ZANP02.
    EXPECT_EQ(r.DebitByPeriod[2], Y(7));
}

TEST(TrialBalanceRead, OtherSourcesKeyByTrialBalanceGroupAndHideTheCostTotals) {
    TBalanceFacts facts;
    // The A4 source with scope 0 keeps 4100 at MSTREC 98: no correction outside the settlement
    // source.
    Table a4({{.g1 = "4100", .g2 = "4110", .mstrec = 98, .subrec = 5}}, facts, 0, TBalanceSource::A4);
    EXPECT_EQ(a4[51].Account.GROUPM1, "4100");  // no master-record correction
    // Other sources key by GROUPM2 and the line: "4110" with "05".
    EXPECT_EQ(KeyOf(a4, 51), "411005");
    // Without GenkaUse the cost-report totals 29 and 35 lose their keys.
    EXPECT_EQ(KeyOf(a4, 29), std::string(kFillerKey));
    EXPECT_EQ(KeyOf(a4, 35), std::string(kFillerKey));  // no cost reports
    // Row 30 is keyed "5882" in these sources.
    EXPECT_EQ(KeyOf(a4, 30), "5882");
    facts.GenkaUse = 1;
    // GenkaUse 1 keeps total 35 under "5880".
    Table kept({}, facts, 0, TBalanceSource::A3);
    EXPECT_EQ(KeyOf(kept, 35), "5880");

    Table standard({{.g1 = "5300", .g2 = "5310", .kcode = "A", .usercode = "12"},
                    {.g1 = "1100", .g2 = "1110", .kcode = "B", .usercode = "123456"}},
                   {}, 0, TBalanceSource::Standard);
    // The Standard key ends in the user code padded to four characters, "12" giving "12  ".
    EXPECT_EQ(KeyOf(standard, 51), "588112  ");
    EXPECT_EQ(KeyOf(standard, 52), "11101234");
    EXPECT_EQ(standard[51].SUBREC, 0);  // the standard family has no lines
}

TEST(TrialBalanceRead, StandardSourceCollectsSubAccountBreakdowns) {
    Table t({{.g1 = "1100", .g2 = "1110", .dr = {{1, 100}}, .kcode = "A", .hojcnt = 2},
             {.g1 = "1100", .g2 = "1110", .dr = {{1, 30}}, .kcode = "A", .hcode = "S1"},
             {.g1 = "1100", .g2 = "1110", .dr = {{1, 70}}, .kcode = "A", .hcode = "S2"},
             {.g1 = "1100", .g2 = "1120", .dr = {{1, 5}}, .kcode = "B"}},
            {}, 0, TBalanceSource::Standard);
    // The two sub-account records take no rows: A at 51 and B at 52.
    EXPECT_EQ(t.lastKey, 52);
    ASSERT_EQ(t[51].HojoCount, 2);
    EXPECT_EQ(t[51].HojoBreakdown[1].HCODE, "S2");
    EXPECT_EQ(t[51].HojoBreakdown[1].BalanceByPeriod[16], Y(70));
    // The parent keeps its own debit of 100, the sum of the 30 and 70 of its breakdown.
    EXPECT_EQ(t[51].DebitByPeriod[1], Y(100));
    EXPECT_EQ(t[52].Account.KCODE, "B");

    t.Calc(16, 1, -1);
    EXPECT_EQ(t[51].HojoBreakdown[0].RangeClosing, Y(30));
    // Each sub-account is a share of its parent's closing: 30 / 100 = 30.0 %.
    EXPECT_EQ(t[51].HojoBreakdown[0].Ratio, Amount::FromUnits(300000));  // 30.0 %
    EXPECT_EQ(t[51].HojoBreakdown[1].Ratio, Amount::FromUnits(700000));
}

// 53 rows leave only rows 51 and 52 for accounts, one fewer than the three records.
TEST(TrialBalanceRead, MoreAccountsThanRowsFillTheTableAndFail) {
    TBalanceRows rows(53);
    TQSORT keys(53);
    TMemoryRecords totals = OrdinaryTotals();
    TMemoryRecords balances = Records({{.g1 = "1100", .g2 = "1110", .kcode = "A"},
                                       {.g1 = "1100", .g2 = "1110", .subrec = 2, .kcode = "B"},
                                       {.g1 = "1100", .g2 = "1110", .subrec = 3, .kcode = "C"}});
    EXPECT_THROW(BuildTrialBalance(rows, 52, keys, 1, TBalanceSource::Settlement, 10, {}, totals, balances),
                 ETableFull);
    // B is stored before C fails to fit, so what was read remains.
    EXPECT_EQ(rows[52].Account.KCODE, "B");
    // Sorted all the same: the two accounts in line order.
    std::vector<int> accountRows;
    // The keys are sorted even when the reading throws.
    for (const TQSortEntry& e : keys)
        if (e.row >= kFirstAccountRow) accountRows.push_back(e.row);
    EXPECT_EQ(accountRows, (std::vector<int>{51, 52}));
}

TEST(TrialBalanceRead, CorporationsSaveTheCarriedForwardProfit) {
    TBalanceFacts corporation;
    corporation.DataType = 1;
    Table t({{.g1 = "2100", .g2 = "3340", .side = 3, .cr = {{5, 80}, {16, 20}}}}, corporation);
    // CarriedProfitByPeriod is module state that a corporation's reading fills with the credits of
    // group 3340, 80 in period 5 and 20 in period 16.
    EXPECT_EQ(CarriedProfitByPeriod()[5], Y(80));
    EXPECT_EQ(CarriedProfitByPeriod()[16], Y(20));
    Table proprietor({{.g1 = "2100", .g2 = "3340", .side = 3, .cr = {{5, 80}}}});
    // The proprietor's reading clears that state, so the last reading decides it.
    EXPECT_EQ(CarriedProfitByPeriod()[5], Amount());
}

// The reading of the connected data set takes its facts from the data
// module's record: the cost-report captions without the blank padding of CHAR
// columns, whether it keeps cost reports and departments.
TEST(TrialBalanceRead, FactsOfTheDataModuleCarryItsCostReportAndDepartmentSettings) {
    // The facts are copied into f before the data module is destroyed, so they outlive it.
    dataset::CreateDataModule();
    dataset::TAccInfo& a = dataset::DM().AccInfo;
    a.DataType = 2;
    a.CodeType = 4;
    a.KaisiNo = 7;
    a.GenkaUse = 1;
    a.GenkaHword = {"", "", "", Sjis("材料費  "), Sjis("労務費"), "", Sjis("外注 加工 ")};
    a.Bumon = 1;
    a.TotalNames["5580"] = Sjis("原価");
    const TBalanceFacts f = BalanceFactsOfDataModule();
    dataset::DestroyDataModule();
    EXPECT_EQ(f.DataType, 2);
    EXPECT_EQ(f.CodeType, 4);
    EXPECT_EQ(f.KaisiNo, 7);
    EXPECT_EQ(f.GenkaUse, 1);
    // Trailing blanks are trimmed; the blank inside a caption stays.
    EXPECT_EQ(f.GenkaHword, (std::array<std::string, 7>{"", "", "", Sjis("材料費"), Sjis("労務費"), "",
                                                        Sjis("外注 加工")}));
    EXPECT_EQ(f.Bumon, 1);
    EXPECT_EQ(f.TotalNames.at("5580"), Sjis("原価"));
}

// The operator's KingakuPlus setting reaches the naming of the totals by sign
// through the data module's facts.
TEST(TrialBalanceRead, FactsOfTheDataModuleCarryTheOperatorsKingakuPlus) {
    const std::vector<Acc> profit = {{.g1 = "4100", .g2 = "4110", .side = 3, .bspl = "P", .cr = {{5, 100}}}};
    const TotalNameLookup names = [](const std::string& code) -> std::optional<TTotalRowName> {
        if (code == "5900") return TTotalRowName{Sjis("売上総利益"), Sjis("売上総損失"), 1};
        return std::nullopt;
    };
    for (int kingakuPlus : {1, 0}) {
        SCOPED_TRACE(kingakuPlus);
        dataset::CreateDataModule();
        // KingakuPlus is set on SysDef and must come out in the facts and from there in the name
        // of row 36.
        dataset::DM().SysDef.KingakuPlus = kingakuPlus;
        const TBalanceFacts f = BalanceFactsOfDataModule();
        dataset::DestroyDataModule();
        EXPECT_EQ(f.KingakuPlus, kingakuPlus);
        Table t(profit, f);
        t.Calc(16, 1, -1, f, names);
        EXPECT_EQ(t[36].Account.KNAME, Sjis("売上総利益") + (kingakuPlus == 1 ? Sjis("金額") : std::string()));
    }
}

// ---------------------------------------------------------------------------
// Calculation

TEST(TrialBalanceCalc, RollUpTargetsExcludeBoundsAndTheUnrolledCodes) {
    // Bounds of total rows (1120, 1390) and the codes 3330, 3350, 3380 and 5688 roll nowhere, nor
    // does any code outside 1001 to 8399 or an empty one.
    const std::pair<const char*, int> cases[] = {
        {"1001", 1}, {"1120", 0}, {"1121", 2}, {"1390", 0}, {"3300", 20}, {"3330", 0}, {"3350", 0},
        {"3380", 0}, {"3381", 23}, {"5687", 46}, {"5688", 0}, {"5810", 34}, {"5850", 36}, {"8399", 45},
        {"8400", 0}, {"0999", 0}, {"9000", 0}, {"", 0}};
    for (const auto& [code, total] : cases) EXPECT_EQ(RollUpTarget(code), total) << code;
}

TEST(TrialBalanceCalc, RoundRatioIsPercentHalfAwayFromZeroAndClamped) {
    // A ratio is a percent with one decimal, rounded half away from zero: 1 / 2000 is 0.05 % and
    // becomes 0.1 %, 1 / 2001 becomes 0; results clamp to 9999.0 % and -999.0 %.
    const std::tuple<long long, long long, long long> cases[] = {
        {1, 3, 333000},         {2, 3, 667000},          {1, 2000, 1000},  // 0.05 % -> 0.1 %
        {-1, 2000, -1000},      {1, 2001, 0},            {1, -4, -250000},
        {123456, 1000, 99990000},  // 12345.6 % -> 9999.0 %
        {-15, 1, -9990000},        // -1500 % -> -999.0 %
        {-9990, 1000, -9990000},   {99990, 1000, 99990000}};
    for (const auto& [value, reference, units] : cases)
        EXPECT_EQ(RoundRatio(Y(value), Y(reference)), Amount::FromUnits(units)) << value << "/" << reference;
    // A zero reference is refused rather than divided by.
    EXPECT_THROW(RoundRatio(Y(1), Amount()), std::invalid_argument);
}

// Figures beyond the range of amounts are refused naming the account, never
// wrapped round to a figure of the other sign.
TEST(TrialBalanceCalc, FiguresBeyondTheAmountRangeNameTheAccount) {
    // Twice this is 1,000 trillion yen, past the 922 trillion the message states.
    const long long half = 500'000'000'000'000;  // 500 trillion yen: fits, twice does not
    const auto message = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const core::AmountOverflow& e) {
            return std::string(e.what());
        }
        return std::string("no overflow");
    };
    // The year's running balance of one account.
    EXPECT_EQ(message([&] { Table t({{.g1 = "1100", .g2 = "1110", .dr = {{1, half}, {2, half}}, .kcode = "cash"}}); }),
              "「Ncash」の金額が扱える範囲（±922兆円）を超えました。");
    // Two accounts that fit, rolled into a total that does not: the account
    // that took it over is named.
    Table t({{.g1 = "1100", .g2 = "1110", .opening = half, .kcode = "cash"},
             {.g1 = "1100", .g2 = "1111", .opening = half, .kcode = "bank"}});
    EXPECT_EQ(message([&] { t.Calc(16, 1, -1); }), "「Nbank」の金額が扱える範囲（±922兆円）を超えました。");
    // Negative figures wrap as well as positive ones.
    EXPECT_THROW(Amount::FromYen(-half) - Amount::FromYen(half), core::AmountOverflow);
    EXPECT_THROW(-Amount::FromUnits(INT64_MIN), core::AmountOverflow);
    EXPECT_THROW(Amount::FromYen(INT64_MAX / 1000), core::AmountOverflow);
}

TEST(TrialBalanceCalc, SidesGiveEachRowItsNaturalClosing) {
    // Opening 100, debit 30, credit 10 on every side.
    Table t({{.g1 = "1100", .g2 = "1110", .side = 1, .opening = 100, .dr = {{1, 30}}, .cr = {{5, 10}}},
             {.g1 = "1100", .g2 = "1115", .side = 2, .opening = 100, .dr = {{1, 30}}, .cr = {{5, 10}}},
             {.g1 = "2100", .g2 = "2110", .side = 3, .opening = 100, .dr = {{1, 30}}, .cr = {{5, 10}}},
             {.g1 = "2100", .g2 = "2115", .side = 4, .opening = 100, .dr = {{1, 30}}, .cr = {{5, 10}}}});
    t.Calc(16, 1, -1);
    // Side 1 and 4 close at 100 + 30 - 10 = 120, sides 2 and 3 at 100 - 30 + 10 = 80.
    const long long closing[] = {120, 80, 80, 120};
    for (int i = 0; i < 4; ++i) {
        const TBALANCE& r = t[51 + i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(r.RangeOpening, Y(100));
        EXPECT_EQ(r.RangeDebit, Y(30));
        EXPECT_EQ(r.RangeCredit, Y(10));
        EXPECT_EQ(r.RangeClosing, Y(closing[i]));
        // For the whole year the range closing equals the period-16 balance.
        EXPECT_EQ(r.RangeClosing, r.BalanceByPeriod[16]);
    }
    // Contra rows are subtracted from their totals: r1 = 120 - 80, r12 = 80 - 120.
    EXPECT_EQ(t[1].RangeClosing, Y(40));
    // The openings cancel, 100 - 100, while the debits add to 60 instead of cancelling.
    EXPECT_EQ(t[1].RangeOpening, Y(0));
    EXPECT_EQ(t[1].RangeDebit, Y(60));
    EXPECT_EQ(t[1].RollupCount, 2);
    EXPECT_EQ(t[1].Account.TAISHAKU, 2);  // the side of the last row rolled in
    // Row 12 is side 3's 80 less side 4's 120.
    EXPECT_EQ(t[12].RangeClosing, Y(-40));
}

// A sole proprietor's year, every figure in yen (amounts by period):
//   cash 1110 (1): open 1000, Dr p1 500, Cr p2 310       -> 1190  row 1
//   allowance 1115 (2): open 50, Cr p16 30               -> 80    row 1, subtracted
//   inventory 1150 (1): open 300, Dr p16 100             -> 400   row 2
//   building 1400 (1): open 2000, Cr p16 100             -> 1900  row 6
//   drawings 1700 (1): Dr p5 600                         -> 600   row 8
//   payable 2110 (3): open 700, Cr p3 300, Dr p7 100     -> 900   row 12
//   contra 2150 (4): Dr p8 40                            -> 40    row 12, subtracted
//   loans 3290 (3): Cr p9 250                            -> 250   row 20
//   capital 3320 (3): open 2550                          -> 2550  row 21
//   sales 4110 (3): Cr p5 1000; purchases 5210 (1): Dr p6 400;
//   manufacturing 5590 (1): Dr p11 70; expenses 6110 (1): Dr p10 180.
// Debits and credits both come to 1990, so the balance sheet's result equals
// the profit: 1000 - (400 + 70) - 180 = 350.
std::vector<Acc> ProprietorYear() {
    return {{.g1 = "1100", .g2 = "1110", .opening = 1000, .dr = {{1, 500}}, .cr = {{2, 310}}, .kcode = "cash"},
            {.g1 = "1100", .g2 = "1115", .side = 2, .opening = 50, .cr = {{16, 30}}, .kcode = "allowance"},
            {.g1 = "1100", .g2 = "1150", .opening = 300, .dr = {{16, 100}}, .kcode = "inventory"},
            {.g1 = "1100", .g2 = "1400", .opening = 2000, .cr = {{16, 100}}, .kcode = "building"},
            {.g1 = "1100", .g2 = "1700", .subrec = 24, .dr = {{5, 600}}, .kcode = "drawings"},
            {.g1 = "2100", .g2 = "2110", .side = 3, .opening = 700, .dr = {{7, 100}}, .cr = {{3, 300}},
             .kcode = "payable"},
            {.g1 = "2100", .g2 = "2150", .side = 4, .dr = {{8, 40}}, .kcode = "contra"},
            {.g1 = "2100", .g2 = "3290", .side = 3, .subrec = 22, .cr = {{9, 250}}, .kcode = "loans"},
            {.g1 = "2100", .g2 = "3320", .side = 3, .subrec = 23, .opening = 2550, .kcode = "capital"},
            {.g1 = "4100", .g2 = "4110", .side = 3, .bspl = "P", .cr = {{5, 1000}}, .kcode = "sales"},
            {.g1 = "5200", .g2 = "5210", .bspl = "P", .dr = {{6, 400}}, .kcode = "purchases"},
            {.g1 = "5500", .g2 = "5590", .bspl = "P", .dr = {{11, 70}}, .kcode = "manufacturing"},
            {.g1 = "6100", .g2 = "6110", .bspl = "P", .dr = {{10, 180}}, .kcode = "expenses"}};
}

TEST(TrialBalanceCalc, TotalFormulasOfASoleProprietor) {
    Table t(ProprietorYear());
    t.Calc(16, 1, -1);
    struct Expected {
        int row;
        long long opening, closing;
    };
    // Row 23 balances the sheet: assets 4010 less liabilities 860 and capital section 2800 leaves
    // 350, the profit at rows 38, 41, 44 and 45.
    const Expected expected[] = {
        {1, 950, 1110},    // 1190 - 80
        {2, 1250, 1510},   // 400 + r1
        {5, 1250, 1510},   // r2 + r3 + r4
        {9, 2000, 2500},   // 1900 + 600
        {11, 3250, 4010},  // total assets
        {12, 700, 860},    // 900 - 40
        {15, 700, 860},
        {22, 2550, 2800},  // 250 + 2550
        {23, 0, 350},      // 4010 - (860 + 2800)
        {26, 2550, 3150},  // 2800 + 350
        {27, 3250, 4010},  // 860 + 3150
        {28, 0, 1000},
        {35, 0, 70},       // the cost report
        {30, 0, 470},      // 400 + 70
        {29, 0, 70},       // r35 copied
        {36, 0, 530},      // 1000 - 470
        {37, 0, 180},
        {38, 0, 350},
        {41, 0, 350},
        {44, 0, 350},
        {45, 0, 350},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(t[e.row].RangeOpening, Y(e.opening));
        EXPECT_EQ(t[e.row].RangeClosing, Y(e.closing));
    }
    // Difference rows: no debit, the change as credit.
    EXPECT_EQ(t[23].RangeDebit, Amount());
    EXPECT_EQ(t[23].RangeCredit, Y(350));
    EXPECT_EQ(t[36].RangeCredit, Y(530));
    // r11 debit: r5 (500 + 100) + r9 (600); credit: r5 (310 + 30) + r9 (100).
    EXPECT_EQ(t[11].RangeDebit, Y(1200));
    EXPECT_EQ(t[11].RangeCredit, Y(440));
    // Comparison of the whole year is the year opening (no previous year read).
    EXPECT_EQ(t[11].Comparison, Y(3250));
    EXPECT_EQ(t[23].Comparison, Amount());

    // Ratios: cash 1190 / 4010 = 29.68 %, allowance 80 / 4010 = 1.995 %,
    // payable 900 / 4010 = 22.44 %, purchases 400 / 1000, gross profit 530 / 1000.
    EXPECT_EQ(t[51].Ratio, Amount::FromUnits(297000));
    EXPECT_EQ(t[52].Ratio, Amount::FromUnits(20000));
    EXPECT_EQ(t[56].Ratio, Amount::FromUnits(224000));
    EXPECT_EQ(t[61].Ratio, Amount::FromUnits(400000));
    EXPECT_EQ(t[36].Ratio, Amount::FromUnits(530000));
    // The reference totals r11, r27 and r28 are each 100.0 % of themselves.
    for (int n : {11, 27, 28}) EXPECT_EQ(t[n].Ratio, Amount::FromUnits(1000000)) << n;
}

TEST(TrialBalanceCalc, ProfitCarriedForwardIsNotABalance) {
    Table t({{.g1 = "2100", .g2 = "3340", .side = 3, .opening = 500, .cr = {{3, 70}}, .kcode = "a"},
             {.g1 = "2100", .g2 = "3340", .side = 3, .opening = 800, .cr = {{3, 90}}, .kcode = "b"}});
    t.Calc(16, 1, -1);
    // Of two accounts in group 3340, row 51 keeps its balance of 500 + 70, while row 52 keeps only
    // its credit movement.
    EXPECT_EQ(t[51].RangeClosing, Y(570));  // only the last such row
    EXPECT_EQ(t[52].RangeOpening, Amount());
    EXPECT_EQ(t[52].RangeClosing, Amount());
    EXPECT_EQ(t[52].RangeCredit, Y(90));
}

TEST(TrialBalanceCalc, NamesFollowTheSignOfTheResult) {
    // Gross profit: sales 100 - purchases 300 = -200; the later rows the same.
    const std::vector<Acc> loss = {{.g1 = "4100", .g2 = "4110", .side = 3, .bspl = "P", .cr = {{5, 100}}},
                                   {.g1 = "5200", .g2 = "5210", .bspl = "P", .dr = {{6, 300}}}};
    const std::vector<Acc> profit = {{.g1 = "4100", .g2 = "4110", .side = 3, .bspl = "P", .cr = {{5, 100}}}};
    // Records each code asked for, to check which totals the naming looks up and in what order.
    std::vector<std::string> asked;
    const TotalNameLookup names = [&](const std::string& code) -> std::optional<TTotalRowName> {
        asked.push_back(code);
        // With a third field of 1 the name follows the sign and takes the suffix when KingakuPlus
        // is 1; with 0 the plus name stays whatever the sign, and no suffix is added.
        if (code == "5900") return TTotalRowName{"PLUS", "MINUS", 1};
        if (code == "6200") return TTotalRowName{"ALWAYS", "NEVER", 0};
        return std::nullopt;
    };
    struct Case {
        const std::vector<Acc>* accounts;
        int kingakuPlus;
        std::string row36;
    };
    const Case cases[] = {{&profit, 0, "PLUS"},
                          {&profit, 1, "PLUS" + Sjis("金額")},
                          {&loss, 0, "MINUS"},
                          {&loss, 1, "MINUS" + Sjis("金額")}};
    for (const Case& c : cases) {
        TBalanceFacts facts;
        facts.KingakuPlus = c.kingakuPlus;
        Table t(*c.accounts);
        asked.clear();
        t.Calc(16, 1, -1, facts, names);
        EXPECT_EQ(t[36].Account.KNAME, c.row36);
        EXPECT_EQ(t[38].Account.KNAME, "ALWAYS");
        EXPECT_EQ(t[41].Account.KNAME, "T41");  // no record: the name stays
        // Each calculation looks up the same five codes once, whatever the sign or KingakuPlus.
        EXPECT_EQ(asked, (std::vector<std::string>{"5900", "6200", "7300", "8290", "8400"}));
    }
}

TEST(TrialBalanceCalc, NoSalesLeavesEveryProfitAndLossRatioZero) {
    Table t({{.g1 = "1100", .g2 = "1110", .opening = 100},
             {.g1 = "6100", .g2 = "6110", .bspl = "P", .dr = {{3, 40}}}});
    t.Calc(16, 1, -1);
    EXPECT_EQ(t[51].Ratio, Amount::FromUnits(1000000));
    // r28 is zero, so profit-and-loss ratios are 0 instead of failing as RoundRatio would on a
    // zero reference.
    for (int n : {52, 36, 37, 45}) EXPECT_EQ(t[n].Ratio, Amount()) << n;
    EXPECT_EQ(t[28].Ratio, Amount::FromUnits(1000000));  // the reference total itself
}

// Ranges and presets on a balance-sheet row B and a profit-and-loss row P,
// both debit-side:
//   B: open 1000; Dr p1 10, p4 20, p5 30, p8 40, p9 50, p16 60; Cr p2 5
//   P: Dr p3 7, p4 3, p6 11, p8 2, p13 5
// with the previous year (scope 30): B opens at 900 and moves 1 in each
// period (balance at -12 = 904, -8 = 908, -4 = 912, 0 = 916); P moves 2 in
// each (balance at -12 = 8, -8 = 16, 0 = 32).
TEST(TrialBalanceCalc, PresetsSelectQuartersAndHalvesAndRestartProfitAndLoss) {
    std::map<int, long long> ones, twos;
    for (int i = 0; i <= 15; ++i) ones[i] = 1, twos[i] = 2;
    const std::vector<Acc> accounts = {
        {.g1 = "1100", .g2 = "1110", .opening = 1000,
         .dr = {{1, 10}, {4, 20}, {5, 30}, {8, 40}, {9, 50}, {16, 60}}, .cr = {{2, 5}}, .kishu1 = 900, .zanm = ones},
        {.g1 = "6100", .g2 = "6110", .bspl = "P", .dr = {{3, 7}, {4, 3}, {6, 11}, {8, 2}, {13, 5}}, .zanm = twos}};
    struct Case {
        int to, from, preset, excludeOpening;
        long long bOpen, bDebit, bCredit, bClose, bCompare;
        long long pOpen, pDebit, pClose, pCompare;
    };
    // Presets by previous-year period p - 16: Q1 is periods 1-4, B debit 10 + 20, credit 5, close
    // 1025, compared with the balance 904 at -12; Q2 is 5-8, B 30 + 40, P restarts at 0 with 11 +
    // 2; halves add 100 and 110; the plain range 5-8 carries P's opening 7 + 3 = 10.
    const Case cases[] = {
        {16, 1, -1, 0, 1000, 210, 5, 1205, 916, 0, 28, 28, 32},
        {16, 1, -1, 1, 0, 210, 5, 205, 916, 0, 28, 28, 32},   // without openings
        {0, 0, 1, 0, 1000, 30, 5, 1025, 904, 0, 10, 10, 8},   // Q1 with its closing period 4
        {0, 0, 2, 0, 1025, 70, 0, 1095, 908, 0, 13, 13, 8},   // P restarts; compare Net[-11..-8]
        {0, 0, 3, 0, 1095, 50, 0, 1145, 912, 0, 0, 0, 8},
        {0, 0, 4, 0, 1145, 60, 0, 1205, 916, 0, 5, 5, 8},
        {0, 0, 5, 0, 1000, 100, 5, 1095, 908, 0, 23, 23, 16},
        {0, 0, 6, 0, 1095, 110, 0, 1205, 916, 0, 5, 5, 16},
        {8, 5, 0, 0, 1025, 70, 0, 1095, 908, 10, 13, 23, 16},  // a plain range carries P on
        {8, 5, 7, 0, 1025, 70, 0, 1095, 908, 0, 13, 13, 8},    // preset 7 restarts P after period 1
        {16, 1, 7, 0, 1000, 210, 5, 1205, 916, 0, 28, 28, 32},
    };
    // A fresh table for each case, since a reading's figures serve one set of ranges from it.
    for (const Case& c : cases) {
        SCOPED_TRACE("preset " + std::to_string(c.preset) + " " + std::to_string(c.from) + "-" +
                     std::to_string(c.to) + " exclude " + std::to_string(c.excludeOpening));
        Table t(accounts, {}, 30);
        t.Calc(c.to, c.from, c.preset, {}, {}, c.excludeOpening);
        EXPECT_EQ(t[51].RangeOpening, Y(c.bOpen));
        EXPECT_EQ(t[51].RangeDebit, Y(c.bDebit));
        EXPECT_EQ(t[51].RangeCredit, Y(c.bCredit));
        EXPECT_EQ(t[51].RangeClosing, Y(c.bClose));
        EXPECT_EQ(t[51].Comparison, Y(c.bCompare));
        EXPECT_EQ(t[52].RangeOpening, Y(c.pOpen));
        EXPECT_EQ(t[52].RangeDebit, Y(c.pDebit));
        EXPECT_EQ(t[52].RangeClosing, Y(c.pClose));
        EXPECT_EQ(t[52].Comparison, Y(c.pCompare));
    }
}

TEST(TrialBalanceCalc, PresetSevenRestartsAfterAMidYearStart) {
    const std::vector<Acc> accounts = {{.g1 = "6100", .g2 = "6110", .bspl = "P", .dr = {{6, 11}, {9, 4}}}};
    TBalanceFacts facts;
    facts.KaisiNo = 7;
    // Bookkeeping from month 7: the profit-and-loss opening restarts only for
    // a range that starts after it.
    const std::tuple<int, int, long long> cases[] = {{9, 12, 0}, {7, 12, 11}};
    for (const auto& [from, to, opening] : cases) {
        Table t(accounts, facts, 0, TBalanceSource::A4);
        t.Calc(to, from, 7, facts);
        EXPECT_EQ(t[51].RangeOpening, Y(opening)) << from;
    }
}

TEST(TrialBalanceCalc, PeriodBelowOneOnlyWarns) {
    test::MessageRecorder recorder;
    Table t({{.g1 = "1100", .g2 = "1110", .opening = 10, .dr = {{1, 5}}}});
    // Period 0 gives an error message, yet the range is still computed: 10 + 5 = 15.
    t.Calc(16, 0, 0);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Error);
    EXPECT_NE(recorder.entries[0].text.find("期間番号は「1～16」です。 [0-16]"), std::string::npos);
    EXPECT_EQ(t[51].RangeClosing, Y(15));
    t.Calc(16, 0, 1);  // a preset replaces the range: no warning
    EXPECT_EQ(recorder.entries.size(), 1u);
}

// Bookkeeping starts in month 7 (KISHU0 = balance at the start):
//   cash 1110 (1) 1200, allowance 1115 (2) 50, drawings 1700 (1) 300
//   -> total assets r11 = 1200 - 50 + 300 = 1450
//   payable 2110 (3) 400 -> r15; loans 3100 (3) 200 and capital 3120 (3)
//   -> r16, the first part of the capital section
// The capital then opens at loans - drawings + capital + (r11 - (r15 + r16)):
// with a balanced opening (capital 850) that is 200 - 300 + 850 = 750, and
// without a booked capital the difference brings it to the same 750 (the
// assets less drawings and liabilities, 1150 - 400); drawings and loans open
// at 0.
TEST(TrialBalanceCalc, MidYearStartOpensTheBalanceSheetAtTheFirstBookedMonth) {
    TBalanceFacts facts;
    facts.KaisiNo = 7;
    // 600 also opens the capital at 750: 200 - 300 + 600 + (1450 - (400 + 800)).
    for (const long long bookedCapital : {850LL, 0LL, 600LL}) {
        SCOPED_TRACE(bookedCapital);
        const std::vector<Acc> accounts = {
            {.g1 = "1100", .g2 = "1110", .opening = 1000, .dr = {{9, 100}}, .kishu0 = 1200, .kcode = "cash"},
            {.g1 = "1100", .g2 = "1115", .side = 2, .kishu0 = 50, .kcode = "allowance"},
            {.g1 = "1100", .g2 = "1700", .subrec = 24, .kishu0 = 300, .kcode = "drawings"},
            {.g1 = "2100", .g2 = "2110", .side = 3, .kishu0 = 400, .kcode = "payable"},
            {.g1 = "2100", .g2 = "3100", .side = 3, .subrec = 22, .kishu0 = 200, .kcode = "loans"},
            {.g1 = "2100", .g2 = "3120", .side = 3, .subrec = 23, .kishu0 = bookedCapital, .kcode = "capital"},
            {.g1 = "4100", .g2 = "4110", .side = 3, .bspl = "P", .kishu0 = 999, .kcode = "sales"}};
        Table t(accounts, facts);
        t.Calc(16, 1, -1, facts);
        // The whole-year range opens at KISHU0's 1200, not KAISIZAN's 1000.
        EXPECT_EQ(t[51].RangeOpening, Y(1200));
        // The closing runs from KAISIZAN: 1000 + 100.
        EXPECT_EQ(t[51].RangeClosing, Y(1100));  // the closing stays the year's
        EXPECT_EQ(t[52].RangeOpening, Y(50));
        EXPECT_EQ(t[53].RangeOpening, Amount());  // drawings
        EXPECT_EQ(t[54].RangeOpening, Y(400));
        EXPECT_EQ(t[55].RangeOpening, Amount());  // loans
        EXPECT_EQ(t[56].RangeOpening, Y(750));
        // Sales carry KISHU0 999, but the start balances reach only the balance sheet.
        EXPECT_EQ(t[57].RangeOpening, Amount());  // profit and loss untouched
        EXPECT_EQ(t[11].RangeOpening, Y(1450));
        EXPECT_EQ(t[15].RangeOpening, Y(400));
        // r16 keeps loans plus booked capital as read, without the capital adjustment.
        EXPECT_EQ(t[16].RangeOpening, Y(200 + bookedCapital));
        EXPECT_EQ(t[27].RangeOpening, Amount());

        // Only the year's own range takes the start balances.
        Table q(accounts, facts);
        // Preset 0 over the same months takes KAISIZAN and no capital adjustment.
        q.Calc(16, 1, 0, facts);
        EXPECT_EQ(q[51].RangeOpening, Y(1000));
        EXPECT_EQ(q[56].RangeOpening, Amount());
    }
}

// The reference totals are 100.0 % of themselves, also when they are empty.
TEST(TrialBalanceCalc, ReferenceTotalsAreAHundredPercentEvenWhenEmpty) {
    Table t({{.g1 = "1100", .g2 = "1110", .opening = 10}});
    t.Calc(16, 1, -1);
    for (int n : {11, 27, 28}) {
        EXPECT_EQ(t[n].Ratio, Amount::FromUnits(1000000)) << n;
    }
    EXPECT_TRUE(t[28].RangeClosing.IsZero());
    // Cash is the only asset, so it is 100.0 % of r11.
    EXPECT_EQ(t[51].Ratio, Amount::FromUnits(1000000));  // cash is all the assets
}

TEST(TrialBalanceCalc, SecondRangeFromTheSameReadingResetsAccountFigures) {
    Table t({{.g1 = "1100", .g2 = "1110", .opening = 10, .dr = {{1, 5}, {9, 7}}}});
    t.Calc(16, 1, -1);
    // 10 + 5 + 7 = 22 for the whole year.
    EXPECT_EQ(t[51].RangeClosing, Y(22));
    // Q1 from the same reading gives debit 5 and closing 15: the second calculation starts from
    // the read figures, not from the first one's results.
    t.Calc(0, 0, 1);
    EXPECT_EQ(t[51].RangeDebit, Y(5));
    EXPECT_EQ(t[51].RangeClosing, Y(15));
}

// ---------------------------------------------------------------------------
// Reading from a database

class TrialBalanceDb : public testing::Test {
protected:
    void SetUp() override {
        // Error boxes write their files to the installation and log folders.
        savedInstall_ = Env().InstallDir;
        savedLog_ = Env().LogDir;
        Env().InstallDir = temp_.Path();
        Env().LogDir = temp_.Path();
        // The process id keeps parallel test processes from sharing one database file.
        params_.Database = (temp_ / ("tb-" + std::to_string(getpid()) + ".fdb")).string();
        params_.User = "TAVELO";
        // The embedded engine is part of the program: a database it cannot
        // create is a failure, never a skip that a run would not notice.
        try {
            db_.Create(params_);
        } catch (const std::exception& e) {
            FAIL() << "the embedded engine could not create the test database: " << e.what();
        }
    }
    void TearDown() override {
        try {
            // Dropping is attempted only when SetUp managed to create and attach.
            if (db_.Connected()) db_.DropDatabase();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // The folders are restored even when the drop fails, so later cases see the saved
        // environment.
        Env().InstallDir = savedInstall_;
        Env().LogDir = savedLog_;
    }

    // Each statement runs and commits in its own transaction, so a created table or procedure is
    // committed before the next statement uses it.
    void Run(const std::string& sql) {
        db::Transaction t(db_, db::Transaction::Kind::ReadCommitted);
        t.Start();
        db::Statement(t, sql).Execute();
        t.Commit();
    }

    // The tables and the settlement procedure the reading uses, in the
    // shapes the accounting database gives them. The basic settings are not
    // among them: the reading takes those from its facts.
    void CreateObjects() {
        Run("CREATE TABLE ACCTOTALNAME (KGROUP CHAR(4), ARRAYNUM INTEGER, PLUSNAME VARCHAR(40), "
            "MINUSNAME VARCHAR(40), MODIFY INTEGER, KESSAN_USE INTEGER, KESSAN_TEXT VARCHAR(40), KESKUBUN INTEGER)");
        std::string columns = "GROUPM1 CHAR(4), GROUPM2 CHAR(4), USERCODE VARCHAR(10), KCODE VARCHAR(10), "
                              "KNAME VARCHAR(40), BSPL CHAR(1), TAISHAKU INTEGER, HOJCNT INTEGER, MSTREC INTEGER, "
                              "SUBREC INTEGER, KAISIZAN NUMERIC(18,4)";
        std::vector<std::string> names = {"GROUPM1", "GROUPM2", "USERCODE", "KCODE", "KNAME",  "BSPL",
                                          "TAISHAKU", "HOJCNT", "MSTREC", "SUBREC", "KAISIZAN"};
        auto amount = [&](const std::string& name) {
            columns += ", " + name + " NUMERIC(18,4)";
            names.push_back(name);
        };
        char n[8];
        // The procedure returns KAR01-16, KAS01-16, KISHU1, ZANM00-15, KISHU0 and ZANP01-14 after
        // the account columns, with HCODE and HNAME last.
        for (int k = 1; k <= 16; ++k) std::snprintf(n, sizeof n, "KAR%02d", k), amount(n);
        for (int k = 1; k <= 16; ++k) std::snprintf(n, sizeof n, "KAS%02d", k), amount(n);
        amount("KISHU1");
        for (int k = 0; k <= 15; ++k) std::snprintf(n, sizeof n, "ZANM%02d", k), amount(n);
        amount("KISHU0");
        for (int k = 1; k <= 14; ++k) std::snprintf(n, sizeof n, "ZANP%02d", k), amount(n);
        columns += ", HCODE VARCHAR(10), HNAME VARCHAR(40)";
        names.push_back("HCODE");
        names.push_back("HNAME");
        // SEQ, TAX and ZENTAX exist only so the procedure can filter and order the rows.
        Run("CREATE TABLE BALROWS (SEQ INTEGER, TAX INTEGER, ZENTAX INTEGER, " + columns + ")");
        std::string list, into;
        for (const std::string& c : names) {
            list += (list.empty() ? "" : ",") + c;
            into += (into.empty() ? ":" : ",:") + c;
        }
        // The procedure returns the BALROWS rows whose TAX and ZENTAX equal its arguments, in SEQ
        // order, with all other columns as stored.
        Run("CREATE PROCEDURE SP_SISANHYO_KESSAN (TAX INTEGER, ZENTAX INTEGER) RETURNS (" + columns +
            ") AS BEGIN FOR SELECT " + list + " FROM BALROWS WHERE TAX=:TAX AND ZENTAX=:ZENTAX ORDER BY SEQ INTO " +
            into + " DO SUSPEND; END");

        db::Transaction t(db_, db::Transaction::Kind::ReadCommitted);
        t.Start();
        db::Statement total(t, "INSERT INTO ACCTOTALNAME VALUES (:KGROUP, :ARRAYNUM, :PLUS, :MINUS, :MODIFY, 0, '', 0)");
        // Total 36, "5900", is named by sign (MODIFY 1); total 28, "4800", keeps its name (MODIFY
        // 0).
        total.Set("KGROUP", "5900").Set("ARRAYNUM", 36).Set("PLUS", Sjis("売上総利益")).Set("MINUS", Sjis("売上総損失"));
        total.Set("MODIFY", 1).Execute();
        total.Set("KGROUP", "4800").Set("ARRAYNUM", 28).Set("PLUS", Sjis("売上合計")).Set("MINUS", "").Set("MODIFY", 0);
        total.Execute();
        // Only KAS05 and KAR06 carry amounts; every row has ZENTAX -1.
        db::Statement row(t, "INSERT INTO BALROWS (SEQ, TAX, ZENTAX, GROUPM1, GROUPM2, KCODE, KNAME, BSPL, TAISHAKU, "
                             "MSTREC, SUBREC, KAS05, KAR06) VALUES (:SEQ, :TAX, -1, :G1, :G2, :KCODE, :KNAME, 'P', "
                             ":SIDE, :MSTREC, :SUBREC, :CR, :DR)");
        auto add = [&](int seq, int tax, const char* g1, const char* g2, const char* kcode, int side, int mst,
                       int sub, long long cr, long long dr) {
            row.Set("SEQ", seq).Set("TAX", tax).Set("G1", g1).Set("G2", g2).Set("KCODE", kcode);
            row.Set("KNAME", Sjis("売上高①")).Set("SIDE", side).Set("MSTREC", mst).Set("SUBREC", sub);
            row.Set("CR", Y(cr)).Set("DR", Y(dr)).Execute();
        };
        add(1, 1, "4100", "4110", "S", 3, 5, 1, 100, 0);
        // The 9900 grand total sits between the accounts, which the reading must skip.
        add(2, 1, "9900", "9900", "ALL", 1, 0, 0, 100, 300);
        add(3, 1, "5200", "5210", "P", 1, 6, 2, 0, 300);
        add(4, 0, "4100", "4110", "INCL", 3, 5, 1, 110, 0);  // tax-included figures: another call
        t.Commit();
    }

    // A data set that keeps cost reports and no departments.
    static TBalanceFacts Facts() {
        TBalanceFacts facts;
        facts.GenkaUse = 1;
        facts.GenkaHword = {"", "", "", Sjis("製造原価"), "H4", "H5", "H6"};
        facts.Bumon = 0;
        return facts;
    }

    bool Read(TBalanceRows& rows, TQSORT& keys, int& lastKey, db::Transaction& snapshot) {
        const TTrialBalanceQuery query{.Source = TBalanceSource::Settlement, .Scope = 10, .StatementKind = 1,
                                       .TaxMode = 1, .ZenFlag = 0, .Apportion = 0, .DepartmentCode = "dummy",
                                       .FacilityCode = "dummy"};
        // TaxMode 1 selects the rows stored with TAX 1; the row with TAX 0 is never read.
        return ReadTrialBalanceOn(snapshot, Facts(), rows, kOrdinaryRowCount - 1, keys, query, lastKey);
    }

    test::TempDir temp_;
    db::Attachment db_;
    db::ConnectParams params_;
    std::filesystem::path savedInstall_, savedLog_;
};

TEST_F(TrialBalanceDb, ReadsTheSettlementProcedureAndNamesBySign) {
    CreateObjects();
    test::MessageRecorder recorder;
    // The reading runs in this snapshot transaction and ends it itself.
    db::Transaction snapshot(db_, db::Transaction::Kind::Concurrency);
    TBalanceRows rows(kOrdinaryRowCount);
    TQSORT keys(kOrdinaryRowCount);
    int lastKey = 0;
    ASSERT_TRUE(Read(rows, keys, lastKey, snapshot));
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_FALSE(snapshot.InTransaction());
    EXPECT_EQ(lastKey, 52);
    EXPECT_EQ(rows[51].Account.GROUPM1, "4100");  // CHAR padding gone
    EXPECT_EQ(rows[51].Account.KCODE, "S");        // the tax-excluded call
    EXPECT_EQ(rows[51].Account.KNAME, Sjis("売上高①"));
    EXPECT_EQ(rows[51].CreditByPeriod[5], Y(100));
    EXPECT_EQ(rows[52].Account.KCODE, "P");
    EXPECT_EQ(rows[36].Account.GROUPM2, "5900");
    EXPECT_EQ(rows[31].Account.KNAME, Sjis("【製造原価】"));
    std::vector<std::string> walked;
    for (const TQSortEntry& e : keys)
        if (e.key != kFillerKey && (e.row >= kFirstAccountRow || e.row == 28 || e.row == 36)) walked.push_back(e.key);
    // Row 28's shown key "410/" walks before the accounts and row 36's "5900" after them.
    EXPECT_EQ(walked, (std::vector<std::string>{"410/", "410001", "520002", "5900"}));

    db::Transaction data(db_, db::Transaction::Kind::ReadCommitted);
    data.Start();
    // The names by sign come from ACCTOTALNAME, read in a separate read-committed transaction.
    CalcBalanceFigures(rows, lastKey, 0, 16, 1, -1, TBalanceFacts{}, DbTotalNameLookup(data));
    data.Commit();
    // Sales 100 less purchases 300 gives -200, so row 36 takes the minus name.
    EXPECT_EQ(rows[36].RangeClosing, Y(-200));
    EXPECT_EQ(rows[36].Account.KNAME, Sjis("売上総損失"));
}

TEST_F(TrialBalanceDb, MissingProcedureRollsBackAndReports) {
    // The table lacks the other columns and no procedure exists, so the reading fails after the
    // totals.
    Run("CREATE TABLE ACCTOTALNAME (KGROUP CHAR(4), ARRAYNUM INTEGER, PLUSNAME VARCHAR(40), KESKUBUN INTEGER)");
    Run("INSERT INTO ACCTOTALNAME VALUES ('1900', 11, 'A', 0)");
    test::MessageRecorder recorder;
    db::Transaction snapshot(db_, db::Transaction::Kind::Concurrency);
    TBalanceRows rows(kOrdinaryRowCount);
    TQSORT keys(kOrdinaryRowCount);
    // Starting at -1 shows that the failed reading still set lastKey.
    int lastKey = -1;
    EXPECT_FALSE(Read(rows, keys, lastKey, snapshot));
    EXPECT_FALSE(snapshot.InTransaction());
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].type, platform::MsgType::Error);
    EXPECT_NE(recorder.entries[0].text.find("試算表読込"), std::string::npos);
    EXPECT_EQ(rows[11].Account.KNAME, "A");  // what was read before the error
    // The totals were loaded before the procedure call failed, so lastKey stops at the last total
    // row.
    EXPECT_EQ(lastKey, kLastTotalRow);
}

}  // namespace
}  // namespace zr::ledger
