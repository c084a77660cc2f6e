// The agricultural statement store: the rules of the statement on hand-made
// records, and the whole load against a small farm written here, whose
// figures are worked out from its journal and tables.
#include "statements/nougyou_kessansyo_io.h"

#include <gtest/gtest.h>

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
using nlohmann::json;

// Builds an Amount from whole yen, so every expected figure below can be written as a plain
// integer.
Amount Yen(std::int64_t y) { return Amount::FromYen(y); }
// Converts UTF-8 text to Shift-JIS, because the record's text fields are compared in that
// encoding; plain ASCII strings are compared without it.
std::string S(std::string_view utf8) { return platform::Sjis(utf8); }

// Rules without a database

class NougyouTotals : public testing::Test {
protected:
    // The data module is created once for the whole suite and destroyed after it.
    static void SetUpTestSuite() { dataset::CreateDataModule(); }
    static void TearDownTestSuite() { dataset::DestroyDataModule(); }
    // GoogleTest builds a new fixture object for each test, so each test starts from a default
    // store; the loops below reset store.Rec themselves between cases.
    TNougyouKessansyoIO store;
};

TEST_F(NougyouTotals, IncomeStatementTotals) {
    auto& P = store.Rec.Soneki;
    const std::pair<int, std::int64_t> entered[] = {
        {1, 1000000}, {2, 200000}, {3, 30000}, {5, 100000}, {6, 300000}, {8, 10000}, {19, 5000}, {30, 20000},
        {32, 7000},   {33, 11000}, {34, 13000}, {37, 3000}, {39, 4000},  {41, 100000}, {44, 2000},
        // Stale totals the statement must not keep or add up.
        {4, 9}, {7, 9}, {31, 9}, {35, 9}, {36, 9}, {40, 9}, {45, 9}, {46, 9}, {48, 9},
    };
    // The stale totals are set to 9. If CalcTotals added to them instead of overwriting them,
    // every total would be 9 off.
    for (auto [line, yen] : entered) P[line].Kingaku = Yen(yen);
    store.Rec.Koujo.KOUJOKUBUN = 0;
    store.Rec.Koujo.KOUJO6 = Yen(200000);
    store.CalcTotals();

    const std::pair<int, std::int64_t> expected[] = {
        {4, 1230000},                                  // 1 + 2 + 3
        {7, 1230000 - 100000 + 300000},                // 4 - 5 + 6
        {31, 35000},                                   // 8 ... 30
        {35, 35000 + 7000 - 11000 - 13000},            // 31 + 32 - 33 - 34
        {36, 1430000 - 18000},                         // 7 - 35
        {40, 7000},                                    // 37 ... 39
        {45, 102000},                                  // 41 ... 44
        {46, 1412000 + 7000 - 102000},                 // 36 + 40 - 45
        {47, 450000},                                  // 650,000 less the 200,000 taken
        {48, 1317000 - 450000},
    };
    for (auto [line, yen] : expected) EXPECT_EQ(P[line].Kingaku, Yen(yen)) << "line " << line;
    EXPECT_EQ(store.Rec.Koujo.Base, Yen(1317000));
    EXPECT_EQ(store.Rec.Koujo.Koujo650, Yen(450000));
    EXPECT_EQ(store.Rec.Fusai[24].Kimatu, Yen(1317000));
}

TEST_F(NougyouTotals, SpecialDeductionOnTheIncomeBeforeIt) {
    struct Case {
        int kubun;
        std::int64_t koujo6, income, walked, deduction;
    } cases[] = {
        {0, 200000, 300000, 0, 300000},   // never more than the income
        {0, 0, -50000, 0, 0},             // a loss leaves nothing to deduct
        {1, 150000, 1000000, 0, 0},       // the 100,000-yen kind already used up
        {1, 30000, 1000000, 0, 70000},
        {2, 0, 1000000, 123456, 123456},  // another kind keeps the line as it stands
    };
    for (const Case& c : cases) {
        // The record is reset per case so that lines computed in the previous case cannot leak
        // into this one.
        store.Rec = TNougyouKessansyoRec();
        store.Rec.Koujo.KOUJOKUBUN = c.kubun;
        store.Rec.Koujo.KOUJO6 = Yen(c.koujo6);
        store.Rec.Soneki[1].Kingaku = Yen(c.income);
        store.Rec.Soneki[47].Kingaku = Yen(c.walked);
        store.CalcTotals();
        ASSERT_EQ(store.Rec.Soneki[46].Kingaku, Yen(c.income));
        EXPECT_EQ(store.Rec.Soneki[47].Kingaku, Yen(c.deduction)) << c.kubun << " " << c.income;
        EXPECT_EQ(store.Rec.Soneki[48].Kingaku, Yen(c.income - c.deduction)) << c.kubun << " " << c.income;
    }
}

// KURIIRE3 is recomputed as 5.5 % of KURIIRE2 for every GYOUSHUKUBUN, and HASUU picks the
// rounding. Modes 0 and 1 give 67,901 from 67,901.185, and mode 2 gives 67,902.
TEST_F(NougyouTotals, CollectiveBadDebtLimitIsAlways5Point5Percent) {
    struct Case {
        int gyoushu, hasuu;
        std::int64_t limit;
    } cases[] = {
        {0, 0, 67901}, {1, 0, 67901}, {2, 0, 67901},  // 1,234,567 × 5.5 % = 67,901.185, whatever the business
        {1, 1, 67901}, {1, 2, 67902},                 // rounded by the statement's mode
    };
    for (const Case& c : cases) {
        store.Rec = TNougyouKessansyoRec();
        TKasidaoreRec& k = store.Rec.Kasidaore;
        k.GYOUSHUKUBUN = c.gyoushu;
        k.HASUU = c.hasuu;
        k.KURIIRE1 = Yen(10000);
        k.KURIIRE2 = Yen(1234567);
        // The 55,555 entered here is overwritten by the computed limit.
        k.KURIIRE3 = Yen(55555);
        k.KURIIRE4 = Yen(30000);
        store.CalcTotals();
        EXPECT_EQ(k.KURIIRE3, Yen(c.limit)) << c.gyoushu << "/" << c.hasuu;
        // The expected 40,000 is KURIIRE1 (10,000) plus KURIIRE4 (30,000). It does not change with
        // the business or the rounding mode.
        EXPECT_EQ(k.KURIIRE5, Yen(40000));
    }
}

