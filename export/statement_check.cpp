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

class TChecker {
public:
    explicit TChecker(const TStagedStatement& s) : s_(s), v_(detail::ViewOf(s)) {}

    std::vector<TFinding> Run() {
        Settings();
        if (v_.Variant.empty()) return std::move(found_);
        BalanceSheet();
        LineSums(v_.Pl, "損益計算書");
        if (v_.Manufacturing) LineSums(*v_.Manufacturing, "製造原価の計算");
        IncomeLine();
        Monthly();
        Depreciation();
        Texts();
        return std::move(found_);
    }

private:
    void Add(Level level, std::string where, std::string what, std::optional<long long> expected = {},
             std::optional<long long> actual = {}, TFinding::Unit unit = TFinding::Unit::Yen) {
        found_.push_back({level, std::move(where), std::move(what), expected, actual, unit});
    }
    void Compare(Level level, std::string where, std::string what, long long expected, long long actual) {
        if (expected != actual) Add(level, std::move(where), std::move(what), expected, actual);
    }

    static Amount LineAmount(const TLineTable& t, int line) { return t.Lines[std::size_t(line - 1)].Kingaku; }

    void Settings() {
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
        if (zero(m.Soneki) && zero(m.Taisyaku) && zero(m.Tukibetu) && zero(m.Seizou))
            Add(Level::Warning, "決算書", "選んだ所得種類の決算書に金額が一つもありません。科目の設定と会計期間を確かめてください。");
    }

    // Assets against liabilities and capital, as the file carries them
    // (each line in whole yen): at the start, and at the end with the
    // year's income before the special deduction.
    void BalanceSheet() {
        long long assets[2] = {0, 0}, equity[2] = {0, 0};
        for (int line = 1; line <= 24; ++line) {
            const auto& a = v_.Assets[std::size_t(line - 1)];
            const auto& l = v_.Liabilities[std::size_t(line - 1)];
            assets[0] += AmountYen(a.Kishu);
            assets[1] += AmountYen(a.Kimatu);
            equity[0] += AmountYen(l.Kishu);
            equity[1] += AmountYen(l.Kimatu);
        }
        const char* what = "資産の合計と負債・資本の合計が一致しません(比較: 資産 / 負債・資本)。";
        Compare(Level::Error, "貸借対照表 期首", what, assets[0], equity[0]);
        Compare(Level::Error, "貸借対照表 期末", what, assets[1], equity[1]);
    }

    void LineSums(const TLineTable& t, const std::string& part) {
        for (const detail::TLineSum& sum : t.Sums) {
            std::string name = detail::LineName(t, sum.Total);
            if (name.empty()) name = std::to_string(sum.Total) + "行";
            Amount parts;
            for (int term : sum.Terms) parts += term < 0 ? -LineAmount(t, -term) : LineAmount(t, term);
            Compare(Level::Error, part + " " + name,
                    "合計がその内訳の計と一致しません(比較: 内訳の計 / 合計)。", AmountYen(parts),
                    AmountYen(LineAmount(t, sum.Total)));
        }
    }

    void IncomeLine() {
        Compare(Level::Error, "貸借対照表 " + Utf8(core::Trim(v_.Liabilities[23].Name)),
                "青色申告特別控除前の所得金額が損益計算書と一致しません(比較: 損益計算書 / 貸借対照表)。",
                AmountYen(LineAmount(v_.Pl, v_.IncomeLine)), AmountYen(v_.Liabilities[23].Kimatu));
    }

    // The monthly figures of the general statement against its annual lines:
    // sales with own consumption and miscellaneous income; purchases, which
    // on the statement give way to the cost of goods manufactured for the
    // raw-material purchases.
    void Monthly() {
        if (!v_.General) return;
        const auto& r = *v_.General;
        Amount sales, purchases;
        for (int row = 1; row <= 14; ++row) sales += r.Tukibetu[row].Uriage;
        for (int row = 1; row <= 12; ++row) purchases += r.Tukibetu[row].Siire;
        Compare(Level::Error, "月別売上(収入)金額", "月別の売上金額の計が損益計算書の売上(収入)金額と一致しません(比較: 月別の計 / 損益計算書)。",
                AmountYen(sales), AmountYen(LineAmount(v_.Pl, v_.SalesLine)));
        Amount annual = LineAmount(v_.Pl, v_.PurchasesLine);
        if (v_.Manufacturing) annual = annual - LineAmount(*v_.Manufacturing, 26) + LineAmount(*v_.Manufacturing, 2);
        Compare(Level::Error, "月別仕入金額", "月別の仕入金額の計が損益計算書の仕入金額と一致しません(比較: 月別の計 / 損益計算書)。",
                AmountYen(purchases), AmountYen(annual));
    }

