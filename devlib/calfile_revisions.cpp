// Field layouts of every IMU calibration revision.
#include "devlib/calfile_revisions.h"

#include <cmath>

#include "devlib/lebytes.h"

namespace {

using CS = CalChecksum;

// Turns a calibration block into an ImuCalRecord, with one byte layout per revision. A row of
// kRevisions gives the sizes, checksum kind and cipher range that apply to the raw bytes; the
// switch in calfileDecodeRevision then picks the decoder, which pulls its numbers through a Fields
// reader at fixed offsets. Defaults and decoders write some of the same limit, reference and
// header fields, so calfileApplyDefaults has to run before calfileDecodeRevision, or it would
// overwrite what the block supplied. Sensor index 0 is the accelerometer and index 1 the gyroscope
// throughout.
constexpr CalRevision kRevisions[] = {
    {1, 9, 9, CS::LastByteSum, 0, 0, 0},       {10, 193, 286, CS::LastByteSum, 0, 0, 0},
    {11, 193, 286, CS::LastByteSum, 0, 0, 0},  {12, 233, 233, CS::LastByteSum, 0, 0, 0},
    {13, 93, 93, CS::LastByteSum, 0, 0, 0},    {20, 79, 79, CS::ZeroSumFrom2, 0, 0, 0},
    {21, 79, 79, CS::ZeroSumFrom2, 0, 0, 0},   {22, 69, 69, CS::ZeroSumFrom2, 0, 0, 0},
    {23, 97, 97, CS::LastByteSum, 20, 5, 4},   {24, 293, 293, CS::StoredLength, 32, 32, 16},
    {25, 121, 121, CS::LastByteSum, 20, 5, 4}, {26, 881, 881, CS::StoredLength, 44, 104, 28},
    {27, 89, 89, CS::ZeroSumFrom2, 0, 0, 0},   {28, 501, 501, CS::StoredLength, 44, 57, 28},
    {30, 373, 373, CS::StoredLength, 0, 0, 0}, {31, 256, 256, CS::StoredLength, 0, 0, 0},
};

constexpr double kPiSingle = 3.1415927410125732;  // the devices' own value of pi
constexpr double k2To15 = 1.0 / 32768.0;
constexpr double kNoiseFactor = 65535.0 / 5.0;

// Reads the numbers of one deciphered block.
struct Fields {
    // Borrowed start of the block. Offsets count from here and are not checked against the block's
    // length, so the caller must supply at least blockSize bytes that outlive the reader.
    const uint8_t* p;
    double f(int o) const { return leGetFloat(p + o); }
    double s(int o) const { return leGetS16(p + o); }
    double u(int o) const { return leGetU16(p + o); }
    uint32_t w(int o) const { return leGetU32(p + o); }

