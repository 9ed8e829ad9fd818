// Chip interface of sxk_sample: finds one Strixel chip on the serial ports, reads and
// writes its registers, starts and stops its stream and decodes the stream packets.
// It reaches the port and the clock only through the OS layer (sample/OS.h). Every call
// returns 1 for success and 0 for failure, printing its own message when the failure is
// its own.
#pragma once

#include <cstdint>

// One decoded stream packet, in counts. Only the fields that the packet type carries are
// written; the others keep what the caller left in them.
struct SxData {
    uint8_t type;
    uint8_t id;
    uint8_t flags;  // bits 1:0: magnetometer axis of this packet (0 none, 1 X, 2 Y, 3 Z)
    int16_t timestamp;
    int16_t deltaTheta[3];
    int16_t deltaV[3];
    int16_t mag;
    int16_t euler[3];
    int16_t quaternion[4];
    int16_t rotation[3][3];
};

// Register numbers the client uses.
constexpr uint8_t SX_REG_DEVICE_TYPE = 0;
constexpr uint8_t SX_REG_FIRMWARE_VERSION = 1;  // 2 registers
constexpr uint8_t SX_REG_SERIAL_NUMBER = 4;     // 3 registers
constexpr uint8_t SX_REG_CHIP_TYPE = 7;
constexpr uint8_t SX_REG_BAUD_DIVISOR = 14;
constexpr uint8_t SX_REG_RATE_DIVISOR = 15;
constexpr uint8_t SX_REG_PACKET_TYPE = 16;
constexpr uint8_t SX_REG_ENABLE_FLAGS = 17;
constexpr uint8_t SX_REG_TEMPERATURE = 26;   // 2 registers
constexpr uint8_t SX_REG_CAL_REVISION = 55;  // 2 registers
constexpr uint8_t SX_DEVICE_TYPE_STRIXEL = 22;

// Autodetects a chip on ports 0-31, each rate of the search and addresses 0-7. On success
// the port stays open and *port, *address and *rate describe the connection. *rate is
// written with every rate tried.
int sxOpen(int* port, int* address, int* rate);

// Closes the connection, if any. Always 1.
int sxClose();

// Reads count (0-4) registers from reg on into values.
int sxGetRegister(uint8_t reg, int count, uint8_t* values);

// Writes count (1-4) registers from reg on, each awaiting the chip's echo.
int sxSetRegisterM(uint8_t reg, int count, const uint8_t* values);
int sxSetRegister1(uint8_t reg, uint8_t value);

// Starts the stream with the packet type held in register 16 (1-9).
int sxStartStreaming();

// Stops the stream; the connection stays open.
int sxStopStreaming();

// One poll of the stream. 1 while all is well (a packet completed, or one is still
// arriving in time), 0 on a time-out or a rejected packet. *ready is 1 only when this
// call completed an accepted packet.
int sxReadPacket(int* ready);

// Decodes the packet that the last sxReadPacket completed.
int sxGetData(SxData* out);

// 1 when current follows previous (255 is followed by 0).
int sxValidatePacketId(uint8_t previous, uint8_t current);

int16_t sxLittleEndian16(const uint8_t* bytes);
int32_t sxLittleEndian32(const uint8_t* bytes);

// 1 when the last read of the stream failed at the port itself (the device is gone, not
// merely late), so a caller can stop polling a port that cannot recover.
int sxPortFailed();

// Baud rate the host port must use to follow a chip at the given baud divisor (1-255);
// 0 for the invalid divisor 0.
int sxBaudRateOfDivisor(int divisor);
