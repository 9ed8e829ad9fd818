/*
 * Builds frames in up to three steps on a fixed buffer: start puts down the leading bytes, append
 * adds the payload, and finish closes with the checksum. Frames are returned by value and nothing
 * is shared between calls; the guard codes are fetched anew for each request that carries them.
 * For the receiving side, vsdpRequestLength tells where a request ends and vsdpCheckReply judges
 * an answer.
 */
#include "devlib/vsdp/vsdpframes.h"

#include <algorithm>
#include <initializer_list>

#include "devlib/devcore/devcore.h"

namespace {

// The checksum covers the bytes present so far, so nothing may be appended afterwards, and one
// byte of the buffer must still be free. Reading register 14 at address 1 gives A5 11 0E, whose
// sum 0xC4 is closed by 0x3C.
VsdpFrame finish(VsdpFrame f) {
    f.bytes[f.length] = devcoreFrameChecksum(f.bytes, f.length);
    ++f.length;
    return f;
}

VsdpFrame start(std::initializer_list<uint8_t> head) {
    VsdpFrame f;
    for (uint8_t b : head) f.bytes[f.length++] = b;
    return f;
}

// A null data appends n zeros. Callers must leave room: the longest frame, a program block, takes
// 4 + 16 + 1 = 21 bytes, exactly VSDP_MAX_FRAME.
void append(VsdpFrame& f, const uint8_t* data, int n) {
    for (int i = 0; i < n; ++i) f.bytes[f.length++] = data ? data[i] : 0;
}

VsdpFrame bootShort(uint8_t address, uint8_t sub) {
    return finish(
        start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_BOOTLOADER), VSDP_LEN_BOOT_SHORT, sub}));
}

}  // namespace

VsdpFrame vsdpPing(uint8_t address) {
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_PING)}));
}

VsdpFrame vsdpGetRegister(uint8_t address, uint8_t reg) {
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_GET_REGISTER), reg}));
}

VsdpFrame vsdpSetRegister(uint8_t address, uint8_t reg, uint8_t value) {
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_SET_REGISTER), reg, value}));
}

VsdpFrame vsdpStartStreaming(uint8_t address) {
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_START_STREAMING)}));
}

VsdpFrame vsdpTbit(uint8_t address) {
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_TBIT), VSDP_TBIT_PAYLOAD}));
}

VsdpFrame vsdpReadNvram(uint8_t address, uint16_t nvramAddress, int count) {
    count = std::clamp(count, 1, VSDP_NVRAM_MAX_COUNT);
    return finish(start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_READ_NVRAM),
                         static_cast<uint8_t>(nvramAddress & 0xFF), static_cast<uint8_t>(nvramAddress >> 8),
                         static_cast<uint8_t>(count)}));
}

VsdpFrame vsdpWriteNvram(uint8_t address, uint16_t nvramAddress, int count, const uint8_t* data) {
    // The clamp also sets how many bytes append reads from data: a count of 0 still reads one. The
    // result stays in the 1 to 4 that vsdpRequestLength accepts.
    count = std::clamp(count, 1, VSDP_NVRAM_MAX_COUNT);
    VsdpFrame f = start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_WRITE_NVRAM),
                         static_cast<uint8_t>(nvramAddress & 0xFF), static_cast<uint8_t>(nvramAddress >> 8),
                         static_cast<uint8_t>(count)});
    append(f, data, count);
    return finish(f);
}

// Three leading bytes, three of access code, the block, six data bytes, op and checksum make the
// 15 announced in byte 2.
VsdpFrame vsdpCalBlock(uint8_t address, uint8_t block, const uint8_t* data, uint8_t op) {
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    VsdpFrame f = start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_CAL_BLOCK), VSDP_LEN_CAL_BLOCK});
    append(f, codes.calAccess, VSDP_GUARD_CODE_SIZE);
    f.bytes[f.length++] = block;
    append(f, data, VSDP_CAL_BLOCK_SIZE);
    f.bytes[f.length++] = op;
    return finish(f);
}

VsdpFrame vsdpBootSetUpgradeMode(uint8_t address) {
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    VsdpFrame f =
        start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_BOOTLOADER), VSDP_LEN_BOOT_SET_UPGRADE_MODE});
    append(f, codes.bootEntry, VSDP_GUARD_CODE_SIZE);
    return finish(f);
}

