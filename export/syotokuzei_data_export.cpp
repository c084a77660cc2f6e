#include "export/syotokuzei_data_export.h"

#include <memory>

#include "builder/syotokuzei_data_make.h"
#include "dataset/data_info.h"
#include "dataset/data_module.h"
#include "platform/codec.h"
#include "statements/fudosan_kessansyo_io.h"
#include "statements/ippan_kessansyo_io.h"
#include "statements/nougyou_kessansyo_io.h"

namespace zr::exporter {

using platform::TXmlSaveDoc;

namespace {

constexpr const char* kWhereData = "SetDataNode(DATAﾉｰﾄﾞを作成)";
constexpr const char* kWhereLoad = "SetDataNode(決算書データを読込)";

// The statement store of one code type, loaded into the staging; a failed
// reading never reaches the builder, so no file is written with empty figures.
template <class Store>
void LoadStore(std::unique_ptr<Store>& store, int taxTreatment, ledger::TSettlementPrefetch* prefetch) {
    store = std::make_unique<Store>();
    store->SetTransaction(dataset::DM().IBTransactionDAT);
    store->SetSettlementPrefetch(prefetch);
    store->TaxKbn = taxTreatment;
    try {
        store->Load(0);
    } catch (const statements::EStatementError& e) {
        std::string where = std::string(kWhereLoad) + " " + e.Where;
        if (!e.Detail.empty()) where += ": " + e.Detail;
        throw EDataExportError(e.what(), where, 0, e.Cause);
    }
}

// The code type whose statement an income kind is written from: the
// general statement (code types 1 and 3) for business and other income, the
// real-estate statement (2) for real-estate income, the agricultural
// statement (4) for agricultural income. Other income kinds write no
// variant and fit any data set.
bool IncomeKindFits(int incomeKind, int codeType) {
    switch (incomeKind) {
    case builder::kEigyouSyotoku:
    case builder::kSonotaSyotoku: return codeType == dataset::kCodeTypeGeneral || codeType == dataset::kCodeTypeClinic;
    case builder::kFudosanSyotoku: return codeType == dataset::kCodeTypeRealEstate;
    case builder::kNougyouSyotoku: return codeType == dataset::kCodeTypeAgriculture;
    default: return true;
    }
}

const char* VariantElement(int incomeKind) {
    switch (incomeKind) {
    case builder::kEigyouSyotoku: return "EIGYOUSYOTOKU";
    case builder::kSonotaSyotoku: return "SONOTASYOTOKU";
    case builder::kFudosanSyotoku: return "FUDOUSANSYOTOKU";
    case builder::kNougyouSyotoku: return "NOUGYOUSYOTOKU";
    default: return "";
    }
}

}  // namespace

void TSyotokuzeiDataExport::SetDataNode(TXmlSaveDoc& doc) {
    staged_.reset();
    auto staged = std::make_unique<TStagedStatement>();
    staged->IncomeKind = SyotokuSyurui;
    staged->CodeType = CodeType;
    staged->Variant = VariantElement(SyotokuSyurui);
    staged->DataSetName = platform::SjisToUtf8(KomonsakiName);
    staged->PeriodStart = PeriodStart;
    staged->PeriodEnd = PeriodEnd;
    staged->Breakdowns = IncludeBreakdowns;
    builder::TSyotokuZeiDataMake& maker = staged->Maker;
    maker.IncludeBreakdowns = IncludeBreakdowns;

    if (!IncomeKindFits(SyotokuSyurui, CodeType))
        throw EDataExportError("この会計データ(コード種別 " + std::to_string(CodeType) + ")からは所得種類 " +
                                   std::to_string(SyotokuSyurui) + " の決算書データを作成できません。",
                               kWhereData);

    // The stores are owned by the staging, which the descriptor keeps.
    auto& ippan = staged->Ippan;
    auto& fudosan = staged->Fudosan;
    auto& nougyou = staged->Nougyou;
    switch (CodeType) {
    case dataset::kCodeTypeGeneral:
    case dataset::kCodeTypeClinic:  // the general statement
        LoadStore(ippan, TaxTreatment, SettlementPrefetch);
        maker.AttachIppan(ippan->Rec);
        break;
    case dataset::kCodeTypeRealEstate:
        LoadStore(fudosan, TaxTreatment, SettlementPrefetch);
        maker.AttachFudosan(fudosan->Rec, fudosan->Rentals);
        break;
    case dataset::kCodeTypeAgriculture:
        LoadStore(nougyou, TaxTreatment, SettlementPrefetch);
        maker.AttachNougyou(nougyou->Rec);
        break;
    default:
        throw EDataExportError("データの科目体系(コード種別 " + std::to_string(CodeType) + ")に対応する決算書がありません。",
                               kWhereData);
    }

    const int status = maker.MakeData(doc, SyotokuSyurui, TaxTreatment);
    // 1: the statement was written; 3: the income kind has no variant and
    // "DATA" stays empty, which the importing application accepts.
    if (status != builder::kMakeDataStaged && status != builder::kMakeDataNone)
        throw EDataExportError("決算書データを作成できませんでした。", kWhereData);
    staged->Repairs = doc.Repairs();
    staged_ = std::move(staged);
}

}  // namespace zr::exporter
