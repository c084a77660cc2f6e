#include "statements/kojin_kessansyo_io.h"

#include <chrono>
#include <ctime>
#include <string>

#include "db/firebird.h"
#include "depreciation/genka_syokyaku_sisan_calc.h"
#include "dataset/data_module.h"
#include "ledger/settlement_prefetch.h"
#include "core/numbers.h"
#include "platform/codec.h"

namespace zr::statements {

namespace {

std::string TrimBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

Date Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

Amount OrdinarySign(int taisyaku, Amount amount) { return taisyaku == 2 || taisyaku == 4 ? -amount : amount; }
Amount ContraSign(int taisyaku, Amount amount) { return taisyaku == 1 || taisyaku == 3 ? -amount : amount; }

std::array<Amount, 12> MonthFigures(const ledger::TBALANCE& row) {
    // Each quarter's closing period belongs to the quarter's last month.
    static constexpr int kFirst[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    std::array<Amount, 12> m{};
    for (int i = 0; i < 12; ++i) {
        int p = kFirst[i];
        Amount a = row.NetByPeriod[p];
        if (i % 3 == 2) a += row.NetByPeriod[p + 1];
        m[std::size_t(i)] = OrdinarySign(row.Account.TAISHAKU, a);
    }
    return m;
}

TKojinKessansyoIO::TKojinKessansyoIO() {
    dataset::TDM& dm = dataset::DM();
    transaction_ = &dm.IBTransactionDAT;
    TaxKbn = dm.AccInfo.TaxDefUh;
}

TKojinKessansyoIO::~TKojinKessansyoIO() = default;

void TKojinKessansyoIO::SetTransaction(db::Transaction& transaction) { transaction_ = &transaction; }

bool TKojinKessansyoIO::ManualMode() { return Header().Tegaki == 1 && loadArgument_ == 0; }

void TKojinKessansyoIO::Load(int argument) {
    loadArgument_ = argument;
    ClearRecord();
    GenkaList.clear();
    SyougakuList.clear();
    const char* where = SelectWhere();
    bool started = false;
    try {
        // Started before the balances are read, so that their total names
        // are read in it too (a transaction of their own costs two round
        // trips on a server).
        if (!transaction_->InTransaction()) {
            transaction_->Start();
            started = true;
        }
        // With a reading ahead, the trial balance is read on a connection of
        // its own and taken when the statement first walks it: the readings of the
        // statement's own tables go on meanwhile (on a server, round trips
        // that would otherwise wait for the procedure).
        balancesLoaded_ = false;
        items_.reset();
        if (prefetch_) prefetch_->Start(TaxKbn, 0);
        Select(argument);
        EnsureBalances();
        if (started) transaction_->Commit();
        started = false;
        Finish();
    } catch (const EStatementError&) {
        Abandon(started);
        throw;
    } catch (const db::FbError& e) {
        // Nothing was written, so rolling back loses nothing and also ends
        // a transaction whose connection is gone.
        Abandon(started);
        throw EStatementError(kStatementReadFailed, where, e.what(), std::current_exception());
    } catch (const std::exception& e) {
        Abandon(started);
        throw EStatementError(kStatementReadFailed, where, e.what(), std::current_exception());
    }
}

void TKojinKessansyoIO::Abandon(bool started) noexcept {
    // A balance read ahead for a reading that failed is not kept for the
    // next one: that one reads the data set as it is then.
    if (prefetch_) prefetch_->Stop();
    if (started) transaction_->Rollback();
}

void TKojinKessansyoIO::EnsureBalances() {
    if (balancesLoaded_) return;
    LoadBalances();
    balancesLoaded_ = true;
}

void TKojinKessansyoIO::LoadBalances() {
    static constexpr const char* kWhere = "TKojinKessansyoIO.LoadBalances";
    int lastKey = 0;
    bool ok = false;
    try {
        RowCount = ledger::GetBalanceRowCount();
        Balances.assign(std::size_t(RowCount), ledger::TBALANCE());
        BalanceKeys.assign(std::size_t(RowCount), core::TQSortEntry());
        // The calculation's total names are read before the balances, which
        // may still be on their way from the reading ahead.
        const ledger::TotalNameLookup names = ledger::ReadCalcTotalNames();
        // The settlement statements of the whole year, in the store's tax
        // treatment; the reading shows its own error box when it fails.
        ledger::TTrialBalanceQuery query;
        query.TaxMode = TaxKbn;
        ok = ledger::ReadTrialBalance(Balances, RowCount - 1, BalanceKeys, query, lastKey, prefetch_);
        if (ok) ledger::CalcTrialBalance(Balances, lastKey, {}, &names);
    } catch (const EStatementError&) {
        throw;
    } catch (const std::exception& e) {
        throw EStatementError(kStatementReadFailed, kWhere, e.what(), std::current_exception());
    }
    if (!ok) throw EStatementError(kStatementReadFailed, kWhere, "試算表の読込に失敗しました。", nullptr, true);
}

void TKojinKessansyoIO::ReadBasicSettings() {
    TKessansyoHeader& h = Header();
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    // A record the data module has read always has a known data type.
    if (a.DataType == 0) throw std::runtime_error("basic settings (ACCDEF1) not read");
    if (!a.HeaderComplete) throw std::runtime_error("basic settings (ACCDEF1) without the statement's header columns");
    h.SKANA = a.Skana;
    h.SHOUGOU = a.Shougou;
    h.POST = a.Post;
    h.ADD1 = a.Add1;
    h.ADD2 = a.Add2;
    h.TEL = a.Tel;
    h.AO_ADD1 = a.AoAdd1;
    h.AO_ADD2 = a.AoAdd2;
    h.AO_KANA = a.AoKana;
    h.AO_SIMEI = a.AoSimei;
    h.AO_GYOUSHU = a.AoGyoushu;
    h.AO_YAGO = a.AoYago;
    h.AO_KANYU = a.AoKanyu;
    h.AO_TEL = a.AoTel;
    h.AO_SHOKUGYO1 = a.AoShokugyo1;
    h.AO_SHOKUGYO2 = a.AoShokugyo2;
    h.SCODE2 = a.Scode2;
    genkaUse_ = a.GenkaUse;
    fiscalStart_ = a.Kishu;
    h.FiscalEnd = a.Kimatu;
    // Until the statement settings say otherwise the statement covers the
    // fiscal period and is dated the day it is made.
    h.Kishu = fiscalStart_;
    h.Kimatu = h.FiscalEnd;
    h.Hizuke = Today();
    h.HizukeSet = 0;
}

void TKojinKessansyoIO::ReadSinkoku(const char* line3, const char* line4,
                                    const std::function<void(db::Statement&)>& apply) {
    TKessansyoHeader& h = Header();
    std::string sql =
        "SELECT REC,TEGAKI,ZEIRISI_ADD1,ZEIRISI_ADD2,ZEIRISI_SIMEI1,ZEIRISI_SIMEI2,ZEIRISI_TEL,"
        "GYOUSHUKUBUN,KURIIRE1,KURIIRE2,KURIIRE3,KURIIRE4,KURIIRE5,HASUU,";
    sql += line3;
    sql += line4;
    sql += " FROM AO_SINKOKU ORDER BY REC";
    db::Statement q(*transaction_, sql);
    while (q.Fetch()) {
        h.Tegaki = int(q.AsInt("TEGAKI"));
        h.ZEIRISI_ADD1 = q.AsString("ZEIRISI_ADD1");
        h.ZEIRISI_ADD2 = q.AsString("ZEIRISI_ADD2");
        h.ZEIRISI_SIMEI1 = q.AsString("ZEIRISI_SIMEI1");
        h.ZEIRISI_SIMEI2 = q.AsString("ZEIRISI_SIMEI2");
        h.ZEIRISI_TEL = q.AsString("ZEIRISI_TEL");
        // A date counts only when one is stored (date 0 means none).
        if (q.HasField("HIZUKE") && !q.AsDate("HIZUKE").IsNull()) {
            h.Hizuke = q.AsDate("HIZUKE");
            h.HizukeSet = 1;
        }
        if (q.HasField("KISHU") && !q.AsDate("KISHU").IsNull()) h.Kishu = q.AsDate("KISHU");
        if (q.HasField("KIMATU") && !q.AsDate("KIMATU").IsNull()) h.Kimatu = q.AsDate("KIMATU");
        if (apply) apply(q);
    }
}

void TKojinKessansyoIO::WalkBalances(std::span<TTaisyakuTaisyouhyoRec> assets,
                                     std::span<TTaisyakuTaisyouhyoRec> liabilities,
                                     const std::function<void(const TWalkRow&)>& plMapping) {
    // The items are read before the balances are waited for: on a server,
    // round trips made while the reading ahead is still under way.
    LoadItems();
    EnsureBalances();
    auto place = [](std::span<TTaisyakuTaisyouhyoRec> table, const TWalkRow& r) {
        if (r.Line < 1 || std::size_t(r.Line) > table.size()) return;
        TTaisyakuTaisyouhyoRec& line = table[std::size_t(r.Line - 1)];
        line.Name = r.Name;
        line.Kishu = OrdinarySign(r.Taisyaku, r.Opening);
        line.Kimatu = OrdinarySign(r.Taisyaku, r.Closing);
    };
    for (const core::TQSortEntry& key : BalanceKeys) {
        if (key.key == ledger::kFillerKey) continue;
        if (key.row < 0 || std::size_t(key.row) >= Balances.size()) continue;
        const ledger::TBALANCE& b = Balances[std::size_t(key.row)];
        TWalkRow r;
        r.Group = TrimBlanks(b.Account.GROUPM1);
        r.Line = b.SUBREC;
        r.Name = b.Account.KNAME;
        r.Taisyaku = b.Account.TAISHAKU;
        r.Opening = b.RangeOpening;
        r.Closing = b.RangeClosing;
        r.Row = &b;
        // Group codes compare as strings, as the chart of accounts orders them.
        if (r.Group >= "1100" && r.Group <= "1900" && r.Line > 0) {
            place(assets, r);
        } else if (r.Group >= "2100" && r.Group < "4100" && r.Line > 0) {
            place(liabilities, r);
        } else if (r.Group >= "4100" && r.Group <= "8400") {
            if (plMapping) plMapping(r);
        }
    }
    // Drawings, contributions and the year's income have no opening on the
    // statement: they start from zero every year.
    if (assets.size() >= 24) assets[23].Kishu = Amount();
    if (liabilities.size() >= 22) liabilities[21].Kishu = Amount();
    if (liabilities.size() >= 24) liabilities[23].Kishu = Amount();
}

void TKojinKessansyoIO::LoadItems() {
    if (items_) return;
    std::vector<TItem> items;
    db::Statement q(*transaction_,
                    "SELECT REC,KGROUP,SUBREC,KNAME1,KNAMELOCK,AO_KISHUZAN,AO_KIMATUZAN FROM EXTERKS "
                    "ORDER BY KGROUP,SUBREC");
    while (q.Fetch()) {
        TItem it;
        it.Rec = int(q.AsInt("REC"));
        it.Group = TrimBlanks(q.AsString("KGROUP"));
        it.Line = int(q.AsInt("SUBREC"));
        it.Kishuzan = q.AsAmount("AO_KISHUZAN");
        it.Kimatuzan = q.AsAmount("AO_KIMATUZAN");
        items.push_back(std::move(it));
    }
    items_ = std::move(items);
}

void TKojinKessansyoIO::ReadItems(const std::function<void(const TItem&)>& item) {
    LoadItems();
    for (const TItem& it : *items_) item(it);
}

namespace {

TGenkaSyokyakuRec RowOfResult(const depreciation::TSyokyakuResult& r, std::string name, double quantity,
                              std::string remark) {
    TGenkaSyokyakuRec g;
    g.Regime = r.Regime;
    g.MEISYOU = std::move(name);
    g.SURYO = quantity;
    g.SyutoDate = r.SyutoDate;
    g.SyutoKin = r.SyutoKin;
    g.HosyouGaku = r.GuaranteeAmount;
    g.Base = r.Base;
    g.Method = r.Method;
    g.Life = r.Life;
    g.Rate = r.Rate;
    g.Months = r.LastMonth - r.FirstMonth + 1;
    g.Ordinary = r.Ordinary;
    g.Additional = r.Additional;
    g.Total = r.Total;
    g.BusinessRatio = double(r.BusinessRatio.Units()) / double(Amount::kScale);
    g.Expense = r.Expense;
    g.BookAtEnd = r.BookAtEnd;
    g.TEKIYO = std::move(remark);
    g.BookAtStart = r.KishuBook;
    g.RevisedCost = r.RevisedCost;
    g.RevisedRate = Amount::FromUnits(core::RoundInt(r.RevisedRate * double(Amount::kScale)));
    return g;
}

}  // namespace

void TKojinKessansyoIO::LoadDepreciation(const TGenkaTarget& target) {
    TKessansyoHeader& h = Header();
    GenkaList.clear();
    SyougakuList.clear();
    *target.Overflow = 0;
    *target.SmallAssets = 0;

    std::size_t regularCount = 0, smallCount = 0;
    {
        db::Statement q(*transaction_, "SELECT COUNT(REC) AS RECCNT FROM KS_SISAN WHERE GSHOUHOU<>5");
        if (q.Fetch()) regularCount = std::size_t(q.AsInt("RECCNT"));
    }
    {
        db::Statement q(*transaction_,
                        "SELECT COUNT(REC) AS RECCNT FROM KS_SISAN WHERE (GSHOUHOU=5) "
                        "AND (SYUTODATE>=:KIKAN1 AND SYUTODATE<=:KIKAN2)");
        q.Set("KIKAN1", fiscalStart_).Set("KIKAN2", h.FiscalEnd);
        if (q.Fetch()) smallCount = std::size_t(q.AsInt("RECCNT"));
    }
    if (smallCount > 0) *target.SmallAssets = 1;
    if (int(regularCount) + *target.SmallAssets > target.PrintedCount) *target.Overflow = 1;

    depreciation::TGenkaSyokyakuSisanCalc calc;

    // The lists hold what the counts above found. An asset the counts leave
    // out (no method stored, or a small asset dated after the period, which
    // the calculator would move to the period's first day) is left out of the
    // schedule as well, so the lists and the overflow flag agree.
    GenkaList.reserve(regularCount);
    SyougakuList.reserve(smallCount);
    // One query for every asset: the calculator computes each from its row
    // (one query per asset costs a round trip each on a server).
    db::Statement q(*transaction_, depreciation::TGenkaSyokyakuSisanCalc::SelectAssets("KANRI,REC"));
    while (q.Fetch()) {
        depreciation::TSyokyakuResult r;
        calc.CalcRow(q, r);
        TGenkaSyokyakuRec g = RowOfResult(r, q.AsString("MEISYOU"), q.AsDouble("SURYO"), q.AsString("TEKIYO"));
        if (r.Method == depreciation::kMethodExpensed) {
            if (r.InPeriod && SyougakuList.size() < smallCount) SyougakuList.push_back(std::move(g));
            continue;
        }
        if (GenkaList.size() >= regularCount) continue;
        if (target.General) {
            g.Total = q.AsAmount("SYOUKINKEI");
            g.TEIRITU250 = r.Teiritu250;
            g.TEIRITU200 = r.Teiritu200;
            g.AdjustedCost = r.AdjustedCost;
        }
        GenkaList.push_back(std::move(g));
    }

    TGenkaSyokyakuRec summary;
    if (*target.SmallAssets) {
        // One line stands for all small assets written off in the year.
        if (!SyougakuList.empty()) summary.MEISYOU = SyougakuList.front().MEISYOU;
        summary.SyutoDate = h.FiscalEnd;
        for (const TGenkaSyokyakuRec& s : SyougakuList) {
            summary.SyutoKin += s.SyutoKin;
            summary.Expense += s.Expense;
        }
        summary.Method = depreciation::kMethodExpensed;
        summary.TEKIYO = platform::Sjis("措法28の2");
        summary.SummaryMark = 1;
    }
    if (*target.Overflow) {
        target.Printed[0].MEISYOU = platform::Sjis("別紙参照");
        if (*target.SmallAssets) GenkaList.push_back(summary);
    } else {
        int n = 0;
        for (; n < int(GenkaList.size()) && n < target.PrintedCount; ++n) target.Printed[n] = GenkaList[std::size_t(n)];
        if (*target.SmallAssets && n < target.PrintedCount) target.Printed[n] = summary;
    }
}

}  // namespace zr::statements
