/*
 * Writes small text files into a temporary directory and reads named sections from them into a
 * plain record, checking which lines count, how values are converted and where reading stops. Key
 * tables tie a name to the byte offset of a record field, with one list for each value type. The
 * record is preset before a read, so a skipped line shows as an unchanged field. The open file is
 * state inside the reader, not a handle the caller holds: a successful cfgfileOpen has to come
 * before cfgfileReadSection, and the fixture closes the file after each test.
 */
#include "devlib/cfgfile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

struct Record {
    uint8_t byteValue;
    uint16_t wordValue;
    int32_t number;
    int32_t other;
    float single;
    double real;
    char text[8];
};

// The entry with offset -1 and a null name ends the list. The table stores bare pointers without a
// length, so a list lacking this entry would be searched past its end.
const CfgKey kByteKeys[] = {{offsetof(Record, byteValue), "byteValue", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kWordKeys[] = {{offsetof(Record, wordValue), "wordValue", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kIntKeys[] = {{offsetof(Record, number), "number", 1, 0},
                           {offsetof(Record, other), "other", 1, 0},
                           {-1, nullptr, 0, 0}};
const CfgKey kFloatKeys[] = {{offsetof(Record, single), "single", 1, 0}, {-1, nullptr, 0, 0}};
const CfgKey kDoubleKeys[] = {{offsetof(Record, real), "real", 1, 0}, {-1, nullptr, 0, 0}};
// For text the last number is the size of the field in bytes, terminator included, and it limits
// the copy. The numeric lists leave it 0.
const CfgKey kTextKeys[] = {{offsetof(Record, text), "text", 1, sizeof(Record::text)}, {-1, nullptr, 0, 0}};

// The index of a slot decides how a value is read and stored: 0 byte, 1 16-bit, 2 32-bit, 6 float,
// 7 double, 9 text. The braces leave the other slots null.
CfgKeyTable allTypes() {
    CfgKeyTable t{};
    t.lists[0] = kByteKeys;
    t.lists[1] = kWordKeys;
    t.lists[2] = kIntKeys;
    t.lists[6] = kFloatKeys;
    t.lists[7] = kDoubleKeys;
    t.lists[9] = kTextKeys;
    return t;
}

// -7 marks the two integers as untouched; the remaining fields start at zero, so an unread text
// compares equal to "".
Record preset() {
    Record r{};
    r.number = -7;
    r.other = -7;
    return r;
}

class CfgfileTest : public ::testing::Test {
  protected:
    // TearDown runs before the fixture's members are destroyed, so the file is closed before its
    // directory object goes.
    void TearDown() override { cfgfileClose(); }

    // Reads section S of a file holding text into a preset record; returns the read's result.
    int readSection(const std::string& text, Record* r, const char* section = "S") {
        *r = preset();
        if (!cfgfileOpen(dir.write("t.cfg", text).c_str())) return -1;
        CfgKeyTable table = allTypes();
        return cfgfileReadSection(section, &table, r);
    }

    tbtest::TempDir dir;
};

// Blanks are skipped only between # and the name. A trailing blank, another case, a longer name or
// an indented # each make the section unknown, and then the record stays as it was.
TEST_F(CfgfileTest, SectionLineMatchesNameAfterBlanksExactly) {
    struct Case {
        const char* line;
        int found;
    } cases[] = {
        {"#S", 1}, {"# S", 1}, {"#\t S", 1}, {"#S ", 0}, {"#s", 0}, {" #S", 0}, {"#SS", 0},
    };
    for (const auto& c : cases) {
        Record r;
        EXPECT_EQ(readSection(std::string(c.line) + "\nnumber = 5\n", &r), c.found) << c.line;
        EXPECT_EQ(r.number, c.found ? 5 : -7) << c.line;
    }
}

// The prefix sets the base: 0x2 is hexadecimal, 010 is octal and gives 8, and 09 is skipped
// because 9 is no octal digit. The number must end at a blank or the line end. 4294967298 is 2^32
// + 2 and keeps its low 32 bits, 2. A skipped line does not fail the section, which still returns
// 1.
TEST_F(CfgfileTest, IntegerValuesAcceptedOrSkipped) {
    struct Case {
        const char* line;
        int32_t expected;  // -7: the line was skipped
    } cases[] = {
        {"number = 2", 2},          {"number=2", 2},     {"  number\t=\t2", 2}, {"number = 0x2", 2},
        {"number = 0X1f", 31},      {"number = 010", 8}, {"number = -3", -3},   {"number = 2 volts", 2},
        {"number = 2\tvolts", 2},   {"number = 2x", -7}, {"number = x2", -7},   {"number = 09", -7},
        {"number =", -7},           {"number = ", -7},   {"number 2", -7},      {"number = '2'", -7},
        {"number = 4294967298", 2}, {"/number = 4", -7}, {"unknown = 4", -7},   {"number = \"2\"", -7},
    };
    for (const auto& c : cases) {
        Record r;
        ASSERT_EQ(readSection(std::string("#S\n") + c.line + "\n", &r), 1) << c.line;
        EXPECT_EQ(r.number, c.expected) << c.line;
    }
}

TEST_F(CfgfileTest, EachTypeStoresItsWidthAtItsOffset) {
    Record r;
    ASSERT_EQ(readSection("#S\n"
                          "byteValue = 0x1ff\n"
                          "wordValue = 70000\n"
                          "single = 1.5\n"
                          "real = -2.25e1\n"
                          "text = \"abc d\"\n",
                          &r),
              1);
    EXPECT_EQ(r.byteValue, 0xFF);
    // 70000 - 65536 = 4464 is what fits in 16 bits.
    EXPECT_EQ(r.wordValue, 70000 & 0xFFFF);
    EXPECT_FLOAT_EQ(r.single, 1.5f);
    EXPECT_DOUBLE_EQ(r.real, -22.5);
    EXPECT_STREQ(r.text, "abc d");
    // number follows wordValue in the record, so a store wider than two bytes would spill into it
    // and show here.
    EXPECT_EQ(r.number, -7);
}

TEST_F(CfgfileTest, ByteTakesQuotedCharacter) {
    struct Case {
        const char* line;
        int expected;  // 0x55: skipped
    } cases[] = {{"byteValue = 'A'", 'A'},
                 {"byteValue = 'A' x", 'A'},
                 {"byteValue = 'AB'", 0x55},
                 {"byteValue = ''", 0x55},
                 {"byteValue = 'A", 0x55}};
    for (const auto& c : cases) {
        Record r;
        r = preset();
        // This marker is why the test does not use readSection, which would preset the record
        // again and wipe it.
        r.byteValue = 0x55;
        ASSERT_TRUE(cfgfileOpen(dir.write("t.cfg", std::string("#S\n") + c.line + "\n").c_str()));
        CfgKeyTable table = allTypes();
        ASSERT_EQ(cfgfileReadSection("S", &table, &r), 1);
        EXPECT_EQ(r.byteValue, c.expected) << c.line;
    }
}

TEST_F(CfgfileTest, TextIsCutToItsFieldAndNeedsClosingQuote) {
    Record r;
    ASSERT_EQ(readSection("#S\ntext = \"0123456789abc\"\n", &r), 1);
    EXPECT_STREQ(r.text, "0123456");  // 8-byte field: 7 characters and the terminator
    ASSERT_EQ(readSection("#S\ntext = \"open\n", &r), 1);
    // readSection has cleared the text left by the read before, so "" means that nothing was
    // stored.
    EXPECT_STREQ(r.text, "");
    ASSERT_EQ(readSection("#S\ntext = \"a\"b\n", &r), 1);
    EXPECT_STREQ(r.text, "");
}

TEST_F(CfgfileTest, FloatAndDoubleNeedABlankOrNothingAfterThem) {
    Record r;
    ASSERT_EQ(readSection("#S\nsingle = 1.5f\nreal = 3 m\n", &r), 1);
    EXPECT_EQ(r.single, 0.0f);
    EXPECT_DOUBLE_EQ(r.real, 3.0);
}

TEST_F(CfgfileTest, SectionEndsAtNextSectionStarOrCaret) {
    for (const char* end : {"#T", "*", "^"}) {
        Record r;
        ASSERT_EQ(readSection(std::string("#S\nnumber = 1\n") + end + "\nother = 2\n", &r), 1) << end;
        EXPECT_EQ(r.number, 1);
        EXPECT_EQ(r.other, -7) << end;
    }
}

// A star line stops the search as well as the reading, so sections after it cannot be reached.
TEST_F(CfgfileTest, StarLineEndsTheSearchForASection) {
    Record r;
    EXPECT_EQ(readSection("#A\n*\n#S\nnumber = 1\n", &r), 0);
    EXPECT_EQ(r.number, -7);
}

TEST_F(CfgfileTest, LastValidLineOfARepeatedKeyWins) {
    Record r;
    ASSERT_EQ(readSection("#S\nnumber = 1\nnumber = 3\nnumber = bad\n", &r), 1);
    EXPECT_EQ(r.number, 3);
}

TEST_F(CfgfileTest, CommentsBlankLinesAndLineEndKinds) {
    Record r;
    std::string text = "# S\r\n// note\r\n\r\n   / indented note\r\nnumber = 4\r\nother = 6";
    // Appended by itself because a C string literal would end at the zero byte. That byte has to
    // end the line as a line feed does.
    text += '\0';
    text += "wordValue = 9";
    ASSERT_EQ(readSection(text, &r), 1);
    EXPECT_EQ(r.number, 4);
    EXPECT_EQ(r.other, 6);
    EXPECT_EQ(r.wordValue, 9);
}

TEST_F(CfgfileTest, LastLineWithoutLineEndIsRead) {
    Record r;
    ASSERT_EQ(readSection("#S\nnumber = 1\nother = 2", &r), 1);
    EXPECT_EQ(r.other, 2);
    ASSERT_EQ(readSection("#S", &r), 1);
}

TEST_F(CfgfileTest, OverlongLineIsCutAfter199AndTheRestIsANewLine) {
    // 250 characters: a text line of exactly 199, one dropped character, then 50 that make a line
    // of their own.
    std::string first = "text = \"" + std::string(190, 'x') + "\"";
    ASSERT_EQ(first.size(), 199u);
    std::string rest = "number = 5" + std::string(40, ' ');
    // The Z is the character that gets dropped. If it were kept, the second line's key would be
    // Znumber and the value 5 would be lost.
    std::string line = first + "Z" + rest;
    ASSERT_EQ(line.size(), 250u);

    CfgKey longText[] = {{0, "text", 1, 200}, {-1, nullptr, 0, 0}};
    CfgKey numberOnly[] = {{200, "number", 1, 0}, {-1, nullptr, 0, 0}};
    CfgKeyTable table{};
    table.lists[2] = numberOnly;
    table.lists[9] = longText;
    char record[204] = {};
    ASSERT_TRUE(cfgfileOpen(dir.write("t.cfg", "#S\n" + line + "\n").c_str()));
    ASSERT_EQ(cfgfileReadSection("S", &table, record), 1);
    EXPECT_EQ(std::string(record), std::string(190, 'x'));
    int32_t number;
    // Copied out byte by byte, since a char array need not be aligned for an int32_t.
    std::memcpy(&number, record + 200, 4);
    EXPECT_EQ(number, 5);
}

// Lists are searched in slot order and the first match ends the search. 0x1234 is cut to its low
// byte, 0x34, and the 32-bit field of the same name is not written as well.
TEST_F(CfgfileTest, FirstListNamingTheKeyDecidesItsType) {
    // The same name in the byte list and the 32-bit list: the byte entry wins.
    CfgKey asByte[] = {{offsetof(Record, byteValue), "number", 1, 0}, {-1, nullptr, 0, 0}};
    CfgKeyTable table = allTypes();
    table.lists[0] = asByte;
    Record r = preset();
    ASSERT_TRUE(cfgfileOpen(dir.write("t.cfg", "#S\nnumber = 0x1234\n").c_str()));
    ASSERT_EQ(cfgfileReadSection("S", &table, &r), 1);
    EXPECT_EQ(r.byteValue, 0x34);
    EXPECT_EQ(r.number, -7);
}

TEST_F(CfgfileTest, TableWithOneKeySkipsTheOthers) {
    CfgKey onlyOther[] = {{offsetof(Record, other), "other", 1, 0}, {-1, nullptr, 0, 0}};
    CfgKeyTable table{};
    table.lists[2] = onlyOther;
    Record r = preset();
    ASSERT_TRUE(cfgfileOpen(dir.write("t.cfg", "#S\nnumber = 1\nother = 2\nzzz = 3\n").c_str()));
    EXPECT_EQ(cfgfileReadSection("S", &table, &r), 1);
    EXPECT_EQ(r.number, -7);
    EXPECT_EQ(r.other, 2);
}

// 150 characters plus the value stay below the 199 of a line, so it is the key's own length that
// gets the line skipped.
TEST_F(CfgfileTest, OverlongKeyIsSkipped) {
    Record r;
    ASSERT_EQ(readSection("#S\n" + std::string(150, 'k') + " = 1\nnumber = 2\n", &r), 1);
    EXPECT_EQ(r.number, 2);
}

TEST_F(CfgfileTest, NoFileMeansNoSection) {
    CfgKeyTable table = allTypes();
    Record r = preset();
    EXPECT_EQ(cfgfileOpen(dir.file("missing.cfg").c_str()), 0);
    EXPECT_EQ(cfgfileReadSection("S", &table, &r), 0);
    ASSERT_EQ(cfgfileOpen(dir.write("t.cfg", "#S\nnumber = 1\n").c_str()), 1);
    // After the close a read must fail like one after a failed open, not go on with the old file.
    cfgfileClose();
    EXPECT_EQ(cfgfileReadSection("S", &table, &r), 0);
    EXPECT_EQ(r.number, -7);
}

// B is read before A, which stands earlier in the file; a search going on from the last position
// would miss it.
TEST_F(CfgfileTest, SectionsAreFoundFromTheStartEachTime) {
    CfgKeyTable table = allTypes();
    ASSERT_TRUE(cfgfileOpen(dir.write("t.cfg", "#A\nnumber = 1\n#B\nnumber = 2\n").c_str()));
    Record r = preset();
    ASSERT_EQ(cfgfileReadSection("B", &table, &r), 1);
    EXPECT_EQ(r.number, 2);
    ASSERT_EQ(cfgfileReadSection("A", &table, &r), 1);
    EXPECT_EQ(r.number, 1);
}

}  // namespace
