#pragma once

#include <cstdint>
#include <iterator>

// The Strixel chip's command protocol: command codes, frame lengths, bootloader and
// calibration-block requests, and the register map. Frames are direct frames: 0xA5, the
// address/command byte (address << 4) | code, the payload and a zero-sum checksum.

constexpr uint8_t VSDP_START = 0xA5;

// Command codes.
constexpr uint8_t VSDP_CMD_PING = 0;  // also stops streaming
constexpr uint8_t VSDP_CMD_GET_REGISTER = 1;
constexpr uint8_t VSDP_CMD_SET_REGISTER = 2;
constexpr uint8_t VSDP_CMD_READ_NVRAM = 3;
constexpr uint8_t VSDP_CMD_WRITE_NVRAM = 4;
constexpr uint8_t VSDP_CMD_START_STREAMING = 5;
constexpr uint8_t VSDP_CMD_TBIT = 8;
constexpr uint8_t VSDP_CMD_CAL_BLOCK = 12;
constexpr uint8_t VSDP_CMD_EXTENDED = 13;  // no reply; only the data viewer's default command string
constexpr uint8_t VSDP_CMD_BOOTLOADER = 15;

// Frame lengths, checksum included. Commands 12, 13 and 15 carry their length in byte 2.
constexpr int VSDP_LEN_PING = 3;
constexpr int VSDP_LEN_GET_REGISTER = 4;
constexpr int VSDP_LEN_SET_REGISTER = 5;
constexpr int VSDP_LEN_READ_NVRAM = 6;
constexpr int VSDP_LEN_WRITE_NVRAM_BASE = 6;  // plus the count of data bytes
constexpr int VSDP_LEN_START_STREAMING = 3;
constexpr int VSDP_LEN_TBIT = 4;
constexpr int VSDP_LEN_CAL_BLOCK = 15;
constexpr int VSDP_LEN_EXTENDED = 15;
constexpr int VSDP_LEN_BOOT_SHORT = 5;  // get mode, reset, check CRC
constexpr int VSDP_LEN_BOOT_SET_UPGRADE_MODE = 7;
constexpr int VSDP_LEN_BOOT_WRITE_PROGRAM = 21;
constexpr int VSDP_MAX_FRAME = 21;

// Reply lengths.
constexpr int VSDP_REPLY_ECHO = 1;  // ping, set register, write NVRAM, TBIT
constexpr int VSDP_REPLY_GET_REGISTER = 3;
constexpr int VSDP_REPLY_NVRAM_BASE = 2;  // plus the count
constexpr int VSDP_REPLY_CAL_BLOCK = 10;
constexpr int VSDP_REPLY_BOOT = 3;

constexpr uint8_t VSDP_TBIT_PAYLOAD = 4;
constexpr int VSDP_NVRAM_MAX_COUNT = 4;
constexpr uint16_t VSDP_NVRAM_STORE_ADDRESS = 0xFFFF;  // write count 1, data 0: store what was written

// Calibration blocks (command 12): 256 blocks of 6 bytes behind the access code.
constexpr int VSDP_CAL_BLOCK_COUNT = 256;
constexpr int VSDP_CAL_BLOCK_SIZE = 6;
constexpr uint8_t VSDP_CAL_OP_UPDATE = 0;
constexpr uint8_t VSDP_CAL_OP_SAVE = 1;
constexpr uint8_t VSDP_CAL_OP_READ = 4;
constexpr uint8_t VSDP_CAL_REPLY_MARK = 0x01;  // reply byte 1

// Bootloader requests (command 15, always at address 0) and their reply status bytes: the
// sub-code in the high nibble, 1 for success in the low nibble.
constexpr uint8_t VSDP_BOOT_SET_UPGRADE_MODE = 0;
constexpr uint8_t VSDP_BOOT_GET_MODE = 1;
constexpr uint8_t VSDP_BOOT_RESET = 2;
constexpr uint8_t VSDP_BOOT_WRITE_PROGRAM = 3;
constexpr uint8_t VSDP_BOOT_CHECK_CRC = 4;
constexpr uint8_t VSDP_BOOT_ECHO = 0x0F;
constexpr uint8_t VSDP_BOOT_STATUS_UPGRADE_MODE_SET = 0x01;
constexpr uint8_t VSDP_BOOT_STATUS_IN_BOOTLOADER = 0x11;
constexpr uint8_t VSDP_BOOT_STATUS_RESET = 0x21;
constexpr uint8_t VSDP_BOOT_STATUS_WRITTEN = 0x31;
constexpr uint8_t VSDP_BOOT_STATUS_WRITE_REFUSED = 0x30;
constexpr uint8_t VSDP_BOOT_STATUS_CRC_RIGHT = 0x41;
constexpr uint8_t VSDP_BOOT_STATUS_CRC_WRONG = 0x40;
constexpr int VSDP_BOOT_BLOCK_SIZE = 16;
constexpr int VSDP_GUARD_CODE_SIZE = 3;

