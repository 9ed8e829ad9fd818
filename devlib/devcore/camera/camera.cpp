// Camera operations: the operation exchange, transfers to the camera by XMODEM, the camera's
// stop and its register access, and the camera's reads and starts.
#include <algorithm>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"
#include "devlib/xmodem.h"

namespace {

// Start refuses a count whose total with the two leading words reaches 20, so 17 parameters are
// the most that pass.
constexpr int kMaxStartWords = 20;  // the parameters and the two leading words
constexpr double kAcquireTimeout = 2.0;
constexpr double kTrackTimeout = 0.2;

// For builds up to 101 these three types share one start request; types 40 and 60 have their own,
// and other types are refused.
bool trackingTarget(int t) {
    return t == 10 || t == 11 || t == 20;
}

// The request words of a start; 0 words with the failure text when the start cannot be built.
int startWords(const DeviceRecord& r, int acquire, int t, int n, const uint16_t* p, uint16_t* w) {
    // The start mode is kept in the record by devcoreSetOldCameraConfig, from reg101; only the old
    // acquisition requests below send it.
    const uint16_t shutter = static_cast<uint16_t>(r.cameraStartMode);
    // Later builds take the type and the parameters as they are: acquire 1, type 10 and three
    // parameters give 6, 10, p0, p1, p2, and 5 is returned.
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
        // Type 60 sends four words and uses only the first parameter, so one parameter must be
        // present.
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
    // The old tracking request reads p[0] to p[4], so fewer than five parameters would mean
    // reading past the caller's data.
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
    // Origin and size become a centre: p[0] = 100 and p[2] = 40 give 120. An odd size rounds its
    // half down.
    w[1] = static_cast<uint16_t>(p[0] + p[2] / 2);
    w[2] = static_cast<uint16_t>(p[1] + p[3] / 2);
    // Both sizes share one word, the first in the high byte, so each is capped at 255 to stay out
    // of the other's bits: 300 and 16 give 0xFF10.
    w[3] = static_cast<uint16_t>((std::min<int>(p[2], 255) << 8) | std::min<int>(p[3], 255));
    w[4] = p[4];
    return 5;
}

// Looks for an IMU on the camera's own port whose active read state is in recovery. The imu
// pointer is set only when the result is true.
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

namespace {

constexpr int kOldProtocolWords = 5;  // an old camera always reads five words
constexpr int kCurrentProtocolBuild = 102;
constexpr int kHighSpeedTransferBaud = 230400;
constexpr double kShortTimeout = 0.05;
constexpr double kQuickPoll = 0.0001;

constexpr uint16_t kOpTransfer = 80;
constexpr uint16_t kOpReadRegister = 71;
constexpr uint16_t kOpWriteRegister = 70;
// The old protocol's stop: the five words it recognises.
constexpr uint16_t kOldStop[kOldProtocolWords] = {0x4B49, 0x4C4C, 0x4341, 0x4D45, 0x5241};

// Builds 100 and 101 fall between the protocols: devcoreCameraOpSend gives them the word count in
// the first word, yet their replies are not checked for an error code and register access is
// refused.
bool currentProtocol(const DeviceRecord& camera) {
    return camera.build >= kCurrentProtocolBuild;
}

const char* transferErrorText(int result) {
    switch (result) {
        case XMODEM_REFUSED:
            return "transmit error";
        case XMODEM_NO_START:
            return "no response";
        case XMODEM_CANCELLED:
            return "canceled";
        default:
            return "unknown error";
    }
}

// Addresses 0x100 to 0x1FF stand for camera registers, the low byte being the register number:
// 0x123 is register 0x23.
bool isRegisterPage(int address) {
    return (address & 0xFF00) == 0x100;
}

// The 16-bit register access of builds 102 and later; null when refused.
DeviceRecord* registerCamera(DeviceRecord* camera, int count) {
    // One register is exactly two bytes; the callers read or write buffer[0] and buffer[1] on the
    // strength of this check.
    if (count != 2) {
        devcoreSetError("Register access for %s is 16-bit only", camera->name);
        return nullptr;
    }
    if (!currentProtocol(*camera)) {
        devcoreSetError("Operation not supported for %s", camera->name);
        return nullptr;
    }
    return camera;
}

}  // namespace

// Builds the frame as one command byte followed by the words, low byte first, and hands it over
// with the reply length of the camera map. It does not wait; devcoreCameraOp or a later read takes
// the reply.
int devcoreCameraOpSend(DeviceRecord* camera, const uint16_t* words, int count, double timeout) {
    const bool oldProtocol = camera->build < 100;
    const int total = oldProtocol ? std::max(count, 5) : count;
    uint8_t frame[DEVCORE_MAX_COMMAND];
    // The check uses the padded total, since the zero words take room in the frame too: each word
    // needs two bytes beside the command byte.
    if (count < 1 || 1 + 2 * total > DEVCORE_MAX_COMMAND) {
        devcoreSetError("Command length out of range");
        return 0;
    }
    int n = 0;
    frame[n++] = DEVCORE_CMD_CAMERA_OPERATION;
    for (int i = 0; i < total; ++i) {
        uint16_t w = i < count ? words[i] : 0;
        // The operation keeps the low byte and the high byte tells how many words follow:
        // operation 71 with two words becomes 0x0147, sent as 0x47, 0x01. An operation number must
        // therefore fit in eight bits.
        if (i == 0 && !oldProtocol) w = static_cast<uint16_t>((w & 0xFF) | ((count - 1) << 8));
        frame[n++] = static_cast<uint8_t>(w & 0xFF);
        frame[n++] = static_cast<uint8_t>(w >> 8);
    }
    return devcoreSendCommand(camera, frame, n, camera->cameraMap.totalBytes, timeout);
}

int devcoreCameraOpReply(DeviceRecord* camera, int* out) {
    uint8_t data[DEVCORE_MAX_REPLY_DATA];
    const int result = devcoreReceiveReply(camera, data);
    // Pending is no failure: it goes back without an error text so that the caller can poll again.
    if (result == DEV_PENDING) return result;
    if (result != 1) {
        if (g_devcore.switches.report) devcoreSetError("Failed to get camera op reply from %s", camera->name);
        return result;
    }
    const DataItemMap& map = camera->cameraMap;
    if (!devcoreCopyReplyItems(camera, map, data, map.totalBytes)) {
        devcoreSetError("Failed to copy camera op reply data for %s", camera->name);
        return 0;
    }
    // The whole reply array is copied, so out must have room for as many values as cameraReply
    // holds.
    if (out) std::memcpy(out, camera->cameraReply, sizeof camera->cameraReply);
    return 1;
}

int devcoreCameraOp(DeviceRecord* camera, const uint16_t* words, int count, int* out, double timeout,
                    const std::atomic<int>* abandon) {
    // A pushed reply still queued on the port, as after devcoreCameraStart, is cancelled before
    // the operation uses the same port.
    if (camera->port && camera->port->queued) devcoreCancelPush(camera->port, 0);
    if (devcoreCameraOpSend(camera, words, count, timeout) != 1) {
        devcoreSetError("Failed to send command to %s", camera->name);
        return 0;
    }
    int result;
    StationPort* port = camera->port;
    int held = port->held;
    double lastByte = timeutilNow();
    // Long operations are polled each millisecond; short ones as fast as the clock allows.
    while ((result = devcoreCameraOpReply(camera, out)) == DEV_PENDING) {
        const double now = timeutilNow();
        // Each change in the number of bytes held restarts the silence clock, so a slow reply that
        // still moves is not taken for a silent one.
        if (port->held != held) {
            held = port->held;
            lastByte = now;
        }
        // With abandon set, waiting ends at once if nothing has arrived, but a reply already begun
        // is read on until its bytes stop for the quiet time.
        if (abandon && *abandon && (held == 0 || now - lastByte >= kDevcoreAbandonedQuiet)) {
            // Nothing of the reply yet, or a camera that fell silent in it: what comes late is
            // dropped by the next command's flush.
            port->replyPending = 0;
            // Both pending marks are cleared, on the port and on the camera, so neither goes on
            // expecting the abandoned reply.
            camera->replyPending = 0;
            devcoreSetError(kDevcoreImageAbandoned, camera->name);
            result = 0;
            break;
        }
        timeutilSleep(timeout > 1.0 ? 0.001 : kQuickPoll);
    }
    // With reports off the caller gets the raw result, a time-out included; with reports on every
    // failure becomes 0. devcoreSetOldCameraConfig relies on the raw form.
    if (!g_devcore.switches.report) return result;
    if (result != 1) {
        devcoreSetError("Error waiting for reply from %s", camera->name);
        return 0;
    }
    // From build 102 the first reply word is an error code. Older builds use it otherwise: the old
    // configuration read expects the operation number there.
    if (currentProtocol(*camera) && camera->cameraReply[0] != 0) {
        devcoreSetError("Camera operation failed for %s (error %d)", camera->name, camera->cameraReply[0]);
        return 0;
    }
    return 1;
}

// The order matters: the camera is told of the transfer at the present speed, then the port is
// raised, the data sent, the speed restored, and only then is the camera pinged.
int devcoreCameraTransfer(DeviceRecord* camera, const uint8_t* data, int length, int mode) {
    const uint16_t words[2] = {kOpTransfer, static_cast<uint16_t>(mode)};
    if (devcoreCameraOp(camera, words, 2, nullptr, kShortTimeout) != 1) {
        devcoreSetError("Failed to initiate transfer to %s", camera->name);
        return 0;
    }
    StationPort* port = camera->port;
    const int earlierBaud = port->baud;
    const bool raised = (mode & 1) != 0;
    if (raised && !devcoreSetPortSpeed(port, kHighSpeedTransferBaud)) {
        devcoreSetError("Unable to set port to high speed for %s", camera->name);
        return 0;
    }
    const int sent = xmodemSend(port->index, data, length);
    // The error text is set here, but the return waits until the port speed has been restored
    // below.
    if (sent < 1) devcoreSetError("Transfer to %s failed (%s)", camera->name, transferErrorText(sent));
    // The speed comes back whether or not the transfer went through.
    if (raised && !devcoreSetPortSpeed(port, earlierBaud)) {
        devcoreSetError("Failed to restore port speed for %s", camera->name);
        return 0;
    }
    if (sent < 1) return 0;
    // The ping goes out at the earlier speed, so an answer shows that camera and port can talk
    // again; without one the transfer counts as failed.
    const uint8_t ping = DEVCORE_CMD_PING;
    if (devcoreCommand(camera, &ping, 1, nullptr, 0, kShortTimeout) != 1) {
        devcoreSetError("No response from %s after transfer", camera->name);
        return 0;
    }
    return 1;
}

int devcoreCameraStart(DeviceHandle* handle, int acquire, int targetType, int count, const uint16_t* words) {
    devcoreClearError();
    DeviceRecord* r =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't start camera with supplied handle");
    if (r == nullptr) return 0;
    if (count < 0 || count + 2 >= kMaxStartWords || (count > 0 && words == nullptr)) {
        devcoreSetError("Can't start %s - too many parameters", r->name);
        return 0;
    }
    // A reply that is awaited, or complete but unread, blocks a new start until its time-out since
    // the last send has passed; after that the new start replaces it.
    PushedReply& reply = devcoreActiveReply(*r);
    if ((reply.state == READ_WAITING || reply.state == READ_COMPLETE) &&
        timeutilNow() - r->sendEnd < r->replyTimeout)
        return DEV_PENDING;
    const DeviceRecord* imu = nullptr;
    if (imuRecovering(*r, &imu)) {
        devcoreSetError("Cannot start %s while %s is recovering", r->name, imu->name);
        return 0;
    }
    // With bit 0 of cameraControl clear the port is flushed before the start, and a flush that
    // does not give 1 ends the start with its own result.
    if (!(r->cameraControl & 0x01)) {
        const int flushed = devcoreFlushPort(r->port);
        if (flushed != 1) return flushed;
    }
    uint16_t request[kMaxStartWords];
    const int n = startWords(*r, acquire, targetType, count, words, request);
    // startWords has already set the error text for this case.
    if (n == 0) return 0;
    const int result = devcoreCameraOpSend(r, request, n, acquire == 1 ? kAcquireTimeout : kTrackTimeout);
    if (result != 1) {
        devcoreSetError("Failed to start %s", r->name);
        return result;
    }
    // Marked only after a successful send. devcoreCameraRead refuses to run without readPending,
    // and the queued mark makes a later devcoreCameraOp cancel the push first.
    r->port->queued = 1;
    r->push.readPending = 1;
    reply.state = READ_WAITING;
    return 1;
}

int devcoreCameraRead(DeviceHandle* handle, CameraData& data) {
    devcoreClearError();
    DeviceRecord* r =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't read camera with supplied handle");
    if (r == nullptr) return 0;
    if (!r->push.readPending) {
        devcoreSetError("No read pending for %s", r->name);
        return 0;
    }
    void* out[1] = {&data};
    int result = devcoreAsyncRead(r, &devcoreClass(CLASS_CAMERAS), out);
    PushedReply& reply = devcoreActiveReply(*r);
    if (result == 1) {
        // A status above 99 returns at once and leaves the read pending, so the caller can read
        // again without a new start.
        if (data.status > 99) return 1;
        // The status is judged by build: later builds fail on 1 to 49, while for older ones 17 and
        // 21 are turned into 0 and the read succeeds.
        if (r->build > 101 && data.status >= 1 && data.status <= 49) {
            devcoreSetError("Camera read failed for %s (error %d)", r->name, data.status);
            result = 0;
        } else if (r->build <= 101 && (data.status == 17 || data.status == 21)) {
            data.status = 0;
        }
    } else {
        // Still waiting: the result goes back with the pending marks untouched, so the next call
        // carries on with the same read.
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
    // Success or failure, the read is now finished, and another one needs a new start.
    r->push.readPending = 0;
    reply.state = READ_IDLE;
    return result;
}

int devcoreCameraGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer) {
    DeviceRecord* camera =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't get memory with supplied handle");
    if (camera == nullptr) return 0;
    // Addresses outside the register page go to the general memory block access, which has neither
    // the two-byte rule nor the build check.
    if (!isRegisterPage(address))
        return devcoreOneOrZero(devcoreGetMemoryBlock(camera, address, count, buffer));
    if (registerCamera(camera, count) == nullptr) return 0;
    const int reg = address & 0xFF;
    const uint16_t words[2] = {kOpReadRegister, static_cast<uint16_t>(reg)};
    if (devcoreCameraOp(camera, words, 2, nullptr, kShortTimeout) != 1) {
        devcoreSetError("Failed to get register %x for %s", reg, camera->name);
        return 0;
    }
    // The register value is in the second reply word and is given out low byte first: 0x1234
    // becomes 0x34, 0x12.
    buffer[0] = static_cast<uint8_t>(camera->cameraReply[1] & 0xFF);
    buffer[1] = static_cast<uint8_t>((camera->cameraReply[1] >> 8) & 0xFF);
    return 1;
}

int devcoreCameraSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data) {
    DeviceRecord* camera =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't set memory with supplied handle");
    if (camera == nullptr) return 0;
    if (!isRegisterPage(address))
        return devcoreOneOrZero(devcoreSetMemoryBlock(camera, address, count, data));
    if (registerCamera(camera, count) == nullptr) return 0;
    const int reg = address & 0xFF;
    // The caller's bytes are joined low byte first, matching the order the read gives: 0x34, 0x12
    // is written as 0x1234.
    const uint16_t words[3] = {kOpWriteRegister, static_cast<uint16_t>(reg),
                               static_cast<uint16_t>(data[0] | (data[1] << 8))};
    if (devcoreCameraOp(camera, words, 3, nullptr, kShortTimeout) != 1) {
        devcoreSetError("Failed to set register %x for %s", reg, camera->name);
        return 0;
    }
    return 1;
}

int devcoreCameraStop(DeviceHandle* handle) {
    DeviceRecord* one = nullptr;
    devcoreClearError();
    // A null handle is allowed here and leaves the choice of cameras to the selection from the
    // class; a handle that is given must name a camera.
    if (handle != nullptr) {
        one = devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't stop camera with supplied handle");
        if (one == nullptr) return 0;
    }
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    DeviceSelection selection;
    if (!devcoreSelectDevices(one, &cameras, &selection)) {
        devcoreSetError("Failed to get device list for %s", cameras.name);
        return 0;
    }
    int result = 1;
    for (DeviceRecord* camera : selection) {
        // Builds 100 and later stop on their own.
        if (camera->build >= 100) continue;
        if (devcoreCameraOp(camera, kOldStop, kOldProtocolWords, nullptr, kShortTimeout) != 1) {
            devcoreSetError("Failed to stop %s", camera->name);
            // One failure makes the whole result 0, but the loop goes on so that the remaining
            // cameras are still told to stop.
            result = 0;
        }
    }
    return result;
}
