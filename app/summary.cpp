/*
 * Turns the completed descriptor and the period strip's range into the finish page's summary text,
 * section by section. Which sections appear depends on the descriptor's ModeCode, on Caller and on
 * the tax settings. Strip cells are mapped to month numbers and then to dates in the fiscal year,
 * and a bare file name is resolved into the documents folder.
 */
#include "app/summary.h"

#include "core/calendar.h"
#include "dataset/data_info.h"
#include "platform/codec.h"

namespace zr::app {

namespace {

// FormatDateText works on Shift_JIS text, so the UTF-8 format is converted in and the result
// converted back to UTF-8.
std::string Formatted(const char* utf8Format, core::Date date) {
    return platform::SjisToUtf8(core::FormatDateText(platform::Sjis(utf8Format), date));
}

bool IsMode(const std::string& mode, std::initializer_list<const char*> modes) {
    for (const char* m : modes)
        if (mode == m) return true;
    return false;
}

}  // namespace

int CellMonthNo(int cell) {
    // There are sixteen cells, and every fourth repeats the month before it: cell 3 gives 3, cell
    // 7 gives 6, cell 15 gives 12. A cell outside 0-15 is returned unchanged.
    static constexpr int kMonths[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
    return cell >= 0 && cell < 16 ? kMonths[cell] : cell;
}

core::Date CellMonth(const exporter::TComDataExport& d, int cell) {
    // The month number less one is passed, so cell 0 gives 0 and cell 4 gives 3.
    return core::ClosingDate(CellMonthNo(cell) - 1, d.ClosingDay, d.PeriodStart);
}

std::filesystem::path ExportFileFor(const std::filesystem::path& typed, const std::filesystem::path& documentsDir) {
    // An empty path and any path with a folder part, such as sub/out.xml, are returned unchanged.
    // Only a bare out.xml becomes documentsDir/out.xml.
    if (typed.empty() || typed.has_parent_path()) return typed;
    return documentsDir / typed;
}

std::vector<std::string> SummaryLines(const exporter::TComDataExport& d, const TSummaryPlace& place) {
    std::vector<std::string> lines;
    const std::string& mode = d.ModeCode;
    lines.push_back("【連動元情報】");
    lines.push_back(" 会社名        : " + platform::SjisToUtf8(d.KomonsakiName));
    lines.push_back(" 会計年度      : " + (d.FiscalYear > 0 ? std::to_string(d.FiscalYear) : std::string("-")) + " 期");
    lines.push_back(" 会計期間      : " + Formatted("yyyy年m月d日", d.PeriodStart) + " ～ " +
                    Formatted("yyyy年m月d日", d.PeriodEnd));

    if (mode == "ST") {
        static const char* const kKinds[] = {"営業所得用", "その他所得用", "不動産所得用", "農業所得用"};
        lines.push_back("");
        lines.push_back("【ﾃﾞｰﾀ区分】");
        // A SyotokuSyurui outside 1-4 leaves the heading without an income line.
        if (d.SyotokuSyurui >= 1 && d.SyotokuSyurui <= 4)
            lines.push_back(std::string(" 所得種類      : ") + kKinds[d.SyotokuSyurui - 1]);
    } else if (mode == "SY") {
        const char* method = d.TaxCalcMethod ? "積上方式" : "原則方式";
        lines.push_back("");
        lines.push_back("【ﾃﾞｰﾀ区分】");
        lines.push_back(std::string(" 法人個人区分  : ") + (d.DataType == dataset::kDataTypeIndividual ? "個人" : "法人"));
        lines.push_back(std::string(" 課税区分      : ") + (d.SimplifiedTax ? "簡易" : "原則"));
        lines.push_back(std::string(" 売上税額計算  : ") + method);
        if (!d.SimplifiedTax) lines.push_back(std::string(" 仕入税額計算  : ") + method);
    }

    if (!IsMode(mode, {"HJ_G", "ST_G", "RC_G"})) {
        // A year shorter than the strip ends on its own year-end cell, which
        // stands for the month before it.
        const int endCell =
            place.LastCell != 15 && place.EndCell == place.LastCell ? place.EndCell - 1 : place.EndCell;
        std::string period = " 計算対象期間  : " + Formatted("yyyy年m月", CellMonth(d, place.StartCell));
        if (place.StartCell != place.EndCell) period += " ～ " + Formatted("yy年m月", CellMonth(d, endCell));
        lines.push_back("");
        lines.push_back("【計算条件】");
        lines.push_back(period);
        if (mode != "SY") lines.push_back(d.TaxTreatment == 0 ? " 消費税計算区分: 税込み" : " 消費税計算区分: 税抜き");
    }

    if (!place.Caller) {
        lines.push_back("");
        lines.push_back("【中間ﾌｧｲﾙ】");
        lines.push_back(" " + ExportFileFor(d.ExportFile, place.DocumentsDir).string());
    }

    if (mode == "HJ" || mode == "RC") {
        lines.push_back("");
        lines.push_back("【制限事項】");
        lines.push_back(" １）法人決算書＞個別注記表タブ＞テンプレートで「Zeltor連動」選択時に限り、");
        lines.push_back(" 　　個別注記表の連動をおこないます。");
    } else if (mode == "SY") {
        lines.push_back("");
        lines.push_back("【制限事項】");
        lines.push_back(" １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。");
        if (!d.SimplifiedTax) {
            // The SY13 prefix has its own second restriction; any other prefix lists the import
            // tax codes and adds a third item.
            if (d.GyoumuPrefix == "SY13") {
                lines.push_back(" ２）付表２の項目⑩、⑪の金額については連動をおこないません。");
            } else {
                lines.push_back(" ２）以下の輸入消費税区分は連動をおこないません。");
                lines.push_back("       521～523　課税輸入");
                lines.push_back("       571～573　課税輸入返還");
                lines.push_back("       721～723　課税輸入");
                lines.push_back("       771～773　課税輸入返還");
                lines.push_back(" ３）付表２の項目⑬の金額については連動をおこないません。");
            }
        }
    }
    return lines;
}

}  // namespace zr::app
