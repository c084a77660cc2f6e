/*
 * Shows the statement check's findings in a read-only list widget. SetFindings clears the list and
 * adds one line per finding, with its text from FindingText and its icon from the finding's level,
 * or a single placeholder line when there are none. The helpers in the anonymous namespace map
 * each severity to its Japanese label and to a standard message-box icon.
 */
#include "preview/findings_view.h"

#include <QStyle>

namespace zr::preview {

namespace {

using exporter::TFinding;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Returns an empty label for a value outside the three severities, so the line then starts with
// the full-width space.
QString LevelText(TFinding::Severity level) {
    switch (level) {
        case TFinding::Severity::Error: return QStringLiteral("エラー");
        case TFinding::Severity::Warning: return QStringLiteral("警告");
        case TFinding::Severity::Notice: return QStringLiteral("注意");
    }
    return {};
}

QStyle::StandardPixmap LevelIcon(TFinding::Severity level) {
    switch (level) {
        case TFinding::Severity::Error: return QStyle::SP_MessageBoxCritical;
        case TFinding::Severity::Warning: return QStyle::SP_MessageBoxWarning;
        case TFinding::Severity::Notice: return QStyle::SP_MessageBoxInformation;
    }
    // A value outside the three severities falls back to the information icon rather than no icon.
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

TFindingsView::TFindingsView(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("FindingsList"));
    setAccessibleName(QStringLiteral("決算書の確認結果"));
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list starts out showing the "no problems found" line, not empty.
    SetFindings({});
}

QString TFindingsView::FindingText(const TFinding& finding) {
    // The place on the printed statement first, the file's element after it;
    // the figures each in its unit (yen, or bytes for a width).
    QString text = QStringLiteral("%1　%2：%3")
                       .arg(LevelText(finding.Level), Q(exporter::FindingPlace(finding)), Q(finding.What));
    // The figures are appended in full-width brackets only when FindingFigures returns text, so a
    // finding without figures ends at its description.
    if (const std::string figures = exporter::FindingFigures(finding); !figures.empty())
        text += QStringLiteral("（%1）").arg(Q(figures));
    return text;
}

void TFindingsView::SetFindings(const std::vector<TFinding>& findings) {
    clear();
    if (findings.empty()) {
        addItem(QStringLiteral("問題は見つかりませんでした"));
    } else {
        for (const TFinding& finding : findings) {
            auto* item = new QListWidgetItem(style()->standardIcon(LevelIcon(finding.Level)), FindingText(finding), this);
            // Keeps the level as an int under Qt::UserRole; the placeholder line carries no such
            // data.
            item->setData(Qt::UserRole, int(finding.Level));
            item->setToolTip(item->text());
        }
    }
    // Read-only lines that can still be walked with the arrow keys.
    for (int i = 0; i < count(); ++i) item(i)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The list always holds at least one line, so row 0 exists and the arrow keys start from the
    // top.
    setCurrentRow(0);
}

}  // namespace zr::preview
