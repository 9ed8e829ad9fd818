// The ten operation tables: the fillers and the handle lists behind getHandles.
#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"

namespace {

// Fills the operation tables through which the application reaches each kind of device. A filler
// resets the caller's table, stores the current handle count and the class's handle lister, then
// the functions for that class, and returns the same table. The sync table alone has neither count
// nor lister. The lister is a template because its table slot takes only the output array: the
// class is fixed at compile time, giving each class a plain function pointer of its own.
template <DevcoreClass C>
int getHandles(DeviceHandle** handles) {
    return devcoreListHandles(&devcoreClass(C), handles);
}

// Reads the count at the moment of filling. The table holds a copy, so it must be filled again
// after the class list changes.
int handleCount(DevcoreClass c) {
    return devcoreClass(c).handleCount;
}

}  // namespace

// The assignment of an empty table comes first in this and the other fillers: a slot not set below
// it goes back to its default instead of keeping a pointer from an earlier fill.
ImuOps& devcoreGetImuOps(ImuOps& ops) {
    ops = ImuOps{};
    ops.count = handleCount(CLASS_IMUS);
    ops.getHandles = getHandles<CLASS_IMUS>;
    ops.getInfo = devcoreImuGetInfo;
    // The spare slots get a function that does nothing but answer, so a call through them is
    // harmless and counts as success.
    ops.spare1 = opsReturnOne<>;
    ops.spare2 = opsReturnOne<>;
    ops.read = devcoreImuRead;
    ops.start = devcoreImuStart;
    ops.getConfig = devcoreImuGetConfig;
    ops.setConfig = devcoreImuSetConfig;
    // Memory and NVRAM access is not specific to IMUs: the URM, generic and VSDP tables store
    // these same four functions.
    ops.getMemory = devcoreGetMemory;
    ops.setMemory = devcoreSetMemory;
    ops.getNvram = devcoreGetNvram;
    ops.setNvram = devcoreSetNvram;
    ops.cycleComplete = devcoreImuCycleComplete;
    ops.lastError = devcoreLastError;
    return ops;
}

// Both start slots are filled, one for a plain start and one that also takes a list of beacons.
UrmOps& devcoreGetUrmOps(UrmOps& ops) {
    ops = UrmOps{};
    ops.count = handleCount(CLASS_URMS);
    ops.getHandles = getHandles<CLASS_URMS>;
    ops.getInfo = devcoreUrmGetInfo;
    ops.spare1 = opsReturnOne<>;
    ops.spare2 = opsReturnOne<>;
    ops.read = devcoreUrmRead;
    ops.start = devcoreUrmStart;
    ops.startBeacons = devcoreUrmStartBeacons;
    ops.setWindow = devcoreUrmSetWindow;
    ops.setChannel = devcoreUrmSetChannel;
    ops.spare3 = opsReturnOne<>;
    ops.spare4 = opsReturnOne<>;
    ops.getMemory = devcoreGetMemory;
    ops.setMemory = devcoreSetMemory;
    ops.getNvram = devcoreGetNvram;
    ops.setNvram = devcoreSetNvram;
    ops.lastError = devcoreLastError;
    return ops;
}

// Joysticks get no configuration, memory or NVRAM functions; those of the other classes are not
// borrowed here.
JoystickOps& devcoreGetJoystickOps(JoystickOps& ops) {
    ops = JoystickOps{};
    ops.count = handleCount(CLASS_JOYSTICKS);
    ops.getHandles = getHandles<CLASS_JOYSTICKS>;
    ops.getInfo = devcoreJoystickGetInfo;
    ops.spare1 = opsReturnOne<>;
    ops.spare2 = opsReturnOne<>;
    ops.read = devcoreJoystickRead;
    // The application calls start until it returns 1: a joystick needs no start.
    ops.start = opsReturnOne<DeviceHandle*>;
    ops.writeAux = devcoreWriteAux;
    ops.lastError = devcoreLastError;
    return ops;
}

// Hubs share the common memory functions, but no NVRAM function is stored for them.
HubOps& devcoreGetHubOps(HubOps& ops) {
    ops = HubOps{};
    ops.count = handleCount(CLASS_HUBS);
    ops.getHandles = getHandles<CLASS_HUBS>;
    ops.getInfo = devcoreHubGetInfo;
    ops.setBeacon = devcoreSetBeacon;
    ops.getBeacons = devcoreGetBeacons;
    ops.queryBeacons = devcoreQueryBeacons;
    ops.getConfig = devcoreHubGetConfig;
    ops.setConfig = devcoreHubSetConfig;
    ops.getMemory = devcoreGetMemory;
    ops.setMemory = devcoreSetMemory;
    ops.lastError = devcoreLastError;
    return ops;
}

