#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::core {

using TMojiArray = std::vector<std::string>;

// Splits a line of Shift_JIS text into items: at a delimiter with double
// quotes grouping (Split), or into pieces of a fixed byte width that never cut
// a double-byte character (SplitFixed).
class TMojiBunkatu {
public:
    TMojiBunkatu() = default;

    // Empties the items (Count 0).
    void Clear();

    // Splits the text at Delimiter with the rules of comma text:
    // - blanks and control characters around items are skipped, and outside
    //   quotes a blank ends an item just as the delimiter does ("a b" gives
    //   two items);
    // - an item that starts with '"' runs to the closing quote, "" inside it
    //   stands for one quote, and delimiters and blanks inside are kept;
    // - adjacent delimiters give an empty item, and so does a delimiter that
    //   is the text's last byte;
    // - a delimiter byte inside a double-byte character does not count.
    // An empty result becomes one empty item (Count 1).
    // Not called by the programs, which use SplitFixed; kept for the dialogs still to come.
    void Split(std::string_view text);

    // Cuts the text into pieces of width bytes from the start; a piece whose
    // last byte would be the first byte of a double-byte character is one
    // byte shorter, and the next piece starts at that character. An empty
    // text gives one empty item. A width below 1 gives the whole text as one
    // item; with width 1 a double-byte character forms a piece of its own.
    void SplitFixed(std::string_view text, int width);

    // The item at index, or "" outside 0 ... Count - 1.
    std::string Item(int index) const;
    int Count() const { return int(items_.size()); }
    const TMojiArray& Items() const { return items_; }

    // Not called by the programs; kept as a shared routine for the dialogs still to come.
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }

private:
    char delimiter_ = ',';
    TMojiArray items_;
};

}  // namespace zr::core
