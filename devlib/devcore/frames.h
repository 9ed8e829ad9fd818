#pragma once

#include <cstdint>

// Command frames and replies: the direct frame (0xA5) for a device wired to the port, the linked
// frame (0xB4) for a device behind the port's radio receiver, and the short and long reply
// headers. Every function here is pure apart from the notes it leaves in the target.

constexpr uint8_t DEVCORE_DIRECT_START = 0xA5;
constexpr uint8_t DEVCORE_LINKED_START = 0xB4;
constexpr int DEVCORE_MAX_COMMAND = 290;  // bytes of one command, code included
constexpr int DEVCORE_MAX_REPLY_DATA = 290;
constexpr int DEVCORE_MAX_REPLY = 300;  // a gathered reply never exceeds the receive buffer
constexpr int DEVCORE_MAX_FRAME = DEVCORE_MAX_COMMAND + 6;
constexpr uint8_t DEVCORE_BROADCAST_ADDRESS = 15;

// The fields of a device record that framing reads, and the two it writes.
struct DevcoreFrameTarget {
    int type = 0;             // device type code (register 0)
    uint8_t address = 0;      // 0..15
    int linkKind = 0;         // 0 for a direct device
    uint16_t linkId = 0;      // 0 until the device's ID has been learned
    int crcReply = 0;         // the device guards some replies with CRC-16
    int shortReply = 0;       // written by devcoreBuildFrame: the reply has the short header
    uint16_t lastLinkId = 0;  // written by devcoreCheckReply from a long header
};

// Why a reply was refused; devcoreReplyProblemText gives the text, with %s for the device name.
enum class DevcoreReplyProblem {
    None,
    Incomplete,      // fewer bytes than the layout needs
    WrongLength,     // long header's length field
    LinkIdMismatch,  // long header's link ID
    EchoMismatch,
    BadChecksum,
    DataOutOfRange,  // expected data length outside 0..290
};

// Two's complement of the 8-bit sum of the count bytes: the byte that makes a frame sum to 0.
uint8_t devcoreFrameChecksum(const uint8_t* bytes, int count);

// Builds the frame of a command of n bytes (code first) for the target into frame, which holds
// capacity bytes. Sets *frameLength and *echo (the address/command byte as placed, which the
// reply must carry) and the target's short-reply note. Returns 1, or 0 when n is outside 1..290,
// when a linked frame would not fit its 7-bit length field, or when capacity is too small.
int devcoreBuildFrame(DevcoreFrameTarget& target, const uint8_t* command, int n, uint8_t* frame, int capacity,
                      int* frameLength, uint8_t* echo);

// 1 when a reply with this echo byte carries CRC-16 instead of a checksum byte.
int devcoreReplyUsesCrc(const DevcoreFrameTarget& target, uint8_t echo);

// Bytes before the data: 1 for the short header, 5 for the long one.
int devcoreReplyHeaderSize(const DevcoreFrameTarget& target, uint8_t echo);

// Total bytes of the reply that carries d data bytes (no check bytes when d is 0).
int devcoreReplyLength(const DevcoreFrameTarget& target, uint8_t echo, int d);

// Checks a gathered reply of length bytes against the expected echo and data length d. On
// success returns 1 and points *data (when given) at the d data bytes inside reply. On failure
// returns 0 and sets *problem (when given). A long header's link ID is stored in the target as
// its last received link ID before the link IDs are compared.
int devcoreCheckReply(DevcoreFrameTarget& target, uint8_t echo, const uint8_t* reply, int length, int d,
                      const uint8_t** data, DevcoreReplyProblem* problem);

// Whether the first have bytes of reply can still begin the reply of this echo and d data bytes,
// as far as they have come: a long header's length field and link ID (once learned), then the
// echo. 1 or 0.
int devcoreReplyBegins(const DevcoreFrameTarget& target, uint8_t echo, const uint8_t* reply, int have, int d);

// The message format of a refusal ("Echo mismatch for %s"), or "" for None.
const char* devcoreReplyProblemText(DevcoreReplyProblem problem);
