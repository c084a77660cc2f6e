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
    std::string Where;  // the statement part and line ("貸借対照表 期末", "減価償却費")
    std::string What;   // what is wrong, as a sentence
    // The two figures compared, where the finding compares two: in whole yen,
    // or for a name the file carries up to a width, its width and the name's
    // length in Shift_JIS bytes.
    std::optional<long long> Expected, Actual;
    enum class Unit { Yen, Bytes };
    Unit Figures = Unit::Yen;
};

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
