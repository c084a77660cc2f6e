// The agricultural variant ("NOUGYOUSYOTOKU").
#include <cstdio>
#include <string>

#include "builder/encodings.h"
#include "builder/nougyou_tables.h"
#include "builder/section_writer.h"
#include "builder/syotokuzei_data_make.h"
#include "statements/nougyou_kessansyo_io.h"

namespace zr::builder {
namespace {

using core::Amount;
using platform::TXmlSaveDoc;
using statements::TNougyouKessansyoRec;

// Passed to NoteElements as the byte width of each agricultural note line.
constexpr int kNoteWidth = kNougyouNoteWidth;

// A crop row of the sales breakdown: fields, fruit trees, special facilities.
template <class Rows>
void CropRows(TXmlSaveDoc& doc, xmlNodePtr section, std::string_view name, const Rows& rows) {
    // Numbering restarts at 1 on each call, so each range gets its own numbered rows inside the
    // shared section. Every row the range yields is written.
    int i = 0;
    for (const statements::TSyunyuKingakuRec& r : rows) {
        xmlNodePtr row = Row(doc, section, name, ++i);
        Text(doc, row, "KUBUN_JOUDAN", r.KUBUN1);
        Text(doc, row, "KUBUN_GEDAN", r.KUBUN2);
        Money(doc, row, "SAKUDUKEMENSEKI", r.MENSEKI);
        Money(doc, row, "SYUUKAKURYOU", r.SYUUKAKURYO);
        Money(doc, row, "KISYU_SUURYOU", r.KISHU_SURYO);
        Money(doc, row, "KISYU_KINGAKU", r.KISHU_KINGAKU);
        Money(doc, row, "HANBAIKINGAKU", r.HANBAIGAKU);
        Money(doc, row, "KAJISYOUHI", r.KAJISYOHIGAKU);
        Money(doc, row, "KIMATU_SUURYOU", r.KIMATU_SURYO);
        Money(doc, row, "KIMATU_KINGAKU", r.KIMATU_KINGAKU);
    }
}

// Writes each row's quantities as amounts and its units as text, numbering the rows from 1 on each
// call as CropRows does.
template <class Rows>
void InventoryRows(TXmlSaveDoc& doc, xmlNodePtr section, std::string_view name, const Rows& rows) {
    int i = 0;
    for (const statements::TNousanIgaiTanaorosiRec& r : rows) {
        xmlNodePtr row = Row(doc, section, name, ++i);
        Text(doc, row, "KUBUN", r.KUBUN);
        Money(doc, row, "KISYU_SUURYOU", r.KISHU_SURYO);
        Text(doc, row, "KISYU_TANNI", r.KISHU_TANI);
        Money(doc, row, "KISYU_KINGAKU", r.KISHU_KINGAKU);
        Money(doc, row, "KIMATU_SUURYOU", r.KIMATU_SURYO);
        Text(doc, row, "KIMATU_TANNI", r.KIMATU_TANI);
        Money(doc, row, "KIMATU_KINGAKU", r.KIMATU_KINGAKU);
    }
}

// Reads only the record, unlike the staged sections. Crop, livestock and calculation-method rows
// follow the record's own counts, and every note row the record holds is written. Miscellaneous
// income, workers, growing costs and rents get fixed numbers of rows, and family employees,
// interest and fees are limited through First.
void WriteBreakdowns(TXmlSaveDoc& doc, xmlNodePtr variant, const TNougyouKessansyoRec& rec) {
    xmlNodePtr sales = doc.AddNode(variant, "SYUUNYUUKINGAKU");
    CropRows(doc, sales, "TAHATA_UTIWAKE", rec.SyunyuTahata);
    CropRows(doc, sales, "KAJU_UTIWAKE", rec.SyunyuKajyu);
    CropRows(doc, sales, "TOKUSYUSISETU_UTIWAKE", rec.SyunyuTokusyu);
    // Livestock rows have no opening or closing stock fields. When Count is zero, no rows are
    // written.
    for (int i = 1; i <= rec.SyunyuTikusan.Count; ++i) {
        const auto& r = rec.SyunyuTikusan[i];
        xmlNodePtr row = Row(doc, sales, "TIKUSANBUTU_UTIWAKE", i);
        Text(doc, row, "KUBUN_JOUDAN", r.KUBUN1);
        Text(doc, row, "KUBUN_GEDAN", r.KUBUN2);
        Money(doc, row, "SAKUDUKEMENSEKI", r.MENSEKI);
        Money(doc, row, "SYUUKAKURYOU", r.SYUUKAKURYO);
        Money(doc, row, "HANBAIKINGAKU", r.HANBAIGAKU);
        Money(doc, row, "KAJISYOUHI", r.KAJISYOHIGAKU);
    }
    // All three miscellaneous-income rows are always written, even when they are empty.
    for (int i = 1; i <= 3; ++i) {
        xmlNodePtr row = Row(doc, sales, "ZATU_UTIWAKE", i);
        Text(doc, row, "KUBUN", rec.Zassyu[i].KUBUN);
        Money(doc, row, "KINGAKU", rec.Zassyu[i].KINGAKU);
    }

    xmlNodePtr inventories = doc.AddNode(variant, "NOUSANBUTUIGAITANAOROSI");
    InventoryRows(doc, inventories, "MISYUUKAKU_UTIWAKE", rec.IgaiMisyukaku);
    InventoryRows(doc, inventories, "HANBAIDOUBUTU_UTIWAKE", rec.IgaiHanbai);
    InventoryRows(doc, inventories, "SYUBYOU_UTIWAKE", rec.IgaiSyubyou);
    InventoryRows(doc, inventories, "SONOTA_UTIWAKE", rec.IgaiSonota);

    xmlNodePtr wages = doc.AddNode(variant, "YATOININHI");
    for (int i = 1; i <= 3; ++i) {
        const auto& y = rec.Yatoinin[i];
        xmlNodePtr row = Row(doc, wages, "YATOININHI_UTIWAKE", i);
        Text(doc, row, "SIMEI_JUUSYO_JOUDAN", y.SIMEI);
        Text(doc, row, "SIMEI_JUUSYO_GEDAN", "");  // the statement keeps only the name
        Count(doc, row, "NISSUU", y.NISUU);
        Money(doc, row, "GENKIN", y.SIKYU_GENKIN);
        Money(doc, row, "GENBUTU", y.SIKYU_GENBUTU);
        Money(doc, row, "GENSENZEIGAKU", y.GENSENZEIGAKU);
    }
    // Row 4 gathers the further workers; its name field holds their number.
    const auto& others = rec.Yatoinin[4];
    Text(doc, wages, "SONOTA_NINBUN", others.SIMEI);
    Count(doc, wages, "SONOTA_NISSUU", others.NISUU);
    Money(doc, wages, "SONOTA_GENKIN", others.SIKYU_GENKIN);
    Money(doc, wages, "SONOTA_GENBUTU", others.SIKYU_GENBUTU);
    Money(doc, wages, "SONOTA_GENSENZEIGAKU", others.GENSENZEIGAKU);

    FamilyEmployeeRows(doc, variant, rec.Senjyusya.First(4));

    xmlNodePtr growing = doc.AddNode(variant, "KAJUGYUUBAHIYOU");
    for (int i = 1; i <= 2; ++i) {
        const auto& k = rec.Ikusei[i];
        xmlNodePtr row = Row(doc, growing, "KAJUGYUUBA_UTIWAKE", i);
        Text(doc, row, "MEISYOU_JOUDAN", k.MEISHOU1);
        Text(doc, row, "MEISYOU_GEDAN", k.MEISHOU2);
        Text(doc, row, "SYUTOKU_NENGAPPI", EraDateText(k.SYUTOKUHIZUKE_YY, k.SYUTOKUHIZUKE_MM, k.SYUTOKUHIZUKE_DD));
        Money(doc, row, "KURIKOSIGAKU", k.ZENNENKURIKOSIGAKU);
        Money(doc, row, "SYUBYOUHI_TANETUKERYOU", k.IKUSEI_SYUBYOUHI);
        Money(doc, row, "HIRYOU_TOUKAHIYOU", k.IKUSEI_HIRYOUHI);
        Money(doc, row, "SYUUNYUU", k.IKUSEI_SYUNYUGAKU);
        Money(doc, row, "SYUTOKUKAGAKU", k.SYUTOKUGAKU);
    }
    // Each element is named with its position, from KEISANHOUHOU1 upward, and a 32-byte buffer
    // leaves room for any int.
    for (int i = 1; i <= rec.KeisanHouhou.Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "KEISANHOUHOU%d", i);
        Text(doc, growing, name, rec.KeisanHouhou[i]);
    }

