#pragma once

#include <QStringList>

#include "app/wizard_page.h"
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
    // The statement staged on a worker thread under the progress dialog, its
    // findings listed and its preview kept for the button.
    void ReviewStatement();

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
