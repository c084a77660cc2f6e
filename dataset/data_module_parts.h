#pragma once
// What the source files of the data module share among themselves; nothing
// outside them uses it.

#include <string>

#include "db/firebird.h"

namespace zr::dataset::data_module_detail {

// ASCII letters of Shift_JIS text in upper case.
std::string Upper(std::string s);

// A database of the data module with the start-up environment's database
// user and password, in the SJIS_0208 character set.
db::ConnectParams Params(const std::string& database);

}  // namespace zr::dataset::data_module_detail
