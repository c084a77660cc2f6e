#pragma once

#include <string>
#include <string_view>

namespace zr::platform {

// Converts between the Shift_JIS text of the databases and files (Windows code
// page 932, so circled digits, NEC and IBM extensions and "～" survive) and the
// UTF-8 a person reads.
//
// Bytes that are not valid Shift_JIS each become U+FFFD; the number of such
// replacements is stored in *invalid when given. Characters with no code page
// 932 form become "?" and are counted the same way.
std::string SjisToUtf8(std::string_view sjis, int* invalid = nullptr);
std::string Utf8ToSjis(std::string_view utf8, int* invalid = nullptr);

// Shorthand for literals of the source (UTF-8) that land in Shift_JIS data.
inline std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

}  // namespace zr::platform
