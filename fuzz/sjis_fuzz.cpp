// The Shift_JIS routines: conversion both ways, byte-width fitting, trimming
// and splitting. None reads past the end of its text, none leaves half a
// double-byte character where the text had whole ones, and the conversions
// keep what they can convert and count what they cannot.
//
// Input: one byte for a width (-8 ... 247) and one for a delimiter, then the text.

#include "core/moji_bunkatu.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/codec.h"

using zr::fuzz::Check;
using zr::fuzz::WellFormedSjis;

namespace {

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The single-byte ASCII characters of Shift_JIS text (second bytes skipped)
// other than "?", the replacement of the conversion.
std::string AsciiOfSjis(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (zr::platform::IsSjisLeadByte(c)) ++i;
        else if (c < 0x80 && c != '?') out.push_back(char(c));
    }
    return out;
}

std::string AsciiBytes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80 && c != '?') out.push_back(c);
    return out;
}

void CheckConversions(std::string_view text) {
    // Shift_JIS to UTF-8: always valid UTF-8; what converted without a
    // replacement converts back and forth to the same characters.
    int bad = -1;
    const std::string utf8 = zr::platform::SjisToUtf8(text, &bad);
    Check(bad >= 0 && size_t(bad) <= text.size(), "the count of invalid bytes is out of range");
    Check(ValidUtf8(utf8), "SjisToUtf8 gave invalid UTF-8");
    if (bad == 0) {
        int back = -1;
        const std::string sjis = zr::platform::Utf8ToSjis(utf8, &back);
        Check(back == 0, "a converted character has no way back", text);
        Check(WellFormedSjis(sjis), "Utf8ToSjis gave broken Shift_JIS");
        Check(zr::platform::SjisToUtf8(sjis) == utf8, "a round trip changed the text", text);
    }
    // UTF-8 to Shift_JIS: always whole characters, and no ASCII character of
    // the input is lost with an invalid sequence before it.
    int badUtf8 = -1;
    const std::string sjis = zr::platform::Utf8ToSjis(text, &badUtf8);
    Check(badUtf8 >= 0 && size_t(badUtf8) <= text.size(), "the count of invalid sequences is out of range");
    Check(WellFormedSjis(sjis), "Utf8ToSjis gave broken Shift_JIS", text);
    // (Some non-ASCII characters become ASCII bytes, "¥" a backslash: the
    // input's ASCII must only be found among the output's, in order.)
    const std::string have = AsciiOfSjis(sjis);
    size_t at = 0;
    for (char c : AsciiBytes(text)) {
        at = have.find(c, at);
        Check(at != std::string::npos, "Utf8ToSjis lost an ASCII character", text);
        ++at;
    }
    Check(ValidUtf8(text) || badUtf8 > 0, "invalid UTF-8 was not counted", text);
}

void CheckWidths(std::string_view text, int width) {
    const bool whole = WellFormedSjis(text);
    const std::string clean = zr::core::SanitizeSjis(text);
    Check(clean.size() == text.size(), "SanitizeSjis changed the length");
    Check(WellFormedSjis(clean), "SanitizeSjis left a broken character", text);
    if (whole) Check(clean == text, "SanitizeSjis changed whole text", text);

    const std::string right = zr::core::PadRightB(text, width);
    Check(right.size() == size_t(width > 0 ? width : 0), "PadRightB has the wrong width");
    Check(WellFormedSjis(right), "PadRightB left a broken character", text);
    const std::string left = zr::core::PadLeftB(text, width);
    Check(left.size() == size_t(width > 0 ? width : 0), "PadLeftB has the wrong width");

    // A lead byte at n by a scan from the start agrees with IsLeadByteAt.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool lead = zr::platform::IsSjisLeadByte(static_cast<unsigned char>(text[i]));
        Check(zr::core::IsLeadByteAt(text, int(i) + 1) == lead, "IsLeadByteAt disagrees with a scan");
        if (lead) ++i;
    }
    Check(!zr::core::IsLeadByteAt(text, 0) && !zr::core::IsLeadByteAt(text, int(text.size()) + 1),
          "IsLeadByteAt outside the text");

    const std::string trimmed = zr::core::TrimZen(text);
    Check(text.find(trimmed) != std::string_view::npos, "TrimZen is not a part of the text");
    const std::string noBlanks = zr::core::RemoveBlanks(text);
    Check(noBlanks.size() <= text.size(), "RemoveBlanks grew the text");
    if (whole) {
        Check(WellFormedSjis(trimmed), "TrimZen cut a character", text);
        Check(WellFormedSjis(noBlanks), "RemoveBlanks cut a character", text);
    }
}

void CheckSplitting(std::string_view text, int width, char delimiter) {
    const bool whole = WellFormedSjis(text);
    zr::core::TMojiBunkatu m;
    m.SplitFixed(text, width);
    std::string joined;
    for (const auto& piece : m.Items()) {
        joined += piece;
        if (width >= 1 && !text.empty()) {
            Check(!piece.empty(), "SplitFixed gave an empty piece", text);
            Check(piece.size() <= size_t(width < 2 ? 2 : width), "SplitFixed gave a piece too wide", text);
        }
        if (whole) Check(WellFormedSjis(piece), "SplitFixed cut a character", text);
    }
    Check(joined == text, "the pieces of SplitFixed are not the text", text);

    m.SetDelimiter(delimiter);
    m.Split(text);
    Check(m.Count() >= 1, "Split gave no item");
    for (const auto& item : m.Items()) {
        Check(item.size() <= text.size(), "an item is longer than the text");
        if (whole) Check(WellFormedSjis(item), "Split cut a character", text);
    }
    Check(m.Item(-1).empty() && m.Item(m.Count()).empty(), "Item outside the items");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = int(data[0]) - 8;
    // An ASCII delimiter other than the blanks that end an item anyway.
    char delimiter = char(data[1] & 0x7F);
    if (static_cast<unsigned char>(delimiter) <= ' ' || delimiter == '"') delimiter = ',';
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    CheckConversions(text);
    CheckWidths(text, width);
    CheckSplitting(text, width, delimiter);
    return 0;
}
