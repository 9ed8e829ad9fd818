// Camera images and firmware: pictures fetched from the camera (the old stream, or XMODEM at
// the camera's speed), images sent to it, and reprogramming from an Intel HEX file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/devutil.h"
#include "devlib/markfinder.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "devlib/xmodem.h"

namespace {

constexpr int kCurrentProtocolBuild = 102;
constexpr int kImageHighSpeedBaud = 460800;
constexpr double kShortTimeout = 0.05;
constexpr double kImageTimeout = 6.0;
constexpr double kProgramTimeout = 30.0;
constexpr double kAbandonPoll = 0.01;         // how often an old camera's abandoned fetch looks
constexpr double kLastByteOut = 0.005;        // the last byte through the UART and the wire, with margin
constexpr int kFirmwareBufferSize = 1000000;  // firmware files must be smaller

constexpr uint16_t kOpGetImage = 92;
constexpr uint16_t kOpProgram = 81;
constexpr int kTransferFirmware = 0;
constexpr int kTransferImage = 2;
constexpr int kTransferImageFast = 3;
constexpr int kErrorRegister = 5;

// The old protocol frames its pictures with this text before and after the bytes.
constexpr char kOldImageMark[] = "S9030000FC";
constexpr int kOldImageMarkLength = sizeof kOldImageMark - 1;

uint16_t quarter(int value) {
    return static_cast<uint16_t>(std::clamp(value / 4, 0, 255));
}

int notSupported(const DeviceRecord* camera) {
    devcoreSetError("Operation not supported for %s", camera->name);
    return 0;
}

// The old picture's opening mark, within the image time-out: 1 found, 0 not, -1 abandoned (the
// fetch abandoned before the camera sent anything, or with the camera silent in its mark for
// kDevcoreAbandonedQuiet; a mark that keeps coming is waited for).
int waitOldImageStart(int portIndex) {
    const double end = timeutilNow() + kImageTimeout;
    bool heard = false;
    double lastByte = 0;
    MarkFinder mark(std::string_view(kOldImageMark, kOldImageMarkLength));
    for (;;) {
        const double now = timeutilNow();
        if (g_devcore.abandonImage &&
            (heard ? now - lastByte >= kDevcoreAbandonedQuiet : !serutilWaitInput(portIndex, 0)))
            return -1;
        if (now >= end) return 0;
        unsigned char byte = 0;
        if (!serutilWaitByte(portIndex, &byte, std::min(end - now, kAbandonPoll))) continue;
        heard = true;
        lastByte = timeutilNow();
        if (mark.take(byte)) return 1;
    }
}

int oldImage(DeviceRecord* camera, int columnStart, int rowStart, int width, int height, int quality,
             int bufferSize, uint8_t* buffer, int* length) {
    const uint16_t words[5] = {
        0x2424, 0x1F40, static_cast<uint16_t>(quality),
        static_cast<uint16_t>((quarter(columnStart) << 8) | quarter(rowStart)),
        static_cast<uint16_t>((quarter(columnStart + width) << 8) | quarter(rowStart + height))};
    if (devcoreCameraOpSend(camera, words, 5, kShortTimeout) != 1) {
        devcoreSetError("Unable to get image from %s", camera->name);
        return 0;
    }
    // The picture comes in place of a reply.
    const double wait = camera->sendEnd - timeutilNow();
    if (wait > 0) timeutilSleep(wait);
    StationPort* port = camera->port;
    port->replyPending = 0;
    camera->replyPending = 0;
    *length = bufferSize;
    const int start = waitOldImageStart(port->index);
    if (start < 0) devcoreSetError(kDevcoreImageAbandoned, camera->name);
    if (start == 0) devcoreSetError("Start of image from %s not found", camera->name);
    if (start != 1) return 0;
    int received = 0;
    for (;;) {
        if (received >= bufferSize) {
            devcoreSetError("Image buffer full at %d bytes", received);
            return 0;
        }
        unsigned char byte = 0;
        if (!serutilWaitByte(port->index, &byte, kShortTimeout)) break;
        buffer[received++] = byte;
    }
    if (received >= kOldImageMarkLength &&
        std::memcmp(buffer + received - kOldImageMarkLength, kOldImageMark, kOldImageMarkLength) == 0) {
        *length = received - kOldImageMarkLength;
        return 1;
    }
    devcoreSetError("Failed to get image from %s (%d bytes received)", camera->name, received);
    return 0;
}

int currentImage(DeviceRecord* camera, const uint16_t* request, int bufferSize, uint8_t* buffer,
                 int* length) {
    if (devcoreCameraOp(camera, request, 8, nullptr, kImageTimeout, &g_devcore.abandonImage) != 1) {
        devcoreSetError("Unable to get image from %s", camera->name);
        return 0;
    }
    const int size = camera->cameraReply[1];
    StationPort* port = camera->port;
    const int earlierBaud = port->baud;
    const bool raise = camera->camera.highSpeed != 0;
    if (raise && !devcoreSetPortSpeed(port, kImageHighSpeedBaud)) {
        devcoreSetError("Unable to set port to high speed for %s", camera->name);
        return 0;
    }
    int result = 0;
    if (size <= 0) {
        devcoreSetError("Invalid image size from %s", camera->name);
    } else {
        const int received = xmodemReceive(port->index, buffer, bufferSize, size, &g_devcore.abandonImage);
        if (received == XMODEM_ABANDONED) {
            devcoreSetError(kDevcoreImageAbandoned, camera->name);
        } else if (received <= 0) {
            devcoreSetError("Failed to get image from %s (error %d)", camera->name, received);
        } else if (received < bufferSize) {
            *length = received;
            result = 1;
        } else {
            devcoreSetError("Failed to get image from %s (buffer full)", camera->name);
        }
    }
    // Raised once, the speed comes back on every way out, but only after the transfer's last
    // acknowledgement has left at the raised speed: changed under it, the camera would not hear
    // it and would keep waiting in its transfer while the next request goes by.
    if (raise) {
        serutilWaitSent(port->index, kShortTimeout);
        timeutilSleep(kLastByteOut);
    }
    if (raise && !devcoreSetPortSpeed(port, earlierBaud)) {
        devcoreSetError("Failed to restore port speed for %s", camera->name);
        return 0;
    }
    return result;
}

}  // namespace