// Register map: one byte each; wider values span consecutive registers, low byte first.
constexpr int VSDP_REGISTER_COUNT = 256;
constexpr uint8_t VSDP_REG_DEVICE_TYPE = 0;
constexpr uint8_t VSDP_REG_FIRMWARE_VERSION = 1;  // 1-2: register 2 '.' register 1
constexpr uint8_t VSDP_REG_NVRAM_SIZE = 3;
constexpr uint8_t VSDP_REG_SERIAL_NUMBER = 4;  // 4-6
constexpr uint8_t VSDP_REG_CHIP_TYPE = 7;
constexpr uint8_t VSDP_REG_DEVICE_ADDRESS = 8;
constexpr uint8_t VSDP_REG_FRAME_ID = 10;  // 10-11
constexpr uint8_t VSDP_REG_MFG_ID = 12;    // 12-13, two letters or zeros
constexpr uint8_t VSDP_REG_BAUD_DIVISOR = 14;
constexpr uint8_t VSDP_REG_RATE_DIVISOR = 15;
constexpr uint8_t VSDP_REG_PACKET_TYPE = 16;
constexpr uint8_t VSDP_REG_ENABLE_FLAGS = 17;
constexpr uint8_t VSDP_REG_STATE_FLAGS = 18;
constexpr uint8_t VSDP_REG_CONING_SCULLING = 19;
constexpr uint8_t VSDP_REG_RUNTIME_WARNINGS = 23;
constexpr uint8_t VSDP_REG_TEMPERATURE = 25;    // 25-27: temperature bits 23:12, analog/DIO1 bits 11:0
constexpr uint8_t VSDP_REG_ANALOG = 28;         // 28-30: two 12-bit inputs
constexpr uint8_t VSDP_REG_CUSTOM_PACKET = 32;  // 32-35
constexpr uint8_t VSDP_REG_ERROR_FLAGS = 36;    // 36-43
constexpr int VSDP_ERROR_FLAG_COUNT = 8;
constexpr uint8_t VSDP_REG_BORESIGHT_MATRIX = 44;  // 44-61: nine int16, element = value / 32767
constexpr uint8_t VSDP_REG_MAG_BIAS = 62;          // 62-67: three int16 x 2^-13
constexpr uint8_t VSDP_REG_SOFT_IRON = 68;         // 68-85: nine int16 x 2^-12
constexpr uint8_t VSDP_REG_CAL_DATE = 86;          // 86-88: decimal MMDDYYY
constexpr uint8_t VSDP_REG_CAL_REVISION = 90;      // 90-91
constexpr uint8_t VSDP_REG_HW_REVISION = 92;       // letter A-Z
constexpr uint8_t VSDP_REG_HW_NUMBER = 93;
constexpr uint8_t VSDP_REG_FACTORY_ERROR_BITS = 94;  // 94 low, 96 high
constexpr uint8_t VSDP_REG_FACTORY_DONE_BITS = 95;   // 95 low, 97 high
constexpr uint8_t VSDP_REG_FACTORY_WORD = 130;       // 130-131
constexpr uint8_t VSDP_REG_FIRMWARE_BUILD = 132;     // 132, 133
constexpr uint8_t VSDP_REG_FACTORY_BYTE = 134;
constexpr uint8_t VSDP_REG_MAG_DIP = 144;        // 144-147 float
constexpr uint8_t VSDP_REG_MAG_MAGNITUDE = 148;  // 148-151 float
constexpr uint8_t VSDP_REG_FACTORY_CONFIG = 158;
constexpr uint8_t VSDP_REG_KEEP_ALIVE = 159;
constexpr uint8_t VSDP_REG_AHRS_COMPASS = 162;
constexpr uint8_t VSDP_REG_UNLOCK_KEY = 200;  // 200-215, write only
constexpr int VSDP_UNLOCK_KEY_SIZE = 16;
constexpr uint8_t VSDP_REG_SAVE_RESTORE = 255;

// Bits of the enable flags (register 17) and state flags (register 18).
constexpr uint8_t VSDP_ENABLE_STREAM_ON_POWERUP = 0x01;
constexpr uint8_t VSDP_ENABLE_EXTERNAL_SYNC = 0x02;
constexpr uint8_t VSDP_ENABLE_BORESIGHT = 0x04;
constexpr uint8_t VSDP_STATE_POWER_MODE_MASK = 0x03;
constexpr uint8_t VSDP_STATE_STREAMING = 0x04;
constexpr uint8_t VSDP_STATE_SYNCHRONIZED = 0x08;
constexpr uint8_t VSDP_STATE_FACTORY_UNLOCKED = 0x40;

// Named values.
constexpr uint8_t VSDP_DEVICE_TYPE_CHIP = 22;
constexpr uint8_t VSDP_DEVICE_TYPE_CHIP_DEVICE = 23;  // a device built on the chip
constexpr uint8_t VSDP_SAVE_REGISTERS = 0;
constexpr uint8_t VSDP_RESTORE_DEFAULTS = 1;
constexpr int VSDP_BAUD_BASE = 921600;
constexpr uint8_t VSDP_DEFAULT_ADDRESS = 0;
constexpr uint8_t VSDP_DEFAULT_BAUD_DIVISOR = 8;    // 115200
constexpr int VSDP_OBSOLETE_FIRMWARE_VERSION = 45;  // this version and below
constexpr int VSDP_MAX_ADDRESS = 7;

// The chip's baud rates with their divisors (register 14), slowest first: the order of the chip
// tools' baud-rate lists.
struct VsdpBaudRate {
    int baud;
    uint8_t divisor;
};
inline constexpr VsdpBaudRate VSDP_BAUD_RATES[] = {
    {38400, 24}, {115200, 8}, {230400, 4}, {460800, 2}, {921600, 1},
};
inline constexpr int VSDP_BAUD_RATE_COUNT = static_cast<int>(std::size(VSDP_BAUD_RATES));

// Index of a baud rate in VSDP_BAUD_RATES, or -1 for a rate the chip does not take.
int vsdpBaudRateIndex(int baud);
