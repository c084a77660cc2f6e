// The real-estate statement store: the totals and the special deduction on
// hand-made records, and the whole load against a small real-estate data set
// described here (three let properties, a year of rents and expenses), whose
// figures are worked out from its journal.
#include "statements/fudosan_kessansyo_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "support/message_recorder.h"
#include "support/statement_fixture.h"

namespace zr::statements {
namespace {

using dataset::DM;
using test::Exec;
using test::ItemRec;
using platform::Sjis;

Amount Yen(std::int64_t y) { return Amount::FromYen(y); }

// Rules without a database

class FudosanTotals : public testing::Test {
protected:
    static void SetUpTestSuite() { dataset::CreateDataModule(); }
    static void TearDownTestSuite() { dataset::DestroyDataModule(); }
    TFudosanKessansyoIO store;
};

TEST_F(FudosanTotals, IncomeLinesAndTheSpecialDeduction) {
    struct Case {
        int kubun;
        std::int64_t income;   // line 21
        std::int64_t walked;   // line 22 as the accounts left it
        std::int64_t deduction;
        bool interestKept;
    } cases[] = {
        {0, 800000, 0, 650000, false},   // capped at 650,000; a profit drops the land-debt interest
        {0, 300000, 0, 300000, false},   // income 0 after the deduction still counts as no loss
        {0, -200000, 0, 0, true},        // a loss: no deduction, the interest stays
        {1, 800000, 0, 100000, false},
        {1, 60000, 0, 60000, false},
        {2, 800000, 123456, 123456, false},  // another kind keeps the walked line
        {2, 800000, -5000, 0, false},        // ... but never below zero
        {-1, -10000, 7000, 7000, true},
    };
    for (const Case& c : cases) {
        store.Rec = TFudosanKessansyoRec();
        auto& P = store.Rec.Soneki;
        store.Rec.Koujo.KOUJOKUBUN = c.kubun;
        store.Rec.FUSAIRISI = Yen(98000);
        // Income lines 1-3, expenses 5 and 17, family salaries 20.
        P[1].Kingaku = Yen(c.income + 500000);
        P[2].Kingaku = Yen(100000);
        P[3].Kingaku = Yen(50000);
        P[5].Kingaku = Yen(200000);
        P[17].Kingaku = Yen(150000);
        P[20].Kingaku = Yen(300000);
        P[22].Kingaku = Yen(c.walked);
        store.CalcTotals();
        SCOPED_TRACE(testing::Message() << "kind " << c.kubun << " income " << c.income);
        EXPECT_EQ(P[4].Kingaku, Yen(c.income + 650000));
        EXPECT_EQ(P[18].Kingaku, Yen(350000));
        EXPECT_EQ(P[19].Kingaku, Yen(c.income + 300000));
        ASSERT_EQ(P[21].Kingaku, Yen(c.income));
        EXPECT_EQ(P[22].Kingaku, Yen(c.deduction));
        EXPECT_EQ(P[23].Kingaku, Yen(c.income - c.deduction));
        EXPECT_EQ(store.Rec.FUSAIRISI, c.interestKept ? Yen(98000) : Yen(0));
        EXPECT_EQ(store.Rec.Fusai[24].Kimatu, Yen(c.income));
    }
}

TEST_F(FudosanTotals, RentalTotalsCoverEveryPropertyNotOnlyThePrintedOnes) {
    std::int64_t sums[6] = {};
    for (int i = 1; i <= 20; ++i) {
        TFudosanSyotokuRec f;
        f.NUMBER = i;
        f.MENSEKI = Yen(10 * i);
        f.GETUGAKU = Yen(1000 * i);
        f.NENGAKU = Yen(12000 * i);
        f.REIKIN = Yen(i);
        f.KENRIKIN = Yen(2 * i);
        f.KOUSINRYOU = Yen(3 * i);
        f.MEIGIRYOU = Yen(4 * i);
        f.SIKIKIN = Yen(5 * i);
        const std::int64_t v[6] = {12000 * i, i, 2 * i, 3 * i, 4 * i, 5 * i};
        for (int k = 0; k < 6; ++k) sums[k] += v[k];
        store.Rentals.push_back(f);
    }
    store.Rec.Fudosan[16].GETUGAKU = Yen(999);  // whatever stood in the row before goes
    store.CalcTotals();
    const TFudosanSyotokuRec& t = store.Rec.Fudosan[16];
    EXPECT_EQ(t.NENGAKU, Yen(sums[0]));
    EXPECT_EQ(t.REIKIN, Yen(sums[1]));
    EXPECT_EQ(t.KENRIKIN, Yen(sums[2]));
    EXPECT_EQ(t.KOUSINRYOU, Yen(sums[3]));
    EXPECT_EQ(t.MEIGIRYOU, Yen(sums[4]));
    EXPECT_EQ(t.SIKIKIN, Yen(sums[5]));
    // Monthly rents and areas have no total on the form.
    EXPECT_EQ(t.GETUGAKU, Yen(0));
    EXPECT_EQ(t.MENSEKI, Yen(0));
}

TEST_F(FudosanTotals, SalaryRowsAndBalanceSheetTotals) {
    TFudosanKessansyoRec& R = store.Rec;
    R.Kyuyo[1] = {"A", 40, 12, Yen(480000), Yen(20000), Yen(1), Yen(3000)};
    R.Kyuyo[2] = {"B", 30, 3, Yen(100000), Yen(0), Yen(2), Yen(500)};
    R.Kyuyo[3] = {"", 0, 99, Yen(999999), Yen(9), Yen(9), Yen(9)};  // the totals row is rebuilt
    R.Senjyusya[1].KYUUYO = Yen(1020000);
    R.Senjyusya[1].SHOUYO = Yen(100000);
    R.Sisan[1] = {0, "", Yen(100), Yen(200)};
    R.Sisan[24] = {0, "", Yen(0), Yen(50)};
    R.Fusai[23] = {0, "", Yen(100), Yen(100)};
    R.Soneki[1].Kingaku = Yen(150);
    store.CalcTotals();
    EXPECT_EQ(R.Kyuyo[1].GOUKEI, Yen(500000));
    EXPECT_EQ(R.Kyuyo[2].GOUKEI, Yen(100000));
    EXPECT_EQ(R.Kyuyo[3].TUKISUU, 15);
    EXPECT_EQ(R.Kyuyo[3].KYUUYO, Yen(580000));
    EXPECT_EQ(R.Kyuyo[3].SHOUYO, Yen(20000));
    EXPECT_EQ(R.Kyuyo[3].GOUKEI, Yen(600000));
    EXPECT_EQ(R.Kyuyo[3].GENSEN, Yen(3500));
    EXPECT_EQ(R.Senjyusya[1].GOUKEI, Yen(1120000));
    EXPECT_EQ(R.Sisan[25].Kishu, Yen(100));
    EXPECT_EQ(R.Sisan[25].Kimatu, Yen(250));
    EXPECT_EQ(R.Fusai[25].Kimatu, Yen(100 + 150));  // capital and the year's income
}

// A small real-estate data set

// Opening cash 5,000,000 against the capital. The year: rents 1,200,000, key
// money 100,000, parking 60,000; taxes 200,000, interest 80,000, other
// expenses 50,000; family salary 300,000. Two accounts lie outside the
// statement's income lines: an expense on line 20 of group 6100 (beyond the
// statement) and one of group 5100, which the real-estate statement has not.
// Property 1 has a location of thirty double-byte characters and a tenant of
// three single-byte characters before twenty double-byte ones; property 2
// the other way round.
constexpr const char* kDataset = R"({
  "record": 7,
  "taxRate": 10,
  "basic": { "DATATYPE": 2, "CODETYPE": 2, "SHOUGOU": "テスト不動産", "KISHU": "2024-01-01", "KIMATU": "2024-12-31",
             "TAXDEFUH": 0, "AO_KANYU": "テスト青色申告会" },
  "accounts": [
    { "code": "101", "group": "1100", "line": 1, "opening": 5000000 },
    { "code": "115", "group": "1100", "line": 15 },
    { "code": "124", "group": "1100", "line": 24 },
    { "code": "222", "group": "2100", "line": 22 },
    { "code": "223", "group": "2100", "line": 23, "opening": 5000000 },
    { "code": "401", "group": "4100", "line": 1 },
    { "code": "402", "group": "4100", "line": 2 },
    { "code": "403", "group": "4100", "line": 3, "name": "駐車場収入" },
    { "code": "601", "group": "6100", "line": 1 },
    { "code": "605", "group": "6100", "line": 5 },
    { "code": "613", "group": "6100", "line": 13 },
    { "code": "620", "group": "6100", "line": 20, "name": "行外経費" },
    { "code": "510", "group": "5100", "line": 1, "name": "期首棚卸高", "side": 1 },
    { "code": "701", "group": "7200", "line": 1 },
    { "code": "999", "group": "9900", "line": 0, "name": "諸口", "tbGroup": "9900", "side": 1 }
  ],
  "journal": [
    { "date": "2024-03-27", "debit": "101", "credit": "401", "amount": 1200000 },
    { "date": "2024-04-08", "debit": "101", "credit": "402", "amount": 100000 },
    { "date": "2024-05-31", "debit": "101", "credit": "403", "amount": 60000 },
    { "date": "2024-06-30", "debit": "601", "credit": "101", "amount": 200000 },
    { "date": "2024-07-26", "debit": "605", "credit": "101", "amount": 80000 },
    { "date": "2024-08-20", "debit": "613", "credit": "101", "amount": 50000 },
    { "date": "2024-09-30", "closing": true, "debit": "620", "credit": "101", "amount": 7000 },
    { "date": "2024-10-01", "debit": "510", "credit": "101", "amount": 30000 },
    { "date": "2024-12-25", "debit": "701", "credit": "101", "amount": 300000 }
  ],
  "tables": {
    "AO_SINKOKU": [ { "TEGAKI": 0, "KOUJOKUBUN": 0, "KOUJO6": 300000, "FUSAIRISI": 98000, "HIZUKE": "2025-03-07",
                      "ZEIRISI_SIMEI1": "デモ会計事務所" } ],
    "AO_FUDOUSAN": [
      { "REC": 1, "NUMBER": 3, "KUBUN": "貸地", "YOUTO": "駐車場", "SHOZAITI": "", "TINSYAKU": "",
        "NENGAKU": 60000, "SIKIKIN": 0 },
      { "REC": 2, "NUMBER": 1, "KUBUN": "アパート", "YOUTO": "住宅",
        "SHOZAITI": "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ",
        "TINSYAKU": "ABCアイウエオカキクケコサシスセソタチツテト",
        "KAISI_YY": 25, "KAISI_MM": 10, "SHUURYOU_YY": 27, "SHUURYOU_MM": 9, "MENSEKI": 33.12,
        "GETUGAKU": 50000, "NENGAKU": 600000, "REIKIN": 50000, "KENRIKIN": 10, "KOUSINRYOU": 20, "MEIGIRYOU": 30,
        "SIKIKIN": 100000 },
      { "REC": 3, "NUMBER": 2, "KUBUN": "貸店舗", "YOUTO": "店舗",
        "SHOZAITI": "ABCアイウエオカキクケコサシスセソタチツテト",
        "TINSYAKU": "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ",
        "NENGAKU": 540000, "REIKIN": 45000 }
    ],
    "AO_KYUUYO": [
      { "NUMBER": 1, "SENJYU": 0, "SIMEI": "大谷 節子", "NENREI": 63, "TUKISUU": 12, "KYUUYO": 480000, "SHOUYO": 20000 },
      { "NUMBER": 2, "SENJYU": 0, "SIMEI": "小林 誠", "NENREI": 20, "TUKISUU": 3, "KYUUYO": 100000 },
      { "NUMBER": 3, "SENJYU": 0, "SIMEI": "合計行", "KYUUYO": 999999 },
      { "NUMBER": 1, "SENJYU": 1, "SIMEI": "桐山 和代", "TUZUKIGARA": "妻", "KYUUYO": 1020000, "SHOUYO": 100000 },
      { "NUMBER": 2, "SENJYU": 1, "SIMEI": "桐山 一郎", "TUZUKIGARA": "子", "KYUUYO": 500000 }
    ],
    "AO_RISI": [
      { "REC": 1, "SIHARAISAKI1": "横浜市", "SIHARAISAKI2": "かもめ信用金庫", "RISI": 80000 },
      { "REC": 3, "SIHARAISAKI1": "川崎市", "SIHARAISAKI2": "みなと銀行", "KIMATU": 5000000, "RISI": 12000 }
    ],
    "AO_TIDAI": [ { "REC": 2, "SIHARAISAKI2": "石黒 信夫", "BUKKEN1": "駐車場用地", "TINRYOU": 240000 } ],
    "AO_HOUSHU": [ { "REC": 1, "SIHARAISAKI2": "デモ会計事務所", "HOUSHU": 220000, "GENSEN": 22462 } ],
    "AO_NOTE": [ { "REC": 1, "NOTE": "貸付規模：アパート1棟。" }, { "REC": 30, "NOTE": "最終行" },
                 { "REC": 31, "NOTE": "表の外" } ]
  }
})";

