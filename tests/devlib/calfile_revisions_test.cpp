// Field by field decoding of each calibration revision, from images the test builds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devlib/calfile.h"
#include "sim/stations/calimagebuilder.h"

namespace {

// EXPECT is used because ASSERT needs a function returning void; after a failed parse the test
// goes on with the record as it is.
ImuCalRecord parsed(const std::vector<uint8_t>& image) {
    ImuCalRecord r;
    EXPECT_EQ(calfileParseImuCal(image.data(), image.size(), &r, 0), 1) << calfileLastError();
    return r;
}

void expectDate(const ImuCalRecord& r, int month, int day, int year) {
    EXPECT_EQ(r.month, month);
    EXPECT_EQ(r.day, day);
    EXPECT_EQ(r.year, year);
}

// Takes a pointer to the first of three values, so a row inside a matrix can be checked too:
// matrix + 6 is the third row.
void expectTriple(const double* v, double x, double y, double z, const char* what) {
    EXPECT_DOUBLE_EQ(v[0], x) << what;
    EXPECT_DOUBLE_EQ(v[1], y) << what;
    EXPECT_DOUBLE_EQ(v[2], z) << what;
}

// 13107. In revisions 10, 12 and 24 the limit expected for a stored noise N is |N x 13107 /
// scale|, with the scale as the record holds it.
const double kNoise = 65535.0 / 5.0;

// The first block holds matrices, offsets and scales, the second, of revision 13, the noise.
// Accelerometer x: stored scale 2 becomes 32, and noise 1 gives limitA 13107 / 32 = 409.59375. The
// noise -2 for y must give a positive limit, 2 x 13107 / 48 = 546.125.
TEST(CalfileRevision, Rev10FloatSensorsAndItsSecondBlock) {
    CalImage first(10);
    first.u32(4, packedDate(5, 6, 2010)).u32(8, 4242);
    first.floats(12, {1, 2, 3, 4, 5, 6, 7, 8, 9}).floats(48, {0.5, 1, 1.5}).floats(60, {2, 3, 4});
    first.floats(120, {100, 200, 400})
        .floats(156, {-7, 8, 9})
        .floats(168, {1, 2, 3})
        .floats(180, {10, 10, 20});
    CalImage second(13);
    second.floats(12, {1, -2, 4}).floats(48, {0.5, 0.5, 0.5}).floats(24, {2, 2, 2}).floats(72, {1, 1, 1});
    second.f(84, 0.25f).f(88, 0.125f);
    ImuCalRecord r = parsed(twoBlockFile(first, second));
    EXPECT_EQ(r.serial, 4242u);
    expectDate(r, 5, 6, 2010);
    EXPECT_EQ(r.sensor[0].matrix[8], 9);
    expectTriple(r.sensor[0].zeroOffset, 8, 16, 24, "accelerometer offsets are stored / 16");
    expectTriple(r.sensor[0].scale, 32, 48, 64, "accelerometer scales are stored / 16");
    expectTriple(r.sensor[1].scale, 100, 200, 400, "gyroscope scale");
    expectTriple(r.sensor[2].matrix + 6, -7, 8, 9, "third row");
    expectTriple(r.sensor[2].zeroOffset, 1, 2, 3, "third offsets");
    expectTriple(r.sensor[0].limitA, kNoise / 32, 2 * kNoise / 48, 4 * kNoise / 64, "|noise / scale|");
    expectTriple(r.sensor[1].limitA, 2 * kNoise / 100, 2 * kNoise / 200, 2 * kNoise / 400, "gyroscope A");
    expectTriple(r.sensor[0].limitB, 0.5 * kNoise / 32, 0.5 * kNoise / 48, 0.5 * kNoise / 64, "B");
    expectTriple(r.sensor[2].limitB, kNoise / 10, kNoise / 10, kNoise / 20, "third B");
    EXPECT_EQ(r.extraLimit1, 0.25);
    EXPECT_EQ(r.extraLimit2, 0.125);
}

TEST(CalfileRevision, Rev12NoiseGivesLimitA) {
    CalImage image(12);
    image.u32(8, packedDate(2, 29, 2012)).u32(12, 1212);
    // Stored scales 1, 2, 4 become 16, 32, 64 and the noise at 196 has the same numbers, so each
    // quotient is 1 and the accelerometer's limitA is kNoise on every axis.
    image.floats(64, {1, 2, 4}).floats(124, {8, 8, 8}).floats(184, {5, 5, 5});
    image.floats(196, {16, 32, 64}).floats(208, {-8, 0, 8}).floats(220, {1, 1, 1});
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 1212u);
    expectDate(r, 2, 29, 2012);
    expectTriple(r.sensor[0].limitA, kNoise, kNoise, kNoise, "accelerometer A (scale x 16)");
    expectTriple(r.sensor[1].limitA, kNoise, 0, kNoise, "gyroscope A is never negative");
    expectTriple(r.sensor[2].limitA, kNoise / 5, kNoise / 5, kNoise / 5, "third A");
    EXPECT_DOUBLE_EQ(r.sensor[0].limitB[0], 0.025);
}

