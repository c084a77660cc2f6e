#pragma once
// Whether a PDF of the statement preview shows it: read back sheet by sheet.
#include <filesystem>
#include <string>
#include <vector>

#include "export/statement_preview.h"
#include "support/pdf_text.h"

namespace zr::test {

// What of the preview the PDF's sheets do not show: each page must begin a
// sheet of its own (its title heads it), in page order, and every caption,
// column heading and cell text of the page must stand on that sheet or the
// ones that go on from it before the next page begins. One line a miss;
// none when the sheets show the whole preview.
inline std::vector<std::string> PreviewMissingFromPdf(const exporter::TStatementPreview& preview,
                                                      const std::filesystem::path& pdf) {
    const auto squeezed = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != ' ' && c != '\n') out += c;
        return out;
    };
    const std::vector<std::string> sheets = PdfSheetTexts(pdf);
    std::vector<std::string> missing;
    // The first sheet of each page: headed by its title, not by its title
    // going on ("（続き）").
    std::vector<std::size_t> starts;
    std::size_t from = 0;
    for (const exporter::TPreviewPage& page : preview.Pages) {
        const std::string title = squeezed(page.Title);
        std::size_t at = from;
        while (at < sheets.size() && (sheets[at].find(title) == std::string::npos ||
                                      sheets[at].find(title + "（続き）") != std::string::npos))
            ++at;
        if (at == sheets.size()) {
            missing.push_back("no sheet begins the page " + page.Title);
            return missing;
        }
        starts.push_back(at);
        from = at + 1;
    }
    for (std::size_t p = 0; p < preview.Pages.size(); ++p) {
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : sheets.size();
        std::string shown;
        for (std::size_t s = starts[p]; s < end; ++s) shown += sheets[s];
        const auto expect = [&](const std::string& text, const char* what) {
            const std::string wanted = squeezed(text);
            if (!wanted.empty() && shown.find(wanted) == std::string::npos)
                missing.push_back(preview.Pages[p].Title + ": the " + what + " \"" + text + "\" is not shown");
        };
        for (const exporter::TPreviewTable& table : preview.Pages[p].Tables) {
            expect(table.Caption, "caption");
            for (const std::string& heading : table.Columns) expect(heading, "heading");
            for (const auto& row : table.Rows)
                for (const exporter::TPreviewCell& cell : row) expect(cell.Text, "cell");
        }
    }
    return missing;
}

}  // namespace zr::test
