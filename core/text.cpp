/*
 * Byte-level helpers for Shift_JIS text: lead-byte tests, repair of broken characters, padding,
 * trimming, blank removal and splitting a line with its "//" comment dropped. Character boundaries
 * are found by walking from the first byte, stepping two bytes over a lead byte and one otherwise;
 * IsLeadByteAt, SanitizeSjis, RemoveBlanks and TrimZen's end test all rely on that walk. Both Trim
 * overloads return views into the caller's text, so that text must outlive the result; the other
 * routines return new strings.
 */
#include "core/text.h"

#include "platform/codec.h"

namespace zr::core {
namespace {

// The cast to unsigned keeps lead bytes (0x81 and up) from turning negative and being counted as
// blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool StartsWithZenBlank(std::string_view s) { return s.size() >= 2 && s.substr(0, 2) == kZenkakuBlank; }

// The text ends in a full-width blank character: the last two bytes are one,
// and they form a character of their own rather than the second byte of the
// character before and a stray "@".
bool EndsWithZenBlank(std::string_view s) {
    // Example: "\x81\x81\x40" ends in "\x81\x40", but the walk steps from index 0 straight to
    // index 2, so index 1 is a second byte and the test is false.
    if (s.size() < 2 || s.substr(s.size() - 2) != kZenkakuBlank) return false;
    return IsLeadByteAt(s, int(s.size()) - 1);
}

}  // namespace

bool IsLeadByte(unsigned char b) { return platform::IsSjisLeadByte(b); }

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsLeadByteAt(std::string_view text, int n) {
    // n is 1-based, so valid positions run from 1 to the text size.
    if (n < 1 || std::size_t(n) > text.size()) return false;
    const std::size_t target = std::size_t(n) - 1;
    std::size_t i = 0;
    while (i < target) i += IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // Landing past the byte means it is the second byte of a character.
    return i == target && IsLeadByte(static_cast<unsigned char>(text[target]));
}

// A valid pair is skipped whole, so its second byte, even one in the lead range, is never
// re-examined as a first byte.
std::string SanitizeSjis(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    while (i < out.size()) {
        if (!IsLeadByte(static_cast<unsigned char>(out[i]))) {
            ++i;
            continue;
        }
        if (i + 1 == out.size()) {
            out[i] = ' ';
            break;
        }
        if (!IsTrailByte(static_cast<unsigned char>(out[i + 1]))) {
            out[i] = ' ';
            out[i + 1] = ' ';
        }
        i += 2;
    }
    return out;
}

std::string Spaces(int n) {
    // A negative n is caught here before the cast to size_t.
    if (n < 0 || n > 510) return {};
    return std::string(std::size_t(n), ' ');
}

std::string PadRightB(std::string_view text, int n) {
    if (n <= 0) return {};
    // substr stops at the text's end and resize pads with blanks; for "ab\x82\xA0" with n 3 the
    // copy is "ab\x82", and sanitising turns the cut lead byte into a blank: "ab ".
    std::string out(text.substr(0, std::size_t(n)));
    out.resize(std::size_t(n), ' ');
    return SanitizeSjis(out);
}

std::string PadLeftB(std::string_view text, int n) {
    if (n <= 0) return {};
    const std::size_t width = std::size_t(n);
    // A longer text keeps only its last n bytes, so the left end may start inside a character.
    if (text.size() >= width) return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
    const std::size_t begin = text.find_first_not_of(blanks);
    // When every byte is a blank this is an empty view at the text's end, still inside the text.
    if (begin == std::string_view::npos) return text.substr(text.size());
    // find_last_not_of cannot be npos here because begin already found a non-blank byte.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string TrimZen(std::string_view text) {
    std::string_view s = Trim(text);
    // Example: "\x81\x40 a\x81\x40" loses the leading full-width blank, trims to "a\x81\x40", then
    // loses the trailing one because the walk lands on it, giving "a".
    bool removed = true;
    while (removed) {
        removed = false;
        if (StartsWithZenBlank(s)) {
            s = Trim(s.substr(2));
            removed = true;
        }
        if (EndsWithZenBlank(s)) {
            s = Trim(s.substr(0, s.size() - 2));
            removed = true;
        }
    }
    return std::string(s);
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte that is the last byte has no partner; it falls through and is kept as a
        // single byte.
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            if (text.substr(i, 2) != kZenkakuBlank) out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        // Only the half-width blank 0x20 is removed; tabs and other control bytes stay.
        if (text[i] != ' ') out.push_back(text[i]);
        ++i;
    }
    return out;
}

int SplitWithComment(std::string_view text, std::string_view separator, std::vector<std::string>& parts) {
    parts.clear();
    // The first "//" counts wherever it stands, even inside a quoted value.
    const std::size_t comment = text.find("//");
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    if (text.empty()) return 0;
    if (separator.empty()) {
        // One piece and no separators, so 0 is returned with parts non-empty, unlike the
        // empty-text case.
        parts.emplace_back(text);
        return 0;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.emplace_back(text.substr(start));
    // Example: "a,,b//x" with "," keeps "a,,b", fills parts with "a", "" and "b", and returns 2.
    return int(parts.size()) - 1;
}

}  // namespace zr::core