class FudosanStatement : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const nlohmann::json system = refdb::ParseDescription(
            R"({ "office": { "name": "テスト事務所" },
                 "operators": [ { "code": 10, "name": "担当", "password": "demo", "allData": true, "datasets": "all" } ] })",
            "system");
        nlohmann::json dataset = refdb::ParseDescription(kDataset, "dataset");
        // Twelve regular assets: as many as the real-estate form prints.
        dataset["assets"] = nlohmann::json::array();
        for (int i = 1; i <= 12; ++i)
            dataset["assets"].push_back({{"KCODE", "115"}, {"MEISYOU", "設備" + std::to_string(i)}, {"SURYO", 1},
                                         {"GSHOUHOU", 1}, {"SYUTODATE", "2020-01-15"}, {"SYUTOKIN", 100000},
                                         {"TAIYOUYY", 10}, {"KISYUMISYOUKIN", 60000}, {"JIGYOUWARIAI_NEW", 100}});
        fixture_ = new test::StatementFixture(system, {dataset});
    }
    static void TearDownTestSuite() {
        delete fixture_;
        fixture_ = nullptr;
    }

    // Every test starts from the data set as described.
    void SetUp() override { fixture_->Connect(7); }
    void TearDown() override { fixture_->Disconnect(); }

    // Inserts let properties NUMBER from..to with an annual rent of
    // 10,000 yen times the number and a deposit of the number in yen.
    void AddRentals(int from, int to) {
        std::vector<std::string> sqls;
        for (int n = from; n <= to; ++n)
            sqls.push_back("INSERT INTO AO_FUDOUSAN (REC,NUMBER,KUBUN,NENGAKU,SIKIKIN) VALUES (" +
                           std::to_string(100 + n) + "," + std::to_string(n) + ",'P" + std::to_string(n) + "'," +
                           std::to_string(10000 * n) + "," + std::to_string(n) + ")");
        Exec(sqls);
    }

    static inline test::StatementFixture* fixture_ = nullptr;
    test::MessageRecorder messages_;
};

