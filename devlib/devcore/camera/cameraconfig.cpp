// Camera configuration: the settings of builds up to 101 by request 55, and the configuration
// registers of later builds by requests 56 to 59, with their factory registers.
#include <cmath>
#include <cstring>

#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/core/core.h"

namespace {

constexpr int kOldConfigBuild = 101;  // and lower: request 55
constexpr double kShortTimeout = 0.05;
// Saving and restoring get this longer limit; being over a second, it also makes devcoreCameraOp
// poll each millisecond instead of faster.
constexpr double kSaveTimeout = 3.0;

constexpr uint16_t kOpOldConfig = 55;
constexpr uint16_t kOpSetRegister = 56;
constexpr uint16_t kOpGetRegister = 57;
constexpr uint16_t kOpSave = 58;
constexpr uint16_t kOpRestore = 59;
// The factory registers are numbered upward from here without gaps, in the order of
// CameraFactoryConfig's values.
constexpr int kFirstFactoryRegister = 65001;

// The configuration registers in the order they are written, the field each carries and the
// firmware that knows them. The first three are filled from the shutter mode and the times.
struct ConfigRegister {
    int reg;
    // Null for registers 202 and 301, whose values are computed from times in seconds instead of
    // copied from a field.
    uint16_t CameraConfig::*field;
    int minBuild;
    int minSubBuild;
};
// Row order matters beyond writing: devcoreCameraGetConfig takes the two times from rows 1 and 2,
// so registers 202 and 301 must stay there.
constexpr ConfigRegister kConfigRegisters[] = {
    {201, &CameraConfig::shutterMode, 0, 0},
    {202, nullptr, 0, 0},
    {301, nullptr, 0, 0},
    {101, &CameraConfig::reg101, 0, 0},
    {121, &CameraConfig::reg121, 0, 0},
    {122, &CameraConfig::reg122, 0, 0},
    {103, &CameraConfig::reg103, 103, 16},
    {104, &CameraConfig::reg104, 103, 16},
    {105, &CameraConfig::reg105, 103, 17},
    {151, &CameraConfig::reg151, 0, 0},
    {152, &CameraConfig::reg152, 0, 0},
    {153, &CameraConfig::reg153, 0, 0},
    {154, &CameraConfig::reg154, 0, 0},
    {155, &CameraConfig::reg155, 0, 0},
    {156, &CameraConfig::reg156, 103, 0},
    {401, &CameraConfig::reg401, 105, 9},
    {502, &CameraConfig::reg502, 0, 0},
    {504, &CameraConfig::reg504, 0, 0},
    {503, &CameraConfig::reg503, 0, 0},
    {601, &CameraConfig::reg601, 0, 0},
};
constexpr int kConfigRegisterCount = sizeof kConfigRegisters / sizeof kConfigRegisters[0];

// Seconds to the camera's milliseconds: the whole milliseconds, not losing one to the binary
// form of a decimal time (0.291 s is 290.99999999999994 ms in a double).
uint16_t milliseconds(double seconds) {
    // With the small addition 0.291 s gives 291, while 0.2915 s still rounds down to 291. The
    // 16-bit result has room for times up to 65.535 s.
    return static_cast<uint16_t>(static_cast<long>(std::floor(seconds * 1000.0 + 1e-6)));
}

// Fills one entry for each table row and then an end mark, so the list needs kConfigRegisterCount
// + 1 places. Reading uses the same list for its register numbers and build limits only.
void configList(const CameraConfig& config, CameraRegisterWrite* list) {
    for (int i = 0; i < kConfigRegisterCount; ++i) {
        const ConfigRegister& c = kConfigRegisters[i];
        uint16_t value = 0;
        if (c.field) value = config.*c.field;
        if (c.reg == 202) value = milliseconds(config.exposure);
        if (c.reg == 301) value = milliseconds(config.secondTime);
        list[i] = {c.reg, value, c.minBuild, c.minSubBuild};
    }
    list[kConfigRegisterCount] = {};
}

// A null config builds a list for reading, with zero values that are not sent.
void factoryList(const CameraFactoryConfig* config, CameraRegisterWrite* list) {
    for (int i = 0; i < CAMERA_FACTORY_REGISTERS; ++i)
        list[i] = {kFirstFactoryRegister + i, config ? config->value[i] : uint16_t{0}, 0, 0};
    list[CAMERA_FACTORY_REGISTERS] = {};
}

// A minimum of 103 and 16 accepts build 103 from firmware version 16 on, and build 104 with any
// version, since the version counts only when the builds are equal.
bool qualifies(const DeviceRecord& camera, const CameraRegisterWrite& r) {
    if (r.minBuild == 0) return true;
    return camera.build > r.minBuild ||
           (camera.build == r.minBuild && camera.camera.firmwareVersion >= r.minSubBuild);
}

// The failure text is a format with one place for the camera's name. The operation's own result is
// passed back unchanged.
int cameraRequest(DeviceRecord* camera, uint16_t op, int a, double timeout, const char* failure) {
    const uint16_t words[2] = {op, static_cast<uint16_t>(a)};
    const int result = devcoreCameraOp(camera, words, 2, nullptr, timeout);
    if (result != 1) devcoreSetError(failure, camera->name);
    return result;
}

}  // namespace

int devcoreWriteCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, int restore,
                                int save, int factory) {
    // Restoring ignores the register list altogether, but a save can still follow it.
    if (restore) {
        const int result =
            cameraRequest(camera, kOpRestore, factory, kSaveTimeout, "Failed to restore config for %s");
        if (result != 1) return result;
    } else {
        for (const CameraRegisterWrite* r = registers; r->reg != 0; ++r) {
            if (!qualifies(*camera, *r)) continue;
            const uint16_t words[3] = {kOpSetRegister, static_cast<uint16_t>(r->reg), r->value};
            const int result = devcoreCameraOp(camera, words, 3, nullptr, kShortTimeout);
            // The first failure ends the writing before the save, though registers written earlier
            // in the list keep their new values in the camera.
            if (result != 1) {
                devcoreSetError("Failed to set config for %s", camera->name);
                return result;
            }
        }
    }
    if (!save) return 1;
    return cameraRequest(camera, kOpSave, factory, kSaveTimeout, "Failed to save config for %s");
}

int devcoreReadCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, uint16_t* values) {
    for (int i = 0; registers[i].reg != 0; ++i) {
        // A skipped register leaves its place in values as the caller set it, and the index still
        // advances, so values stay in step with the list.
        if (!qualifies(*camera, registers[i])) continue;
        const int result = cameraRequest(camera, kOpGetRegister, registers[i].reg, kShortTimeout,
                                         "Failed to get config for %s");
        if (result != 1) return result;
        values[i] = static_cast<uint16_t>(camera->cameraReply[1]);
    }
    return 1;
}

int devcoreSetOldCameraConfig(DeviceRecord* camera, const CameraConfig& config) {
    // Mode 0 cannot be set, because request 55 with zeros is the form devcoreGetOldCameraConfig
    // sends to read the settings.
    if (config.shutterMode == 0) {
        devcoreSetError("Illegal shutter mode specified");
        return 0;
    }
    // Builds up to 48 are sent nothing and count as a success; their start mode in the record
    // stays as it was.
    if (camera->build <= 48) return 1;
    const uint16_t words[5] = {kOpOldConfig, config.shutterMode, milliseconds(config.exposure),
                               static_cast<uint16_t>(config.save ? 1 : 0), 0};
    DevcoreSwitches& sw = g_devcore.switches;
    // Reports are turned off so that a time-out comes back as DEV_TIMEOUT and not as a plain 0,
    // and the earlier setting is put back before the result is examined.
    const int savedReport = sw.report;
    sw.report = 0;
    // An old camera may save without answering in time.
    const int result = devcoreCameraOp(camera, words, 5, nullptr, config.save ? kSaveTimeout : kShortTimeout);
    sw.report = savedReport;
    if (result != 1 && result != DEV_TIMEOUT) {
        devcoreSetError("Failed to set config for %s", camera->name);
        return result;
    }
    // reg101 is not part of the request; it is kept in the record, and startWords sends it with
    // the next old acquisition start.
    camera->cameraStartMode = config.reg101;
    return 1;
}

