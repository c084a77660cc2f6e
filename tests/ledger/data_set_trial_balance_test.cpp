// The trial balance of whole data sets built by the reference-database
// builder, read through the data module as the statement store reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dataset/data_module.h"
#include "ledger/trial_balance.h"
#include "platform/codec.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"

namespace zr::ledger {
namespace {

using core::Amount;
using nlohmann::json;

Amount Y(long long yen) { return Amount::FromYen(yen); }

// The table of the connected data set after the statement store's reading
// and calculation (settlement statements of the whole year).
struct Reading {
    TBalanceRows rows;
    core::TQSORT keys;
    int lastKey = 0;
    bool ok = false;

    explicit Reading(TBalanceSource source = TBalanceSource::Settlement, int scope = 10, bool calculate = true) {
        const int count = GetBalanceRowCount();
        rows.assign(std::size_t(count), TBALANCE());
        keys.assign(std::size_t(count), core::TQSortEntry());
        const TTrialBalanceQuery query{.Source = source, .Scope = scope, .StatementKind = 1, .TaxMode = 0,
                                       .ZenFlag = 0, .Apportion = 0, .DepartmentCode = "dummy",
                                       .FacilityCode = "dummy"};
        ok = ReadTrialBalance(rows, count - 1, keys, query, lastKey);
        if (ok && calculate) Calculate();
    }
    void Calculate() {
        CalcTrialBalance(rows, lastKey, {.ExcludeOpening = 0, .ToPeriod = 16, .FromPeriod = 1, .Preset = -1});
    }
    const TBALANCE& operator[](int n) const { return rows[std::size_t(n)]; }
    const TBALANCE& Account(const std::string& kcode) const {
        for (int i = kFirstAccountRow; i <= lastKey; ++i)
            if (rows[std::size_t(i)].Account.KCODE == kcode) return rows[std::size_t(i)];
        throw std::runtime_error("no account " + kcode);
    }
};

// In a sole proprietor's chart every liability lies below "2800" and the
// capital section (the capital and the proprietor's loans) between "2800"
// and "3800"; the balancing row 23 then opens at 0 and closes at the year's
// income (row 44, before the blue-return deduction).
TEST(DataSetTrialBalance, EveryDemoChartKeepsTheCapitalSectionAndBalances) {
    test::DemoEnvironment demo;
    int checked = 0;
    for (const refdb::BuiltDataset& d : demo.Root().Datasets) {
        if (d.DataType != 2) continue;  // the blue-return statement is a sole proprietor's
        SCOPED_TRACE(d.Name);
        demo.Connect(d.Record);
        {
            db::Transaction& tr = dataset::DM().IBTransactionDAT;
            tr.Start();
            db::Statement q(tr, "SELECT KCODE,GROUPM2,SUBREC FROM KAMOKUMST WHERE GROUPM1='2100' AND SUBREC<24");
            int liabilities = 0, capital = 0;
            while (q.Fetch()) {
                const std::string tb = q.AsString("GROUPM2");
                const std::int64_t line = q.AsInt("SUBREC");
                if (line == 22 || line == 23) {
                    ++capital;
                    EXPECT_TRUE(tb > "2800" && tb < "3800") << q.AsString("KCODE") << " " << tb;
                } else {
                    ++liabilities;
                    EXPECT_LT(tb, "2800") << q.AsString("KCODE");
                }
            }
            q.Close();
            tr.Commit();
            EXPECT_GT(liabilities, 0);
            EXPECT_EQ(capital, 2);
        }
        const Reading t;
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t[23].RangeOpening, Amount());
        EXPECT_EQ(t[23].RangeClosing, t[44].RangeClosing);
        EXPECT_FALSE(t[44].RangeClosing.IsZero());
        EXPECT_EQ(t[11].RangeClosing, t[27].RangeClosing);
        demo.Disconnect();
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

// A mid-year start from April with cash 5,000, drawings 300, payables 1,200
// and the proprietor's loans 500 at the start: whether the opening sheet
// books its capital of 3,600 or none at all, the balance sheet opens with
// the capital at assets less liabilities (3,800) and drawings and loans at 0.
TEST(DataSetTrialBalance, AMidYearStartOpensTheCapitalAtAssetsLessLiabilities) {
    for (const bool capitalBooked : {true, false}) {
        SCOPED_TRACE(capitalBooked ? "balanced opening" : "no opening capital");
        json d = json::parse(R"({
          "record": 1,
          "basic": {"DATATYPE": 2, "CODETYPE": 1, "SHOUGOU": "x", "KISHU": "2024-01-01", "KIMATU": "2024-12-31",
                    "KAISI": "2024-04-01", "KAISINO": 4},
          "accounts": [
            {"code": "101", "group": "1100", "line": 1, "opening": 5000},
            {"code": "124", "group": "1100", "line": 24, "opening": 300},
            {"code": "202", "group": "2100", "line": 2, "opening": 1200},
            {"code": "222", "group": "2100", "line": 22, "opening": 500},
            {"code": "223", "group": "2100", "line": 23, "opening": 3600}
          ]
        })");
        if (!capitalBooked) {
            d["accounts"][4]["opening"] = 0;
            d["unbalancedOpening"] = true;
        }
        test::DemoEnvironment env(std::vector<json>{d});
        env.Connect(1);
        const Reading t;
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.Account("223").RangeOpening, Y(3800));
        EXPECT_EQ(t.Account("124").RangeOpening, Amount());
        EXPECT_EQ(t.Account("222").RangeOpening, Amount());
        EXPECT_EQ(t.Account("101").RangeOpening, Y(5000));
        EXPECT_EQ(t[11].RangeOpening, Y(5300));
    }
}

// A data set with facility codes (a medical corporation) has a trial balance
// of its own layout; the reading refuses it instead of reading it in the
// ordinary one, and the layout follows the connected data set.
TEST(DataSetTrialBalance, ADataSetWithFacilityCodesIsRefused) {
    test::DemoEnvironment demo;
    demo.Connect(1);
    test::MessageRecorder messages;
    dataset::DM().AccInfo.FacilityManaged = true;
    const Reading refused;
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(FacilityLayoutActive());
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_NE(messages.entries[0].text.find(kFacilityLayoutMissing), std::string::npos) << messages.entries[0].text;

    dataset::DM().AccInfo.FacilityManaged = false;
    const Reading read;
    EXPECT_TRUE(read.ok);
    EXPECT_FALSE(FacilityLayoutActive());
    EXPECT_EQ(messages.entries.size(), 1u);
}

// The A4 form prints one line per form line (EXTERA4): a caption that is the
// name of the one account in use on its line is cleared, whether other,
// unused accounts point to the line or not; a line with two accounts in use
// keeps its caption.
TEST(DataSetTrialBalance, TheA4ReadingClearsTheCaptionsOfLinesWithOneAccountInUse) {
    json d = json::parse(R"({
      "record": 1,
      "basic": {"DATATYPE": 2, "CODETYPE": 1, "SHOUGOU": "x", "KISHU": "2024-01-01", "KIMATU": "2024-12-31"},
      "accounts": [
        {"code": "101", "group": "1100", "line": 1, "opening": 5000},
        {"code": "202", "group": "2100", "line": 2, "opening": 1200},
        {"code": "222", "group": "2100", "line": 22},
        {"code": "223", "group": "2100", "line": 23, "opening": 3800},
        {"code": "124", "group": "1100", "line": 24}
      ]
    })");
    test::DemoEnvironment env(std::vector<json>{d});
    env.Connect(1);
    db::Transaction& tr = dataset::DM().IBTransactionDAT;
    struct Line {
        int rec;
        const char* caption;
        const char* after;
    } lines[] = {
        {5, "現金", ""},          // 101 alone on its line
        {6, "買掛金", ""},        // 202 in use, 222 on the same line unused
        {7, "元入金", "元入金"},  // 223 and 124 both in use
        {8, "見出し", "見出し"},  // no account on the line
    };
    tr.Start();
    for (const auto& [kcode, line, use] :
         {std::tuple{"101", 5, 1}, {"202", 6, 1}, {"222", 6, 0}, {"223", 7, 1}, {"124", 7, 1}})
        db::Statement(tr, "UPDATE KAMOKUMST SET EXT1_A4=:LINE,USE=:USE WHERE KCODE=:KCODE")
            .Set("LINE", line)
            .Set("USE", use)
            .Set("KCODE", kcode)
            .Execute();
    for (const Line& l : lines)
        db::Statement(tr, "UPDATE OR INSERT INTO EXTERA4 (REC,KNAME1) VALUES (:REC,:KNAME1) MATCHING (REC)")
            .Set("REC", l.rec)
            .Set("KNAME1", platform::Sjis(l.caption))
            .Execute();
    tr.Commit();