// Row 1: subtotal 20,000 + 30,000 = 50,000; added amount 50,000 - 5,000 = 45,000; carried forward
// 100,000 + 45,000 - 0 = 145,000. Row 2: 36,000 - 12,000 = 24,000, and 540,000 + 24,000 - 564,000
// = 0. Row 3 is the column totals of rows 1 and 2.
TEST_F(NougyouTotals, GrowingCostsCarryForward) {
    auto& I = store.Rec.Ikusei;
    I[1].ZENNENKURIKOSIGAKU = Yen(100000);
    I[1].IKUSEI_SYUBYOUHI = Yen(20000);
    I[1].IKUSEI_HIRYOUHI = Yen(30000);
    I[1].IKUSEI_SYUNYUGAKU = Yen(5000);
    I[1].IKUSEI_SYOKEI = Yen(1);     // stored figures give way to the computed ones
    I[1].YOKUNENKURIKOSIGAKU = Yen(1);
    I[2].ZENNENKURIKOSIGAKU = Yen(540000);
    I[2].IKUSEI_HIRYOUHI = Yen(36000);
    I[2].IKUSEI_SYUNYUGAKU = Yen(12000);
    I[2].SYUTOKUGAKU = Yen(564000);  // matured: leaves at its acquisition cost
    // Row 3 is the totals row, so this stored 7 must be replaced by 564,000.
    I[3].SYUTOKUGAKU = Yen(7);
    store.CalcTotals();

    EXPECT_EQ(I[1].IKUSEI_SYOKEI, Yen(50000));
    EXPECT_EQ(I[1].IKUSEI_KASANGAKU, Yen(45000));
    EXPECT_EQ(I[1].YOKUNENKURIKOSIGAKU, Yen(145000));
    EXPECT_EQ(I[2].IKUSEI_SYOKEI, Yen(36000));
    EXPECT_EQ(I[2].IKUSEI_KASANGAKU, Yen(24000));
    EXPECT_EQ(I[2].YOKUNENKURIKOSIGAKU, Yen(0));
    EXPECT_EQ(I[3].ZENNENKURIKOSIGAKU, Yen(640000));
    EXPECT_EQ(I[3].IKUSEI_SYUBYOUHI, Yen(20000));
    EXPECT_EQ(I[3].IKUSEI_HIRYOUHI, Yen(66000));
    EXPECT_EQ(I[3].IKUSEI_SYOKEI, Yen(86000));
    EXPECT_EQ(I[3].IKUSEI_SYUNYUGAKU, Yen(17000));
    EXPECT_EQ(I[3].IKUSEI_KASANGAKU, Yen(69000));
    EXPECT_EQ(I[3].SYUTOKUGAKU, Yen(564000));
    EXPECT_EQ(I[3].YOKUNENKURIKOSIGAKU, Yen(145000));
}

