/*
 * Checks a staged statement and returns findings in the order of the printed form. CheckStatement
 * builds a TChecker, whose constructor takes the statement view once. Run always does the settings
 * check first; when an income kind is chosen it then does the balance sheet, line totals, income
 * line, monthly, depreciation and name-width checks in turn, each appending to found_. A
 * comparison that disagrees becomes a finding that carries both figures and their labels.
 * FindingFigures and FindingsAsText later render these findings, with the difference between the
 * two figures.
 */
#include "export/statement_check.h"

#include <algorithm>
#include <functional>

#include "builder/encodings.h"
#include "core/text.h"
#include "export/statement_stage.h"
#include "export/statement_view.h"

namespace zr::exporter {

namespace {

using builder::AmountYen;
using core::Amount;
using detail::GroupedYen;
using detail::TLineTable;
using detail::TStatementView;
using detail::Utf8;
using Level = TFinding::Severity;

// The statements as the accountant finds them on the printed form: each on
// its page, the same for every income kind (the profit and loss first, the
// balance sheet last, with the cost of manufacturing beside it).
constexpr const char* kPl = "損益計算書(1ページ)";
constexpr const char* kMonthly = "月別売上(収入)金額及び仕入金額(2ページ)";
constexpr const char* kDepreciation = "減価償却費の計算(3ページ)";
constexpr const char* kNotes = "本年中における特殊事情(3ページ)";
constexpr const char* kBalance = "貸借対照表(4ページ)";
constexpr const char* kManufacturing = "製造原価の計算(4ページ)";

// A line number as the form reads it: 25 becomes "25行".
std::string LineText(int line) { return std::to_string(line) + "行"; }

// Holds the staged statement by reference, so it must not outlive the argument of CheckStatement;
// found_ collects the findings of one Run.
class TChecker {
public:
    explicit TChecker(const TStagedStatement& s) : s_(s), v_(detail::ViewOf(s)) {}

    std::vector<TFinding> Run() {
        Settings();
        // Without an income kind the view has no tables to check, so only the settings findings
        // are returned.
        if (v_.Variant.empty()) return std::move(found_);
        BalanceSheet();
        LineSums(v_.Pl, kPl);
        if (v_.Manufacturing) LineSums(*v_.Manufacturing, kManufacturing);
        IncomeLine();
        Monthly();
        Depreciation();
        Texts();
        return std::move(found_);
    }

private:
    // Returns the finding just appended so that callers can fill in figures, unit and element. The
    // reference is good only until the next Add, as emplace_back may move the vector's storage.
    TFinding& Add(Level level, std::string where, std::string what) {
        TFinding& f = found_.emplace_back();
        f.Level = level;
        f.Where = std::move(where);
        f.What = std::move(what);
        return f;
    }
    // Two amounts that must agree, each named as the statement names it.
    void Compare(Level level, std::string where, std::string what, const char* expectedLabel, long long expected,
                 const char* actualLabel, long long actual) {
        // Agreeing amounts leave no finding. A mismatch records both figures so that
        // FindingFigures can show the difference, actual minus expected.
        if (expected == actual) return;
        TFinding& f = Add(level, std::move(where), std::move(what));
        f.Expected = expected;
        f.Actual = actual;
        f.ExpectedLabel = expectedLabel;
        f.ActualLabel = actualLabel;
    }

    static Amount LineAmount(const TLineTable& t, int line) { return t.Lines[std::size_t(line - 1)].Kingaku; }

    void Settings() {
        // A missing start or end is an error on its own, but it does not stop the other checks.
        if (s_.PeriodStart.IsNull() || s_.PeriodEnd.IsNull())
            Add(Level::Error, "基本情報", "会計期間が設定されていないため、決算書の期間が空になります。");
        if (v_.Variant.empty()) {
            Add(Level::Notice, "所得種類", "所得種類が選ばれていないため、決算書データは空のまま書き出されます。");
            return;
        }
        const auto& m = s_.Maker;
        auto zero = [](const std::vector<Amount>& a) {
            return std::all_of(a.begin(), a.end(), [](Amount x) { return AmountYen(x) == 0; });
        };
        // Warns only when every amount of all four of the maker's tables rounds to zero yen.
        if (zero(m.Soneki) && zero(m.Taisyaku) && zero(m.Tukibetu) && zero(m.Seizou))
            Add(Level::Warning, "決算書", "選んだ所得種類の決算書に金額が一つもありません。科目の設定と会計期間を確かめてください。");
    }