TEST(CalfileRevision, Rev20FixedPointSensors) {
    CalImage image(20);
    // The date is a day count in which 1 is 1 January 2000. That year had 366 days, so 367 is 1
    // January 2001. The serial 65000 does not fit a signed 16-bit number and must be read as
    // unsigned.
    image.u16(4, 367).u16(6, 65000);
    // The accelerometer has two axes here: four matrix elements, each divided by 32768, go to
    // places 0, 1, 3 and 4, two offsets follow at 16 and 18, and the third axis stays 0.
    image.s16(8, 16384).s16(10, -8192).s16(12, 4096).s16(14, -32768).u16(16, 100).u16(18, 65535);
    image.s16(24, 8192).u16(42, 7).u16(44, 8).u16(46, 9);
    image.s16(48, 16384).s16(66, -5).u16(72, 2).u16(74, 4).u16(76, 8);
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 65000u);
    expectDate(r, 1, 1, 2001);
    const ImuCalSensor& a = r.sensor[0];
    EXPECT_EQ(a.matrix[0], 0.5);
    EXPECT_EQ(a.matrix[1], -0.25);
    EXPECT_EQ(a.matrix[3], 0.125);
    EXPECT_EQ(a.matrix[4], -1.0);
    EXPECT_EQ(a.matrix[8], 0.0);
    expectTriple(a.zeroOffset, 800, 65535.0 * 8, 0, "accelerometer offsets x 8");
    expectTriple(a.scale, 4096, 4096, 0, "accelerometer scale");
    // The gyroscope matrix is stored without its identity: 8192 / 32768 = 0.25, plus 1 on the
    // diagonal, is 1.25. An element left at 0 gives 1.0 there.
    EXPECT_EQ(r.sensor[1].matrix[0], 1.25);
    EXPECT_EQ(r.sensor[1].matrix[4], 1.0);
    expectTriple(r.sensor[1].zeroOffset, 7, 8, 9, "gyroscope offsets");
    expectTriple(r.sensor[1].scale, 5215.18896484375, 5215.18896484375, 5215.18896484375, "gyroscope scale");
    EXPECT_EQ(r.sensor[2].matrix[0], 0.5);
    EXPECT_EQ(r.sensor[2].matrix[4], 0.0);  // no identity added
    EXPECT_EQ(r.sensor[2].zeroOffset[0], -5);
    expectTriple(r.sensor[2].scale, -16384, 8192, 4096, "32768 / stored, x negated");
}

