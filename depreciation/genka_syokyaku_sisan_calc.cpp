#include "depreciation/genka_syokyaku_sisan_calc.h"

#include <optional>
#include <string>

#include "dataset/acc_registry.h"
#include "dataset/data_module.h"
#include "platform/codec.h"

namespace zr::depreciation {

namespace {

// The columns the calculation reads, with those a schedule lists beside it
// (MEISYOU, SURYO, SYOUKINKEI, TEKIYO).
constexpr const char* kAssetColumns =
    "REC,SCODE,KANRI,KCODE,HCODE,BCODE,MEISYOU,SURYO,JYOKYO,GSKAHI,GSHOUHOU,GSSISANZEI,\n"
    "SYUTODATE,SYUTOSWK,SIHAKCODE,SIHAHCODE,KOUNYUTAXCODE,KOUNYUKIN,KOUNYUTAX,KOUNYUTAXCALCU,ISINPKOUNYUTAX,SYUTOKIN,"
    "ISINPSYUTOKIN,\n"
    "KISYUMISYOUKIN,KISOKIN,ISINPKISOKIN,TAIYOUYY,SYOURITU,ISINPSYOURITU,\n"
    "JYOBAI,GENSYODATE,GENSYOSWK,SYUNYUKCODE,SYUNYUHCODE,BAIKYAKUTAXCODE,BAIKYAKUKIN,BAIKYAKUTAX,BAIKYAKUTAXCALCU,"
    "ISINPBAIKYAKUTAX,\n"
    "SYOUKIKANSTR,SYOUKIKANEND,ISINPSYOUKIKAN,FUTUSYOUKIN,ISINPFUTUSYOUKIN,WARISYOUKIN,SYOUKINKEI,MATUMISYOUKIN,TEKIYO,"
    "TRANSKBN,ZANKAHOSYOUGAKU,JIGYOUWARIAI_NEW AS JIGYOUWARIAI,\n"
    "KAITEISYUTOKUKAGAKU,KAITEISYUTOKUKAGAKU_INPUT,ISINPKAITEISYUTOKUKAGAKU,TEIRITU250,TEIRITU200,TAIYONENSU200,"
    "SYUTOKUKAGAKUCHOSEI\n";

bool Flag(const db::Statement& q, const char* column) { return q.AsInt(column) == 1; }

TKsSisanRow ReadRow(const db::Statement& q) {
    TKsSisanRow row;
    row.SyutoDate = q.AsDate("SYUTODATE");
    row.SyutoKin = q.AsAmount("SYUTOKIN");
    row.KishuMiSyouKin = q.AsAmount("KISYUMISYOUKIN");
    row.GSyouHou = std::int32_t(q.AsInt("GSHOUHOU"));
    row.TaiyouYY = std::int32_t(q.AsInt("TAIYOUYY"));
    row.ZankaHosyouGaku = q.AsAmount("ZANKAHOSYOUGAKU");
    row.SyouKikanStr = std::int32_t(q.AsInt("SYOUKIKANSTR"));
    row.SyouKikanEnd = std::int32_t(q.AsInt("SYOUKIKANEND"));
    row.Teiritu250 = std::int32_t(q.AsInt("TEIRITU250"));
    row.Teiritu200 = std::int32_t(q.AsInt("TEIRITU200"));
    row.SyutokuKagakuChosei = q.AsAmount("SYUTOKUKAGAKUCHOSEI");
    row.KaiteiSyutokuKagaku = q.AsAmount("KAITEISYUTOKUKAGAKU");
    row.KaiteiSyutokuKagakuInput = q.AsAmount("KAITEISYUTOKUKAGAKU_INPUT");
    row.IsInpKaiteiSyutokuKagaku = Flag(q, "ISINPKAITEISYUTOKUKAGAKU");
    row.WariSyouKin = q.AsAmount("WARISYOUKIN");
    row.SyouKinKei = q.AsAmount("SYOUKINKEI");
    row.MatumiSyouKin = q.AsAmount("MATUMISYOUKIN");
    // An asset registered before the business-use column existed has no
    // ratio: it is wholly business use, not 0 % (which would drop its expense).
    if (!q.IsNull("JIGYOUWARIAI")) row.JigyouWariai = q.AsAmount("JIGYOUWARIAI");
    row.SyouRitu = q.AsDouble("SYOURITU");
    row.IsInpSyouRitu = Flag(q, "ISINPSYOURITU");
    row.KisoKin = q.AsAmount("KISOKIN");
    row.IsInpKisoKin = Flag(q, "ISINPKISOKIN");
    row.FutuSyouKin = q.AsAmount("FUTUSYOUKIN");
    row.IsInpFutuSyouKin = Flag(q, "ISINPFUTUSYOUKIN");
    return row;
}

// Runs the work in the transaction, starting it when none is active; a
// transaction started here is committed on the way out, also when the work
// throws (the error then passes on).
template <class Work>
void RunInTransaction(db::Transaction& tr, Work&& work) {
    db::OwnTransaction own(tr, db::OwnTransaction::OnFailure::Commit);
    work();
    own.Commit();
}

// The data set's two transitional elections of the depreciation settings.
// Reading them creates them with 0 where the data set lacks them, as the
// accounting application expects of every program that computes
// depreciation; the calculation itself takes the elections from each asset
// (TEIRITU250, TEIRITU200).
void TouchTransitionalSettings() {
    const std::string group = platform::Sjis("減価償却設定");
    for (const char* code : {"250%定率法で償却する経過措置", "200%定率法で償却する経過措置"})
        dataset::ReadReg(group, platform::Sjis(code), dataset::RegType::Integer, std::int64_t(0));
}

}  // namespace

TGenkaSyokyakuSisanCalc::TGenkaSyokyakuSisanCalc()
    : TGenkaSyokyakuSisanCalc(dataset::DM().IBTransactionDAT, FactsFromAccInfo(dataset::DM().AccInfo)) {
    TouchTransitionalSettings();
}

TGenkaSyokyakuSisanCalc::TGenkaSyokyakuSisanCalc(db::Transaction& transaction, const TSyokyakuFacts& facts)
    : facts_(facts) {
    SetTransaction(transaction);
}

TGenkaSyokyakuSisanCalc::~TGenkaSyokyakuSisanCalc() = default;

void TGenkaSyokyakuSisanCalc::SetTransaction(db::Transaction& transaction) {
    if (transaction_ == &transaction) return;
    // Prepared when first used: a caller that feeds rows (CalcRow) never
    // needs it.
    query_.reset();
    transaction_ = &transaction;
}

int TGenkaSyokyakuSisanCalc::CalcAsset(std::int64_t rec, TSyokyakuResult& result) {
    std::optional<TKsSisanRow> row;
    RunInTransaction(*transaction_, [&] {
        if (!query_)
            query_ = std::make_unique<db::Statement>(*transaction_, std::string("SELECT ") + kAssetColumns +
                                                                        "FROM KS_SISAN\nWHERE REC=:REC");
        query_->Set("REC", rec);
        if (query_->Fetch()) row = ReadRow(*query_);
        query_->Close();
    });
    result = row ? CalcSyokyaku(facts_, *row) : TSyokyakuResult{};
    return 1;
}

std::string TGenkaSyokyakuSisanCalc::SelectAssets(std::string_view orderBy) {
    return std::string("SELECT ") + kAssetColumns + "FROM KS_SISAN\nORDER BY " + std::string(orderBy);
}

int TGenkaSyokyakuSisanCalc::CalcRow(const db::Statement& row, TSyokyakuResult& result) const {
    result = CalcSyokyaku(facts_, ReadRow(row));
    return 1;
}

}  // namespace zr::depreciation