    void floats(double* dst, int o, int n, double factor = 1.0) const {
        for (int i = 0; i < n; ++i) dst[i] = f(o + 4 * i) * factor;
    }
    // Entries lie 2 bytes apart. With k2To15 as the factor, raw 16384 becomes 0.5 and raw -32768
    // becomes -1.
    void s16s(double* dst, int o, int n, double factor = 1.0) const {
        for (int i = 0; i < n; ++i) dst[i] = s(o + 2 * i) * factor;
    }
    void u16s(double* dst, int o, int n, double factor = 1.0) const {
        for (int i = 0; i < n; ++i) dst[i] = u(o + 2 * i) * factor;
    }
    // |raw * 65535 / 5 / scale| per axis: noise figures stored in volts become counts per unit.
    void noiseLimits(double* dst, int o, const double* scale) const {
        // The scales must be in the record before this runs. The factor is 65535 / 5 = 13107, so a
        // raw 0.002 with a scale of 26.214 gives 1.0; fabs keeps the limit positive when a scale
        // is negative.
        for (int i = 0; i < 3; ++i) dst[i] = std::fabs(f(o + 4 * i) * kNoiseFactor / scale[i]);
    }
};

void setDate(ImuCalRecord* r, CalDate d) {
    // Clamped before the copy, so the three record fields come from one consistent date even when
    // the block's date word is out of range.
    d = calfileClampDate(d);
    r->month = d.month;
    r->day = d.day;
    r->year = d.year;
}

void addIdentity(double* m) {
    // Matrices are 3x3, row after row, so elements 0, 4 and 8 are the diagonal.
    m[0] += 1.0, m[4] += 1.0, m[8] += 1.0;
}

void fill3(double* dst, double v) {
    dst[0] = dst[1] = dst[2] = v;
}

// Headers of the 16-bit revisions: a day-number date, then the serial number.
void readDayNumberHeader(const Fields& in, int at, ImuCalRecord* r) {
    // Date and serial number take 2 bytes each here, against 4 each in the packed header. A double
    // holds 16-bit values exactly, so the casts back lose nothing.
    setDate(r, calfileDayNumberDate(static_cast<uint16_t>(in.u(at))));
    r->serial = static_cast<uint32_t>(in.u(at + 2));
}

// Headers of the 32-bit revisions: a packed date, then the serial number.
void readPackedHeader(const Fields& in, int at, ImuCalRecord* r) {
    setDate(r, calfileUnpackDate(in.w(at)));
    r->serial = in.w(at + 4);
}

// Nine 16-bit gains stored as their difference from the identity matrix.
void readGainsAroundIdentity(const Fields& in, double* matrix, int at) {
    // Raw zeros decode to the exact identity. Diagonal gains run from 0 to just under 2 and the
    // others from -1 to just under 1; raw 328 on the diagonal gives about 1.01.
    in.s16s(matrix, at, 9, k2To15);
    addIdentity(matrix);
}

// The two-axis accelerometer of revisions 20 to 22: its x/y gains from byte 8, its offsets from
// byte 16. Revision 20 stores the diagonal whole, the later ones as a difference from 1.
void readTwoAxisAccelerometer(const Fields& in, ImuCalSensor& a, double diagonalBase, double offsetUnit) {
    // Elements 2 and 5 to 8 and the third offset stay as the record had them. With a base of 1 raw
    // -1638 gives about 0.95; with a base of 0 it takes raw 31130 to give the same gain.
    a.matrix[0] = in.s(8) * k2To15 + diagonalBase;
    a.matrix[1] = in.s(10) * k2To15;
    a.matrix[3] = in.s(12) * k2To15;
    a.matrix[4] = in.s(14) * k2To15 + diagonalBase;
    a.zeroOffset[0] = in.u(16) * offsetUnit;
    a.zeroOffset[1] = in.u(18) * offsetUnit;
}

// The accelerometer's and gyroscope's offsets are unsigned, the thermometer's signed.
void readOffsets(const Fields& in, int sensor, ImuCalSensor& s, int at, double unit = 1.0) {
    // The sign matters from 0x8000 up: those bytes read as 32768 for sensors 0 and 1 but as -32768
    // for sensor 2.
    if (sensor < 2) {
        in.u16s(s.zeroOffset, at, 3, unit);
    } else {
        in.s16s(s.zeroOffset, at, 3, unit);
    }
}

// Revisions 10, 11 and 12: float matrices, offsets and scales of three sensors from `base`; the
// accelerometer's offset and scale are stored sixteen times smaller.
void decodeFloatSensors(const Fields& in, int base, ImuCalRecord* r) {
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        // Each sensor takes 60 bytes: 36 of matrix, 12 of offsets and 12 of scales. From base 12
        // they start at 12, 72 and 132 and end just before byte 192, the last byte of a 193-byte
        // block.
        int o = base + 60 * b;
        // Offset and scale need the same factor: with both sixteen times larger, their ratio stays
        // as stored.
        double factor = b == 0 ? 16.0 : 1.0;
        in.floats(s.matrix, o, 9);
        in.floats(s.zeroOffset, o + 36, 3, factor);
        in.floats(s.scale, o + 48, 3, factor);
    }
}

void decodeRev10(const Fields& in, ImuCalRecord* r) {
    readPackedHeader(in, 4, r);
    decodeFloatSensors(in, 12, r);
}

void decodeRev12(const Fields& in, ImuCalRecord* r) {
    readPackedHeader(in, 8, r);
    decodeFloatSensors(in, 16, r);
    // Follows decodeFloatSensors because the limits are divided by the scales it reads. The block
    // has no second set, so limitB keeps its default.
    for (int b = 0; b < 3; ++b) in.noiseLimits(r->sensor[b].limitA, 196 + 12 * b, r->sensor[b].scale);
}

// This block has neither header nor scales. The divisions use the scales already in the record, so
// whatever supplies them has to be decoded first.
void decodeRev13(const Fields& in, ImuCalRecord* r) {
    for (int b = 0; b < 3; ++b) {
        in.noiseLimits(r->sensor[b].limitA, 12 + 12 * b, r->sensor[b].scale);
        in.noiseLimits(r->sensor[b].limitB, 48 + 12 * b, r->sensor[b].scale);
    }
    r->extraLimit1 = in.f(84);
    r->extraLimit2 = in.f(88);
}

