// The general-business variant ("EIGYOUSYOTOKU" and "SONOTASYOTOKU").
#include <cstdio>
#include <string>

#include "builder/encodings.h"
#include "builder/ippan_tables.h"
#include "builder/syotoku_zei_data_make.h"
#include "statements/ippan_kessansyo_io.h"

namespace zr::builder {
namespace {

using engine::Amount;
using exporter::TXmlSaveDoc;
using statements::TKojinKessansyoRec;

void Text(TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, std::string_view text) {
    doc.AddTextNode(parent, name, {}, {}, text);
}
void Money(TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, Amount amount) {
    Text(doc, parent, name, AmountText(amount));
}
void Count(TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, int value) {
    Text(doc, parent, name, CountText(value));
}

// A breakdown row: its number in "COUNT".
xmlNodePtr Row(TXmlSaveDoc& doc, xmlNodePtr table, std::string_view name, int number) {
    return doc.AddNode(table, name, std::to_string(number), "COUNT");
}

template <class Names>
void Amounts(TXmlSaveDoc& doc, xmlNodePtr section, const Names& names, const std::vector<Amount>& staged) {
    for (std::size_t s = 0; s < names.size(); ++s) Money(doc, section, names[s], staged[s]);
}

template <class Items, class Lines>
void ItemNames(TXmlSaveDoc& doc, xmlNodePtr section, const Items& items, const Lines& lines) {
    for (const NamedLine& n : items) Text(doc, section, n.element, FittedName(lines[n.line].Name));
}

// The choice codes of the importing application.
std::string_view KasidaoreRituCode(int gyoushukubun) { return gyoushukubun == 1 ? "2" : "1"; }
std::string_view KoujoSentakuCode(int koujokubun) {
    switch (koujokubun) {
    case 0: return "1";  // 650,000-yen deduction
    case 1: return "2";  // 100,000-yen deduction
    default: return "0";
    }
}

constexpr int kNoteWidth = 80;

}  // namespace

void TSyotokuZeiDataMake::StageIppan(const TKojinKessansyoRec& rec) {
    Soneki.assign(kIppanSonekiSlots, Amount());
    Tukibetu.assign(kIppanMonthlySlots, Amount());
    Taisyaku.assign(kIppanBalanceSlots, Amount());
    Seizou.assign(kIppanSeizouSlots, Amount());

    for (int line = 1; line <= kIppanSonekiLines; ++line)
        if (int s = kIppanSonekiSlot[std::size_t(line)]; s != kNoSlot) Soneki[std::size_t(s)] = rec.Soneki[line].Kingaku;
    for (int row = 1; row <= kIppanMonthlyRows; ++row) {
        if (int s = kIppanSalesSlot[std::size_t(row)]; s != kNoSlot) Tukibetu[std::size_t(s)] = rec.Tukibetu[row].Uriage;
        if (int s = kIppanPurchasesSlot[std::size_t(row)]; s != kNoSlot) Tukibetu[std::size_t(s)] = rec.Tukibetu[row].Siire;
    }
    auto stageBalance = [this](const auto& slots, const auto& lines) {
        for (int line = 1; line <= kIppanBalanceLines; ++line) {
            const BalanceSlots& s = slots[std::size_t(line)];
            if (s.opening != kNoSlot) Taisyaku[std::size_t(s.opening)] = lines[line].Kishu;
            if (s.closing != kNoSlot) Taisyaku[std::size_t(s.closing)] = lines[line].Kimatu;
        }
    };
    stageBalance(kIppanAssetSlot, rec.Sisan);
    stageBalance(kIppanLiabilitySlot, rec.Fusai);
    for (int line = 1; line <= kIppanSeizouLines; ++line)
        if (int s = kIppanSeizouSlot[std::size_t(line)]; s != kNoSlot) Seizou[std::size_t(s)] = rec.Seizo[line].Kingaku;
}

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
    ItemNames(doc, mfg, kIppanSeizouItemNames, rec.Seizo);

    if (IncludeBreakdowns) WriteIppanBreakdowns(doc, variant, rec);

    xmlNodePtr other = doc.AddNode(variant, "OTHER");
    Text(doc, other, "KANYUUDANTAIMEI", rec.AO_KANYU);
}

