#include "core/moji_bunkatu.h"

#include <gtest/gtest.h>

namespace zr::core {
namespace {

std::vector<std::string> ItemsOf(const TMojiBunkatu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.Count(); ++i) out.push_back(m.Item(i));
    return out;
}

using Items = std::vector<std::string>;

TEST(MojiBunkatuSplit, CommaTextRules) {
    const std::pair<std::string, Items> cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"", {""}},
        {"   ", {""}},
        {" a , b ", {"a", "b"}},
        {"a b,c", {"a", "b", "c"}},             // a blank ends an unquoted item
        {"\"a b\",\"c,d\"", {"a b", "c,d"}},    // quotes keep blanks and commas
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\",x", {"", "x"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},                      // a comma at the very end adds an empty item
        {"a, ", {"a"}},                         // ... but not when blanks follow it
        {",", {"", ""}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"\"abc", {"ab"}},                      // unclosed quote: the last character is taken as its end
        {"\"a\x89\x89", {"a"}},                 // ... the whole of a double-byte one (演), not its second byte
        {"\"\x89\x89", {""}},
        {"x,\"\x83\x41\x83\x41" "b", {"x", "\x83\x41\x83\x41"}},
        {"a\tb\x01,c", {"a", "b", "c"}},
        {std::string("a,b\0,c", 6), {"a", "b"}},
    };
    TMojiBunkatu m;
    for (const auto& [text, items] : cases) {
        m.Split(text);
        EXPECT_EQ(ItemsOf(m), items) << text;
    }
}

TEST(MojiBunkatuSplit, OtherDelimiterSkipsSecondBytesOfDoubleByteCharacters) {
    TMojiBunkatu m;
    EXPECT_EQ(m.Delimiter(), ',');
    m.SetDelimiter('|');
    // "ポ" is 83 7C: its second byte is "|".
    m.Split("\x83\x7C|x y|\"p|q\"|");
    EXPECT_EQ(ItemsOf(m), (Items{"\x83\x7C", "x", "y", "p|q", ""}));
    m.SetDelimiter('\\');
    // "ソ" is 83 5C: its second byte is "\".
    m.Split("\x83\x5C\\a");
    EXPECT_EQ(ItemsOf(m), (Items{"\x83\x5C", "a"}));
}

TEST(MojiBunkatuSplit, ItemOutsideTheRangeIsEmptyAndClearEmpties) {
    TMojiBunkatu m;
    m.Split("a,b");
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Item(-1), "");
    EXPECT_EQ(m.Item(2), "");
    m.Split("c");  // a new split replaces the old items
    EXPECT_EQ(ItemsOf(m), (Items{"c"}));
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Item(0), "");
}

TEST(MojiBunkatuSplitFixed, NeverCutsADoubleByteCharacter) {
    const std::string a = "\x83\x41", i = "\x83\x43", eq = "\x81\x81";
    struct Case {
        std::string text;
        int width;
        Items pieces;
    };
    const Case cases[] = {
        // Byte 22 starts "ア": the first piece stops at 21 bytes.
        {std::string(21, 'x') + a + i + "b", 22, {std::string(21, 'x'), a + i + "b"}},
        // Byte 22 is the second byte of "＝" (81 81), not a first byte.
        {std::string(20, 'x') + eq + "yz", 22, {std::string(20, 'x') + eq, "yz"}},
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"abcdef", 3, {"abc", "def"}},
        {a + a + a, 3, {a, a, a}},
        {"", 22, {""}},
        {"a" + a + "b", 1, {"a", a, "b"}},
        {"abc", 0, {"abc"}},
    };
    TMojiBunkatu m;
    for (const Case& c : cases) {
        m.SplitFixed(c.text, c.width);
        EXPECT_EQ(ItemsOf(m), c.pieces) << c.text << " / " << c.width;
    }
}

}  // namespace
}  // namespace zr::core
