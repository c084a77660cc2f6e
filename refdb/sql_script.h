#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/firebird.h"

namespace zr::refdb {

// Splits an isql-style script into statements: ";" ends a statement unless
// "SET TERM" chose another terminator (around procedure bodies); terminators
// inside quotes and comments do not count. "COMMIT" comes back as the
// statement "COMMIT". Blank statements and "SET TERM" lines are dropped.
std::vector<std::string> SplitSqlScript(std::string_view script);

// Runs a UTF-8 script on the attachment inside the given transaction,
// converting it to Shift_JIS first; "COMMIT" commits and starts the
// transaction again. Throws db::FbError naming the failing statement.
void RunSqlScript(db::Transaction& tr, std::string_view utf8Script);

}  // namespace zr::refdb