TEST(CalfileRevision, Rev21And22DifferByTheirOffsets) {
    for (int revision : {21, 22}) {
        // Revision 21 has four bytes more between the accelerometer offsets and the gyroscope, so
        // from there on the fields of revision 22 lie 4 lower: the gyroscope matrix starts at 24
        // or at 20.
        int shift = revision == 22 ? 4 : 0;
        CalImage image(revision);
        // Day 60 is the 31 days of January plus 29 of February: 29 February 2000.
        image.u16(4, 60).u16(6, 2122);
        image.s16(8, 0).s16(14, 16384).u16(16, 3).u16(18, 4);
        image.s16(24 - shift, -16384).u16(42 - shift, 2).u16(46 - shift, 5);
        image.s16(64 - shift, 16384).s16(66 - shift, -1);
        ImuCalRecord r = parsed(image.bytes());
        EXPECT_EQ(r.serial, 2122u);
        expectDate(r, 2, 29, 2000);
        EXPECT_EQ(r.sensor[0].matrix[0], 1.0);
        EXPECT_EQ(r.sensor[0].matrix[4], 1.5);
        expectTriple(r.sensor[0].zeroOffset, 48, 64, 0, "x 16");
        expectTriple(r.sensor[0].scale, 2721.08843537415, 2721.08843537415, 16, "accelerometer scale");
        EXPECT_EQ(r.sensor[1].matrix[0], 0.5);
        expectTriple(r.sensor[1].zeroOffset, 32, 0, 80, "gyroscope x 16");
        EXPECT_DOUBLE_EQ(r.sensor[1].scale[2], 978.369740340355);
        EXPECT_EQ(r.sensor[2].matrix[8], 1.5);
        EXPECT_EQ(r.sensor[2].zeroOffset[0], -16);
        EXPECT_DOUBLE_EQ(r.sensor[2].scale[0], 14479.638009049773);
    }
}

TEST(CalfileRevision, Rev23ReadsThroughItsEncipheredRegion) {
    CalImage image(23);
    image.u16(20, 60).u16(22, 777);
    image.s16(32, 16384).u16(42, 10).u16(46, 11);  // enciphered bytes 20..59
    // The gyroscope matrix fills bytes 48 to 65, so its first six elements are enciphered and its
    // last three are not. The stored -32768 is -1, and the identity brings it to 0.
    image.s16(48, -32768).u16(66, 1);              // straddles the enciphered end
    image.s16(88, 8192).s16(90, -2);
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 777u);
    expectDate(r, 2, 29, 2000);
    EXPECT_EQ(r.sensor[0].matrix[4], 1.5);
    expectTriple(r.sensor[0].zeroOffset, 160, 0, 176, "x 16");
    EXPECT_EQ(r.sensor[1].matrix[0], 0.0);
    EXPECT_EQ(r.sensor[1].zeroOffset[0], 16);
    EXPECT_EQ(r.sensor[2].matrix[8], 1.25);
    EXPECT_EQ(r.sensor[2].zeroOffset[0], -32);
    expectTriple(r.sensor[0].scale, 6400, 6400, 6400, "accelerometer");
}

TEST(CalfileRevision, Rev25SensitivitiesAndNormalisedMatrix) {
    CalImage image(25);
    image.u16(20, 1).u16(22, 2525);
    // With the identity added the diagonal is 1, 1.5 and 0.5; S is 0.5 at 48 and N is -2 at 52.
    // The scale starts as 16 / 0.5 = 32. Dividing the y and z columns by their diagonal elements
    // moves these into the scale, giving 32 / 1.5 and 32 / 0.5 = 64.
    image.s16(26, 8192).s16(32, 16384).s16(40, -16384).f(48, 0.5f).f(52, -2.0f);
    image.f(80, 1.0f).f(84, 0.0f);
    image.s16(106, -3).f(112, 2.0f).f(116, 1.0f);
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 2525u);
    expectDate(r, 1, 1, 2000);
    const ImuCalSensor& a = r.sensor[0];
    expectTriple(a.scale, 32, 32 / 1.5, 64, "16 / S, then y and z moved out of the matrix");
    // |-2 x 16 / 32| is 1 on all three axes, so limitA must be worked out before the matrix is
    // normalised; with the final scale z would give 0.5.
    expectTriple(a.limitA, 1, 1, 1, "|N x 16 / scale|");
    expectTriple(a.limitB, 0.5, 0.5, 0.5, "half of A");
    EXPECT_DOUBLE_EQ(a.matrix[1], 0.25 / 1.5);
    EXPECT_DOUBLE_EQ(a.matrix[4], 1.0);
    EXPECT_DOUBLE_EQ(a.matrix[8], 1.0);
    // The expected value uses pi rounded to float; the double value differs from the eighth digit
    // on and would fail here.
    EXPECT_DOUBLE_EQ(r.sensor[1].scale[0], 16.0 / (3.1415927410125732 / 180.0));
    EXPECT_EQ(r.sensor[2].zeroOffset[0], -48);
    EXPECT_EQ(r.sensor[2].scale[0], 8);
    EXPECT_EQ(r.sensor[2].limitA[0], 2);
}

