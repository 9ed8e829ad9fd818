// Camera operations: the operation exchange, images and firmware by XMODEM, and the camera's
// reads and starts.
#include <algorithm>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/timeutil.h"

namespace {

constexpr int kMaxStartWords = 20;  // the parameters and the two leading words
constexpr double kAcquireTimeout = 2.0;
constexpr double kTrackTimeout = 0.2;

DeviceRecord* checkedCamera(DeviceHandle* handle, const char* failure) {
    if (!devcoreCheckHandle(handle, DEVCORE_TYPE_CAMERA)) {
        devcoreSetError("%s", failure);
        return nullptr;
    }
    return devcoreHandleRecord(handle);
}

bool trackingTarget(int t) {
    return t == 10 || t == 11 || t == 20;
}

// The request words of a start; 0 words with the failure text when the start cannot be built.
int startWords(const DeviceRecord& r, int acquire, int t, int n, const uint16_t* p, uint16_t* w) {
    const uint16_t shutter = static_cast<uint16_t>(r.cameraStartMode);
    if (r.build > 101) {
        w[0] = acquire == 1 ? 6 : 20;
        w[1] = static_cast<uint16_t>(t);
        for (int i = 0; i < n; ++i) w[2 + i] = p[i];
        return n + 2;
    }
    if (acquire == 1) {
        if (trackingTarget(t)) {
            w[0] = 6;
            w[1] = shutter;
            return 2;
        }
        if (t == 40) {
            w[0] = 46;
            w[1] = shutter;
            return 2;
        }
        if (t == 60) {
            if (n < 1) {
                devcoreSetError("Too few acq pars for %s", r.name);
                return 0;
            }
            w[0] = 48;
            w[1] = 2;
            w[2] = 401;
            w[3] = p[0];
            return 4;
        }
        devcoreSetError("Unsupported target type for %s", r.name);
        return 0;
    }
    if (n < 5) {
        devcoreSetError("Too few trk pars for %s", r.name);
        return 0;
    }
    if (trackingTarget(t)) {
        w[0] = 20;
    } else if (t == 40 || t == 60) {
        w[0] = 40;
    } else {
        devcoreSetError("Unsupported target type for %s", r.name);
        return 0;
    }
    w[1] = static_cast<uint16_t>(p[0] + p[2] / 2);
    w[2] = static_cast<uint16_t>(p[1] + p[3] / 2);
    w[3] = static_cast<uint16_t>((std::min<int>(p[2], 255) << 8) | std::min<int>(p[3], 255));
    w[4] = p[4];
    return 5;
}

bool imuRecovering(const DeviceRecord& camera, const DeviceRecord** imu) {
    const ClassList& imus = devcoreClass(CLASS_IMUS);
    for (int i = 0; i < imus.deviceCount; ++i) {
        const DeviceRecord& d = *imus.devices[i];
        const int state = d.pushed[d.activeReadState].state;
        if (d.port == camera.port && devcoreInRecovery(state)) {
            *imu = &d;
            return true;
        }
    }
    return false;
}

}  // namespace

int devcoreCameraOpSend(double timeout, int count, const uint16_t* words, DeviceRecord* camera) {
    const bool oldProtocol = camera->build < 100;
    const int total = oldProtocol ? std::max(count, 5) : count;
    uint8_t frame[DEVCORE_MAX_COMMAND];
    if (count < 1 || 1 + 2 * total > DEVCORE_MAX_COMMAND) {
        devcoreSetError("Command length out of range");
        return 0;
    }
    int n = 0;
    frame[n++] = 15;
    for (int i = 0; i < total; ++i) {
        uint16_t w = i < count ? words[i] : 0;
        if (i == 0 && !oldProtocol) w = static_cast<uint16_t>((w & 0xFF) | ((count - 1) << 8));
        frame[n++] = static_cast<uint8_t>(w & 0xFF);
        frame[n++] = static_cast<uint8_t>(w >> 8);
    }
    return devcoreSendCommand(camera, frame, n, camera->cameraMap.totalBytes, timeout);
}

