/*
 * Checks how a filter string is split into named entries with patterns, and how file names are
 * then matched against the entry chosen by `selected`, down to the wildcard rules themselves.
 */
#include <gtest/gtest.h>

#include "ui/FileFilter.h"

TEST(FileFilterTest, ParsesNamePatternPairsUpToTheDoubleBar) {
    // The double bar ends the list, so the entry after it is dropped and three remain. A semicolon
    // separates patterns, and the space after it is not kept.
    auto f = ui::FileFilter::parse("Firmware Files (*.vtf)|*.vtf|Images|*.bmp; *.PNG|All|*.*||ignored|*.x|");
    ASSERT_EQ(f.entries.size(), 3u);
    EXPECT_EQ(f.entries[0].name, "Firmware Files (*.vtf)");
    EXPECT_EQ(f.entries[1].patterns, (std::vector<std::string>{"*.bmp", "*.PNG"}));
    EXPECT_TRUE(ui::FileFilter::parse("").entries.empty());
    // A name without a pattern makes no entry.
    EXPECT_TRUE(ui::FileFilter::parse("Name only").entries.empty());
}

TEST(FileFilterTest, MatchesTheSelectedEntryIgnoringCase) {
    auto f = ui::FileFilter::parse("Firmware|*.vtf|Images|*.bmp;*.png||");
    struct Case {
        int selected;
        const char* name;
        bool matches;
    };
    for (Case c : {Case{0, "chip.vtf", true}, Case{0, "CHIP.VTF", true}, Case{0, "chip.vtf.bak", false},
                   Case{0, "chip.bmp", false}, Case{1, "shot.PNG", true}, Case{1, "shot.bmp", true},
                   Case{1, "shot.jpg", false}}) {
        f.selected = c.selected;
        EXPECT_EQ(f.matches(c.name), c.matches) << c.selected << " " << c.name;
    }
}

TEST(FileFilterTest, WildcardsFollowThePlatformRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" also matches a name without a dot, "*" matches the empty name, and "?" needs exactly
    // one character.
    for (Case c : {Case{"*.*", "README", true}, Case{"*", "", true}, Case{"a?c", "abc", true},
                   Case{"a?c", "ac", false}, Case{"*log*.txt", "Data_eLog_1.TXT", true},
                   Case{"*.txt", "a.txt.gz", false}}) {
        EXPECT_EQ(ui::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}
