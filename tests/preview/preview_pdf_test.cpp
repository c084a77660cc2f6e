#include "preview/preview_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFont>
#include <QFontInfo>

#include "preview_fixture.h"
#include "support/files.h"
#include "support/pdf_text.h"
#include "support/preview_sheets.h"
#include "support/temp_dir.h"

namespace zr::test {
namespace {

namespace fs = std::filesystem;
using preview::WritePreviewPdf;

// Every preview page starts its own sheet, the Japanese font travels in the
// file, and the file is a whole PDF.
TEST(PreviewPdf, EachPreviewPageStartsASheetAndTheJapaneseFontIsEmbedded) {
    QFont font;
    ASSERT_TRUE(preview::PreviewPdfFont(font));
    EXPECT_TRUE(QFontInfo(font).family().contains(QStringLiteral("IPA"))) << QFontInfo(font).family().toStdString();

    TempDir dir;
    std::string error;
    EXPECT_EQ(WritePreviewPdf(TwoPagePreview(), dir / "kessan.pdf", error), 2) << error;
    EXPECT_EQ(error, "");
    const std::string pdf = ReadAll(dir / "kessan.pdf");
    EXPECT_TRUE(CompletePdf(pdf));
    EXPECT_EQ(PdfPageCount(pdf), 2);
    EXPECT_TRUE(pdf.find("/FontFile2") != std::string::npos || pdf.find("/FontFile ") != std::string::npos);
    EXPECT_NE(pdf.find("IPAGothic"), std::string::npos);
    // Read back: each page on its own sheet with every caption, heading and cell.
    for (const std::string& miss : PreviewMissingFromPdf(TwoPagePreview(), dir / "kessan.pdf")) ADD_FAILURE() << miss;

    // A preview without pages still gives a sheet with its title.
    EXPECT_EQ(WritePreviewPdf(exporter::TStatementPreview{"空", {}}, dir / "empty.pdf", error), 1) << error;
    EXPECT_EQ(PdfPageCount(ReadAll(dir / "empty.pdf")), 1);
    const std::vector<std::string> empty = PdfSheetTexts(dir / "empty.pdf");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_NE(empty[0].find("空"), std::string::npos);
}

// A long table goes on over as many sheets as its rows need: every sheet
// holds the same number of rows under the repeated headings, so three sheets'
// worth of rows fill exactly three sheets and one row more opens a fourth.
TEST(PreviewPdf, ALongTableFlowsOntoFurtherSheets) {
    TempDir dir;
    std::string error;
    int perSheet = 1;
    while (WritePreviewPdf(LongTable(perSheet + 1), dir / "probe.pdf", error) == 1) ++perSheet;
    ASSERT_EQ(error, "");
    ASSERT_GT(perSheet, 20) << "an A4 sheet holds more rows than that";
    ASSERT_LT(perSheet, 80);

    for (const auto& [rows, sheets] : {std::pair{3 * perSheet, 3}, std::pair{3 * perSheet + 1, 4}}) {
        SCOPED_TRACE(rows);
        const fs::path file = dir / ("rows" + std::to_string(rows) + ".pdf");
        EXPECT_EQ(WritePreviewPdf(LongTable(rows), file, error), sheets) << error;
        const std::string pdf = ReadAll(file);
        EXPECT_TRUE(CompletePdf(pdf));
        EXPECT_EQ(PdfPageCount(pdf), sheets);
        // Each sheet holds its share of the rows (every row shows 1,000,000
        // yen of sales) under the repeated headings.
        const std::vector<std::string> texts = PdfSheetTexts(file);
        ASSERT_EQ(int(texts.size()), sheets);
        for (int s = 0; s < sheets; ++s) {
            int shown = 0;
            for (std::size_t at = texts[s].find("1,000,000"); at != std::string::npos;
                 at = texts[s].find("1,000,000", at + 1))
                ++shown;
            EXPECT_EQ(shown, s + 1 < sheets ? perSheet : rows - (sheets - 1) * perSheet) << "sheet " << s + 1;
            EXPECT_NE(texts[s].find("売上(収入)金額"), std::string::npos) << "sheet " << s + 1;
        }
        for (const std::string& miss : PreviewMissingFromPdf(LongTable(rows), file)) ADD_FAILURE() << miss;
    }
}

// A table wider than the sheet even in the smallest type goes on in parts of
// its columns, each led by the column that names the row: every heading and
// every cell can be read back whole, and the row's name stands once a part.
TEST(PreviewPdf, ATableTooWideForTheSheetIsSplitIntoPartsOfItsColumns) {
    TStatementPreview p{"令和6年分 不動産所得の収入の内訳", {}};
    TPreviewTable wide{"不動産所得の収入の内訳", {"賃借人"}, {{Text("株式会社みどり野フードサービス")}}};
    for (int c = 1; c <= 24; ++c) {
        wide.Columns.push_back("列" + std::to_string(c));
        wide.Rows[0].push_back(Yen(1000000000LL * c + 123456789, std::to_string(c) + ",123,456,789"));
    }
    p.Pages = {{"内訳", {wide}}};
    TempDir dir;
    std::string error;
    ASSERT_EQ(WritePreviewPdf(p, dir / "wide.pdf", error), 1) << error;
    std::string text = PdfText(dir / "wide.pdf");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (int c = 1; c <= 24; ++c) {
        EXPECT_NE(text.find("列" + std::to_string(c)), std::string::npos) << c;
        EXPECT_NE(text.find(std::to_string(c) + ",123,456,789"), std::string::npos) << c;
    }
    std::size_t parts = 0;
    for (std::size_t at = text.find("株式会社みどり野フードサービス"); at != std::string::npos;
         at = text.find("株式会社みどり野フードサービス", at + 1))
        ++parts;
    EXPECT_GE(parts, 2u);
    EXPECT_NE(text.find("不動産所得の収入の内訳（続き）"), std::string::npos);
}

// A write that fails says where and why, leaves no file and no temporary file
// behind, and keeps the PDF that was there.
TEST(PreviewPdf, AFailedWriteLeavesNothingHalfWritten) {
    TempDir dir;
    std::ofstream(dir / "plain.txt") << "a file, not a folder";
    const fs::path underFile = dir / "plain.txt" / "kessan.pdf";
    std::string error;
    EXPECT_EQ(WritePreviewPdf(TwoPagePreview(), underFile, error), 0);
    EXPECT_NE(error.find(underFile.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(underFile));

    // The disk fills up half way through the file.
    const fs::path existing = dir / "kessan.pdf";
    std::ofstream(existing) << "previous";
    ScopedEnv limit("ZR_TEST_WRITE_LIMIT", "kessan.pdf:200");
    error.clear();
    EXPECT_EQ(WritePreviewPdf(TwoPagePreview(), existing, error), 0);
    EXPECT_NE(error.find("保存できませんでした"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(existing), "previous");
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.path().filename() == "kessan.pdf" || entry.path().filename() == "plain.txt")
            << entry.path();
}

}  // namespace
}  // namespace zr::test
