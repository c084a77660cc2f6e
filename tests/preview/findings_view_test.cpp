#include "preview/findings_view.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <climits>

#include "export/statement_view.h"

namespace zr::test {
namespace {

using exporter::TFinding;
using preview::TFindingsView;

TEST(FindingsView, WithoutFindingsSaysSoInOneLine) {
    TFindingsView view;
    EXPECT_EQ(view.objectName(), QStringLiteral("FindingsList"));
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view.item(0)->text(), QStringLiteral("問題は見つかりませんでした"));
    // Refilled after findings, it says so again.
    view.SetFindings({{TFinding::Severity::Error, "貸借対照表", "合わない", 1, 2}});
    view.SetFindings({});
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view.item(0)->text(), QStringLiteral("問題は見つかりませんでした"));
}

// Each finding shows its level, its place on the statement with the file's
// element after it, what is wrong, and its figures each in its unit: whole
// yen with thousands separators, named as the finding names them, or bytes
// for a width. The list is read from the keyboard.
TEST(FindingsView, ShowsEachFindingWithItsFigures) {
    TFinding balance{TFinding::Severity::Error, "貸借対照表(4ページ) 期末", "資産の合計と負債・資本の合計が一致しません。",
                     12345678, 12300000};
    balance.ExpectedLabel = "資産の合計";
    balance.ActualLabel = "負債・資本の合計";
    TFinding width{TFinding::Severity::Warning, "損益計算書(1ページ) 25行", "20バイトを超えるため短縮されます。", 20, 30,
                   TFinding::Unit::Bytes};
    width.Element = "EIGYOUSYOTOKU/SONEKIKEISANSYO/KEIHI_YOBI1_KAMOKU";
    const std::vector<TFinding> findings = {
        balance,
        {TFinding::Severity::Warning, "減価償却費", "償却費の合計が経費の減価償却費と一致しません。", std::nullopt, -5000},
        {TFinding::Severity::Notice, "氏名", "20バイトを超えるため切り詰めました。", std::nullopt, std::nullopt},
        width,
    };
    TFindingsView view;
    view.SetFindings(findings);
    ASSERT_EQ(view.count(), 4);
    EXPECT_EQ(view.item(0)->text(),
              QStringLiteral("エラー　貸借対照表(4ページ) 期末：資産の合計と負債・資本の合計が一致しません。"
                             "（資産の合計 12,345,678円 / 負債・資本の合計 12,300,000円 (差 -45,678円)）"));
    EXPECT_EQ(view.item(1)->text(),
              QStringLiteral("警告　減価償却費：償却費の合計が経費の減価償却費と一致しません。（実際 -5,000円）"));
    EXPECT_EQ(view.item(2)->text(), QStringLiteral("注意　氏名：20バイトを超えるため切り詰めました。"));
    // A width is told in bytes, never as money.
    EXPECT_EQ(view.item(3)->text(),
              QStringLiteral("警告　損益計算書(1ページ) 25行 (EIGYOUSYOTOKU/SONEKIKEISANSYO/KEIHI_YOBI1_KAMOKU)："
                             "20バイトを超えるため短縮されます。（幅 20バイト / 実際 30バイト (超過 10バイト)）"));
    for (int i = 0; i < view.count(); ++i) EXPECT_FALSE(view.item(i)->flags() & Qt::ItemIsEditable);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    EXPECT_EQ(view.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentRow(), 3);
    QTest::keyClick(&view, Qt::Key_F2);  // no editing of a finding
    EXPECT_EQ(view.findChild<QLineEdit*>(), nullptr);
}

TEST(FindingsView, AmountsAreGroupedByThousands) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"}, {123456789, "123,456,789"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [yen, text] : cases) EXPECT_EQ(exporter::detail::GroupedYen(yen), text) << yen;
}

}  // namespace
}  // namespace zr::test
