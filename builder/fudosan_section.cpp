// The real-estate variant ("FUDOUSANSYOTOKU").
#include <string>
#include <vector>

#include "builder/encodings.h"
#include "builder/fudosan_tables.h"
#include "builder/section_writer.h"
#include "builder/syotokuzei_data_make.h"
#include "statements/fudosan_kessansyo_io.h"

namespace zr::builder {
namespace {

using core::Amount;
using platform::TXmlSaveDoc;
using statements::TFudosanKessansyoRec;
using statements::TFudosanSyotokuRec;

// Every note line is fitted to this width by NoteElements. Only the first kNoteLines lines of
// rec.Note are passed to it.
constexpr int kNoteWidth = kFudosanNoteWidth;
constexpr int kNoteLines = 25;

// The elements of one let property, in the importing application's order. A
// row without a property has every element empty, the area included.
void RentalRow(TXmlSaveDoc& doc, xmlNodePtr row, const TFudosanSyotokuRec* f) {
    // A null property pointer stands for a table row past the end of the rentals. Every element is
    // still written, but empty: a zero area would otherwise come out of AreaText as "  0.00", not
    // "".
    if (!f) {
        for (const char* name : {"KASIYA_KASITI", "YOUTO", "SYOZAITI_JOUDAN", "SYOZAITI_GEDAN", "JUUSYO_SIMEI_JOUDAN",
                                 "JUUSYO_SIMEI_GEDAN", "KEIYAKUKIKAN_FROM", "KEIYAKUKIKAN_TO", "KASITUKEMENSEKI",
                                 "TINTAIRYOU_TUKIGAKU", "TINTAIRYOU_NENGAKU", "REIKIN", "KENRIKIN", "KOUSINRYOU",
                                 "MEIGISYOKANRYOU_SONOTA", "HOSYOUKIN_SIKIKIN"})
            Text(doc, row, name, "");
        return;
    }
    Text(doc, row, "KASIYA_KASITI", f->KUBUN);
    Text(doc, row, "YOUTO", f->YOUTO);
    Text(doc, row, "SYOZAITI_JOUDAN", f->SHOZAITI1);
    Text(doc, row, "SYOZAITI_GEDAN", f->SHOZAITI2);
    Text(doc, row, "JUUSYO_SIMEI_JOUDAN", f->TINSYAKU1);
    Text(doc, row, "JUUSYO_SIMEI_GEDAN", f->TINSYAKU2);
    // Contract start and end are Heisei years and months. Heisei 5, month 4 gives "199304"; a zero
    // year or month gives "".
    Text(doc, row, "KEIYAKUKIKAN_FROM", HeiseiYearMonthText(f->KAISI_YY, f->KAISI_MM));
    Text(doc, row, "KEIYAKUKIKAN_TO", HeiseiYearMonthText(f->SHUURYOU_YY, f->SHUURYOU_MM));
    // The area is rounded to hundredths, half away from zero: 12.345 becomes " 12.35".
    Text(doc, row, "KASITUKEMENSEKI", AreaText(f->MENSEKI));
    Money(doc, row, "TINTAIRYOU_TUKIGAKU", f->GETUGAKU);
    Money(doc, row, "TINTAIRYOU_NENGAKU", f->NENGAKU);
    Money(doc, row, "REIKIN", f->REIKIN);
    Money(doc, row, "KENRIKIN", f->KENRIKIN);
    Money(doc, row, "KOUSINRYOU", f->KOUSINRYOU);
    Money(doc, row, "MEIGISYOKANRYOU_SONOTA", f->MEIGIRYOU);
    Money(doc, row, "HOSYOUKIN_SIKIKIN", f->SIKIKIN);
}

}  // namespace

// assign resets every slot to a zero Amount, so nothing staged for an earlier record is left over.
void TSyotokuZeiDataMake::StageFudosan(const TFudosanKessansyoRec& rec) {
    Soneki.assign(kFudosanSonekiSlots, Amount());
    Taisyaku.assign(kFudosanBalanceSlots, Amount());

    for (int line = 1; line <= kFudosanSonekiLines; ++line)
        if (int s = kFudosanSonekiSlot[std::size_t(line)]; s != kNoSlot) Soneki[std::size_t(s)] = rec.Soneki[line].Kingaku;
    StageBalanceSheet(Taisyaku, rec.Sisan, rec.Fusai);
}

// Writes the profit-and-loss statement and the balance sheet from Soneki and Taisyaku, so
// StageFudosan must have run for the same record first. The breakdown tables follow only when
// IncludeBreakdowns is set.
void TSyotokuZeiDataMake::WriteFudosan(TXmlSaveDoc& doc, xmlNodePtr variant, const TFudosanKessansyoRec& rec,
                                       const std::vector<TFudosanSyotokuRec>& rentals) const {
    xmlNodePtr pl = doc.AddNode(variant, "SONEKIKEISANSYO");
    Amounts(doc, pl, kFudosanSonekiNames, Soneki);
    ItemNames(doc, pl, kFudosanSonekiItemNames, rec.Soneki);
    // Only the two deduction kinds the importing application knows are
    // written; for any other kind it keeps its own choice.
    if (rec.Koujo.KOUJOKUBUN == 0) Text(doc, pl, "AOIROKOUJO_SENTAKU", "1");
    else if (rec.Koujo.KOUJOKUBUN == 1) Text(doc, pl, "AOIROKOUJO_SENTAKU", "2");
    Money(doc, pl, "FUSAIRISIGAKU", rec.FUSAIRISI);

    xmlNodePtr bs = doc.AddNode(variant, "TAISYAKUTAISYOUHYO");
    Amounts(doc, bs, kFudosanBalanceNames, Taisyaku);
    ItemNames(doc, bs, kFudosanAssetItemNames, rec.Sisan);
    ItemNames(doc, bs, kFudosanLiabilityItemNames, rec.Fusai);

    // Without breakdowns the variant holds only the two statements.
    if (!IncludeBreakdowns) return;

    // Every let property, also those the printed statement refers to a
    // separate sheet, in a table of fixed length.
    xmlNodePtr income = doc.AddNode(variant, "FUDOUSANSYUUNYUU");
    for (int i = 1; i <= kFudosanRentalRows; ++i) {
        // Row i takes rentals[i-1]. Rows past the end of rentals get an empty row, and rentals
        // beyond kFudosanRentalRows are not written.
        const TFudosanSyotokuRec* f = std::size_t(i) <= rentals.size() ? &rentals[std::size_t(i - 1)] : nullptr;
        RentalRow(doc, Row(doc, income, "FUDOUSAN_UTIWAKE", i), f);
    }

    xmlNodePtr salaries = doc.AddNode(variant, "KYUURYOUTINGIN");
    // The salary breakdown is 1-based, so rows 1 and 2 read rec.Kyuyo[1] and rec.Kyuyo[2].
    for (int i = 1; i <= 2; ++i) SalaryFields(doc, Row(doc, salaries, "KYUURYOU_UTIWAKE", i), rec.Kyuyo[i]);

    // The form has room for one family employee: no rows.
    xmlNodePtr family = doc.AddNode(variant, "SENJUUSYA");
    // Only the first family employee, rec.Senjyusya[1], is written.
    FamilyEmployeeFields(doc, family, rec.Senjyusya[1]);

    // Payee and property take up to four lines in the importing application;
    // the statement has two of each.
    xmlNodePtr rent = doc.AddNode(variant, "TIDAIYATIN");
    for (int i = 1; i <= 2; ++i) {
        const auto& t = rec.Tidai[i];
        xmlNodePtr row = Row(doc, rent, "TIDAI_UTIWAKE", i);
        Text(doc, row, "JUUSYO_SIMEI_1", t.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_2", t.SIHARAISAKI2);
        // The statement has no third or fourth payee line, so these are written empty.
        Text(doc, row, "JUUSYO_SIMEI_3", "");
        Text(doc, row, "JUUSYO_SIMEI_4", "");
        Text(doc, row, "TINSYAKUBUKKEN_1", t.BUKKEN1);
        Text(doc, row, "TINSYAKUBUKKEN_2", t.BUKKEN2);
        Text(doc, row, "TINSYAKUBUKKEN_3", "");
        Text(doc, row, "TINSYAKUBUKKEN_4", "");
        Money(doc, row, "KENRIKIN", t.KENRI);
        Money(doc, row, "KOUSINRYOU", t.KOUSIN);
        Money(doc, row, "TINSYAKURYOU", t.TINRYOU);
        Money(doc, row, "HITUYOUKEIHIGAKU", t.KEIHI);
    }

    // Only the first three borrowing-interest entries are written.
    InterestRows(doc, variant, "KARIIREKINRISI", "KARIIRE_UTIWAKE", "KARIIREKINRISI", rec.Risi.First(3));

    // Only the first two fee entries are written.
    FeeRows(doc, variant, rec.Housyu.First(2));

    NoteElements(doc, variant, rec.Note.First(kNoteLines), kNoteWidth);
}

}  // namespace zr::builder
