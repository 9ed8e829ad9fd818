/*
 * Reads a fixed list of chip registers and prints them as a device report. A table drives the
 * reads, and the raw bytes are decoded only after the last read has succeeded, so a failure prints
 * its message and no partial report.
 */
#include "sample/DeviceInfo.h"

#include <cstdint>
#include <cstdio>

#include "sample/Strixel.h"

namespace {

// One read: the first register, the number of bytes and the message for a failure. The count must
// not exceed 4, the size of a row in the values buffer.
struct InfoRead {
    uint8_t reg;
    int count;
    const char* failure;
};

// Read in this order; the first failure ends the report.
constexpr InfoRead kReads[] = {
    {SX_REG_SERIAL_NUMBER, 3, "ERROR: Failed to get serial number"},
    {SX_REG_CHIP_TYPE, 1, "ERROR: Failed to get Strixel type"},
    {SX_REG_FIRMWARE_VERSION, 2, "ERROR: Failed to get firmware version"},
    {SX_REG_TEMPERATURE, 2, "ERROR: Failed to get temperature"},
    {SX_REG_RATE_DIVISOR, 1, "ERROR: Failed to get data rate divisor"},
    {SX_REG_PACKET_TYPE, 1, "ERROR: Failed to get packet type"},
    {SX_REG_ENABLE_FLAGS, 1, "ERROR: Failed to get enable flags"},
    {SX_REG_CAL_REVISION, 2, "ERROR: Failed to get calibration revision"},
};

}  // namespace

void showDeviceInfo() {
    printf("Reading device info...\n");
    // Row i holds the bytes of kReads[i], and the decoding below uses fixed row numbers, so a new
    // entry in the middle of the table shifts the rows after it.
    uint8_t values[sizeof kReads / sizeof kReads[0]][4] = {};
    for (size_t i = 0; i < sizeof kReads / sizeof kReads[0]; ++i) {
        if (!sxGetRegister(kReads[i].reg, kReads[i].count, values[i])) {
            printf("%s\n", kReads[i].failure);
            return;
        }
    }
    const int serialNumber = sxLittleEndian32(values[0]);  // fourth byte stays 0
    const int chipType = values[1][0];
    const int firmware = sxLittleEndian16(values[2]);
    // The temperature is the signed 12-bit count in bits 15:4 of registers 26-27.
    const double temperature = (sxLittleEndian16(values[3]) >> 4) * 0.05;
    // A divisor of 10 gives 100 Hz, and 0 is reported as 0.00 instead of dividing by zero.
    const int rateDivisor = values[4][0];
    // Divisor 0 is invalid: the chip has no data rate then.
    const double dataRate = rateDivisor ? 1000.0 / rateDivisor : 0.0;
    const int packetType = values[5][0];
    const int enableFlags = values[6][0];
    const int calRevision = sxLittleEndian16(values[7]);

    printf("[ STRIXEL DEVICE INFO ]\n");
    printf("=======================\n");
    printf("Serial Number      : %d\n", serialNumber);
    printf("Strixel Type       : %d\n", chipType);
    printf("Firmware Version   : %d\n", firmware);
    printf("Temperature (deg C): %.2f\n", temperature);
    printf("Data Rate (Hz)     : %.2f\n", dataRate);
    printf("Packet Type        : %d\n", packetType);
    // The flags are single bits: a value of 5 prints sync 0, stream on powerup 1 and user
    // boresight 1.
    printf("Sync Enabled       : %d\n", (enableFlags >> 1) & 1);
    printf("Stream on Powerup  : %d\n", enableFlags & 1);
    printf("User Boresight     : %d\n", (enableFlags >> 2) & 1);
    printf("Cal Revision       : %d\n", calRevision);
}
