// Dates, byte sums and the TEA decipherment shared by the calibration formats.
#include "devlib/calfile.h"
#include "devlib/lebytes.h"

// No range check here: 0x030F07E8 gives month 3, day 15, year 2024, and an impossible month passes
// through to calfileClampDate().
CalDate calfileUnpackDate(uint32_t packed) {
    return {static_cast<uint16_t>(packed >> 24), static_cast<uint16_t>((packed >> 16) & 0xFF),
            static_cast<uint16_t>(packed & 0xFFFF)};
}

namespace {

bool isLeapYear(int year) {
    return year % 4 == 0;
}

}  // namespace

CalDate calfileDayNumberDate(uint16_t dayNumber) {
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = dayNumber;
    // Whole years are taken off while n exceeds the year's length: 366 stays in 2000 as 31
    // December, 367 becomes 1 January 2001.
    int year = 2000;
    while (n > (isLeapYear(year) ? 366 : 365)) n -= isLeapYear(year++) ? 366 : 365;
    int month = 0;
    // Stops at December, which takes what is left. Day 60 loses 31 for January and gives 29
    // February 2000.
    while (month < 11) {
        int days = kMonthDays[month] + (month == 1 && isLeapYear(year) ? 1 : 0);
        if (n <= days) break;
        n -= days;
        ++month;
    }
    return {static_cast<uint16_t>(month + 1), static_cast<uint16_t>(n), static_cast<uint16_t>(year)};
}

// Each field is limited on its own, so 31 February passes.
CalDate calfileClampDate(CalDate d) {
    if (d.month == 0) d.month = 1;
    if (d.month > 12) d.month = 12;
    if (d.day == 0) d.day = 1;
    if (d.day > 31) d.day = 31;
    if (d.year < 1996) d.year = 1996;
    if (d.year > 2100) d.year = 2100;
    return d;
}

uint8_t calfileByteSum(const uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    // Keeps the low 8 bits: 200 + 100 gives 44.
    return static_cast<uint8_t>(sum);
}

void teaDecipher(uint8_t* block, const uint8_t* key) {
    uint32_t v0 = leGetU32(block), v1 = leGetU32(block + 4);
    const uint32_t k0 = leGetU32(key), k1 = leGetU32(key + 4), k2 = leGetU32(key + 8),
                   k3 = leGetU32(key + 12);
    const uint32_t delta = 0x9E3779B9;
    uint32_t sum = 0xC6EF3720;  // delta * 32
    // Runs the enciphering rounds backwards: v1 is undone before v0, and sum falls from its final
    // value to 0.
    for (int round = 0; round < 32; ++round) {
        v1 -= ((v0 << 4) + k2) ^ (v0 + sum) ^ ((v0 >> 5) + k3);
        v0 -= ((v1 << 4) + k0) ^ (v1 + sum) ^ ((v1 >> 5) + k1);
        sum -= delta;
    }
    lePutU32(block, v0);
    lePutU32(block + 4, v1);
}
