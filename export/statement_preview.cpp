/*
 * Turns a staged statement into a preview: a title and pages of captioned tables whose cells carry
 * the shown text, a numeric value, an ISO date, the element path in the intermediate file and the
 * file's code where there is one. TPreviewBuilder reads the staged figures through the statement
 * view built once in its constructor. Run chooses the pages by the income kind's variant, and
 * Breakdowns chooses the breakdown tables by which of Ippan, Fudosan and Nougyou is set.
 * PreviewAsText lays the tables out in padded columns for a terminal, measuring width in Shift_JIS
 * bytes, and PreviewAsJson writes the same tables with their paths and codes.
 */
#include "export/statement_preview.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "builder/encodings.h"
#include "builder/fudosan_tables.h"
#include "core/text.h"
#include "depreciation/genka_syokyaku.h"
#include "export/statement_stage.h"
#include "export/statement_view.h"
#include "platform/codec.h"

namespace zr::exporter {

namespace {

using builder::AmountYen;
using builder::kNoSlot;
using core::Amount;
using detail::GroupedYen;
using detail::TLineTable;
using detail::Utf8;
using Cell = TPreviewCell;
using Kind = enum TPreviewCell::Kind;

// Cells are built in field order Kind, Text, Value, Iso, Field, Code. A text cell has value 0 and
// no date or code, and an empty field means the cell maps to no element.
Cell TextCell(std::string text, std::string field = {}) {
    return {Kind::Text, std::move(text), 0, {}, std::move(field), {}};
}
// The text is the plain number without grouping, and Value holds the same number for the JSON.
Cell NumberCell(long long n, std::string field = {}) {
    return {Kind::Number, std::to_string(n), n, {}, std::move(field), {}};
}
// The amount is rounded to whole yen once, and both the grouped text and Value come from that one
// figure, so they cannot disagree.
Cell AmountCell(Amount a, std::string field = {}) {
    const long long yen = AmountYen(a);
    return {Kind::Amount, GroupedYen(yen), yen, {}, std::move(field), {}};
}
// An area or quantity the file carries in whole units, as it rounds it.
Cell UnitsCell(Amount a, std::string field) { return NumberCell(AmountYen(a), std::move(field)); }
// A null date gives an empty text cell rather than a date cell, so the JSON carries no date key
// for it.
Cell DateCell(const core::Date& d, std::string field = {}) {
    if (d.IsNull()) return TextCell("", std::move(field));
    char iso[16], shown[16];
    // Two renderings of the same day: the ISO form for the JSON date key and the slashed form as
    // the shown text.
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", d.Year(), d.Month(), d.Day());
    std::snprintf(shown, sizeof shown, "%04d/%02d/%02d", d.Year(), d.Month(), d.Day());
    return {Kind::Date, shown, 0, iso, std::move(field), {}};
}
// A day ("yyyymmdd") or a month ("yyyymm") as the file writes it; an empty
// text stays an empty cell.
Cell DigitsDateCell(const std::string& digits, std::string field) {
    // Any length other than eight or six, the empty text included, stays a plain text cell as it
    // came.
    if (digits.size() != 8 && digits.size() != 6) return TextCell(digits, std::move(field));
    // Eight digits yyyymmdd become yyyy-mm-dd and yyyy/mm/dd; six digits yyyymm stop at yyyy-mm
    // and yyyy/mm.
    std::string iso = digits.substr(0, 4) + "-" + digits.substr(4, 2);
    std::string shown = digits.substr(0, 4) + "/" + digits.substr(4, 2);
    if (digits.size() == 8) {
        iso += "-" + digits.substr(6, 2);
        shown += "/" + digits.substr(6, 2);
    }
    return {Kind::Date, std::move(shown), 0, std::move(iso), std::move(field), {}};
}
// A rate or ratio with its decimals, for reading only.
Cell DecimalCell(double value, int decimals) {
    char text[32];
    // The value is printed with the given number of decimals. Such a cell has no field and Value
    // 0, so the JSON gives only its text.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return {Kind::Decimal, text, 0, {}, {}, {}};
}
// An area with the two decimals the file writes, without its padding.
Cell AreaCell(Amount area, std::string field) {
    // Trimmed from the file's padded area text. It is a decimal cell, but unlike DecimalCell it
    // keeps its field.
    return {Kind::Decimal, std::string(core::Trim(builder::AreaText(area))), 0, {}, std::move(field), {}};
}
// A choice the file writes as a code, shown as what it means.
Cell CodeCell(std::string meaning, std::string code, std::string field) {
    // Text shows the meaning and Code keeps what the file writes, so the JSON can give both.
    Cell c = TextCell(std::move(meaning), std::move(field));
    c.Code = std::move(code);
    return c;
}
// The row of further employees or workers: the file's name field holds their
// number ("3"), which the form prints as "その他（3人分）".
Cell OthersCell(const std::string& sjisCount, std::string field) {
    // An empty count yields an empty cell, which Filled treats as nothing.
    if (sjisCount.empty()) return TextCell("", std::move(field));
    const std::string count = Utf8(sjisCount);
    // Only an all-digit count reads as a number of people: "3" shows as その他（3人分）, while any other
    // text is shown bare inside the parentheses.
    const bool number = std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
    return CodeCell("その他（" + count + (number ? "人分）" : "）"), count, std::move(field));
}

// Whether a row holds anything from column from on: a row the form leaves
// empty is left out of the table.
bool Filled(const std::vector<Cell>& row, std::size_t from = 0) {
    // Columns before from are not looked at, so a constant label placed in them cannot keep a row.
    for (std::size_t c = from; c < row.size(); ++c) {
        const Cell& cell = row[c];
        // Amount and number cells count when their value is non-zero; all other cells count when
        // their text is non-empty.
        if (cell.Kind == Kind::Amount || cell.Kind == Kind::Number ? cell.Value != 0 : !cell.Text.empty()) return true;
    }
    return false;
}

class TPreviewBuilder {
public:
    // The view is built once from the staged statement and read by every table. s_ is held by
    // reference, so the builder must not outlive its argument.
    explicit TPreviewBuilder(const TStagedStatement& s) : s_(s), v_(detail::ViewOf(s)) {}