    void Depreciation() {
        Amount expense;
        std::string where = "減価償却費";
        if (v_.Pl.DepreciationLine) expense += LineAmount(v_.Pl, v_.Pl.DepreciationLine);
        if (v_.Manufacturing && v_.Manufacturing->DepreciationLine) {
            expense += LineAmount(*v_.Manufacturing, v_.Manufacturing->DepreciationLine);
            where = "減価償却費(損益計算書と製造原価)";
        }
        Compare(Level::Warning, where,
                "減価償却費の計算の必要経費算入額の計が決算書の減価償却費と一致しません(比較: 減価償却費の計算 / 決算書)。",
                AmountYen(v_.GenkaTotals->Expense), AmountYen(expense));
        for (const auto& g : *v_.Genka) {
            if (g.SummaryMark) continue;
            bool computable = g.Method >= 1 && g.Method <= 6 && (g.Method == 4 || g.Method == 5 || g.Life > 0);
            if (!computable)
                Add(Level::Error, "減価償却資産 " + Utf8(core::Trim(g.MEISYOU)),
                    "償却方法または耐用年数が設定されていないため、償却費を計算できません。");
        }
    }

    // A name the file carries only up to its byte width.
    void Fitted(const std::string& where, const std::string& name, int width) {
        std::string_view whole = core::Trim(name);
        std::string fitted = builder::FittedName(name, width);
        if (fitted == whole) return;
        Add(Level::Warning, where,
            "「" + Utf8(whole) + "」は " + std::to_string(width) + " バイトを超えるため「" + Utf8(fitted) + "」に短縮されます。",
            width, static_cast<long long>(whole.size()), TFinding::Unit::Bytes);
    }
    void Titles(std::string_view section, std::span<const builder::NamedLine> titles,
                const std::function<const std::string&(int)>& name) {
        for (const builder::NamedLine& n : titles)
            Fitted(std::string(v_.Variant) + "/" + std::string(section) + "/" + std::string(n.element), name(n.line),
                   20);
    }

    void Texts() {
        auto lineName = [](const TLineTable& t) {
            return [&t](int line) -> const std::string& { return t.Lines[std::size_t(line - 1)].Name; };
        };
        Titles(v_.Pl.Section, v_.Pl.Titles, lineName(v_.Pl));
        if (v_.Manufacturing) Titles(v_.Manufacturing->Section, v_.Manufacturing->Titles, lineName(*v_.Manufacturing));
        Titles("TAISYAKUTAISYOUHYO", v_.AssetTitles,
               [this](int line) -> const std::string& { return v_.Assets[std::size_t(line - 1)].Name; });
        Titles("TAISYAKUTAISYOUHYO", v_.LiabilityTitles,
               [this](int line) -> const std::string& { return v_.Liabilities[std::size_t(line - 1)].Name; });
        if (s_.Breakdowns)
            for (std::size_t i = 0; i < v_.Notes.size(); ++i)
                Fitted(std::string(v_.Variant) + "/TOKUSYUJIJOU/TOKUSYUJIJOU" + std::to_string(i + 1), v_.Notes[i],
                       v_.NoteWidth);
        for (const auto& r : s_.Repairs) {
            if (r.ControlCharacters > 0)
                Add(Level::Warning, r.Element, "制御文字 " + std::to_string(r.ControlCharacters) + " 文字を除きました。");
            if (r.InvalidBytes > 0)
                Add(Level::Warning, r.Element,
                    "Shift_JIS として読めない " + std::to_string(r.InvalidBytes) +
                        " バイトを「\xEF\xBF\xBD」に置き換えました。");
        }
    }

    const TStagedStatement& s_;
    TStatementView v_;
    std::vector<TFinding> found_;
};

const char* LevelText(Level level) {
    switch (level) {
    case Level::Error: return "エラー";
    case Level::Warning: return "警告";
    default: return "注意";
    }
}

}  // namespace

std::vector<TFinding> CheckStatement(const TStagedStatement& staged) { return TChecker(staged).Run(); }

std::string FindingsAsText(const std::vector<TFinding>& findings) {
    if (findings.empty()) return "問題は見つかりませんでした。\n";
    std::string out;
    for (const TFinding& f : findings) {
        out += std::string(LevelText(f.Level)) + ": " + f.Where + ": " + f.What + "\n";
        if (f.Expected && f.Actual && f.Figures == TFinding::Unit::Bytes)
            out += "    幅 " + std::to_string(*f.Expected) + " バイト / 実際 " + std::to_string(*f.Actual) +
                   " バイト (超過 " + std::to_string(*f.Actual - *f.Expected) + " バイト)\n";
        else if (f.Expected && f.Actual)
            out += "    " + GroupedYen(*f.Expected) + " / " + GroupedYen(*f.Actual) + " (差 " +
                   GroupedYen(*f.Actual - *f.Expected) + ")\n";
    }
    return out;
}

}  // namespace zr::exporter
