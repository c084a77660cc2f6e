#include "export/syotokuzei_data_export.h"

#include <memory>

#include "builder/syotoku_zei_data_make.h"
#include "engine/data_module.h"
#include "statements/ippan_kessansyo_io.h"

namespace zr::exporter {
namespace {

constexpr const char* kWhereData = "SetDataNode(DATAﾉｰﾄﾞを作成)";
constexpr const char* kWhereLoad = "SetDataNode(決算書データを読込)";

// The statement of one code type, loaded; a failed reading never reaches the
// builder, so no file is written with empty figures.
std::unique_ptr<statements::TIppanKessansyoIO> LoadIppan(int taxTreatment) {
    auto store = std::make_unique<statements::TIppanKessansyoIO>();
    store->SetTransaction(engine::DM().IBTransactionDAT);
    store->TaxKbn = taxTreatment;
    try {
        store->Load(0);
    } catch (const statements::EStatementError& e) {
        std::string where = std::string(kWhereLoad) + " " + e.Where;
        if (!e.Detail.empty()) where += ": " + e.Detail;
        throw EDataExportError(e.what(), where);
    }
    return store;
}

}  // namespace

void TSyotokuzeiDataExport::SetDataNode(TXmlSaveDoc& doc) {
    builder::TSyotokuZeiDataMake maker;
    maker.CodeType = CodeType;
    maker.IncludeBreakdowns = IncludeBreakdowns;

    // Both are freed on every path by their owners here.
    std::unique_ptr<statements::TIppanKessansyoIO> ippan;
    switch (CodeType) {
    case 1:  // general
    case 3:  // clinic: the general statement
        ippan = LoadIppan(TaxTreatment);
        maker.AttachIppan(ippan->Rec);
        break;
    case 2:
        throw EDataExportError("不動産所得用の決算書データはこのバージョンでは作成できません。", kWhereData);
    case 4:
        throw EDataExportError("農業所得用の決算書データはこのバージョンでは作成できません。", kWhereData);
    default:
        throw EDataExportError("データの科目体系(コード種別 " + std::to_string(CodeType) + ")に対応する決算書がありません。",
                               kWhereData);
    }

    int status = 0;
    try {
        status = maker.MakeData(doc, SyotokuSyurui, TaxTreatment);
    } catch (const builder::EBuilderError& e) {
        throw EDataExportError(e.what(), kWhereData);
    }
    // 1: the statement was written; 3: the income kind has no variant and
    // "DATA" stays empty, which the importing application accepts.
    if (status != builder::kMakeDataStaged && status != builder::kMakeDataNone)
        throw EDataExportError("決算書データを作成できませんでした。", kWhereData);
}

}  // namespace zr::exporter
