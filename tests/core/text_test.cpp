/*
 * Tests the Shift_JIS-aware byte helpers of core/text together with QuickSortKeys from
 * core/sorting. The cases pair single-byte and double-byte characters so that each helper is seen
 * respecting character boundaries: byte classification and scanning, sanitizing of broken pairs,
 * fixed-width padding, trimming with different blank sets, blank removal and comment-aware
 * splitting. The sort tests check unsigned byte order, inclusive sub-ranges, and that every row
 * number survives the sort, using a seeded random comparison against std::sort.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "core/sorting.h"

namespace zr::core {
namespace {

// Shift_JIS bytes used below: "ア" 83 41, "イ" 83 43, "＝" 81 81 (its second
// byte lies in the first-byte range), full-width blank 81 40.
const std::string kA = "\x83\x41";
const std::string kI = "\x83\x43";
const std::string kEq = "\x81\x81";
const std::string kZen = "\x81\x40";

// Each range is probed at both of its ends and just outside them. Lead bytes cover 0x81-0x9F and
// 0xE0-0xFC; trail bytes cover 0x40-0xFC apart from 0x7F.
TEST(SjisBytes, LeadAndTrailRanges) {
    for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(b))) << b;
    for (int b : {0x00, 0x41, 0x80, 0xA0, 0xDF, 0xFD, 0xFF}) EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b))) << b;
    for (int b : {0x40, 0x7E, 0x80, 0xFC}) EXPECT_TRUE(IsTrailByte(static_cast<unsigned char>(b))) << b;
    for (int b : {0x3F, 0x7F, 0xFD, 0x20}) EXPECT_FALSE(IsTrailByte(static_cast<unsigned char>(b))) << b;
}

// Positions are 1-based. 0x81 can be either a lead byte or a second byte, so the answer depends on
// scanning from the start: byte 2 is the second half of the first "＝", and byte 3 starts the next
// one. Positions 0 and 8 lie outside the seven bytes and give false.
TEST(SjisBytes, LeadByteAtScansFromTheStart) {
    const std::string text = kEq + kEq + "a" + kA;  // 81 81 81 81 61 83 41
    const bool expected[] = {true, false, true, false, false, true, false};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(IsLeadByteAt(text, n), expected[n - 1]) << n;
    EXPECT_FALSE(IsLeadByteAt(text, 0));
    EXPECT_FALSE(IsLeadByteAt(text, 8));
}

// A broken pair has its lead byte, and the byte after it, replaced by blanks. The length never
// changes, so fixed-width layouts keep their columns.
TEST(SanitizeSjis, BlanksBrokenCharactersOnly) {
    EXPECT_EQ(SanitizeSjis(kA + kI), kA + kI);
    EXPECT_EQ(SanitizeSjis("ab" + kA.substr(0, 1)), "ab ");       // cut at the end
    EXPECT_EQ(SanitizeSjis("\x83 x" + kI), "  x" + kI);            // invalid second byte
    EXPECT_EQ(SanitizeSjis(kEq + "\x83\x7F"), kEq + "  ");          // 0x7F is never a second byte
    EXPECT_EQ(SanitizeSjis(""), "");
}

// Widths are in bytes. At width 3 the second character would be cut in half, so its lone lead byte
// becomes a blank instead. Widths beyond the 510 that Spaces allows are still padded in full.
TEST(FixedWidth, PadRightCutsToBytesAndBlanksAHalfCharacter) {
    EXPECT_EQ(PadRightB(kA + kI, 3), kA + " ");
    EXPECT_EQ(PadRightB(kA + kI, 4), kA + kI);
    EXPECT_EQ(PadRightB("ab", 5), "ab   ");
    EXPECT_EQ(PadRightB("abc", 0), "");
    EXPECT_EQ(PadRightB(std::string(600, 'x'), 1024).size(), 1024u);
}

// Only the rightmost bytes are kept. A leading half character is left as it is: width 3 over "アイ"
// keeps the second byte 41 of "ア".
TEST(FixedWidth, PadLeftKeepsTheLastBytesUnsanitised) {
    EXPECT_EQ(PadLeftB("abc", 5), "  abc");
    EXPECT_EQ(PadLeftB("abcdef", 3), "def");
    EXPECT_EQ(PadLeftB(kA + kI, 3), "\x41" + kI);
    EXPECT_EQ(PadLeftB("abc", 0), "");
}

// Counts outside 0 to 510 give an empty string rather than being clamped.
TEST(FixedWidth, SpacesUpTo510) {
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(510), std::string(510, ' '));
    EXPECT_EQ(Spaces(511), "");
    EXPECT_EQ(Spaces(-1), "");
}

// Trimming is byte-wise against the set of blanks. The full-width blank 81 40 has no byte at or
// below 0x20, so it survives, and a second byte 0x40 is never taken for a blank. The "s" literals
// are needed to keep the embedded NUL bytes in the input.
TEST(Trim, RemovesTheBlanksOfItsSetAtBothEnds) {
    using namespace std::string_literals;
    const std::string kSmallA = "\x83\x40";  // "ァ": second byte 0x40, the first above the blanks
    struct Case {
        std::string in;
        std::optional<std::string_view> blanks;  // none: Trim's own set, 0x00-0x20
        std::string out;
    };
    const Case cases[] = {
        {"  abc  ", {}, "abc"},
        {"a b", {}, "a b"},
        {"\t\r\n\v\fabc\x01\x1F ", {}, "abc"},
        {"\0 abc \0"s, {}, "abc"},
        {"x\x7F", {}, "x\x7F"},  // DEL is above the blank
        {"", {}, ""},
        {" \t\r\n ", {}, ""},
        // Full-width blanks stay, and no double-byte character is split.
        {kZen + "abc" + kZen, {}, kZen + "abc" + kZen},
        {" " + kZen + " ", {}, kZen},
        {"\t" + kSmallA + kA + " ", {}, kSmallA + kA},
        {kEq + "\x40 ", {}, kEq + "\x40"},
        // The sets of the callers that trim less.
        {" \t12\r\n", kAsciiSpaces, "12"},
        {"\x01 12 \x1F", kAsciiSpaces, "\x01 12 \x1F"},
        {"\0 12 "s, kBlanksExceptNul, "\0 12"s},
        {"\x01\t12\x1F ", kBlanksExceptNul, "12"},
        {" \t\r\nx\v", " \t\r\n", "x\v"},
        {"\t a \t", " ", "\t a \t"},
        {kSmallA + "  ", " ", kSmallA},
        {"   ", " ", ""},
        {"", " ", ""},
    };
    for (const auto& c : cases) {
        // An empty optional selects the one-argument overload with its built-in set.
        const std::string_view got = c.blanks ? Trim(c.in, *c.blanks) : Trim(c.in);
        EXPECT_EQ(got, c.out) << "[" << c.in << "]";
    }
    // A view into the text, not a copy.
    const std::string text = "  abc ";
    // Comparing data pointers shows that the result points into the caller's string, so the text
    // must outlive the view.
    EXPECT_EQ(Trim(text).data(), text.data() + 2);
    EXPECT_EQ(Trim(text, " ").data(), text.data() + 2);
}

// A full-width blank is stripped only where it starts on a character boundary. "＝@" ends in the
// bytes 81 40, but its 81 is the second byte of "＝".
TEST(TrimZen, RemovesHalfAndFullWidthBlanksAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {kZen + "abc" + kZen, "abc"},
        {" \t" + kZen + " " + kZen + "abc " + kZen + "\r\n", "abc"},
        {"a" + kZen + "b", "a" + kZen + "b"},
        {kZen + kZen, ""},
        {kA + kZen, kA},
        // "＝" followed by "@": the last two bytes are not a full-width blank.
        {kEq + "\x40", kEq + "\x40"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimZen(in), out) << in;
}

// Blanks are removed anywhere in the text, not only at the ends, and this walks whole characters
// so that no pair is split.
TEST(RemoveBlanks, RemovesBlanksCharacterByCharacter) {
    EXPECT_EQ(RemoveBlanks(" a b" + kZen + "c " + kZen), "abc");
    EXPECT_EQ(RemoveBlanks(kA + " " + kI), kA + kI);
    // "＝@" holds the bytes 81 40 across a character boundary.
    EXPECT_EQ(RemoveBlanks(kEq + "\x40"), kEq + "\x40");
}

// The return value is the number of separators found before "//", so a non-empty text yields one
// more part than the count. Parts are not trimmed, and text with nothing before the comment gives
// 0 with no parts.
TEST(SplitWithComment, CutsAtSeparatorsBeforeTheComment) {
    struct Case {
        std::string text;
        int count;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,b//c", 1, {"a", "b"}},
        {"a,,b", 2, {"a", "", "b"}},
        {"a,", 1, {"a", ""}},
        {"abc", 0, {"abc"}},
        {"", 0, {}},
        {"//only a comment", 0, {}},
        {" , ", 1, {" ", " "}},
    };
    for (const Case& c : cases) {
        // The stale entry proves that the vector's contents are replaced rather than appended to.
        std::vector<std::string> parts = {"left over"};
        EXPECT_EQ(SplitWithComment(c.text, ",", parts), c.count) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    std::vector<std::string> parts;
    // Separators may be longer than one character.
    EXPECT_EQ(SplitWithComment("x=1;;y=2", ";;", parts), 1);
    EXPECT_EQ(parts, (std::vector<std::string>{"x=1", "y=2"}));
}

std::vector<std::string> KeysOf(const TQSORT& keys) {
    std::vector<std::string> out;
    for (const TQSortEntry& e : keys) out.push_back(e.key);
    return out;
}

// Keys are compared as unsigned bytes, so ASCII digits sort before 0x83 and 0xDF. Each key carries
// its row. The order among equal keys is not fixed, so "1100" may come from row 1 or row 6.
TEST(QuickSortKeys, SortsByUnsignedBytesAndCarriesRows) {
    const std::string filler = "\xDF";
    TQSORT keys = {{filler, 0}, {"1100", 1}, {"\x83\x41", 2}, {"0100", 3}, {filler, 4}, {"1100 01", 5}, {"1100", 6}};
    // Both bounds are inclusive, so the last index is size - 1.
    QuickSortKeys(keys, 0, int(keys.size()) - 1);
    EXPECT_EQ(KeysOf(keys), (std::vector<std::string>{"0100", "1100", "1100", "1100 01", "\x83\x41", filler, filler}));
    for (const TQSortEntry& e : keys) {
        if (e.key == "0100") {
            EXPECT_EQ(e.row, 3);
        } else if (e.key == "1100") {
            EXPECT_TRUE(e.row == 1 || e.row == 6);
        } else if (e.key == "\x83\x41") {
            EXPECT_EQ(e.row, 2);
        }
    }
}

// Only the entries from index lo to index hi, inclusive, move. A one-entry range or lo > hi
// changes nothing.
TEST(QuickSortKeys, SortsOnlyTheGivenRange) {
    TQSORT keys = {{"z", 0}, {"c", 1}, {"a", 2}, {"b", 3}, {"0", 4}};
    QuickSortKeys(keys, 1, 3);
    EXPECT_EQ(KeysOf(keys), (std::vector<std::string>{"z", "a", "b", "c", "0"}));
    QuickSortKeys(keys, 3, 3);
    QuickSortKeys(keys, 4, 2);
    EXPECT_EQ(KeysOf(keys), (std::vector<std::string>{"z", "a", "b", "c", "0"}));
}

TEST(QuickSortKeys, AgreesWithAReferenceSortOnManyKeys) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        TQSORT keys;
        // Each round has between 1 and 700 keys of 0 to 3 bytes drawn from six bytes, so empty and
        // duplicate keys are frequent.
        const int n = 1 + int(rng() % 700);
        for (int i = 0; i < n; ++i) {
            std::string key;
            const int len = int(rng() % 4);
            for (int k = 0; k < len; ++k) key.push_back(char("0159\x81\xDF"[rng() % 6]));
            keys.push_back({key, i});
        }
        TQSORT reference = keys;
        QuickSortKeys(keys, 0, n - 1);
        // The casts to unsigned char matter because plain char may be signed, which would put the
        // high bytes first.
        std::sort(reference.begin(), reference.end(), [](const TQSortEntry& a, const TQSortEntry& b) {
            return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                                [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
        });
        ASSERT_EQ(KeysOf(keys), KeysOf(reference)) << "round " << round;
        std::vector<int> rows;
        for (const TQSortEntry& e : keys) rows.push_back(e.row);
        // Once sorted, the rows must run exactly from 0 to n-1, which shows that no entry was lost
        // or duplicated.
        std::sort(rows.begin(), rows.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(rows[std::size_t(i)], i);
    }
}

}  // namespace
}  // namespace zr::core
