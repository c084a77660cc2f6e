// The general-business statement store: the rules of the statement on
// hand-made records, and the whole load against the demo data set of a
// metal workshop (general business with manufacturing, record 1), whose
// expected figures are worked out from its description
// (refdb/demo/01_general_manufacturing.json).
#include "statements/ippan_kessansyo_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <thread>

#include "db/firebird.h"
#include "dataset/acc_registry.h"
#include "dataset/data_module.h"
#include "ledger/settlement_prefetch.h"
#include "ledger/trial_balance.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "support/message_recorder.h"
#include "support/statement_fixture.h"

namespace zr::statements {
namespace {

using dataset::DM;
using test::Exec;
using test::ItemRec;

Amount Yen(std::int64_t y) { return Amount::FromYen(y); }

// Rules without a database

TEST(SignRules, OrdinaryNegatesContraSidesAndContraNegatesTheOthers) {
    const Amount a = Yen(1000);
    struct Case {
        int side;
        Amount ordinary, contra;
    } cases[] = {{1, a, -a}, {2, -a, a}, {3, a, -a}, {4, -a, a}, {0, a, a}};
    for (const Case& c : cases) {
        EXPECT_EQ(OrdinarySign(c.side, a), c.ordinary) << c.side;
        EXPECT_EQ(ContraSign(c.side, a), c.contra) << c.side;
    }
}

TEST(MonthFigures, QuarterClosingPeriodsJoinTheQuartersLastMonth) {
    ledger::TBALANCE row;
    row.Account.TAISHAKU = 3;
    for (int p = 1; p <= 16; ++p) row.NetByPeriod[p] = Yen(100 * p);
    auto m = MonthFigures(row);
    const std::int64_t expected[12] = {100, 200, 300 + 400, 500, 600, 700 + 800, 900, 1000, 1100 + 1200,
                                       1300, 1400, 1500 + 1600};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[std::size_t(i)], Yen(expected[i])) << "month " << i + 1;

