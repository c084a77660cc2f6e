#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/data_export.h"

namespace zr::app {

// What the summary page shows besides the descriptor: the calculation range
// chosen on the period strip and where the file goes.
struct TSummaryPlace {
    bool Caller = false;             // started by a caller: no file page
    int StartCell = 0, EndCell = 0;  // the strip's selected range (cells 0-15)
    int LastCell = 15;               // the strip's year-end cell
    std::filesystem::path DocumentsDir;  // where a bare file name is written
};

// The month number a strip cell carries: the months for month cells, the
// month before for a closing cell.
int CellMonthNo(int cell);

// The accounting month of a strip cell in the descriptor's fiscal year.
core::Date CellMonth(const exporter::TComDataExport& d, int cell);

// The summary memo of the last page, one UTF-8 line per entry, sections
// separated by an empty line, from the completed descriptor.
std::vector<std::string> SummaryLines(const exporter::TComDataExport& d, const TSummaryPlace& place);

// The file the export writes for the name on the file page: a bare name goes
// into the documents folder.
std::filesystem::path ExportFileFor(const std::filesystem::path& typed, const std::filesystem::path& documentsDir);

}  // namespace zr::app
