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

Cell TextCell(std::string text, std::string field = {}) { return {Kind::Text, std::move(text), 0, {}, std::move(field)}; }
Cell NumberCell(long long n) { return {Kind::Number, std::to_string(n), n, {}, {}}; }
Cell AmountCell(Amount a, std::string field = {}) {
    const long long yen = AmountYen(a);
    return {Kind::Amount, GroupedYen(yen), yen, {}, std::move(field)};
}
Cell DateCell(const core::Date& d) {
    if (d.IsNull()) return TextCell("");
    char iso[16], shown[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", d.Year(), d.Month(), d.Day());
    std::snprintf(shown, sizeof shown, "%04d/%02d/%02d", d.Year(), d.Month(), d.Day());
    return {Kind::Date, shown, 0, iso, {}};
}
// A rate or ratio with its decimals, for reading only.
Cell DecimalCell(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return {Kind::Decimal, text, 0, {}, {}};
}

class TPreviewBuilder {
public:
    explicit TPreviewBuilder(const TStagedStatement& s) : s_(s), v_(detail::ViewOf(s)) {}

    TStatementPreview Run() {
        TStatementPreview p;
        p.Title = s_.DataSetName;
        if (!s_.PeriodStart.IsNull() && !s_.PeriodEnd.IsNull())
            p.Title += " " + DateCell(s_.PeriodStart).Text + "～" + DateCell(s_.PeriodEnd).Text;
        if (v_.Variant.empty()) return p;
        p.Title += " " + KindName();
        p.Pages.push_back({"損益計算書", {Lines(v_.Pl, {})}});
        if (v_.General) p.Pages.push_back({"月別売上(収入)金額及び仕入金額", {Monthly()}});
        if (v_.Manufacturing && HasAmounts(*v_.Manufacturing))
            p.Pages.push_back({"製造原価の計算", {Lines(*v_.Manufacturing, {})}});
        p.Pages.push_back({"貸借対照表", {Balance("資産の部", v_.Assets, v_.AssetTitles),
                                          Balance("負債・資本の部", v_.Liabilities, v_.LiabilityTitles)}});
        p.Pages.push_back({"内訳", Breakdowns()});
        p.Pages.push_back({"減価償却費の計算", {Depreciation()}});
        return p;
    }

private:
    std::string KindName() const {
        switch (s_.IncomeKind) {
        case builder::kEigyouSyotoku: return "営業所得用";
        case builder::kSonotaSyotoku: return "その他所得用";
        case builder::kFudosanSyotoku: return "不動産所得用";
        default: return "農業所得用";
        }
    }
    std::string Field(std::string_view section, std::string_view element) const {
        return std::string(v_.Variant) + "/" + std::string(section) + "/" + std::string(element);
    }
    // Only what the file carries has a field: the breakdown tables go out
    // only when they were chosen.
    std::string BreakdownField(const std::string& path) const {
        return s_.Breakdowns ? std::string(v_.Variant) + "/" + path : std::string();
    }

    static bool HasAmounts(const TLineTable& t) {
        return std::any_of(t.Lines.begin(), t.Lines.end(), [](const auto& l) { return AmountYen(l.Kingaku) != 0; });
    }

    // A line's title cell: a spare line shows the name the file carries.
    template <class Line>
    Cell Title(std::string_view section, std::span<const builder::NamedLine> titles, int line, const Line& l,
               std::string name) const {
        for (const builder::NamedLine& n : titles)
            if (n.line == line) return TextCell(Utf8(builder::FittedName(l.Name)), Field(section, n.element));
        return TextCell(std::move(name));
    }

    TPreviewTable Lines(const TLineTable& t, std::string caption) const {
        TPreviewTable table{std::move(caption), {"行", "科目", "金額"}, {}};
        for (int line = 1; line <= int(t.Lines.size()); ++line) {
            const auto& l = t.Lines[std::size_t(line - 1)];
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
            const int s = slots[std::size_t(row)];
            return s == kNoSlot ? std::string() : Field("TUKIBETUURIAGESHIIRE", builder::kIppanMonthlyNames[std::size_t(s)]);
        };
        const int firstMonth = s_.PeriodStart.IsNull() ? 1 : s_.PeriodStart.Month();
        for (int row = 1; row <= builder::kIppanMonthlyRows; ++row) {
            std::string label = row <= 12 ? std::to_string((firstMonth + row - 2) % 12 + 1) + "月"
                                : row == 13 ? "家事消費等"
                                : row == 14 ? "雑収入"
                                            : "計";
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
        const bool assets = side.data() == v_.Assets.data();
        const auto& slots = assets ? builder::kIppanAssetSlot : builder::kIppanLiabilitySlot;
        TPreviewTable table{std::move(caption), {"行", "科目", "期首", "期末"}, {}};
        for (int line = 1; line <= int(side.size()); ++line) {
            const auto& l = side[std::size_t(line - 1)];
            const builder::BalanceSlots& s = slots[std::size_t(line)];
            auto field = [&](int slot) {
                return slot == kNoSlot ? std::string() : Field("TAISYAKUTAISYOUHYO", v_.BalanceNames[std::size_t(slot)]);
            };
            std::string name = Utf8(core::Trim(l.Name));
            for (const auto& [n, label] : assets ? v_.AssetLabels : v_.LiabilityLabels)
                if (name.empty() && n == line) name = label;
            if (name.empty() && line == int(side.size())) name = "合計";
            table.Rows.push_back({NumberCell(line), Title("TAISYAKUTAISYOUHYO", titles, line, l, std::move(name)),
                                  AmountCell(l.Kishu, field(s.opening)), AmountCell(l.Kimatu, field(s.closing))});
        }
        return table;
    }

    // The path of the n-th repeated element ("KYUURYOU_UTIWAKE[2]/").
    static std::string Nth(std::string_view section, std::string_view row, int n) {
        return std::string(section) + "/" + std::string(row) + "[" + std::to_string(n) + "]/";
    }
    static bool Blank(std::string_view name, std::initializer_list<Amount> amounts) {
        return core::Trim(name).empty() &&
               std::all_of(amounts.begin(), amounts.end(), [](Amount a) { return AmountYen(a) == 0; });
    }

    // Rows that are empty on the form are left out; rowPath gives the
    // element path of row n.
    template <class Rows>
    TPreviewTable SalaryTable(const Rows& rows, const std::function<std::string(int)>& rowPath) const {
        TPreviewTable t{"給料賃金の内訳", {"氏名", "年齢", "従事月数", "給料賃金", "賞与", "源泉徴収税額"}, {}};
        int n = 0;
        for (const statements::TKyuyoChinginRec& k : rows) {
            const std::string row = rowPath(++n);
            if (Blank(k.SIMEI, {k.KYUUYO, k.SHOUYO})) continue;
            t.Rows.push_back({TextCell(Utf8(k.SIMEI), BreakdownField(row + "SIMEI")), NumberCell(k.NENREI),
                              NumberCell(k.TUKISUU), AmountCell(k.KYUUYO, BreakdownField(row + "KYUURYOU")),
                              AmountCell(k.SHOUYO, BreakdownField(row + "SYOUYO")),
                              AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }
    template <class Rows>
    TPreviewTable FamilyTable(const Rows& rows, const std::function<std::string(int)>& rowPath) const {
        TPreviewTable t{"専従者給与の内訳", {"氏名", "続柄", "年齢", "従事月数", "給料", "賞与", "源泉徴収税額"}, {}};
        int n = 0;
        for (const statements::TSenjyusyaKyuyoRec& k : rows) {
            const std::string row = rowPath(++n);
            if (Blank(k.SIMEI, {k.KYUUYO, k.SHOUYO})) continue;
            t.Rows.push_back({TextCell(Utf8(k.SIMEI), BreakdownField(row + "SIMEI")),
                              TextCell(Utf8(k.TUZUKIGARA), BreakdownField(row + "ZOKUGARA")), NumberCell(k.NENREI),
                              NumberCell(k.TUKISUU), AmountCell(k.KYUUYO, BreakdownField(row + "KYUURYOU")),
                              AmountCell(k.SHOUYO, BreakdownField(row + "SYOUYO")),
                              AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }
    TPreviewTable InterestTable(std::string caption, std::span<const statements::TRisiWaribikiRec> rows,
                                std::string_view section, std::string_view rowName,
                                std::string_view interestName) const {
        TPreviewTable t{std::move(caption), {"支払先", "期末現在の借入金等の金額", "本年中の利子", "必要経費算入額"}, {}};
        int n = 0;
        for (const statements::TRisiWaribikiRec& k : rows) {
            const std::string row = Nth(section, rowName, ++n);
            if (Blank(k.SIHARAISAKI1, {k.RISI, k.KIMATU})) continue;
            t.Rows.push_back({TextCell(Utf8(k.SIHARAISAKI1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                              AmountCell(k.KIMATU, BreakdownField(row + "KARIIREKIN_KINGAKU")),
                              AmountCell(k.RISI, BreakdownField(row + std::string(interestName))),
                              AmountCell(k.KEIHI, BreakdownField(row + "HITUYOUKEIHIGAKU"))});
        }
        return t;
    }
    TPreviewTable FeeTable(std::span<const statements::TZeirisiHousyuuRec> rows) const {
        TPreviewTable t{"税理士・弁護士等の報酬・料金の内訳", {"支払先", "本年中の報酬等の金額", "必要経費算入額", "源泉徴収税額"}, {}};
        int n = 0;
        for (const statements::TZeirisiHousyuuRec& k : rows) {
            const std::string row = Nth("ZEIRISIHOUSYUU", "ZEIRISI_UTIWAKE", ++n);
            if (Blank(k.SIHARAISAKI1, {k.HOUSHU})) continue;
            t.Rows.push_back({TextCell(Utf8(k.SIHARAISAKI1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                              AmountCell(k.HOUSHU, BreakdownField(row + "HOUSYUU_KINGAKU")),
                              AmountCell(k.KEIHI, BreakdownField(row + "HITUYOUKEIHIGAKU")),
                              AmountCell(k.GENSEN, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }
    // The note lines as the file carries them, each fitted to its width.
    TPreviewTable NoteTable() const {
        TPreviewTable t{"本年中における特殊事情", {"行", "記載"}, {}};
        for (std::size_t i = 0; i < v_.Notes.size(); ++i) {
            const std::string fitted = builder::FittedName(v_.Notes[i], v_.NoteWidth);
            if (fitted.empty()) continue;
            t.Rows.push_back({NumberCell(long(i + 1)),
                              TextCell(Utf8(fitted), BreakdownField("TOKUSYUJIJOU/TOKUSYUJIJOU" + std::to_string(i + 1)))});
        }
        return t;
    }

    std::vector<TPreviewTable> Breakdowns() const {
        std::vector<TPreviewTable> tables;
        auto rows = [](std::string_view section, std::string_view row) {
            return [=](int n) { return Nth(section, row, n); };
        };
        if (s_.Ippan) {
            const auto& r = s_.Ippan->Rec;
            tables.push_back(SalaryTable(r.Kyuyo.First(5), rows("KYUURYOUTINGIN", "KYUURYOU_UTIWAKE")));
            tables.push_back(FamilyTable(r.Senjyusya.First(5), rows("SENJUUSYA", "SENJUUSYA_UTIWAKE")));
            tables.push_back(InterestTable("利子割引料の内訳", r.Risi.First(2), "RISIWARIBIKIRYOU", "RISI_UTIWAKE",
                                           "RISIWARIBIKIRYOU"));
            tables.push_back(FeeTable(r.Housyu.First(2)));
        } else if (s_.Fudosan) {
            const auto& r = s_.Fudosan->Rec;
            tables.push_back(Rentals());
            tables.push_back(SalaryTable(r.Kyuyo.First(2), rows("KYUURYOUTINGIN", "KYUURYOU_UTIWAKE")));
            // The form has room for one family employee, written without rows.
            tables.push_back(FamilyTable(r.Senjyusya.First(1), [](int) { return std::string("SENJUUSYA/"); }));
            tables.push_back(InterestTable("借入金利子の内訳", r.Risi.First(3), "KARIIREKINRISI", "KARIIRE_UTIWAKE",
                                           "KARIIREKINRISI"));
            tables.push_back(FeeTable(r.Housyu.First(2)));
        } else if (s_.Nougyou) {
            const auto& r = s_.Nougyou->Rec;
            tables.push_back(Wages());
            tables.push_back(FamilyTable(r.Senjyusya.First(4), rows("SENJUUSYA", "SENJUUSYA_UTIWAKE")));
            tables.push_back(InterestTable("利子割引料の内訳", r.Risi.First(2), "RISIWARIBIKIRYOU", "RISI_UTIWAKE",
                                           "RISIWARIBIKIRYOU"));
            tables.push_back(FeeTable(r.Housyu.First(2)));
        }
        tables.push_back(NoteTable());
        return tables;
    }

    // Every let property, also those the printed form refers to a separate
    // sheet.
    TPreviewTable Rentals() const {
        TPreviewTable t{"不動産所得の収入の内訳",
                        {"用途", "所在地", "賃借人", "月額賃貸料", "年間賃貸料", "礼金", "権利金", "更新料", "保証金・敷金"},
                        {}};
        int n = 0;
        for (const statements::TFudosanSyotokuRec& f : s_.Fudosan->Rentals) {
            const std::string row = Nth("FUDOUSANSYUUNYUU", "FUDOUSAN_UTIWAKE", ++n);
            if (n > builder::kFudosanRentalRows) break;
            t.Rows.push_back({TextCell(Utf8(f.YOUTO), BreakdownField(row + "YOUTO")),
                              TextCell(Utf8(f.SHOZAITI1), BreakdownField(row + "SYOZAITI_JOUDAN")),
                              TextCell(Utf8(f.TINSYAKU1), BreakdownField(row + "JUUSYO_SIMEI_JOUDAN")),
                              AmountCell(f.GETUGAKU, BreakdownField(row + "TINTAIRYOU_TUKIGAKU")),
                              AmountCell(f.NENGAKU, BreakdownField(row + "TINTAIRYOU_NENGAKU")),
                              AmountCell(f.REIKIN, BreakdownField(row + "REIKIN")),
                              AmountCell(f.KENRIKIN, BreakdownField(row + "KENRIKIN")),
                              AmountCell(f.KOUSINRYOU, BreakdownField(row + "KOUSINRYOU")),
                              AmountCell(f.SIKIKIN, BreakdownField(row + "HOSYOUKIN_SIKIKIN"))});
        }
        return t;
    }

    // Hired labour of the farm: the workers named on the form.
    TPreviewTable Wages() const {
        TPreviewTable t{"雇人費の内訳", {"氏名", "延べ従事日数", "現金", "現物", "源泉徴収税額"}, {}};
        const auto& r = s_.Nougyou->Rec;
        for (int i = 1; i <= 3; ++i) {
            const auto& y = r.Yatoinin[i];
            const std::string row = Nth("YATOININHI", "YATOININHI_UTIWAKE", i);
            if (Blank(y.SIMEI, {y.SIKYU_GENKIN, y.SIKYU_GENBUTU})) continue;
            t.Rows.push_back({TextCell(Utf8(y.SIMEI), BreakdownField(row + "SIMEI_JUUSYO_JOUDAN")), NumberCell(y.NISUU),
                              AmountCell(y.SIKYU_GENKIN, BreakdownField(row + "GENKIN")),
                              AmountCell(y.SIKYU_GENBUTU, BreakdownField(row + "GENBUTU")),
                              AmountCell(y.GENSENZEIGAKU, BreakdownField(row + "GENSENZEIGAKU"))});
        }
        return t;
    }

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

    TPreviewTable Depreciation() const {
        TPreviewTable table{{},
                            {"名称", "取得年月日", "取得価額", "償却方法", "耐用年数", "償却率", "月数", "本年分の償却費",
                             "事業専用割合", "必要経費算入額", "未償却残高"},
                            {}};
        auto row = [&](const statements::TGenkaSyokyakuRec& g) {
            table.Rows.push_back({TextCell(Utf8(core::Trim(g.MEISYOU))), DateCell(g.SyutoDate), AmountCell(g.SyutoKin),
                                  TextCell(MethodName(g.Method)), NumberCell(g.Life), DecimalCell(g.Rate, 3),
                                  NumberCell(g.Months), AmountCell(g.Total), DecimalCell(g.BusinessRatio, 0),
                                  AmountCell(g.Expense), AmountCell(g.BookAtEnd)});
        };
        for (const auto& g : *v_.Genka)
            if (!g.SummaryMark) row(g);
        for (const auto& g : *v_.SmallAssets) row(g);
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

TStatementPreview BuildPreview(const TStagedStatement& staged) { return TPreviewBuilder(staged).Run(); }

std::string PreviewAsText(const TStatementPreview& preview) {
    std::string out = preview.Title + "\n";
    for (const TPreviewPage& page : preview.Pages) {
        out += "\n■ " + page.Title + "\n";
        for (const TPreviewTable& table : page.Tables) {
            if (!table.Caption.empty()) out += "\n" + table.Caption + "\n";
            std::vector<std::size_t> width(table.Columns.size(), 0);
            for (std::size_t c = 0; c < table.Columns.size(); ++c) width[c] = Columns(table.Columns[c]);
            for (const auto& row : table.Rows)
                for (std::size_t c = 0; c < row.size() && c < width.size(); ++c)
                    width[c] = std::max(width[c], Columns(row[c].Text));
            auto line = [&](const std::vector<std::string>& texts, const std::vector<bool>& right) {
                std::string l;
                for (std::size_t c = 0; c < width.size(); ++c) {
                    const std::string& t = c < texts.size() ? texts[c] : std::string();
                    const std::string pad(width[c] - std::min(width[c], Columns(t)), ' ');
                    if (c > 0) l += "  ";
                    l += right[c] ? pad + t : t + pad;
                }
                while (!l.empty() && l.back() == ' ') l.pop_back();
                return l + "\n";
            };
            out += line(table.Columns, std::vector<bool>(width.size(), false));
            std::size_t total = 0;
            for (std::size_t w : width) total += w;
            out += std::string(total + 2 * (width.size() - 1), '-') + "\n";
            for (const auto& row : table.Rows) {
                std::vector<std::string> texts;
                std::vector<bool> right(width.size(), false);
                for (std::size_t c = 0; c < row.size(); ++c) {
                    texts.push_back(row[c].Text);
                    if (c < right.size()) right[c] = row[c].IsFigure();
                }
                out += line(texts, right);
            }
        }
    }
    return out;
}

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
                    json cell = {{"kind", KindText(c.Kind)}, {"text", c.Text}};
                    if (c.Kind == Kind::Amount || c.Kind == Kind::Number) cell["value"] = c.Value;
                    if (c.Kind == Kind::Date) cell["date"] = c.Iso;
                    if (!c.Field.empty()) cell["field"] = c.Field;
                    cells.push_back(std::move(cell));
                }
                rows.push_back(std::move(cells));
            }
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
