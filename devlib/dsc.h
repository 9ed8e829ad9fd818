// Station descriptors: the block a tracker station keeps in memory that names its type, lists
// its devices and gives each device's constants. The parser walks it with a cursor, never past
// the end of the data it is given, and fills the info records of the devices. Errors leave a text
// in dscLastError() and go to the library log.
#pragma once

#include <cstdint>

// No descriptor to read: wrong magic, missing file, or a device list that stops at an item that
// is not a device entry.
inline constexpr int DSC_NOT_FOUND = 888;
// Longest descriptor.
inline constexpr int DSC_MAX_LENGTH = 512;
// Room of a device's data-item map.
inline constexpr int DSC_MAP_MAX = 50;
// Attachment of the device whose section is parsed.
inline constexpr int DSC_DIRECT = 1;
inline constexpr int DSC_RADIO_LINKED = 2;

// First fields of every device information record.
struct DeviceInfoHeader {
    int stationSlot;
    int address;
    int word;
    int classType;
    int stationNumber;
    int stationTypeCode;
    int firmwareBuild;
    char stationTypeText[24];
    int linkState;
    int portKind;
};

struct ImuInfo {
    DeviceInfoHeader header;
    double orientationRef[3];  // radians
    double tipOffset[3];       // metres
    double accelOffset[9];
    double tickPeriod;      // seconds
    double readPeriodUnit;  // seconds
    double temperatureOffset;
    double temperatureScale;
    int password;
    double period;  // acquisition settings copied in by the device core
    int readCount;
    int channelSelect;
    int syncCycleIndex;
    uint16_t sampleCount;
};

struct UrmMicrophone {
    int present;
    double position[3];
    double direction[3];
    double extra;
};

inline constexpr int DSC_URM_MICROPHONES = 4;

struct UrmInfo {
    DeviceInfoHeader header;
    UrmMicrophone microphone[DSC_URM_MICROPHONES];
    int subUnit;
    double timing[5];
    int valueA;
};

struct JoystickInfo {
    DeviceInfoHeader header;
    uint16_t inputWord;
    double axisGain;
    int axisDeadBand;
    uint16_t auxWord;
    uint16_t auxLength;
};

struct CameraInfo {
    DeviceInfoHeader header;
    int firmwareVersion;
    int highSpeed;
    int imagerType;
    int pixels1;
    int pixels2;
    double orientationRef[3];
    double tipOffset[3];
};

struct PsecElement {
    uint16_t code;
    uint16_t itemValue16;
    uint32_t itemValue32;
    double attribute1;
    double attribute2;
    uint16_t attributeValue16;
    double attributeByte;
    double position[3];
    double normal[3];
};

inline constexpr int DSC_PSEC_ELEMENTS = 32;

struct PsecInfo {
    DeviceInfoHeader header;
    int duplex;
    int valueB;  // -1 when the descriptor has none
    int polarity;
    int elementCount;
    PsecElement element[DSC_PSEC_ELEMENTS];
};

struct VsdpInfo {
    DeviceInfoHeader header;
    double orientationRef[3];
    double tipOffset[3];
    int valueA;
    int valueB;
    int valueC;
    int baudSetting;
    uint8_t bytes[4];
};

struct HubInfo {
    DeviceInfoHeader header;
    int powerState;      // 0 not supported, 1 off, 2 on
    uint8_t capability;  // bit 0x10: the hub reports its power state
};

struct GenericInfo {
    DeviceInfoHeader header;
};

// What a link handle knows of its radio link: the receiver's header, then the link's own fields.
struct LinkInfo {
    DeviceInfoHeader header;
    int radioChannel;
    int radioVersion;
    int transmitterSlot;
    int transmitterBuild;  // -1 when there is no transmitter
    uint16_t transmitterLinkId;
    int inContact;
    int channelSwitch;
    int syncMode;
    double batteryOffset;
    double batteryScale;
    int baudChanged;
    int status;  // 0 ok; 1..5 what the link lacks
    int batteryPercent;
    int signalPercent;
};

// The little-endian 16- or 32-bit value at p.
uint16_t dscGetU16(const uint8_t* p);
uint32_t dscGetU32(const uint8_t* p);

// Checks the header at *cursor and moves the cursor to the station type item. 1;
// DSC_NOT_FOUND (no message) when the magic is wrong; 0 when the header is short, runs past
// end, or its total length is outside 0..512 (the cursor has then moved already).
int dscParseHeader(const uint8_t** cursor, const uint8_t* end, int* totalLength);

// Reads the station type item: its code and its name (up to 20 characters, terminated, so
// name holds 21 bytes). 1 with the cursor after the item, or 0.
int dscParseStationType(const uint8_t** cursor, const uint8_t* end, int* typeCode, char* name);

// 1 when the byte at cursor (before end) starts a device-info section.
int dscIsDeviceInfoStart(const uint8_t* cursor, const uint8_t* end);

// Reads a device entry: type, address and, when the entry has it, the extra byte (else extra is
// left untouched). 1 with the cursor after it; DSC_NOT_FOUND when the item is not a device
// entry; 0 on a length error.
int dscParseDeviceEntry(const uint8_t** cursor, const uint8_t* end, int* deviceType, int* address,
                        int* extra);

// Parses one device-info section for a device of the type and attachment into info (the info
// record of that type: ImuInfo for 1, UrmInfo for 2 and 4, JoystickInfo for 5, CameraInfo for
// 18, PsecInfo for 19, VsdpInfo for 22 and 23; may be null), and its data-item map into map
// (room for DSC_MAP_MAX, may be null) with mapCount. 1 with the cursor after the section, or 0
// with the cursor where the fault was found and the record partly filled.
int dscParse(const uint8_t** cursor, const uint8_t* end, int deviceType, int attachment, void* info,
             uint16_t* map, int* mapCount);

// Steps over one device-info section and its map. 1 with the cursor after it, or 0.
int dscSkipDeviceInfo(const uint8_t** cursor, const uint8_t* end);

// Reads a descriptor kept as a hex-byte file into buffer (room for maxLength bytes). 1; 0 on a
// header error or a descriptor longer than maxLength; DSC_NOT_FOUND when the file is missing or
// holds fewer bytes than its header says.
int dscReadFile(const char* path, int maxLength, uint8_t* buffer, int* totalLength);

// Text of the last error (empty before the first).
const char* dscLastError();