    // Pages come in the order of the form: basic facts, profit and loss, the monthly page for the
    // general statement, manufacturing when it holds anything, the balance sheet, the breakdowns
    // and depreciation.
    TStatementPreview Run() {
        TStatementPreview p;
        p.Title = s_.DataSetName;
        // The period is added to the title as start～end, and only when both dates are set.
        if (!s_.PeriodStart.IsNull() && !s_.PeriodEnd.IsNull())
            p.Title += " " + DateCell(s_.PeriodStart).Text + "～" + DateCell(s_.PeriodEnd).Text;
        // Without an income kind there is no variant, so the preview is the title alone, with no
        // pages.
        if (v_.Variant.empty()) return p;
        p.Title += " " + KindName();
        p.Pages.push_back({"基本情報", {Basic()}});
        p.Pages.push_back({"損益計算書", ProfitAndLoss()});
        if (v_.General) p.Pages.push_back({"月別売上(収入)金額及び仕入金額", {Monthly()}});
        // The manufacturing page appears only when a line has an amount or a spare line carries a
        // name; a table of zeros and blanks is left out.
        if (v_.Manufacturing && (HasAmounts(*v_.Manufacturing) || HasTitles(*v_.Manufacturing)))
            p.Pages.push_back({"製造原価の計算", {Lines(*v_.Manufacturing, {})}});
        p.Pages.push_back({"貸借対照表", {Balance("資産の部", v_.Assets, v_.AssetTitles),
                                          Balance("負債・資本の部", v_.Liabilities, v_.LiabilityTitles)}});
        p.Pages.push_back({"内訳", Breakdowns()});
        p.Pages.push_back({"減価償却費の計算", {Depreciation()}});
        return p;
    }

private:
    // Any income kind other than the three named ones is shown as the agricultural statement.
    std::string KindName() const {
        switch (s_.IncomeKind) {
        case builder::kEigyouSyotoku: return "営業所得用";
        case builder::kSonotaSyotoku: return "その他所得用";
        case builder::kFudosanSyotoku: return "不動産所得用";
        default: return "農業所得用";
        }
    }
    // Builds the element path variant/section/element that a cell names as its field.
    std::string Field(std::string_view section, std::string_view element) const {
        return std::string(v_.Variant) + "/" + std::string(section) + "/" + std::string(element);
    }
    // Only what the file carries has a field: the breakdown tables go out
    // only when they were chosen.
    std::string BreakdownField(const std::string& path) const {
        // With breakdowns off the field is empty, so the breakdown cells still show their figures
        // but name no element.
        return s_.Breakdowns ? std::string(v_.Variant) + "/" + path : std::string();
    }

    static bool HasAmounts(const TLineTable& t) {
        // True when any line rounds to a non-zero yen amount.
        return std::any_of(t.Lines.begin(), t.Lines.end(), [](const auto& l) { return AmountYen(l.Kingaku) != 0; });
    }
    // A spare line's name goes to the file even when the table has no amounts.
    static bool HasTitles(const TLineTable& t) {
        // A spare line counts only when its name is non-empty after fitting.
        return std::any_of(t.Titles.begin(), t.Titles.end(), [&](const builder::NamedLine& n) {
            return !builder::FittedName(t.Lines[std::size_t(n.line - 1)].Name).empty();
        });
    }

    // The facts of the file's basic section a person reads, and the entries
    // of the statement's header: the data set's name, the fiscal year, the
    // income kind (written as its number), the association or farm name.
    TPreviewTable Basic() const {
        // Tables are built as caption, column headings and rows; this one has no caption.
        TPreviewTable t{{}, {"項目", "内容"}, {}};
        t.Rows.push_back({TextCell("顧問先名"), TextCell(s_.DataSetName, "BASIC/KOMONSAKINAME")});
        t.Rows.push_back({TextCell("事業年度（自）"), DateCell(s_.PeriodStart, "BASIC/JIGYOUNENDOFROM")});
        t.Rows.push_back({TextCell("事業年度（至）"), DateCell(s_.PeriodEnd, "BASIC/JIGYOUNENDOTO")});
        // The file writes the income kind as its number, which is kept as the code beside the
        // readable kind.
        t.Rows.push_back({TextCell("所得の種類"),
                          CodeCell(KindName(), std::to_string(s_.IncomeKind), "BASIC/SYOTOKUSYURUI")});
        // The association name appears only with Ippan and the farm name only with Nougyou, each
        // placed in the variant's OTHER section.
        if (s_.Ippan)
            t.Rows.push_back({TextCell("加入団体名"),
                              TextCell(Utf8(s_.Ippan->Rec.AO_KANYU), Field("OTHER", "KANYUUDANTAIMEI"))});
        if (s_.Nougyou)
            t.Rows.push_back({TextCell("農園名"), TextCell(Utf8(s_.Nougyou->Rec.AO_YAGO), Field("OTHER", "NOUENMEI"))});
        return t;
    }

    // The profit and loss, and the entries the form carries beside its lines.
    std::vector<TPreviewTable> ProfitAndLoss() const {
        // The line table comes first; the side entries follow as a second table only when there
        // are any.
        std::vector<TPreviewTable> tables{Lines(v_.Pl, {})};
        TPreviewTable notes{"付記", {"項目", "内容"}, {}};
        if (s_.Fudosan) {
            const auto& r = s_.Fudosan->Rec;
            notes.Rows.push_back({TextCell("青色申告特別控除の種類"),
                                  DeductionKind(r.Koujo.KOUJOKUBUN, false, Field("SONEKIKEISANSYO", "AOIROKOUJO_SENTAKU"))});
            notes.Rows.push_back({TextCell("土地等を取得するための負債の利子"),
                                  AmountCell(r.FUSAIRISI, Field("SONEKIKEISANSYO", "FUSAIRISIGAKU"))});
        } else if (s_.Nougyou) {
            notes.Rows.push_back({TextCell("肉用牛の売却による所得の特例の金額"),
                                  AmountCell(s_.Nougyou->Rec.NikuyouGyuuTokurei,
                                             Field("SONEKIKEISANSYO", "NIKUYOUGYUU_TOKUREI"))});
        }
        // Without Fudosan or Nougyou no row is added, and the notes table is left out.
        if (!notes.Rows.empty()) tables.push_back(std::move(notes));
        return tables;
    }

    // The kind of the blue-return special deduction by the importing
    // application's codes ("1" 650,000 yen, "2" 100,000 yen). The general
    // variant writes "0" for any other kind; the others write nothing.
    static Cell DeductionKind(int koujokubun, bool zeroForOther, std::string field) {
        // Example: KOUJOKUBUN 0 writes code "1" and KOUJOKUBUN 1 writes "2"; any other value gives
        // "0" or an empty cell, depending on zeroForOther.
        if (koujokubun == 0) return CodeCell("65万円の青色申告特別控除", "1", std::move(field));
        if (koujokubun == 1) return CodeCell("10万円の青色申告特別控除", "2", std::move(field));
        if (zeroForOther) return CodeCell("その他", "0", std::move(field));
        return TextCell("", std::move(field));
    }

    // A line's title cell: a spare line shows the name the file carries.
    template <class Line>
    Cell Title(std::string_view section, std::span<const builder::NamedLine> titles, int line, const Line& l,
               std::string name) const {
        // A line listed among the spare lines shows its fitted name and names its element. Any
        // other line shows the given name and has no field of its own.
        for (const builder::NamedLine& n : titles)
            if (n.line == line) return TextCell(Utf8(builder::FittedName(l.Name)), Field(section, n.element));
        return TextCell(std::move(name));
    }

    // Every line becomes a row, zero amounts included, so row n is always line n of the form.
    TPreviewTable Lines(const TLineTable& t, std::string caption) const {
        TPreviewTable table{std::move(caption), {"行", "科目", "金額"}, {}};
        for (int line = 1; line <= int(t.Lines.size()); ++line) {
            const auto& l = t.Lines[std::size_t(line - 1)];
            // Slot is indexed by the line number itself, so it needs one entry more than Lines;
            // kNoSlot means the amount goes to no element.
            const int slot = t.Slot[std::size_t(line)];
            table.Rows.push_back({NumberCell(line), Title(t.Section, t.Titles, line, l, detail::LineName(t, line)),
                                  AmountCell(l.Kingaku, slot == kNoSlot ? std::string()
                                                                        : Field(t.Section, t.Names[std::size_t(slot)]))});
        }
        return table;
    }

