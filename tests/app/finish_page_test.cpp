#include "app/page_finish.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPlainTextEdit>

namespace zr::app {
namespace {

// The summary pads its captions to one width counted as Shift_JIS bytes (a
// full-width character two, a half-width one); its colons line up only in a
// font whose full-width characters are twice its half-width ones.
TEST(FinishPage, TheSummarysColonsLineUp) {
    TFinishPage page(nullptr);
    const QStringList lines = {QStringLiteral(" 会社名        : 山田商店"), QStringLiteral(" 消費税計算区分: 税込み"),
                               QStringLiteral(" 計算対象期間  : 2024年1月"), QStringLiteral(" 法人個人区分  : 個人")};
    page.ShowSummary(lines);
    ASSERT_EQ(page.Memo5b->toPlainText(), lines.join(QLatin1Char('\n')));
    const QFontMetricsF fm(page.Memo5b->font());
    const qreal first = fm.horizontalAdvance(lines[0].left(lines[0].indexOf(QLatin1Char(':'))));
    for (const QString& line : lines)
        EXPECT_DOUBLE_EQ(fm.horizontalAdvance(line.left(line.indexOf(QLatin1Char(':')))), first) << line.toStdString();
}

}  // namespace
}  // namespace zr::app
