#pragma once

#include <QString>
#include <filesystem>

#include "dialogs/base_form.h"
#include "export/statement_preview.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zr::preview {

// The statement as a person reads it before the file is written: one tab per
// preview page, each a scrollable column of captioned read-only tables, and a
// button that saves the whole preview as a PDF. Ctrl+Tab / Ctrl+PgDn and
// Ctrl+Shift+Tab / Ctrl+PgUp move between the tabs, Tab between the tables and
// buttons, the arrow keys through a table (the page scrolls along); Esc or
// "閉じる" closes the window.
//
// Like every form of the house it is freed when it closes unless the owner
// calls SetManualFree(true).
class TPreviewWindow : public dialogs::TBSDI {
    Q_OBJECT
public:
    explicit TPreviewWindow(exporter::TStatementPreview preview, QWidget* parent = nullptr);

    const exporter::TStatementPreview& Preview() const { return preview_; }

    // Writes the PDF to the file; on failure tells the person why through the
    // message boxes. True when the file was written.
    bool SavePdf(const std::filesystem::path& file);

private:
    void SavePdfClicked();
    void MoveTab(int step);
    QWidget* PageWidget(const exporter::TPreviewPage& page);
    QTableWidget* TableWidget(const exporter::TPreviewTable& table);

    exporter::TStatementPreview preview_;
    QTabWidget* tabs_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
    QLabel* savedLabel_;
};

}  // namespace zr::preview