TEST(CalfileRevision, Rev27OffsetsBeforeMatrices) {
    CalImage image(27);
    // Each sensor has three 16-bit offsets and then its matrix: offsets at 16, 40 and 64, matrices
    // at 22, 46 and 70. So 30 is element 4 of the first matrix and 86 is element 8 of the third.
    // Offsets are taken as stored, without a factor.
    image.u16(4, 1).u16(6, 2727).u16(16, 5).s16(30, 16384).u16(40, 6).s16(64, -4).s16(86, -8192);
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 2727u);
    EXPECT_EQ(r.sensor[0].zeroOffset[0], 5);
    EXPECT_EQ(r.sensor[0].matrix[4], 0.5);
    EXPECT_EQ(r.sensor[0].matrix[0], 0.0);  // no identity added
    EXPECT_EQ(r.sensor[1].zeroOffset[0], 6);
    EXPECT_EQ(r.sensor[2].zeroOffset[0], -4);
    EXPECT_EQ(r.sensor[2].matrix[8], -0.25);
    expectTriple(r.sensor[0].scale, 512, 512, 512, "");
    EXPECT_DOUBLE_EQ(r.sensor[1].scale[0], 5215.18903010937);
    EXPECT_EQ(r.sensor[2].scale[0], 1000);
}

TEST(CalfileRevision, Rev24EncipheredFloatsAndSixNoiseTriples) {
    CalImage image(24);
    image.u32(8, packedDate(11, 30, 2024)).u32(12, 2424);
    image.floats(68, {1, 2, 3}).floats(80, {1, 1, 2}).floats(140, {10, 20, 40}).floats(200, {5, 5, 5});
    // Six noise triples from 212 on, 12 bytes apart: A then B for accelerometer, gyroscope and
    // third sensor. Gyroscope B on z is 10 / 40, which gives kNoise / 4.
    image.floats(212, {16, 16, 32})
        .floats(224, {8, 8, 8})
        .floats(236, {10, 20, 40})
        .floats(248, {-10, 0, 10});
    image.floats(260, {5, 5, 5}).floats(272, {-1, -1, -1}).f(284, 0.5f).f(288, 0.25f);
    ImuCalRecord r = parsed(image.bytes());
    EXPECT_EQ(r.serial, 2424u);
    expectDate(r, 11, 30, 2024);
    expectTriple(r.sensor[0].zeroOffset, 16, 32, 48, "x 16");
    expectTriple(r.sensor[0].scale, 16, 16, 32, "x 16");
    expectTriple(r.sensor[0].limitA, kNoise, kNoise, kNoise, "");
    expectTriple(r.sensor[0].limitB, kNoise / 2, kNoise / 2, kNoise / 4, "");
    expectTriple(r.sensor[1].limitA, kNoise, kNoise, kNoise, "");
    expectTriple(r.sensor[1].limitB, kNoise, 0, kNoise / 4, "");
    expectTriple(r.sensor[2].limitA, kNoise, kNoise, kNoise, "");
    expectTriple(r.sensor[2].limitB, kNoise / 5, kNoise / 5, kNoise / 5, "");
    EXPECT_EQ(r.extraLimit1, 0.5);
    EXPECT_EQ(r.extraLimit2, 0.25);
}

