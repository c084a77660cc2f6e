// The data module's data-set connection: the connection made ahead,
// connecting and disconnecting with the data set's status file, the record
// of the data set (ACCDEF1 and what goes with it), the operator's right to it
// and its data version.
#include "dataset/data_module.h"

#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/calendar.h"
#include "dataset/data_info.h"
#include "dataset/data_module_parts.h"
#include "dataset/data_use.h"
#include "dataset/db_errors.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

using core::PeriodNoOfDate;
using core::PeriodsBeforeMonth;
using data_module_detail::Params;
using db::OwnTransaction;
using platform::Sjis;
using startup::Env;
using startup::ShowErrorDetail;
using startup::TStartupEnv;
using startup::kStandAlone;

namespace {

// The data-type and code-type names shown for a data set's kind.
std::string DataTypeName(int dataType) {
    switch (dataType) {
        case 1: return Sjis("法人");
        case 2: return Sjis("個人");
        case 3: return Sjis("医療法人");
        default: return {};
    }
}

std::string CodeTypeName(int dataType, int codeType) {
    if (dataType != 2) return {};
    switch (codeType) {
        case 1: return Sjis("一般");
        case 2: return Sjis("不動産");
        case 3: return Sjis("クリニック");
        case 4: return Sjis("農業");
        default: return {};
    }
}

}  // namespace

struct TDM::TAheadConnection {
    db::ConnectParams Params;
    db::Attachment Connection;  // touched by the thread until it is joined
    std::thread Thread;
};

TDM::TDM() = default;

TDM::~TDM() {
    DropAheadConnection();
    // Transactions end before their attachments; nothing here may throw.
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBTransactionDEF.Rollback();
    IBDatabaseDAT.Disconnect();
    IBDatabaseDEF.Disconnect();
}

db::ConnectParams TDM::DataSetParams(const std::string& host, const std::string& folder) const {
    const TStartupEnv& env = Env();
    const std::string h = host.empty() ? env.HostName : host;
    const std::string dir = folder.empty() ? env.CurrentDataDir : folder;
    return Params(DatabaseName(env.ConnectMode, h, dir, env.AppInfo.DataFile));
}

