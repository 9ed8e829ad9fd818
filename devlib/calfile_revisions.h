// Layouts of the IMU calibration revisions, shared by the calfile dispatcher and its parsers.
#pragma once

#include <cstdint>

#include "devlib/calfile.h"

// How a revision guards its bytes.
enum class CalChecksum {
    LastByteSum,   // last byte = 8-bit sum of all bytes before it
    ZeroSumFrom2,  // 8-bit sum of bytes 2..last is 0
    StoredLength,  // last byte = sum of the first min(size, stored length) - 1 bytes
};

struct CalRevision {
    int revision;
    int blockSize;  // bytes of this revision's own block
    int fileSize;   // bytes of the whole file (two blocks for revisions 10 and 11)
    CalChecksum checksum;
    int cipherStart;   // first enciphered byte, 0 when none
    int cipherBlocks;  // 8-byte blocks deciphered
    int keyOffset;     // 16-byte key
};

// The revision's layout, or null for a revision not known.
const CalRevision* calfileFindRevision(int revision);

// Largest block of any revision.
inline constexpr int CAL_MAX_BLOCK = 881;

// Fills the record's fields from a block of the revision (deciphered, at least blockSize bytes).
void calfileDecodeRevision(const CalRevision& rev, const uint8_t* block, ImuCalRecord* record);

// Sets the limit defaults of the revision, the 0xFFFF header word and 25 degree references.
void calfileApplyDefaults(int revision, ImuCalRecord* record);