TEST(CalfileRevision, Rev26And28FullRecords) {
    // The two revisions agree up to byte 259. Revision 26 then puts 18 thermal terms (72 bytes)
    // before the limits of the gyroscope and of the third sensor, and one triple before the extra
    // fields: 260 + 72 = 332, 332 + 36 + 72 = 440, 440 + 36 + 12 = 488. Revision 28 has none of
    // these, so its groups follow every 36 bytes.
    struct Layout {
        int revision, limits2, limits3, extra, coefficients;
    } layouts[] = {{26, 332, 440, 488, 73}, {28, 260, 296, 332, 16}};
    for (const auto& l : layouts) {
        CalImage image(l.revision);
        image.u32(8, packedDate(6, 1, 2026)).u32(12, 2600).u32(16, 11).u32(20, 22).u32(24, 33);
        image.floats(44, {1.5f})
            .floats(152, {7, 8, 9})
            .floats(224, {0.1f, 0.2f, 0.3f})
            .floats(248, {4, 5, 6});
        image.floats(l.limits2 + 12, {0.5f}).floats(l.limits3 + 24, {-6});
        image.floats(l.extra + 12, {1, 2, 3}).floats(l.extra + 36 + 32, {-9});
        image.f(l.extra + 72, 0.75f).f(l.extra + 76, 1.75f);
        int coeff = l.extra + 80;
        image.f(coeff, 100).f(coeff + 4 * (l.coefficients - 1), 173);
        // The temperatures follow the coefficients in the order gyroscope, accelerometer, third
        // sensor, not in the record's order.
        int temps = coeff + 4 * l.coefficients;
        image.f(temps, 30).f(temps + 4, 31).f(temps + 8, 32).f(temps + 12, 0.0625f).f(temps + 16, 0.03125f);
        // 368 + 68 is element 17, the last of the gyroscope's 18 terms. In revision 28 these
        // offsets belong to other fields, so nothing is written there.
        if (l.revision == 26) {
            image.floats(260, {1}).floats(368 + 68, {2}).floats(476, {3, 4, 5});
        }
        ImuCalRecord r = parsed(image.bytes());
        SCOPED_TRACE(l.revision);
        EXPECT_EQ(r.serial, 2600u);
        EXPECT_EQ(r.headerWord1, 11u);
        EXPECT_EQ(r.headerWord2, 22u);
        EXPECT_EQ(r.headerWord3, 33u);
        EXPECT_EQ(r.sensor[0].matrix[0], 1.5);
        expectTriple(r.sensor[1].scale, 7, 8, 9, "unscaled");
        expectTriple(r.sensor[0].limitA, 0.1f, 0.2f, 0.3f, "stored limits");
        expectTriple(r.sensor[0].thermalSlope, 4, 5, 6, "");
        EXPECT_EQ(r.sensor[1].limitB[0], 0.5);
        EXPECT_EQ(r.sensor[2].thermalSlope[0], -6);
        expectTriple(r.extraTriple2, 1, 2, 3, "");
        EXPECT_EQ(r.sensor[1].auxMatrix[8], -9);
        EXPECT_EQ(r.extraValue1, 0.75);
        EXPECT_EQ(r.extraValue2, 1.75);
        EXPECT_EQ(r.coefficientTable[0], 100);
        EXPECT_EQ(r.coefficientTable[l.coefficients - 1], 173);
        // Revision 28 fills 16 entries, so entry 16 must stay 0; for revision 26 the index would
        // be 73, past what it stores.
        if (l.coefficients < 73) {
            EXPECT_EQ(r.coefficientTable[l.coefficients], 0);
        }
        EXPECT_EQ(r.sensor[1].refTemperature, 30);
        EXPECT_EQ(r.sensor[0].refTemperature, 31);
        EXPECT_EQ(r.sensor[2].refTemperature, 32);
        EXPECT_EQ(r.extraLimit1, 0.0625);
        EXPECT_EQ(r.extraLimit2, 0.03125);
        EXPECT_EQ(r.sensor[0].thermalTerms[0], l.revision == 26 ? 1 : 0);
        EXPECT_EQ(r.sensor[1].thermalTerms[17], l.revision == 26 ? 2 : 0);
        expectTriple(r.sensor[2].thermalTerms, l.revision == 26 ? 3 : 0, l.revision == 26 ? 4 : 0,
                     l.revision == 26 ? 5 : 0, "first triple only");
        EXPECT_EQ(r.sensor[2].thermalTerms[3], 0);
    }
}