// Crop totals sum the field, fruit-tree and special-facility rows: 100+600+30+20 = 750,
// 1,000+6,000+300+200 = 7,500, 10+60+3+2 = 75, and 200+1,200+60+40 = 1,500. The grand totals add
// the livestock rows.
TEST_F(NougyouTotals, BreakdownTotals) {
    TNougyouKessansyoRec& R = store.Rec;
    // Sales: crops of fields, fruit trees and special facilities make the
    // crop totals; livestock products join them in the grand totals.
    R.SyunyuTahata[1] = {"", "", Yen(10), Yen(0), Yen(0), Yen(100), Yen(1000), Yen(10), Yen(0), Yen(200)};
    R.SyunyuTahata[6] = {"", "", Yen(10), Yen(0), Yen(0), Yen(600), Yen(6000), Yen(60), Yen(0), Yen(1200)};
    R.SyunyuKajyu[3] = {"", "", Yen(10), Yen(0), Yen(0), Yen(30), Yen(300), Yen(3), Yen(0), Yen(60)};
    R.SyunyuTokusyu[2] = {"", "", Yen(10), Yen(0), Yen(0), Yen(20), Yen(200), Yen(2), Yen(0), Yen(40)};
    // The area entered on the totals row is kept, while the stale 999,999 sales figure is replaced
    // by the sum.
    R.SyunyuNousanKei.MENSEKI = Yen(252);
    R.SyunyuNousanKei.HANBAIGAKU = Yen(999999);
    R.SyunyuTikusan[1].HANBAIGAKU = Yen(50000);
    R.SyunyuTikusan[1].KAJISYOHIGAKU = Yen(500);
    R.SyunyuTikusan[3].HANBAIGAKU = Yen(7000);
    // Rows 1 and 3 of miscellaneous income are filled; row 4 is expected to become their total,
    // 281,800.
    R.Zassyu[1].KINGAKU = Yen(185000);
    R.Zassyu[3].KINGAKU = Yen(96800);
    // Inventories other than crops: the last row of each group counts.
    R.IgaiMisyukaku[5] = {"", Yen(1), "", Yen(10), Yen(2), "", Yen(20)};
    R.IgaiHanbai[5] = {"", Yen(3), "", Yen(30), Yen(4), "", Yen(40)};
    R.IgaiSyubyou[8] = {"", Yen(5), "", Yen(50), Yen(6), "", Yen(60)};
    R.IgaiSonota[3] = {"", Yen(7), "", Yen(70), Yen(8), "", Yen(80)};
    // Hired labour: row 4 holds the further workers and counts in the totals.
    R.Yatoinin[1] = {S("宮坂"), 10, Yen(90000), Yen(5000), Yen(1), Yen(1000)};
    R.Yatoinin[4] = {"2", 30, Yen(270000), Yen(10000), Yen(0), Yen(0)};
    // Row 1 total = 600,000 + 50,000. Row 5 sums the months (12 + 6 = 18) and the salaries
    // (600,000 + 100,000 = 700,000).
    R.Senjyusya[1].KYUUYO = Yen(600000);
    R.Senjyusya[1].SHOUYO = Yen(50000);
    R.Senjyusya[1].TUKISUU = 12;
    R.Senjyusya[4].KYUUYO = Yen(100000);
    R.Senjyusya[4].TUKISUU = 6;
    // Depreciation: the regular assets, with the small assets' expense.
    TGenkaSyokyakuRec a, b, small;
    a.Total = a.Expense = Yen(71500);
    b.Total = Yen(100000);
    b.Expense = Yen(80000);
    small.Expense = Yen(198000);
    // CalcTotals reads these two lists from the store itself. Row 12 is expected to add Total only
    // over the regular assets (71,500 + 100,000) but Expense over all three.
    store.GenkaList = {a, b};
    store.SyougakuList = {small};
    store.CalcTotals();

    const TSyunyuKingakuRec& crops = R.SyunyuNousanKei;
    EXPECT_EQ(crops.MENSEKI, Yen(252));  // entered, not summed
    EXPECT_EQ(crops.KISHU_KINGAKU, Yen(750));
    EXPECT_EQ(crops.HANBAIGAKU, Yen(7500));
    EXPECT_EQ(crops.KAJISYOHIGAKU, Yen(75));
    EXPECT_EQ(crops.KIMATU_KINGAKU, Yen(1500));
    EXPECT_EQ(R.SyunyuGoukei.HANBAIGAKU, Yen(7500 + 57000));
    EXPECT_EQ(R.SyunyuGoukei.KAJISYOHIGAKU, Yen(75 + 500));
    EXPECT_EQ(R.Zassyu[4].KINGAKU, Yen(281800));
    EXPECT_EQ(R.IgaiGoukei.KISHU_SURYO, Yen(16));
    EXPECT_EQ(R.IgaiGoukei.KISHU_KINGAKU, Yen(160));
    EXPECT_EQ(R.IgaiGoukei.KIMATU_SURYO, Yen(20));
    EXPECT_EQ(R.IgaiGoukei.KIMATU_KINGAKU, Yen(200));
    EXPECT_EQ(R.Yatoinin[1].SIKYU_GOKEI, Yen(95000));
    EXPECT_EQ(R.Yatoinin[4].SIKYU_GOKEI, Yen(280000));
    const TYatoininhiRec& wages = R.Yatoinin[5];
    EXPECT_EQ(wages.NISUU, 40);
    EXPECT_EQ(wages.SIKYU_GENKIN, Yen(360000));
    EXPECT_EQ(wages.SIKYU_GENBUTU, Yen(15000));
    EXPECT_EQ(wages.SIKYU_GOKEI, Yen(375000));
    EXPECT_EQ(wages.GENSENZEIGAKU, Yen(1000));
    EXPECT_EQ(R.Senjyusya[1].GOUKEI, Yen(650000));
    EXPECT_EQ(R.Senjyusya[5].TUKISUU, 18);
    EXPECT_EQ(R.Senjyusya[5].KYUUYO, Yen(700000));
    EXPECT_EQ(R.Senjyusya[5].GOUKEI, Yen(750000));
    EXPECT_EQ(R.Genka[12].Total, Yen(171500));
    EXPECT_EQ(R.Genka[12].Expense, Yen(71500 + 80000 + 198000));
}

// A small farm

// Side codes of the closing crops (5300), the closing inventory other than
// crops (6120) and the growing costs deducted (6130).
struct ContraSides {
    // One side code for each contra account: 530 (crops), 632 (others) and 633 (growing).
    int crops, others, growing;
};

// Each of the three contra rows closes at +amount in its own natural
// direction: a debit-natural row (side 1 or 4) is debited, a credit-natural
// one (2 or 3) credited.
json ContraEntry(const char* account, int side, int amount) {
    // For example, side 1 gives debit 530 / credit 101, and side 2 gives debit 101 / credit 530;
    // cash account 101 takes the other half.
    const bool debitNatural = side == 1 || side == 4;
    return {{"date", "2023-12-31"}, {"closing", true}, {"debit", debitNatural ? account : "101"},
            {"credit", debitNatural ? "101" : account}, {"amount", amount}};
}

