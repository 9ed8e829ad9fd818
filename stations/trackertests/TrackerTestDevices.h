#pragma once
// What a tracker test dialog reaches of the connected station, handed over by the page that opens
// it: the connection's copies of the class tables and handle arrays, the current station's index
// and its IMU's type code. A class without a table has no devices.
#include <cstdint>
#include <functional>
#include <optional>

#include "devlib/devcore/devcore.h"

struct TrackerTestDevices {
    const ImuOps* imuOps = nullptr;
    DeviceHandle* const* imuHandles = nullptr;
    const JoystickOps* joystickOps = nullptr;
    DeviceHandle* const* joystickHandles = nullptr;
    const UrmOps* urmOps = nullptr;
    DeviceHandle* const* urmHandles = nullptr;
    const CameraOps* cameraOps = nullptr;
    DeviceHandle* const* cameraHandles = nullptr;
    int currentStation = 0;
    int stationType = 0;  // device type code of the current station's IMU record

    int imuCount() const { return imuOps && imuHandles ? imuOps->count : 0; }
    int joystickCount() const { return joystickOps && joystickHandles ? joystickOps->count : 0; }
    int urmCount() const { return urmOps && urmHandles ? urmOps->count : 0; }
    int cameraCount() const { return cameraOps && cameraHandles ? cameraOps->count : 0; }
    // The current station's IMU; none when the index lies past the IMUs (the camera page's
    // station is a camera).
    DeviceHandle* stationImu() const;
    // The current station's joystick, or the first one when the index lies past the joysticks.
    DeviceHandle* stationJoystick() const;
};

// A sample record as a read slot fills it, at the size the device core gives it; the dialogs read
// its bytes, multi-byte values lowest byte first.
template <int Size>
struct alignas(8) SampleRecord {
    uint8_t bytes[Size]{};
    template <class Record>
    Record* as() {
        return reinterpret_cast<Record*>(bytes);
    }
    uint16_t word(int offset) const { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }
    void setWord(int offset, uint16_t value) {
        bytes[offset] = static_cast<uint8_t>(value);
        bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
};
inline constexpr int kImuDataSize = 48;
inline constexpr int kUrmDataSize = 24;
inline constexpr int kJoystickDataSize = 10;

// Calls start until it answers DEV_OK, at most 20 times; a start that timed out is not called
// again, since the next one would time out too.
bool StartWithinTries(const std::function<int()>& start);

// Calls read until it answers other than DEV_PENDING, a millisecond apart so the UI thread does
// not spin; nothing when more than boundSeconds (library time) pass first.
std::optional<int> ReadWhilePending(const std::function<int()>& read, double boundSeconds);
