#pragma once

#include <filesystem>

#include "db/firebird.h"

namespace zr::test {

// The connection to a database file on the embedded engine as its owner, as
// the reference-database tests open the files they have just created.
inline db::ConnectParams Embedded(const std::filesystem::path& file) {
    db::ConnectParams p;
    p.Database = file.string();
    p.User = "SYSDBA";
    return p;
}

}  // namespace zr::test
