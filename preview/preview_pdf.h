#pragma once

#include <filesystem>
#include <string>

#include "export/statement_preview.h"

class QFont;

namespace zr::preview {

// Writes the preview as an A4 PDF: every preview page starts a new sheet, a
// table that does not fit flows onto further sheets with its column headings
// repeated, and each sheet carries its number in the footer. The Japanese
// font is embedded (Qt embeds the subset of glyphs used), so the file reads
// the same on a machine without it.
//
// The file is replaced only once the whole document is on disk (written to a
// temporary file beside it and renamed), so a failure never leaves a half
// written or damaged PDF, and an existing file stays as it was.
//
// Needs a QGuiApplication (the offscreen platform serves without a display).
// Returns the number of sheets written, or 0 with error set (UTF-8, for the
// person) when the file could not be written.
int WritePreviewPdf(const exporter::TStatementPreview& preview, const std::filesystem::path& file,
                    std::string& error);

// The font the PDF is set in: a Japanese Gothic face that the font
// configuration offers (IPA Gothic first). False when none is installed.
bool PreviewPdfFont(QFont& font);

}  // namespace zr::preview
