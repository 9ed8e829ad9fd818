#pragma once

#include <cstdint>
#include <vector>

#include "devlib/vsdp/vsdp.h"

// Builders of the chip's request and reply frames, shared by the chip tools and the simulated
// chip. Every frame ends with the zero-sum checksum. Requests that carry a guard code take it
// from the codes in force (devlib/devcore/guardcodes.h).

struct VsdpFrame {
    uint8_t bytes[VSDP_MAX_FRAME] = {};
    int length = 0;

    const uint8_t* data() const { return bytes; }
    int size() const { return length; }
    std::vector<uint8_t> vector() const { return {bytes, bytes + length}; }
};

// The address/command byte.
constexpr uint8_t vsdpAddressCommand(uint8_t address, uint8_t code) {
    return static_cast<uint8_t>(((address & 0x0F) << 4) | (code & 0x0F));
}

// The header byte of the chip's stream packets at this address.
constexpr uint8_t vsdpStreamHeader(uint8_t address) {
    return vsdpAddressCommand(address, VSDP_CMD_START_STREAMING);
}

VsdpFrame vsdpPing(uint8_t address);
VsdpFrame vsdpGetRegister(uint8_t address, uint8_t reg);
VsdpFrame vsdpSetRegister(uint8_t address, uint8_t reg, uint8_t value);
VsdpFrame vsdpStartStreaming(uint8_t address);
VsdpFrame vsdpTbit(uint8_t address);
// count 1-4 (clamped); data holds count bytes.
VsdpFrame vsdpReadNvram(uint8_t address, uint16_t nvramAddress, int count);
VsdpFrame vsdpWriteNvram(uint8_t address, uint16_t nvramAddress, int count, const uint8_t* data);
// Calibration-block request: data holds six bytes (nullptr for zeros); op is VSDP_CAL_OP_*.
VsdpFrame vsdpCalBlock(uint8_t address, uint8_t block, const uint8_t* data, uint8_t op);

// Bootloader requests; the tools send them to address 0.
VsdpFrame vsdpBootSetUpgradeMode(uint8_t address = 0);
VsdpFrame vsdpBootGetMode(uint8_t address = 0);
VsdpFrame vsdpBootReset(uint8_t address = 0);
VsdpFrame vsdpBootCheckCrc(uint8_t address = 0);
// sixteen image bytes
VsdpFrame vsdpBootWriteProgram(const uint8_t* sixteen, uint8_t address = 0);

// Replies.
VsdpFrame vsdpEcho(uint8_t address, uint8_t code);
VsdpFrame vsdpRegisterReply(uint8_t address, uint8_t value);
VsdpFrame vsdpNvramReply(uint8_t address, int count, const uint8_t* data);
VsdpFrame vsdpCalBlockReply(uint8_t address, uint8_t block, const uint8_t* six);
VsdpFrame vsdpBootReply(uint8_t status);

// A reply of n bytes to the request whose byte 1 is requestByte1: n > 1 must start with that
// byte and sum to 0; a one-byte reply is the echo alone. Bootloader replies start with 0x0F.
bool vsdpCheckReply(uint8_t requestByte1, const uint8_t* reply, int n);

// Frame length of a request from its first bytes: have holds the bytes received so far
// (at least 2). Returns the length, 0 when more bytes are needed to tell, or -1 for a command
// code or length byte no request has.
int vsdpRequestLength(const uint8_t* bytes, int have);