void decodeRev20(const Fields& in, ImuCalRecord* r) {
    readDayNumberHeader(in, 4, r);
    ImuCalSensor& a = r->sensor[0];
    readTwoAxisAccelerometer(in, a, 0.0, 8);
    a.scale[0] = a.scale[1] = 4096;
    ImuCalSensor& g = r->sensor[1];
    readGainsAroundIdentity(in, g.matrix, 24);
    in.u16s(g.zeroOffset, 42, 3);
    fill3(g.scale, 5215.18896484375);
    ImuCalSensor& t = r->sensor[2];
    in.s16s(t.matrix, 48, 9, k2To15);
    in.s16s(t.zeroOffset, 66, 3);
    // The block stores a divisor instead of a scale: a word of 4 gives 32768 / 4 = 8192. The x
    // scale is then negated, which turns that axis round.
    for (int i = 0; i < 3; ++i) t.scale[i] = 32768.0 / in.u(72 + 2 * i);
    t.scale[0] = -t.scale[0];
}

// shift is how many bytes earlier everything after the accelerometer lies. With 4 (revision 22)
// the gyroscope's gains start at byte 20, right behind the two accelerometer offsets at 16 to 19;
// with 0 they start at 24.
void decodeRev21(const Fields& in, ImuCalRecord* r, int shift) {
    readDayNumberHeader(in, 4, r);
    ImuCalSensor& a = r->sensor[0];
    readTwoAxisAccelerometer(in, a, 1.0, 16);
    a.scale[0] = a.scale[1] = 2721.08843537415;
    a.scale[2] = 16;
    ImuCalSensor& g = r->sensor[1];
    readGainsAroundIdentity(in, g.matrix, 24 - shift);
    in.u16s(g.zeroOffset, 42 - shift, 3, 16);
    fill3(g.scale, 978.369740340355);
    ImuCalSensor& t = r->sensor[2];
    readGainsAroundIdentity(in, t.matrix, 48 - shift);
    in.s16s(t.zeroOffset, 66 - shift, 3, 16);
    fill3(t.scale, 14479.638009049773);
}

void decodeRev23(const Fields& in, ImuCalRecord* r) {
    readDayNumberHeader(in, 20, r);
    const double scales[3] = {6400, 978.369740340355, 14479.638009049773};
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        // 18 bytes of gains and 6 of offsets per sensor: the blocks start at 24, 48 and 72 and end
        // before byte 96, the checksum byte.
        int o = 24 + 24 * b;
        readGainsAroundIdentity(in, s.matrix, o);
        readOffsets(in, b, s, o + 18, 16);
        fill3(s.scale, scales[b]);
    }
}

void decodeRev25(const Fields& in, ImuCalRecord* r) {
    readDayNumberHeader(in, 20, r);
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        int o = 24 + 32 * b;
        readGainsAroundIdentity(in, s.matrix, o);
        readOffsets(in, b, s, o + 18, 16);
        double sensitivity = in.f(o + 24);
        double noise = in.f(o + 28);
        // The gyroscope's sensitivity is stored per degree; the record wants radians.
        fill3(s.scale, b == 1 ? 16.0 / (sensitivity * kPiSingle / 180.0) : 16.0 / sensitivity);
        // Must come before the scales are split per axis below, as it takes scale[0] for all three
        // axes. An accelerometer sensitivity of 0.005 gives a scale of 3200, and a noise of 0.1
        // then gives 0.1 * 16 / 3200 = 0.0005.
        fill3(s.limitA, std::fabs(noise * 16.0 / s.scale[0]));
        fill3(s.limitB, s.limitA[0] / 2.0);
        // Move the y and z gains out of the matrix into the scales.
        double m22 = s.matrix[4], m33 = s.matrix[8];
        // Column and scale are divided by the same gain, so each element over its column's scale
        // is unchanged: with m22 = 1.25, 0.05 / 3200 becomes 0.04 / 2560. m22 and m33 are copied
        // beforehand because the loop turns those two elements into 1.
        s.scale[1] = s.scale[0] / m22;
        s.scale[2] = s.scale[0] / m33;
        for (int row = 0; row < 3; ++row) {
            s.matrix[3 * row + 1] /= m22;
            s.matrix[3 * row + 2] /= m33;
        }
    }
}

