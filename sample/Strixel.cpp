// Chip interface of sxk_sample: command transactions, autodetection, register access and
// the stream state. Packet decoding is in StrixelDecode.cpp.
#include "sample/Strixel.h"

#include "sample/OS.h"
#include "sample/StrixelDecode.h"

namespace {

constexpr uint8_t SX_START = 0xA5;
constexpr uint8_t SX_CMD_PING = 0;  // also ends a stream
constexpr uint8_t SX_CMD_GET_REGISTER = 1;
constexpr uint8_t SX_CMD_SET_REGISTER = 2;
constexpr uint8_t SX_CMD_START_STREAMING = 5;
constexpr unsigned int SX_REPLY_TIMEOUT_MS = 40;
constexpr unsigned int SX_PACKET_TIMEOUT_MS = 40;
constexpr int SX_MAX_REGISTERS = 4;

// Rates the search tries, the chip's default first.
constexpr int _rate[] = {115200, 38400, 230400, 460800, 921600};

int _connected = 0;
int _streaming = 0;
int _packetReady = 0;
int _portFailed = 0;
int _sxAddress = 0;
int _portNumber = 0;
// Fixed when streaming starts; sxReadPacket takes the expected length from it.
uint8_t _packetType = 0;
int _packetPos = 0;
unsigned int _packetTime = 0;
uint8_t _response[200];
uint8_t _packet[200];

uint8_t _addressByte(uint8_t command) {
    // Address 3 with command 5 gives 0x35.
    return static_cast<uint8_t>((_sxAddress << 4) | command);
}

// Checksum byte that makes the whole frame sum to 0 modulo 256.
uint8_t _checksum(const uint8_t* bytes, int len) {
    unsigned sum = 0;
    for (int i = 0; i < len; ++i) sum += bytes[i];
    // For a ping to address 3, 0xA5 + 0x30 = 0xD5, so the byte is 0x2B and the total 0x100 is 0 in
    // the low 8 bits.
    return static_cast<uint8_t>(-sum);
}

bool _sumsToZero(const uint8_t* bytes, int len) {
    return _checksum(bytes, len) == 0;
}

// Sends one frame and polls for a reply of exactly replyLength bytes until SX_REPLY_TIMEOUT_MS has
// passed. With replyLength 0 it returns after the write, and reply may be null.
int _issueCommand(const uint8_t* frame, int length, int replyLength, uint8_t* reply) {
    // Leftovers from an earlier exchange would otherwise be taken for this reply.
    if (!osComPortFlush(_portNumber)) return 0;
    if (!osComPortWrite(_portNumber, frame, length)) return 0;
    if (replyLength <= 0) return 1;
    unsigned int start = osTimeGet();
    int received = 0;
    for (;;) {
        int got = 0;
        if (!osComPortRead(_portNumber, reply + received, replyLength - received, &got)) return 0;
        received += got;
        if (received >= replyLength) break;
        osTimeWait(1);
        if (osTimeGetElapsed(start) >= SX_REPLY_TIMEOUT_MS) break;
    }
    if (received == 0) return 0;  // silent: the search passes over empty addresses quietly
    if (received != replyLength) {
        osErrorDisplay("Incorrect response length");
        return 0;
    }
    // A reply must begin with the frame's own address and command byte.
    if (reply[0] != frame[1]) return 0;
    // A 1-byte reply is only that echo and carries no checksum.
    if (replyLength > 1 && !_sumsToZero(reply, replyLength)) {
        osErrorDisplay("Invalid checksum");
        return 0;
    }
    return 1;
}

int _issuePing(int awaitReply) {
    uint8_t frame[3] = {SX_START, _addressByte(SX_CMD_PING), 0};
    frame[2] = _checksum(frame, 2);
    return _issueCommand(frame, 3, awaitReply ? 1 : 0, _response);
}

bool _operationAllowed() {
    if (!_connected || _streaming) {
        osErrorDisplay("Operation not allowed");
        return false;
    }
    return true;
}

}  // namespace

// Tries ports, rates and addresses in nested order and stops at the first device whose type
// register matches. A port that opens but stays silent costs 5 rates * 8 addresses * 40 ms = 1.6 s
// or more. On success the port stays open at the rate found; on failure *rate may hold the last
// rate tried, while *port and *address are untouched.
int sxOpen(int* port, int* address, int* rate) {
    _streaming = 0;
    sxClose();
    osTimeWait(600);
    for (int n = 0; n < OS_COM_PORT_COUNT; ++n) {
        if (!osComPortOpen(n)) continue;
        _portNumber = n;
        for (int r : _rate) {
            *rate = r;
            if (!osComPortSetRate(n, r)) continue;
            for (int a = 0; a < 8; ++a) {
                _sxAddress = a;
                if (!_issuePing(1)) continue;
                // Set before the device is confirmed, because sxGetRegister refuses to run
                // unconnected; taken back below when the type does not match.
                _connected = 1;
                uint8_t deviceType = 0;
                if (sxGetRegister(SX_REG_DEVICE_TYPE, 1, &deviceType)) {
                    if (deviceType == SX_DEVICE_TYPE_STRIXEL) {
                        *port = n;
                        *address = a;
                        return 1;
                    }
                    osErrorDisplay("Non-Strixel device detected (ignored)");
                }
                _connected = 0;
            }
        }
        osComPortClose(n);
    }
    _connected = 0;
    return 0;
}

int sxClose() {
    if (_connected) {
        osComPortClose(_portNumber);
        _connected = 0;
        _streaming = 0;
    }
    return 1;
}

