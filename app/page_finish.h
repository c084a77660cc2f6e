#pragma once

#include <QStringList>

#include "app/wizard_page.h"
#include "export/export_runner.h"
#include "export/statement_preview.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zr::preview {
class TFindingsView;
}  // namespace zr::preview

namespace zr::app {

// Page 5: the summary of the run about to start, the statement check's
// findings and the preview of the statement as it will be written.
class TFinishPage : public TWizardPage {
public:
    explicit TFinishPage(QWidget* parent);
    void ShowSummary(const QStringList& lines);
    // The statement as staged for the file: its findings listed (or why it
    // could not be staged) and its preview kept for the button.
    void ShowReview(exporter::TExportRunner::TStatementReview review);

    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
    QLabel* Label5c = nullptr;
    preview::TFindingsView* FindingsList5 = nullptr;
    QPushButton* btnPreview = nullptr;

private:
    void btnPreviewClick();

    exporter::TStatementPreview preview_;  // of the statement as the review staged it
};

}  // namespace zr::app
