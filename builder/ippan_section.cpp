// The general-business variant ("EIGYOUSYOTOKU" and "SONOTASYOTOKU").
#include <string>

#include "builder/encodings.h"
#include "builder/ippan_tables.h"
#include "builder/section_writer.h"
#include "builder/syotokuzei_data_make.h"
#include "statements/ippan_kessansyo_io.h"

namespace zr::builder {
namespace {

using core::Amount;
using platform::TXmlSaveDoc;
using statements::TKojinKessansyoRec;

// The choice codes of the importing application.
std::string_view KasidaoreRituCode(int gyoushukubun) { return gyoushukubun == 1 ? "2" : "1"; }
// Kind 0 gives "1", kind 1 gives "2", and any other kind gives "0", so this variant always writes
// the choice element, even for an unknown kind.
std::string_view KoujoSentakuCode(int koujokubun) {
    switch (koujokubun) {
    case 0: return "1";  // 650,000-yen deduction
    case 1: return "2";  // 100,000-yen deduction
    default: return "0";
    }
}

// The general-business note lines are 80 bytes wide, and this width is passed to NoteElements when
// the notes are written.
constexpr int kNoteWidth = kIppanNoteWidth;

}  // namespace

void TSyotokuZeiDataMake::StageIppan(const TKojinKessansyoRec& rec) {
    Soneki.assign(kIppanSonekiSlots, Amount());
    Tukibetu.assign(kIppanMonthlySlots, Amount());
    Taisyaku.assign(kIppanBalanceSlots, Amount());
    Seizou.assign(kIppanSeizouSlots, Amount());

    for (int line = 1; line <= kIppanSonekiLines; ++line)
        if (int s = kIppanSonekiSlot[std::size_t(line)]; s != kNoSlot) Soneki[std::size_t(s)] = rec.Soneki[line].Kingaku;
    // Each monthly row can feed two slots. Rows 1-14 put sales into slots 0-13, and rows 1-12 put
    // purchases into slots 14-25. Rows 13-14 have no purchase slot, and row 15 has neither.
    for (int row = 1; row <= kIppanMonthlyRows; ++row) {
        if (int s = kIppanSalesSlot[std::size_t(row)]; s != kNoSlot) Tukibetu[std::size_t(s)] = rec.Tukibetu[row].Uriage;
        if (int s = kIppanPurchasesSlot[std::size_t(row)]; s != kNoSlot) Tukibetu[std::size_t(s)] = rec.Tukibetu[row].Siire;
    }
    StageBalanceSheet(Taisyaku, rec.Sisan, rec.Fusai);
    for (int line = 1; line <= kIppanSeizouLines; ++line)
        if (int s = kIppanSeizouSlot[std::size_t(line)]; s != kNoSlot) Seizou[std::size_t(s)] = rec.Seizou[line].Kingaku;
}

// Writes the sections in a fixed order: profit and loss, monthly figures, balance sheet,
// manufacturing, the optional breakdowns, and then OTHER. Each section's name table has the same
// size as the staged array built by StageIppan.
void TSyotokuZeiDataMake::WriteIppan(TXmlSaveDoc& doc, xmlNodePtr variant, const TKojinKessansyoRec& rec) const {
    xmlNodePtr pl = doc.AddNode(variant, "SONEKIKEISANSYO");
    Amounts(doc, pl, kIppanSonekiNames, Soneki);
    ItemNames(doc, pl, kIppanSonekiItemNames, rec.Soneki);

    xmlNodePtr monthly = doc.AddNode(variant, "TUKIBETUURIAGESHIIRE");
    Amounts(doc, monthly, kIppanMonthlyNames, Tukibetu);

    xmlNodePtr bs = doc.AddNode(variant, "TAISYAKUTAISYOUHYO");
    Amounts(doc, bs, kIppanBalanceNames, Taisyaku);
    ItemNames(doc, bs, kIppanAssetItemNames, rec.Sisan);
    ItemNames(doc, bs, kIppanLiabilityItemNames, rec.Fusai);

    xmlNodePtr mfg = doc.AddNode(variant, "SEIZOUGENKA");
    Amounts(doc, mfg, kIppanSeizouNames, Seizou);
    ItemNames(doc, mfg, kIppanSeizouItemNames, rec.Seizou);

    // When IncludeBreakdowns is false, the breakdown sections are left out and OTHER comes
    // straight after the manufacturing section.
    if (IncludeBreakdowns) WriteIppanBreakdowns(doc, variant, rec);

    xmlNodePtr other = doc.AddNode(variant, "OTHER");
    Text(doc, other, "KANYUUDANTAIMEI", rec.AO_KANYU);
}

// Salary rows 1-5 and both rent rows are written whether or not they hold data. Family employees,
// notes, interest and fees are limited to 5, 5, 2 and 2 entries through First.
void TSyotokuZeiDataMake::WriteIppanBreakdowns(TXmlSaveDoc& doc, xmlNodePtr variant,
                                               const TKojinKessansyoRec& rec) const {
    xmlNodePtr salaries = doc.AddNode(variant, "KYUURYOUTINGIN");
    for (int i = 1; i <= 5; ++i) SalaryFields(doc, Row(doc, salaries, "KYUURYOU_UTIWAKE", i), rec.Kyuyo[i]);
    // Row 6 gathers the further employees; its name field holds their number.
    const auto& others = rec.Kyuyo[6];
    Text(doc, salaries, "SONOTA_NINBUN", others.SIMEI);
    Count(doc, salaries, "SONOTA_JUUJITUKISUU", others.TUKISUU);
    Money(doc, salaries, "SONOTA_KYUURYOU", others.KYUUYO);
    Money(doc, salaries, "SONOTA_SYOUYO", others.SHOUYO);
    Money(doc, salaries, "SONOTA_GENSENZEIGAKU", others.GENSEN);

    FamilyEmployeeRows(doc, variant, rec.Senjyusya.First(5));

    const auto& kd = rec.Kasidaore;
    xmlNodePtr allowance = doc.AddNode(variant, "KASIDAOREKURIIRE");
    Money(doc, allowance, "KOBETU_KURIIREGAKU", kd.KURIIRE1);
    Money(doc, allowance, "IKKATU_KURIIREGOUKEIGAKU", kd.KURIIRE2);
    // GYOUSHUKUBUN 1 is written as rate code "2", and any other value is written as "1".
    Text(doc, allowance, "IKKATU_KURIIRERITU", KasidaoreRituCode(kd.GYOUSHUKUBUN));
    Money(doc, allowance, "IKKATU_KURIIREGENDOGAKU", kd.KURIIRE3);
    Money(doc, allowance, "IKKATU_KURIIREGAKU", kd.KURIIRE4);

    xmlNodePtr deduction = doc.AddNode(variant, "AOIROKOUJO");
    Money(doc, deduction, "FUDOUSANSYOTOKU", rec.Koujo.KOUJO6);
    Text(doc, deduction, "AOIROKOUJO_SENTAKU", KoujoSentakuCode(rec.Koujo.KOUJOKUBUN));

    InterestRows(doc, variant, "RISIWARIBIKIRYOU", "RISI_UTIWAKE", "RISIWARIBIKIRYOU", rec.Risi.First(2));

    xmlNodePtr rent = doc.AddNode(variant, "TIDAIYATIN");
    for (int i = 1; i <= 2; ++i) {
        const auto& t = rec.Tidai[i];
        xmlNodePtr row = Row(doc, rent, "TIDAI_UTIWAKE", i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", t.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", t.SIHARAISAKI2);
        Text(doc, row, "TINSYAKUBUKKEN_JOUDAN", t.BUKKEN1);
        Text(doc, row, "TINSYAKUBUKKEN_GEDAN", t.BUKKEN2);
        Money(doc, row, "KENRIKIN", t.KENRI);
        Money(doc, row, "KOUSINRYOU", t.KOUSIN);
        Money(doc, row, "TINSYAKURYOU", t.TINRYOU);
        Money(doc, row, "HITUYOUKEIHIGAKU", t.KEIHI);
    }

    FeeRows(doc, variant, rec.Housyu.First(2));

    NoteElements(doc, variant, rec.Note.First(5), kNoteWidth);
}

}  // namespace zr::builder
