/*
 * Checks how a dotted version text becomes one integer, two decimal digits for each part after the
 * first, and how VersionAtLeast compares an installed version with a required one, where an empty
 * or unreadable installed version never counts as new enough.
 */
#include "export/version.h"

#include <gtest/gtest.h>

namespace zr::exporter {
namespace {

TEST(VersionNumber, TwoDigitsPerPart) {
    struct Case { const char* text; int number; };
    // Parts past the third are ignored and an unreadable part counts as 0 ("9.x.1" and "9..1" both
    // give 90001), while a second part of 100 spills into the first part's digits, so "1.100.0"
    // gives 110000.
    const Case cases[] = {
        {"9.0.0", 90000},   {"9", 90000},       {"9.1", 90100},    {"10.2.3", 100203},
        {"9.0.0.7", 90000}, {"9.x.1", 90001},   {"a.b.c", 0},      {"", 0},
        {"9..1", 90001},    {"-1.0.0", 0},      {" 9.0.0", 0},     {"1.100.0", 110000},
        {"99999.9.9", 999990909}, {"999999.0.0", 0},  // the formatted text no longer fits
    };
    for (const Case& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(VersionAtLeast, InstalledMustBeKnownAndNotOlder) {
    EXPECT_TRUE(VersionAtLeast("9.0.0", "9.0.0"));
    EXPECT_TRUE(VersionAtLeast("9.1.2", "9.0.0"));
    EXPECT_TRUE(VersionAtLeast("10", "9.0.0"));
    EXPECT_FALSE(VersionAtLeast("8.99.99", "9.0.0"));
    EXPECT_FALSE(VersionAtLeast("", ""));            // nothing installed
    EXPECT_FALSE(VersionAtLeast("unknown", "0"));
    EXPECT_EQ(VersionParts("9.1"), (std::array<int, 3>{9, 1, 0}));
}

}  // namespace
}  // namespace zr::exporter
