// The camera's calibration block: a 6-byte header (magic 0xDEAF, format 1, length) and up to
// three optional sections, each with its own date, parsed into a CameraCalRecord.
#pragma once

#include <cstddef>
#include <cstdint>

struct CameraCalRecord {
    uint32_t format;
    uint32_t section1Present;
    uint16_t section1Month, section1Day, section1Year;
    uint32_t serial;
    uint16_t section1Value1, section1Value2;
    uint32_t section2Present;
    uint16_t section2Month, section2Day, section2Year, section2Word;
    double section2Values[9];
    uint32_t section3Present;
    uint16_t section3Month, section3Day, section3Year, section3Word;
    double section3Vector[3];
    double section3Matrix[9];  // row by row
};
static_assert(sizeof(CameraCalRecord) == 224, "the application keeps this record as the camera stores it");

// Smallest block: the header alone.
inline constexpr int CAMERA_BLOCK_HEADER_SIZE = 6;

// Length of the whole block from its header (size bytes available): the length field when the
// magic is right and the length covers at least the header, else 0.
int calfileCameraBlockLength(const uint8_t* header, size_t size);

// Parses the block (size bytes available) into record. 0 when the magic is wrong, the stored
// length is below 6 or beyond size, the byte sum of the length bytes is not 0, or the format is
// not 1. A section that reaches past the stored length counts as absent; fields of an absent
// section keep what the record held.
int calfileParseCameraBlock(const uint8_t* block, size_t size, CameraCalRecord* record);