// Builds the JSON description of one farm record: header, chart of accounts, journal, breakdown
// tables and one fixed asset. Only the contra sides and, for record 2, two extra accounts differ
// between records.
json Farm(int record, ContraSides sides) {
    json d;
    d["record"] = record;
    d["taxRate"] = 10;
    d["basic"] = {{"DATATYPE", 2}, {"CODETYPE", 4}, {"ENTTEXT", "みどり農園"}, {"SHOUGOU", "みどり農園"},
                  {"NENDO", 32}, {"KISHU", "2023-01-01"}, {"KIMATU", "2023-12-31"}, {"KAISI", "2023-01-01"},
                  {"SIME", 99}, {"KAISINO", 1}, {"TAXDEFUH", 0}, {"AO_YAGO", "みどり農園"},
                  {"AO_KANYU", "須坂青色申告会"}};
    d["accounts"] = json::array({
        {{"code", "101"}, {"group", "1100"}, {"line", 1}, {"opening", 500000}},
        {{"code", "115"}, {"group", "1100"}, {"line", 15}, {"opening", 300000}},
        {{"code", "124"}, {"group", "1100"}, {"line", 24}},
        {{"code", "214"}, {"group", "2100"}, {"line", 14}, {"opening", 10000}},
        {{"code", "223"}, {"group", "2100"}, {"line", 23}, {"opening", 790000}},
        {{"code", "401"}, {"group", "4100"}, {"line", 1}},
        {{"code", "402"}, {"group", "4100"}, {"line", 2}},
        {{"code", "403"}, {"group", "4100"}, {"line", 3}},
        {{"code", "501"}, {"group", "5100"}, {"line", 1}},
        {{"code", "530"}, {"group", "5300"}, {"line", 1}, {"side", sides.crops}},
        {{"code", "601"}, {"group", "6100"}, {"line", 1}},
        {{"code", "619"}, {"group", "6100"}, {"line", 19}, {"name", "支払手数料"}},
        {{"code", "623"}, {"group", "6100"}, {"line", 23}},
        {{"code", "631"}, {"group", "6110"}, {"line", 1}},
        {{"code", "632"}, {"group", "6120"}, {"line", 1}, {"side", sides.others}},
        {{"code", "633"}, {"group", "6130"}, {"line", 1}, {"side", sides.growing}},
        {{"code", "701"}, {"group", "7100"}, {"line", 1}},
        {{"code", "751"}, {"group", "7200"}, {"line", 1}},
        {{"code", "752"}, {"group", "7200"}, {"line", 2}},
        {{"code", "999"}, {"group", "9900"}, {"line", 0}, {"name", "諸口"}, {"tbGroup", "9900"}, {"side", 1}},
    });
    // Entries default to non-closing; the closing flag is set explicitly on the year-end rows.
    auto entry = [](const char* date, const char* debit, const char* credit, int amount, bool closing = false) {
        return json{{"date", date}, {"debit", debit}, {"credit", credit}, {"amount", amount}, {"closing", closing}};
    };
    // Cash 101 for record 1 works out as 500,000 + 1,000,000 + 50,000 - 20,000 + 70,000 - 30,000 -
    // 6,000 - 10,000 - 15,000 + 80,000 + 90,000 - 100,000 = 1,609,000. Account 214 works out as
    // 10,000 - 10,000 + 12,000 = 12,000.
    d["journal"] = json::array({
        entry("2023-03-25", "101", "401", 1000000),
        entry("2023-12-31", "124", "402", 40000, true),
        entry("2023-06-30", "101", "403", 50000),
        entry("2023-12-31", "501", "101", 20000, true),
        ContraEntry("530", sides.crops, 70000),
        entry("2023-04-10", "601", "101", 30000),
        entry("2023-05-10", "619", "101", 6000),
        entry("2023-07-10", "623", "101", 10000),
        entry("2023-12-31", "631", "101", 15000, true),
        ContraEntry("632", sides.others, 80000),
        ContraEntry("633", sides.growing, 90000),
        entry("2023-12-31", "214", "701", 10000, true),
        entry("2023-09-25", "751", "101", 100000),
        entry("2023-12-31", "752", "214", 12000, true),
    });

    if (record == 2) {
        // Accounts on lines their groups do not have: the opening crops have
        // one line (line 5 would be the seeds, line 9), the expenses end at
        // line 23 (line 24 would be the subtotal 31).
        d["accounts"].push_back({{"code", "502"}, {"group", "5100"}, {"line", 5}, {"name", "予備"}, {"side", 1}});
        d["accounts"].push_back({{"code", "624"}, {"group", "6100"}, {"line", 24}, {"name", "予備2"}, {"side", 1}});
        d["journal"].push_back(entry("2023-08-10", "502", "101", 5000));
        d["journal"].push_back(entry("2023-08-10", "624", "101", 4000));
    }

    json& t = d["tables"];
    // TEGAKI 0 lets the journal amounts stand. The stale KURIIRE3 of 999 is expected to become
    // 11,000 (5.5 % of 200,000), and FUSAIRISI is expected back as NikuyouGyuuTokurei.
    t["AO_SINKOKU"] = json::array({{{"TEGAKI", 0}, {"ZEIRISI_SIMEI1", "デモ会計事務所"}, {"GYOUSHUKUBUN", 1},
                                    {"KURIIRE1", 3000}, {"KURIIRE2", 200000}, {"KURIIRE3", 999}, {"KURIIRE4", 9000},
                                    {"HASUU", 0}, {"KOUJOKUBUN", 0}, {"KOUJO6", 0}, {"FUSAIRISI", 123456},
                                    {"HIZUKE", "2024-03-01"}}});
    // Crops by REC, the items interleaved: fields at 1, 3, 5, 8, 10, 12 and a
    // seventh at 14; each row's figures are multiples of its REC.
    json sales = json::array();
    // The area is rec + 0.5. The tests expect it as rec × 10,000 + 5,000 units, so 3.5 becomes
    // 35,000.
    auto crop = [&](int rec, const char* item) {
        sales.push_back({{"REC", rec}, {"ITEM", item}, {"KUBUN1", std::string(item) + std::to_string(rec)},
                         {"KUBUN2", "品種"}, {"MENSEKI", rec + 0.5}, {"SYUUKAKURYO", 10 * rec},
                         {"KISHU_SURYO", rec}, {"KISHU_KINGAKU", 100 * rec}, {"HANBAIGAKU", 1000 * rec},
                         {"KAJISYOHIGAKU", 10 * rec}, {"KIMATU_SURYO", 2 * rec}, {"KIMATU_KINGAKU", 200 * rec}});
    };
    // The rows are pushed out of order to check that they are sorted by REC. The seventh field row
    // (REC 14) is expected to be dropped from the rows and from the totals.
    for (int rec : {14, 10, 3, 5, 1, 8, 12}) crop(rec, "TAHATA");
    crop(2, "KAJYU");
    crop(4, "KAJYU");
    crop(6, "TOKUSYU");
    crop(9, "TIKUSAN");
    crop(11, "TIKUSAN");
    // Only MENSEKI of this totals row is read. Its label and its 999,999 sales are expected to be
    // ignored.
    sales.push_back({{"REC", 7}, {"ITEM", "NOUSANKEI"}, {"KUBUN1", "計"}, {"MENSEKI", 300}, {"HANBAIGAKU", 999999}});
    t["AO_SYUNYU"] = sales;
    // The 185,000.4 is expected back as 185,000. REC 4 falls on the totals row, so its label and
    // its 5 yen are replaced by the total of the first three rows, 491,800.
    t["AO_SYUNYU_ZASHUU"] = json::array({
        {{"REC", 1}, {"KUBUN", "農業共済金"}, {"KINGAKU", 185000.4}},
        {{"REC", 2}, {"KUBUN", "作業受託"}, {"KINGAKU", 96800}},
        {{"REC", 3}, {"KUBUN", "交付金"}, {"KINGAKU", 210000}},
        {{"REC", 4}, {"KUBUN", "四件目"}, {"KINGAKU", 5}},
    });
    json inventories = json::array();
    // Every row has an opening quantity of 1 and a closing quantity of 2. The totals row therefore
    // counts rows: 1 + 5 + 1 + 2 = 9.
    auto inventory = [&](int rec, const char* item, int kishu, int kimatu) {
        inventories.push_back({{"REC", rec}, {"ITEM", item}, {"KUBUN", std::string(item) + std::to_string(rec)},
                               {"KISHU_SURYO", 1}, {"KISHU_TANI", "kg"}, {"KISHU_KINGAKU", kishu},
                               {"KIMATU_SURYO", 2}, {"KIMATU_TANI", "袋"}, {"KIMATU_KINGAKU", kimatu}});
    };
    inventory(1, "MISYUKAKU", 0, 38000);
    // HANBAI rows REC 2–7 become rows 1–5, HANBAI2 to HANBAI6; HANBAI7 is expected to be dropped.
    for (int rec = 2; rec <= 7; ++rec) inventory(rec, "HANBAI", 1000 * rec, 2000 * rec);  // six rows, five kept
    inventory(8, "SYUBYOU", 26000, 27200);
    inventory(9, "SONOTA", 66000, 52800);
    inventory(10, "SONOTA", 58000, 71500);
    t["AO_NOUSANBUTUIGAI"] = inventories;
    // Rows are placed by REC, so row 3 stays empty. Row 1's stored total of 1 is expected to
    // become 95,000, and row 5 to total 10 + 20 + 30 = 60 days.
    t["AO_YATOININHI"] = json::array({
        {{"REC", 1}, {"SIMEI", "宮坂 文子"}, {"NISUU", 10}, {"SIKYU_GENKIN", 90000}, {"SIKYU_GENBUTU", 5000},
         {"SIKYU_GOKEI", 1}, {"GENSENZEIGAKU", 1000}},
        {{"REC", 2}, {"SIMEI", "小林 正義"}, {"NISUU", 20}, {"SIKYU_GENKIN", 180000}},
        {{"REC", 4}, {"SIMEI", "2"}, {"NISUU", 30}, {"SIKYU_GENKIN", 270000}, {"SIKYU_GENBUTU", 10000}},
    });
    // Only SENJYU 1 rows numbered 1 to 4 are expected on the form. Number 5 is dropped, and number
    // 2 is not family, so row 2 stays empty. Row 5 sums 600,000 + 100,000 salaries plus the 50,000
    // bonus.
    t["AO_KYUUYO"] = json::array({
        {{"NUMBER", 1}, {"SENJYU", 1}, {"SIMEI", "高畑 千代子"}, {"TUZUKIGARA", "妻"}, {"NENREI", 61},
         {"TUKISUU", 12}, {"KYUUYO", 600000}, {"SHOUYO", 50000}},
        {{"NUMBER", 4}, {"SENJYU", 1}, {"SIMEI", "高畑 悠斗"}, {"TUZUKIGARA", "長男"}, {"TUKISUU", 6},
         {"KYUUYO", 100000}},
        {{"NUMBER", 5}, {"SENJYU", 1}, {"SIMEI", "五人目"}, {"KYUUYO", 999999}},
        {{"NUMBER", 2}, {"SENJYU", 0}, {"SIMEI", "雇用者"}, {"KYUUYO", 888888}},
    });
    // REC 3 is the totals row, so its stored 777,777 is expected to be replaced by row 1's own
    // 100,000 and its name left empty.
    t["AO_KAJYU"] = json::array({
        {{"REC", 1}, {"MEISHOU1", "りんご"}, {"MEISHOU2", "若木 60本"}, {"SYUTOKUHIZUKE_YY", "H30"},
         {"SYUTOKUHIZUKE_MM", "04"}, {"SYUTOKUHIZUKE_DD", "10"}, {"ZENNENKURIKOSIGAKU", 100000},
         {"IKUSEI_SYUBYOUHI", 20000}, {"IKUSEI_HIRYOUHI", 30000}, {"IKUSEI_SYUNYUGAKU", 5000},
         {"SYUTOKUGAKU", 0}},
        {{"REC", 3}, {"MEISHOU1", "三行目"}, {"ZENNENKURIKOSIGAKU", 777777}},
    });
    t["AO_KAJYU_KEISAN"] = json::array({{{"REC", 1}, {"KEISANHOUHOU", "実額で計算"}},
                                        {{"REC", 4}, {"KEISANHOUHOU", "四行目"}}});
    // The 50.5 area is expected as 505,000 units on row 2, leaving row 1 empty.
    t["AO_TIDAI_CHINSHAKU"] = json::array({{{"REC", 2}, {"JYUSHO1", "須坂市"}, {"JYUSHO2", "宮下 敏夫"},
                                            {"KOSAKURYO", "小作料（田）"}, {"MENSEKI", 50.5},
                                            {"SHIHARAIGAKU", 150000}}});
    t["AO_RISI"] = json::array({{{"REC", 1}, {"SIHARAISAKI1", "農協"}, {"KIMATU", 3000000}, {"RISI", 17200},
                                 {"KEIHI", 17200}}});
    t["AO_HOUSHU"] = json::array({{{"REC", 2}, {"SIHARAISAKI2", "税理士"}, {"HOUSHU", 132000}, {"KEIHI", 132000},
                                   {"GENSEN", 13477}}});
    t["AO_NOTE"] = json::array({{{"REC", 1}, {"NOTE", "一行目"}}, {{"REC", 10}, {"NOTE", "十行目"}},
                                {{"REC", 11}, {"NOTE", "十一行目"}}});
    // The only fixed asset. The test expects it on printed row 1 with a positive expense, and row
    // 12 repeating that expense.
    d["assets"] = json::array({{{"KCODE", "115"}, {"MEISYOU", "トラクター"}, {"SURYO", 1}, {"GSHOUHOU", 1},
                                {"SYUTODATE", "2020-04-01"}, {"SYUTOKIN", 500000}, {"KISYUMISYOUKIN", 300000},
                                {"TAIYOUYY", 7}, {"SYOUKIKANSTR", 1}, {"SYOUKIKANEND", 12}, {"SYOUKINKEI", 71500},
                                {"JIGYOUWARIAI_NEW", 100}}});
    return d;
}

