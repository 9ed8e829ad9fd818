// IMU calibration images: the fifteen revisions of the factory calibration file an IMU keeps at
// the start of its memory, their checksum rules, deciphering, defaults and dates, parsed into an
// ImuCalRecord. Errors leave a text in calfileLastError() and go to the library log.
#pragma once

#include <cstddef>
#include <cstdint>

// One sensor triad (accelerometers, gyroscopes, third sensor) of the record.
struct ImuCalSensor {
    double matrix[9];  // 3 x 3, row by row
    double zeroOffset[3];
    double scale[3];
    double limitA[3];
    double limitB[3];
    double auxVector[3];
    double auxMatrix[9];  // row by row
    double thermalSlope[3];
    double thermalTerms[18];  // six triples
    double refTemperature;    // degrees Celsius
};

struct ImuCalRecord {
    uint32_t serial;
    uint16_t revision;
    uint32_t headerWord1, headerWord2, headerWord3;
    uint16_t month, day, year;
    ImuCalSensor sensor[3];
    double extraTriple1[3];
    double extraTriple2[3];
    double extraValue1, extraValue2;
    double coefficientTable[73];
    double extraLimit2, extraLimit1;
};
static_assert(sizeof(ImuCalRecord) == 2016, "the application keeps one record per station");

struct CalDate {
    uint16_t month, day, year;
};

// Date of a packed word: month in bits 24..31, day in bits 16..23, year in bits 0..15.
CalDate calfileUnpackDate(uint32_t packed);
// Date of a day number, 1 being 1 January 2000 (every fourth year a leap year).
CalDate calfileDayNumberDate(uint16_t dayNumber);
// The date clamped to month 1..12, day 1..31, year 1996..2100.
CalDate calfileClampDate(CalDate date);

// 8-bit sum of count bytes (0 for a count of 0 or less).
uint8_t calfileByteSum(const uint8_t* bytes, int count);

// Deciphers one 8-byte block in place with TEA (32 rounds) under a 16-byte key; the block and
// the key are little-endian 32-bit words.
void teaDecipher(uint8_t* block, const uint8_t* key);

// Size in bytes of the image's revision (length bytes available); 0 for a wrong magic, a
// revision not known, or fewer than 4 bytes.
int calfileGetFileSize(const uint8_t* image, size_t length);

// Parses the image (length bytes available) into record. The image is not changed. With
// refuseOld set, revisions 10 to 22 are refused. 1 when parsed, else 0 with the reason in
// calfileLastError().
int calfileParseImuCal(const uint8_t* image, size_t length, ImuCalRecord* record, int refuseOld);

// Parses one block by its own revision into record, over the defaults already there (the first
// block of an image, and the second block of revisions 10 and 11). 1 when parsed, else 0.
int calfileParseImuRevision(const uint8_t* block, size_t length, ImuCalRecord* record, int refuseOld);

// Text of the last error (empty before the first).
const char* calfileLastError();
