// The calibration image as a whole: sizes, checksums, revisions, deciphering, dates, defaults.
#include "devlib/calfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/stations/calimagebuilder.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

// Revision 13 is left out because a file may not start with it. It appears only as the second
// block of another image, and RefusedImages checks it in first place.
const int kRevisions[] = {1, 10, 11, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31};

// Revisions 10 and 11 get a revision 13 block appended, which brings them to the 286 bytes that
// calfileGetFileSize reports for them: 193 + 93.
std::vector<uint8_t> validImage(int revision) {
    if (revision == 10 || revision == 11) return twoBlockFile(CalImage(revision), CalImage(13));
    return CalImage(revision).bytes();
}

int parse(const std::vector<uint8_t>& image, ImuCalRecord* r, int refuseOld = 0) {
    return calfileParseImuCal(image.data(), image.size(), r, refuseOld);
}

TEST(CalfileTea, EncipherMatchesThePublishedVector) {
    // TEA reference vector: key and plaintext all zero.
    uint32_t v[2] = {0, 0};
    const uint32_t k[4] = {0, 0, 0, 0};
    teaEncipherWords(v, k);
    EXPECT_EQ(v[0], 0x41EA3A0Au);
    EXPECT_EQ(v[1], 0x94BAA940u);

    // The same two words are stored least significant byte first, so this fixes the byte order of
    // a block as well as the arithmetic. The braces initialise key alone; block holds nothing
    // defined until both puts have run.
    uint8_t block[8], key[16] = {};
    lePutU32(block, 0x41EA3A0A);
    lePutU32(block + 4, 0x94BAA940);
    teaDecipher(block, key);
    EXPECT_EQ(leGetU32(block), 0u);
    EXPECT_EQ(leGetU32(block + 4), 0u);
}

TEST(CalfileTea, DecipherUndoesEncipherUnderAnyKey) {
    uint8_t key[16], block[8], original[8];
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed start, so a failing round comes back on the
    // next run. The unsigned product wraps modulo 2^32, and the byte is taken from bits 16 to 23
    // because the lowest bits of such a generator repeat after very few steps.
    auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16); };
    for (int round = 0; round < 50; ++round) {
        for (auto& b : key) b = next();
        for (int i = 0; i < 8; ++i) original[i] = block[i] = next();
        teaEncipher(block, key);
        // Without this check, two functions that both did nothing would pass the round trip.
        EXPECT_NE(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(original, original + 8));
        teaDecipher(block, key);
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(original, original + 8));
    }
}

// Revision 13 has a size, 93, although the parser refuses it in first place. Four header bytes are
// enough for the answer: the size follows from the revision in byte 2, not from a length stored in
// the image.
TEST(CalfileFileSize, SizeByRevision) {
    struct Case {
        int revision, size;
    } cases[] = {{1, 9},   {10, 286}, {11, 286}, {12, 233}, {13, 93}, {20, 79},  {21, 79},  {22, 69},
                 {23, 97}, {24, 293}, {25, 121}, {26, 881}, {27, 89}, {28, 501}, {30, 373}, {31, 256}};
    for (const auto& c : cases) {
        uint8_t header[4] = {0xB4, 0xA5, static_cast<uint8_t>(c.revision), 0};
        EXPECT_EQ(calfileGetFileSize(header, 4), c.size) << c.revision;
    }
}

TEST(CalfileFileSize, UnknownRevisionAndWrongMagic) {
    uint8_t rev19[4] = {0xB4, 0xA5, 19, 0};
    EXPECT_EQ(calfileGetFileSize(rev19, 4), 0);
    EXPECT_STREQ(calfileLastError(), "GetFileSize does not support file rev 19\n");
    uint8_t swapped[4] = {0xA5, 0xB4, 20, 0};
    EXPECT_EQ(calfileGetFileSize(swapped, 4), 0);
    EXPECT_STREQ(calfileLastError(), "Invalid magic number\n");
    EXPECT_EQ(calfileGetFileSize(swapped, 3), 0);
}

TEST(CalfileParse, EveryRevisionParsesWhenItsChecksumHolds) {
    for (int revision : kRevisions) {
        ImuCalRecord r;
        EXPECT_EQ(parse(validImage(revision), &r), 1) << revision << ": " << calfileLastError();
        EXPECT_EQ(r.revision, revision);
    }
}

