// Wireless recovery: the link check after every read and start that takes a lost pushing device
// out of the acquisition, and the Bluetooth module's fast mode.
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kCommandModeWait = 0.6;
constexpr double kBeforeFastMode = 0.05;
constexpr uint8_t kCameraOnPort = 0x40;  // IMU control bit: a camera or PSEC shares the port
constexpr uint8_t kPsecAcknowledge = 0x02;

bool recoverableType(int type) {
    return type == DEVCORE_TYPE_IMU || type == DEVCORE_TYPE_CORRIN || devcoreIsVsdpType(type);
}

// Every device of the IMU class has lost its link (and there is one).
bool everyImuLost() {
    const ClassList& imus = devcoreClass(CLASS_IMUS);
    if (imus.deviceCount == 0) return false;
    for (int i = 0; i < imus.deviceCount; ++i)
        if (imus.devices[i]->linkState != 0) return false;
    return true;
}

// Takes the device out of the acquisition into the re-contact phase.
void enterRecovery(DeviceRecord* r) {
    if (r->modeWord == DEVCORE_MODE_SYNC_PUSH) {
        ClassList& psecs = devcoreClass(CLASS_PSECS);
        for (int i = 0; i < psecs.deviceCount; ++i)
            if (psecs.devices[i]->port == r->port)
                psecs.devices[i]->psecControl &= static_cast<uint8_t>(~kPsecAcknowledge);
    }
    r->pushed[0].state = READ_RECOVERY_READY;
    r->pushed[1].state = READ_RECOVERY_PENDING;
    r->push.readPending = 0;
    r->replyPending = 0;
    r->port->replyPending = 0;
    r->linkState = 0;
    r->recovery.step = 0;
    r->recovery.failedSteps = 0;
}

}  // namespace

void devcoreBluetoothFastMode(int portIndex) {
    if (!serutilSendBuffer(portIndex, "$$$", 3, 0)) return;
    if (!serutilWaitString(portIndex, "CMD", kCommandModeWait)) return;
    timeutilSleep(kBeforeFastMode);
    serutilSendBuffer(portIndex, "F,1\r", 4, 0);
}

int devcoreCheckLinks(DeviceRecord* const* records, int count) {
    // Push mode ends when the last IMU of a transmit-scheduled set-up is lost, not again while
    // they all stay lost.
    const bool allLostBefore = everyImuLost();
    bool scheduledLoss = false;
    int result = 1;
    for (int i = 0; i < count; ++i) {
        DeviceRecord* r = records[i];
        if (devcoreLinkQuality(r) == 1) continue;
        if (r->modeWord == DEVCORE_MODE_POLLED) {
            result = 0;
        } else if (r->classList && (r->classList->flags & DEVCORE_IMUS_PUSH_RECEIVERS)) {
            r->linkState = 0;
            result = 0;
            scheduledLoss = true;
        } else if (r->modeWord == DEVCORE_MODE_SYNC_PUSH && r->port->shared &&
                   devcoreIsNewerRadio(devcoreRadioKind(r))) {
            r->linkState = 0;
            r->pushed[0].state = READ_ARMED;
            r->pushed[1].state = READ_ARMED;
        } else if (!recoverableType(r->frame.type)) {
            result = 0;
        } else if (r->modeWord == DEVCORE_MODE_ASYNC_PUSH && (r->acq.control & kCameraOnPort)) {
            result = 0;
        } else {
            enterRecovery(r);
            if (!devcoreIsLinked(*r)) result = 0;
        }
    }
    if (scheduledLoss && !allLostBefore && everyImuLost() && devcoreCancelPush(nullptr, 0) != 1)
        devcoreSetError("Failed to cancel push mode");
    return result;
}
