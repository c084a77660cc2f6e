#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zr::exporter {

// The staged statement as pages a person reads: what the command line prints
// as tables or JSON and what the preview window and its PDF show. Built from
// the same staged figures the linkage file is written from, so every figure
// shown is a figure the file holds. Text is UTF-8.

// One cell of a preview table.
struct TPreviewCell {
    // Decimal: a rate or ratio with its decimals, shown as its text.
    enum class Kind { Text, Amount, Number, Date, Decimal };
    Kind Kind = Kind::Text;
    // What is shown: an amount with thousands separators, a date as the
    // statement prints it, a rate with its decimals, a text as it stands.
    std::string Text;
    // Amount: whole yen; Number: the integer (months, life in years, an area
    // or quantity the file carries in whole units, ...).
    std::int64_t Value = 0;
    // Date: ISO 8601, yyyy-mm-dd, or yyyy-mm for a month (a contract period);
    // empty otherwise.
    std::string Iso;
    // The linkage file element this value is written to, as a path of element
    // names below "DATA" ("EIGYOUSYOTOKU/SONEKIKEISANSYO/URIAGEKINGAKU", a
    // repeated row as "ROW[n]"), or below the file's root for the basic facts
    // ("BASIC/KOMONSAKINAME"); empty when the file does not carry it (a
    // caption, a figure computed only for reading).
    std::string Field;
    // A choice the file carries as a code ("1"), where Text says what it means
    // ("65万円"); empty for every other cell.
    std::string Code;

    // A figure, set right-aligned among the figures of its column.
    bool IsFigure() const { return Kind == Kind::Amount || Kind == Kind::Number || Kind == Kind::Decimal; }
};

struct TPreviewTable {
    std::string Caption;               // may be empty
    std::vector<std::string> Columns;  // column headings
    std::vector<std::vector<TPreviewCell>> Rows;
};

struct TPreviewPage {
    std::string Title;  // "損益計算書", "貸借対照表", ...
    std::vector<TPreviewTable> Tables;
};

struct TStatementPreview {
    std::string Title;  // the data set and the year, as a heading
    std::vector<TPreviewPage> Pages;
};

struct TStagedStatement;

// The staged statement as pages: the basic facts (name, period, income kind
// and the statement's header entries), profit and loss, monthly sales and
// purchases and cost of manufacturing where the statement has them, balance
// sheet, breakdown tables, depreciation schedule. Every value the file's data
// section carries, and the basic facts a person reads, stand in a cell that
// names its element. No pages when the income kind writes no statement.
TStatementPreview BuildPreview(const TStagedStatement& staged);

// The pages as aligned tables for a terminal: amounts and numbers to the
// right, text to the left, a full-width character counted as two columns.
std::string PreviewAsText(const TStatementPreview& preview);

// The pages as JSON: amounts and numbers as integers (whole yen), dates as
// ISO 8601, each cell with the element it is written to ("field") and a
// choice's code as the file carries it ("code").
std::string PreviewAsJson(const TStatementPreview& preview);

}  // namespace zr::exporter
