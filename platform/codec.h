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

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

// Whether the byte starts a double-byte Shift_JIS character (0x81-0x9F,
// 0xE0-0xFC); the byte after it belongs to the same character.
constexpr bool IsSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Changes the case of ASCII letters only; double-byte characters stay whole
// even when their second byte looks like a letter.
std::string SjisAsciiLower(std::string_view sjis);
std::string SjisAsciiUpper(std::string_view sjis);

// Shorthand for literals of the source (UTF-8) that land in Shift_JIS data.
inline std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

}  // namespace zr::platform
