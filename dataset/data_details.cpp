#include "dataset/data_details.h"

#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "startup/startup_env.h"

namespace zr::dataset {

namespace {

constexpr int kListNameBytes = 40;

}  // namespace

std::string StoredListName(const std::string& name) {
    return core::TrimZen(core::PadRightB(name, kListNameBytes));
}

TDataDetails ReadDataDetails(int mode, const std::string& folder) {
    TDataDetails d;
    TDataInfomation info;
    info.PlaceKind = mode;
    // A status file left in a folder whose database is gone describes no
    // data set.
    std::error_code ec;
    if (mode == startup::kStandAlone && !std::filesystem::is_regular_file(TDataInfomation::DatabaseFile(folder), ec))
        return d;
    if (!info.ReadStatus(folder, d.Rec)) return d;
    d.Read = true;
    if (mode != startup::kStandAlone) {
        // The data set was opened for the record unless an operator's lock
        // answered first or it could not be opened.
        d.CountsRead = d.Rec.STATUS == kDataFree || d.Rec.STATUS == kDataInUse;
        return d;
    }
    // The status file's facts are those of the last time the data set was
    // opened; a free one is opened now for the present counts. The state is
    // the status file's either way.
    if (d.Rec.STATUS != kDataFree) return d;
    TDataInfomationRec now;
    if (!info.OpenAndGetDataInfoRec(folder, now)) return d;
    now.STATUS = d.Rec.STATUS;
    now.OPCODE = d.Rec.OPCODE;
    now.OPERATOR = d.Rec.OPERATOR;
    now.SHARE_STATUS = d.Rec.SHARE_STATUS;
    now.SHARE_OPCODE = d.Rec.SHARE_OPCODE;
    now.SHARE_OPERATOR = d.Rec.SHARE_OPERATOR;
    now.HOLDER_HOST = d.Rec.HOLDER_HOST;
    now.HOLDER_PID = d.Rec.HOLDER_PID;
    now.HOLDER_START = d.Rec.HOLDER_START;
    d.Rec = now;
    d.CountsRead = true;
    return d;
}

bool StoreListNameAndUpdateLock(int mode, const std::string& folder, const std::string& name, int updateLock) {
    TDataInfomation info;
    info.PlaceKind = mode;
    TDataInfomationRec rec;
    rec.DATALISTNAME = StoredListName(name);
    rec.UPDATE_LOCK = updateLock;
    if (!info.UpdateDataInfomation({}, folder, rec)) return false;
    if (mode != startup::kStandAlone) return true;
    return info.WriteIniValue(folder, TDataInfomation::kInfoSection, false, rec.DATALISTNAME, "DATALISTNAME") &&
           info.WriteIniValue(folder, TDataInfomation::kStatusSection, false, std::to_string(updateLock),
                              "UPDATE_LOCK");
}

bool ClearDataState(int mode, const std::string& folder) {
    if (mode != startup::kStandAlone) return true;
    TDataInfomation info;
    return info.SetDataStatus(folder, kDataFree);
}

}  // namespace zr::dataset