// Record 1 keeps the chart's sides (credited contra rows); record 2 turns
// them to the other sides and has two accounts on lines outside their groups.
constexpr ContraSides kChartSides{2, 2, 2};
// With sides 1, 3 and 4, the expected contra lines are -70,000, -80,000 and +90,000.
constexpr ContraSides kOtherSides{1, 3, 4};

class FarmStatement : public testing::Test {
protected:
    // Both farms are written once per suite; each test then connects one record.
    static void SetUpTestSuite() {
        fixture_ = new test::StatementFixture(refdb::DemoSystemDescription(),
                                              {Farm(1, kChartSides), Farm(2, kOtherSides)});
    }
    static void TearDownTestSuite() {
        delete fixture_;
        fixture_ = nullptr;
    }

    // Disconnects after each test. The contra test also calls this between its cases so that the
    // next Open starts disconnected.
    void TearDown() override { fixture_->Disconnect(); }

    // Connects the farm of that record as it was built.
    void Open(int record) { fixture_->Connect(record); }

    // Shared by every test in the suite; it is owned here and deleted in TearDownTestSuite.
    static inline test::StatementFixture* fixture_ = nullptr;
    // Collects messages raised during a load; a clean load of record 1 must leave it empty.
    test::MessageRecorder messages_;
};

