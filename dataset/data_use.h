#pragma once

#include <string>

#include "dataset/data_info.h"

namespace zr::dataset {

// The rule every program of this system keeps before it works on a
// stand-alone data set: the status file's in-use mark (STATUS 2) says who
// holds the data set, and only the holder lets it go. A program whose
// process ended without letting it go (the database engine crashed inside
// it, or it was killed) leaves its mark behind; the next start on this
// computer recognises it by the process the mark names and clears it.

// Who holds the in-use mark, as the status file names the holder.
enum class TMarkHolder {
    ThisProcess,
    EndedHere,      // a process of this computer that has ended: the mark is stale
    RunningHere,    // a process of this computer that still runs
    OtherComputer,  // a process of another computer (a data folder shared over the network)
    Unnamed,        // no process named: another program of the family, or an older one
};
TMarkHolder HolderOf(const TDataInfomationRec& rec);

// Names this process (computer, process id, start time) as the holder.
void SetHolderToThisProcess(TDataInfomationRec& rec);

// Whether this process may put its own in-use mark on the data set: it is
// free, or marked by this process or by a process of this computer that has
// ended.
bool MayMarkInUse(const TDataInfomationRec& rec);

// The holder's operator code as shown: it is stored as the operator code +
// the group id x 10000.
int HolderOperatorCode(const TDataInfomationRec& rec);

// When rec (read from the folder's status file) is an in-use mark of a
// process of this computer that has ended, marks the data set free, tells
// the person (naming the data set's folder and name, and advising its
// verification, since the engine may have ended in the middle of a write)
// and gives true with rec's status free. False, and nothing done, for any
// other mark, and when the status file cannot be written.
bool ClearStaleInUseMark(const std::string& folder, TDataInfomationRec& rec);

// What the status file of a stand-alone data set says before the data set
// is used, a stale in-use mark cleared on the way. Not usable while a holder
// has it: in use by another process (of this computer or another, or one
// not named), locked by an operator, or an operation on it in progress
// (saving, restoring, copying, ...). Usable when free, when there is no
// status file yet (the connection writes one), when the mark is this
// process's own, and when it is marked damaged (a verdict that holds nobody;
// the mark stays, and the connection meets the damage itself).
struct TDataSetUse {
    bool Usable = true;
    int Status = kDataFree;
    TDataInfomationRec Rec;
};
TDataSetUse CheckDataSetUse(const std::string& folder);

// Why a data set in a blocking state is refused, as a person reads it
// (UTF-8, "\r" between lines): the state, and for an in-use mark who holds
// it, then the data set's folder, the holder's operator code and name.
std::string BlockedDataSetText(const std::string& folder, int status, const TDataInfomationRec& rec);

}  // namespace zr::dataset