void decodeRev27(const Fields& in, ImuCalRecord* r) {
    readDayNumberHeader(in, 4, r);
    const double scales[3] = {512, 5215.18903010937, 1000};
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        int o = 16 + 24 * b;
        readOffsets(in, b, s, o);
        // Gains are stored whole here, so no identity is added, and they follow the offsets
        // instead of preceding them.
        in.s16s(s.matrix, o + 6, 9, k2To15);
        fill3(s.scale, scales[b]);
    }
}

void decodeRev24(const Fields& in, ImuCalRecord* r) {
    readPackedHeader(in, 8, r);
    decodeFloatSensors(in, 32, r);
    for (int b = 0; b < 3; ++b) {
        // Each sensor has 24 bytes, limitA then limitB, starting at 212, 236 and 260; the two
        // extra limits follow at 284.
        in.noiseLimits(r->sensor[b].limitA, 212 + 24 * b, r->sensor[b].scale);
        in.noiseLimits(r->sensor[b].limitB, 224 + 24 * b, r->sensor[b].scale);
    }
    r->extraLimit1 = in.f(284);
    r->extraLimit2 = in.f(288);
}

// Revisions 26 and 28 differ only in how many thermal terms and coefficients they carry.
void decodeRev26(const Fields& in, ImuCalRecord* r, bool full) {
    readPackedHeader(in, 8, r);
    r->headerWord1 = in.w(16);
    r->headerWord2 = in.w(20);
    r->headerWord3 = in.w(24);
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        int o = 44 + 60 * b;
        in.floats(s.matrix, o, 9);
        in.floats(s.zeroOffset, o + 36, 3);
        in.floats(s.scale, o + 48, 3);
    }
    // Limits, thermal slope and (revision 26) thermal terms, sensor after sensor.
    const int limitBase[3] = {224, full ? 332 : 260, full ? 440 : 296};
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        int o = limitBase[b];
        in.floats(s.limitA, o, 3);
        in.floats(s.limitB, o + 12, 3);
        in.floats(s.thermalSlope, o + 24, 3);
        if (full) in.floats(s.thermalTerms, o + 36, b < 2 ? 18 : 3);
    }
    int o = full ? 488 : 332;
    in.floats(r->extraTriple1, o, 3);
    in.floats(r->extraTriple2, o + 12, 3);
    in.floats(r->sensor[1].auxVector, o + 24, 3);
    in.floats(r->sensor[1].auxMatrix, o + 36, 9);
    r->extraValue1 = in.f(o + 72);
    r->extraValue2 = in.f(o + 76);
    int coefficients = full ? 73 : 16;
    in.floats(r->coefficientTable, o + 80, coefficients);
    // The tail floats on the length of the coefficient table: 488 + 80 + 4 * 73 = 860 for revision
    // 26 and 332 + 80 + 4 * 16 = 476 for revision 28.
    int t = o + 80 + 4 * coefficients;
    // The gyroscope's reference temperature is stored first, then the accelerometer's.
    r->sensor[1].refTemperature = in.f(t);
    r->sensor[0].refTemperature = in.f(t + 4);
    r->sensor[2].refTemperature = in.f(t + 8);
    r->extraLimit1 = in.f(t + 12);
    r->extraLimit2 = in.f(t + 16);
}

void decodeRev30(const Fields& in, ImuCalRecord* r, bool withLimits) {
    readPackedHeader(in, 8, r);
    r->headerWord2 = in.w(16);
    r->headerWord3 = in.w(20);
    const double scaleNumerator[3] = {131622630.4, 20971520, 16384000};
    // Each sensor takes 30 bytes. The gap from 84 to 107 holds the gyroscope's auxVector and
    // auxMatrix, which is why the third sensor starts at 108 and not at 84.
    const int base[3] = {24, 54, 108};
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        in.s16s(s.matrix, base[b], 9, 1.0 / 16383);
        in.u16s(s.zeroOffset, base[b] + 18, 3);
        // The divisor is signed, so a negative word gives a negative scale. For the third sensor
        // 16384000 / 1000 = 16384.
        for (int i = 0; i < 3; ++i) s.scale[i] = scaleNumerator[b] / in.s(base[b] + 24 + 2 * i);
    }
    in.s16s(r->sensor[1].auxVector, 84, 3, 1.0 / 65535);
    in.s16s(r->sensor[1].auxMatrix, 90, 9, 1.0 / 65535);
    // Without limits the record keeps the limits and reference temperatures it already had from
    // the defaults.
    if (!withLimits) return;
    for (int b = 0; b < 3; ++b) {
        ImuCalSensor& s = r->sensor[b];
        int o = 138 + 18 * b;
        in.u16s(s.limitA, o, 3, 1.0 / 131072);
        in.u16s(s.limitB, o + 6, 3, 1.0 / 131072);
        in.s16s(s.thermalSlope, o + 12, 3, 1.0 / 128);
    }
    // Temperatures are stored in 1/256 degree: raw 6400 is 25.0.
    r->sensor[1].refTemperature = in.s(192) / 256.0;
    r->sensor[0].refTemperature = in.s(194) / 256.0;
    r->sensor[2].refTemperature = in.s(196) / 256.0;
}

