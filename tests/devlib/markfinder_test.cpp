// The mark finder against the plain reading of its promise: after each byte, the mark is
// complete exactly when the bytes so far end with it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "devlib/markfinder.h"

namespace {

bool endsWith(const std::string& bytes, const std::string& mark) {
    return bytes.size() >= mark.size() && bytes.compare(bytes.size() - mark.size(), mark.size(), mark) == 0;
}

// Feeds the line byte by byte and checks every answer against the bytes so far.
void expectFollows(const std::string& mark, const std::string& line) {
    MarkFinder finder(mark);
    for (size_t i = 0; i < line.size(); ++i)
        ASSERT_EQ(finder.take(static_cast<unsigned char>(line[i])), endsWith(line.substr(0, i + 1), mark))
            << "mark \"" << mark << "\", byte " << i << " of \"" << line << "\"";
}

TEST(MarkFinder, TellsTheMarkAtItsLastByteHoweverTheBytesBeforeItBegin) {
    struct Case {
        const char* mark;
        const char* line;
    };
    const Case cases[] = {
        {"S9030000FC", "S9030S9030000FC"},
        {"S9030000FC", "S9030000FS9030000FCxS9030000FC"},
        {"AAB", "AAAB"},
        {"ababac", "abababac"},
        {"aabaaab", "aabaabaaab"},
        {"aa", "aaaa"},  // marks that overlap are each told
        {"CMD", "noise CMD tail"},
    };
    for (const Case& c : cases) expectFollows(c.mark, c.line);
}

TEST(MarkFinder, AnyByteValueIsAByteOfTheMark) {
    const std::string mark("\x00\xFF\x00", 3);
    expectFollows(mark, std::string("\x00\xFF\xFF\x00\xFF\x00\xFF\x00", 8));
}

TEST(MarkFinder, AnEmptyMarkIsCompleteAtEveryByte) {
    expectFollows("", "xyz");
}

TEST(MarkFinder, FollowsEveryLineOfFewLettersAsTheReferenceDoes) {
    // Few letters make marks that overlap themselves and lines full of their broken starts.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::uniform_int_distribution<int> markLength(1, 8);
        std::uniform_int_distribution<int> letter(0, round % 2 ? 1 : 2);
        std::string mark;
        for (int n = markLength(random); n > 0; --n) mark += static_cast<char>('a' + letter(random));
        std::string line;
        for (int n = 0; n < 60; ++n) line += static_cast<char>('a' + letter(random));
        expectFollows(mark, line);
    }
}

}  // namespace