    xmlNodePtr rents = doc.AddNode(variant, "TINSYAKURYOU");
    for (int i = 1; i <= 2; ++i) {
        const auto& c = rec.Chinsyaku[i];
        xmlNodePtr row = Row(doc, rents, "TINSYAKURYOU_UTIWAKE", i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", c.JYUSHO1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", c.JYUSHO2);
        // The tenancy fee field is written as text, not as an amount.
        Text(doc, row, "KOSAKURYOU_TINKOURYOU", c.KOSAKURYO);
        Money(doc, row, "MENSEKISUURYOU", c.MENSEKI);
        Money(doc, row, "SIHARAIGAKU", c.SHIHARAIGAKU);
    }

    InterestRows(doc, variant, "RISIWARIBIKIRYOU", "RISI_UTIWAKE", "RISIWARIBIKIRYOU", rec.Risi.First(2));

    FeeRows(doc, variant, rec.Housyu.First(2));

    // Farming has a single collective rate, so neither rate nor limit goes out.
    const auto& kd = rec.Kasidaore;
    // KURIIRE3 and the rate code are the parts the general variant writes but this one leaves out.
    xmlNodePtr allowance = doc.AddNode(variant, "KASIDAOREKURIIRE");
    Money(doc, allowance, "KOBETU_KURIIREGAKU", kd.KURIIRE1);
    Money(doc, allowance, "IKKATU_KURIIREGOUKEIGAKU", kd.KURIIRE2);
    Money(doc, allowance, "IKKATU_KURIIREGAKU", kd.KURIIRE4);

