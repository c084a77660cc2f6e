#include "platform/codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace zr::platform {
namespace {

// One conversion with an explicit policy for bad input: the offending unit is
// replaced and counted, never silently dropped.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    int* invalid) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert between CP932 and UTF-8");
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    int bad = 0;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end): skip one unit.
        ++bad;
        out.append(replacement);
        size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            // A whole character without a code page 932 form, or the start of
            // a broken sequence: its continuation bytes (10xxxxxx) go with it,
            // the next byte of any other kind starts the next character.
            unsigned char c = static_cast<unsigned char>(*src);
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            while (skip < length && skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    if (invalid) *invalid = bad;
    return out;
}

}  // namespace

namespace {

template <char From, char To>
std::string ChangeAsciiCase(std::string_view sjis) {
    std::string out(sjis);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsSjisLeadByte(c)) ++i;
        else if (c >= From && c <= From + 25) out[i] = char(c - From + To);
    }
    return out;
}

}  // namespace

std::string SjisAsciiLower(std::string_view sjis) { return ChangeAsciiCase<'A', 'a'>(sjis); }
std::string SjisAsciiUpper(std::string_view sjis) { return ChangeAsciiCase<'a', 'A'>(sjis); }

bool IsUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        unsigned min = 0;
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000;
        else return false;
        if (i + length > bytes.size()) return false;
        unsigned code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = code << 6 | (t & 0x3F);
        }
        if (length > 1 && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) return false;
        i += length;
    }
    return true;
}

std::string SjisToUtf8(std::string_view sjis, int* invalid) {
    return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD", invalid);
}

std::string Utf8ToSjis(std::string_view utf8, int* invalid) {
    return Convert("CP932", "UTF-8", utf8, "?", invalid);
}

}  // namespace zr::platform
