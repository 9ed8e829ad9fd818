// Stream packet layout of the Strixel chip: length by packet type and the decode of one
// packet into SxData. Internal to the chip interface.
#pragma once

#include <cstdint>

#include "sample/Strixel.h"

// Length in bytes of a packet of this type; 0 for a type the client cannot read.
int sxPacketLength(int type);

// Decodes a complete, checked packet (its type at byte 1) into out. 0 for a type outside 1-9.
int sxDecodePacket(const uint8_t* packet, SxData* out);
