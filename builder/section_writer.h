#pragma once

// What every variant of the data section shares: the staging of the balance
// sheet, and the element writers (texts as the store holds them, Shift_JIS
// bytes; amounts and counts in their text forms; numbered breakdown rows;
// the titles of spare lines).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builder/encodings.h"
#include "builder/ippan_tables.h"
#include "core/amount.h"
#include "platform/xml_save_doc.h"
#include "statements/breakdowns.h"

namespace zr::builder {

inline void Text(platform::TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, std::string_view text) {
    doc.AddTextNode(parent, name, {}, {}, text);
}
inline void Money(platform::TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, core::Amount amount) {
    Text(doc, parent, name, AmountText(amount));
}
inline void Count(platform::TXmlSaveDoc& doc, xmlNodePtr parent, std::string_view name, int value) {
    Text(doc, parent, name, CountText(value));
}

// A breakdown row: its number in "COUNT".
inline xmlNodePtr Row(platform::TXmlSaveDoc& doc, xmlNodePtr table, std::string_view name, int number) {
    return doc.AddNode(table, name, std::to_string(number), "COUNT");
}

// One amount element per staged slot, named in slot order.
template <class Names>
void Amounts(platform::TXmlSaveDoc& doc, xmlNodePtr section, const Names& names,
             const std::vector<core::Amount>& staged) {
    for (std::size_t s = 0; s < names.size(); ++s) Money(doc, section, names[s], staged[s]);
}

// Stages both sides of the balance sheet (store lines 1-25) into the
// balance slots, whose rule every variant shares.
template <class Lines>
void StageBalanceSheet(std::vector<core::Amount>& staged, const Lines& assets, const Lines& liabilities) {
    auto side = [&](const auto& slots, const Lines& lines) {
        for (int line = 1; line <= kIppanBalanceLines; ++line) {
            const BalanceSlots& s = slots[std::size_t(line)];
            if (s.opening != kNoSlot) staged[std::size_t(s.opening)] = lines[line].Kishu;
            if (s.closing != kNoSlot) staged[std::size_t(s.closing)] = lines[line].Kimatu;
        }
    };
    side(kIppanAssetSlot, assets);
    side(kIppanLiabilitySlot, liabilities);
}

// The print names of the spare lines, each fitted to the item-name width.
template <class Items, class Lines>
void ItemNames(platform::TXmlSaveDoc& doc, xmlNodePtr section, const Items& items, const Lines& lines) {
    for (const NamedLine& n : items) Text(doc, section, n.element, FittedName(lines[n.line].Name));
}

// The breakdown tables several variants share. Rows are written from the
// first; each row is numbered in "COUNT".

// The fields of one salary row ("SIMEI" … "GENSENZEIGAKU").
void SalaryFields(platform::TXmlSaveDoc& doc, xmlNodePtr parent, const statements::TKyuyoChinginRec& k);
// The fields of one family-employee row ("SIMEI", "ZOKUGARA" … "GENSENZEIGAKU").
void FamilyEmployeeFields(platform::TXmlSaveDoc& doc, xmlNodePtr parent, const statements::TSenjyusyaKyuyoRec& s);
// "SENJUUSYA" with one "SENJUUSYA_UTIWAKE" per row.
void FamilyEmployeeRows(platform::TXmlSaveDoc& doc, xmlNodePtr variant,
                        std::span<const statements::TSenjyusyaKyuyoRec> rows);
// The interest breakdown: section and row names and the element of the
// interest amount differ by variant.
void InterestRows(platform::TXmlSaveDoc& doc, xmlNodePtr variant, std::string_view section, std::string_view rowName,
                  std::string_view interestName, std::span<const statements::TRisiWaribikiRec> rows);
// "ZEIRISIHOUSYUU" with one "ZEIRISI_UTIWAKE" per row.
void FeeRows(platform::TXmlSaveDoc& doc, xmlNodePtr variant, std::span<const statements::TZeirisiHousyuuRec> rows);
// "TOKUSYUJIJOU" with "TOKUSYUJIJOU1" … one element per note line, each
// fitted to the variant's width.
void NoteElements(platform::TXmlSaveDoc& doc, xmlNodePtr variant, std::span<const std::string> notes, int width);

}  // namespace zr::builder
