#include "dataset/process_history.h"

#include <optional>

#include "dataset/data_module.h"
#include "dataset/db_errors.h"
#include "platform/codec.h"

namespace zr::dataset {

namespace {

struct TOpening {
    const std::string& PcName;
    const std::string& OpenTime;
};

// Ends the job's open record with the state and, when opening, inserts the
// new one; both in one transaction of the data set.
void WriteProcessHistory(int opCode, const std::string& jobName, const std::optional<TOpening>& opening) {
    if (!HasDataModule() || !DM().IBDatabaseDAT.Connected()) return;
    db::Transaction& tr = DM().IBTransactionDAT;
    try {
        db::OwnTransaction own(tr);
        db::Statement end(tr, "EXECUTE PROCEDURE OPINF_DELETE(:OPCODE,:JOBNAME,:STATE)");
        // Opening ends a record a run left open as an abnormal end.
        end.Set("OPCODE", opCode)
            .Set("JOBNAME", jobName)
            .Set("STATE", platform::Utf8ToSjis(opening ? "エラー終了" : "正常終了"));
        end.Execute();
        if (opening) {
            db::Statement ins(tr,
                              "INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME) "
                              "VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
            ins.Set("OPCODE", opCode)
                .Set("JOBNAME", jobName)
                .Set("PCNAME", opening->PcName)
                .Set("OPENTIME", opening->OpenTime);
            ins.Execute();
        }
        own.Commit();
    } catch (const db::FbError& e) {
        ReportDbError(e, "TBSDI.PutProcRirekiInfo", "処理履歴の書き込みに失敗しました。");
        throw;
    }
}

}  // namespace

void OpenProcessHistory(int opCode, const std::string& jobName, const std::string& pcName,
                        const std::string& openTime) {
    WriteProcessHistory(opCode, jobName, TOpening{pcName, openTime});
}

void CloseProcessHistory(int opCode, const std::string& jobName) { WriteProcessHistory(opCode, jobName, std::nullopt); }

}  // namespace zr::dataset