    row.Account.TAISHAKU = 2;  // a contra row turns every month round
    EXPECT_EQ(MonthFigures(row)[11], Yen(-3100));
}

// CalcTotals runs on the public record, so a statement can be set up by hand.
class IppanTotals : public testing::Test {
protected:
    static void SetUpTestSuite() { dataset::CreateDataModule(); }
    static void TearDownTestSuite() { dataset::DestroyDataModule(); }
    TIppanKessansyoIO store;
};

TEST_F(IppanTotals, CollectiveBadDebtLimitRoundsByTheStatementsMode) {
    struct Case {
        int gyoushu, hasuu;
        std::int64_t entered, limit;
    } cases[] = {
        {0, 0, 0, 67901},       // 1,234,567 × 5.5 % = 67,901.185: truncated
        {0, 1, 0, 67901},       // half away from zero
        {0, 2, 0, 67902},       // any fraction rounds up
        {1, 0, 0, 40740},       // 3.3 %: 40,740.711
        {1, 1, 0, 40741},
        {1, 2, 0, 40741},
        {2, 0, 55555, 55555},   // another classification keeps the entered limit
    };
    for (const Case& c : cases) {
        store.Rec = TKojinKessansyoRec();
        TKasidaoreRec& k = store.Rec.Kasidaore;
        k.GYOUSHUKUBUN = c.gyoushu;
        k.HASUU = c.hasuu;
        k.KURIIRE1 = Yen(10000);
        k.KURIIRE2 = Yen(1234567);
        k.KURIIRE3 = Yen(c.entered);
        k.KURIIRE4 = Yen(30000);
        store.CalcTotals(1);
        EXPECT_EQ(k.KURIIRE3, Yen(c.limit)) << c.gyoushu << "/" << c.hasuu;
        EXPECT_EQ(k.KURIIRE5, Yen(40000));
    }
}

TEST_F(IppanTotals, SpecialDeductionIsWhatIsLeftOfTheLimitButNeverMoreThanTheIncome) {
    struct Case {
        int kubun;
        std::int64_t koujo6, income, deduction;
    } cases[] = {
        {0, 200000, 1000000, 450000}, {0, 200000, 300000, 300000}, {0, 200000, -50000, 0},
        {0, 700000, 1000000, 0},      {1, 150000, 1000000, 0},     {1, 30000, 1000000, 70000},
        {1, 0, 40000, 40000},
    };
    for (const Case& c : cases) {
        store.Rec = TKojinKessansyoRec();
        store.Rec.Koujo.KOUJOKUBUN = c.kubun;
        store.Rec.Koujo.KOUJO6 = Yen(c.koujo6);
        store.Rec.Tukibetu[1].Uriage = Yen(c.income);  // sales with no costs: line 43 = income
        store.CalcTotals(1);
        const auto& P = store.Rec.Soneki;
        ASSERT_EQ(P[43].Kingaku, Yen(c.income));
        EXPECT_EQ(P[44].Kingaku, Yen(c.deduction)) << c.kubun << " " << c.koujo6 << " " << c.income;
        EXPECT_EQ(P[45].Kingaku, Yen(c.income - c.deduction));
        EXPECT_EQ(store.Rec.Koujo.Base, Yen(c.income < 0 ? 0 : c.income));
        EXPECT_EQ(c.kubun == 0 ? store.Rec.Koujo.Koujo650 : store.Rec.Koujo.Koujo100, Yen(c.deduction));
        EXPECT_EQ(store.Rec.Fusai[24].Kimatu, Yen(c.income));
    }
    // Any other kind keeps the amount the accounts gave line 44.
    store.Rec = TKojinKessansyoRec();
    store.Rec.Koujo.KOUJOKUBUN = 2;
    store.Rec.Tukibetu[1].Uriage = Yen(1000000);
    store.Rec.Soneki[44].Kingaku = Yen(123456);
    store.CalcTotals(1);
    EXPECT_EQ(store.Rec.Soneki[44].Kingaku, Yen(123456));
    EXPECT_EQ(store.Rec.Soneki[45].Kingaku, Yen(1000000 - 123456));
}

TEST_F(IppanTotals, RawMaterialPurchasesGiveWayToTheCostOfGoodsManufactured) {
    for (int genkaUse : {1, 0}) {
        store.Rec = TKojinKessansyoRec();
        TKojinKessansyoRec& R = store.Rec;
        R.Tukibetu[2].Siire = Yen(500 + 100);  // goods and raw materials, as the walk adds them
        R.Seizou[2].Kingaku = Yen(100);        // raw-material purchases
        R.Seizou[6].Kingaku = Yen(200);        // labour: cost of goods manufactured 300
        store.CalcTotals(genkaUse);
        EXPECT_EQ(R.Tukibetu[15].Siire, Yen(600));
        EXPECT_EQ(R.Soneki[3].Kingaku, Yen(800)) << genkaUse;
        EXPECT_EQ(R.Seizou[26].Kingaku, Yen(genkaUse ? 300 : 0));
    }
}

TEST_F(IppanTotals, SalaryTotalsIncludeTheFurtherEmployees) {
    TKojinKessansyoRec& R = store.Rec;
    R.Kyuyo[1].KYUUYO = Yen(1000);
    R.Kyuyo[1].SHOUYO = Yen(200);
    R.Kyuyo[1].TUKISUU = 12;
    R.Kyuyo[6].SIMEI = "3";
    R.Kyuyo[6].KYUUYO = Yen(5000);
    R.Kyuyo[6].TUKISUU = 24;
    R.Senjyusya[2].KYUUYO = Yen(700);
    R.Senjyusya[2].SHOUYO = Yen(70);
    store.CalcTotals(1);
    EXPECT_EQ(R.Kyuyo[1].GOUKEI, Yen(1200));
    EXPECT_EQ(R.Kyuyo[7].GOUKEI, Yen(6200));
    EXPECT_EQ(R.Kyuyo[7].TUKISUU, 36);
    EXPECT_EQ(R.Senjyusya[6].GOUKEI, Yen(770));
}

// The demo data set

constexpr std::int64_t kSales[12] = {2420000, 2310000, 2750000, 2640000, 2860000, 2970000,
                                     3080000, 2750000, 2640000, 2860000, 3190000, 3520000};
constexpr std::int64_t kGoods[12] = {880000, 825000, 990000, 935000, 1045000, 1078000,
                                     1100000, 990000, 935000, 1023000, 1155000, 1320000};
constexpr std::int64_t kRaw[12] = {330000, 308000, 352000, 330000, 363000, 374000,
                                   385000, 352000, 330000, 363000, 396000, 440000};
constexpr std::int64_t kUtilities[12] = {28600, 30800, 26400, 22000, 19800, 24200,
                                         29700, 31900, 25300, 20900, 23100, 27500};
constexpr std::int64_t kOutsourcing[12] = {165000, 154000, 176000, 165000, 181500, 187000,
                                           192500, 176000, 165000, 181500, 198000, 220000};
constexpr std::int64_t kPower[12] = {66000, 70400, 61600, 55000, 52800, 63800,
                                     77000, 79200, 66000, 57200, 59400, 68200};
std::int64_t Sum(const std::int64_t (&v)[12]) { return std::accumulate(std::begin(v), std::end(v), std::int64_t(0)); }

class DemoStatement : public testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = new test::StatementFixture(refdb::DemoSystemDescription(), refdb::DemoDatasetDescriptions());
    }
    static void TearDownTestSuite() {
        delete fixture_;
        fixture_ = nullptr;
    }

    // Every test starts from the workshop's data set as described.
    void SetUp() override { fixture_->Connect(1); }
    // A reading ahead left by a test that failed half way must not keep the
    // file open for the next copy.
    void TearDown() override {
        prefetch_.Stop();
        fixture_->Disconnect();
    }

    const ledger::TBALANCE* Account(const TIppanKessansyoIO& s, const std::string& kcode) {
        for (const auto& row : s.Balances)
            if (row.Account.KCODE == kcode) return &row;
        return nullptr;
    }

    static inline test::StatementFixture* fixture_ = nullptr;
    test::MessageRecorder messages_;
    ledger::TSettlementPrefetch prefetch_;
};

