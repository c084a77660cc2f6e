/*
 * Checks the settlement trial balance procedure against totals the test recomputes itself from the
 * journal table. A demo dataset is built once per suite, and its journal is summed by SumJournal
 * in both tax modes. Each procedure row is then compared per account and period, together with its
 * opening balance. A second test builds a small mid-year dataset from inline JSON and checks the
 * start-of-year and previous-year columns.
 */
#include <array>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "core/amount.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "support/embedded.h"
#include "support/temp_dir.h"

namespace zr::refdb {
namespace {

using core::Amount;
using nlohmann::json;

using test::Embedded;

// Arrays are indexed directly by period number, so 17 slots hold periods 0 to 16; the comparisons
// read periods 1 to 16.
struct Totals {
    std::array<Amount, 17> debit{}, credit{};
};

// The debit and credit totals per account and period summed here from the
// journal rows. Excluding tax, each side loses its tax, which goes to the
// output-tax account (sales-side codes 100-499) or the input-tax account
// (purchase codes 500-599) on the same side.
std::map<std::string, Totals> SumJournal(db::Transaction& tr, bool excludingTax) {
    // Both codes are found by account name. A name that is absent leaves its code empty, and its
    // tax is then summed under an empty key that no procedure row asks for.
    std::string outputTax, inputTax;
    db::Statement fixed(tr, "SELECT KNAME,KCODE FROM ACCDEF2");
    while (fixed.Fetch()) {
        std::string name = fixed.AsString("KNAME");
        if (name == platform::Sjis("仮受消費税")) outputTax = fixed.AsString("KCODE");
        if (name == platform::Sjis("仮払消費税")) inputTax = fixed.AsString("KCODE");
    }
    std::map<std::string, Totals> out;
    // Only rows with DELFLG 0 are summed, so deleted journal rows must not reach the procedure's
    // totals either.
    db::Statement rows(tr, "SELECT KCODE,TAISHAKU,KIKAN,KINGAKU,ZEIGAKU,TAXCODE FROM SIWAKE WHERE DELFLG=0");
    while (rows.Fetch()) {
        int period = int(rows.AsInt("KIKAN"));
        bool debit = rows.AsInt("TAISHAKU") == 1;
        Amount amount = rows.AsAmount("KINGAKU"), tax = rows.AsAmount("ZEIGAKU");
        int code = int(rows.AsInt("TAXCODE"));
        // Writes to the debit or credit array according to the row's side; operator[] starts an
        // unseen account at zero totals.
        auto add = [&](const std::string& account, Amount a) {
            (debit ? out[account].debit : out[account].credit)[period] += a;
        };
        // Example with excludingTax: amount 1100, tax 100, TAXCODE 150, debit. The account gets
        // 1000 and the output-tax account gets 100 on the debit side. With TAXCODE 520 the 100
        // goes to the input-tax account instead.
        if (excludingTax && !tax.IsZero()) {
            add(rows.AsString("KCODE"), amount - tax);
            // Tax codes outside 100 to 599 book only the net amount, and the tax goes to no
            // account.
            if (code >= 100 && code < 500) add(outputTax, tax);
            else if (code >= 500 && code < 600) add(inputTax, tax);
        } else {
            add(rows.AsString("KCODE"), amount);
        }
    }
    return out;
}

class TrialBalanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        std::vector<json> sets;
        for (const json& d : DemoDatasetDescriptions())
            if (d.value("record", 0) == 1) sets.push_back(d);  // the general business with manufacturing
        ASSERT_EQ(sets.size(), 1u);
        // Both objects are heap-held so that they outlive every test and are deleted only in
        // TearDownTestSuite.
        root_ = new BuiltRoot(BuildDataRoot(dir_->Path(), DemoSystemDescription(), sets));
    }
    static void TearDownTestSuite() {
        delete root_;
        delete dir_;
    }
    static test::TempDir* dir_;
    static BuiltRoot* root_;
};
test::TempDir* TrialBalanceTest::dir_ = nullptr;
BuiltRoot* TrialBalanceTest::root_ = nullptr;

