#include "app/page_finish.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "export/export_runner.h"
#include "preview/findings_view.h"
#include "preview/preview_window.h"

namespace zr::app {

TFinishPage::TFinishPage(QWidget* parent) : TWizardPage(parent) {
    Memo5a = Memo(this, QRect(40, 20, 600, 44), false);
    Memo5a->setFocusPolicy(Qt::NoFocus);  // the page's text, as on the first page
    Memo5a->setPlainText(
        QStringLiteral("以上で設定が完了しました。\n内容を確認し、よろしければ[完了]をクリックしてください。"));
    Memo5b = Memo(this, QRect(40, 70, 600, 170), true);
    // The summary lines up its colons by byte width: a font whose full-width
    // characters are two half-width ones (the form's own, else IPA's).
    QFont fixed;
    fixed.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    fixed.setPixelSize(12);
    Memo5b->setFont(fixed);
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The statement check's findings and the preview of the statement, so
    // that the figures can be looked at before the file is written.
    Label5c = Label(this, QStringLiteral("決算書の確認結果"), QRect(40, 248, 300, 18));
    FindingsList5 = new preview::TFindingsView(this);
    FindingsList5->setGeometry(40, 268, 490, 100);
    Label5c->setBuddy(FindingsList5);
    btnPreview = new QPushButton(QStringLiteral("プレビュー(&V)"), this);
    btnPreview->setGeometry(540, 268, 100, 28);
    btnPreview->setEnabled(false);
    NameControls({{Memo5a, "Memo5a"}, {Memo5b, "Memo5b"}, {Label5c, "Label5c"}, {btnPreview, "btnPreview"}});
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
}

void TFinishPage::ShowSummary(const QStringList& lines) { Memo5b->setPlainText(lines.join(QLatin1Char('\n'))); }

void TFinishPage::ShowReview(exporter::TExportRunner::TStatementReview review) {
    if (!review.Staged) {
        // The same failure stops the export; the person sees it here first.
        exporter::TFinding failed;
        failed.Level = exporter::TFinding::Severity::Error;
        failed.Where = "決算書";
        failed.What = review.Error;
        std::replace(failed.What.begin(), failed.What.end(), '\r', ' ');
        review.Findings = {failed};
    }
    FindingsList5->SetFindings(review.Findings);
    preview_ = std::move(review.Preview);
    btnPreview->setEnabled(review.Staged && !preview_.Pages.empty());
}

void TFinishPage::btnPreviewClick() {
    preview::TPreviewWindow window(preview_, this->window());
    window.SetManualFree(true);
    window.exec();
}

}  // namespace zr::app
