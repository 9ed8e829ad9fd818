/*
 * Adds up frame bytes to set or check the closing checksum byte.
 */
#include "app/routines/framechecksum.h"

void SetFrameChecksum(uint8_t* frame, int length) {
    if (length < 1) return;
    unsigned sum = 0;
    for (int i = 0; i < length - 1; ++i) sum += frame[i];
    // Bytes 0x10 and 0x20 sum to 0x30, so 0xD0 is stored; the cast keeps the low byte.
    frame[length - 1] = static_cast<uint8_t>(-sum);
}

bool IsFrameChecksumValid(const uint8_t* frame, int length) {
    if (length < 1) return false;
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum += frame[i];
    return (sum & 0xFF) == 0;
}
