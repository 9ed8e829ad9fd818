#pragma once
// The records of acquisition: how an IMU delivers its data (ImuConfig), the beacon hub's
// settings (HubConfig), and the decoded samples the read slots hand out. Their layouts are
// fixed: the application keeps arrays of them and the sizes are part of the interface.

#include <cstdint>

// Output modes of a device and of a class (the class summary is -1 when its devices differ).
constexpr int DEVCORE_MODE_MIXED = -1;
constexpr int DEVCORE_MODE_POLLED = 0;
constexpr int DEVCORE_MODE_AUTOMATIC = 1;  // a request only: the core chooses 2 or 3
constexpr int DEVCORE_MODE_ASYNC_PUSH = 2;
constexpr int DEVCORE_MODE_SYNC_PUSH = 3;

struct ImuConfig {
    uint16_t mode;           // DEVCORE_MODE_*; getConfig gives the mode the device runs in
    uint16_t sampleCount;    // readings summed per sample, 1..16
    uint16_t channelSelect;  // bit i: data item 529 + i (i = 0..9); not 0
    uint8_t unused[2];
    double rate;  // samples per second; 0 or less keeps the mode's default period
};
static_assert(sizeof(ImuConfig) == 16);

struct HubConfig {
    uint8_t chirp[2];  // registers 11..12
    uint8_t volume;    // register 14
    uint8_t unused;
    int powerBoost;       // non-zero on; the embedded board with GPIO only
    int delayCorrection;  // 1: the system delay correction is in use (same mode only)
};
static_assert(sizeof(HubConfig) == 12);

struct ImuData {
    uint16_t itemMask;  // the configured channel-select word (bits 6-8 off just after a start)
    uint16_t words[9];  // items 529..537; 535..537 as two's complement
    uint16_t extra[3];  // items 539..541
    uint8_t unused[6];
    double temperature;
    double timeStamp;  // seconds
};
static_assert(sizeof(ImuData) == 48);

struct UrmData {
    int16_t valid;    // 1 when the sample belongs to the current start
    int16_t quality;  // 255 with a time of flight, 0 without
    uint8_t unused[4];
    double timeOfFlight;  // seconds, 0 when none
    double timeStamp;
};
static_assert(sizeof(UrmData) == 24);

struct CameraData {
    int status;  // 0 final; above 99 still working; 1..49 an error (builds above 101)
    int targets;
    int value2;
    int gain;     // x 1000
    int shutter;  // x 1000
};
static_assert(sizeof(CameraData) == 20);

struct VsdpData {
    uint32_t valid;  // DEVCORE_VSDP_* bits
    uint8_t counter;
    uint8_t flags;
    uint8_t hostFlags;  // the flags byte with its bits in host order
    uint8_t unused;
    double accel[3];  // m/s^2, or raw words
    double rate[3];   // rad/s, or raw words
    double mag[3];    // gauss, or raw words
    double field5;
    double field7;
    double field6;
    double field8;
    double euler[3];  // radians
    double timeStamp;
};
static_assert(sizeof(VsdpData) == 144);

struct JoystickData {
    uint16_t buttons;
    uint16_t axis1;
    uint16_t axis2;
    uint8_t aux[4];
};
static_assert(sizeof(JoystickData) == 10);

// Valid bits of VsdpData.
constexpr uint32_t DEVCORE_VSDP_FLAGS = 0x1;
constexpr uint32_t DEVCORE_VSDP_INERTIAL = 0x2;
constexpr uint32_t DEVCORE_VSDP_MAG_X = 0x4;
constexpr uint32_t DEVCORE_VSDP_MAG_Y = 0x8;
constexpr uint32_t DEVCORE_VSDP_MAG_Z = 0x10;
constexpr uint32_t DEVCORE_VSDP_FIELD5 = 0x20;
constexpr uint32_t DEVCORE_VSDP_FIELD7 = 0x40;
constexpr uint32_t DEVCORE_VSDP_FIELD6 = 0x80;
constexpr uint32_t DEVCORE_VSDP_FIELD8 = 0x100;
constexpr uint32_t DEVCORE_VSDP_JOYSTICK = 0x200;
constexpr uint32_t DEVCORE_VSDP_EULER = 0x400;
constexpr uint32_t DEVCORE_VSDP_RAW_ACCEL = 0x800;
constexpr uint32_t DEVCORE_VSDP_RAW_RATE = 0x1000;
constexpr uint32_t DEVCORE_VSDP_RAW_MAG = 0x2000;
constexpr uint32_t DEVCORE_VSDP_RAW_FIELD8 = 0x4000;