int devcoreGetOldCameraConfig(DeviceRecord* camera, CameraConfig& config) {
    if (camera->build < 49) return 1;
    const uint16_t words[5] = {kOpOldConfig, 0, 0, 0, 0};
    const int result = devcoreCameraOp(camera, words, 5, nullptr, kShortTimeout);
    // A valid answer repeats operation 55 in its first word. An answer with another value there
    // becomes 0, although the exchange itself gave 1.
    if (result != 1 || camera->cameraReply[0] != kOpOldConfig) {
        devcoreSetError("Failed to get config for %s", camera->name);
        return result != 1 ? result : 0;
    }
    config.shutterMode = static_cast<uint16_t>(camera->cameraReply[1]);
    config.exposure = camera->cameraReply[2] / 1000.0;
    // The old request carries no second time, so a fixed 1.0 s is reported; reg101 likewise comes
    // from the record and not from the camera.
    config.secondTime = 1.0;
    config.reg101 = static_cast<uint16_t>(camera->cameraStartMode);
    return 1;
}

int devcoreCameraSetConfig(DeviceHandle* handle, const CameraConfig& config) {
    DeviceRecord* one = nullptr;
    devcoreClearError();
    if (handle != nullptr) {
        one =
            devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't set camera config with supplied handle");
        if (one == nullptr) return 0;
    }
    DeviceSelection selection;
    if (!devcoreSelectDevices(one, &devcoreClass(CLASS_CAMERAS), &selection)) {
        devcoreSetError("Failed to get camera device list");
        return 0;
    }
    CameraRegisterWrite list[kConfigRegisterCount + 1];
    // One list serves all selected cameras; the limits of each entry are checked against each
    // camera as it is written.
    configList(config, list);
    for (DeviceRecord* camera : selection) {
        const int result = camera->build <= kOldConfigBuild
                               ? devcoreSetOldCameraConfig(camera, config)
                               : devcoreWriteCameraRegisters(camera, list, config.restore, config.save, 0);
        // Unlike devcoreCameraStop, this ends at the first failure: cameras before it have the new
        // settings, those after it are not reached.
        if (result != 1) return result;
    }
    return 1;
}

int devcoreCameraGetConfig(DeviceHandle* handle, CameraConfig& config) {
    // Cleared first, so a failed call leaves zeros and not the caller's old values.
    std::memset(&config, 0, sizeof config);
    DeviceRecord* camera =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't get camera config with supplied handle");
    if (camera == nullptr) return 0;
    if (camera->build <= kOldConfigBuild) return devcoreGetOldCameraConfig(camera, config);
    CameraRegisterWrite list[kConfigRegisterCount + 1];
    configList(config, list);
    uint16_t values[kConfigRegisterCount] = {};
    const int result = devcoreReadCameraRegisters(camera, list, values);
    if (result != 1) return result;
    // Registers the camera's firmware does not know were not read, so their fields become 0 from
    // the cleared array.
    for (int i = 0; i < kConfigRegisterCount; ++i)
        if (kConfigRegisters[i].field) config.*kConfigRegisters[i].field = values[i];
    // Places 1 and 2 are registers 202 and 301, turned from milliseconds back into seconds: 291
    // gives 0.291.
    config.exposure = values[1] / 1000.0;
    config.secondTime = values[2] / 1000.0;
    return 1;
}

int devcoreCameraSetFactoryConfig(DeviceHandle* handle, const CameraFactoryConfig& config) {
    DeviceRecord* camera = devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0,
                                             "Can't set camera factory config with supplied handle");
    if (camera == nullptr) return 0;
    if (camera->build <= kOldConfigBuild) {
        devcoreSetError("Factory config not available for %s", camera->name);
        return 0;
    }
    CameraRegisterWrite list[CAMERA_FACTORY_REGISTERS + 1];
    factoryList(&config, list);
    // The last argument goes as the parameter of the save and restore requests: 1 here, 0 for the
    // ordinary configuration.
    return devcoreWriteCameraRegisters(camera, list, config.restore, config.save, 1);
}

int devcoreCameraGetFactoryConfig(DeviceHandle* handle, CameraFactoryConfig& config) {
    std::memset(&config, 0, sizeof config);
    DeviceRecord* camera = devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0,
                                             "Can't get camera factory config with supplied handle");
    if (camera == nullptr) return 0;
    // For builds up to 101 reading succeeds with all zeros, whereas setting the factory
    // configuration is refused with an error.
    if (camera->build <= kOldConfigBuild) return 1;
    CameraRegisterWrite list[CAMERA_FACTORY_REGISTERS + 1];
    factoryList(nullptr, list);
    return devcoreReadCameraRegisters(camera, list, config.value);
}
