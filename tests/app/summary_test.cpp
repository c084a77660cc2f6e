// The summary memo of the wizard's last page, line by line, from a descriptor
// completed as the pages leave it.
#include "app/summary.h"

#include <gtest/gtest.h>

#include "export/export_runner.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::app {
namespace {

using Lines = std::vector<std::string>;

class Summary : public testing::Test {
protected:
    void SetUp() override {
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        platform::SetMessageLogFolder({});
        platform::WriteFileAtomic(dir_ / "registry.ini",
                                  platform::Sjis("[SOFTWARE\\Tavelo\\TaveloZaimu09]\r\nProduct=Tavelo財務\r\n"
                                                 "Version=9.0.0\r\n"));
        ASSERT_TRUE(runner_.CreateDescriptor(0, "", false));
        exporter::TComDataExport& d = runner_.Descriptor();
        d.KomonsakiName = platform::Sjis("山田製作所");
        d.FiscalYear = 12;
        d.PeriodStart = core::Date(2024, 1, 1);
        d.PeriodEnd = core::Date(2024, 12, 31);
        d.ClosingDay = 99;
        d.SyotokuSyurui = 1;
        d.TaxTreatment = 0;
        d.ExportFile = "/home/keiri/renkei/yamada.xml";
    }

    test::TempDir dir_;
    test::ScopedEnv env_;
    test::MessageRecorder messages_;
    exporter::TExportRunner runner_;
};

TEST_F(Summary, GeneralBusinessWithOneMonthAndTheFile) {
    TSummaryPlace place{false, 4, 4, 15, "/home/keiri"};
    EXPECT_EQ(SummaryLines(runner_.Descriptor(), place),
              (Lines{"【連動元情報】", " 会社名        : 山田製作所", " 会計年度      : 12 期",
                     " 会計期間      : 2024年1月1日 ～ 2024年12月31日", "", "【ﾃﾞｰﾀ区分】",
                     " 所得種類      : 営業所得用", "", "【計算条件】", " 計算対象期間  : 2024年4月",
                     " 消費税計算区分: 税込み", "", "【中間ﾌｧｲﾙ】", " /home/keiri/renkei/yamada.xml"}));
}

// Several cells: the first month with a four-digit year, the last with two;
// the year-end cell stands for the twelfth month. Fiscal year 0 shows "-".
TEST_F(Summary, RealEstateOverTheWholeYearWithoutAFiscalYearNumber) {
    exporter::TComDataExport& d = runner_.Descriptor();
    d.SyotokuSyurui = 3;
    d.FiscalYear = 0;
    d.TaxTreatment = 1;
    d.ExportFile = "fudosan.xml";
    TSummaryPlace place{false, 0, 15, 15, "/home/keiri/Documents"};
    EXPECT_EQ(SummaryLines(d, place),
              (Lines{"【連動元情報】", " 会社名        : 山田製作所", " 会計年度      : - 期",
                     " 会計期間      : 2024年1月1日 ～ 2024年12月31日", "", "【ﾃﾞｰﾀ区分】",
                     " 所得種類      : 不動産所得用", "", "【計算条件】", " 計算対象期間  : 2024年1月 ～ 24年12月",
                     " 消費税計算区分: 税抜き", "", "【中間ﾌｧｲﾙ】", " /home/keiri/Documents/fudosan.xml"}));
}

// A six-month year from April ends on its own year-end cell 7, which stands
// for September; a caller names the file itself, so no file section.
TEST_F(Summary, AgricultureInAShortYearForACaller) {
    exporter::TComDataExport& d = runner_.Descriptor();
    d.SyotokuSyurui = 4;
    d.PeriodStart = core::Date(2024, 4, 1);
    d.PeriodEnd = core::Date(2024, 9, 30);
    TSummaryPlace place{true, 0, 7, 7, "/home/keiri"};
    EXPECT_EQ(SummaryLines(d, place),
              (Lines{"【連動元情報】", " 会社名        : 山田製作所", " 会計年度      : 12 期",
                     " 会計期間      : 2024年4月1日 ～ 2024年9月30日", "", "【ﾃﾞｰﾀ区分】",
                     " 所得種類      : 農業所得用", "", "【計算条件】", " 計算対象期間  : 2024年4月 ～ 24年9月",
                     " 消費税計算区分: 税込み"}));
}

}  // namespace
}  // namespace zr::app
