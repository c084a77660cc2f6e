#pragma once

#include <string>

#include "dataset/data_info.h"

namespace zr::dataset {

// What the data details show about one data set of the data list: its use
// state and holder, and its facts. Text is Shift_JIS.
struct TDataDetails {
    bool Read = false;  // false: the folder holds no data set (stand-alone: no database file)
    TDataInfomationRec Rec;
    // The journal entry count and the facility and department counts were
    // read from the data set's database just now. A stand-alone data set that
    // is not free is not opened (its holder has it, or it is damaged), and a
    // server data set locked by an operator is known only from the data list:
    // their counts are not known.
    bool CountsRead = false;
};

// Reads the details of the data set in the folder (connection mode 0
// stand-alone, 1 and 2 client/server). Stand-alone the state and holder come
// from the status file, and a free data set is opened for its facts; on a
// server the system database and the data set give both.
TDataDetails ReadDataDetails(int mode, const std::string& folder);

// Stores the list name (cut to 40 bytes and trimmed of blanks) and the update
// lock in the data set's database and, stand-alone, in its status file
// ("DATAINFO"/"DATALISTNAME", "DATASTS"/"UPDATE_LOCK"). False after a reported
// failure, or when the status file cannot be written.
bool StoreListNameAndUpdateLock(int mode, const std::string& folder, const std::string& name, int updateLock);

// Marks a stand-alone data set free again, its holder removed: the person's
// answer to a mark a crashed program left behind. A server data set's state
// lives in the data list (its lock) and is left to the caller. False when the
// status file cannot be written.
bool ClearDataState(int mode, const std::string& folder);

// The list name as it is stored: at most 40 bytes, no double-byte character
// split, half- and full-width blanks trimmed.
std::string StoredListName(const std::string& name);

}  // namespace zr::dataset