TEST_F(DemoStatement, AutomaticModeTakesTheFiguresFromTheYearsBalances) {
    TIppanKessansyoIO s;
    s.SetTransaction(DM().IBTransactionDAT);
    s.TaxKbn = 0;
    s.Load(0);
    EXPECT_TRUE(messages_.entries.empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    const TKojinKessansyoRec& R = s.Rec;

    // Header.
    EXPECT_EQ(R.Tegaki, 0);
    EXPECT_EQ(R.HizukeSet, 1);
    EXPECT_EQ(R.Hizuke, Date(2025, 3, 10));
    EXPECT_EQ(R.Kishu, Date(2024, 1, 1));
    EXPECT_EQ(R.FiscalEnd, Date(2024, 12, 31));
    EXPECT_EQ(R.AO_KANYU, platform::Sjis("蒲田青色申告会"));
    EXPECT_EQ(R.SHOUGOU, platform::Sjis("山田製作所"));
    EXPECT_EQ(R.ZEIRISI_SIMEI1, platform::Sjis("デモ会計事務所"));

    // Monthly sales and purchases; raw materials count among the purchases.
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(R.Tukibetu[m].Uriage, Yen(kSales[m - 1])) << m;
        EXPECT_EQ(R.Tukibetu[m].Siire, Yen(kGoods[m - 1] + kRaw[m - 1])) << m;
    }
    EXPECT_EQ(R.Tukibetu[13].Uriage, Yen(36000));
    EXPECT_EQ(R.Tukibetu[14].Uriage, Yen(15000));
    EXPECT_EQ(R.Tukibetu[15].Uriage, Yen(Sum(kSales) + 36000 + 15000));
    EXPECT_EQ(R.Soneki[1].Kingaku, R.Tukibetu[15].Uriage);

    // The quarter closing of March (accrued utilities, reversed in April)
    // lands in month 3 of the utilities account.
    const ledger::TBALANCE* utilities = Account(s, "603");
    ASSERT_NE(utilities, nullptr);
    auto months = MonthFigures(*utilities);
    EXPECT_EQ(months[2], Yen(26400 + 21000));
    EXPECT_EQ(months[3], Yen(22000 - 21000));

    // Profit and loss; closing inventory takes the contra sign.
    EXPECT_EQ(R.Soneki[2].Kingaku, Yen(600000));
    EXPECT_EQ(R.Soneki[5].Kingaku, Yen(720000));
    EXPECT_EQ(R.Soneki[8].Kingaku, Yen(48000 * 3));
    EXPECT_EQ(R.Soneki[10].Kingaku, Yen(Sum(kUtilities)));
    EXPECT_EQ(R.Soneki[13].Kingaku, Yen(132000));
    EXPECT_EQ(R.Soneki[34].Kingaku, Yen(82500));
    EXPECT_EQ(R.Soneki[38].Kingaku, Yen(150000 * 12));
    EXPECT_EQ(R.Soneki[39].Kingaku, Yen(193600));
    EXPECT_EQ(R.Soneki[10].Rec, ItemRec("6100", 3));
    EXPECT_GT(R.Soneki[10].Rec, 0);

    // Cost of manufacturing.
    EXPECT_EQ(R.Seizou[1].Kingaku, Yen(50000));
    EXPECT_EQ(R.Seizou[2].Kingaku, Yen(Sum(kRaw)));
    EXPECT_EQ(R.Seizou[4].Kingaku, Yen(65000));
    EXPECT_EQ(R.Seizou[6].Kingaku, Yen(350000 * 12));
    EXPECT_EQ(R.Seizou[7].Kingaku, Yen(Sum(kOutsourcing)));
    EXPECT_EQ(R.Seizou[8].Kingaku, Yen(Sum(kPower)));
    EXPECT_EQ(R.Seizou[11].Kingaku, Yen(840000));
    EXPECT_EQ(R.Seizou[23].Kingaku, Yen(30000));
    EXPECT_EQ(R.Seizou[25].Kingaku, Yen(42000));
    const std::int64_t manufactured = 50000 + Sum(kRaw) - 65000 + 350000 * 12 + Sum(kOutsourcing) + Sum(kPower) +
                                      840000 + 30000 - 42000;
    EXPECT_EQ(R.Seizou[26].Kingaku, Yen(manufactured));
    EXPECT_EQ(R.Soneki[3].Kingaku, Yen(Sum(kGoods) + manufactured));

    // Balance sheet.
    const std::int64_t cash = 350000 + 100000 * 12 - (18700 + 12800 + 9900) * 12 - 33000 - 27500 - 8800;
    EXPECT_EQ(R.Sisan[1].Kishu, Yen(350000));
    EXPECT_EQ(R.Sisan[1].Kimatu, Yen(cash));
    EXPECT_EQ(R.Sisan[24].Kishu, Yen(0));  // drawings start from zero
    EXPECT_EQ(R.Sisan[24].Kimatu, Yen(200000 * 12 + 66800 + 36000));
    EXPECT_EQ(R.Fusai[14].Kishu, Yen(82500));
    EXPECT_EQ(R.Fusai[14].Kimatu, Yen(193600));
    EXPECT_EQ(R.Fusai[23].Kishu, Yen(19189150));
    EXPECT_EQ(R.Fusai[24].Kimatu, R.Soneki[43].Kingaku);
    // Assets and liabilities with the year's income balance.
    EXPECT_EQ(R.Sisan[25].Kimatu, R.Fusai[25].Kimatu);
    EXPECT_EQ(R.Sisan[25].Kishu, R.Fusai[25].Kishu);

    // Breakdowns.
    EXPECT_EQ(R.Kyuyo[7].KYUUYO, Yen(3000000 + 2400000 + 2160000));
    EXPECT_EQ(R.Kyuyo[7].GENSEN, Yen(78000 + 52000 + 41000));
    EXPECT_EQ(R.Kyuyo[7].TUKISUU, 36);
    EXPECT_EQ(R.Senjyusya[1].TUZUKIGARA, platform::Sjis("妻"));
    EXPECT_EQ(R.Senjyusya[6].GOUKEI, Yen(1800000));
    EXPECT_EQ(R.Kasidaore.KURIIRE3, Yen(193600));
    EXPECT_EQ(R.Kasidaore.KURIIRE5, Yen(0 + 193600));
    EXPECT_EQ(R.Risi[1].RISI, Yen(144000));
    EXPECT_EQ(R.Tidai[1].TINRYOU, Yen(1320000));
    EXPECT_EQ(R.Housyu[1].GENSEN, Yen(33693));
    EXPECT_EQ(R.Note[2], platform::Sjis("車両の減価償却費は事業割合80％で計上しています。"));
    EXPECT_TRUE(R.Note[3].empty());
    EXPECT_EQ(R.Koujo.KOUJOKUBUN, 0);
    // The year's income from the description: sales less cost of sales and
    // expenses, plus the reversal, less family salary and the provision. The
    // workshop closes the year with a small loss, so no deduction is left.
    const std::int64_t costOfSales = 600000 + Sum(kGoods) + manufactured - 720000;
    const std::int64_t expenses = 48000 * 3 + 18700 * 12 + Sum(kUtilities) + 12800 * 12 + 15400 * 12 + 132000 +
                                  33000 + 27500 + 96000 + 77000 + 9900 * 12 + 263400 + 267200 + 460000 + 44000 +
                                  280000 * 12 + 12000 * 12 + 110000 * 12 + 55000 + 330000 + 8800;
    const std::int64_t income = Sum(kSales) + 36000 + 15000 - costOfSales - expenses + 82500 - 150000 * 12 - 193600;
    ASSERT_EQ(income, -53900);
    EXPECT_EQ(R.Soneki[32].Kingaku, Yen(expenses));
    EXPECT_EQ(R.Soneki[43].Kingaku, Yen(income));
    EXPECT_EQ(R.Soneki[44].Kingaku, Yen(0));
    EXPECT_EQ(R.Soneki[45].Kingaku, Yen(income));

    // Depreciation: seven regular assets and one small asset of the year.
    EXPECT_EQ(R.GenkaOverflow, 0);
    EXPECT_EQ(R.GenkaSmallAssets, 1);
    const char* names[7] = {"店舗兼工場", "倉庫（旧定額法）", "NC旋盤", "営業用貨物自動車", "陳列棚",
                            "パソコン（一括償却資産）", "レーザー加工機（リース）"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(R.Genka[i + 1].MEISYOU, platform::Sjis(names[i])) << i;
    EXPECT_EQ(R.Genka[3].Total, Yen(480000));
    EXPECT_EQ(R.Genka[4].Expense, Yen(267200));  // 80 % business use
    const TGenkaSyokyakuRec& summary = R.Genka[8];
    EXPECT_EQ(summary.MEISYOU, platform::Sjis("複合機"));
    EXPECT_EQ(summary.SummaryMark, 1);
    EXPECT_EQ(summary.Method, 5);
    EXPECT_EQ(summary.SyutoKin, Yen(280000));
    EXPECT_EQ(summary.Expense, Yen(280000));
    EXPECT_EQ(summary.SyutoDate, Date(2024, 12, 31));
    EXPECT_EQ(summary.TEKIYO, platform::Sjis("措法28の2"));
    EXPECT_TRUE(R.Genka[9].MEISYOU.empty());
    EXPECT_EQ(R.Genka[12].Total, Yen(150000 + 113400 + 480000 + 334000 + 120000 + 60000 + 360000));
    EXPECT_EQ(R.Genka[12].Expense, Yen(150000 + 113400 + 480000 + 267200 + 120000 + 60000 + 360000 + 280000));
}

TEST_F(DemoStatement, ManualModeTakesTheEnteredAmountsUnlessTheLoadForcesAutomatic) {
    Exec({"UPDATE AO_SINKOKU SET TEGAKI=1",
          "UPDATE EXTERKS SET AO_KISHUZAN=11, AO_KIMATUZAN=22 WHERE KGROUP='1100' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=0 WHERE KGROUP='6100' AND SUBREC=3",
          "UPDATE EXTERKS SET AO_KIMATUZAN=777 WHERE KGROUP='6100' AND SUBREC=6",
          "INSERT INTO AO_URIAGE (REC,URIAGE,SIIRE) VALUES (3,500000,7000)"});
    TIppanKessansyoIO s;
    s.Load(0);
    const TKojinKessansyoRec& R = s.Rec;
    EXPECT_EQ(R.Tegaki, 1);
    EXPECT_EQ(R.Soneki[10].Kingaku, Yen(0));  // the accounts show utilities, the statement says 0
    EXPECT_EQ(R.Soneki[13].Kingaku, Yen(777));
    EXPECT_EQ(R.Sisan[1].Kishu, Yen(11));
    EXPECT_EQ(R.Sisan[1].Kimatu, Yen(22));
    EXPECT_EQ(R.Tukibetu[3].Uriage, Yen(500000));
    EXPECT_EQ(R.Tukibetu[3].Siire, Yen(7000));
    EXPECT_EQ(R.Tukibetu[1].Uriage, Yen(kSales[0]));  // months without an entry keep the accounts' figure
    EXPECT_EQ(R.Soneki[1].Kingaku, Yen(Sum(kSales) - kSales[2] + 500000 + 36000 + 15000));

    TIppanKessansyoIO forced;
    forced.Load(1);
    EXPECT_EQ(forced.Rec.Soneki[10].Kingaku, Yen(Sum(kUtilities)));
    EXPECT_EQ(forced.Rec.Sisan[1].Kishu, Yen(350000));
    EXPECT_EQ(forced.Rec.Tukibetu[3].Uriage, Yen(kSales[2]));
}

TEST_F(DemoStatement, TheLastSettingsRowStandsAndRowsOutsideTheirTableAreIgnored) {
    Exec({"INSERT INTO AO_SINKOKU (REC,TEGAKI,ZEIRISI_TEL,GYOUSHUKUBUN,KURIIRE2,HASUU,KOUJOKUBUN) "
          "VALUES (99,0,'03-9999-9999',0,1234567,2,1)",
          "INSERT INTO AO_KYUUYO (REC,NUMBER,SENJYU,SIMEI,TUKISUU,KYUUYO) VALUES (90,6,0,'3',24,500000)",
          "INSERT INTO AO_KYUUYO (REC,NUMBER,SENJYU,SIMEI,KYUUYO) VALUES (91,8,0,'X',999999)",
          "INSERT INTO AO_NOTE (REC,NOTE) VALUES (6,'beyond')"});
    TIppanKessansyoIO s;
    s.Load(0);
    const TKojinKessansyoRec& R = s.Rec;
    EXPECT_EQ(R.ZEIRISI_TEL, "03-9999-9999");
    EXPECT_TRUE(R.ZEIRISI_SIMEI1.empty());         // the later row had none
    EXPECT_EQ(R.Hizuke, Date(2025, 3, 10));         // nor a date: the earlier one stays
    EXPECT_EQ(R.Kasidaore.KURIIRE3, Yen(67902));    // 67,901.185 rounded up
    EXPECT_EQ(R.Koujo.KOUJOKUBUN, 1);
    EXPECT_EQ(R.Soneki[44].Kingaku, Yen(0));           // the year closes with a loss
    EXPECT_EQ(R.Kyuyo[6].SIMEI, "3");
    EXPECT_EQ(R.Kyuyo[7].KYUUYO, Yen(3000000 + 2400000 + 2160000 + 500000));
    EXPECT_EQ(R.Kyuyo[7].TUKISUU, 36 + 24);
}

TEST_F(DemoStatement, AChangedJournalAmountMovesItsExpenseLineAndTheBankBalance) {
    TIppanKessansyoIO before;
    before.Load(0);
    // The leaflet printing of 20 January, 132,000 yen, booked as 232,000.
    Exec({"UPDATE SIWAKE SET KINGAKU=232000 WHERE HIZUKE='2024-01-20' AND KINGAKU=132000"});
    TIppanKessansyoIO after;
    after.Load(0);
    EXPECT_EQ(before.Rec.Soneki[13].Kingaku, Yen(132000));
    EXPECT_EQ(after.Rec.Soneki[13].Kingaku, Yen(232000));
    EXPECT_EQ(after.Rec.Sisan[4].Kimatu, before.Rec.Sisan[4].Kimatu - Yen(100000));
    EXPECT_EQ(after.Rec.Soneki[43].Kingaku, before.Rec.Soneki[43].Kingaku - Yen(100000));
    EXPECT_EQ(after.Rec.Soneki[32].Kingaku, before.Rec.Soneki[32].Kingaku + Yen(100000));
}

TEST_F(DemoStatement, AFailedReadingFailsTheLoadWithTheStatementsMessage) {
    Exec({"DROP TABLE AO_NOTE"});
    TIppanKessansyoIO s;
    try {
        s.Load(0);
        FAIL() << "the load went on without the notes table";
    } catch (const EStatementError& e) {
        EXPECT_STREQ(e.what(), kStatementReadFailed);
        EXPECT_EQ(e.Where, "TKojinKessansyoIO.SelectIppan");
        ASSERT_TRUE(e.Cause);
        EXPECT_THROW(std::rethrow_exception(e.Cause), db::FbError);
    }
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

// The header comes from the data module's record; a store loaded before the
// record was read, or on a record without the header columns, fails instead
// of printing an empty proprietor.
TEST_F(DemoStatement, ALoadWithoutTheDataModulesHeaderFails) {
    const dataset::TAccInfo read = DM().AccInfo;
    dataset::TAccInfo incomplete = read;
    incomplete.HeaderComplete = false;
    for (const dataset::TAccInfo& record : {dataset::TAccInfo(), incomplete}) {
        DM().AccInfo = record;
        TIppanKessansyoIO s;
        try {
            s.Load(0);
            ADD_FAILURE() << "the load went on without the basic settings";
        } catch (const EStatementError& e) {
            EXPECT_STREQ(e.what(), kStatementReadFailed);
            EXPECT_EQ(e.Where, "TKojinKessansyoIO.SelectIppan");
        }
        EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    }
    DM().AccInfo = read;
}

// The trial balance read ahead

// A settlement reading of the connected data set's trial balance, taking
// the rows read ahead when given.
struct BalanceReading {
    ledger::TBalanceRows rows;
    core::TQSORT keys;
    int lastKey = 0;
    bool ok = false;

    explicit BalanceReading(ledger::TSettlementRows* readAhead = nullptr) {
        const int n = ledger::GetBalanceRowCount();
        rows.assign(std::size_t(n), ledger::TBALANCE());
        keys.assign(std::size_t(n), core::TQSortEntry());
        const ledger::TTrialBalanceQuery query{.Source = ledger::TBalanceSource::Settlement, .Scope = 10,
                                               .StatementKind = 1, .TaxMode = 0, .ZenFlag = 0, .Apportion = 0,
                                               .DepartmentCode = "dummy", .FacilityCode = "dummy"};
        if (readAhead)
            ok = ledger::ReadTrialBalanceOn(dataset::AccTransaction("ACCDAT", true), ledger::BalanceFactsOfDataModule(),
                                            rows, n - 1, keys, query, lastKey, readAhead);
        else
            ok = ledger::ReadTrialBalance(rows, n - 1, keys, query, lastKey);
    }

    // Every name, figure and key of the table, to compare two readings whole.
    std::string Text() const {
        std::string s;
        for (int r = 0; r <= lastKey; ++r) {
            const ledger::TBALANCE& b = rows[std::size_t(r)];
            s += b.Account.GROUPM1 + "|" + b.Account.GROUPM2 + "|" + b.Account.KCODE + "|" + b.Account.KNAME + "|" +
                 b.Account.BSPL + "|" + std::to_string(b.Account.TAISHAKU) + "|" + std::to_string(b.MSTREC) + "|" +
                 std::to_string(b.SUBREC) + "|" + std::to_string(b.YearOpening.Units()) + "|" +
                 std::to_string(b.StartOpening.Units());
            for (int p = ledger::TPeriodAmounts::kLow; p <= ledger::TPeriodAmounts::kHigh; ++p)
                for (const ledger::TPeriodAmounts* a : {&b.DebitByPeriod, &b.CreditByPeriod, &b.NetByPeriod,
                                                        &b.BalanceByPeriod})
                    s += "," + std::to_string((*a)[p].Units());
            s += "\n";
        }
        for (const core::TQSortEntry& k : keys) s += k.key + ":" + std::to_string(k.row) + " ";
        return s;
    }
};

TEST_F(DemoStatement, TheTrialBalanceReadAheadIsTheProceduresReadingWhenItStarted) {
    const BalanceReading direct;
    ASSERT_TRUE(direct.ok);
    prefetch_.Start(0, 0);
    std::optional<ledger::TSettlementRows> ahead = prefetch_.Take(0, 0);
    ASSERT_TRUE(ahead);
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "a reading ahead is taken once";

    // The leaflet printing of 20 January booked 100,000 yen higher after the
    // rows were read: they do not have it, the next reading does.
    Exec({"UPDATE SIWAKE SET KINGAKU=232000 WHERE HIZUKE='2024-01-20' AND KINGAKU=132000"});
    const BalanceReading fromAhead(&*ahead);
    ASSERT_TRUE(fromAhead.ok);
    EXPECT_EQ(fromAhead.Text(), direct.Text());
    EXPECT_FALSE(DM().IBTransactionDATSS.InTransaction());
    const BalanceReading afterwards;
    EXPECT_NE(afterwards.Text(), direct.Text());
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_F(DemoStatement, AReadingAheadServesOnlyItsConnectionTaxTreatmentAndYear) {
    prefetch_.Start(1, 0);
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "another tax treatment";
    EXPECT_FALSE(prefetch_.Take(1, 0)) << "dropped when another was asked for";

    prefetch_.Start(0, 1);
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "with the previous year's figures";

    prefetch_.Start(0, 0);
    const db::ConnectParams params = DM().IBDatabaseDAT.Params();
    DM().IBDatabaseDAT.Disconnect();
    DM().IBDatabaseDAT.Connect(params);
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "a reading of the previous connection";

    prefetch_.Start(0, 0);
    prefetch_.Stop();
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "stopped";

    DM().IBDatabaseDAT.Disconnect();
    prefetch_.Start(0, 0);
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "no data set connected";
    DM().IBDatabaseDAT.Connect(params);
    EXPECT_TRUE(messages_.entries.empty());
}

// A connection made ahead waits for its go: taking before it finds nothing,
// the go reads the same table as the procedure read directly, a connection
// made ahead for another data set is not used, and a stop lets a waiting
// connection go at once (not after its wait of half a minute).
TEST_F(DemoStatement, AConnectionMadeAheadReadsOnlyOnceGivenTheGo) {
    const BalanceReading direct;
    ASSERT_TRUE(direct.ok);
    const db::ConnectParams params = DM().IBDatabaseDAT.Params();
    prefetch_.Attach(params);
    prefetch_.WaitAttached();
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "no go yet";
    prefetch_.Start(0, 0);
    std::optional<ledger::TSettlementRows> ahead = prefetch_.Take(0, 0);
    ASSERT_TRUE(ahead);
    const BalanceReading fromAhead(&*ahead);
    ASSERT_TRUE(fromAhead.ok);
    EXPECT_EQ(fromAhead.Text(), direct.Text());

    db::ConnectParams elsewhere = params;
    elsewhere.Database += ".missing";
    prefetch_.Attach(elsewhere);
    prefetch_.WaitAttached();
    prefetch_.Start(0, 0);
    ahead = prefetch_.Take(0, 0);
    ASSERT_TRUE(ahead) << "read on a connection of its own to the connected data set";
    EXPECT_EQ(BalanceReading(&*ahead).Text(), direct.Text());

    prefetch_.Attach(params);
    prefetch_.WaitAttached();
    const auto start = std::chrono::steady_clock::now();
    prefetch_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "stopped before the go";
    EXPECT_TRUE(messages_.entries.empty());
}

// A store given a reading ahead starts it when it loads and takes its rows:
// the procedure runs on the reading ahead's connection. A store without one
// runs it on the data module's connection, as it always did.
TEST_F(DemoStatement, AStoreTakesTheBalanceFromItsReadingAheadWhenGivenOne) {
    Exec({"CREATE SEQUENCE G_BALANCE_CONNECTION",
          "CREATE OR ALTER PROCEDURE SP_SISANHYO_KESSAN (TAX INTEGER, ZENTAX INTEGER) RETURNS (KCODE VARCHAR(10)) "
          "AS BEGIN IF (GEN_ID(G_BALANCE_CONNECTION, CURRENT_CONNECTION - GEN_ID(G_BALANCE_CONNECTION, 0)) < 0) "
          "THEN SUSPEND; END"});
    const auto ranOn = [] {
        db::Transaction& tr = DM().IBTransactionDAT;
        tr.Start();
        db::Statement q(tr, "SELECT GEN_ID(G_BALANCE_CONNECTION, 0), CURRENT_CONNECTION FROM RDB$DATABASE");
        q.Fetch();
        const bool here = q.AsInt(0) == q.AsInt(1);
        q.Close();
        tr.Commit();
        return here ? "the data module's connection" : "another connection";
    };
    {
        TIppanKessansyoIO s;
        s.SetSettlementPrefetch(&prefetch_);
        s.Load(0);
    }
    EXPECT_STREQ(ranOn(), "another connection");
    EXPECT_FALSE(prefetch_.Take(0, 0)) << "the store took what was read ahead";
    {
        TIppanKessansyoIO s;
        s.Load(0);
    }
    EXPECT_STREQ(ranOn(), "the data module's connection");
    EXPECT_TRUE(messages_.entries.empty());
}

// A procedure that would run for minutes, counting its progress in a
// sequence (which every connection sees at once): stopping the reading ahead
// cancels it on the server instead of waiting for it (or for the stop's own
// limit of five seconds), so that it counts no further; and the reading
// ahead after that is the procedure's as usual.
TEST_F(DemoStatement, StoppingAReadingAheadCancelsItsProcedure) {
    Exec({"CREATE SEQUENCE G_PROGRESS",
          "CREATE OR ALTER PROCEDURE SP_SISANHYO_KESSAN (TAX INTEGER, ZENTAX INTEGER) RETURNS (KCODE VARCHAR(10)) "
          "AS DECLARE VARIABLE I BIGINT = 0; DECLARE VARIABLE P BIGINT; BEGIN "
          "WHILE (I < 10000000000) DO BEGIN I = I + 1; IF (MOD(I, 10000) = 0) THEN P = GEN_ID(G_PROGRESS, 1); END "
          "KCODE = 'X'; SUSPEND; END"});
    const auto progress = [] {
        db::Transaction& tr = DM().IBTransactionDAT;
        tr.Start();
        db::Statement q(tr, "SELECT GEN_ID(G_PROGRESS, 0) FROM RDB$DATABASE");
        q.Fetch();
        const std::int64_t n = q.AsInt(0);
        q.Close();
        tr.Commit();
        return n;
    };
    prefetch_.Start(0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (progress() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(progress(), 0) << "the procedure never started";

    const auto start = std::chrono::steady_clock::now();
    prefetch_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(prefetch_.Take(0, 0));
    const std::int64_t stopped = progress();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(progress(), stopped) << "the procedure still runs on the server";

    Exec({"CREATE OR ALTER PROCEDURE SP_SISANHYO_KESSAN (TAX INTEGER, ZENTAX INTEGER) RETURNS (KCODE VARCHAR(10)) "
          "AS BEGIN KCODE = 'Y'; SUSPEND; END"});
    prefetch_.Start(0, 0);
    std::optional<ledger::TSettlementRows> rows = prefetch_.Take(0, 0);
    ASSERT_TRUE(rows && rows->Balances) << "no reading after the cancelled one";
    ASSERT_TRUE(rows->Balances->Next());
    EXPECT_EQ(rows->Balances->Text("KCODE"), "Y");
    EXPECT_FALSE(rows->Balances->Next());
}

}  // namespace
}  // namespace zr::statements
