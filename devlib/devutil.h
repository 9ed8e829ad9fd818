// Small codecs and checks of the device core: beacon IDs and masks, hex-byte record files,
// joystick axis scaling, the reply CRC-16, the hardware.cfg queries and the check of camera
// firmware files in Intel HEX form.
#pragma once

#include <cstddef>
#include <cstdint>

// Settings of the DIO section of hardware.cfg, in file-key order.
struct DioSettings {
    int32_t dioDriver;
    int32_t dioPciAuto;
    int32_t dioBaseAddr;
    int32_t dioOutputShift;
    int32_t dioPort;
};

// Number of beacons one hub addresses (tens 1..7 by units 1..3).
inline constexpr int DEVUTIL_BEACONS_PER_HUB = 21;

// Splits a beacon ID (port * 10000 + hub * 100 + tens * 10 + units) into its parts; any out
// pointer may be null. With a mask (3 bytes) the mask is cleared and the beacon's bit
// 3 * (tens - 1) + (units - 1) is set. Returns 1 when tens is 1..7 and units 1..3; otherwise 0
// and no bit is set.
int devutilBeaconId(int id, uint8_t* mask, int* port, int* hub, int* tens, int* units);

// Lists the beacon IDs of every set bit 0..20 of the 3-byte mask, in rising bit order, into ids
// (room for DEVUTIL_BEACONS_PER_HUB); count receives their number.
void devutilBeaconList(const uint8_t* mask, int port, int hub, int* count, int* ids);

// Writes n bytes to path as "%02x " groups, a line feed after every 8th, as a file written whole:
// no symbolic link or other entry planted in the file's place is written through, and a file that
// cannot be written keeps what it held. 1, or 0 when the file cannot be created or written.
int devutilWriteHexBytes(const char* path, int n, const uint8_t* bytes);

// Reads up to maxN blank-separated hexadecimal numbers from path as " %x" reads them (an optional
// sign, then an optional 0x: "-1" is FF), keeping the low 8 bits of each; stops at the first item
// that is not such a number. count receives the number stored. 1 when the file opened (also with
// count 0), else 0: also for a FIFO, folder or dangling link in the file's place, which is not
// waited on; a link to a regular file is read.
int devutilReadHexBytes(const char* path, int maxN, uint8_t* buffer, int* count);

// Joystick axis value 0..255 scaled around the centre 127 with a dead band of d either side;
// the result is 0..255.
int devutilScaleAxis(int value, double gain, int deadBand);

// CRC-16 (polynomial 0x8005, initial 0, unreflected, no final XOR) of length bytes. A message
// that carries its CRC after the data, high byte first, gives 0.
uint16_t devutilCrc16(int length, const uint8_t* bytes);

// 1 when the CRC of all length bytes, the two trailing CRC bytes included, is 0; else 0.
int devutilCrc16Check(const uint8_t* bytes, int length);

// Reads section DIO of hardware.cfg (current folder) into settings; absent keys keep the values
// the caller preset. 1 when the file opened and the section was found, else 0.
int devutilReadDioSection(DioSettings* settings);

// Sets *sdpHardware to 0, then reads key sdpHardware of section SDP of hardware.cfg into it.
// 1 when the file opened and the section was found, else 0.
int devutilReadSdpSection(int* sdpHardware);

// 1 when the image (length bytes) is an Intel HEX file that starts with the extended linear
// address 0 record, holds well-formed records (upper-case digits, correct checksums) and ends
// with the end-of-file record and its line end; else 0.
int devutilCheckIntelHex(const char* image, int length);
