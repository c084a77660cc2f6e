#pragma once

#include <string>

namespace zr::platform {

// A system error number as a person reads it in a message of this program:
// Japanese, with the number for what has no wording of its own
// ("システムエラー(errno 71)").
std::string SystemErrorText(int error);

}  // namespace zr::platform
