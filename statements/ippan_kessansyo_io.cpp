#include "statements/ippan_kessansyo_io.h"

#include "db/firebird.h"
#include "core/numbers.h"

namespace zr::statements {

namespace {

// Printed rows of the depreciation schedule on the general statement.
constexpr int kGenkaPrintedRows = 11;

}  // namespace

TIppanKessansyoIO::TIppanKessansyoIO() { ClearRecord(); }

TIppanKessansyoIO::~TIppanKessansyoIO() = default;

void TIppanKessansyoIO::ClearRecord() { Rec = TKojinKessansyoRec(); }

void TIppanKessansyoIO::Select(int argument) { SelectIppan(argument); }

void TIppanKessansyoIO::SelectIppan(int argument) {
    ReadBasicSettings();

    ReadSinkoku("KOUJOKUBUN,KOUJO6,KOUJO7,KOUJO8,KOUJO9,FUSAIRISI,", "HIZUKE,KISHU,KIMATU,YOUSI,COLOR,WAKU",
                [this](db::Statement& q) {
                    ReadAllowanceAndDeduction(q, Rec.Kasidaore, Rec.Koujo);
                });

    ReadSalaries(*transaction_, Rec.Kyuyo.Span());
    ReadFamilyEmployees(*transaction_, Rec.Senjyusya.Span());

    TGenkaTarget genka;
    genka.Printed = &Rec.Genka[1];
    genka.PrintedCount = kGenkaPrintedRows;
    genka.Overflow = &Rec.GenkaOverflow;
    genka.SmallAssets = &Rec.GenkaSmallAssets;
    genka.General = true;
    LoadDepreciation(genka);

    ReadInterest(*transaction_, Rec.Risi.Span());
    ReadRent(*transaction_, Rec.Tidai.Span());
    ReadFees(*transaction_, Rec.Housyu.Span());
    ReadNotes(*transaction_, Rec.Note.Span());

    WalkBalances(Rec.Sisan.Span(), Rec.Fusai.Span(), [this](const TWalkRow& r) { MapProfitAndLoss(r); });

    const bool manual = ManualMode();
    if (manual) {
        db::Statement q(*transaction_, "SELECT REC,URIAGE,SIIRE FROM AO_URIAGE ORDER BY REC");
        while (q.Fetch()) {
            int n = int(q.AsInt("REC"));
            if (!Rec.Tukibetu.Has(n)) continue;
            Rec.Tukibetu[n].Uriage = q.AsAmount("URIAGE");
            Rec.Tukibetu[n].Siire = q.AsAmount("SIIRE");
        }
    }
    ReadItems([&](const TItem& it) {
        auto line = [&](auto& table, int n) {
            if (!table.Has(n)) return;
            table[n].Rec = it.Rec;
            if (manual) table[n].Kingaku = it.Kimatuzan;
        };
        auto sheet = [&](auto& table, int n) {
            if (n < 1 || n > 24) return;  // line 25 is the totals
            table[n].Rec = it.Rec;
            if (manual) {
                table[n].Kishu = it.Kishuzan;
                table[n].Kimatu = it.Kimatuzan;
            }
        };
        const std::string& g = it.Group;
        const int s = it.Line;
        if (g == "1100") sheet(Rec.Sisan, s);
        else if (g == "2100") sheet(Rec.Fusai, s);
        else if (g == "5100") line(Rec.Soneki, 2);
        else if (g == "5200") line(Rec.Soneki, 3);
        else if (g == "5300") line(Rec.Soneki, 5);
        else if (g == "5510") line(Rec.Seizou, 1);
        else if (g == "5520") line(Rec.Seizou, 2);
        else if (g == "5530") line(Rec.Seizou, 4);
        else if (g == "5600") line(Rec.Seizou, 6);
        else if (g == "5700") { if (s >= 1 && s <= 14) line(Rec.Seizou, s + 6); }
        else if (g == "5810") line(Rec.Seizou, 23);
        else if (g == "5820") line(Rec.Seizou, 25);
        else if (g == "6100") { if (s >= 1 && s <= 24) line(Rec.Soneki, s + 7); }
        else if (g == "7100") { if (s >= 1 && s <= 3) line(Rec.Soneki, s + 33); }
        else if (g == "7200") { if (s >= 1 && s <= 4) line(Rec.Soneki, s + 37); }
    });
}

void TIppanKessansyoIO::MapProfitAndLoss(const TWalkRow& r) {
    const std::string& g = r.Group;
    const int s = r.Line;
    auto set = [&](auto& table, int n, bool contra = false) {
        if (!table.Has(n)) return;
        table[n].Name = r.Name;
        table[n].Kingaku = contra ? ContraSign(r.Taisyaku, r.Closing) : OrdinarySign(r.Taisyaku, r.Closing);
    };

    if (g >= "5510" && g <= "5880" && s >= 1) {
        // Cost of manufacturing.
        if (g == "5510" && s == 1) set(Rec.Seizou, 1);
        else if (g == "5520" && s == 1) {
            set(Rec.Seizou, 2);
            // Raw-material purchases count in the monthly purchases; the
            // totals swap them for the cost of goods manufactured.
            auto m = MonthFigures(*r.Row);
            for (int i = 1; i <= 12; ++i) Rec.Tukibetu[i].Siire += m[std::size_t(i - 1)];
        } else if (g == "5530" && s == 1) set(Rec.Seizou, 4, true);
        else if (g == "5600" && s == 1) set(Rec.Seizou, 6);
        else if (g == "5700") { if (s <= 14) set(Rec.Seizou, s + 6); }
        else if (g == "5810" && s == 1) set(Rec.Seizou, 23);
        else if (g == "5820" && s == 1) set(Rec.Seizou, 25, true);
        return;
    }
    if (g == "4100" && s == 1) {
        auto m = MonthFigures(*r.Row);
        for (int i = 1; i <= 12; ++i) Rec.Tukibetu[i].Uriage = m[std::size_t(i - 1)];
    } else if (g == "4100" && s == 2) {
        Rec.Tukibetu[13].Uriage = OrdinarySign(r.Taisyaku, r.Closing);
    } else if (g == "4100" && s == 3) {
        Rec.Tukibetu[14].Uriage = OrdinarySign(r.Taisyaku, r.Closing);
    } else if (g == "5200" && s == 1) {
        auto m = MonthFigures(*r.Row);
        for (int i = 1; i <= 12; ++i) Rec.Tukibetu[i].Siire += m[std::size_t(i - 1)];
    } else if (g == "5100") {
        set(Rec.Soneki, 2);
    } else if (g == "5210") {
        set(Rec.Soneki, 3);
    } else if (g == "5300") {
        set(Rec.Soneki, 5, true);
    } else if (g == "6100") {
        // Only the expense lines 8-31: a larger line number must not land on
        // a total.
        if (s >= 1 && s <= 24) set(Rec.Soneki, s + 7);
    } else if (g == "7100") {
        if (s >= 1 && s <= 3) set(Rec.Soneki, s + 33);
    } else if (g == "7200") {
        if (s >= 1 && s <= 4) set(Rec.Soneki, s + 37);
    } else if (g == "8400") {
        set(Rec.Soneki, 44);
    }
}

void TIppanKessansyoIO::CalcTotals(int genkaUse) {
    TKojinKessansyoRec& R = Rec;

    // Monthly totals.
    R.Tukibetu[15] = TTukibetuRec();
    for (int i = 1; i <= 14; ++i) {
        R.Tukibetu[15].Uriage += R.Tukibetu[i].Uriage;
        R.Tukibetu[15].Siire += R.Tukibetu[i].Siire;
    }

    // Salaries (row 6, the further employees, belongs to the totals) and
    // family employees: each row's total, then the totals row.
    SumPayRows(R.Kyuyo, 6);
    SumPayRows(R.Senjyusya, 5);

    // Bad-debt allowance: collective rate 5.5 % (classification 0) or 3.3 %
    // (classification 1, financial businesses); otherwise the limit as entered.
    TKasidaoreRec& kd = R.Kasidaore;
    if (kd.GYOUSHUKUBUN == 0) kd.KURIIRE3 = CollectiveLimit(kd.KURIIRE2, 55, kd.HASUU);
    else if (kd.GYOUSHUKUBUN == 1) kd.KURIIRE3 = CollectiveLimit(kd.KURIIRE2, 33, kd.HASUU);
    kd.KURIIRE5 = kd.KURIIRE1 + kd.KURIIRE4;

    // Depreciation totals: the regular assets; the small assets' expense
    // joins the expense column.
    R.Genka[12] = DepreciationTotals(GenkaList, SyougakuList);

    // Cost of manufacturing.
    auto& M = R.Seizou;
    M[3].Kingaku = M[1].Kingaku + M[2].Kingaku;
    M[5].Kingaku = M[3].Kingaku - M[4].Kingaku;
    M[21].Kingaku = Amount();
    for (int i = 7; i <= 20; ++i) M[21].Kingaku += M[i].Kingaku;
    M[22].Kingaku = M[5].Kingaku + M[6].Kingaku + M[21].Kingaku;
    M[24].Kingaku = M[22].Kingaku + M[23].Kingaku;
    M[26].Kingaku = M[24].Kingaku - M[25].Kingaku;

    // Profit and loss. Raw-material purchases reached the monthly purchases
    // through their account; here they give way to the cost of goods
    // manufactured.
    auto& P = R.Soneki;
    P[1].Kingaku = R.Tukibetu[15].Uriage;
    P[3].Kingaku = R.Tukibetu[15].Siire + M[26].Kingaku - M[2].Kingaku;
    P[4].Kingaku = P[2].Kingaku + P[3].Kingaku;
    P[6].Kingaku = P[4].Kingaku - P[5].Kingaku;
    P[7].Kingaku = P[1].Kingaku - P[6].Kingaku;
    P[32].Kingaku = Amount();
    for (int i = 8; i <= 31; ++i) P[32].Kingaku += P[i].Kingaku;
    P[33].Kingaku = P[7].Kingaku - P[32].Kingaku;
    P[37].Kingaku = P[34].Kingaku + P[35].Kingaku + P[36].Kingaku;
    P[42].Kingaku = P[38].Kingaku + P[39].Kingaku + P[40].Kingaku + P[41].Kingaku;
    P[43].Kingaku = P[33].Kingaku + P[37].Kingaku - P[42].Kingaku;

    // Blue-return special deduction: what is left of the limit after the
    // part taken against real-estate income, never more than the income.
    if (auto deduction = SpecialDeduction(R.Koujo, P[43].Kingaku)) P[44].Kingaku = *deduction;
    P[45].Kingaku = P[43].Kingaku - P[44].Kingaku;

    R.Fusai[24].Kimatu = P[43].Kingaku;

    TotalBalanceSheet(R.Sisan.Span(), R.Fusai.Span());

    // Without the cost-of-manufacturing statement its lines print empty; the
    // profit and loss keeps what was computed from them.
    if (genkaUse == 0)
        for (TSeizoGenkaRec& m : R.Seizou) m.Kingaku = Amount();
}

}  // namespace zr::statements