    TPreviewTable Monthly() const {
        const auto& r = *v_.General;
        TPreviewTable table{{}, {"月", "売上(収入)金額", "仕入金額"}, {}};
        auto field = [&](const auto& slots, int row) {
            // Maps a row to its element in the monthly names, or to no field when the row's slot
            // is kNoSlot.
            const int s = slots[std::size_t(row)];
            return s == kNoSlot ? std::string() : Field("TUKIBETUURIAGESHIIRE", builder::kIppanMonthlyNames[std::size_t(s)]);
        };
        // The first row is the month in which the period starts, or January when no start is set.
        const int firstMonth = s_.PeriodStart.IsNull() ? 1 : s_.PeriodStart.Month();
        for (int row = 1; row <= builder::kIppanMonthlyRows; ++row) {
            // Months wrap round the year. With a start in April, row 1 gives (4+1-2)%12+1 = 4月 and
            // row 10 gives (4+10-2)%12+1 = 1月. Rows 13 and 14 are the two further sales rows, and
            // any later row reads 計.
            std::string label = row <= 12 ? std::to_string((firstMonth + row - 2) % 12 + 1) + "月"
                                : row == 13 ? "家事消費等"
                                : row == 14 ? "雑収入"
                                            : "計";
            // Purchases exist only for the twelve months and the last row; the two further rows
            // show an empty cell there.
            Cell purchases = row <= 12 || row == builder::kIppanMonthlyRows
                                 ? AmountCell(r.Tukibetu[row].Siire, field(builder::kIppanPurchasesSlot, row))
                                 : TextCell("");
            table.Rows.push_back(
                {TextCell(label), AmountCell(r.Tukibetu[row].Uriage, field(builder::kIppanSalesSlot, row)), purchases});
        }
        return table;
    }

    TPreviewTable Balance(std::string caption, std::span<const statements::TTaisyakuTaisyouhyoRec> side,
                          std::span<const builder::NamedLine> titles) const {
        // The side is recognised by pointing at the same data as the assets, which picks the
        // matching slot table.
        const bool assets = side.data() == v_.Assets.data();
        const auto& slots = assets ? builder::kIppanAssetSlot : builder::kIppanLiabilitySlot;
        TPreviewTable table{std::move(caption), {"行", "科目", "期首", "期末"}, {}};
        for (int line = 1; line <= int(side.size()); ++line) {
            const auto& l = side[std::size_t(line - 1)];
            // Each line has its own opening and closing slots, indexed by the line number.
            const builder::BalanceSlots& s = slots[std::size_t(line)];
            auto field = [&](int slot) {
                return slot == kNoSlot ? std::string() : Field("TAISYAKUTAISYOUHYO", v_.BalanceNames[std::size_t(slot)]);
            };
            // An empty stored name falls back to the variant's label for that line, and an
            // unlabelled last line reads 合計.
            std::string name = Utf8(core::Trim(l.Name));
            for (const auto& [n, label] : assets ? v_.AssetLabels : v_.LiabilityLabels)
                if (name.empty() && n == line) name = label;
            if (name.empty() && line == int(side.size())) name = "合計";
            // A spare line's fitted name still overrides whatever name was chosen above.
            table.Rows.push_back({NumberCell(line), Title("TAISYAKUTAISYOUHYO", titles, line, l, std::move(name)),
                                  AmountCell(l.Kishu, field(s.opening)), AmountCell(l.Kimatu, field(s.closing))});
        }
        return table;
    }

    // The path of the n-th repeated element ("KYUURYOU_UTIWAKE[2]/").
    static std::string Nth(std::string_view section, std::string_view row, int n) {
        // Example: Nth("RISIWARIBIKIRYOU", "RISI_UTIWAKE", 2) gives
        // "RISIWARIBIKIRYOU/RISI_UTIWAKE[2]/", to which the column's element is appended.
        return std::string(section) + "/" + std::string(row) + "[" + std::to_string(n) + "]/";
    }
    // Adds the row when it holds anything from column from on.
    static void AddFilled(TPreviewTable& t, std::vector<Cell> row, std::size_t from = 0) {
        // An empty row is dropped rather than blanked, so row n of the table need not be element n
        // of the file; the field paths keep the true position.
        if (Filled(row, from)) t.Rows.push_back(std::move(row));
    }

