#pragma once

#include <cstdint>

#include "devlib/vsdp/packets.h"

// Collects the chip's device-information block (registers 0-31, one F-Bit per packet: packet id
// n carries bit n & 7 of byte n >> 3) and counts sequence errors.

struct SxFBitState {
    uint8_t block[SX_FBIT_BLOCK_SIZE] = {};
    int count = 0;  // packets collected since id 0
    uint8_t previousId = 0;
    uint8_t currentId = 0;
    int sequenceErrors = 0;
    int temperatureCount = 0;  // of registerView, 0.05 degrees C per count
};

// One accepted packet of a type below 200 (other types are ignored and give false).
// packetsBefore is the number of packets processed since streaming started, this one not
// counted. When a whole run of ids 0..255 has been collected, its 32 bytes replace registers 0-31
// of registerView (256 bytes) and the result is true.
bool CollectFBit(const uint8_t* bytes, int type, int packetsBefore, SxFBitState& state,
                 uint8_t* registerView);

// The sequence rule on its own: a step that is not +1 counts, except steps from 0 or 255, steps
// into 0, and the first six packets of a stream.
bool IsSequenceError(uint8_t previousId, uint8_t currentId, int packetsBefore);