    // Assets against liabilities and capital, as the file carries them
    // (each line in whole yen): at the start, and at the end with the
    // year's income before the special deduction.
    void BalanceSheet() {
        // Index 0 sums the opening column (Kishu), index 1 the closing column (Kimatu).
        long long assets[2] = {0, 0}, equity[2] = {0, 0};
        // Both sides have 24 lines. Each line is rounded to whole yen before it is added, so the
        // sums match what the file carries rather than the unrounded amounts.
        for (int line = 1; line <= 24; ++line) {
            const auto& a = v_.Assets[std::size_t(line - 1)];
            const auto& l = v_.Liabilities[std::size_t(line - 1)];
            assets[0] += AmountYen(a.Kishu);
            assets[1] += AmountYen(a.Kimatu);
            equity[0] += AmountYen(l.Kishu);
            equity[1] += AmountYen(l.Kimatu);
        }
        const char* what = "資産の合計と負債・資本の合計が一致しません。";
        Compare(Level::Error, std::string(kBalance) + " 期首", what, "資産の合計", assets[0], "負債・資本の合計", equity[0]);
        Compare(Level::Error, std::string(kBalance) + " 期末", what, "資産の合計", assets[1], "負債・資本の合計", equity[1]);
    }

    // For each total line the table declares, adds up its terms and compares them with the total
    // in whole yen.
    void LineSums(const TLineTable& t, const std::string& part) {
        for (const detail::TLineSum& sum : t.Sums) {
            std::string where = part + " " + LineText(sum.Total);
            if (std::string name = detail::LineName(t, sum.Total); !name.empty()) where += " " + name;
            Amount parts;
            for (int term : sum.Terms) parts += term < 0 ? -LineAmount(t, -term) : LineAmount(t, term);
            Compare(Level::Error, std::move(where), "合計がその内訳の計と一致しません。", "内訳の計", AmountYen(parts),
                    "合計", AmountYen(LineAmount(t, sum.Total)));
        }
    }

    void IncomeLine() {
        Compare(Level::Error, std::string(kBalance) + " 負債・資本の部 24行 " + Utf8(core::Trim(v_.Liabilities[23].Name)),
                "青色申告特別控除前の所得金額が損益計算書と一致しません。", "損益計算書",
                AmountYen(LineAmount(v_.Pl, v_.IncomeLine)), "貸借対照表", AmountYen(v_.Liabilities[23].Kimatu));
    }

    // The monthly figures of the general statement against its annual lines:
    // sales with own consumption and miscellaneous income; purchases, which
    // on the statement give way to the cost of goods manufactured for the
    // raw-material purchases.
    void Monthly() {
        if (!v_.General) return;
        const auto& r = *v_.General;
        Amount sales, purchases;
        // Sales run over rows 1 to 14, the twelve months and the two further rows; purchases run
        // over the twelve months only. Row 0 is not read.
        for (int row = 1; row <= 14; ++row) sales += r.Tukibetu[row].Uriage;
        for (int row = 1; row <= 12; ++row) purchases += r.Tukibetu[row].Siire;
        Compare(Level::Error, std::string(kMonthly) + " 売上(収入)金額の計",
                "月別の売上金額の計が損益計算書の売上(収入)金額と一致しません。", "月別の計", AmountYen(sales),
                "損益計算書", AmountYen(LineAmount(v_.Pl, v_.SalesLine)));
        Amount annual = LineAmount(v_.Pl, v_.PurchasesLine);
        if (v_.Manufacturing) annual = annual - LineAmount(*v_.Manufacturing, 26) + LineAmount(*v_.Manufacturing, 2);
        Compare(Level::Error, std::string(kMonthly) + " 仕入金額の計",
                "月別の仕入金額の計が損益計算書の仕入金額と一致しません。", "月別の計", AmountYen(purchases),
                "損益計算書", AmountYen(annual));
    }

