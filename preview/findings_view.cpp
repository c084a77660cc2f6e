#include "preview/findings_view.h"

#include <QStyle>

namespace zr::preview {

namespace {

using exporter::TFinding;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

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
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

QString YenText(long long yen) {
    // Grouped by hand: the digits must not depend on the desktop's locale.
    const QString digits = QString::number(yen < 0 ? -(yen + 1) + 1ULL : static_cast<unsigned long long>(yen));
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return yen < 0 ? QLatin1Char('-') + grouped : grouped;
}

TFindingsView::TFindingsView(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("FindingsList"));
    setAccessibleName(QStringLiteral("決算書の確認結果"));
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetFindings({});
}

QString TFindingsView::FindingText(const TFinding& finding) {
    QString text = QStringLiteral("%1　%2：%3").arg(LevelText(finding.Level), Q(finding.Where), Q(finding.What));
    QStringList figures;
    if (finding.Figures == TFinding::Unit::Bytes) {
        // A width, not money.
        if (finding.Expected) figures << QStringLiteral("幅 %1バイト").arg(*finding.Expected);
        if (finding.Actual) figures << QStringLiteral("実際 %1バイト").arg(*finding.Actual);
    } else {
        if (finding.Expected) figures << QStringLiteral("あるべき額 %1円").arg(YenText(*finding.Expected));
        if (finding.Actual) figures << QStringLiteral("実際 %1円").arg(YenText(*finding.Actual));
    }
    if (!figures.isEmpty()) text += QStringLiteral("（%1）").arg(figures.join(QStringLiteral(" / ")));
    return text;
}

void TFindingsView::SetFindings(const std::vector<TFinding>& findings) {
    clear();
    if (findings.empty()) {
        addItem(QStringLiteral("問題は見つかりませんでした"));
    } else {
        for (const TFinding& finding : findings) {
            auto* item = new QListWidgetItem(style()->standardIcon(LevelIcon(finding.Level)), FindingText(finding), this);
            item->setData(Qt::UserRole, int(finding.Level));
            item->setToolTip(item->text());
        }
    }
    // Read-only lines that can still be walked with the arrow keys.
    for (int i = 0; i < count(); ++i) item(i)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setCurrentRow(0);
}

}  // namespace zr::preview