    xmlNodePtr deduction = doc.AddNode(variant, "AOIROKOUJO");
    Money(doc, deduction, "FUDOUSANSYOTOKU", rec.Koujo.KOUJO6);
    // The choice codes of the importing application; another kind is no choice.
    if (rec.Koujo.KOUJOKUBUN == 0) Text(doc, deduction, "AOIROKOUJO_SENTAKU", "1");       // 650,000 yen
    else if (rec.Koujo.KOUJOKUBUN == 1) Text(doc, deduction, "AOIROKOUJO_SENTAKU", "2");  // 100,000 yen

    // Every note the record holds is written, unlike the fixed five of the general variant.
    NoteElements(doc, variant, rec.Note.First(rec.Note.Count), kNoteWidth);
}

}  // namespace

// Only Soneki and Taisyaku are rebuilt here, and Tukibetu and Seizou are left untouched. Neither
// of those two is read by WriteNougyou. It must run before WriteNougyou with the same record.
void TSyotokuZeiDataMake::StageNougyou(const TNougyouKessansyoRec& rec) {
    Soneki.assign(kNougyouSonekiSlots, Amount());
    Taisyaku.assign(kNougyouBalanceSlots, Amount());

    for (int line = 1; line <= kNougyouSonekiLines; ++line)
        if (int s = kNougyouSonekiSlot[std::size_t(line)]; s != kNoSlot) Soneki[std::size_t(s)] = rec.Soneki[line].Kingaku;
    StageBalanceSheet(Taisyaku, rec.Sisan, rec.Fusai);
}

// The beef-cattle special amount is read straight from the record and written after the staged
// profit-and-loss amounts and item names.
void TSyotokuZeiDataMake::WriteNougyou(TXmlSaveDoc& doc, xmlNodePtr variant, const TNougyouKessansyoRec& rec) const {
    xmlNodePtr pl = doc.AddNode(variant, "SONEKIKEISANSYO");
    Amounts(doc, pl, kNougyouSonekiNames, Soneki);
    ItemNames(doc, pl, kNougyouSonekiItemNames, rec.Soneki);
    Money(doc, pl, "NIKUYOUGYUU_TOKUREI", rec.NikuyouGyuuTokurei);

    xmlNodePtr bs = doc.AddNode(variant, "TAISYAKUTAISYOUHYO");
    Amounts(doc, bs, kNougyouBalanceNames, Taisyaku);
    ItemNames(doc, bs, kNougyouAssetItemNames, rec.Sisan);
    ItemNames(doc, bs, kNougyouLiabilityItemNames, rec.Fusai);

    // When IncludeBreakdowns is false, OTHER comes straight after the balance sheet.
    if (IncludeBreakdowns) WriteBreakdowns(doc, variant, rec);

    xmlNodePtr other = doc.AddNode(variant, "OTHER");
    Text(doc, other, "NOUENMEI", rec.AO_YAGO);
}

}  // namespace zr::builder