TEST_F(FarmStatement, TheWalkPlacesEachGroupOnItsLines) {
    Open(1);
    TNougyouKessansyoIO s;
    // Only this test hands the store a transaction. After Load the transaction must not be left
    // open.
    s.SetTransaction(DM().IBTransactionDAT);
    // With argument 0 the stored TEGAKI flag decides the mode. The manual-mode test shows that 1
    // takes the journal amounts even when TEGAKI is 1.
    s.Load(0);
    EXPECT_TRUE(messages_.entries.empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    const TNougyouKessansyoRec& R = s.Rec;

    EXPECT_EQ(R.AO_YAGO, S("みどり農園"));
    EXPECT_EQ(R.ZEIRISI_SIMEI1, S("デモ会計事務所"));
    EXPECT_EQ(R.Hizuke, Date(2024, 3, 1));
    EXPECT_EQ(R.NikuyouGyuuTokurei, Yen(123456));

    const std::pair<int, std::int64_t> lines[] = {
        {1, 1000000}, {2, 40000}, {3, 50000}, {4, 1090000}, {5, 20000}, {6, 70000}, {7, 1140000},
        {8, 30000},   {26, 6000}, {30, 10000}, {31, 46000}, {32, 15000}, {33, 80000}, {34, 90000},
        {35, -109000}, {36, 1249000}, {37, 10000}, {40, 10000}, {41, 100000}, {42, 12000}, {45, 112000},
        {46, 1147000}, {47, 650000}, {48, 497000},
        {9, 0}, {27, 0}, {38, 0}, {43, 0},
    };
    for (auto [line, yen] : lines) EXPECT_EQ(R.Soneki[line].Kingaku, Yen(yen)) << "line " << line;
    EXPECT_EQ(R.Soneki[26].Name, S("支払手数料"));
    EXPECT_EQ(R.Soneki[34].Name, S("果樹牛馬等の育成費用"));
    // Every line of a statement item knows its record, spare lines included.
    EXPECT_EQ(R.Soneki[34].Rec, ItemRec("6130", 1));
    EXPECT_EQ(R.Soneki[26].Rec, ItemRec("6100", 19));
    EXPECT_EQ(R.Soneki[44].Rec, ItemRec("7200", 4));
    EXPECT_EQ(R.Sisan[15].Rec, ItemRec("1100", 15));
    EXPECT_GT(R.Soneki[34].Rec, 0);

    // Balance sheet.
    EXPECT_EQ(R.Sisan[1].Kishu, Yen(500000));
    EXPECT_EQ(R.Sisan[1].Kimatu, Yen(1609000));
    EXPECT_EQ(R.Sisan[24].Kimatu, Yen(40000));
    EXPECT_EQ(R.Fusai[14].Kishu, Yen(10000));
    EXPECT_EQ(R.Fusai[14].Kimatu, Yen(12000));
    EXPECT_EQ(R.Fusai[24].Kimatu, Yen(1147000));
    EXPECT_EQ(R.Sisan[25].Kimatu, R.Fusai[25].Kimatu);
    EXPECT_EQ(R.Sisan[25].Kishu, R.Fusai[25].Kishu);

    // The bad-debt limit of a farm is 5.5 % although the classification says 1.
    EXPECT_EQ(R.Kasidaore.GYOUSHUKUBUN, 1);
    // 200,000 × 5.5 % = 11,000 replaces the stored 999, and 3,000 + 9,000 gives KURIIRE5.
    EXPECT_EQ(R.Kasidaore.KURIIRE3, Yen(11000));
    EXPECT_EQ(R.Kasidaore.KURIIRE5, Yen(12000));
}

TEST_F(FarmStatement, ContraLinesTurnDebitSideRowsRound) {
    // Each row closes at +amount in its natural direction.
    struct Case {
        int record;
        std::int64_t crops, others, growing;
    } cases[] = {
        {1, 70000, 80000, 90000},    // sides 2, 2, 2: kept
        {2, -70000, -80000, 90000},  // sides 1, 3, 4: 1 and 3 negated, 4 kept
    };
    // Both records are loaded in turn in the same test, so the second case depends on the TearDown
    // call at the bottom of the loop.
    for (const Case& c : cases) {
        Open(c.record);
        TNougyouKessansyoIO s;
        s.Load(0);
        EXPECT_EQ(s.Rec.Soneki[6].Kingaku, Yen(c.crops)) << c.record;
        EXPECT_EQ(s.Rec.Soneki[33].Kingaku, Yen(c.others)) << c.record;
        EXPECT_EQ(s.Rec.Soneki[34].Kingaku, Yen(c.growing)) << c.record;
        // Lines outside a group's own lines are not placed (record 2 has them).
        EXPECT_EQ(s.Rec.Soneki[5].Kingaku, Yen(20000)) << c.record;
        EXPECT_EQ(s.Rec.Soneki[9].Kingaku, Yen(0)) << c.record;
        EXPECT_EQ(s.Rec.Soneki[31].Kingaku, Yen(46000)) << c.record;
        // The subtotal line keeps an empty name rather than taking the name of account 624.
        EXPECT_EQ(s.Rec.Soneki[31].Name, "") << c.record;
        TearDown();
    }
}

TEST_F(FarmStatement, BreakdownTablesAreReadByPosition) {
    Open(1);
    TNougyouKessansyoIO s;
    s.Load(0);
    const TNougyouKessansyoRec& R = s.Rec;

    // Fields: the n-th row of the item in REC order is row n; the seventh is
    // left out. The other items count from 1 on their own.
    const int fields[6] = {1, 3, 5, 8, 10, 12};
    for (int i = 1; i <= 6; ++i) {
        const int rec = fields[i - 1];
        EXPECT_EQ(R.SyunyuTahata[i].KUBUN1, "TAHATA" + std::to_string(rec)) << i;
        EXPECT_EQ(R.SyunyuTahata[i].KUBUN2, S("品種"));
        // Field row i holds the i-th field REC in sorted order; for REC 1 the area is 1.5, that is
        // 15,000 units.
        EXPECT_EQ(R.SyunyuTahata[i].MENSEKI, Amount::FromUnits(rec * 10000 + 5000)) << i;
        EXPECT_EQ(R.SyunyuTahata[i].HANBAIGAKU, Yen(1000 * rec)) << i;
        EXPECT_EQ(R.SyunyuTahata[i].KIMATU_SURYO, Yen(2 * rec)) << i;
    }
    EXPECT_EQ(R.SyunyuKajyu[1].KUBUN1, "KAJYU2");
    EXPECT_EQ(R.SyunyuKajyu[2].KUBUN1, "KAJYU4");
    EXPECT_TRUE(R.SyunyuKajyu[3].KUBUN1.empty());
    EXPECT_EQ(R.SyunyuTokusyu[1].KUBUN1, "TOKUSYU6");
    EXPECT_EQ(R.SyunyuTikusan[2].KUBUN1, "TIKUSAN11");
    // Of the crop totals only the area is read; the amounts are summed.
    EXPECT_EQ(R.SyunyuNousanKei.MENSEKI, Yen(300));
    EXPECT_TRUE(R.SyunyuNousanKei.KUBUN1.empty());
    // 51 is the sum of the nine crop RECs placed: six fields, two fruit and one special facility.
    // REC 14 is left out.
    EXPECT_EQ(R.SyunyuNousanKei.HANBAIGAKU, Yen(1000 * (1 + 3 + 5 + 8 + 10 + 12 + 2 + 4 + 6)));
    // The grand totals add the livestock RECs 9 and 11 to the crop total.
    EXPECT_EQ(R.SyunyuGoukei.HANBAIGAKU, Yen(1000 * (51 + 9 + 11)));
    EXPECT_EQ(R.SyunyuGoukei.KAJISYOHIGAKU, Yen(10 * (51 + 9 + 11)));

    // Miscellaneous income: three rows, whole yen.
    EXPECT_EQ(R.Zassyu[1].KUBUN, S("農業共済金"));
    EXPECT_EQ(R.Zassyu[1].KINGAKU, Yen(185000));
    EXPECT_EQ(R.Zassyu[3].KINGAKU, Yen(210000));
    EXPECT_EQ(R.Zassyu[4].KUBUN, "");
    EXPECT_EQ(R.Zassyu[4].KINGAKU, Yen(185000 + 96800 + 210000));

    // Inventories other than crops.
    EXPECT_EQ(R.IgaiMisyukaku[1].KIMATU_KINGAKU, Yen(38000));
    // "kg" is ASCII and compares equal in either encoding; the other unit needs conversion.
    EXPECT_EQ(R.IgaiMisyukaku[1].KISHU_TANI, "kg");
    EXPECT_EQ(R.IgaiMisyukaku[1].KIMATU_TANI, S("袋"));
    EXPECT_EQ(R.IgaiHanbai[1].KUBUN, "HANBAI2");
    EXPECT_EQ(R.IgaiHanbai[5].KUBUN, "HANBAI6");
    EXPECT_EQ(R.IgaiSyubyou[1].KISHU_KINGAKU, Yen(26000));
    EXPECT_EQ(R.IgaiSonota[2].KIMATU_KINGAKU, Yen(71500));
    EXPECT_EQ(R.IgaiGoukei.KISHU_SURYO, Yen(9));
    // Sales rows REC 2–6 contribute 1,000 × 20 at the opening and 2,000 × 20 at the closing; REC 7
    // is not counted.
    EXPECT_EQ(R.IgaiGoukei.KISHU_KINGAKU, Yen(1000 * (2 + 3 + 4 + 5 + 6) + 26000 + 66000 + 58000));
    EXPECT_EQ(R.IgaiGoukei.KIMATU_KINGAKU, Yen(38000 + 2000 * (2 + 3 + 4 + 5 + 6) + 27200 + 52800 + 71500));

    // Hired labour by REC; row 3 has no entry.
    EXPECT_EQ(R.Yatoinin[1].SIMEI, S("宮坂 文子"));
    EXPECT_EQ(R.Yatoinin[1].SIKYU_GOKEI, Yen(95000));
    EXPECT_TRUE(R.Yatoinin[3].SIMEI.empty());
    EXPECT_EQ(R.Yatoinin[4].SIMEI, "2");
    EXPECT_EQ(R.Yatoinin[5].NISUU, 60);
    EXPECT_EQ(R.Yatoinin[5].SIKYU_GOKEI, Yen(95000 + 180000 + 280000));

    // Family employees 1-4 only; employees are not family.
    EXPECT_EQ(R.Senjyusya[1].TUZUKIGARA, S("妻"));
    EXPECT_EQ(R.Senjyusya[4].SIMEI, S("高畑 悠斗"));
    EXPECT_TRUE(R.Senjyusya[2].SIMEI.empty());
    EXPECT_TRUE(R.Senjyusya[5].SIMEI.empty());
    // Row 5 totals only the two family rows kept: 600,000 + 100,000. The 999,999 and 888,888 rows
    // are not counted.
    EXPECT_EQ(R.Senjyusya[5].KYUUYO, Yen(700000));
    EXPECT_EQ(R.Senjyusya[5].GOUKEI, Yen(750000));

    // Depreciation: one asset on printed row 1, the totals on row 12.
    EXPECT_EQ(R.GenkaOverflow, 0);
    EXPECT_EQ(R.GenkaSmallAssets, 0);
    EXPECT_EQ(R.Genka[1].MEISYOU, S("トラクター"));
    EXPECT_TRUE(R.Genka[2].MEISYOU.empty());
    EXPECT_GT(R.Genka[1].Expense, Amount());
    // With one asset and no small assets, totals row 12 equals row 1.
    EXPECT_EQ(R.Genka[12].Expense, R.Genka[1].Expense);

    // Growing costs: row 3 is the totals, never a stored row.
    EXPECT_EQ(R.Ikusei[1].SYUTOKUHIZUKE_YY, "H30");
    EXPECT_EQ(R.Ikusei[1].SYUTOKUHIZUKE_MM, "04");
    EXPECT_EQ(R.Ikusei[1].SYUTOKUHIZUKE_DD, "10");
    EXPECT_EQ(R.Ikusei[1].IKUSEI_SYOKEI, Yen(50000));
    EXPECT_EQ(R.Ikusei[1].IKUSEI_KASANGAKU, Yen(45000));
    EXPECT_EQ(R.Ikusei[1].YOKUNENKURIKOSIGAKU, Yen(145000));
    EXPECT_TRUE(R.Ikusei[3].MEISHOU1.empty());
    EXPECT_EQ(R.Ikusei[3].ZENNENKURIKOSIGAKU, Yen(100000));
    EXPECT_EQ(R.KeisanHouhou[1], S("実額で計算"));
    EXPECT_TRUE(R.KeisanHouhou[2].empty());
    EXPECT_EQ(R.KeisanHouhou[4], S("四行目"));

    EXPECT_TRUE(R.Chinsyaku[1].JYUSHO1.empty());
    EXPECT_EQ(R.Chinsyaku[2].KOSAKURYO, S("小作料（田）"));
    EXPECT_EQ(R.Chinsyaku[2].MENSEKI, Amount::FromUnits(505000));
    EXPECT_EQ(R.Chinsyaku[2].SHIHARAIGAKU, Yen(150000));
    EXPECT_EQ(R.Risi[1].RISI, Yen(17200));
    EXPECT_EQ(R.Housyu[2].GENSEN, Yen(13477));
    EXPECT_EQ(R.Note[1], S("一行目"));
    EXPECT_EQ(R.Note[10], S("十行目"));
}

// TEGAKI 1 makes the load take each line's AO_KIMATUZAN / AO_KISHUZAN from EXTERKS, by group and
// sub-record, instead of the journal.
TEST_F(FarmStatement, ManualModeTakesTheEnteredAmounts) {
    Open(1);
    Exec({"UPDATE AO_SINKOKU SET TEGAKI=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=777 WHERE KGROUP='6130' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=0 WHERE KGROUP='6100' AND SUBREC=1",
          "UPDATE EXTERKS SET AO_KIMATUZAN=555 WHERE KGROUP='7200' AND SUBREC=4",
          "UPDATE EXTERKS SET AO_KISHUZAN=11, AO_KIMATUZAN=22 WHERE KGROUP='1100' AND SUBREC=1"});
    TNougyouKessansyoIO s;
    s.Load(0);
    const TNougyouKessansyoRec& R = s.Rec;
    EXPECT_EQ(R.Tegaki, 1);
    // The 777 entered for the growing costs is taken as it stands, without the contra sign applied
    // to journal amounts.
    EXPECT_EQ(R.Soneki[34].Kingaku, Yen(777));  // no contra sign on an entered amount
    EXPECT_EQ(R.Soneki[8].Kingaku, Yen(0));
    EXPECT_EQ(R.Soneki[44].Kingaku, Yen(555));
    // Every line with an item takes what was entered, nothing for the family
    // salaries here although the accounts show them.
    EXPECT_EQ(R.Soneki[41].Kingaku, Yen(0));
    EXPECT_EQ(R.Soneki[45].Kingaku, Yen(555));
    EXPECT_EQ(R.Sisan[1].Kishu, Yen(11));
    EXPECT_EQ(R.Sisan[1].Kimatu, Yen(22));

    TNougyouKessansyoIO forced;
    // Load(1) ignores the stored TEGAKI and gives record 1's journal figures again.
    forced.Load(1);
    EXPECT_EQ(forced.Rec.Soneki[34].Kingaku, Yen(90000));
    EXPECT_EQ(forced.Rec.Soneki[8].Kingaku, Yen(30000));
    EXPECT_EQ(forced.Rec.Sisan[1].Kishu, Yen(500000));
}

TEST_F(FarmStatement, AFailedReadingFailsTheLoadWithTheStatementsMessage) {
    Open(1);
    // Dropping the table makes the growing-cost read fail inside the load.
    Exec({"DROP TABLE AO_KAJYU"});
    TNougyouKessansyoIO s;
    try {
        s.Load(0);
        // This is reached only if Load returned instead of throwing.
        FAIL() << "the load went on without the growing costs";
    } catch (const EStatementError& e) {
        EXPECT_STREQ(e.what(), kStatementReadFailed);
        // Where names the failing step, and Cause carries the database error that started the
        // failure.
        EXPECT_EQ(e.Where, "TKojinKessansyoIO.SelectNougyou");
        ASSERT_TRUE(e.Cause);
        EXPECT_THROW(std::rethrow_exception(e.Cause), db::FbError);
    }
    // The failed load must not leave the data transaction open.
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

}  // namespace
}  // namespace zr::statements
