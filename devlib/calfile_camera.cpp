/*
 * Validates a camera calibration block and copies out the sections it contains.
 * calfileParseCameraBlock() gets a trusted-size check from calfileCameraBlockLength(), then tests
 * the byte sum and format before it writes to the record. Each section sits at a fixed offset and
 * begins with a presence byte, so one can be absent without moving the others.
 */
#include "devlib/calfile_camera.h"

#include "devlib/calfile.h"
#include "devlib/lebytes.h"

namespace {

constexpr uint16_t kMagic = 0xDEAF;

// Start and end (exclusive) of each section in the block.
constexpr int kSection1 = 6, kSection1End = 19;
// A presence byte, a 4-byte date, a 2-byte word and nine 4-byte floats make 43 bytes, hence 19 to
// 62.
constexpr int kSection2 = 19, kSection2End = 62;
// As section 2 with three more floats: 7 + 12 + 36 = 55 bytes.
constexpr int kSection3 = 62, kSection3End = 117;

void unpackDate(const uint8_t* p, uint16_t* month, uint16_t* day, uint16_t* year) {
    // Clamping turns an all-zero date word into 1 January 1996.
    CalDate d = calfileClampDate(calfileUnpackDate(leGetU32(p)));
    *month = d.month;
    *day = d.day;
    *year = d.year;
}

}  // namespace

int calfileCameraBlockLength(const uint8_t* header, size_t size) {
    if (!header || size < CAMERA_BLOCK_HEADER_SIZE || leGetU16(header) != kMagic) return 0;
    int length = leGetU16(header + 4);
    return length < CAMERA_BLOCK_HEADER_SIZE ? 0 : length;
}

int calfileParseCameraBlock(const uint8_t* block, size_t size, CameraCalRecord* record) {
    int length = calfileCameraBlockLength(block, size);
    if (length == 0 || static_cast<size_t>(length) > size) return 0;
    // The sum includes the block's own check byte; bytes after the stored length are ignored.
    if (calfileByteSum(block, length) != 0) return 0;
    uint16_t format = leGetU16(block + 2);
    if (format != 1) return 0;
    record->format = format;

    // The length is tested first, so the presence byte is read only when the whole section fits. A
    // 30-byte block can hold section 1 but not section 2.
    record->section1Present = length >= kSection1End && block[kSection1] != 0;
    if (record->section1Present) {
        const uint8_t* s = block + kSection1;
        unpackDate(s + 1, &record->section1Month, &record->section1Day, &record->section1Year);
        record->serial = leGetU32(s + 5);
        record->section1Value1 = leGetU16(s + 9);
        record->section1Value2 = leGetU16(s + 11);
    }
    record->section2Present = length >= kSection2End && block[kSection2] != 0;
    if (record->section2Present) {
        const uint8_t* s = block + kSection2;
        unpackDate(s + 1, &record->section2Month, &record->section2Day, &record->section2Year);
        record->section2Word = leGetU16(s + 5);
        for (int i = 0; i < 9; ++i) record->section2Values[i] = leGetFloat(s + 7 + 4 * i);
    }
    record->section3Present = length >= kSection3End && block[kSection3] != 0;
    if (record->section3Present) {
        const uint8_t* s = block + kSection3;
        unpackDate(s + 1, &record->section3Month, &record->section3Day, &record->section3Year);
        record->section3Word = leGetU16(s + 5);
        for (int i = 0; i < 3; ++i) record->section3Vector[i] = leGetFloat(s + 7 + 4 * i);
        // The matrix follows the three vector floats: 7 + 3 * 4 = 19.
        for (int i = 0; i < 9; ++i) record->section3Matrix[i] = leGetFloat(s + 19 + 4 * i);
    }
    return 1;
}
