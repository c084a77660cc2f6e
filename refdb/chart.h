#pragma once

#include <string>
#include <vector>

namespace zr::refdb {

// One line of a blue-return statement as the reference chart of accounts
// lays it out: statement group and line, the printed item name, and for an
// account placed on that line its default trial-balance group and balance
// side (1 asset or expense, 2 contra row credited, 3 liability, capital or
// revenue).
struct ChartLine {
    std::string Group;    // statement group ("1100", "6100", ...)
    int Line = 0;         // line within the group (SUBREC)
    std::string Name;     // item name; empty for a spare line
    std::string TbGroup;  // trial-balance group (roll-up), empty: no account
    int Side = 1;
    bool Item = true;     // the statement has an item (EXTERKS row) for it
};

// The chart of a code type of individual data (1 general, 2 real estate,
// 3 clinic, 4 agriculture). Other code types get the general chart.
const std::vector<ChartLine>& ChartOf(int codeType);

// The line of the chart, or nullptr.
const ChartLine* FindChartLine(int codeType, const std::string& group, int line);

// A total row of the trial balance (ACCTOTALNAME).
struct TotalRow {
    int ArrayNum;
    const char* KGroup;
    const char* PlusName;
    const char* MinusName;  // "" when the name does not change with the sign
    int KesKubun;
};

const std::vector<TotalRow>& TotalRows();

// Account names that the accounting side looks up by name (ACCDEF2).
const std::vector<std::string>& FixedAccountNames();

}  // namespace zr::refdb