    void Depreciation() {
        Amount expense;
        const char* statement = "損益計算書";
        // A DepreciationLine of 0 means the table has no such line, and it adds nothing.
        if (v_.Pl.DepreciationLine) expense += LineAmount(v_.Pl, v_.Pl.DepreciationLine);
        if (v_.Manufacturing && v_.Manufacturing->DepreciationLine) {
            expense += LineAmount(*v_.Manufacturing, v_.Manufacturing->DepreciationLine);
            statement = "損益計算書と製造原価";
        }
        // Only a warning, unlike the other comparisons; GenkaTotals and Genka are dereferenced, so
        // the view must provide them. The label names the manufacturing statement too once that
        // statement adds its line.
        Compare(Level::Warning, std::string(kDepreciation) + " 必要経費算入額の計",
                "減価償却費の計算の必要経費算入額の計が" + std::string(statement) + "の減価償却費と一致しません。",
                "減価償却費の計算", AmountYen(v_.GenkaTotals->Expense), statement, AmountYen(expense));
        for (const auto& g : *v_.Genka) {
            // Summary rows are skipped. Every other asset needs a method from 1 to 6 and, unless
            // its method is 4 or 5, a life above zero: method 1 with life 0 gives an error.
            if (g.SummaryMark) continue;
            bool computable = g.Method >= 1 && g.Method <= 6 && (g.Method == 4 || g.Method == 5 || g.Life > 0);
            if (!computable)
                Add(Level::Error, std::string(kDepreciation) + " " + Utf8(core::Trim(g.MEISYOU)),
                    "償却方法または耐用年数が設定されていないため、償却費を計算できません。");
        }
    }

    // A name the file carries only up to its byte width.
    void Fitted(std::string where, std::string element, const std::string& name, int width) {
        // whole is the trimmed name; when fitting it to width bytes leaves it unchanged, nothing
        // is reported.
        std::string_view whole = core::Trim(name);
        std::string fitted = builder::FittedName(name, width);
        if (fitted == whole) return;
        TFinding& f = Add(Level::Warning, std::move(where),
                          "「" + Utf8(whole) + "」は " + std::to_string(width) + " バイトを超えるため「" + Utf8(fitted) +
                              "」に短縮されます。");
        // Expected holds the width and Actual the trimmed name's byte length, marked as bytes so
        // that the figures read as a width and its excess.
        f.Expected = width;
        f.Actual = static_cast<long long>(whole.size());
        f.Figures = TFinding::Unit::Bytes;
        f.Element = std::move(element);
    }
    // The spare lines of a statement whose names the file carries: where
    // each is on the form, by the element that carries its name.
    struct TTitledPart {
        std::string Place;  // the statement and its part, with its page
        std::string_view Section;
        std::span<const builder::NamedLine> Titles;
        std::function<const std::string&(int)> Name;
    };
    // The lambdas capture the view's tables and this by reference, so the parts stay valid only
    // while this checker lives.
    std::vector<TTitledPart> TitledParts() const {
        auto lineName = [](const TLineTable& t) {
            return [&t](int line) -> const std::string& { return t.Lines[std::size_t(line - 1)].Name; };
        };
        std::vector<TTitledPart> parts = {{kPl, v_.Pl.Section, v_.Pl.Titles, lineName(v_.Pl)}};
        if (v_.Manufacturing)
            parts.push_back({kManufacturing, v_.Manufacturing->Section, v_.Manufacturing->Titles,
                             lineName(*v_.Manufacturing)});
        // Both sides of the balance sheet share the section TAISYAKUTAISYOUHYO; only the titles
        // and the name lookup differ.
        parts.push_back({std::string(kBalance) + " 資産の部", "TAISYAKUTAISYOUHYO", v_.AssetTitles,
                         [this](int line) -> const std::string& { return v_.Assets[std::size_t(line - 1)].Name; }});
        parts.push_back({std::string(kBalance) + " 負債・資本の部", "TAISYAKUTAISYOUHYO", v_.LiabilityTitles,
                         [this](int line) -> const std::string& { return v_.Liabilities[std::size_t(line - 1)].Name; }});
        return parts;
    }
    std::string ElementPath(std::string_view section, std::string_view element) const {
        return std::string(v_.Variant) + "/" + std::string(section) + "/" + std::string(element);
    }