    const Reading t(TBalanceSource::A4, 0, false);
    ASSERT_TRUE(t.ok);

    tr.Start();
    for (const Line& l : lines) {
        db::Statement q(tr, "SELECT KNAME1 FROM EXTERA4 WHERE REC=:REC");
        q.Set("REC", l.rec);
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsString("KNAME1"), platform::Sjis(l.after)) << l.rec;
    }
    tr.Commit();
}

// The names chosen by sign are read in the data set's transaction; whatever
// ends that step, the transaction it started is rolled back and the error
// passed on.
TEST(DataSetTrialBalance, AFailedNamingStepRollsItsTransactionBack) {
    test::DemoEnvironment demo;
    demo.Connect(1);
    db::Transaction& tr = dataset::DM().IBTransactionDAT;
    // A naming flag that is not a number fails the step outside the database.
    tr.Start();
    db::Statement(tr, "ALTER TABLE ACCTOTALNAME ALTER COLUMN MODIFY TYPE VARCHAR(10)").Execute();
    tr.Commit();
    tr.Start();
    db::Statement(tr, "UPDATE ACCTOTALNAME SET MODIFY='x'").Execute();
    tr.Commit();

    Reading t(TBalanceSource::Settlement, 10, false);
    ASSERT_TRUE(t.ok);
    EXPECT_THROW(t.Calculate(), std::invalid_argument);
    EXPECT_FALSE(tr.InTransaction());
}

}  // namespace
}  // namespace zr::ledger
