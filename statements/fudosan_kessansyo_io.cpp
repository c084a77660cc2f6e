#include "statements/fudosan_kessansyo_io.h"

#include "db/firebird.h"
#include "core/moji_bunkatu.h"
#include "platform/codec.h"

namespace zr::statements {

namespace {

// Printed rows of the depreciation schedule on the real-estate statement.
constexpr int kGenkaPrintedRows = 12;

// Widths of the two-line fields of the rental breakdown on the form.
constexpr int kShozaitiWidth = 22;
constexpr int kChinsyakuWidth = 24;

// The first two lines of a text cut to the form's width; what does not fit
// in two lines is not printed.
void SplitTwoLines(const std::string& text, int width, std::string& line1, std::string& line2) {
    core::TMojiBunkatu m;
    m.SplitFixed(text, width);
    line1 = m.Item(0);
    line2 = m.Item(1);
}

}  // namespace

Amount FudosanSpecialDeduction(int koujokubun, Amount income, Amount current) {
    Amount deduction = current;
    if (koujokubun == 0 || koujokubun == 1) {
        const Amount limit = Amount::FromYen(koujokubun == 0 ? 650000 : 100000);
        deduction = income > limit ? limit : income;
    }
    return deduction < Amount() ? Amount() : deduction;
}

TFudosanKessansyoIO::TFudosanKessansyoIO() { ClearRecord(); }

TFudosanKessansyoIO::~TFudosanKessansyoIO() = default;

void TFudosanKessansyoIO::ClearRecord() {
    Rec = TFudosanKessansyoRec();
    Rentals.clear();
}

void TFudosanKessansyoIO::Select(int argument) { SelectFudosan(argument); }

void TFudosanKessansyoIO::SelectFudosan(int argument) {
    ReadBasicSettings();

    ReadSinkoku("KOUJOKUBUN,KOUJO6,KOUJO7,KOUJO8,KOUJO9,", "HIZUKE,KISHU,KIMATU,YOUSI,COLOR,WAKU,FUSAIRISI",
                [this](db::Statement& q) {
                    Rec.Koujo.KOUJOKUBUN = int(q.AsInt("KOUJOKUBUN"));
                    Rec.FUSAIRISI = q.AsAmount("FUSAIRISI");
                });

    LoadRentalIncome();

    ReadSalaries(*transaction_, Rec.Kyuyo.Span());
    ReadFamilyEmployees(*transaction_, Rec.Senjyusya.Span());

    TGenkaTarget genka;
    genka.Printed = &Rec.Genka[1];
    genka.PrintedCount = kGenkaPrintedRows;
    genka.Overflow = &Rec.GenkaOverflow;
    genka.SmallAssets = &Rec.GenkaSmallAssets;
    genka.General = false;
    LoadDepreciation(genka);

    ReadInterest(*transaction_, Rec.Risi.Span());
    ReadRent(*transaction_, Rec.Tidai.Span());
    ReadFees(*transaction_, Rec.Housyu.Span());
    ReadNotes(*transaction_, Rec.Note.Span());

    WalkBalances(Rec.Sisan.Span(), Rec.Fusai.Span(), [this](const TWalkRow& r) { MapProfitAndLoss(r); });

    const bool manual = ManualMode();
    ReadItems([&](const TItem& it) {
        auto line = [&](int n) {
            if (!Rec.Soneki.Has(n)) return;
            Rec.Soneki[n].Rec = it.Rec;
            if (manual) Rec.Soneki[n].Kingaku = it.Kimatuzan;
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
        else if (g == "4100") line(s);
        else if (g == "6100") line(s + 4);
        else if (g == "7200") line(s + 19);
    });
}

void TFudosanKessansyoIO::LoadRentalIncome() {
    std::size_t count = 0;
    {
        db::Statement q(*transaction_, "SELECT COUNT(REC) AS RECCNT FROM AO_FUDOUSAN");
        if (q.Fetch()) count = std::size_t(q.AsInt("RECCNT"));
    }
    Rec.FudosanOverflow = count > std::size_t(kFudosanPrintedRows) ? 1 : 0;

    // The list holds what the count found, so that the list and the overflow
    // flag agree.
    Rentals.clear();
    Rentals.reserve(count);
    db::Statement q(*transaction_,
                    "SELECT REC,NUMBER,KUBUN,YOUTO,SHOZAITI,TINSYAKU,KAISI_YY,KAISI_MM,SHUURYOU_YY,SHUURYOU_MM,"
                    "MENSEKI,GETUGAKU,NENGAKU,REIKIN,KENRIKIN,KOUSINRYOU,MEIGIRYOU,SIKIKIN "
                    "FROM AO_FUDOUSAN ORDER BY NUMBER");
    while (Rentals.size() < count && q.Fetch()) {
        TFudosanSyotokuRec f;
        f.REC = int(q.AsInt("REC"));
        f.NUMBER = int(q.AsInt("NUMBER"));
        f.KUBUN = q.AsString("KUBUN");
        f.YOUTO = q.AsString("YOUTO");
        SplitTwoLines(q.AsString("SHOZAITI"), kShozaitiWidth, f.SHOZAITI1, f.SHOZAITI2);
        SplitTwoLines(q.AsString("TINSYAKU"), kChinsyakuWidth, f.TINSYAKU1, f.TINSYAKU2);
        f.KAISI_YY = int(q.AsInt("KAISI_YY"));
        f.KAISI_MM = int(q.AsInt("KAISI_MM"));
        f.SHUURYOU_YY = int(q.AsInt("SHUURYOU_YY"));
        f.SHUURYOU_MM = int(q.AsInt("SHUURYOU_MM"));
        f.MENSEKI = q.AsAmount("MENSEKI");
        f.GETUGAKU = q.AsAmount("GETUGAKU");
        f.NENGAKU = q.AsAmount("NENGAKU");
        f.REIKIN = q.AsAmount("REIKIN");
        f.KENRIKIN = q.AsAmount("KENRIKIN");
        f.KOUSINRYOU = q.AsAmount("KOUSINRYOU");
        f.MEIGIRYOU = q.AsAmount("MEIGIRYOU");
        f.SIKIKIN = q.AsAmount("SIKIKIN");
        Rentals.push_back(std::move(f));
    }

    // More properties than the form holds go to a separate sheet; the form
    // only refers to it.
    if (Rec.FudosanOverflow) {
        Rec.Fudosan[1].SHOZAITI1 = platform::Sjis("別紙参照");
        return;
    }
    for (int n = 1; n <= kFudosanPrintedRows && n <= int(Rentals.size()); ++n)
        Rec.Fudosan[n] = Rentals[std::size_t(n - 1)];
}

void TFudosanKessansyoIO::MapProfitAndLoss(const TWalkRow& r) {
    int n = 0;
    if (r.Group == "4100") n = r.Line;
    else if (r.Group == "6100") n = r.Line + 4;
    else if (r.Group == "7200") n = r.Line + 19;
    else return;
    // The statement takes the account's line as it is given; only a line
    // beyond the statement is dropped.
    if (!Rec.Soneki.Has(n)) return;
    Rec.Soneki[n].Name = r.Name;
    Rec.Soneki[n].Kingaku = OrdinarySign(r.Taisyaku, r.Closing);
}

void TFudosanKessansyoIO::CalcTotals() {
    TFudosanKessansyoRec& R = Rec;

    // Rental totals over every property, also those on the separate sheet.
    TFudosanSyotokuRec& t = R.Fudosan[16];
    t = TFudosanSyotokuRec();
    for (const TFudosanSyotokuRec& f : Rentals) {
        t.NENGAKU += f.NENGAKU;
        t.REIKIN += f.REIKIN;
        t.KENRIKIN += f.KENRIKIN;
        t.KOUSINRYOU += f.KOUSINRYOU;
        t.MEIGIRYOU += f.MEIGIRYOU;
        t.SIKIKIN += f.SIKIKIN;
    }

    // Salaries: two employees and their totals; one family employee.
    SumPayRows(R.Kyuyo, 2);
    R.Senjyusya[1].GOUKEI = R.Senjyusya[1].KYUUYO + R.Senjyusya[1].SHOUYO;

    R.Genka[13] = DepreciationTotals(GenkaList, SyougakuList);

    auto& P = R.Soneki;
    P[4].Kingaku = P[1].Kingaku + P[2].Kingaku + P[3].Kingaku;
    P[18].Kingaku = Amount();
    for (int i = 5; i <= 17; ++i) P[18].Kingaku += P[i].Kingaku;
    P[19].Kingaku = P[4].Kingaku - P[18].Kingaku;
    P[21].Kingaku = P[19].Kingaku - P[20].Kingaku;

    P[22].Kingaku = FudosanSpecialDeduction(R.Koujo.KOUJOKUBUN, P[21].Kingaku, P[22].Kingaku);
    P[23].Kingaku = P[21].Kingaku - P[22].Kingaku;

    // The interest on land debt matters only where the real-estate income is
    // a loss (it is then not offset against other income).
    if (P[23].Kingaku >= Amount()) R.FUSAIRISI = Amount();

    R.Fusai[24].Kimatu = P[21].Kingaku;

    TotalBalanceSheet(R.Sisan.Span(), R.Fusai.Span());
}

}  // namespace zr::statements
