#pragma once

// The ten operation tables: per device class a handle count (not in SyncOps) followed by
// function slots in a fixed order. devcoreGet<Class>Ops (devcore.h) fills a table; the
// application keeps its copy and calls through it with the handles that getHandles gave.
// Every slot returns DEV_OK (1), 0 with the reason in lastError(), DEV_PENDING (98) or
// DEV_TIMEOUT (99). A null handle, where a slot takes "a handle or none", means every device of
// the class. The slots clear the last-error text first, except getHandles, lastError,
// cycleComplete, the hub's beacon slots and the SyncOps slots.

#include <cstdint>

#include "devlib/dsc.h"

struct DeviceHandle;

// Data and configuration records of the classes; each is defined beside the operations that
// fill it.
struct ImuData;
struct UrmData;
struct JoystickData;
struct CameraData;
struct VsdpData;
struct ImuConfig;
struct HubConfig;
struct CameraConfig;
struct CameraFactoryConfig;
struct CompassCal;
struct VsdpFactoryConfig;

// How a VSDP device delivers its data.
struct VsdpConfig {
    int packetType;      // 3, 4 or 100
    uint32_t fieldWord;  // the custom packet's fields, registers 32..35
    int rateDivisor;     // samples per second = 1000 / divisor
    uint8_t ahrsValue;   // register 162
    int ahrsEnable;
};

// The slot that does nothing: ignores its arguments and returns 1 (spare slots, the joystick
// start).
template <typename... Args>
int opsReturnOne(Args...) {
    return 1;
}

using OpsGetHandles = int (*)(DeviceHandle** handles);
using OpsLastError = const char* (*)();
using OpsSpare = int (*)();
using OpsMemory = int (*)(DeviceHandle* handle, int address, int count, uint8_t* buffer);
using OpsSetMemory = int (*)(DeviceHandle* handle, int address, int count, const uint8_t* data);

struct ImuOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, ImuInfo& info);
    OpsSpare spare1;
    OpsSpare spare2;
    int (*read)(DeviceHandle* handle, ImuData** data);
    int (*start)(DeviceHandle* handle);
    int (*getConfig)(DeviceHandle* handle, ImuConfig& config);
    int (*setConfig)(DeviceHandle* handle, ImuConfig& config);
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsMemory getNvram;
    OpsSetMemory setNvram;
    int (*cycleComplete)();
    OpsLastError lastError;
};

struct UrmOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, UrmInfo& info);
    OpsSpare spare1;
    OpsSpare spare2;
    int (*read)(DeviceHandle* handle, UrmData** data);
    int (*start)(DeviceHandle* handle, int beaconId);
    int (*startBeacons)(DeviceHandle* handle, int count, const int* beaconIds);
    int (*setWindow)(DeviceHandle* handle, double start, double length);
    int (*setChannel)(DeviceHandle* handle, uint8_t channel);
    OpsSpare spare3;
    OpsSpare spare4;
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsMemory getNvram;
    OpsSetMemory setNvram;
    OpsLastError lastError;
};

struct JoystickOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, JoystickInfo& info);
    OpsSpare spare1;
    OpsSpare spare2;
    int (*read)(DeviceHandle* handle, JoystickData** data);
    int (*start)(DeviceHandle* handle);
    int (*writeAux)(DeviceHandle* handle, const uint8_t* aux);
    OpsLastError lastError;
};

struct HubOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, HubInfo& info);
    int (*setBeacon)(int beaconId, int value);
    int (*getBeacons)(int* count, int* beaconIds);
    int (*queryBeacons)(int* count, int* beaconIds);
    int (*getConfig)(DeviceHandle* handle, HubConfig& config);
    int (*setConfig)(DeviceHandle* handle, const HubConfig& config);
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsLastError lastError;
};

struct GenericOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, GenericInfo& info);
    OpsSpare spare1;
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsMemory getNvram;
    OpsSetMemory setNvram;
    OpsLastError lastError;
};

// Sync sources: 1 TTL, 2 NTSC, 3 none.
struct SyncOps {
    int (*readSync)(int& level);
    int (*setSync)();
    int (*getSyncSource)(int& source);
    int (*setSyncSource)(int& source);
    OpsLastError lastError;
};

struct LinkOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, LinkInfo& info);
    int (*getLinkStatus)(DeviceHandle* handle, int* inContact, uint16_t* linkId);
    int (*setRadioChannel)(int portIndex, int channel);
    int (*swapLinks)(DeviceHandle* first, DeviceHandle* second);
    int (*testLink)(DeviceHandle* handle);
    int (*setLinkSleep)(DeviceHandle* handle, int sleep);
    int (*getBattery)(DeviceHandle* handle, int* state, double* voltage);
    int (*getSignalStrength)(DeviceHandle* handle, int* receiverDb, int* transmitterDb);
    int (*setTransmitPower)(int portIndex, int power);
    int (*setReceiveGain)(int portIndex, int gain);
    OpsLastError lastError;
};

struct CameraOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, CameraInfo& info);
    int (*read)(DeviceHandle* handle, CameraData& data);
    int (*start)(DeviceHandle* handle, int acquire, int targetType, int count, const uint16_t* words);
    int (*getConfig)(DeviceHandle* handle, CameraConfig& config);
    int (*setConfig)(DeviceHandle* handle, const CameraConfig& config);
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsMemory getNvram;
    OpsSetMemory setNvram;
    int (*getImage)(DeviceHandle* handle, int columnStart, int rowStart, int width, int height, int quality,
                    int subsample, int transferFlags, int bufferSize, uint8_t* buffer, int* length);
    int (*putImage)(DeviceHandle* handle, const uint8_t* data, int length);
    int (*reprogram)(DeviceHandle* handle, const char* path);
    int (*getFactoryConfig)(DeviceHandle* handle, CameraFactoryConfig& config);
    int (*setFactoryConfig)(DeviceHandle* handle, const CameraFactoryConfig& config);
    int (*stop)(DeviceHandle* handle);
    // The one slot another thread may call while getImage runs: from on (1) until off (0), a
    // picture the camera is sending is received whole, but one it is silent about is given up at
    // once (nothing asked for, no reply, a pause in its transfer). Touches nothing else; 1.
    int (*abandonImage)(int on);
    OpsLastError lastError;
};

struct PsecOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, PsecInfo& info);
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    int (*setState)(DeviceHandle* handle, int state);
    OpsLastError lastError;
};

struct VsdpOps {
    int count;
    OpsGetHandles getHandles;
    int (*getInfo)(DeviceHandle* handle, VsdpInfo& info);
    int (*read)(DeviceHandle* handle, VsdpData** data);
    int (*start)(DeviceHandle* handle);
    int (*getConfig)(DeviceHandle* handle, VsdpConfig& config);
    int (*setConfig)(DeviceHandle* handle, VsdpConfig& config);
    int (*getFactoryConfig)(DeviceHandle* handle, VsdpFactoryConfig& config);
    int (*setFactoryConfig)(DeviceHandle* handle, const VsdpFactoryConfig& config);
    int (*getCompassCal)(DeviceHandle* handle, CompassCal& cal);
    int (*setCompassCal)(DeviceHandle* handle, const CompassCal& cal);
    OpsMemory getMemory;
    OpsSetMemory setMemory;
    OpsMemory getNvram;
    OpsSetMemory setNvram;
    int (*reprogram)(DeviceHandle* handle, const char* path);
    OpsLastError lastError;
};
