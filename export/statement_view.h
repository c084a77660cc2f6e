#pragma once

// What the statement check and the preview both need to know of a staged
// statement, whatever its kind: its lines with the slots and element names
// they are written under, the balance sheet, the cost of manufacturing and
// the monthly figures where the kind has them, and the depreciation schedule.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builder/ippan_tables.h"
#include "export/statement_stage.h"

namespace zr::exporter::detail {

using statements::TKessansyoLine;
using statements::TTaisyakuTaisyouhyoRec;

// A total line and the lines it is made of (a negative line is subtracted).
struct TLineSum {
    int Total;
    std::vector<int> Terms;
};

// One table of statement lines and how the file carries it.
struct TLineTable {
    std::string_view Section;                    // element below the variant ("SONEKIKEISANSYO")
    std::span<const TKessansyoLine> Lines;       // line n at [n - 1]
    std::span<const int> Slot;                   // by line (index 0 unused)
    std::vector<std::string_view> Names;         // element names by slot
    std::span<const builder::NamedLine> Titles;  // spare lines whose names the file carries
    std::vector<TLineSum> Sums;                  // totals the statement forms from the lines
    // What the form prints for lines that have no account and so no name
    // (totals, the deduction, the sales of the general statement).
    std::vector<std::pair<int, std::string_view>> Labels;
    int DepreciationLine = 0;                    // the depreciation expense line, 0 when none
};

struct TStatementView {
    std::string_view Variant;
    TLineTable Pl;
    std::optional<TLineTable> Manufacturing;             // the general statement's cost of manufacturing
    const statements::TKojinKessansyoRec* General = nullptr;  // monthly figures, breakdowns
    std::span<const TTaisyakuTaisyouhyoRec> Assets, Liabilities;  // lines 1-25
    std::span<const std::string> BalanceNames;           // by balance slot
    std::span<const builder::NamedLine> AssetTitles, LiabilityTitles;
    // What the form prints for balance-sheet lines that have no account.
    std::vector<std::pair<int, std::string_view>> AssetLabels, LiabilityLabels;
    int IncomeLine = 0;     // profit and loss line of the income before the special deduction
    int SalesLine = 0;      // the annual sales and purchases lines where monthly figures exist
    int PurchasesLine = 0;
    // The depreciation schedule: every regular asset (and the summary line of
    // the small assets when the printed form overflowed), the small assets
    // written off in the year, and the totals line.
    const statements::TGenkaSyokyakuRecArray* Genka = nullptr;
    const statements::TGenkaSyokyakuRecArray* SmallAssets = nullptr;
    const statements::TGenkaSyokyakuRec* GenkaTotals = nullptr;
    std::span<const std::string> Notes;
    int NoteWidth = 0;
};

// The name of a statement line as it reads: its print name, else the form's
// label; empty for a spare line without a name (UTF-8).
std::string LineName(const TLineTable& t, int line);

// The view of a staged statement; no profit and loss (an empty Variant) when
// the income kind writes no variant.
TStatementView ViewOf(const TStagedStatement& s);

// "1,234,567" / "-1,234".
std::string GroupedYen(long long yen);

// The display text of Shift_JIS bytes.
std::string Utf8(std::string_view sjis);

}  // namespace zr::exporter::detail
