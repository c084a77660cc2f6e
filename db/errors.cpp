// FbError: the codes, SQL code and message of a status vector.

#include <algorithm>
#include <string>
#include <vector>

#include "db/detail.h"

namespace zr::db {

// Looks for the code at any position in Codes, not only the first.
bool FbError::Has(std::int64_t code) const { return std::find(Codes.begin(), Codes.end(), code) != Codes.end(); }

// Each of the five named codes is checked against every code of the error; one match is enough.
bool ConcurrentWrite(const FbError& e) {
    constexpr std::int64_t kLockConflict = 335544345, kDeadlock = 335544336, kUniqueKey = 335544665,
                           kNoDuplicates = 335544349, kConcurrentTransaction = 335544878;
    for (std::int64_t code : {kLockConflict, kDeadlock, kUniqueKey, kNoDuplicates, kConcurrentTransaction})
        if (e.Has(code)) return true;
    return false;
}

namespace detail {

namespace {

// Walks the vector's tag and value pairs up to isc_arg_end and keeps the value after each
// isc_arg_gds tag. An isc_arg_cstring entry holds a length and a pointer, so it skips two slots;
// other tags skip one. A null vector gives no codes.
std::vector<std::int64_t> CodesOf(const intptr_t* v) {
    std::vector<std::int64_t> codes;
    while (v && *v != isc_arg_end) {
        intptr_t tag = *v++;
        if (tag == isc_arg_gds) codes.push_back(*v);
        v += tag == isc_arg_cstring ? 2 : 1;
    }
    return codes;
}

}  // namespace

// Each fb_interpret call advances p and yields one message line, and the lines are joined with
// newlines.
FbError ErrorOf(const intptr_t* vector) {
    std::vector<std::int64_t> codes = CodesOf(vector);
    int sqlCode = static_cast<int>(isc_sqlcode(vector));
    std::string message;
    char line[1024];
    const ISC_STATUS* p = vector;
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    if (message.empty()) message = "Firebird error";
    return FbError(std::move(codes), sqlCode, message);
}

}  // namespace detail

}  // namespace zr::db
