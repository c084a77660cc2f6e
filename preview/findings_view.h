#pragma once

#include <QListWidget>
#include <QString>
#include <vector>

#include "export/statement_check.h"

namespace zr::preview {

// The statement check's findings as a read-only list, one line per finding:
// its level, where and what, and the two figures compared when it has them
// ("あるべき額 1,234,567円 / 実際 1,200,000円"). Without findings it shows the
// single line "問題は見つかりませんでした". The list takes the focus and
// scrolls by the arrow and page keys.
class TFindingsView : public QListWidget {
    Q_OBJECT
public:
    explicit TFindingsView(QWidget* parent = nullptr);

    void SetFindings(const std::vector<exporter::TFinding>& findings);

    // The line a finding is shown as.
    static QString FindingText(const exporter::TFinding& finding);
};


}  // namespace zr::preview