int devcoreCameraGetImage(DeviceHandle* handle, int columnStart, int rowStart, int width, int height,
                          int quality, int subsample, int transferFlags, int bufferSize, uint8_t* buffer,
                          int* length) {
    DeviceRecord* camera =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't get camera image with supplied handle");
    if (camera == nullptr) return 0;
    if (devcoreCancelPush(camera->port, 0) != 1) {
        devcoreSetError("Failed to cancel push mode");
        return 0;
    }
    if (camera->build <= 99)
        return oldImage(camera, columnStart, rowStart, width, height, quality, bufferSize, buffer, length);
    if (camera->build < kCurrentProtocolBuild) return notSupported(camera);
    const uint16_t flags = static_cast<uint16_t>((transferFlags & ~1) | (camera->camera.highSpeed ? 1 : 0));
    const uint16_t request[8] = {kOpGetImage,
                                 static_cast<uint16_t>(quality),
                                 static_cast<uint16_t>(columnStart),
                                 static_cast<uint16_t>(rowStart),
                                 static_cast<uint16_t>(width),
                                 static_cast<uint16_t>(height),
                                 static_cast<uint16_t>(subsample),
                                 flags};
    return currentImage(camera, request, bufferSize, buffer, length);
}

int devcoreCameraAbandonImage(int on) {
    g_devcore.abandonImage = on ? 1 : 0;
    return 1;
}

int devcoreCameraPutImage(DeviceHandle* handle, const uint8_t* data, int length) {
    // Only the handle check speaks here; a handle of another class says so plainly.
    DeviceRecord* camera = devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, nullptr);
    if (camera == nullptr) return 0;
    if (camera->build < kCurrentProtocolBuild) return notSupported(camera);
    const int mode = camera->camera.highSpeed ? kTransferImageFast : kTransferImage;
    if (devcoreCameraTransfer(camera, data, length, mode) != 1) {
        devcoreSetError("Image transfer to %s failed", camera->name);
        return 0;
    }
    return 1;
}

int devcoreCameraReprogram(DeviceHandle* handle, const char* path) {
    DeviceRecord* camera =
        devcoreSlotRecord(handle, DEVCORE_TYPE_CAMERA, 0, "Can't reprogram camera with supplied handle");
    if (camera == nullptr) return 0;
    if (camera->build < kCurrentProtocolBuild) return notSupported(camera);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kFirmwareBufferSize]);
    if (!buffer) {
        devcoreSetError("Unable to allocate buffer for transfer");
        return 0;
    }
    const int length = static_cast<int>(devcoreReadFirmwareFile(path, buffer.get(), kFirmwareBufferSize));
    if (length == 0) return 0;
    if (devutilCheckIntelHex(reinterpret_cast<const char*>(buffer.get()), length) != 1) {
        devcoreSetError("File %s is invalid", path);
        return 0;
    }
    if (devcoreCameraTransfer(camera, buffer.get(), length, kTransferFirmware) != 1) {
        devcoreSetError("Firmware transfer to %s failed", camera->name);
        return 0;
    }
    const uint16_t program = kOpProgram;
    if (devcoreCameraOp(camera, &program, 1, nullptr, kProgramTimeout) == 1) return 1;
    // The camera keeps the reason of a refused programming in a register.
    devcoreClearError();
    uint8_t error = 0;
    if (devcoreGetMemoryBlock(camera, kErrorRegister, 1, &error) == 1)
        devcoreSetError("Failed to reprogram %s (error %d)", camera->name, error);
    else
        devcoreSetError("Failed to reprogram %s (device not responding)", camera->name);
    return 97;
}