int sxGetRegister(uint8_t reg, int count, uint8_t* values) {
    if (!_operationAllowed()) return 0;
    // The unsigned cast turns a negative count into a huge one, so this single test refuses it. A
    // count of 0 passes and reads nothing.
    if (static_cast<unsigned>(count) > SX_MAX_REGISTERS) {
        osErrorDisplay("Count out of range");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t frame[4] = {SX_START, _addressByte(SX_CMD_GET_REGISTER), static_cast<uint8_t>(reg + i), 0};
        frame[3] = _checksum(frame, 3);
        if (!_issueCommand(frame, 4, 3, _response)) return 0;
        values[i] = _response[1];
    }
    return 1;
}

// Registers are written one frame at a time, so a failure part way leaves the earlier ones
// changed.
int sxSetRegisterM(uint8_t reg, int count, const uint8_t* values) {
    if (!_operationAllowed()) return 0;
    if (count <= 0 || count > SX_MAX_REGISTERS) {
        osErrorDisplay("Count out of range");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t frame[5] = {SX_START, _addressByte(SX_CMD_SET_REGISTER), static_cast<uint8_t>(reg + i),
                            values[i], 0};
        frame[4] = _checksum(frame, 4);
        if (!_issueCommand(frame, 5, 1, _response)) return 0;
    }
    return 1;
}

int sxSetRegister1(uint8_t reg, uint8_t value) {
    return sxSetRegisterM(reg, 1, &value);
}

int sxStartStreaming() {
    if (!_operationAllowed()) return 0;
    uint8_t type = 0;
    if (!sxGetRegister(SX_REG_PACKET_TYPE, 1, &type)) {
        osErrorDisplay("Failed to get packet type");
        return 0;
    }
    if (sxPacketLength(type) == 0) {
        osErrorDisplay("Unsupported packet type");
        return 0;
    }
    _packetType = type;
    uint8_t frame[3] = {SX_START, _addressByte(SX_CMD_START_STREAMING), 0};
    frame[2] = _checksum(frame, 2);
    if (!_issueCommand(frame, 3, 0, nullptr)) return 0;
    _streaming = 1;
    _packetPos = 0;
    _packetReady = 0;
    _portFailed = 0;
    _packetTime = osTimeGet();
    return 1;
}

int sxStopStreaming() {
    // Cleared even if the ping below fails, so a connected chip's registers are no longer barred
    // by the stream state.
    _streaming = 0;
    _packetReady = 0;
    if (!_connected) {
        osErrorDisplay("Not connected");
        return 0;
    }
    if (!_issuePing(0)) return 0;
    osTimeWait(40);
    return 1;
}

// Takes what has arrived without waiting and checks a packet once it is complete. Returns 1 with
// *ready 0 while a packet is still due in time; 0 reports a time-out, a rejected packet or a call
// outside streaming. A port failure is told by sxPortFailed, not reliably by the result.
int sxReadPacket(int* ready) {
    *ready = 0;
    _packetReady = 0;
    if (!_connected || !_streaming) {
        osErrorDisplay("Not streaming");
        return 0;
    }
    const int len = sxPacketLength(_packetType);
    int got = 0;
    if (!osComPortRead(_portNumber, _packet + _packetPos, len - _packetPos, &got)) _portFailed = 1;
    _packetPos += got;
    if (_packetPos < len) {
        // The partial bytes stay: a late packet is completed by the next reads.
        if (osTimeGetElapsed(_packetTime) <= SX_PACKET_TIMEOUT_MS) return 1;
        // Restarted so that a silence counts as one error per time-out, not one per poll.
        _packetTime = osTimeGet();
        return 0;
    }
    const uint8_t header = _addressByte(SX_CMD_START_STREAMING);
    if (_packet[0] == header && _packet[1] == _packetType && _sumsToZero(_packet, len)) {
        _packetPos = 0;
        _packetTime = osTimeGet();
        *ready = 1;
        _packetReady = 1;
        return 1;
    }
    // Resynchronise on the next header byte in what was received.
    int i = 1;
    while (i < len && _packet[i] != header) ++i;
    if (i < len) {
        // With len 10 and the header at 4, bytes 4 to 9 move to 0 to 5 and _packetPos becomes 6.
        // The copy must run upward, as the ranges can overlap.
        for (int k = i; k < len; ++k) _packet[k - i] = _packet[k];
        _packetPos = len - i;
    } else {
        _packetPos = _packet[0] == header ? 1 : 0;
    }
    return 0;
}

int sxGetData(SxData* out) {
    // _packetReady lasts only until the next sxReadPacket, so the data must be fetched before
    // reading on.
    if (!_connected || !_streaming || !_packetReady) {
        osErrorDisplay("Packet not available");
        return 0;
    }
    if (!sxDecodePacket(_packet, out)) {
        osErrorDisplay("Unsupported packet type");
        return 0;
    }
    return 1;
}

int sxValidatePacketId(uint8_t previous, uint8_t current) {
    // The cast makes 255 be followed by 0; without it the sum would be the int 256 and match
    // nothing.
    return current == static_cast<uint8_t>(previous + 1) ? 1 : 0;
}

int sxPortFailed() {
    return _portFailed;
}

int sxBaudRateOfDivisor(int divisor) {
    // Divisor 8 gives 115200; the division drops a remainder, and the test keeps a divisor of 0
    // out of it.
    return divisor > 0 ? 921600 / divisor : 0;
}