VsdpFrame vsdpBootGetMode(uint8_t address) {
    return bootShort(address, VSDP_BOOT_GET_MODE);
}
VsdpFrame vsdpBootReset(uint8_t address) {
    return bootShort(address, VSDP_BOOT_RESET);
}
VsdpFrame vsdpBootCheckCrc(uint8_t address) {
    return bootShort(address, VSDP_BOOT_CHECK_CRC);
}

// Reads 16 bytes however little of the image is left; vsdpImageBlock pads a short last block to
// that size.
VsdpFrame vsdpBootWriteProgram(const uint8_t* sixteen, uint8_t address) {
    VsdpFrame f = start({VSDP_START, vsdpAddressCommand(address, VSDP_CMD_BOOTLOADER),
                         VSDP_LEN_BOOT_WRITE_PROGRAM, VSDP_BOOT_WRITE_PROGRAM});
    append(f, sixteen, VSDP_BOOT_BLOCK_SIZE);
    return finish(f);
}

// No finish here: an echo is a single byte without a checksum, which is why vsdpCheckReply takes n
// == 1 on the first byte alone.
VsdpFrame vsdpEcho(uint8_t address, uint8_t code) {
    return start({vsdpAddressCommand(address, code)});
}

VsdpFrame vsdpRegisterReply(uint8_t address, uint8_t value) {
    return finish(start({vsdpAddressCommand(address, VSDP_CMD_GET_REGISTER), value}));
}

// The reply does not repeat the count, so the reader has to know it from its request; 4 data bytes
// make a 6-byte reply.
VsdpFrame vsdpNvramReply(uint8_t address, int count, const uint8_t* data) {
    count = std::clamp(count, 1, VSDP_NVRAM_MAX_COUNT);
    VsdpFrame f = start({vsdpAddressCommand(address, VSDP_CMD_READ_NVRAM)});
    append(f, data, count);
    return finish(f);
}

VsdpFrame vsdpCalBlockReply(uint8_t address, uint8_t block, const uint8_t* six) {
    VsdpFrame f = start({vsdpAddressCommand(address, VSDP_CMD_CAL_BLOCK), VSDP_CAL_REPLY_MARK, block});
    append(f, six, VSDP_CAL_BLOCK_SIZE);
    return finish(f);
}

// 0x0F equals the address/command byte of a bootloader request at address 0, so vsdpCheckReply
// matches this reply only to requests sent there.
VsdpFrame vsdpBootReply(uint8_t status) {
    return finish(start({VSDP_BOOT_ECHO, status}));
}

bool vsdpCheckReply(uint8_t requestByte1, const uint8_t* reply, int n) {
    if (reply == nullptr || n < 1 || reply[0] != requestByte1) return false;
    return n == 1 || devcoreFrameChecksum(reply, n) == 0;
}

int vsdpRequestLength(const uint8_t* bytes, int have) {
    if (have < 2) return 0;
    switch (bytes[1] & 0x0F) {
        case VSDP_CMD_PING:
        case VSDP_CMD_START_STREAMING:
            return 3;
        case VSDP_CMD_GET_REGISTER:
        case VSDP_CMD_TBIT:
            return 4;
        case VSDP_CMD_SET_REGISTER:
            return 5;
        case VSDP_CMD_READ_NVRAM:
            return VSDP_LEN_READ_NVRAM;
        case VSDP_CMD_WRITE_NVRAM: {
            // The count sits in byte 4, so fewer than 5 bytes cannot settle the length; a count of
            // 2 gives 8.
            if (have < 5) return 0;
            const int count = bytes[4];
            if (count < 1 || count > VSDP_NVRAM_MAX_COUNT) return -1;
            return VSDP_LEN_WRITE_NVRAM_BASE + count;
        }
        case VSDP_CMD_CAL_BLOCK:
        case VSDP_CMD_EXTENDED:
        case VSDP_CMD_BOOTLOADER: {
            if (have < 3) return 0;
            const int length = bytes[2];
            // The minimum of 4 covers start, command, length and checksum; the maximum is what a
            // VsdpFrame holds.
            if (length < 4 || length > VSDP_MAX_FRAME) return -1;
            return length;
        }
        default:
            return -1;
    }
}
