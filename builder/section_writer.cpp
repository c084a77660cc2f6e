/*
 * Writes the breakdown tables that several variants share. Each table function appends its section
 * element to the variant node, then adds one numbered row per record through Row, and fills the
 * row with Text, Money and Count elements. Rows are numbered 1, 2, 3… in span order, so with an
 * empty span only the empty section element is written. SalaryFields and FamilyEmployeeFields
 * write the fields alone, and the caller supplies the row element.
 */
#include "builder/section_writer.h"

namespace zr::builder {

using platform::TXmlSaveDoc;

void SalaryFields(TXmlSaveDoc& doc, xmlNodePtr parent, const statements::TKyuyoChinginRec& k) {
    Text(doc, parent, "SIMEI", k.SIMEI);
    Count(doc, parent, "NENREI", k.NENREI);
    // The store's TUKISUU field goes out under the element name "JUUJITUKISUU".
    Count(doc, parent, "JUUJITUKISUU", k.TUKISUU);
    Money(doc, parent, "KYUURYOU", k.KYUUYO);
    Money(doc, parent, "SYOUYO", k.SHOUYO);
    Money(doc, parent, "GENSENZEIGAKU", k.GENSEN);
}

void FamilyEmployeeFields(TXmlSaveDoc& doc, xmlNodePtr parent, const statements::TSenjyusyaKyuyoRec& s) {
    Text(doc, parent, "SIMEI", s.SIMEI);
    Text(doc, parent, "ZOKUGARA", s.TUZUKIGARA);
    Count(doc, parent, "NENREI", s.NENREI);
    Count(doc, parent, "JUUJITUKISUU", s.TUKISUU);
    Money(doc, parent, "KYUURYOU", s.KYUUYO);
    Money(doc, parent, "SYOUYO", s.SHOUYO);
    Money(doc, parent, "GENSENZEIGAKU", s.GENSEN);
}

void FamilyEmployeeRows(TXmlSaveDoc& doc, xmlNodePtr variant, std::span<const statements::TSenjyusyaKyuyoRec> rows) {
    xmlNodePtr family = doc.AddNode(variant, "SENJUUSYA");
    int i = 0;
    // The pre-increment numbers the first row 1, so three records give COUNT 1, 2 and 3.
    for (const auto& s : rows) FamilyEmployeeFields(doc, Row(doc, family, "SENJUUSYA_UTIWAKE", ++i), s);
}

void InterestRows(TXmlSaveDoc& doc, xmlNodePtr variant, std::string_view section, std::string_view rowName,
                  std::string_view interestName, std::span<const statements::TRisiWaribikiRec> rows) {
    xmlNodePtr interest = doc.AddNode(variant, section);
    int i = 0;
    for (const auto& r : rows) {
        xmlNodePtr row = Row(doc, interest, rowName, ++i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", r.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", r.SIHARAISAKI2);
        Money(doc, row, "KARIIREKIN_KINGAKU", r.KIMATU);
        // Only this element's name is taken from the caller; every other field name is fixed for
        // all variants.
        Money(doc, row, interestName, r.RISI);
        Money(doc, row, "HITUYOUKEIHIGAKU", r.KEIHI);
    }
}

void FeeRows(TXmlSaveDoc& doc, xmlNodePtr variant, std::span<const statements::TZeirisiHousyuuRec> rows) {
    xmlNodePtr fees = doc.AddNode(variant, "ZEIRISIHOUSYUU");
    int i = 0;
    for (const auto& h : rows) {
        xmlNodePtr row = Row(doc, fees, "ZEIRISI_UTIWAKE", ++i);
        Text(doc, row, "JUUSYO_SIMEI_JOUDAN", h.SIHARAISAKI1);
        Text(doc, row, "JUUSYO_SIMEI_GEDAN", h.SIHARAISAKI2);
        Money(doc, row, "HOUSYUU_KINGAKU", h.HOUSHU);
        Money(doc, row, "HITUYOUKEIHIGAKU", h.KEIHI);
        Money(doc, row, "GENSENZEIGAKU", h.GENSEN);
    }
}

void NoteElements(TXmlSaveDoc& doc, xmlNodePtr variant, std::span<const std::string> notes, int width) {
    xmlNodePtr remarks = doc.AddNode(variant, "TOKUSYUJIJOU");
    int i = 0;
    // Element names carry the note's number, so two notes give "TOKUSYUJIJOU1" and
    // "TOKUSYUJIJOU2", each fitted to width bytes.
    for (const std::string& note : notes)
        Text(doc, remarks, "TOKUSYUJIJOU" + std::to_string(++i), FittedName(note, width));
}

}  // namespace zr::builder