// One value per sensor, indexed like ImuCalRecord's sensors and spread over its three axes.
struct LimitDefaults {
    double a[3], b[3], extra1, extra2;
};

}  // namespace

// The pointer goes into the constant table, so it stays valid and must not be freed. Numbers
// without a row, such as 14 or 29, give null.
const CalRevision* calfileFindRevision(int revision) {
    for (const CalRevision& rev : kRevisions) {
        if (rev.revision == revision) return &rev;
    }
    return nullptr;
}

void calfileDecodeRevision(const CalRevision& rev, const uint8_t* block, ImuCalRecord* r) {
    Fields in{block};
    // There is no default case, so a revision without a case leaves the record untouched. A new
    // row in kRevisions needs a case here as well.
    switch (rev.revision) {
        case 1: {
            // The oldest files carry the serial number alone; nothing of the defaults applies.
            *r = ImuCalRecord{};
            r->revision = 1;
            r->serial = in.w(4);
            break;
        }
        case 10:
        case 11:
            decodeRev10(in, r);
            break;
        case 12:
            decodeRev12(in, r);
            break;
        case 13:
            decodeRev13(in, r);
            break;
        case 20:
            decodeRev20(in, r);
            break;
        case 21:
            decodeRev21(in, r, 0);
            break;
        case 22:
            decodeRev21(in, r, 4);
            break;
        case 23:
            decodeRev23(in, r);
            break;
        case 24:
            decodeRev24(in, r);
            break;
        case 25:
            decodeRev25(in, r);
            break;
        case 26:
            decodeRev26(in, r, true);
            break;
        case 27:
            decodeRev27(in, r);
            break;
        case 28:
            decodeRev26(in, r, false);
            break;
        case 30:
            decodeRev30(in, r, false);
            break;
        case 31:
            decodeRev30(in, r, true);
            break;
    }
}

void calfileApplyDefaults(int revision, ImuCalRecord* r) {
    // k is about 1/32768, so 450 * k is about 0.0137.
    constexpr double k = 65537.0 / 2147483648.0;
    static const LimitDefaults kEarly = {{0.05, 0.01, 0.015}, {0.025, 0.005, 0.007}, 0.006, 0.003};
    static const LimitDefaults kCounts = {{450 * k, 175 * k, 150 * k}, {225 * k, 87.5 * k, 75 * k}, 0, 0};
    static const LimitDefaults kRev23 = {{350 * k, 125 * k, 150 * k}, {175 * k, 62.5 * k, 75 * k}, 0, 0};
    static const LimitDefaults kThermal = {{0.02, 0.04, 0.002}, {0.003, 0.01, 0.0005}, 0.006, 0.003};
    static const LimitDefaults kNone = {};

    // Revisions 1, 25, 30 and 31 match no branch and start from zero limits; 25 and 31 then fill
    // their own while decoding.
    const LimitDefaults* d = &kNone;
    if ((revision >= 10 && revision <= 13) || revision == 24) {
        d = &kEarly;
    } else if ((revision >= 20 && revision <= 22) || revision == 27) {
        d = &kCounts;
    } else if (revision == 23) {
        d = &kRev23;
    } else if (revision == 26 || revision == 28) {
        d = &kThermal;
    }
    r->headerWord2 = 0xFFFF;
    for (int b = 0; b < 3; ++b) {
        fill3(r->sensor[b].limitA, d->a[b]);
        fill3(r->sensor[b].limitB, d->b[b]);
        r->sensor[b].refTemperature = 25.0;
    }
    r->extraLimit1 = d->extra1;
    r->extraLimit2 = d->extra2;
}
