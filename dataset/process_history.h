#pragma once

#include <string>

#include "db/firebird.h"

namespace zr::dataset {

// The process history of the data set ("OPINF"): which operator has which
// job open on which computer. A job's record is ended by the procedure
// "OPINF_DELETE", which keeps the ending state. Text is Shift_JIS.
//
// Both do nothing without a connected data set; a database error is reported
// as "TBSDI.PutProcRirekiInfo" and thrown on (db::FbError), the work of the
// call rolled back.

// Opens the job's record: a record a run left open is first ended as
// "エラー終了", then the new record is inserted with the computer's name and
// the opening time ("YYYY-MM-DD hh:mm:ss").
void OpenProcessHistory(int opCode, const std::string& jobName, const std::string& pcName, const std::string& openTime);

// Ends the job's record as "正常終了".
void CloseProcessHistory(int opCode, const std::string& jobName);

}  // namespace zr::dataset