TEST(CalfileParse, RefusedImages) {
    std::vector<uint8_t> swapped = validImage(20);
    std::swap(swapped[0], swapped[1]);
    // The stored sum is not rebuilt after this edit, yet the expected message names the revision,
    // so the revision has to be judged before the checksum.
    std::vector<uint8_t> rev19 = validImage(20);
    rev19[2] = 19;
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int refuseOld;
        std::string message;
    } cases[] = {
        {"magic in the other byte order", swapped, 0, "Invalid magic number\n"},
        {"revision 19", rev19, 0, "Bad cal file revision number 19\n"},
        {"revision 13 first", CalImage(13).bytes(), 0, "File rev 13 not valid for primary format\n"},
        {"revision 12 refused as old", validImage(12), 1, "Bad cal file revision number 12\n"},
        {"revision 22 refused as old", validImage(22), 1, "Bad cal file revision number 22\n"},
        {"too short for the magic", {0xB4}, 0, "Invalid magic number\n"},
    };
    for (const auto& c : cases) {
        ImuCalRecord r;
        EXPECT_EQ(parse(c.image, &r, c.refuseOld), 0) << c.name;
        EXPECT_EQ(calfileLastError(), c.message) << c.name;
    }
    ImuCalRecord r;
    EXPECT_EQ(parse(validImage(23), &r, 1), 1);  // the flag spares later revisions
}

TEST(CalfileParse, BadChecksumPerRule) {
    for (int revision : kRevisions) {
        const CalLayout& l = *calLayout(revision);
        std::vector<uint8_t> image = validImage(revision);
        // For 10 and 11 this offset has to lie in the first block, since damage in the second is
        // tolerated.
        image[static_cast<size_t>(l.size - 2)] ^= 0x40;  // the last byte the sum covers
        ImuCalRecord r;
        EXPECT_EQ(parse(image, &r), 0) << revision;
        std::string expected = "Bad checksum, file rev " + std::to_string(revision);
        // Rule C reports the revision's size and then the length stored in the image. They agree
        // here; StoredLengthBoundsTheSumOfRuleC makes them differ.
        if (l.rule == 'C') expected += ", size " + std::to_string(l.size) + ", " + std::to_string(l.size);
        EXPECT_EQ(calfileLastError(), expected + "\n") << revision;
    }
}

TEST(CalfileParse, RuleBLeavesTheHeaderOutOfTheSum) {
    std::vector<uint8_t> image = validImage(21);
    image[0] = 0xB4;  // unchanged magic, but a different revision number would show: change byte 3 instead
    image[3] = 0;
    ImuCalRecord r;
    EXPECT_EQ(parse(image, &r), 1);
    // Byte 4 is the first after the header. Changing it must break the sum, so the sum leaves out
    // four bytes and no more.
    image[4] ^= 1;
    EXPECT_EQ(parse(image, &r), 0);
}

TEST(CalfileParse, StoredLengthBoundsTheSumOfRuleC) {
    // A stored length below the size sums only the bytes before it; bytes after it may hold anything.
    CalImage image(26);
    image.u32(4, 500);
    std::vector<uint8_t> bytes = image.bytes();
    bytes[600] ^= 0xFF;
    ImuCalRecord r;
    EXPECT_EQ(parse(bytes, &r), 1) << calfileLastError();
    // 498 is 500 - 2, the counterpart of size - 2 in BadChecksumPerRule. Byte 600 is still
    // damaged, but only this one lies inside the shortened sum.
    bytes[498] ^= 0xFF;
    EXPECT_EQ(parse(bytes, &r), 0);
    EXPECT_STREQ(calfileLastError(), "Bad checksum, file rev 26, size 881, 500\n");

    // A stored length of 0 sums nothing: the last byte must be 0, and nothing before the image is read.
    for (int revision : {24, 26, 28, 30, 31}) {
        std::vector<uint8_t> zero = CalImage(revision).u32(4, 0).bytes();
        // Checks the builder, not the parser: with any other stored sum the next two expectations
        // would say nothing about length 0.
        EXPECT_EQ(zero.back(), 0) << revision;
        EXPECT_EQ(parse(zero, &r), 1) << revision;
        zero.back() = 1;
        EXPECT_EQ(parse(zero, &r), 0) << revision;
    }
}