TEST(CalfileRevision, Rev30And31IntegerSensors) {
    for (int revision : {30, 31}) {
        CalImage image(revision);
        image.u32(8, packedDate(3, 3, 2030)).u32(12, 3000).u32(16, 44).u32(20, 55);
        // Matrix elements are divided by 16383, so 16383 is exactly 1. Scales are a constant
        // divided by the stored number and keep its sign: for the gyroscope 20971520 / -2 =
        // -10485760.
        image.s16(24, 16383).u16(42, 9).s16(48, 4).s16(50, -4).s16(52, 8);
        image.s16(78, -2).s16(80, 2).s16(82, 1).s16(84, 32767).s16(106, -32768);
        image.s16(108, -16383).s16(132, 1000).s16(134, 1000).s16(136, 1000);
        // For revision 31 the bytes from 138 on hold limits over 131072 (32768 gives 0.25), slopes
        // over 128 (-256 gives -2) and temperatures over 256 (6400 gives 25), the gyroscope's
        // temperature first.
        image.u16(138, 32768).u16(180, 13107).s16(168, -256).s16(192, 6400).s16(194, 5120).s16(196, -256);
        ImuCalRecord r = parsed(image.bytes());
        SCOPED_TRACE(revision);
        EXPECT_EQ(r.serial, 3000u);
        EXPECT_EQ(r.headerWord2, 44u);
        EXPECT_EQ(r.headerWord3, 55u);
        EXPECT_EQ(r.sensor[0].matrix[0], 1.0);
        EXPECT_EQ(r.sensor[0].zeroOffset[0], 9);
        expectTriple(r.sensor[0].scale, 131622630.4 / 4, 131622630.4 / -4, 131622630.4 / 8, "");
        expectTriple(r.sensor[1].scale, -10485760, 10485760, 20971520, "");
        EXPECT_DOUBLE_EQ(r.sensor[1].auxVector[0], 32767.0 / 65535);
        EXPECT_DOUBLE_EQ(r.sensor[1].auxMatrix[8], -32768.0 / 65535);
        EXPECT_EQ(r.sensor[2].matrix[0], -1.0);
        expectTriple(r.sensor[2].scale, 16384, 16384, 16384, "");
        // Both images hold the same sensor bytes, yet revision 30 must not take limitA from byte
        // 138.
        if (revision == 30) {
            EXPECT_EQ(r.sensor[0].limitA[0], 0);
            EXPECT_EQ(r.sensor[1].refTemperature, 25);
        } else {
            EXPECT_EQ(r.sensor[0].limitA[0], 0.25);
            EXPECT_DOUBLE_EQ(r.sensor[2].limitB[0], 13107.0 / 131072);
            EXPECT_EQ(r.sensor[1].thermalSlope[0], -2);
            EXPECT_EQ(r.sensor[1].refTemperature, 25);
            EXPECT_EQ(r.sensor[0].refTemperature, 20);
            EXPECT_EQ(r.sensor[2].refTemperature, -1);
        }
    }
}

}  // namespace
