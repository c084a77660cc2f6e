#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zr::exporter {

// One thing the statement check found in the staged figures. A finding never
// stops the export by itself: the person reads it and decides. Text is UTF-8.
struct TFinding {
    enum class Severity { Error, Warning, Notice };
    Severity Level = Severity::Warning;
    // Where the accountant finds it on the printed statement: the statement,
    // its page and the line ("損益計算書(1ページ) 25行", "貸借対照表(4ページ) 期末").
    std::string Where;
    std::string What;  // what is wrong, as a sentence
    // The two figures compared, where the finding compares two: in whole yen,
    // or for a name the file carries up to a width, its width and the name's
    // length in Shift_JIS bytes.
    std::optional<long long> Expected, Actual;
    enum class Unit { Yen, Bytes };
    Unit Figures = Unit::Yen;
    // The element of the intermediate file concerned, when it is one
    // ("EIGYOUSYOTOKU/SONEKIKEISANSYO/KEIHI_YOBI1_KAMOKU"); told after the place.
    std::string Element;
    // What each figure is ("資産の合計", "負債・資本の合計"); without them the
    // figures are the amount that should be and the actual one, or the width
    // and the actual length.
    std::string ExpectedLabel, ActualLabel;
};

// Where a finding is, with its element: "損益計算書(1ページ) 25行 (EIGYOUSYOTOKU/…)".
std::string FindingPlace(const TFinding& finding);
// The figures of a finding, each in its unit and named, with the difference
// when both are there: "資産の合計 1,000円 / 負債・資本の合計 900円 (差 -100円)",
// "幅 20バイト / 実際 30バイト (超過 10バイト)"; empty without figures.
std::string FindingFigures(const TFinding& finding);

struct TStagedStatement;

// Checks the staged statement of any income kind: the balance sheet balances
// at the start and at the end of the year, the totals and the income line of
// the profit and loss agree with their lines, the monthly sales and
// purchases add up to the annual lines, the depreciation schedule agrees with
// the depreciation expense, and names what the file cannot carry as it
// stands (a name cut at its byte width, a character replaced on the way to
// Shift_JIS) and what leaves the statement empty. Findings come in the order
// of the statement; none when all is well.
std::vector<TFinding> CheckStatement(const TStagedStatement& staged);

// The findings as lines for a terminal, one finding a line (two when it
// compares figures); "問題は見つかりませんでした。" when there are none.
std::string FindingsAsText(const std::vector<TFinding>& findings);

}  // namespace zr::exporter
