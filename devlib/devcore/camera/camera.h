#pragma once
// The cameras: operations and their replies, images and firmware, configuration registers.

#include <atomic>
#include <cstdint>

#include "devlib/devcore/core/core.h"
#include "devlib/xmodem.h"

// The reason of a picture given up while the camera was silent (with the camera's name).
inline constexpr char kDevcoreImageAbandoned[] = "Image from %s abandoned while the camera was silent";
// A camera that sends nothing for this long while its picture is abandoned is silent, in the
// reply and the old stream as in the transfer.
inline constexpr double kDevcoreAbandonedQuiet = XMODEM_ABANDONED_QUIET_MS / 1000.0;

// ---- camera.cpp: camera operations and the camera slots ----

// Sends a camera operation of count words (command 15): builds 102 and later put the word count
// minus 1 into the high byte of the first word; older builds get five words, zero-padded. The
// reply of the camera map's length is marked pending with the time-out. The send's result.
int devcoreCameraOpSend(DeviceRecord* camera, const uint16_t* words, int count, double timeout);
// Takes the pending operation reply into the record's five values (and out, when given): 1, 98,
// or the failure ("Failed to copy camera op reply data for %s"; "Failed to get camera op reply
// from %s" while reports are on).
int devcoreCameraOpReply(DeviceRecord* camera, int* out);
// Sends the operation and waits for its reply. With reports off the reply's result as it came;
// else 1 or 0 ("Failed to send command to %s", "Error waiting for reply from %s", "Camera
// operation failed for %s (error %d)" for a non-zero error code of builds 102 and later). While
// abandon (when given) is set, a reply that has not begun, or whose bytes stopped coming for
// kDevcoreAbandonedQuiet, is waited for no longer (kDevcoreImageAbandoned).
int devcoreCameraOp(DeviceRecord* camera, const uint16_t* words, int count, int* out, double timeout,
                    const std::atomic<int>* abandon = nullptr);
// Operation 80 with the mode, then the data by XMODEM (at 230400 with mode bit 0, the earlier
// speed after), then a ping. 1 or 0.
int devcoreCameraTransfer(DeviceRecord* camera, const uint8_t* data, int length, int mode);
// The CameraOps slots.
int devcoreCameraRead(DeviceHandle* handle, CameraData& data);
int devcoreCameraStart(DeviceHandle* handle, int acquire, int targetType, int count, const uint16_t* words);
int devcoreCameraGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreCameraSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);
int devcoreCameraStop(DeviceHandle* handle);

// ---- cameraimage.cpp: images and firmware ----

// The CameraOps image and firmware slots.
int devcoreCameraGetImage(DeviceHandle* handle, int columnStart, int rowStart, int width, int height,
                          int quality, int subsample, int transferFlags, int bufferSize, uint8_t* buffer,
                          int* length);
int devcoreCameraPutImage(DeviceHandle* handle, const uint8_t* data, int length);
int devcoreCameraReprogram(DeviceHandle* handle, const char* path);
// The abandonImage slot: sets g_devcore.abandonImage, which getImage's waits read.
int devcoreCameraAbandonImage(int on);

// ---- cameraconfig.cpp: the camera configuration slots and registers ----

// The CameraOps configuration slots.
int devcoreCameraGetConfig(DeviceHandle* handle, CameraConfig& config);
int devcoreCameraSetConfig(DeviceHandle* handle, const CameraConfig& config);
int devcoreCameraGetFactoryConfig(DeviceHandle* handle, CameraFactoryConfig& config);
int devcoreCameraSetFactoryConfig(DeviceHandle* handle, const CameraFactoryConfig& config);
// One camera configuration register, its value, and the firmware it needs (0: any).
struct CameraRegisterWrite {
    int reg;  // 0 ends a list
    uint16_t value;
    int minBuild;
    int minSubBuild;
};
// Writes the qualifying registers of the list (request 56), or with restore only restores
// (request 59); then saves (request 58) when save is set. factory goes with 58 and 59.
int devcoreWriteCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, int restore,
                                int save, int factory);
// Reads the qualifying registers of the list (request 57), each value into its place.
int devcoreReadCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, uint16_t* values);
// The configuration of builds up to 101, in one request (55), and read back.
int devcoreSetOldCameraConfig(DeviceRecord* camera, const CameraConfig& config);
int devcoreGetOldCameraConfig(DeviceRecord* camera, CameraConfig& config);