void TSyotokuZeiDataMake::WriteIppanBreakdowns(TXmlSaveDoc& doc, xmlNodePtr variant,
                                               const TKojinKessansyoRec& rec) const {
    xmlNodePtr salaries = doc.AddNode(variant, "KYUURYOUTINGIN");
    for (int i = 1; i <= 5; ++i) {
        const auto& k = rec.Kyuyo[i];
        xmlNodePtr row = Row(doc, salaries, "KYUURYOU_UTIWAKE", i);
        Text(doc, row, "SIMEI", k.SIMEI);
        Count(doc, row, "NENREI", k.NENREI);
        Count(doc, row, "JUUJITUKISUU", k.TUKISUU);
        Money(doc, row, "KYUURYOU", k.KYUUYO);
        Money(doc, row, "SYOUYO", k.SHOUYO);
        Money(doc, row, "GENSENZEIGAKU", k.GENSEN);
    }
    // Row 6 gathers the further employees; its name field holds their number.
    const auto& others = rec.Kyuyo[6];
    Text(doc, salaries, "SONOTA_NINBUN", others.SIMEI);
    Count(doc, salaries, "SONOTA_JUUJITUKISUU", others.TUKISUU);
    Money(doc, salaries, "SONOTA_KYUURYOU", others.KYUUYO);
    Money(doc, salaries, "SONOTA_SYOUYO", others.SHOUYO);
    Money(doc, salaries, "SONOTA_GENSENZEIGAKU", others.GENSEN);

    xmlNodePtr family = doc.AddNode(variant, "SENJUUSYA");
    for (int i = 1; i <= 5; ++i) {
        const auto& s = rec.Senjyusya[i];
        xmlNodePtr row = Row(doc, family, "SENJUUSYA_UTIWAKE", i);
        Text(doc, row, "SIMEI", s.SIMEI);
        Text(doc, row, "ZOKUGARA", s.TUZUKIGARA);
        Count(doc, row, "NENREI", s.NENREI);
        Count(doc, row, "JUUJITUKISUU", s.TUKISUU);
        Money(doc, row, "KYUURYOU", s.KYUUYO);
        Money(doc, row, "SYOUYO", s.SHOUYO);
        Money(doc, row, "GENSENZEIGAKU", s.GENSEN);
    }

    const auto& kd = rec.Kasidaore;
    xmlNodePtr allowance = doc.AddNode(variant, "KASIDAOREKURIIRE");
    Money(doc, allowance, "KOBETU_KURIIREGAKU", kd.KURIIRE1);
    Money(doc, allowance, "IKKATU_KURIIREGOUKEIGAKU", kd.KURIIRE2);
    Text(doc, allowance, "IKKATU_KURIIRERITU", KasidaoreRituCode(kd.GYOUSHUKUBUN));
    Money(doc, allowance, "IKKATU_KURIIREGENDOGAKU", kd.KURIIRE3);
    Money(doc, allowance, "IKKATU_KURIIREGAKU", kd.KURIIRE4);

    xmlNodePtr deduction = doc.AddNode(variant, "AOIROKOUJO");
    Money(doc, deduction, "FUDOUSANSYOTOKU", rec.Koujo.KOUJO6);
    Text(doc, deduction, "AOIROKOUJO_SENTAKU", KoujoSentakuCode(rec.Koujo.KOUJOKUBUN));

    xmlNodePtr interest = doc.AddNode(variant, "RISIWARIBIKIRYOU");
    for (int i = 1; i <= 2; ++i) {
        const auto& r = rec.Risi[i];
        xmlNodePtr row = Row(doc, interest, "RISI_UTIWAKE", i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", r.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", r.SIHARAISAKI2);
        Money(doc, row, "KARIIREKIN_KINGAKU", r.KIMATU);
        Money(doc, row, "RISIWARIBIKIRYOU", r.RISI);
        Money(doc, row, "HITUYOUKEIHIGAKU", r.KEIHI);
    }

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

    xmlNodePtr fees = doc.AddNode(variant, "ZEIRISIHOUSYUU");
    for (int i = 1; i <= 2; ++i) {
        const auto& h = rec.Housyu[i];
        xmlNodePtr row = Row(doc, fees, "ZEIRISI_UTIWAKE", i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", h.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", h.SIHARAISAKI2);
        Money(doc, row, "HOUSYUU_KINGAKU", h.HOUSHU);
        Money(doc, row, "HITUYOUKEIHIGAKU", h.KEIHI);
        Money(doc, row, "GENSENZEIGAKU", h.GENSEN);
    }

    xmlNodePtr remarks = doc.AddNode(variant, "TOKUSYUJIJOU");
    for (int i = 1; i <= 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TOKUSYUJIJOU%d", i);
        Text(doc, remarks, name, FittedName(rec.Note[i], kNoteWidth));
    }
}

}  // namespace zr::builder