TEST(CalfileParse, ImageShorterThanItsRevisionIsRefused) {
    for (int revision : kRevisions) {
        std::vector<uint8_t> image = validImage(revision);
        const CalLayout& l = *calLayout(revision);
        // One byte short is the smallest shortfall, so an off-by-one in the length check shows.
        // For 10 and 11 the cut also removes the second block, but that alone would be accepted.
        std::vector<uint8_t> cut(image.begin(), image.begin() + (l.size - 1));
        ImuCalRecord r;
        EXPECT_EQ(parse(cut, &r), 0) << revision;
    }
}

// teaDecipher overwrites the block it is given. A parser that used it on the caller's buffer would
// leave the image changed, and a second parse would decipher the same data twice.
TEST(CalfileParse, CallersImageStaysAsStoredAndParsesAgain) {
    for (int revision : {23, 24, 25, 26, 28}) {
        CalImage builder(revision);
        builder.u32(12, 0x01020304).u16(22, 4321);
        std::vector<uint8_t> image = builder.bytes();
        const std::vector<uint8_t> stored = image;
        ImuCalRecord first, second;
        ASSERT_EQ(parse(image, &first), 1) << revision;
        EXPECT_EQ(image, stored) << revision;
        ASSERT_EQ(parse(image, &second), 1) << revision;
        EXPECT_EQ(first.serial, second.serial) << revision;
        EXPECT_EQ(calfileByteSum(image.data(), 8), calfileByteSum(stored.data(), 8));
    }
}

TEST(CalfileParse, SecondBlockOfRevision10IsOptional) {
    CalImage first(10);
    first.u32(8, 99).floats(60, {1, 1, 1});
    CalImage second(13);
    second.floats(12, {1, 1, 1});
    std::vector<uint8_t> image = twoBlockFile(first, second);
    ImuCalRecord r;
    ASSERT_EQ(parse(image, &r), 1);
    // 65535 / 5 / 16 is 819.1875, far from the default of 0.05, so this one limit tells whether
    // the second block was used.
    EXPECT_DOUBLE_EQ(r.sensor[0].limitA[0], 65535.0 / 5 / 16);

    // Byte 50 of the second block, which starts right after the 193 bytes of the first. Because r
    // is reused, the limit must go back from 819.1875 to its default instead of keeping the value
    // of the earlier parse.
    image[193 + 50] ^= 1;  // damage the second block only
    ASSERT_EQ(parse(image, &r), 1);
    EXPECT_EQ(r.revision, 10);
    EXPECT_EQ(r.serial, 99u);
    EXPECT_DOUBLE_EQ(r.sensor[0].limitA[0], 0.05);  // default: the second block's values are missing

    std::vector<uint8_t> firstOnly(image.begin(), image.begin() + 193);
    ASSERT_EQ(parse(firstOnly, &r), 1);
    EXPECT_EQ(r.revision, 10);
}

TEST(CalfileParse, ErrorsReachTheLibraryLog) {
    tbtest::TempDir dir;
    // The log is looked for in dir, hence the change of working directory. Keep dir declared
    // first: locals are destroyed in reverse order, so this guard ends before the directory it
    // points into.
    tbtest::CwdGuard cwd(dir.path());
    tbtest::EnvGuard logOn{"VT_NOLOG"};
    std::vector<uint8_t> image = validImage(20);
    image[10] ^= 1;
    ImuCalRecord r;
    ASSERT_EQ(parse(image, &r), 0);
    EXPECT_NE(dir.read("vtcore.log").find("Bad checksum, file rev 20\n"), std::string::npos);
}

// Each field is clamped on its own: month to 1..12, day to 1..31, year to 1996..2100. Month 13 of
// 1990 becomes month 12 of 1996, with no carry into a next year.
TEST(CalfileDates, PackedDatesAreClamped) {
    struct Case {
        uint32_t packed;
        int month, day, year;
    } cases[] = {{packedDate(13, 0, 1990), 12, 1, 1996},
                 {packedDate(0, 32, 2101), 1, 31, 2100},
                 {packedDate(7, 4, 2015), 7, 4, 2015},
                 {packedDate(255, 255, 65535), 12, 31, 2100}};
    for (const auto& c : cases) {
        CalDate d = calfileClampDate(calfileUnpackDate(c.packed));
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.year, c.year);
    }
}