TEST_F(FudosanStatement, IncomeLinesComeFromGroups4100_6100_7200) {
    TFudosanKessansyoIO s;
    s.SetTransaction(DM().IBTransactionDAT);
    s.Load(0);
    EXPECT_TRUE(messages_.entries.empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    const TFudosanKessansyoRec& R = s.Rec;
    const auto& P = R.Soneki;

    EXPECT_EQ(R.AO_KANYU, Sjis("テスト青色申告会"));
    EXPECT_EQ(R.ZEIRISI_SIMEI1, Sjis("デモ会計事務所"));
    EXPECT_EQ(R.Hizuke, Date(2025, 3, 7));

    // 4100 line s → line s, 6100 line s → s + 4, 7200 line s → s + 19, with
    // the accounts' names.
    EXPECT_EQ(P[1].Kingaku, Yen(1200000));
    EXPECT_EQ(P[2].Kingaku, Yen(100000));
    EXPECT_EQ(P[3].Kingaku, Yen(60000));
    EXPECT_EQ(P[3].Name, Sjis("駐車場収入"));
    EXPECT_EQ(P[5].Kingaku, Yen(200000));
    EXPECT_EQ(P[9].Kingaku, Yen(80000));
    EXPECT_EQ(P[17].Kingaku, Yen(50000));
    EXPECT_EQ(P[20].Kingaku, Yen(300000));
    EXPECT_EQ(P[5].Rec, ItemRec("6100", 1));
    EXPECT_GT(P[5].Rec, 0);
    EXPECT_EQ(P[20].Rec, ItemRec("7200", 1));
    // The expense beyond the statement and the group-5100 row reach no line.
    for (int i = 1; i <= 23; ++i) {
        EXPECT_NE(P[i].Kingaku, Yen(7000)) << i;
        EXPECT_NE(P[i].Kingaku, Yen(30000)) << i;
        EXPECT_NE(P[i].Name, Sjis("行外経費")) << i;
    }

    // Totals: income 1,360,000, expenses 330,000, family salary 300,000;
    // the 650,000-yen kind takes 650,000 whatever was taken elsewhere
    // (KOUJO6 300,000); a profit drops the land-debt interest.
    EXPECT_EQ(P[4].Kingaku, Yen(1360000));
    EXPECT_EQ(P[18].Kingaku, Yen(330000));
    EXPECT_EQ(P[19].Kingaku, Yen(1030000));
    EXPECT_EQ(P[21].Kingaku, Yen(730000));
    EXPECT_EQ(P[22].Kingaku, Yen(650000));
    EXPECT_EQ(P[23].Kingaku, Yen(80000));
    EXPECT_EQ(R.Koujo.KOUJOKUBUN, 0);
    EXPECT_EQ(R.FUSAIRISI, Yen(0));

    // Balance sheet.
    EXPECT_EQ(R.Sisan[1].Kishu, Yen(5000000));
    EXPECT_EQ(R.Sisan[1].Kimatu, Yen(5000000 + 1360000 - 330000 - 7000 - 30000 - 300000));
    EXPECT_EQ(R.Fusai[23].Kishu, Yen(5000000));
    EXPECT_EQ(R.Fusai[24].Kishu, Yen(0));
    EXPECT_EQ(R.Fusai[24].Kimatu, Yen(730000));
    EXPECT_EQ(R.Sisan[25].Kishu, R.Fusai[25].Kishu);

    // Breakdowns.
    EXPECT_EQ(R.Kyuyo[1].SIMEI, Sjis("大谷 節子"));
    EXPECT_EQ(R.Kyuyo[2].TUKISUU, 3);
    EXPECT_EQ(R.Kyuyo[3].SIMEI, Sjis("合計行"));  // read into the totals row, whose amounts are then rebuilt
    EXPECT_EQ(R.Kyuyo[3].KYUUYO, Yen(580000));
    EXPECT_EQ(R.Kyuyo[3].GOUKEI, Yen(600000));
    EXPECT_EQ(R.Senjyusya[1].TUZUKIGARA, Sjis("妻"));
    EXPECT_EQ(R.Senjyusya[1].GOUKEI, Yen(1120000));
    EXPECT_EQ(R.Risi[1].RISI, Yen(80000));
    EXPECT_TRUE(R.Risi[2].SIHARAISAKI1.empty());
    EXPECT_EQ(R.Risi[3].SIHARAISAKI2, Sjis("みなと銀行"));
    EXPECT_EQ(R.Risi[3].KIMATU, Yen(5000000));
    EXPECT_EQ(R.Tidai[2].TINRYOU, Yen(240000));
    EXPECT_EQ(R.Housyu[1].GENSEN, Yen(22462));
    EXPECT_EQ(R.Note[1], Sjis("貸付規模：アパート1棟。"));
    EXPECT_EQ(R.Note[30], Sjis("最終行"));

    // Depreciation: the form prints twelve assets itself.
    EXPECT_EQ(R.GenkaOverflow, 0);
    EXPECT_EQ(R.GenkaSmallAssets, 0);
    EXPECT_EQ(R.Genka[1].MEISYOU, Sjis("設備1"));
    EXPECT_EQ(R.Genka[12].MEISYOU, Sjis("設備12"));
    EXPECT_EQ(R.Genka[13].SyutoKin, Yen(12 * 100000));
}

TEST_F(FudosanStatement, RentalRowsInNumberOrderWithTwoLineFields) {
    TFudosanKessansyoIO s;
    s.Load(0);
    const TFudosanKessansyoRec& R = s.Rec;
    ASSERT_EQ(s.Rentals.size(), 3u);
    EXPECT_EQ(R.FudosanOverflow, 0);
    EXPECT_EQ(s.Rentals[0].REC, 2);
    EXPECT_EQ(s.Rentals[1].REC, 3);
    EXPECT_EQ(s.Rentals[2].REC, 1);

    const TFudosanSyotokuRec& a = s.Rentals[0];
    EXPECT_EQ(a.NUMBER, 1);
    EXPECT_EQ(a.KUBUN, Sjis("アパート"));
    EXPECT_EQ(a.YOUTO, Sjis("住宅"));
    // 30 double-byte characters: 11 and 11 (22 bytes each); the last 8 are dropped.
    EXPECT_EQ(a.SHOZAITI1, Sjis("あいうえおかきくけこさ"));
    EXPECT_EQ(a.SHOZAITI2, Sjis("しすせそたちつてとなに"));
    // Three single-byte characters and 20 double-byte ones in 24 bytes: byte
    // 24 would split a character, so line 1 ends after 23.
    EXPECT_EQ(a.TINSYAKU1, Sjis("ABCアイウエオカキクケコ"));
    EXPECT_EQ(a.TINSYAKU2, Sjis("サシスセソタチツテト"));
    EXPECT_EQ(a.KAISI_YY, 25);
    EXPECT_EQ(a.KAISI_MM, 10);
    EXPECT_EQ(a.SHUURYOU_YY, 27);
    EXPECT_EQ(a.SHUURYOU_MM, 9);
    EXPECT_EQ(a.MENSEKI, Amount::FromUnits(331200));
    EXPECT_EQ(a.GETUGAKU, Yen(50000));
    EXPECT_EQ(a.NENGAKU, Yen(600000));
    EXPECT_EQ(a.REIKIN, Yen(50000));
    EXPECT_EQ(a.KENRIKIN, Yen(10));
    EXPECT_EQ(a.KOUSINRYOU, Yen(20));
    EXPECT_EQ(a.MEIGIRYOU, Yen(30));
    EXPECT_EQ(a.SIKIKIN, Yen(100000));

    const TFudosanSyotokuRec& b = s.Rentals[1];
    // "ABC" and 20 double-byte characters in 22 bytes: 21 bytes, then 22.
    EXPECT_EQ(b.SHOZAITI1, Sjis("ABCアイウエオカキクケ"));
    EXPECT_EQ(b.SHOZAITI2, Sjis("コサシスセソタチツテト"));
    EXPECT_EQ(b.TINSYAKU1, Sjis("あいうえおかきくけこさし"));
    EXPECT_EQ(b.TINSYAKU2, Sjis("すせそたちつてとなにぬね"));

    EXPECT_TRUE(s.Rentals[2].SHOZAITI1.empty());
    EXPECT_TRUE(s.Rentals[2].SHOZAITI2.empty());

    // Up to fifteen properties print on the form, in the list's order.
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(R.Fudosan[n].REC, s.Rentals[std::size_t(n - 1)].REC) << n;
    EXPECT_EQ(R.Fudosan[1].SHOZAITI1, a.SHOZAITI1);
    EXPECT_EQ(R.Fudosan[4].REC, 0);
    EXPECT_EQ(R.Fudosan[16].NENGAKU, Yen(600000 + 540000 + 60000));
    EXPECT_EQ(R.Fudosan[16].REIKIN, Yen(95000));
}

TEST_F(FudosanStatement, MoreThanFifteenPropertiesGoToASeparateSheet) {
    struct Case {
        int last;  // properties 4..last added to the three of the data set
        bool overflow;
    } cases[] = {{15, false}, {20, true}};
    bool first = true;
    for (const Case& c : cases) {
        if (!first) {  // the data set as described again
            TearDown();
            SetUp();
        }
        first = false;
        AddRentals(4, c.last);
        TFudosanKessansyoIO s;
        s.Load(0);
        const TFudosanKessansyoRec& R = s.Rec;
        SCOPED_TRACE(c.last);
        ASSERT_EQ(s.Rentals.size(), std::size_t(c.last));
        EXPECT_EQ(R.FudosanOverflow, c.overflow ? 1 : 0);
        EXPECT_EQ(s.Rentals.back().KUBUN, "P" + std::to_string(c.last));
        if (c.overflow) {
            // Row 1 only refers to the sheet; nothing is copied.
            EXPECT_EQ(R.Fudosan[1].SHOZAITI1, Sjis("別紙参照"));
            EXPECT_TRUE(R.Fudosan[1].KUBUN.empty());
            EXPECT_EQ(R.Fudosan[1].NENGAKU, Yen(0));
            for (int n = 2; n <= 15; ++n) EXPECT_EQ(R.Fudosan[n].REC, 0) << n;
        } else {
            for (int n = 1; n <= 15; ++n) EXPECT_EQ(R.Fudosan[n].REC, s.Rentals[std::size_t(n - 1)].REC) << n;
        }
        // The totals cover every property.
        std::int64_t annual = 600000 + 540000 + 60000, deposits = 100000;
        for (int n = 4; n <= c.last; ++n) {
            annual += 10000 * n;
            deposits += n;
        }
        EXPECT_EQ(R.Fudosan[16].NENGAKU, Yen(annual));
        EXPECT_EQ(R.Fudosan[16].SIKIKIN, Yen(deposits));
    }
}

TEST_F(FudosanStatement, ManualModeTakesTheEnteredAmounts) {
    Exec({"UPDATE AO_SINKOKU SET TEGAKI=1",
          "UPDATE EXTERKS SET AO_KISHUZAN=11, AO_KIMATUZAN=22 WHERE KGROUP='1100' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=1000000 WHERE KGROUP='4100' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=0 WHERE KGROUP='6100' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=777 WHERE KGROUP='6100' AND SUBREC=13",
          "UPDATE EXTERKS SET AO_KIMATUZAN=5 WHERE KGROUP='7200' AND SUBREC=1"});
    TFudosanKessansyoIO s;
    s.Load(0);
    const auto& P = s.Rec.Soneki;
    EXPECT_EQ(P[1].Kingaku, Yen(1000000));
    EXPECT_EQ(P[5].Kingaku, Yen(0));
    EXPECT_EQ(P[17].Kingaku, Yen(777));
    EXPECT_EQ(P[20].Kingaku, Yen(5));
    EXPECT_EQ(s.Rec.Sisan[1].Kishu, Yen(11));
    EXPECT_EQ(s.Rec.Sisan[1].Kimatu, Yen(22));

    TFudosanKessansyoIO forced;
    forced.Load(1);
    EXPECT_EQ(forced.Rec.Soneki[5].Kingaku, Yen(200000));
    EXPECT_EQ(forced.Rec.Sisan[1].Kishu, Yen(5000000));
}

TEST_F(FudosanStatement, ALossKeepsTheLandDebtInterest) {
    // Entered by hand: only taxes of 50,000 yen, no income.
    Exec({"UPDATE AO_SINKOKU SET TEGAKI=1, KOUJOKUBUN=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=50000 WHERE KGROUP='6100' AND SUBREC=1"});
    TFudosanKessansyoIO s;
    s.Load(0);
    const auto& P = s.Rec.Soneki;
    EXPECT_EQ(P[21].Kingaku, Yen(-50000));
    EXPECT_EQ(P[22].Kingaku, Yen(0));
    EXPECT_EQ(P[23].Kingaku, Yen(-50000));
    EXPECT_EQ(s.Rec.FUSAIRISI, Yen(98000));
}

TEST_F(FudosanStatement, AThirteenthAssetSendsTheDepreciationToASeparateSheet) {
    Exec({"INSERT INTO KS_SISAN (REC,KANRI,KCODE,MEISYOU,SURYO,GSHOUHOU,SYUTODATE,SYUTOKIN,TAIYOUYY,KISYUMISYOUKIN) "
          "VALUES (13,13,'115','X13',1,1,'2020-01-15',100000,10,60000)"});
    TFudosanKessansyoIO s;
    s.Load(0);
    EXPECT_EQ(s.Rec.GenkaOverflow, 1);
    EXPECT_EQ(s.GenkaList.size(), 13u);
    EXPECT_EQ(s.Rec.Genka[1].MEISYOU, Sjis("別紙参照"));
    EXPECT_TRUE(s.Rec.Genka[2].MEISYOU.empty());
    EXPECT_EQ(s.Rec.Genka[13].SyutoKin, Yen(13 * 100000));
}

TEST_F(FudosanStatement, AFailedReadingFailsTheLoadUnderSelectFudosan) {
    Exec({"DROP TABLE AO_FUDOUSAN"});
    TFudosanKessansyoIO s;
    try {
        s.Load(0);
        FAIL() << "the load went on without the rental table";
    } catch (const EStatementError& e) {
        EXPECT_STREQ(e.what(), kStatementReadFailed);
        EXPECT_EQ(e.Where, "TKojinKessansyoIO.SelectFudosan");
        ASSERT_TRUE(e.Cause);
        EXPECT_THROW(std::rethrow_exception(e.Cause), db::FbError);
    }
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

}  // namespace
}  // namespace zr::statements
