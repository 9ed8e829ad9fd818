/*
 * Checks a calibration image and fills a record from it, driven by the CalRevision entry that
 * calfileFindRevision() returns. calfileParseImuCal() clears the record, sets defaults and then
 * has calfileParseImuRevision() test length and checksum, decipher a copy and decode it. Revisions
 * 10 and 11 go through that second function twice. Failures pass through fail(), which leaves its
 * text in one shared buffer.
 */
#include "devlib/calfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devlib/calfile_revisions.h"
#include "devlib/lebytes.h"
#include "devlib/osutil.h"

namespace {

constexpr uint16_t kMagic = 0xA5B4;
constexpr int kSecondBlockOffset = 193;

// Shared by all callers: the pointer from calfileLastError() shows the newest failure, and a
// success does not clear it.
char g_message[256];

int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns 0 so that callers can write "return fail(...)". The text ends in a newline; if it fills
// all 255 places, its last character gives way to one.
int fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_message, sizeof g_message, format, args);
    va_end(args);
    size_t len = std::strlen(g_message);
    if (len > 0 && g_message[len - 1] != '\n') {
        if (len == sizeof g_message - 1) --len;
        g_message[len] = '\n';
        g_message[len + 1] = '\0';
    }
    osutilLog(g_message);
    return 0;
}

bool checksumHolds(const CalRevision& rev, const uint8_t* b, uint32_t* storedLength) {
    const int size = rev.blockSize;
    switch (rev.checksum) {
        case CalChecksum::LastByteSum:
            return calfileByteSum(b, size - 1) == b[size - 1];
        case CalChecksum::ZeroSumFrom2:
            // The checksum byte is part of this sum, and the first two bytes are left out.
            return calfileByteSum(b + 2, size - 2) == 0;
        case CalChecksum::StoredLength: {
            *storedLength = leGetU32(b + 4);
            // A stored length of 0 leaves no byte to sum; the count never reaches before the block.
            int count = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(size), *storedLength)) - 1;
            // The expected value is the block's last byte even when the stored length is shorter:
            // length 100 sums bytes 0 to 98. Capping before the cast keeps a huge length from
            // turning negative.
            return calfileByteSum(b, std::max(count, 0)) == b[size - 1];
        }
    }
    return false;
}

bool isOldRevision(int revision) {
    return revision >= 10 && revision <= 22;
}

}  // namespace

const char* calfileLastError() {
    return g_message;
}

int calfileGetFileSize(const uint8_t* image, size_t length) {
    if (!image || length < 4 || leGetU16(image) != kMagic) return fail("Invalid magic number\n");
    int revision = leGetU16(image + 2);
    const CalRevision* rev = calfileFindRevision(revision);
    if (!rev) return fail("GetFileSize does not support file rev %d\n", revision);
    return rev->fileSize;
}

int calfileParseImuRevision(const uint8_t* block, size_t length, ImuCalRecord* record, int refuseOld) {
    if (!block || length < 4)
        return fail("Calibration block too short (%d bytes)\n", static_cast<int>(length));
    int revision = leGetU16(block + 2);
    // Written before the revision is checked, so a refused block changes this field too.
    record->revision = static_cast<uint16_t>(revision);
    const CalRevision* rev = calfileFindRevision(revision);
    if (!rev || (refuseOld && isOldRevision(revision)))
        return fail("Bad cal file revision number %d\n", revision);
    if (length < static_cast<size_t>(rev->blockSize)) {
        return fail("File rev %d needs %d bytes, only %d given\n", revision, rev->blockSize,
                    static_cast<int>(length));
    }
    uint32_t storedLength = 0;
    if (!checksumHolds(*rev, block, &storedLength)) {
        if (rev->checksum == CalChecksum::StoredLength) {
            return fail("Bad checksum, file rev %d, size %d, %d\n", revision, rev->blockSize,
                        static_cast<int>(storedLength));
        }
        return fail("Bad checksum, file rev %d\n", revision);
    }
    // Deciphering works on a copy: the caller's image keeps its stored bytes (and checksum), so
    // it can be parsed or checked again.
    uint8_t copy[CAL_MAX_BLOCK];
    std::memcpy(copy, block, static_cast<size_t>(rev->blockSize));
    // The checksum covers the stored, still enciphered bytes, so this step must follow it. The key
    // is taken from the same block, and 0 cipher blocks leave the copy as it is.
    for (int i = 0; i < rev->cipherBlocks; ++i)
        teaDecipher(copy + rev->cipherStart + 8 * i, copy + rev->keyOffset);
    calfileDecodeRevision(*rev, copy, record);
    return 1;
}

int calfileParseImuCal(const uint8_t* image, size_t length, ImuCalRecord* record, int refuseOld) {
    // Cleared before any check, so after a bad magic number the record holds zeros, not old data.
    std::memset(record, 0, sizeof *record);
    if (!image || length < 4 || leGetU16(image) != kMagic) return fail("Invalid magic number\n");
    int revision = leGetU16(image + 2);
    if (revision == 13) return fail("File rev %d not valid for primary format\n", revision);
    // Defaults go in before the parse, which writes over them; the other order would wipe out
    // parsed values.
    calfileApplyDefaults(revision, record);
    if (!calfileParseImuRevision(image, length, record, refuseOld)) return 0;
    if (revision == 10 || revision == 11) {
        // The second block only adds limits; the record is usable without it.
        if (length > kSecondBlockOffset) {
            // The result is ignored on purpose: calfileLastError() may name a problem here
            // although the function returns 1.
            calfileParseImuRevision(image + kSecondBlockOffset, length - kSecondBlockOffset, record,
                                    refuseOld);
        } else {
            fail("File rev %d has no second block\n", revision);
        }
        // Parsing the second block put that block's own revision into the record; this restores
        // the image's.
        record->revision = static_cast<uint16_t>(revision);
    }
    return 1;
}