// Day n lies n - 1 days after 1 January 2000. 2000 is a leap year, so 366 is its last day and 366
// + 31 + 28 = 425 is 28 February 2001. Four years take 1461 days, which puts 1 January 2004 at
// 1462. Day 0 is not moved into 1999; it gives day 0 of January.
TEST(CalfileDates, DayNumbersCountFromFirstJanuary2000) {
    struct Case {
        int dayNumber, month, day, year;
    } cases[] = {{1, 1, 1, 2000},   {31, 1, 31, 2000},   {32, 2, 1, 2000},    {60, 2, 29, 2000},
                 {61, 3, 1, 2000},  {366, 12, 31, 2000}, {367, 1, 1, 2001},   {425, 2, 28, 2001},
                 {426, 3, 1, 2001}, {1462, 1, 1, 2004},  {1521, 2, 29, 2004}, {0, 1, 0, 2000}};
    for (const auto& c : cases) {
        CalDate d = calfileDayNumberDate(static_cast<uint16_t>(c.dayNumber));
        EXPECT_EQ(d.month, c.month) << c.dayNumber;
        EXPECT_EQ(d.day, c.day) << c.dayNumber;
        EXPECT_EQ(d.year, c.year) << c.dayNumber;
    }
    // 65535 days are more than 179 years, so without the clamp the year would be about 2179.
    CalDate last = calfileClampDate(calfileDayNumberDate(65535));
    EXPECT_EQ(last.year, 2100);
}

// 20, 22 and 27 share one set of limits, 23 has smaller ones for the first two sensors, and 30 has
// zeros although its reference temperature is still 25.
TEST(CalfileDefaults, LimitsByRevision) {
    const double k = 65537.0 / 2147483648.0;
    struct Case {
        int revision;
        double a1, b1, a2, b2, a3, b3, extra1, extra2;
    } cases[] = {
        {10, 0.05, 0.025, 0.01, 0.005, 0.015, 0.007, 0.006, 0.003},
        {20, 450 * k, 225 * k, 175 * k, 87.5 * k, 150 * k, 75 * k, 0, 0},
        {22, 450 * k, 225 * k, 175 * k, 87.5 * k, 150 * k, 75 * k, 0, 0},
        {27, 450 * k, 225 * k, 175 * k, 87.5 * k, 150 * k, 75 * k, 0, 0},
        {23, 350 * k, 175 * k, 125 * k, 62.5 * k, 150 * k, 75 * k, 0, 0},
        {30, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_DOUBLE_EQ(450 * k, 0.013733119703829288);
    EXPECT_DOUBLE_EQ(62.5 * k, 0.0019073777366429567);
    for (const auto& c : cases) {
        ImuCalRecord r;
        // Revision 10 without its second block, which would set the limits.
        std::vector<uint8_t> image = c.revision == 10 ? CalImage(10).bytes() : validImage(c.revision);
        ASSERT_EQ(parse(image, &r), 1) << c.revision;
        // Row b belongs to sensor[b]; column 0 is limitA and column 1 limitB.
        const double expected[3][2] = {{c.a1, c.b1}, {c.a2, c.b2}, {c.a3, c.b3}};
        for (int b = 0; b < 3; ++b) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(r.sensor[b].limitA[i], expected[b][0]) << c.revision << " sensor " << b;
                EXPECT_DOUBLE_EQ(r.sensor[b].limitB[i], expected[b][1]) << c.revision << " sensor " << b;
            }
            EXPECT_EQ(r.sensor[b].refTemperature, 25.0) << c.revision;
        }
        EXPECT_DOUBLE_EQ(r.extraLimit1, c.extra1);
        EXPECT_DOUBLE_EQ(r.extraLimit2, c.extra2);
        if (c.revision != 30) {  // 30 stores its own
            EXPECT_EQ(r.headerWord2, 0xFFFFu) << c.revision;
        }
    }
}

// Revision 10 comes back with 0xFFFF in headerWord2 and a reference temperature of 25; here both
// must be 0. The serial number sits at offset 4, where revision 10 has it at 8.
TEST(CalfileDefaults, RevisionOneKeepsNoDefaults) {
    ImuCalRecord r;
    ASSERT_EQ(parse(CalImage(1).u32(4, 31337).bytes(), &r), 1);
    EXPECT_EQ(r.serial, 31337u);
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(r.headerWord2, 0u);
    EXPECT_EQ(r.sensor[0].refTemperature, 0.0);
}

}  // namespace
