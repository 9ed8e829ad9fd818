/*
 * Rebuilds registers 0-31 from the one F-Bit in each packet, over a run of 256 ids. CollectFBit
 * gathers the bits in the caller's state, copies the block into the register view only after a
 * full run, then takes the temperature from that view and counts id jumps. Packets must come in
 * arrival order, as each id is compared with the one before.
 */
#include "chiptools/viewer/FBitCollector.h"

#include <cstring>

#include "devlib/vsdp/vsdpregisters.h"

bool IsSequenceError(uint8_t previousId, uint8_t currentId, int packetsBefore) {
    return currentId != previousId + 1 && previousId != 0 && previousId != 255 && currentId != 0 &&
           packetsBefore > 5;
}

bool CollectFBit(const uint8_t* bytes, int type, int packetsBefore, SxFBitState& state,
                 uint8_t* registerView) {
    if (type >= 200) return false;
    state.previousId = state.currentId;
    uint8_t id = 0;
    int fbit = 0;
    GetPacketIdAndFBit(bytes, type, &id, &fbit);
    state.currentId = id;
    if (id == 0) {
        state.count = 0;
        std::memset(state.block, 0, sizeof state.block);
    }
    if (state.count > 255) state.count = 0;
    // Bits are only ORed in, so the block has to be zeroed at id 0.
    state.block[id >> 3] |= static_cast<uint8_t>((fbit & 1) << (id & 7));
    ++state.count;
    bool copied = false;
    // A run that lost one packet reaches id 255 with a count of 255 and is not copied.
    if (id == 255 && state.count == 256) {
        std::memcpy(registerView, state.block, sizeof state.block);
        copied = true;
    }
    // Registers 24-27 as one word: the temperature is its bits 31:20.
    const uint32_t word = vsdpRegisterValue(registerView, 24, 4);
    const int field = static_cast<int>(word >> 20) & 0xFFF;
    // Sign-extends 12 bits: 0xFFF becomes 4095 - 4096 = -1.
    state.temperatureCount = field >= 0x800 ? field - 0x1000 : field;
    if (IsSequenceError(state.previousId, state.currentId, packetsBefore)) ++state.sequenceErrors;
    return copied;
}
