#pragma once

#include <cstdint>

// The configuration records of the camera and VSDP classes, as the application fills and reads
// them through CameraOps and VsdpOps. Their layouts are fixed: the camera tools store them.

// The camera's settings. The u16 fields carry the camera configuration register they are sent to.
struct CameraConfig {
    uint16_t shutterMode;  // register 201
    double exposure;       // seconds; register 202 in ms
    double secondTime;     // seconds; register 301 in ms
    uint16_t reg101;       // builds up to 101 keep it as their start mode
    uint16_t reg121;
    uint16_t reg122;
    uint16_t reg103;
    uint16_t reg104;
    uint16_t reg105;
    uint16_t reg152;
    uint16_t reg151;
    uint16_t reg153;
    uint16_t reg154;
    uint16_t reg155;
    uint16_t reg156;
    uint16_t reg401;
    uint16_t reg502;
    uint16_t reg504;
    uint16_t reg503;
    uint16_t reg601;
    int restore;  // restore the saved configuration instead of writing
    int save;     // save the configuration after writing
};
static_assert(sizeof(CameraConfig) == 72, "CameraConfig is 72 bytes");

constexpr int CAMERA_FACTORY_REGISTERS = 22;  // 65001..65022

struct CameraFactoryConfig {
    uint16_t value[CAMERA_FACTORY_REGISTERS];
    int restore;
    int save;
};
static_assert(sizeof(CameraFactoryConfig) == 52, "CameraFactoryConfig is 52 bytes");

// A VSDP device's magnetometer calibration.
struct CompassCal {
    int valid;              // any bias or diagonal element non-zero
    double bias[3];         // hard-iron bias (registers 62..67)
    double diagonal[3];     // the soft-iron matrix's diagonal, what is written
    double softIron[9];     // registers 68..85, row by row
    double dipAngle;        // registers 144..147
    double fieldMagnitude;  // registers 148..151
};
static_assert(sizeof(CompassCal) == 144, "CompassCal is 144 bytes");

struct VsdpFactoryConfig {
    uint8_t chipType;              // register 7
    uint32_t serialNumber;         // registers 4..6, 24-bit
    uint16_t makerLetters;         // registers 12..13
    uint32_t calibrationDate;      // registers 86..88, 24-bit
    uint16_t calibrationRevision;  // registers 90..91
    uint8_t hardwareRevision;      // register 92
    uint8_t hardwareNumber;        // register 93
    uint8_t register158;
};