TEST_F(TrialBalanceTest, SettlementBalanceAgreesWithTheJournalInBothTaxModes) {
    db::Attachment att;
    att.Connect(Embedded(root_->Datasets.at(0).Database));
    // A Concurrency (snapshot) transaction makes the journal sums and both procedure runs see the
    // same data.
    db::Transaction tr(att, db::Transaction::Kind::Concurrency);
    tr.Start();
    std::map<std::string, Amount> openings;
    db::Statement acc(tr, "SELECT KCODE,KAISIZAN FROM KAMOKUMST WHERE USE=1");
    while (acc.Fetch()) openings[acc.AsString("KCODE")] = acc.AsAmount("KAISIZAN");
    ASSERT_GT(openings.size(), 50u);

    // The tax mode is passed as 0 and then 1; SumJournal excludes tax only for 1.
    for (int tax : {0, 1}) {
        std::map<std::string, Totals> expected = SumJournal(tr, tax == 1);
        db::Statement q(tr, "SELECT * FROM SP_SISANHYO_KESSAN(:TAX, :ZENTAX)");
        q.Set("TAX", tax).Set("ZENTAX", -1);
        std::size_t rows = 0;
        Amount closingPeriods, taxAccounts;
        while (q.Fetch()) {
            ++rows;
            std::string code = q.AsString("KCODE");
            ASSERT_TRUE(openings.count(code)) << code;
            EXPECT_EQ(q.AsAmount("KAISIZAN"), openings[code]) << code;
            // For an account with no journal rows, operator[] yields zero totals, so all its
            // period columns must be zero.
            const Totals& t = expected[code];
            for (int k = 1; k <= 16; ++k) {
                char kar[8], kas[8];
                std::snprintf(kar, sizeof kar, "KAR%02d", k);
                std::snprintf(kas, sizeof kas, "KAS%02d", k);
                EXPECT_EQ(q.AsAmount(kar), t.debit[k]) << code << " " << kar << " tax " << tax;
                EXPECT_EQ(q.AsAmount(kas), t.credit[k]) << code << " " << kas << " tax " << tax;
                // Only periods 4, 8, 12 and 16 are added, so the total is positive only if some
                // closing-period debit exists.
                if (k % 4 == 0) closingPeriods += q.AsAmount(kar);
            }
            // The period-16 columns of accounts 117 and 207 must sum to zero when tax is included
            // and above zero when it is excluded.
            if (code == "117" || code == "207") taxAccounts += q.AsAmount("KAR16") + q.AsAmount("KAS16");
        }
        EXPECT_EQ(rows, openings.size()) << "one row per account in use";
        EXPECT_GT(closingPeriods, Amount()) << "the demo has quarter-closing and year-end entries";
        if (tax == 1) EXPECT_GT(taxAccounts, Amount()) << "tax reaches the tax accounts";
        else EXPECT_EQ(taxAccounts, Amount());
    }
}

// A business that starts in the seventh month: the balance at the start of
// the fiscal year, the stored movements of the periods before the first
// booked month, and the balance at that month which the booked periods
// continue from; later periods carry no stored movements.
TEST(TrialBalanceMidYearTest, StartColumnsComeFromTheStoredMovements) {
    test::TempDir dir;
    // The start is month 7, KAISINO 7. Account 101 lists nine stored movements before the start;
    // 401 lists all sixteen periods of the previous year.
    json d = json::parse(R"({
      "record": 3,
      "basic": {"DATATYPE": 2, "CODETYPE": 1, "SHOUGOU": "x", "KISHU": "2024-01-01", "KIMATU": "2024-12-31",
                "KAISI": "2024-07-01", "KAISINO": 7},
      "accounts": [
        {"code": "101", "group": "1100", "line": 1, "opening": 1000, "beforeStart": [10, 20, 30, 40, 50, 60, 70, 80, 90]},
        {"code": "223", "group": "2100", "line": 23, "opening": 1000},
        {"code": "401", "group": "4100", "line": 1, "previous": {"opening": 0, "periods": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]}}
      ],
      "journal": [{"date": "2024-07-10", "debit": "101", "credit": "401", "amount": 500}]
    })");
    // An empty system description is enough here, since only the dataset database is read.
    BuiltRoot root = BuildDataRoot(dir.Path(), json::object(), {d});
    db::Attachment att;
    att.Connect(Embedded(root.Datasets.at(0).Database));
    db::Transaction tr(att, db::Transaction::Kind::Concurrency);
    tr.Start();
    db::Statement q(tr, "SELECT * FROM SP_SISANHYO_KESSAN(0,-1) WHERE KCODE=:K");
    q.Set("K", "101");
    ASSERT_TRUE(q.Fetch());
    // Month 7 is period 9: the eight periods before it.
    EXPECT_EQ(q.AsAmount("KISHU0"), Amount::FromYen(1000));
    // This is the opening plus the first eight movements. The ninth listed value, 90, falls on the
    // booked period 9, so it is absent here and from ZANP09.
    EXPECT_EQ(q.AsAmount("KAISIZAN"), Amount::FromYen(1000 + 10 + 20 + 30 + 40 + 50 + 60 + 70 + 80));
    EXPECT_EQ(q.AsAmount("ZANP08"), Amount::FromYen(80));
    EXPECT_EQ(q.AsAmount("ZANP09"), Amount()) << "period 9 is booked";
    EXPECT_EQ(q.AsAmount("KAR09"), Amount::FromYen(500));
    // Ends the open result so the same statement can run again with the new K.
    q.Close();
    q.Set("K", "401");
    ASSERT_TRUE(q.Fetch());
    // The ZANM columns count back from 16: previous period k is ZANM(16−k), so period 1 is ZANM15
    // and period 16 is ZANM00.
    EXPECT_EQ(q.AsAmount("ZANM15"), Amount::FromYen(1)) << "previous year's period 1";
    EXPECT_EQ(q.AsAmount("ZANM00"), Amount::FromYen(16)) << "previous year's period 16";
}

}  // namespace
}  // namespace zr::refdb
