#include "statements/nougyou_kessansyo_io.h"

#include <span>

#include "db/firebird.h"

namespace zr::statements {

namespace {

// Printed rows of the depreciation schedule on the agricultural statement.
constexpr int kGenkaPrintedRows = 11;

// Where the income-statement groups land: line s of the group (first..last)
// goes to statement line s + offset. Each group stays on its own lines, so
// that an account with a larger line number never lands on a neighbouring
// line or a total. The closing inventories and the growing costs deducted
// from the expenses are contra lines.
struct TPlGroup {
    const char* Group;
    int First, Last;
    int Offset;
    bool Contra;
};
constexpr TPlGroup kPlGroups[] = {
    {"4100", 1, 3, 0, false},    // 1-3 sales, consumption, miscellaneous income
    {"5100", 1, 1, 4, false},    // 5 opening crops
    {"5300", 1, 1, 5, true},     // 6 closing crops
    {"6100", 1, 23, 7, false},   // 8-30 expenses
    {"6110", 1, 1, 31, false},   // 32 opening inventory other than crops
    {"6120", 1, 1, 32, true},    // 33 closing inventory other than crops
    {"6130", 1, 1, 33, true},    // 34 growing costs of fruit trees and cattle
    {"7100", 1, 3, 36, false},   // 37-39 reversals of provisions
    {"7200", 1, 4, 40, false},   // 41-44 family-employee salaries and provisions
};

// The group's rule for a row of that group and line, with the row's
// income-statement line in target; nullptr when the row has no line.
const TPlGroup* PlGroupOf(const std::string& group, int line, int& target) {
    for (const TPlGroup& g : kPlGroups)
        if (group == g.Group) {
            if (line < g.First || line > g.Last) return nullptr;
            target = line + g.Offset;
            return &g;
        }
    return nullptr;
}

// Reads the rows of one ITEM of a breakdown table in REC order: the n-th row
// returned goes to row n; rows beyond the table are ignored.
template <class Rows, class Apply>
void ReadByItem(db::Statement& q, const char* item, Rows rows, Apply apply) {
    q.Set("ITEM", item);
    std::size_t n = 0;
    while (q.Fetch()) {
        if (n < rows.size()) apply(q, rows[n]);
        ++n;
    }
    q.Close();
}

void ReadSalesRow(db::Statement& q, TSyunyuKingakuRec& r) {
    r.KUBUN1 = q.AsString("KUBUN1");
    r.KUBUN2 = q.AsString("KUBUN2");
    r.MENSEKI = q.AsAmount("MENSEKI");
    r.SYUUKAKURYO = q.AsAmount("SYUUKAKURYO");
    r.KISHU_SURYO = q.AsAmount("KISHU_SURYO");
    r.KISHU_KINGAKU = q.AsAmount("KISHU_KINGAKU");
    r.HANBAIGAKU = q.AsAmount("HANBAIGAKU");
    r.KAJISYOHIGAKU = q.AsAmount("KAJISYOHIGAKU");
    r.KIMATU_SURYO = q.AsAmount("KIMATU_SURYO");
    r.KIMATU_KINGAKU = q.AsAmount("KIMATU_KINGAKU");
}

void ReadInventoryRow(db::Statement& q, TNousanIgaiTanaorosiRec& r) {
    r.KUBUN = q.AsString("KUBUN");
    r.KISHU_SURYO = q.AsAmount("KISHU_SURYO");
    r.KISHU_TANI = q.AsString("KISHU_TANI");
    r.KISHU_KINGAKU = q.AsAmount("KISHU_KINGAKU");
    r.KIMATU_SURYO = q.AsAmount("KIMATU_SURYO");
    r.KIMATU_TANI = q.AsString("KIMATU_TANI");
    r.KIMATU_KINGAKU = q.AsAmount("KIMATU_KINGAKU");
}

}  // namespace

TNougyouKessansyoIO::TNougyouKessansyoIO() { ClearRecord(); }

TNougyouKessansyoIO::~TNougyouKessansyoIO() = default;

void TNougyouKessansyoIO::ClearRecord() { Rec = TNougyouKessansyoRec(); }

void TNougyouKessansyoIO::Select(int argument) { SelectNougyou(argument); }

void TNougyouKessansyoIO::SelectNougyou(int argument) {
    ReadBasicSettings();

    ReadSinkoku("KOUJOKUBUN,KOUJO6,KOUJO7,KOUJO8,KOUJO9,", "HIZUKE,KISHU,KIMATU,YOUSI,COLOR,WAKU,FUSAIRISI",
                [this](db::Statement& q) {
                    ReadAllowanceAndDeduction(q, Rec.Kasidaore, Rec.Koujo);
                    Rec.NikuyouGyuuTokurei = q.AsAmount("FUSAIRISI");
                });

    ReadSales();
    ReadInventories();
    ReadBreakdowns();

    WalkBalances(Rec.Sisan.Span(), Rec.Fusai.Span(), [this](const TWalkRow& r) { MapProfitAndLoss(r); });

    const bool manual = ManualMode();
    ReadItems([&](const TItem& it) {
        auto sheet = [&](TLines<TTaisyakuTaisyouhyoRec, 25>& table, int n) {
            if (n < 1 || n > 24) return;  // line 25 is the totals
            table[n].Rec = it.Rec;
            if (manual) {
                table[n].Kishu = it.Kishuzan;
                table[n].Kimatu = it.Kimatuzan;
            }
        };
        if (it.Group == "1100") {
            sheet(Rec.Sisan, it.Line);
        } else if (it.Group == "2100") {
            sheet(Rec.Fusai, it.Line);
        } else {
            int n = 0;
            if (!PlGroupOf(it.Group, it.Line, n)) return;
            Rec.Soneki[n].Rec = it.Rec;
            if (manual) Rec.Soneki[n].Kingaku = it.Kimatuzan;
        }
    });
}

void TNougyouKessansyoIO::ReadSales() {
    db::Statement q(*transaction_,
                    "SELECT REC,ITEM,KUBUN1,KUBUN2,MENSEKI,SYUUKAKURYO,KISHU_SURYO,KISHU_KINGAKU,HANBAIGAKU,"
                    "KAJISYOHIGAKU,KIMATU_SURYO,KIMATU_KINGAKU FROM AO_SYUNYU WHERE ITEM=:ITEM ORDER BY REC");
    ReadByItem(q, "TAHATA", Rec.SyunyuTahata.Span(), ReadSalesRow);
    ReadByItem(q, "KAJYU", Rec.SyunyuKajyu.Span(), ReadSalesRow);
    ReadByItem(q, "TOKUSYU", Rec.SyunyuTokusyu.Span(), ReadSalesRow);
    // Of the crop totals only the area is entered; the amounts are totals.
    ReadByItem(q, "NOUSANKEI", std::span<TSyunyuKingakuRec>(&Rec.SyunyuNousanKei, 1),
               [](db::Statement& s, TSyunyuKingakuRec& r) { r.MENSEKI = s.AsAmount("MENSEKI"); });
    ReadByItem(q, "TIKUSAN", Rec.SyunyuTikusan.Span(), ReadSalesRow);

    // Miscellaneous income: rows 1-3 in REC order, whole yen.
    db::Statement z(*transaction_, "SELECT REC,KUBUN,KINGAKU FROM AO_SYUNYU_ZASHUU ORDER BY REC");
    int n = 0;
    while (z.Fetch()) {
        if (++n > 3) continue;
        Rec.Zassyu[n].KUBUN = z.AsString("KUBUN");
        Rec.Zassyu[n].KINGAKU = Amount::FromYen(z.AsInt("KINGAKU"));
    }
}

void TNougyouKessansyoIO::ReadInventories() {
    db::Statement q(*transaction_,
                    "SELECT REC,ITEM,KUBUN,KISHU_SURYO,KISHU_TANI,KISHU_KINGAKU,KIMATU_SURYO,KIMATU_TANI,"
                    "KIMATU_KINGAKU FROM AO_NOUSANBUTUIGAI WHERE ITEM=:ITEM ORDER BY REC");
    ReadByItem(q, "MISYUKAKU", Rec.IgaiMisyukaku.Span(), ReadInventoryRow);
    ReadByItem(q, "HANBAI", Rec.IgaiHanbai.Span(), ReadInventoryRow);
    ReadByItem(q, "SYUBYOU", Rec.IgaiSyubyou.Span(), ReadInventoryRow);
    ReadByItem(q, "SONOTA", Rec.IgaiSonota.Span(), ReadInventoryRow);
}

void TNougyouKessansyoIO::ReadBreakdowns() {
    db::Transaction& tr = *transaction_;

    // Hired labour: rows 1-4 by REC (row 5 is the totals).
    {
        db::Statement q(tr,
                        "SELECT REC,SIMEI,NISUU,SIKYU_GENKIN,SIKYU_GENBUTU,SIKYU_GOKEI,GENSENZEIGAKU "
                        "FROM AO_YATOININHI ORDER BY REC");
        while (q.Fetch()) {
            const std::int64_t n = q.AsInt("REC");
            if (n < 1 || n > 4) continue;
            TYatoininhiRec& y = Rec.Yatoinin[int(n)];
            y.SIMEI = q.AsString("SIMEI");
            y.NISUU = int(q.AsInt("NISUU"));
            y.SIKYU_GENKIN = q.AsAmount("SIKYU_GENKIN");
            y.SIKYU_GENBUTU = q.AsAmount("SIKYU_GENBUTU");
            y.SIKYU_GOKEI = q.AsAmount("SIKYU_GOKEI");
            y.GENSENZEIGAKU = q.AsAmount("GENSENZEIGAKU");
        }
    }

    // Family employees: persons 1-4 (row 5 is the totals).
    ReadFamilyEmployees(tr, Rec.Senjyusya.Span().first<4>());

    TGenkaTarget genka;
    genka.Printed = &Rec.Genka[1];
    genka.PrintedCount = kGenkaPrintedRows;
    genka.Overflow = &Rec.GenkaOverflow;
    genka.SmallAssets = &Rec.GenkaSmallAssets;
    LoadDepreciation(genka);

    // Growing costs: rows 1-2 by REC (row 3 is the totals).
    {
        db::Statement q(tr,
                        "SELECT REC,MEISHOU1,MEISHOU2,SYUTOKUHIZUKE_YY,SYUTOKUHIZUKE_MM,SYUTOKUHIZUKE_DD,"
                        "ZENNENKURIKOSIGAKU,IKUSEI_SYUBYOUHI,IKUSEI_HIRYOUHI,IKUSEI_SYOKEI,IKUSEI_SYUNYUGAKU,"
                        "IKUSEI_KASANGAKU,SYUTOKUGAKU,YOKUNENKURIKOSIGAKU FROM AO_KAJYU ORDER BY REC");
        while (q.Fetch()) {
            const std::int64_t n = q.AsInt("REC");
            if (n < 1 || n > 2) continue;
            TKajyuGyubaIkuseiRec& k = Rec.Ikusei[int(n)];
            k.MEISHOU1 = q.AsString("MEISHOU1");
            k.MEISHOU2 = q.AsString("MEISHOU2");
            k.SYUTOKUHIZUKE_YY = q.AsString("SYUTOKUHIZUKE_YY");
            k.SYUTOKUHIZUKE_MM = q.AsString("SYUTOKUHIZUKE_MM");
            k.SYUTOKUHIZUKE_DD = q.AsString("SYUTOKUHIZUKE_DD");
            k.ZENNENKURIKOSIGAKU = q.AsAmount("ZENNENKURIKOSIGAKU");
            k.IKUSEI_SYUBYOUHI = q.AsAmount("IKUSEI_SYUBYOUHI");
            k.IKUSEI_HIRYOUHI = q.AsAmount("IKUSEI_HIRYOUHI");
            k.IKUSEI_SYOKEI = q.AsAmount("IKUSEI_SYOKEI");
            k.IKUSEI_SYUNYUGAKU = q.AsAmount("IKUSEI_SYUNYUGAKU");
            k.IKUSEI_KASANGAKU = q.AsAmount("IKUSEI_KASANGAKU");
            k.SYUTOKUGAKU = q.AsAmount("SYUTOKUGAKU");
            k.YOKUNENKURIKOSIGAKU = q.AsAmount("YOKUNENKURIKOSIGAKU");
        }
    }

    {
        db::Statement q(tr, "SELECT REC,KEISANHOUHOU FROM AO_KAJYU_KEISAN ORDER BY REC");
        while (q.Fetch()) {
            const std::int64_t n = q.AsInt("REC");
            if (n < 1 || n > Rec.KeisanHouhou.Count) continue;
            Rec.KeisanHouhou[int(n)] = q.AsString("KEISANHOUHOU");
        }
    }

    {
        db::Statement q(tr,
                        "SELECT REC,JYUSHO1,JYUSHO2,KOSAKURYO,MENSEKI,SHIHARAIGAKU FROM AO_TIDAI_CHINSHAKU "
                        "ORDER BY REC");
        while (q.Fetch()) {
            const std::int64_t n = q.AsInt("REC");
            if (n < 1 || n > Rec.Chinsyaku.Count) continue;
            TJidaiChinsyakuRec& c = Rec.Chinsyaku[int(n)];
            c.JYUSHO1 = q.AsString("JYUSHO1");
            c.JYUSHO2 = q.AsString("JYUSHO2");
            c.KOSAKURYO = q.AsString("KOSAKURYO");
            c.MENSEKI = q.AsAmount("MENSEKI");
            c.SHIHARAIGAKU = q.AsAmount("SHIHARAIGAKU");
        }
    }

    ReadInterest(tr, Rec.Risi.Span());
    ReadFees(tr, Rec.Housyu.Span());
    ReadNotes(tr, Rec.Note.Span());
}

void TNougyouKessansyoIO::MapProfitAndLoss(const TWalkRow& r) {
    int n = 0;
    const TPlGroup* g = PlGroupOf(r.Group, r.Line, n);
    if (!g) return;
    TSonekiKeisansyoRec& line = Rec.Soneki[n];
    line.Name = r.Name;
    line.Kingaku = g->Contra ? ContraSign(r.Taisyaku, r.Closing) : OrdinarySign(r.Taisyaku, r.Closing);
}

void TNougyouKessansyoIO::CalcTotals() {
    TNougyouKessansyoRec& R = Rec;

    // Sales breakdown: the crop totals keep their entered area; the grand
    // totals add the livestock products to them.
    TSyunyuKingakuRec& crops = R.SyunyuNousanKei;
    crops.KISHU_KINGAKU = crops.HANBAIGAKU = crops.KAJISYOHIGAKU = crops.KIMATU_KINGAKU = Amount();
    auto addCrops = [&](const auto& rows) {
        for (const TSyunyuKingakuRec& r : rows) {
            crops.KISHU_KINGAKU += r.KISHU_KINGAKU;
            crops.HANBAIGAKU += r.HANBAIGAKU;
            crops.KAJISYOHIGAKU += r.KAJISYOHIGAKU;
            crops.KIMATU_KINGAKU += r.KIMATU_KINGAKU;
        }
    };
    addCrops(R.SyunyuTahata);
    addCrops(R.SyunyuKajyu);
    addCrops(R.SyunyuTokusyu);
    TSyunyuKingakuRec& grand = R.SyunyuGoukei;
    grand.HANBAIGAKU = crops.HANBAIGAKU;
    grand.KAJISYOHIGAKU = crops.KAJISYOHIGAKU;
    for (const TSyunyuKingakuRec& r : R.SyunyuTikusan) {
        grand.HANBAIGAKU += r.HANBAIGAKU;
        grand.KAJISYOHIGAKU += r.KAJISYOHIGAKU;
    }

    R.Zassyu[4].KINGAKU = R.Zassyu[1].KINGAKU + R.Zassyu[2].KINGAKU + R.Zassyu[3].KINGAKU;

    // Inventories other than crops: totals over all four groups.
    TNousanIgaiTanaorosiRec& inv = R.IgaiGoukei;
    inv.KISHU_SURYO = inv.KISHU_KINGAKU = inv.KIMATU_SURYO = inv.KIMATU_KINGAKU = Amount();
    auto addInventories = [&](const auto& rows) {
        for (const TNousanIgaiTanaorosiRec& r : rows) {
            inv.KISHU_SURYO += r.KISHU_SURYO;
            inv.KISHU_KINGAKU += r.KISHU_KINGAKU;
            inv.KIMATU_SURYO += r.KIMATU_SURYO;
            inv.KIMATU_KINGAKU += r.KIMATU_KINGAKU;
        }
    };
    addInventories(R.IgaiMisyukaku);
    addInventories(R.IgaiHanbai);
    addInventories(R.IgaiSyubyou);
    addInventories(R.IgaiSonota);

    // Hired labour (row 4, the further workers, belongs to the totals).
    TYatoininhiRec& wages = R.Yatoinin[5];
    wages.NISUU = 0;
    wages.SIKYU_GENKIN = wages.SIKYU_GENBUTU = wages.SIKYU_GOKEI = wages.GENSENZEIGAKU = Amount();
    for (int i = 1; i <= 4; ++i) {
        TYatoininhiRec& y = R.Yatoinin[i];
        y.SIKYU_GOKEI = y.SIKYU_GENKIN + y.SIKYU_GENBUTU;
        wages.NISUU += y.NISUU;
        wages.SIKYU_GENKIN += y.SIKYU_GENKIN;
        wages.SIKYU_GENBUTU += y.SIKYU_GENBUTU;
        wages.SIKYU_GOKEI += y.SIKYU_GOKEI;
        wages.GENSENZEIGAKU += y.GENSENZEIGAKU;
    }

    SumPayRows(R.Senjyusya, 4);

    R.Genka[12] = DepreciationTotals(GenkaList, SyougakuList);

    // Growing costs: the year's costs less the income while growing are
    // added to what was carried over; what reached maturity leaves at its
    // acquisition cost.
    TKajyuGyubaIkuseiRec& it = R.Ikusei[3];
    it = TKajyuGyubaIkuseiRec();
    for (int i = 1; i <= 2; ++i) {
        TKajyuGyubaIkuseiRec& k = R.Ikusei[i];
        k.IKUSEI_SYOKEI = k.IKUSEI_SYUBYOUHI + k.IKUSEI_HIRYOUHI;
        k.IKUSEI_KASANGAKU = k.IKUSEI_SYOKEI - k.IKUSEI_SYUNYUGAKU;
        k.YOKUNENKURIKOSIGAKU = k.ZENNENKURIKOSIGAKU + k.IKUSEI_KASANGAKU - k.SYUTOKUGAKU;
        it.ZENNENKURIKOSIGAKU += k.ZENNENKURIKOSIGAKU;
        it.IKUSEI_SYUBYOUHI += k.IKUSEI_SYUBYOUHI;
        it.IKUSEI_HIRYOUHI += k.IKUSEI_HIRYOUHI;
        it.IKUSEI_SYOKEI += k.IKUSEI_SYOKEI;
        it.IKUSEI_SYUNYUGAKU += k.IKUSEI_SYUNYUGAKU;
        it.IKUSEI_KASANGAKU += k.IKUSEI_KASANGAKU;
        it.SYUTOKUGAKU += k.SYUTOKUGAKU;
        it.YOKUNENKURIKOSIGAKU += k.YOKUNENKURIKOSIGAKU;
    }

    // Income statement.
    auto& P = R.Soneki;
    auto sum = [&](int from, int to) {
        Amount s;
        for (int i = from; i <= to; ++i) s += P[i].Kingaku;
        return s;
    };
    P[4].Kingaku = sum(1, 3);
    P[7].Kingaku = P[4].Kingaku - P[5].Kingaku + P[6].Kingaku;
    P[31].Kingaku = sum(8, 30);
    P[35].Kingaku = P[31].Kingaku + P[32].Kingaku - P[33].Kingaku - P[34].Kingaku;
    P[36].Kingaku = P[7].Kingaku - P[35].Kingaku;
    P[40].Kingaku = sum(37, 39);
    P[45].Kingaku = sum(41, 44);
    P[46].Kingaku = P[36].Kingaku + P[40].Kingaku - P[45].Kingaku;

    // Bad-debt allowance: farming always takes the 5.5 % collective rate.
    TKasidaoreRec& kd = R.Kasidaore;
    kd.KURIIRE3 = CollectiveLimit(kd.KURIIRE2, 55, kd.HASUU);
    kd.KURIIRE5 = kd.KURIIRE1 + kd.KURIIRE4;

    // Blue-return special deduction, as on the general statement.
    if (auto deduction = SpecialDeduction(R.Koujo, P[46].Kingaku)) P[47].Kingaku = *deduction;
    P[48].Kingaku = P[46].Kingaku - P[47].Kingaku;

    R.Fusai[24].Kimatu = P[46].Kingaku;

    TotalBalanceSheet(R.Sisan.Span(), R.Fusai.Span());
}

}  // namespace zr::statements
