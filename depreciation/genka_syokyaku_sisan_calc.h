#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/firebird.h"
#include "depreciation/genka_syokyaku.h"

namespace zr::depreciation {

// The depreciation calculator of the statement's depreciation schedule: reads
// one asset of the register (KS_SISAN) and computes its line (CalcSyokyaku).
// Created once per schedule and reused for every asset.
class TGenkaSyokyakuSisanCalc {
public:
    // On the data module's data-set transaction, with the facts of its record
    // of the data set (FactsFromAccInfo); reads the data set's two
    // transitional settings of the depreciation group
    // ("250%定率法で償却する経過措置", "200%定率法で償却する経過措置"), which
    // creates them with 0 when missing. Throws db::FbError.
    TGenkaSyokyakuSisanCalc();
    // On the given transaction, with the facts as the caller filled them.
    TGenkaSyokyakuSisanCalc(db::Transaction& transaction, const TSyokyakuFacts& facts);
    ~TGenkaSyokyakuSisanCalc();
    TGenkaSyokyakuSisanCalc(const TGenkaSyokyakuSisanCalc&) = delete;
    TGenkaSyokyakuSisanCalc& operator=(const TGenkaSyokyakuSisanCalc&) = delete;

    // Reads the assets through this transaction from now on.
    void SetTransaction(db::Transaction& transaction);

    // Reads the asset with record number rec and computes it into result. An
    // unknown record leaves result as a fresh TSyokyakuResult. Starts the
    // transaction when none is active and commits it on the way out, also when
    // a database error (db::FbError) passes to the caller. Returns 1.
    // Not called by the programs (schedules use SelectAssets and CalcRow); kept for one asset.
    int CalcAsset(std::int64_t rec, TSyokyakuResult& result);

    // A query of every asset in the given order (an ORDER BY list), with the
    // columns CalcRow reads and REC, MEISYOU, SURYO, SYOUKINKEI and TEKIYO:
    // a schedule reads all its assets in one query instead of one CalcAsset
    // (one query) per asset.
    static std::string SelectAssets(std::string_view orderBy);
    // Computes the current row of a SelectAssets query into result, as
    // CalcAsset computes the asset of that record. Returns 1.
    int CalcRow(const db::Statement& row, TSyokyakuResult& result) const;

    // Not called by the programs; kept to read back the facts a calculation runs with.
    const TSyokyakuFacts& Facts() const { return facts_; }

private:
    TSyokyakuFacts facts_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<db::Statement> query_;
};

}  // namespace zr::depreciation
