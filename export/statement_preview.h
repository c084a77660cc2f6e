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
    enum class Kind { Text, Amount, Number, Date };
    Kind Kind = Kind::Text;
    // What is shown: an amount with thousands separators, a date as the
    // statement prints it, a text as it stands.
    std::string Text;
    // Amount: whole yen; Number: the integer (months, life in years, ...).
    std::int64_t Value = 0;
    // Date: ISO 8601 (yyyy-mm-dd); empty otherwise.
    std::string Iso;
    // The linkage file element this value is written to, as a path of element
    // names from the section ("Ippan/PL/Uriage"); empty when the file does not
    // carry it (a caption, a figure computed only for reading).
    std::string Field;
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

}  // namespace zr::exporter
