#include "core/moji_bunkatu.h"

#include "core/text.h"

namespace zr::core {
namespace {

constexpr char kQuote = '"';

bool IsBlankOrControl(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 1 && b <= ' ';
}

// The position after the character at i: a double-byte character is one step.
std::size_t NextChar(std::string_view s, std::size_t i) {
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? i + 2 : i + 1;
}

// Reads a quoted item starting at the quote at pos and leaves pos after its
// closing quote. "" inside stands for one quote. Without a closing quote the
// item runs to the end of the text less its last character: the closing quote
// is taken to be that character, as comma text has always read such a line
// (a double-byte character goes whole, never leaving half of it behind).
std::string ExtractQuoted(std::string_view s, std::size_t& pos) {
    const std::size_t begin = ++pos;
    std::size_t q = s.find(kQuote, begin);
    while (q != std::string_view::npos) {
        ++q;
        if (q >= s.size() || s[q] != kQuote) break;
        ++q;
        q = s.find(kQuote, q);
    }
    std::size_t end;  // the end of the item's body
    if (q == std::string_view::npos) {
        pos = s.size();
        end = begin;
        for (std::size_t i = begin; i < s.size(); i = NextChar(s, i)) end = i;
    } else {
        pos = q;
        end = q - 1;
    }
    if (end <= begin) return {};
    const std::string_view body = s.substr(begin, end - begin);
    std::string item;
    item.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        item.push_back(body[i]);
        if (body[i] == kQuote && i + 1 < body.size() && body[i + 1] == kQuote) ++i;
    }
    return item;
}

}  // namespace

void TMojiBunkatu::Clear() { items_.clear(); }

void TMojiBunkatu::Split(std::string_view text) {
    Clear();
    // The line ends at a NUL byte, as a C string would.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    const std::string_view s = text;
    std::size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i])) ++i;
    while (i < s.size()) {
        if (s[i] == kQuote) {
            items_.push_back(ExtractQuoted(s, i));
        } else {
            const std::size_t begin = i;
            while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ' && s[i] != delimiter_) i = NextChar(s, i);
            items_.emplace_back(s.substr(begin, i - begin));
        }
        while (i < s.size() && IsBlankOrControl(s[i])) ++i;
        if (i < s.size() && s[i] == delimiter_) {
            // A delimiter that ends the line leaves an empty last item.
            if (i + 1 == s.size()) items_.emplace_back();
            do {
                ++i;
            } while (i < s.size() && IsBlankOrControl(s[i]));
        }
    }
    if (items_.empty()) items_.emplace_back();
}

void TMojiBunkatu::SplitFixed(std::string_view text, int width) {
    Clear();
    if (text.empty()) {
        items_.emplace_back();
        return;
    }
    if (width < 1) {
        items_.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = std::size_t(width);
        if (start + length > text.size()) {
            length = text.size() - start;
        } else if (IsLeadByteAt(text, int(start + length))) {
            // The piece would end on the first byte of a character: leave the
            // whole character to the next piece (or, at width 1, take it here).
            length = length > 1 ? length - 1 : 2;
        }
        items_.emplace_back(text.substr(start, length));
        start += length;
    }
}

std::string TMojiBunkatu::Item(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_[std::size_t(index)];
}

}  // namespace zr::core
