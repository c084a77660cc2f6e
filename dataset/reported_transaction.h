#pragma once

#include <string_view>

#include "dataset/data_module.h"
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

// The same in the system transaction: body(tr) runs on the system database,
// and nothing runs (false) when it is not connected.
template <class Body>
bool InReportedSystemTransaction(std::string_view where, std::string_view message, Body&& body) {
    if (!HasDataModule() || !DM().IBDatabaseDEF.Connected()) return false;
    db::Transaction& tr = DM().IBTransactionDEF;
    return InReportedTransaction(tr, where, message, [&] { body(tr); });
}

}  // namespace zr::dataset