int devcoreCameraStart(DeviceHandle* handle, int acquire, int targetType, int count, const uint16_t* words) {
    devcoreClearError();
    DeviceRecord* r = checkedCamera(handle, "Can't start camera with supplied handle");
    if (r == nullptr) return 0;
    if (count < 0 || count + 2 >= kMaxStartWords || (count > 0 && words == nullptr)) {
        devcoreSetError("Can't start %s - too many parameters", r->name);
        return 0;
    }
    PushedReply& reply = devcoreActiveReply(*r);
    if ((reply.state == READ_WAITING || reply.state == READ_COMPLETE) &&
        timeutilNow() - r->sendEnd < r->replyTimeout)
        return DEV_PENDING;
    const DeviceRecord* imu = nullptr;
    if (imuRecovering(*r, &imu)) {
        devcoreSetError("Cannot start %s while %s is recovering", r->name, imu->name);
        return 0;
    }
    if (!(r->cameraControl & 0x01)) {
        const int flushed = devcoreFlushPort(r->port);
        if (flushed != 1) return flushed;
    }
    uint16_t request[kMaxStartWords];
    const int n = startWords(*r, acquire, targetType, count, words, request);
    if (n == 0) return 0;
    const int result = devcoreCameraOpSend(acquire == 1 ? kAcquireTimeout : kTrackTimeout, n, request, r);
    if (result != 1) {
        devcoreSetError("Failed to start %s", r->name);
        return result;
    }
    r->port->queued = 1;
    r->push.readPending = 1;
    reply.state = READ_WAITING;
    return 1;
}

int devcoreCameraRead(DeviceHandle* handle, CameraData& data) {
    devcoreClearError();
    DeviceRecord* r = checkedCamera(handle, "Can't read camera with supplied handle");
    if (r == nullptr) return 0;
    if (!r->push.readPending) {
        devcoreSetError("No read pending for %s", r->name);
        return 0;
    }
    void* out[1] = {&data};
    int result = devcoreAsyncRead(r, &devcoreClass(CLASS_CAMERAS), out);
    PushedReply& reply = devcoreActiveReply(*r);
    if (result == 1) {
        if (data.status > 99) return 1;
        if (r->build > 101 && data.status >= 1 && data.status <= 49) {
            devcoreSetError("Camera read failed for %s (error %d)", r->name, data.status);
            result = 0;
        } else if (r->build <= 101 && (data.status == 17 || data.status == 21)) {
            data.status = 0;
        }
    } else {
        if (reply.state == READ_WAITING) return result;
        data.status = 0;
        if (reply.state == READ_TIMED_OUT) {
            devcoreSetError("Read timed out for %s", r->name);
            result = DEV_TIMEOUT;
        } else {
            devcoreSetError("Read failed for %s", r->name);
            result = 0;
        }
    }
    r->push.readPending = 0;
    reply.state = READ_IDLE;
    return result;
}

int devcoreCameraGetMemory(DeviceHandle* handle, int, int, uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera memory with supplied handle");
}

int devcoreCameraSetMemory(DeviceHandle* handle, int, int, const uint8_t*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't set camera memory with supplied handle");
}

int devcoreCameraGetImage(DeviceHandle* handle, int, int, int, int, int, int, int, int, uint8_t*, int*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't get camera image with supplied handle");
}

int devcoreCameraPutImage(DeviceHandle* handle, const uint8_t*, int) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't put camera image with supplied handle");
}

int devcoreCameraReprogram(DeviceHandle* handle, const char*) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't reprogram camera with supplied handle");
}

int devcoreCameraStop(DeviceHandle* handle) {
    return devcoreNotSupported(handle, &devcoreClass(CLASS_CAMERAS), DEVCORE_TYPE_CAMERA, 0,
                               "Can't stop camera with supplied handle");
}