    // Rows that are empty on the form are left out; rowPath gives the
    // element path of row n. The general statement has a row of the further
    // employees besides (others: "KYUURYOUTINGIN/SONOTA_").
    template <class Rows>
    TPreviewTable SalaryTable(const Rows& rows, const std::function<std::string(int)>& rowPath,
                              const statements::TKyuyoChinginRec* others = nullptr) const {
        // One row per record: name, age, months worked, salary, bonus and tax withheld.
        TPreviewTable t{"給料賃金の内訳", {"氏名", "年齢", "従事月数", "給料賃金", "賞与", "源泉徴収税額"}, {}};
        int n = 0;
        for (const statements::TKyuyoChinginRec& k : rows) {
            // Rows are numbered from 1 in the order given, empty ones included, so a dropped row
            // does not shift the paths of the rows after it.
            const std::string row = rowPath(++n);
            AddFilled(t, {TextCell(Utf8(k.SIMEI), BreakdownField(row + "SIMEI")),
                          NumberCell(k.NENREI, BreakdownField(row + "NENREI")),
                          NumberCell(k.TUKISUU, BreakdownField(row + "JUUJITUKISUU")),
                          AmountCell(k.KYUUYO, BreakdownField(row + "KYUURYOU")),
                          AmountCell(k.SHOUYO, BreakdownField(row + "SYOUYO")),
                          AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        // The further employees have no age, and their name field holds their number, which is
        // shown through OthersCell.
        if (others) {
            const std::string at = "KYUURYOUTINGIN/SONOTA_";
            AddFilled(t, {OthersCell(others->SIMEI, BreakdownField(at + "NINBUN")), TextCell(""),
                          NumberCell(others->TUKISUU, BreakdownField(at + "JUUJITUKISUU")),
                          AmountCell(others->KYUUYO, BreakdownField(at + "KYUURYOU")),
                          AmountCell(others->SHOUYO, BreakdownField(at + "SYOUYO")),
                          AmountCell(others->GENSEN, BreakdownField(at + "GENSENZEIGAKU"))});
        }
        return t;
    }
    template <class Rows>
    TPreviewTable FamilyTable(const Rows& rows, const std::function<std::string(int)>& rowPath) const {
        // Built like the salary table, with the relationship added after the name.
        TPreviewTable t{"専従者給与の内訳", {"氏名", "続柄", "年齢", "従事月数", "給料", "賞与", "源泉徴収税額"}, {}};
        int n = 0;
        for (const statements::TSenjyusyaKyuyoRec& k : rows) {
            const std::string row = rowPath(++n);
            AddFilled(t, {TextCell(Utf8(k.SIMEI), BreakdownField(row + "SIMEI")),
                          TextCell(Utf8(k.TUZUKIGARA), BreakdownField(row + "ZOKUGARA")),
                          NumberCell(k.NENREI, BreakdownField(row + "NENREI")),
                          NumberCell(k.TUKISUU, BreakdownField(row + "JUUJITUKISUU")),
                          AmountCell(k.KYUUYO, BreakdownField(row + "KYUURYOU")),
                          AmountCell(k.SHOUYO, BreakdownField(row + "SYOUYO")),
                          AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }
    TPreviewTable InterestTable(std::string caption, std::string interestHeading,
                                std::span<const statements::TRisiWaribikiRec> rows, std::string_view section,
                                std::string_view rowName, std::string_view interestName) const {
        // The caption, the interest heading, the section, the row name and the interest element
        // all come from the caller, as they differ by variant.
        TPreviewTable t{std::move(caption),
                        {"支払先の住所・氏名（上段）", "支払先の住所・氏名（下段）", "期末現在の借入金等の金額",
                         std::move(interestHeading), "左のうち必要経費算入額"},
                        {}};
        int n = 0;
        for (const statements::TRisiWaribikiRec& k : rows) {
            // Each row's path comes from section and rowName, numbered from 1.
            const std::string row = Nth(section, rowName, ++n);
            AddFilled(t, {TextCell(Utf8(k.SIHARAISAKI1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                          TextCell(Utf8(k.SIHARAISAKI2), BreakdownField(row + "JUUSYO_SIMEI_GEDAN")),
                          AmountCell(k.KIMATU, BreakdownField(row + "KARIIREKIN_KINGAKU")),
                          AmountCell(k.RISI, BreakdownField(row + std::string(interestName))),
                          AmountCell(k.KEIHI, BreakdownField(row + "HITUYOUKEIHIGAKU"))});
        }
        return t;
    }
    TPreviewTable FeeTable(std::span<const statements::TZeirisiHousyuuRec> rows) const {
        TPreviewTable t{"税理士・弁護士等の報酬・料金の内訳",
                        {"支払先の住所・氏名（上段）", "支払先の住所・氏名（下段）", "本年中の報酬等の金額",
                         "左のうち必要経費算入額", "源泉徴収税額"},
                        {}};
        int n = 0;
        for (const statements::TZeirisiHousyuuRec& k : rows) {
            // The fee rows use the same section and row names in every variant.
            const std::string row = Nth("ZEIRISIHOUSYUU", "ZEIRISI_UTIWAKE", ++n);
            AddFilled(t, {TextCell(Utf8(k.SIHARAISAKI1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                          TextCell(Utf8(k.SIHARAISAKI2), BreakdownField(row + "JUUSYO_SIMEI_GEDAN")),
                          AmountCell(k.HOUSHU, BreakdownField(row + "HOUSYUU_KINGAKU")),
                          AmountCell(k.KEIHI, BreakdownField(row + "HITUYOUKEIHIGAKU")),
                          AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }
    // The rents paid. The real-estate variant numbers the lines of payee
    // and property ("_1", "_2"; the importing application has four, the
    // statement two), the general one names them upper and lower.
    TPreviewTable RentTable(std::span<const statements::TJidaiYachinRec> rows, bool numberedLines) const {
        TPreviewTable t{"地代家賃の内訳",
                        {"支払先の住所・氏名（上段）", "支払先の住所・氏名（下段）", "賃借物件（上段）",
                         "賃借物件（下段）", "権利金", "更新料", "本年中の賃借料", "左の賃借料のうち必要経費算入額"},
                        {}};
        // Example: the first payee's upper line is TIDAIYATIN/TIDAI_UTIWAKE[1]/JUUSYO_SIMEI_1 when
        // the lines are numbered, and ends in _JOUDAN otherwise.
        const std::string upper = numberedLines ? "_1" : "_JOUDAN", lower = numberedLines ? "_2" : "_GEDAN";
        int n = 0;
        for (const statements::TJidaiYachinRec& k : rows) {
            const std::string row = Nth("TIDAIYATIN", "TIDAI_UTIWAKE", ++n);
            const std::string payee = row + "JUUSYO_SIMEI";
            AddFilled(t, {TextCell(Utf8(k.SIHARAISAKI1), BreakdownField(payee + upper)),
                          TextCell(Utf8(k.SIHARAISAKI2), BreakdownField(payee + lower)),
                          TextCell(Utf8(k.BUKKEN1), BreakdownField(row + "TINSYAKUBUKKEN" + upper)),
                          TextCell(Utf8(k.BUKKEN2), BreakdownField(row + "TINSYAKUBUKKEN" + lower)),
                          AmountCell(k.KENRI, BreakdownField(row + "KENRIKIN")),
                          AmountCell(k.KOUSIN, BreakdownField(row + "KOUSINRYOU")),
                          AmountCell(k.TINRYOU, BreakdownField(row + "TINSYAKURYOU")),
                          AmountCell(k.KEIHI, BreakdownField(row + "HITUYOUKEIHIGAKU"))});
        }
        return t;
    }
    // The bad-debt allowance; the agricultural variant writes neither the
    // collective rate nor its limit (farming has a single rate).
    TPreviewTable AllowanceTable(const statements::TKasidaoreRec& kd, bool rateAndLimit) const {
        // Every row of this table is kept, zero amounts included, since its rows are pushed
        // directly rather than through AddFilled.
        const std::string at = "KASIDAOREKURIIRE/";
        TPreviewTable t{"貸倒引当金繰入額の計算", {"項目", "内容"}, {}};
        t.Rows.push_back({TextCell("個別評価による本年分繰入額"),
                          AmountCell(kd.KURIIRE1, BreakdownField(at + "KOBETU_KURIIREGAKU"))});
        t.Rows.push_back({TextCell("年末における一括評価による貸金等の合計額"),
                          AmountCell(kd.KURIIRE2, BreakdownField(at + "IKKATU_KURIIREGOUKEIGAKU"))});
        // Without rateAndLimit the rate and limit rows are left out entirely rather than shown
        // empty.
        if (rateAndLimit) {
            // The importing application's codes: "2" the 3.3 % of the
            // financial business, "1" the 5.5 % of every other.
            t.Rows.push_back({TextCell("一括評価による繰入率"),
                              kd.GYOUSHUKUBUN == 1 ? CodeCell("3.3%", "2", BreakdownField(at + "IKKATU_KURIIRERITU"))
                                                   : CodeCell("5.5%", "1", BreakdownField(at + "IKKATU_KURIIRERITU"))});
            t.Rows.push_back({TextCell("一括評価による繰入限度額"),
                              AmountCell(kd.KURIIRE3, BreakdownField(at + "IKKATU_KURIIREGENDOGAKU"))});
        }
        t.Rows.push_back({TextCell("一括評価による本年分繰入額"),
                          AmountCell(kd.KURIIRE4, BreakdownField(at + "IKKATU_KURIIREGAKU"))});
        return t;
    }
    // Breakdowns passes zeroForOther as true for the general statement and false for the
    // agricultural one.
    TPreviewTable DeductionTable(const statements::TAoiroKoujoRec& koujo, bool zeroForOther) const {
        TPreviewTable t{"青色申告特別控除額の計算", {"項目", "内容"}, {}};
        t.Rows.push_back(
            {TextCell("青色申告特別控除の種類"),
             DeductionKind(koujo.KOUJOKUBUN, zeroForOther, BreakdownField("AOIROKOUJO/AOIROKOUJO_SENTAKU"))});
        // The amount deducted from real-estate income is shown under the element
        // AOIROKOUJO/FUDOUSANSYOTOKU.
        t.Rows.push_back({TextCell("不動産所得から差し引いた青色申告特別控除額"),
                          AmountCell(koujo.KOUJO6, BreakdownField("AOIROKOUJO/FUDOUSANSYOTOKU"))});
        return t;
    }
    // The note lines as the file carries them, each fitted to its width.
    TPreviewTable NoteTable() const {
        // Each note is fitted to v_.NoteWidth as the file will carry it. A note that fits to
        // nothing is skipped, but the other rows keep their original numbers and element names.
        TPreviewTable t{"本年中における特殊事情", {"行", "記載"}, {}};
        for (std::size_t i = 0; i < v_.Notes.size(); ++i) {
            const std::string fitted = builder::FittedName(v_.Notes[i], v_.NoteWidth);
            if (fitted.empty()) continue;
            t.Rows.push_back({NumberCell(long(i + 1)),
                              TextCell(Utf8(fitted), BreakdownField("TOKUSYUJIJOU/TOKUSYUJIJOU" + std::to_string(i + 1)))});
        }
        return t;
    }

    // Only the first of Ippan, Fudosan and Nougyou that is set chooses the tables. The note table
    // closes the list in every case, even when none of them is set.
    std::vector<TPreviewTable> Breakdowns() const {
        std::vector<TPreviewTable> tables;
        // Returns a row-path maker for a section and a row name. The two views are copied into it,
        // and the callers pass string literals, so the views outlive the call.
        auto rows = [](std::string_view section, std::string_view row) {
            return [=](int n) { return Nth(section, row, n); };
        };
        if (s_.Ippan) {
            const auto& r = s_.Ippan->Rec;
            // The first five records go out as named rows, and element [6] as the row of further
            // employees.
            tables.push_back(SalaryTable(r.Kyuyo.First(5), rows("KYUURYOUTINGIN", "KYUURYOU_UTIWAKE"), &r.Kyuyo[6]));
            tables.push_back(FamilyTable(r.Senjyusya.First(5), rows("SENJUUSYA", "SENJUUSYA_UTIWAKE")));
            tables.push_back(AllowanceTable(r.Kasidaore, true));
            tables.push_back(DeductionTable(r.Koujo, true));
            tables.push_back(InterestTable("利子割引料の内訳", "本年中の利子割引料", r.Risi.First(2), "RISIWARIBIKIRYOU",
                                           "RISI_UTIWAKE", "RISIWARIBIKIRYOU"));
            tables.push_back(RentTable(r.Tidai.First(2), false));
            tables.push_back(FeeTable(r.Housyu.First(2)));
        } else if (s_.Fudosan) {
            const auto& r = s_.Fudosan->Rec;
            tables.push_back(Rentals());
            // Two salary rows and no row of further employees for the real-estate statement.
            tables.push_back(SalaryTable(r.Kyuyo.First(2), rows("KYUURYOUTINGIN", "KYUURYOU_UTIWAKE")));
            // The form has room for one family employee, written without rows.
            tables.push_back(FamilyTable(r.Senjyusya.First(1), [](int) { return std::string("SENJUUSYA/"); }));
            // The real-estate statement writes its payee and property lines numbered.
            tables.push_back(RentTable(r.Tidai.First(2), true));
            // Up to three interest rows, under the section KARIIREKINRISI.
            tables.push_back(InterestTable("借入金利子の内訳", "本年中の借入金利子", r.Risi.First(3), "KARIIREKINRISI",
                                           "KARIIRE_UTIWAKE", "KARIIREKINRISI"));
            tables.push_back(FeeTable(r.Housyu.First(2)));
        } else if (s_.Nougyou) {
            const auto& r = s_.Nougyou->Rec;
            // The farm tables follow the order of the farm form, from the crops to the deduction.
            tables.push_back(Crops());
            tables.push_back(Livestock());
            tables.push_back(Miscellaneous());
            tables.push_back(Inventories());
            tables.push_back(Wages());
            tables.push_back(FamilyTable(r.Senjyusya.First(4), rows("SENJUUSYA", "SENJUUSYA_UTIWAKE")));
            tables.push_back(Growing());
            tables.push_back(GrowingMethod());
            tables.push_back(LandRents());
            tables.push_back(InterestTable("利子割引料の内訳", "本年中の利子割引料", r.Risi.First(2), "RISIWARIBIKIRYOU",
                                           "RISI_UTIWAKE", "RISIWARIBIKIRYOU"));
            tables.push_back(FeeTable(r.Housyu.First(2)));
            tables.push_back(AllowanceTable(r.Kasidaore, false));
            tables.push_back(DeductionTable(r.Koujo, false));
        }
        tables.push_back(NoteTable());
        return tables;
    }

    // Every let property, also those the printed form refers to a separate
    // sheet.
    TPreviewTable Rentals() const {
        TPreviewTable t{"不動産所得の収入の内訳",
                        {"番号", "貸家・貸地等の別", "用途", "不動産の所在地（上段）", "不動産の所在地（下段）",
                         "賃借人の住所・氏名（上段）", "賃借人の住所・氏名（下段）", "賃貸契約期間（自）",
                         "賃貸契約期間（至）", "貸付面積（㎡）", "賃貸料（月額）", "賃貸料（年額）", "礼金", "権利金",
                         "更新料", "名義書換料その他", "保証金・敷金"},
                        {}};
        int n = 0;
        // Unlike most tables, a rental row is kept even when it is empty, so row n is always
        // rental n.
        for (const statements::TFudosanSyotokuRec& f : s_.Fudosan->Rentals) {
            const std::string row = Nth("FUDOUSANSYUUNYUU", "FUDOUSAN_UTIWAKE", ++n);
            // Counting stops after kFudosanRentalRows, and later rentals are not shown.
            if (n > builder::kFudosanRentalRows) break;
            // The contract months are turned into file digits by HeiseiYearMonthText and shown
            // through DigitsDateCell, so an empty result stays an empty cell.
            t.Rows.push_back({NumberCell(n), TextCell(Utf8(f.KUBUN), BreakdownField(row + "KASIYA_KASITI")),
                              TextCell(Utf8(f.YOUTO), BreakdownField(row + "YOUTO")),
                              TextCell(Utf8(f.SHOZAITI1), BreakdownField(row + "SYOZAITI_JOUDAN")),
                              TextCell(Utf8(f.SHOZAITI2), BreakdownField(row + "SYOZAITI_GEDAN")),
                              TextCell(Utf8(f.TINSYAKU1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                              TextCell(Utf8(f.TINSYAKU2), BreakdownField(row + "JUUSYO_SIMEI_GEDAN")),
                              DigitsDateCell(builder::HeiseiYearMonthText(f.KAISI_YY, f.KAISI_MM),
                                             BreakdownField(row + "KEIYAKUKIKAN_FROM")),
                              DigitsDateCell(builder::HeiseiYearMonthText(f.SHUURYOU_YY, f.SHUURYOU_MM),
                                             BreakdownField(row + "KEIYAKUKIKAN_TO")),
                              AreaCell(f.MENSEKI, BreakdownField(row + "KASITUKEMENSEKI")),
                              AmountCell(f.GETUGAKU, BreakdownField(row + "TINTAIRYOU_TUKIGAKU")),
                              AmountCell(f.NENGAKU, BreakdownField(row + "TINTAIRYOU_NENGAKU")),
                              AmountCell(f.REIKIN, BreakdownField(row + "REIKIN")),
                              AmountCell(f.KENRIKIN, BreakdownField(row + "KENRIKIN")),
                              AmountCell(f.KOUSINRYOU, BreakdownField(row + "KOUSINRYOU")),
                              AmountCell(f.MEIGIRYOU, BreakdownField(row + "MEIGISYOKANRYOU_SONOTA")),
                              AmountCell(f.SIKIKIN, BreakdownField(row + "HOSYOUKIN_SIKIKIN"))});
        }
        return t;
    }

    // The crops sold, by the form's three groups: fields, fruit trees,
    // special facilities. Areas and quantities go out in whole units.
    TPreviewTable Crops() const {
        // One table holds all three groups, with the group's name in the first column.
        TPreviewTable t{"農産物の収入金額の明細",
                        {"種別", "区分（上段）", "区分（下段）", "作付面積", "収穫量", "期首数量", "期首金額", "販売金額",
                         "家事・事業消費金額", "期末数量", "期末金額"},
                        {}};
        const auto& r = s_.Nougyou->Rec;
        // Adds the rows of one group; each group numbers its rows from 1 under its own row name.
        auto group = [&](const char* kind, std::string_view rowName,
                         std::span<const statements::TSyunyuKingakuRec> rows) {
            int n = 0;
            for (const statements::TSyunyuKingakuRec& c : rows) {
                const std::string row = Nth("SYUUNYUUKINGAKU", rowName, ++n);
                // Filled looks from column 1, so the group name alone does not keep an empty row.
                AddFilled(t,
                          {TextCell(kind), TextCell(Utf8(c.KUBUN1), BreakdownField(row + "KUBUN_JOUDAN")),
                           TextCell(Utf8(c.KUBUN2), BreakdownField(row + "KUBUN_GEDAN")),
                           UnitsCell(c.MENSEKI, BreakdownField(row + "SAKUDUKEMENSEKI")),
                           UnitsCell(c.SYUUKAKURYO, BreakdownField(row + "SYUUKAKURYOU")),
                           UnitsCell(c.KISHU_SURYO, BreakdownField(row + "KISYU_SUURYOU")),
                           AmountCell(c.KISHU_KINGAKU, BreakdownField(row + "KISYU_KINGAKU")),
                           AmountCell(c.HANBAIGAKU, BreakdownField(row + "HANBAIKINGAKU")),
                           AmountCell(c.KAJISYOHIGAKU, BreakdownField(row + "KAJISYOUHI")),
                           UnitsCell(c.KIMATU_SURYO, BreakdownField(row + "KIMATU_SUURYOU")),
                           AmountCell(c.KIMATU_KINGAKU, BreakdownField(row + "KIMATU_KINGAKU"))},
                          1);
            }
        };
        group("田畑", "TAHATA_UTIWAKE", r.SyunyuTahata.Span());
        group("果樹", "KAJU_UTIWAKE", r.SyunyuKajyu.Span());
        group("特殊施設", "TOKUSYUSISETU_UTIWAKE", r.SyunyuTokusyu.Span());
        return t;
    }
    TPreviewTable Livestock() const {
        TPreviewTable t{"畜産物等の収入金額の明細",
                        {"区分（上段）", "区分（下段）", "作付面積", "収穫量", "販売金額", "家事・事業消費金額"}, {}};
        const auto& r = s_.Nougyou->Rec;
        // Only the first Count records are read, indexed from 1.
        for (int i = 1; i <= r.SyunyuTikusan.Count; ++i) {
            const auto& c = r.SyunyuTikusan[i];
            const std::string row = Nth("SYUUNYUUKINGAKU", "TIKUSANBUTU_UTIWAKE", i);
            AddFilled(t, {TextCell(Utf8(c.KUBUN1), BreakdownField(row + "KUBUN_JOUDAN")),
                          TextCell(Utf8(c.KUBUN2), BreakdownField(row + "KUBUN_GEDAN")),
                          UnitsCell(c.MENSEKI, BreakdownField(row + "SAKUDUKEMENSEKI")),
                          UnitsCell(c.SYUUKAKURYO, BreakdownField(row + "SYUUKAKURYOU")),
                          AmountCell(c.HANBAIGAKU, BreakdownField(row + "HANBAIKINGAKU")),
                          AmountCell(c.KAJISYOHIGAKU, BreakdownField(row + "KAJISYOUHI"))});
        }
        return t;
    }
    TPreviewTable Miscellaneous() const {
        TPreviewTable t{"雑収入等の明細", {"区分", "金額"}, {}};
        const auto& r = s_.Nougyou->Rec;
        // Three rows of miscellaneous income, each kept only when it has a name or an amount.
        for (int i = 1; i <= 3; ++i) {
            const std::string row = Nth("SYUUNYUUKINGAKU", "ZATU_UTIWAKE", i);
            AddFilled(t, {TextCell(Utf8(r.Zassyu[i].KUBUN), BreakdownField(row + "KUBUN")),
                          AmountCell(r.Zassyu[i].KINGAKU, BreakdownField(row + "KINGAKU"))});
        }
        return t;
    }
    // Inventories other than crops, by the form's four groups.
    TPreviewTable Inventories() const {
        // As with the crops, the group name leads each row and is ignored by Filled.
        TPreviewTable t{"農産物以外の棚卸高の明細",
                        {"種別", "区分", "期首数量", "期首単位", "期首金額", "期末数量", "期末単位", "期末金額"}, {}};
        const auto& r = s_.Nougyou->Rec;
        auto group = [&](const char* kind, std::string_view rowName,
                         std::span<const statements::TNousanIgaiTanaorosiRec> rows) {
            int n = 0;
            for (const statements::TNousanIgaiTanaorosiRec& c : rows) {
                const std::string row = Nth("NOUSANBUTUIGAITANAOROSI", rowName, ++n);
                AddFilled(t,
                          {TextCell(kind), TextCell(Utf8(c.KUBUN), BreakdownField(row + "KUBUN")),
                           UnitsCell(c.KISHU_SURYO, BreakdownField(row + "KISYU_SUURYOU")),
                           TextCell(Utf8(c.KISHU_TANI), BreakdownField(row + "KISYU_TANNI")),
                           AmountCell(c.KISHU_KINGAKU, BreakdownField(row + "KISYU_KINGAKU")),
                           UnitsCell(c.KIMATU_SURYO, BreakdownField(row + "KIMATU_SUURYOU")),
                           TextCell(Utf8(c.KIMATU_TANI), BreakdownField(row + "KIMATU_TANNI")),
                           AmountCell(c.KIMATU_KINGAKU, BreakdownField(row + "KIMATU_KINGAKU"))},
                          1);
            }
        };
        group("未収穫農産物", "MISYUUKAKU_UTIWAKE", r.IgaiMisyukaku.Span());
        group("販売用動物", "HANBAIDOUBUTU_UTIWAKE", r.IgaiHanbai.Span());
        group("種苗", "SYUBYOU_UTIWAKE", r.IgaiSyubyou.Span());
        group("その他", "SONOTA_UTIWAKE", r.IgaiSonota.Span());
        return t;
    }

    // Hired labour of the farm: the workers named on the form, and the row of
    // the further workers.
    TPreviewTable Wages() const {
        TPreviewTable t{"雇人費の内訳", {"氏名", "延べ従事日数", "支給額（現金）", "支給額（現物）", "源泉徴収税額"}, {}};
        const auto& r = s_.Nougyou->Rec;
        // Three named workers at elements 1 to 3, followed by record 4 as the row of further
        // workers.
        for (int i = 1; i <= 3; ++i) {
            const auto& y = r.Yatoinin[i];
            const std::string row = Nth("YATOININHI", "YATOININHI_UTIWAKE", i);
            // The worker's name goes to the upper name-and-address element.
            AddFilled(t, {TextCell(Utf8(y.SIMEI), BreakdownField(row + "SIMEI_JUUSYO_JOUDAN")),
                          NumberCell(y.NISUU, BreakdownField(row + "NISSUU")),
                          AmountCell(y.SIKYU_GENKIN, BreakdownField(row + "GENKIN")),
                          AmountCell(y.SIKYU_GENBUTU, BreakdownField(row + "GENBUTU")),
                          AmountCell(y.GENSENZEIGAKU, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        const auto& o = r.Yatoinin[4];
        const std::string at = "YATOININHI/SONOTA_";
        AddFilled(t, {OthersCell(o.SIMEI, BreakdownField(at + "NINBUN")),
                      NumberCell(o.NISUU, BreakdownField(at + "NISSUU")),
                      AmountCell(o.SIKYU_GENKIN, BreakdownField(at + "GENKIN")),
                      AmountCell(o.SIKYU_GENBUTU, BreakdownField(at + "GENBUTU")),
                      AmountCell(o.GENSENZEIGAKU, BreakdownField(at + "GENSENZEIGAKU"))});
        return t;
    }

    // The growing costs of fruit trees and cattle; the acquisition date as
    // the file writes it from the stored era date.
    TPreviewTable Growing() const {
        TPreviewTable t{"果樹・牛馬等の育成費用の計算",
                        {"名称（上段）", "名称（下段）", "取得年月日", "前年からの繰越額", "種苗費・種付料",
                         "肥料・飼料等の費用", "育成中の収入", "取得価額"},
                        {}};
        const auto& r = s_.Nougyou->Rec;
        // Two entries, each with an acquisition date rebuilt by EraDateText from its stored era
        // year, month and day.
        for (int i = 1; i <= 2; ++i) {
            const auto& k = r.Ikusei[i];
            const std::string row = Nth("KAJUGYUUBAHIYOU", "KAJUGYUUBA_UTIWAKE", i);
            AddFilled(t, {TextCell(Utf8(k.MEISHOU1), BreakdownField(row + "MEISYOU_JOUDAN")),
                          TextCell(Utf8(k.MEISHOU2), BreakdownField(row + "MEISYOU_GEDAN")),
                          DigitsDateCell(
                              builder::EraDateText(k.SYUTOKUHIZUKE_YY, k.SYUTOKUHIZUKE_MM, k.SYUTOKUHIZUKE_DD),
                              BreakdownField(row + "SYUTOKU_NENGAPPI")),
                          AmountCell(k.ZENNENKURIKOSIGAKU, BreakdownField(row + "KURIKOSIGAKU")),
                          AmountCell(k.IKUSEI_SYUBYOUHI, BreakdownField(row + "SYUBYOUHI_TANETUKERYOU")),
                          AmountCell(k.IKUSEI_HIRYOUHI, BreakdownField(row + "HIRYOU_TOUKAHIYOU")),
                          AmountCell(k.IKUSEI_SYUNYUGAKU, BreakdownField(row + "SYUUNYUU")),
                          AmountCell(k.SYUTOKUGAKU, BreakdownField(row + "SYUTOKUKAGAKU"))});
        }
        return t;
    }
    TPreviewTable GrowingMethod() const {
        TPreviewTable t{"育成費用の計算方法", {"行", "記載"}, {}};
        const auto& r = s_.Nougyou->Rec;
        // Only the first Count lines are read. Filled looks from column 1, so a line number alone
        // keeps no row.
        for (int i = 1; i <= r.KeisanHouhou.Count; ++i)
            AddFilled(t, {NumberCell(i), TextCell(Utf8(r.KeisanHouhou[i]),
                                                  BreakdownField("KAJUGYUUBAHIYOU/KEISANHOUHOU" + std::to_string(i)))},
                      1);
        return t;
    }
    TPreviewTable LandRents() const {
        TPreviewTable t{"地代・賃借料の内訳",
                        {"支払先の住所・氏名（上段）", "支払先の住所・氏名（下段）", "小作料・賃借料の別", "面積・数量",
                         "支払額"},
                        {}};
        const auto& r = s_.Nougyou->Rec;
        // Two payees, each with upper and lower lines, the kind of rent, the area or quantity, and
        // the amount paid.
        for (int i = 1; i <= 2; ++i) {
            const auto& c = r.Chinsyaku[i];
            const std::string row = Nth("TINSYAKURYOU", "TINSYAKURYOU_UTIWAKE", i);
            AddFilled(t, {TextCell(Utf8(c.JYUSHO1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                          TextCell(Utf8(c.JYUSHO2), BreakdownField(row + "JUUSYO_SIMEI_GEDAN")),
                          TextCell(Utf8(c.KOSAKURYO), BreakdownField(row + "KOSAKURYOU_TINKOURYOU")),
                          UnitsCell(c.MENSEKI, BreakdownField(row + "MENSEKISUURYOU")),
                          AmountCell(c.SHIHARAIGAKU, BreakdownField(row + "SIHARAIGAKU"))});
        }
        return t;
    }

    // A method outside the six known ones shows as an empty text.
    static std::string MethodName(int method) {
        switch (method) {
        case depreciation::kMethodStraightLine: return "定額法";
        case depreciation::kMethodDeclining: return "定率法";
        case depreciation::kMethodEqualOverLife: return "均等償却";
        case depreciation::kMethodThreeYear: return "一括償却";
        case depreciation::kMethodExpensed: return "少額資産";
        case depreciation::kMethodLeasePeriod: return "リース期間定額法";
        default: return "";
        }
    }

    // The depreciation table names no element, so none of its cells has a field.
    TPreviewTable Depreciation() const {
        TPreviewTable table{{},
                            {"名称", "取得年月日", "取得価額", "償却方法", "耐用年数", "償却率", "月数", "本年分の償却費",
                             "事業専用割合", "必要経費算入額", "未償却残高"},
                            {}};
        // One row per asset, with the rate shown to three decimals and the business ratio to none.
        auto row = [&](const statements::TGenkaSyokyakuRec& g) {
            table.Rows.push_back({TextCell(Utf8(core::Trim(g.MEISYOU))), DateCell(g.SyutoDate), AmountCell(g.SyutoKin),
                                  TextCell(MethodName(g.Method)), NumberCell(g.Life), DecimalCell(g.Rate, 3),
                                  NumberCell(g.Months), AmountCell(g.Total), DecimalCell(g.BusinessRatio, 0),
                                  AmountCell(g.Expense), AmountCell(g.BookAtEnd)});
        };
        // Summary rows are left out, and the small assets follow the regular ones.
        for (const auto& g : *v_.Genka)
            if (!g.SummaryMark) row(g);
        for (const auto& g : *v_.SmallAssets) row(g);
        // The totals row fills only the acquisition cost, the year's depreciation, the expense and
        // the book value at the end; the other cells stay empty.
        const auto& t = *v_.GenkaTotals;
        table.Rows.push_back({TextCell("計"), TextCell(""), AmountCell(t.SyutoKin), TextCell(""), TextCell(""),
                              TextCell(""), TextCell(""), AmountCell(t.Total), TextCell(""), AmountCell(t.Expense),
                              AmountCell(t.BookAtEnd)});
        return table;
    }

    const TStagedStatement& s_;
    detail::TStatementView v_;
};

// Columns a text takes on a terminal: its Shift_JIS byte count, as a
// full-width character takes two bytes and two columns.
std::size_t Columns(const std::string& utf8) { return platform::Utf8ToSjis(utf8).size(); }

// The kind as the JSON writes it; any other kind reads as text.
const char* KindText(Kind k) {
    switch (k) {
    case Kind::Amount: return "amount";
    case Kind::Number: return "number";
    case Kind::Decimal: return "decimal";
    case Kind::Date: return "date";
    default: return "text";
    }
}

}  // namespace

// A fresh builder for each call.
TStatementPreview BuildPreview(const TStagedStatement& staged) { return TPreviewBuilder(staged).Run(); }

// Each page starts with a ■ heading and each captioned table with its caption. Every table then
// gets a heading line, a rule and its rows.
std::string PreviewAsText(const TStatementPreview& preview) {
    std::string out = preview.Title + "\n";
    for (const TPreviewPage& page : preview.Pages) {
        out += "\n■ " + page.Title + "\n";
        for (const TPreviewTable& table : page.Tables) {
            if (!table.Caption.empty()) out += "\n" + table.Caption + "\n";
            // A column starts as wide as its heading, counted in terminal columns.
            std::vector<std::size_t> width(table.Columns.size(), 0);
            for (std::size_t c = 0; c < table.Columns.size(); ++c) width[c] = Columns(table.Columns[c]);
            // Widens each column to its widest cell. Cells beyond the headings are neither counted
            // here nor printed by line.
            for (const auto& row : table.Rows)
                for (std::size_t c = 0; c < row.size() && c < width.size(); ++c)
                    width[c] = std::max(width[c], Columns(row[c].Text));
            auto line = [&](const std::vector<std::string>& texts, const std::vector<bool>& right) {
                std::string l;
                for (std::size_t c = 0; c < width.size(); ++c) {
                    const std::string& t = c < texts.size() ? texts[c] : std::string();
                    // Pads to the column's width; min keeps the pad at zero for a text as wide as
                    // the column.
                    const std::string pad(width[c] - std::min(width[c], Columns(t)), ' ');
                    if (c > 0) l += "  ";
                    // Figures are right-aligned and text left-aligned, with two spaces between
                    // columns.
                    l += right[c] ? pad + t : t + pad;
                }
                while (!l.empty() && l.back() == ' ') l.pop_back();
                // The trailing spaces are trimmed just above, so a short last cell ends without
                // padding.
                return l + "\n";
            };
            out += line(table.Columns, std::vector<bool>(width.size(), false));
            std::size_t total = 0;
            for (std::size_t w : width) total += w;
            // The rule spans the columns and the two-space gaps: widths 4, 6 and 8 give 18 + 2 × 2
            // = 22 dashes.
            out += std::string(total + 2 * (width.size() - 1), '-') + "\n";
            for (const auto& row : table.Rows) {
                std::vector<std::string> texts;
                std::vector<bool> right(width.size(), false);
                for (std::size_t c = 0; c < row.size(); ++c) {
                    texts.push_back(row[c].Text);
                    // IsFigure decides each cell's alignment; headings are always left-aligned.
                    if (c < right.size()) right[c] = row[c].IsFigure();
                }
                out += line(texts, right);
            }
        }
    }
    return out;
}

// Writes the preview as an ordered object of title and pages, each page with its tables and each
// table with its caption, column headings and rows of cells. The dump is indented by two spaces
// and keeps non-ASCII text as UTF-8 rather than escaping it.
std::string PreviewAsJson(const TStatementPreview& preview) {
    // Keys in the order a person reads them.
    using json = nlohmann::ordered_json;
    json pages = json::array();
    for (const TPreviewPage& page : preview.Pages) {
        json tables = json::array();
        for (const TPreviewTable& table : page.Tables) {
            json rows = json::array();
            for (const auto& row : table.Rows) {
                json cells = json::array();
                for (const TPreviewCell& c : row) {
                    // Every cell has kind and text; value, date, field and code are added only
                    // where they apply.
                    json cell = {{"kind", KindText(c.Kind)}, {"text", c.Text}};
                    // Decimal, date and text cells carry no value key.
                    if (c.Kind == Kind::Amount || c.Kind == Kind::Number) cell["value"] = c.Value;
                    if (c.Kind == Kind::Date) cell["date"] = c.Iso;
                    if (!c.Field.empty()) cell["field"] = c.Field;
                    if (!c.Code.empty()) cell["code"] = c.Code;
                    cells.push_back(std::move(cell));
                }
                rows.push_back(std::move(cells));
            }
            // An empty caption is written as an empty string rather than left out.
            tables.push_back({{"caption", table.Caption}, {"columns", table.Columns}, {"rows", std::move(rows)}});
        }
        pages.push_back({{"title", page.Title}, {"tables", std::move(tables)}});
    }
    // Text the databases hold reaches the JSON unchanged; a byte that is no
    // UTF-8 (it cannot, after the conversion) would be replaced, not thrown.
    return json({{"title", preview.Title}, {"pages", std::move(pages)}})
               .dump(2, ' ', false, json::error_handler_t::replace) +
           "\n";
}

}  // namespace zr::exporter
