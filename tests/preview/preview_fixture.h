/*
 * Builds statement previews for the preview tests. Small helpers make one cell of each kind, and
 * two builders assemble whole previews from them: a fixed two-page statement and a one-page table
 * of any length. Each call returns a new value, so tests may change what they get.
 */
#pragma once

#include <string>
#include <vector>

#include "export/statement_preview.h"
#include "support/pdf.h"

namespace zr::test {

using exporter::TPreviewCell;
using exporter::TPreviewPage;
using exporter::TPreviewTable;
using exporter::TStatementPreview;

// A text cell carries value 0 and leaves the date and field slots empty.
inline TPreviewCell Text(std::string text) { return {TPreviewCell::Kind::Text, std::move(text), 0, {}, {}, {}}; }
// The shown text is passed apart from the value and is not checked against it, so a test can give
// a figure whose text differs from its number.
inline TPreviewCell Yen(long long value, std::string shown, std::string field = {}) {
    return {TPreviewCell::Kind::Amount, std::move(shown), value, {}, std::move(field), {}};
}
// The shown text is the value in plain digits, e.g. 15 shows as "15".
inline TPreviewCell Count(long long value) {
    return {TPreviewCell::Kind::Number, std::to_string(value), value, {}, {}, {}};
}
// A date cell keeps its ISO form in the fourth slot beside the shown era text, with value 0.
inline TPreviewCell Day(std::string iso, std::string shown) {
    return {TPreviewCell::Kind::Date, std::move(shown), 0, std::move(iso), {}, {}};
}

// Two pages as a sole proprietor's statement shows them: the profit and loss
// with one table, the balance sheet with two, and on the second page a
// depreciation schedule as wide as the real one.
inline TStatementPreview TwoPagePreview() {
    TStatementPreview p;
    p.Title = "令和6年分 青色申告決算書 山田商店";
    TPreviewPage pl{"損益計算書", {}};
    pl.Tables.push_back({"損益計算書",
                         {"科目", "金額"},
                         {{Text("売上(収入)金額"), Yen(12345678, "12,345,678", "Ippan/PL/Uriage")},
                          {Text("売上原価"), Yen(4000000, "4,000,000")},
                          {Text("差引金額"), Yen(8345678, "8,345,678")}}});
    TPreviewPage bs{"貸借対照表", {}};
    bs.Tables.push_back({"資産の部",
                         {"科目", "期首", "期末"},
                         {{Text("現金"), Yen(100000, "100,000"), Yen(250000, "250,000")},
                          {Text("普通預金"), Yen(3000000, "3,000,000"), Yen(-12000, "-12,000")}}});
    bs.Tables.push_back({"負債・資本の部",
                         {"科目", "期首", "期末"},
                         {{Text("買掛金"), Yen(500000, "500,000"), Yen(400000, "400,000")}}});
    // The schedule has 16 columns, and the row below fills all 16 cells in column order.
    TPreviewTable schedule{"減価償却費の計算", {}, {}};
    for (const char* heading : {"資産の名称", "数量", "取得年月", "取得価額", "償却の基礎になる金額", "償却方法",
                                "耐用年数", "償却率", "償却期間", "本年分の普通償却費", "特別償却費",
                                "本年分の償却費合計", "事業専用割合", "本年分の必要経費算入額", "未償却残高", "摘要"})
        schedule.Columns.push_back(heading);
    schedule.Rows.push_back({Text("店舗内装工事一式（東京都千代田区神田の店舗）"), Count(1), Day("2020-04-01", "令和2年4月"),
                             Yen(3500000, "3,500,000"), Yen(3500000, "3,500,000"), Text("定額法"), Count(15),
                             Text("0.067"), Count(12), Yen(234500, "234,500"), Yen(0, "0"), Yen(234500, "234,500"),
                             Text("100%"), Yen(234500, "234,500"), Yen(2327500, "2,327,500"), Text("")});
    bs.Tables.push_back(schedule);
    p.Pages = {pl, bs};
    return p;
}

// One page with a single table of the given number of rows.
inline TStatementPreview LongTable(int rows) {
    TStatementPreview p;
    p.Title = "令和6年分 月別売上(収入)金額及び仕入金額";
    TPreviewTable table{"月別売上", {"月", "売上(収入)金額", "仕入金額"}, {}};
    // The month cycles 1 to 12, so row 13 reads "2月". Values differ per row while the shown texts
    // stay fixed.
    for (int i = 0; i < rows; ++i)
        table.Rows.push_back({Text(std::to_string(i % 12 + 1) + "月"), Yen(1000000 + i, "1,000,000"), Yen(i, "0")});
    p.Pages = {{"月別売上(収入)金額及び仕入金額", {table}}};
    return p;
}

}  // namespace zr::test
