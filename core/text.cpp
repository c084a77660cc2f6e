#include "core/text.h"

#include "platform/codec.h"

namespace zr::core {
namespace {

bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

void TrimInPlace(std::string& s) {
    std::size_t begin = 0;
    while (begin < s.size() && IsTrimmable(s[begin])) ++begin;
    std::size_t end = s.size();
    while (end > begin && IsTrimmable(s[end - 1])) --end;
    s = s.substr(begin, end - begin);
}

bool StartsWithZenBlank(const std::string& s) { return s.size() >= 2 && std::string_view(s).substr(0, 2) == kZenkakuBlank; }

// The text ends in a full-width blank character: the last two bytes are one,
// and they form a character of their own rather than the second byte of the
// character before and a stray "@".
bool EndsWithZenBlank(const std::string& s) {
    if (s.size() < 2 || std::string_view(s).substr(s.size() - 2) != kZenkakuBlank) return false;
    return IsLeadByteAt(s, int(s.size()) - 1);
}

}  // namespace

bool IsLeadByte(unsigned char b) { return platform::IsSjisLeadByte(b); }

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsLeadByteAt(std::string_view text, int n) {
    if (n < 1 || std::size_t(n) > text.size()) return false;
    const std::size_t target = std::size_t(n) - 1;
    std::size_t i = 0;
    while (i < target) i += IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // Landing past the byte means it is the second byte of a character.
    return i == target && IsLeadByte(static_cast<unsigned char>(text[target]));
}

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
    if (n < 0 || n > 510) return {};
    return std::string(std::size_t(n), ' ');
}

std::string PadRightB(std::string_view text, int n) {
    if (n <= 0) return {};
    std::string out(text.substr(0, std::size_t(n)));
    out.resize(std::size_t(n), ' ');
    return SanitizeSjis(out);
}

std::string PadLeftB(std::string_view text, int n) {
    if (n <= 0) return {};
    const std::size_t width = std::size_t(n);
    if (text.size() >= width) return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string TrimZen(std::string_view text) {
    std::string s(text);
    TrimInPlace(s);
    bool removed = true;
    while (removed) {
        removed = false;
        if (StartsWithZenBlank(s)) {
            s.erase(0, 2);
            TrimInPlace(s);
            removed = true;
        }
        if (EndsWithZenBlank(s)) {
            s.erase(s.size() - 2);
            TrimInPlace(s);
            removed = true;
        }
    }
    return s;
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            if (text.substr(i, 2) != kZenkakuBlank) out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (text[i] != ' ') out.push_back(text[i]);
        ++i;
    }
    return out;
}

int SplitWithComment(std::string_view text, std::string_view separator, std::vector<std::string>& parts) {
    parts.clear();
    const std::size_t comment = text.find("//");
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    if (text.empty()) return 0;
    if (separator.empty()) {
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
    return int(parts.size()) - 1;
}

}  // namespace zr::core
