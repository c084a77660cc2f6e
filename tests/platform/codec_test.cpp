#include <gtest/gtest.h>

#include "platform/codec.h"

using zr::platform::SjisToUtf8;
using zr::platform::Utf8ToSjis;

TEST(Codec, RoundTripsCodePage932Extensions) {
    // Characters a strict Shift_JIS table loses: circled digit, wave dash as
    // the code page writes it, an IBM extension kanji, and plain kana/kanji.
    struct Case { const char* utf8; const char* sjis; };
    const Case cases[] = {
        {"①", "\x87\x40"},
        {"～", "\x81\x60"},
        {"髙", "\xFB\xFC"},
        {"ｱ", "\xB1"},
        {"所得税", "\x8F\x8A\x93\xBE\x90\xC5"},
        {"A&B", "A&B"},
    };
    for (const auto& c : cases) {
        int bad = -1;
        EXPECT_EQ(Utf8ToSjis(c.utf8, &bad), c.sjis) << c.utf8;
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(SjisToUtf8(c.sjis, &bad), c.utf8) << c.utf8;
        EXPECT_EQ(bad, 0);
    }
}

TEST(Codec, ReplacesAndCountsInvalidBytes) {
    int bad = 0;
    // A lead byte followed by a byte that cannot be a trail byte, and a lone
    // lead byte at the end.
    std::string out = SjisToUtf8(std::string("a\x83\x20" "b\x83", 5), &bad);
    EXPECT_EQ(bad, 2);
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(out.front(), 'a');
    EXPECT_NE(out.find('b'), std::string::npos);

    // A character with no code page 932 form.
    EXPECT_EQ(Utf8ToSjis("x\xF0\x9F\x98\x80y", &bad), "x?y");
    EXPECT_EQ(bad, 1);
}

TEST(Codec, BrokenUtf8LosesOnlyItsOwnBytes) {
    // A sequence cut short (a lead byte followed by ASCII, or by fewer
    // continuation bytes than it announces) is one replacement; the characters
    // after it are kept.
    struct Case { std::string utf8; std::string sjis; int bad; };
    const Case cases[] = {
        {"\xC3" "ab", "?ab", 1},
        {"\xE6\x89" "x,y", "?x,y", 1},
        {"\xF0" "abc", "?abc", 1},
        {"\xF0\x9F" "a", "?a", 1},
        {"\x80\x80" "a", "??a", 2},
        {"\xE9" "\xE6\x89\x80", "?\x8F\x8A", 1},  // 所 after the broken byte
    };
    for (const auto& c : cases) {
        int bad = -1;
        EXPECT_EQ(Utf8ToSjis(c.utf8, &bad), c.sjis) << c.utf8;
        EXPECT_EQ(bad, c.bad) << c.utf8;
    }
}
