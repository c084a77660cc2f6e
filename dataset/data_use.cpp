/*
 * Decides who holds a data set's in-use mark in its status file and whether the current process
 * may use or take it. HolderOf compares the stored host, process id and process start with this
 * computer and process, and every other function builds on that verdict. CheckDataSetUse reads the
 * status file and clears a mark left by a process that ended on this computer, warning the user.
 * It then maps the status to Usable. BlockedDataSetText builds the message shown for a data set
 * that cannot be used.
 */
#include "dataset/data_use.h"

#include "dataset/data_list.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace zr::dataset {

namespace {

platform::TProcessStamp HolderProcess(const TDataInfomationRec& rec) {
    return {rec.HOLDER_PID, rec.HOLDER_START};
}

// A heading and its value on the next line, as the data choice shows them
// below its message; the value is Shift_JIS, the line UTF-8.
std::string Line(const char* heading, const std::string& sjisValue) {
    // For example, heading "データ名" and value X give "【データ名】", a line break, then a full-width space
    // before X and a closing "\r".
    return std::string("【") + heading + "】\r　" + platform::SjisToUtf8(sjisValue) + "\r";
}

}  // namespace

TMarkHolder HolderOf(const TDataInfomationRec& rec) {
    // A mark with no process id or no host counts as Unnamed, without any process check.
    if (rec.HOLDER_PID == 0 || rec.HOLDER_HOST.empty()) return TMarkHolder::Unnamed;
    if (rec.HOLDER_HOST != platform::HostName()) return TMarkHolder::OtherComputer;
    const platform::TProcessStamp own = platform::OwnProcess();
    // A zero start time on either side counts as a match, so a mark without a stamp but with this
    // pid counts as this process.
    if (rec.HOLDER_PID == own.Pid && (rec.HOLDER_START == own.Start || rec.HOLDER_START == 0 || own.Start == 0))
        return TMarkHolder::ThisProcess;
    return platform::ProcessEnded(HolderProcess(rec)) ? TMarkHolder::EndedHere : TMarkHolder::RunningHere;
}

void SetHolderToThisProcess(TDataInfomationRec& rec) {
    const platform::TProcessStamp own = platform::OwnProcess();
    rec.HOLDER_HOST = platform::HostName();
    rec.HOLDER_PID = own.Pid;
    rec.HOLDER_START = own.Start;
}

bool MayMarkInUse(const TDataInfomationRec& rec) {
    // Free may always be marked; damaged, locked or unopenable sets may not, and an in-use set may
    // be marked only when its holder is this process or one that has ended here.
    if (rec.STATUS == kDataFree) return true;
    if (rec.STATUS != kDataInUse) return false;
    const TMarkHolder holder = HolderOf(rec);
    return holder == TMarkHolder::ThisProcess || holder == TMarkHolder::EndedHere;
}

int HolderOperatorCode(const TDataInfomationRec& rec) {
    const int groupBase = startup::Env().GroupId * 10000;
    // With GroupId 3 the base is 30000, so OPCODE 30012 gives 12; with GroupId 0 or below, OPCODE
    // is returned unchanged.
    return groupBase > 0 ? rec.OPCODE % groupBase : rec.OPCODE;
}

bool ClearStaleInUseMark(const std::string& folder, TDataInfomationRec& rec) {
    if (rec.STATUS != kDataInUse || HolderOf(rec) != TMarkHolder::EndedHere) return false;
    TDataInfomation info;
    // Read again just before: a process that marked the data set since then
    // keeps its mark.
    TDataInfomationRec now;
    // The mark is cleared only when the fresh read still shows in use with the same host, pid and
    // start.
    if (!info.ReadStatusFile(folder, now) || now.STATUS != kDataInUse || now.HOLDER_HOST != rec.HOLDER_HOST ||
        now.HOLDER_PID != rec.HOLDER_PID || now.HOLDER_START != rec.HOLDER_START)
        return false;
    // If the write fails, nothing is shown and rec keeps its old values.
    if (!info.SetDataStatus(folder, kDataFree)) return false;
    const std::string name = now.DATALISTNAME.empty() ? now.SHOUGOU : now.DATALISTNAME;
    std::string text = "前回このデータを使用していたプログラム(プロセスID " + std::to_string(now.HOLDER_PID) +
                       ")が、データを使用中のまま異常終了していました。\rデータの使用中の状態をクリアしました。\r" +
                       Line("データフォルダ", folder) + Line("データ名", name) +
                       "データが破損している恐れがありますので、データの検証を行って下さい。";
    text += startup::Headless() ? "\r(zeltor-rendo-export --verify で検証できます)"
                                : "\r(データ選択の「情報」で検証できます)";
    platform::ShowMessage(platform::MsgType::Warning, text);
    // rec is made to match the freed file, taking the fresh read as its base and emptying the
    // holder and operator fields.
    rec = now;
    rec.STATUS = kDataFree;
    rec.OPCODE = 0;
    rec.OPERATOR.clear();
    rec.HOLDER_HOST.clear();
    rec.HOLDER_PID = 0;
    rec.HOLDER_START = 0;
    return true;
}

TDataSetUse CheckDataSetUse(const std::string& folder) {
    TDataSetUse use;
    TDataInfomation info;
    // When the status file cannot be read, the default-constructed result is returned.
    if (!info.ReadStatusFile(folder, use.Rec)) return use;
    ClearStaleInUseMark(folder, use.Rec);
    // Read after the clearing, so a mark from an ended holder shows up here as free.
    use.Status = use.Rec.STATUS;
    switch (use.Status) {
        case kDataInUse: use.Usable = HolderOf(use.Rec) == TMarkHolder::ThisProcess; break;
        // The verifier's verdict and a failed opening hold nobody: the
        // connection meets the damage itself, and the mark stays.
        case kDataCannotOpen:
        case kDataFree:
        case kDataDamaged: use.Usable = true; break;
        // Locked by an operator, or an operation on it in progress.
        default: use.Usable = false; break;
    }
    return use;
}

std::string BlockedDataSetText(const std::string& folder, int status, const TDataInfomationRec& rec) {
    std::string text = "このデータは、" + TDataSentakuListCtl::DataStatusText(status) + "のため処理が行えません。\r";
    if (status == kDataInUse) {
        switch (HolderOf(rec)) {
            case TMarkHolder::OtherComputer:
                text += "別のコンピュータ(" + platform::SjisToUtf8(rec.HOLDER_HOST) + ")で使用されています。\r";
                break;
            case TMarkHolder::RunningHere:
            case TMarkHolder::ThisProcess:
                text += "このコンピュータのプログラム(プロセスID " + std::to_string(rec.HOLDER_PID) + ")が使用しています。\r";
                break;
            case TMarkHolder::EndedHere:
            case TMarkHolder::Unnamed:
                text += startup::Headless()
                            ? "使用中のプログラムを終了してから、もう一度実行して下さい。\r"
                              "前回、異常終了した場合はデータ選択の「情報」でデータの状態をクリアして下さい。\r"
                            : "前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。\r";
                break;
        }
    }
    text += Line("データフォルダ", folder) + Line("オペレータ", std::to_string(HolderOperatorCode(rec))) +
            Line("オペレータ名", rec.OPERATOR);
    // Line always ends with "\r", so the last line break is dropped.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace zr::dataset