std::shared_future<void> TDM::ConnectDataSetAhead(const std::string& folder) {
    DropAheadConnection();
    std::promise<void> ended;
    std::shared_future<void> done = ended.get_future().share();
    auto ahead = std::make_unique<TAheadConnection>();
    ahead->Params = DataSetParams({}, folder);
    TAheadConnection* a = ahead.get();
    try {
        a->Thread = std::thread([a, ended = std::move(ended)]() mutable {
            try {
                a->Connection.Connect(a->Params);
            } catch (const std::exception&) {
                // Connected anew, and reported, when the data set is connected.
            }
            ended.set_value();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the data set is connected when it is wanted.
        std::promise<void> none;
        none.set_value();
        return none.get_future().share();
    }
    ahead_ = std::move(ahead);
    return done;
}

bool TDM::TakeAheadConnection(const db::ConnectParams& params) {
    if (!ahead_) return false;
    ahead_->Thread.join();
    const bool same = ahead_->Params.Database == params.Database && ahead_->Params.User == params.User &&
                      ahead_->Params.Password == params.Password && ahead_->Params.Charset == params.Charset;
    const bool taken = ahead_->Connection.Connected() && same;
    if (taken) IBDatabaseDAT.TakeOver(ahead_->Connection);
    DropAheadConnection();
    return taken;
}

void TDM::DropAheadConnection() noexcept {
    if (!ahead_) return;
    if (ahead_->Thread.joinable()) ahead_->Thread.join();
    ahead_->Connection.Disconnect();
    ahead_.reset();
}

bool TDM::fnAccDatConnected(const std::string& host, const std::string& folder, bool updateInfo) {
    TStartupEnv& env = Env();
    const std::string h = host.empty() ? env.HostName : host;
    const std::string dir = folder.empty() ? env.CurrentDataDir : folder;
    const char* failure =
        "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。";
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBDatabaseDAT.Disconnect();
    try {
        const db::ConnectParams params = DataSetParams(h, dir);
        if (!TakeAheadConnection(params)) IBDatabaseDAT.Connect(params);
        // The record goes only to the stand-alone data set's status file; on a
        // server nothing takes it, and reading it costs a pass over the whole
        // journal (its entry counts) and a dozen round trips.
        if (updateInfo && env.ConnectMode == kStandAlone) {
            TDataInfomation info;
            TDataInfomationRec rec;
            if (info.GetDataInfoRec(rec)) {
                // Only a free data set (or one this process or a dead one of
                // this computer marked) is marked in use by this process; any
                // other mark stays as it is, and only the facts are written.
                TDataInfomationRec now;
                if (!info.ReadStatusFile(dir, now) || MayMarkInUse(now)) {
                    rec.STATUS = kDataInUse;
                    rec.OPCODE = env.LogonCode;
                    rec.OPERATOR = env.OperatorName;
                    SetHolderToThisProcess(rec);
                    info.WriteIniFile(dir, "", rec);
                } else {
                    info.WriteIniFile(dir, TDataInfomation::kInfoSection, rec);
                }
            }
        }
        return IBDatabaseDAT.Connected();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnAccDatConnected", failure, false);
        // A file that cannot be reached, or whose path the engine cannot
        // take, says nothing about damage.
        if (!e.Has(335544344) && !e.Has(335544972)) CallVerifier(h, dir, false, true);
    } catch (const std::exception& e) {
        ShowErrorDetail(failure, e.what(), platform::MsgType::Error);
    }
    return false;
}

bool TDM::AccDatDisConnected(const std::string& folder, bool updateInfo, [[maybe_unused]] bool dataList) {
    const std::string dir = folder.empty() ? Env().CurrentDataDir : folder;
    // On a server the record is not written anywhere (the status file is the
    // stand-alone data set's), and its reading was done when connecting: it
    // is not read again (eight round trips). Stand-alone the data set is
    // marked free again only when the mark in its status file is this
    // process's own: another holder's mark is never cleared.
    if (updateInfo && Env().ConnectMode == kStandAlone && IBDatabaseDAT.Connected()) {
        TDataInfomation info;
        TDataInfomationRec now, rec;
        if (info.ReadStatusFile(dir, now) && now.STATUS == kDataInUse && HolderOf(now) == TMarkHolder::ThisProcess &&
            info.GetDataInfoRec(rec)) {
            rec.STATUS = kDataFree;
            info.WriteIniFile(dir, "", rec);
        }
    }
    IBTransactionDATSS.Rollback();
    IBTransactionDAT.Rollback();
    IBDatabaseDAT.Disconnect();
    return true;
}

bool TDM::fnGetAccInfo(const std::function<void(const TAccInfo&)>& basicsRead) {
    try {
        OwnTransaction own(IBTransactionDAT);
        TAccInfo a;
        {
            db::Statement q(IBTransactionDAT, "SELECT * FROM ACCDEF1");
            if (!q.Fetch()) throw std::runtime_error("基本設定(ACCDEF1)のレコードが見つかりませんでした。");
            a.DataType = int(q.AsInt("DATATYPE"));
            a.CodeType = int(q.AsInt("CODETYPE"));
            a.Shougou = q.AsString("SHOUGOU");
            a.Nendo = int(q.AsInt("NENDO"));
            a.Kishu = q.AsDate("KISHU");
            a.Kimatu = q.AsDate("KIMATU");
            a.Kaisi = q.AsDate("KAISI");
            a.Sime = int(q.AsInt("SIME"));
            a.KaisiNo = int(q.AsInt("KAISINO"));
            a.TaxDefUh = int(q.AsInt("TAXDEFUH"));
            a.TaxKanni = int(q.AsInt("TAXKANNI"));
            a.TaxJigyou = int(q.AsInt("TAXJIGYOU"));
            a.SdaiHasuu1 = int(q.AsInt("SDAI_HASUU1"));
            a.Siten = int(q.AsInt("SITEN"));
            a.Bumon = int(q.AsInt("BUMON"));
            a.DataLock = int(q.AsInt("DATALOCK"));
            // Columns that came with later versions of the data set.
            auto optionalInt = [&q](std::string_view column) { return q.HasField(column) ? int(q.AsInt(column)) : 0; };
            auto optionalText = [&q](std::string_view column) {
                return q.HasField(column) ? q.AsString(column) : std::string();
            };
            a.SdaiHasuu2 = optionalInt("SDAI_HASUU2");
            a.SdaiHasuu3 = optionalInt("SDAI_HASUU3");
            a.GenkaUse = optionalInt("GENKA_USE");
            for (int i = 3; i <= 6; ++i)
                a.GenkaHword[std::size_t(i)] = optionalText("GENKA_HWORD" + std::to_string(i));
            const std::pair<std::string*, const char*> header[] = {
                {&a.Skana, "SKANA"},
                {&a.Post, "POST"},
                {&a.Add1, "ADD1"},
                {&a.Add2, "ADD2"},
                {&a.Tel, "TEL"},
                {&a.AoAdd1, "AO_ADD1"},
                {&a.AoAdd2, "AO_ADD2"},
                {&a.AoKana, "AO_KANA"},
                {&a.AoSimei, "AO_SIMEI"},
                {&a.AoGyoushu, "AO_GYOUSHU"},
                {&a.AoYago, "AO_YAGO"},
                {&a.AoKanyu, "AO_KANYU"},
                {&a.AoTel, "AO_TEL"},
                {&a.AoShokugyo1, "AO_SHOKUGYO1"},
                {&a.AoShokugyo2, "AO_SHOKUGYO2"},
                {&a.Scode2, "SCODE2"},
            };
            a.HeaderComplete = true;
            for (const auto& [field, column] : header) {
                a.HeaderComplete = a.HeaderComplete && q.HasField(column);
                *field = optionalText(column);
            }
        }
        a.DataTypeName = DataTypeName(a.DataType);
        if (a.DataTypeName.empty())
            throw std::runtime_error("このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=" +
                                     std::to_string(a.DataType) + ")");
        a.CodeTypeName = CodeTypeName(a.DataType, a.CodeType);
        const bool codeTypeKnown = a.DataType == kDataTypeIndividual ? !a.CodeTypeName.empty() : a.CodeType == kCodeTypeGeneral;
        if (!codeTypeKnown) {
            std::string text = a.DataType == kDataTypeCorporation ? "このプログラムでは、該当のデータタイプを処理することが出来ません。"
                                               : "このプログラムでは、該当のコードタイプを処理することが出来ません。";
            throw std::runtime_error(text + "(CodeType=" + std::to_string(a.CodeType) + ")");
        }
        a.FacilityManaged = a.DataType == kDataTypeMedicalCorporation && a.CodeType == kCodeTypeGeneral;
        if (basicsRead) basicsRead(a);

        // The names and codes below are read with one query each instead of
        // one per group or account (a round trip each on a server); each
        // takes the value its own query (fnGetAccTotalName, SetSystemCode)
        // would give.
        const std::vector<std::string> groups = {"5880", "5580", "5680", "5780", "5688"};
        a.TotalNames = AccTotalNames(groups);
        std::vector<std::string> fixed = {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"};
        if (a.DataType == kDataTypeCorporation) fixed.insert(fixed.end(), {"受取手形", "割引手形", "裏書手形"});
        if (a.DataType == kDataTypeIndividual) fixed.insert(fixed.end(), {"事業主貸", "事業主借", "元入金"});
        if (a.FacilityManaged) fixed.insert(fixed.end(), {"給料", "賞与", "賞与引当金繰入額", "退職給付費用", "前期繰越利益"});
        for (std::string& name : fixed) name = Sjis(name);
        a.SystemCodes = SystemCodes(fixed);

        a.FirstCell = PeriodsBeforeMonth(a.KaisiNo);
        a.LastCell = PeriodNoOfDate(a.Sime, 0, a.Kimatu, a.Kimatu, a.Kishu);

        if (a.Bumon > 0) {
            db::Statement q(IBTransactionDAT, "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE<>''");
            a.BumonCount = q.Fetch() ? int(q.AsInt("RECCNT")) : 0;
        }
        {
            db::Statement q(IBTransactionDAT,
                            "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
            if (q.Fetch()) {
                a.VerMajor = int(q.AsInt("MAJOR"));
                a.VerMinor1 = int(q.AsInt("MINOR1"));
                a.VerMinor2 = int(q.AsInt("MINOR2"));
            }
        }
        own.Commit();
        AccInfo = std::move(a);
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r", false);
    } catch (const std::exception& e) {
        ShowErrorDetail("基本情報の取得に失敗しました。\r", e.what(), platform::MsgType::Error);
    }
    if (IBTransactionDAT.InTransaction()) {
        try {
            IBTransactionDAT.Commit();
        } catch (const std::exception&) {
            IBTransactionDAT.Rollback();
        }
    }
    return false;
}

bool TDM::fnGetExistsOpeDefSisetu() {
    if (SysDef.PermissionFree == 1 || AllDataAllowed || Env().JobLevel == 9) return true;
    try {
        OwnTransaction own(IBTransactionDAT);
        db::Statement q(IBTransactionDAT,
                        "SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE) "
                        "WHERE OD.OPCODE=:OPCODE");
        q.Set("OPCODE", Env().LogonCode);
        bool found = q.Fetch();
        q.Close();
        own.Commit();
        return found;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetExistsOpeDefSisetu", "データ使用権限の問い合わせに失敗しました。", false);
    }
    return false;
}

std::string TDM::fnGetDataBaseVer() {
    std::string version = "0.0.0";
    try {
        if (IBTransactionDAT.InTransaction()) IBTransactionDAT.Commit();
        IBTransactionDAT.Start();
        db::Statement q(IBTransactionDAT, "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        if (q.Fetch())
            version = std::to_string(q.AsInt("MAJOR")) + "." + std::to_string(q.AsInt("MINOR1")) + "." +
                      std::to_string(q.AsInt("MINOR2"));
        q.Close();
        IBTransactionDAT.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。", false);
        IBTransactionDAT.Rollback();
        version = "0.0.0";
    }
    return version;
}

}  // namespace zr::dataset