GenericOps& devcoreGetGenericOps(GenericOps& ops) {
    ops = GenericOps{};
    ops.count = handleCount(CLASS_GENERICS);
    ops.getHandles = getHandles<CLASS_GENERICS>;
    ops.getInfo = devcoreGenericGetInfo;
    ops.spare1 = opsReturnOne<>;
    ops.getMemory = devcoreGetMemory;
    ops.setMemory = devcoreSetMemory;
    ops.getNvram = devcoreGetNvram;
    ops.setNvram = devcoreSetNvram;
    ops.lastError = devcoreLastError;
    return ops;
}

// Sync belongs to no device class, so there is nothing to count or list.
SyncOps& devcoreGetSyncOps(SyncOps& ops) {
    ops = SyncOps{};
    ops.readSync = devcoreReadSync;
    ops.setSync = devcoreSetSync;
    ops.getSyncSource = devcoreGetSyncSource;
    ops.setSyncSource = devcoreSetSyncSource;
    ops.lastError = devcoreLastError;
    return ops;
}

// The channel, power and gain slots take functions that work on a port number, while the status,
// swap, test, sleep, battery and signal slots take functions that work on a link's handle.
LinkOps& devcoreGetLinkOps(LinkOps& ops) {
    ops = LinkOps{};
    ops.count = handleCount(CLASS_LINKS);
    ops.getHandles = getHandles<CLASS_LINKS>;
    ops.getInfo = devcoreLinkGetInfo;
    ops.getLinkStatus = devcoreGetLinkStatus;
    ops.setRadioChannel = devcoreSetPortChannel;
    ops.swapLinks = devcoreSwapLinks;
    ops.testLink = devcoreTestLink;
    ops.setLinkSleep = devcoreSetLinkSleep;
    ops.getBattery = devcoreGetBattery;
    ops.getSignalStrength = devcoreGetSignalStrength;
    ops.setTransmitPower = devcoreSetPortTxPower;
    ops.setReceiveGain = devcoreSetPortRxGain;
    ops.lastError = devcoreLastError;
    return ops;
}

// Cameras bring their own memory functions but share the NVRAM ones with the IMUs. Mixing up the
// two pairs would still compile if their signatures match, so check the prefix when changing a
// line.
CameraOps& devcoreGetCameraOps(CameraOps& ops) {
    ops = CameraOps{};
    ops.count = handleCount(CLASS_CAMERAS);
    ops.getHandles = getHandles<CLASS_CAMERAS>;
    ops.getInfo = devcoreCameraGetInfo;
    ops.read = devcoreCameraRead;
    ops.start = devcoreCameraStart;
    ops.getConfig = devcoreCameraGetConfig;
    ops.setConfig = devcoreCameraSetConfig;
    ops.getMemory = devcoreCameraGetMemory;
    ops.setMemory = devcoreCameraSetMemory;
    ops.getNvram = devcoreGetNvram;
    ops.setNvram = devcoreSetNvram;
    ops.getImage = devcoreCameraGetImage;
    ops.putImage = devcoreCameraPutImage;
    ops.reprogram = devcoreCameraReprogram;
    ops.getFactoryConfig = devcoreCameraGetFactoryConfig;
    ops.setFactoryConfig = devcoreCameraSetFactoryConfig;
    ops.stop = devcoreCameraStop;
    ops.abandonImage = devcoreCameraAbandonImage;
    ops.lastError = devcoreLastError;
    return ops;
}

// The memory functions here are the PSECs' own, as with the cameras, and no NVRAM function is
// stored.
PsecOps& devcoreGetPsecOps(PsecOps& ops) {
    ops = PsecOps{};
    ops.count = handleCount(CLASS_PSECS);
    ops.getHandles = getHandles<CLASS_PSECS>;
    ops.getInfo = devcorePsecGetInfo;
    ops.getMemory = devcorePsecGetMemory;
    ops.setMemory = devcorePsecSetMemory;
    ops.setState = devcorePsecSetState;
    ops.lastError = devcoreLastError;
    return ops;
}

// Factory configuration and compass calibration have their own pairs of slots beside the normal
// configuration; memory and NVRAM go through the common functions.
VsdpOps& devcoreGetVsdpOps(VsdpOps& ops) {
    ops = VsdpOps{};
    ops.count = handleCount(CLASS_VSDP);
    ops.getHandles = getHandles<CLASS_VSDP>;
    ops.getInfo = devcoreVsdpGetInfo;
    ops.read = devcoreVsdpRead;
    ops.start = devcoreVsdpStart;
    ops.getConfig = devcoreVsdpGetConfig;
    ops.setConfig = devcoreVsdpSetConfig;
    ops.getFactoryConfig = devcoreVsdpGetFactoryConfig;
    ops.setFactoryConfig = devcoreVsdpSetFactoryConfig;
    ops.getCompassCal = devcoreVsdpGetCompassCal;
    ops.setCompassCal = devcoreVsdpSetCompassCal;
    ops.getMemory = devcoreGetMemory;
    ops.setMemory = devcoreSetMemory;
    ops.getNvram = devcoreGetNvram;
    ops.setNvram = devcoreSetNvram;
    ops.reprogram = devcoreVsdpReprogram;
    ops.lastError = devcoreLastError;
    return ops;
}
