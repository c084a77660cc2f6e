#pragma once

#include <string_view>

#include "dataset/db_errors.h"
#include "db/firebird.h"

namespace zr::dataset {

// Runs body in the transaction, starting and committing it only when none was
// open; a transaction started here is rolled back when body fails. A database
// error is reported with where and message (UTF-8) and gives false.
template <class Body>
bool InReportedTransaction(db::Transaction& tr, std::string_view where, std::string_view message, Body&& body) {
    try {
        db::OwnTransaction own(tr);
        body();
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, where, message);
    }
    return false;
}

}  // namespace zr::dataset