    void Texts() {
        const std::vector<TTitledPart> parts = TitledParts();
        for (const TTitledPart& part : parts)
            for (const builder::NamedLine& n : part.Titles)
                Fitted(part.Place + " " + LineText(n.line), ElementPath(part.Section, n.element), part.Name(n.line), 20);
        // The notes are checked only when the breakdowns go to the file, each against v_.NoteWidth
        // rather than 20.
        if (s_.Breakdowns)
            for (std::size_t i = 0; i < v_.Notes.size(); ++i) {
                // Elements are numbered from 1, so the first note is TOKUSYUJIJOU1.
                const std::string element = "TOKUSYUJIJOU" + std::to_string(i + 1);
                Fitted(std::string(kNotes) + " " + LineText(int(i + 1)), ElementPath("TOKUSYUJIJOU", element),
                       v_.Notes[i], v_.NoteWidth);
            }
        // A value the writer had to change, by the element it went into: a
        // line's name is placed on its line, anything else in the file.
        for (const auto& r : s_.Repairs) {
            // A repair whose element belongs to no spare line keeps the file-wide place and its
            // raw element name; when several titles match, the last one wins.
            std::string where = "中間ファイル", element = r.Element;
            for (const TTitledPart& part : parts)
                for (const builder::NamedLine& n : part.Titles)
                    if (n.element == r.Element) {
                        where = part.Place + " " + LineText(n.line);
                        element = ElementPath(part.Section, n.element);
                    }
            // Control characters and unreadable bytes give separate findings, so a single repair
            // can yield two.
            if (r.ControlCharacters > 0)
                Add(Level::Warning, where, "制御文字 " + std::to_string(r.ControlCharacters) + " 文字を除きました。")
                    .Element = element;
            if (r.InvalidBytes > 0)
                Add(Level::Warning, where,
                    "Shift_JIS として読めない " + std::to_string(r.InvalidBytes) +
                        " バイトを「\xEF\xBF\xBD」に置き換えました。")
                    .Element = element;
        }
    }

    const TStagedStatement& s_;
    TStatementView v_;
    std::vector<TFinding> found_;
};

// Any level other than Error and Warning reads as a notice.
const char* LevelText(Level level) {
    switch (level) {
    case Level::Error: return "エラー";
    case Level::Warning: return "警告";
    default: return "注意";
    }
}

}  // namespace

// A fresh checker for each call, so findings never carry over between statements.
std::vector<TFinding> CheckStatement(const TStagedStatement& staged) { return TChecker(staged).Run(); }

// Adds the element in parentheses only when there is one.
std::string FindingPlace(const TFinding& f) { return f.Element.empty() ? f.Where : f.Where + " (" + f.Element + ")"; }

// Each figure is shown only when it is present, and the difference only when both are. Example:
// expected 1,000 and actual 900 give "差 -100円", actual minus expected.
std::string FindingFigures(const TFinding& f) {
    const bool bytes = f.Figures == TFinding::Unit::Bytes;
    // A width is counted in bytes, an amount in whole yen.
    auto figure = [&](long long n) { return bytes ? std::to_string(n) + "バイト" : GroupedYen(n) + "円"; };
    auto named = [&](const std::string& label, const char* fallback, long long n) {
        return (label.empty() ? std::string(fallback) : label) + " " + figure(n);
    };
    std::vector<std::string> parts;
    // Unlabelled figures fall back to "幅" or "あるべき額" for the expected figure and "実際" for the
    // actual one.
    if (f.Expected) parts.push_back(named(f.ExpectedLabel, bytes ? "幅" : "あるべき額", *f.Expected));
    if (f.Actual) parts.push_back(named(f.ActualLabel, "実際", *f.Actual));
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : " / ") + p;
    // For a width the difference is how far the name overshoots: width 20 and a name of 30 bytes
    // give 超過 10バイト.
    if (f.Expected && f.Actual)
        text += bytes ? " (超過 " + figure(*f.Actual - *f.Expected) + ")" : " (差 " + figure(*f.Actual - *f.Expected) + ")";
    return text;
}

std::string FindingsAsText(const std::vector<TFinding>& findings) {
    // No findings still give a line of text, so a terminal always shows a result.
    if (findings.empty()) return "問題は見つかりませんでした。\n";
    std::string out;
    for (const TFinding& f : findings) {
        out += std::string(LevelText(f.Level)) + ": " + FindingPlace(f) + ": " + f.What + "\n";
        // The figures go on an indented second line only when the finding has any.
        if (const std::string figures = FindingFigures(f); !figures.empty()) out += "    " + figures + "\n";
    }
    return out;
}

}  // namespace zr::exporter
