// Random bytes on a port where devices push: the port service takes frames off the buffer in
// queued mode, a device waits for a reply behind the frames the pushing devices left there, then
// a direct and a linked device wait for a reply in the same bytes outside queued mode. The buffer
// never holds more than its 300 bytes, every frame taken or byte dropped consumes input, and
// every wait ends.
//
// Input: byte 0 chooses up to four pushing devices (bits 0-1: count - 1), then four bytes per
// device (address and kind, state, data length, map sizes), then the line's bytes, which reach
// the host one character time apart.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "platform/testline.h"

namespace {

constexpr double kCharTime = 10.0 / 115200;
constexpr double kStep = 0.001;

class FuzzLine : public platform::TestLine {
  public:
    FuzzLine(const uint8_t* data, size_t n, double start) : bytes_(data, data + n), start_(start) {}

    bool hostBytes(const uint8_t*, size_t, double, int) override { return true; }
    void hostSpeedChanged(int, double) override {}
    size_t takeDue(double now, uint8_t* out, size_t max) override {
        size_t n = 0;
        while (n < max && next_ < bytes_.size() && arrival(next_) <= now) out[n++] = bytes_[next_++];
        return n;
    }
    int inputCount(double now) override {
        size_t i = next_;
        while (i < bytes_.size() && arrival(i) <= now) ++i;
        return static_cast<int>(i - next_);
    }
    double nextByteTime(double) override { return next_ < bytes_.size() ? arrival(next_) : 1e300; }
    int kind() override { return 0; }
    bool hungUp() override { return false; }
    bool hostLineChanged(int, bool, double) override { return true; }
    bool deviceLines(double, int* bits) override {
        *bits = 0;
        return true;
    }

    size_t left() const { return bytes_.size() - next_; }

  private:
    double arrival(size_t i) const { return start_ + static_cast<double>(i + 1) * kCharTime; }

    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    double start_;
};

[[noreturn]] void fail() {
    __builtin_trap();
}

void checkBuffer(const StationPort& port) {
    if (port.held < 0 || port.held > DEVCORE_BUFFER_SIZE) fail();
}

bool anyTakesPart(const StationPort* port) {
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        const DeviceRecord& r = g_devcore.records[i];
        const int s = r.pushed[r.activeReadState].state;
        if (r.port == port && r.modeWord &&
            (s == READ_WAITING || s == READ_COMPLETE || s == READ_RECOVERY_SENT))
            return true;
    }
    return false;
}

const int kTypes[4] = {DEVCORE_TYPE_IMU, DEVCORE_TYPE_CORRIN, DEVCORE_TYPE_TRANSMITTER, DEVCORE_TYPE_VSDP};
const int kStates[4] = {READ_WAITING, READ_COMPLETE, READ_RECOVERY_SENT, READ_WAITING};

DeviceRecord* pushingDevice(StationPort* port, const uint8_t* p) {
    DeviceRecord* r = devcoreAllocDevice();
    const int type = kTypes[(p[0] >> 4) & 3];
    const int linkKind = (p[0] & 0x40) ? DEVCORE_RADIO_1024 : 0;
    devcoreInitDevice(r, port, p[0] & 0x0F, type, linkKind);
    r->frame.linkId = (p[0] & 0x80) ? 0x1234 : 0;
    r->modeWord = 2;
    r->activeReadState = p[1] & 1;
    r->pushed[r->activeReadState].state = kStates[(p[1] >> 1) & 3];
    r->frame.crcReply = (p[1] >> 3) & 1;
    r->imuMap.totalBytes = p[3] & 0x7F;
    r->urmMap.totalBytes = (p[3] >> 7) ? 200 : (p[1] >> 4);
    const uint8_t echo = static_cast<uint8_t>(((p[0] & 0x0F) << 4) | (p[1] >> 4));
    const double timeout = (p[1] & 0x80) ? 0.02 : 30.0;
    devcoreSetReplyPending(r, echo, p[2] % (DEVCORE_MAX_REPLY_DATA + 1), timeout, timeutilNow());
    return r;
}

// Services the port until the input is used up or no device takes part any more.
void servicePushedFrames(StationPort* port, const FuzzLine& line) {
    int unchanged = 0;
    const size_t budget = line.left() * 4 + 200;
    for (size_t step = 0; step < budget; ++step) {
        if (!anyTakesPart(port)) return;
        int waiting = 0;
        serutilRxCount(port->index, &waiting);
        const size_t before = line.left() + static_cast<size_t>(waiting) + static_cast<size_t>(port->held);
        const int result = devcoreServicePort(port);
        checkBuffer(*port);
        serutilRxCount(port->index, &waiting);
        const size_t after = line.left() + static_cast<size_t>(waiting) + static_cast<size_t>(port->held);
        if (result != 0 && result != 1 && result != DEV_PENDING) fail();
        if (result != DEV_PENDING) {
            if (after >= before) fail();  // a frame taken or a byte dropped uses input
            unchanged = 0;
            continue;
        }
        // Waiting is fine while bytes are on their way, or for an untaken sample to age (25 ms).
        const bool nothingToRead = line.left() == 0 && waiting == 0;
        if (after == before && ++unchanged > 100 && !nothingToRead) fail();
        if (nothingToRead && unchanged > 100) return;
        platform::sleepSeconds(kStep);
    }
}

// One reply awaited in normal mode; the wait must end within its time-out after the last byte.
void waitForReply(StationPort* port, int linkKind, const uint8_t* p, const FuzzLine& line) {
    DeviceRecord* r = devcoreAllocDevice();
    if (r == nullptr) return;
    devcoreInitDevice(r, port, p[0] & 0x0F, DEVCORE_TYPE_IMU, linkKind);
    r->frame.linkId = (p[0] & 0x80) ? 0x4321 : 0;
    r->frame.shortReply = (p[0] >> 4) & 1;
    r->frame.crcReply = (p[0] >> 5) & 1;
    devcoreSetReplyPending(r, p[1], p[2] % (DEVCORE_MAX_REPLY_DATA + 1), 0.05, timeutilNow());
    const size_t budget = line.left() + 0.05 / kStep + 100;
    for (size_t step = 0;; ++step) {
        uint8_t data[DEVCORE_MAX_REPLY_DATA];
        const int result = devcoreReceiveReply(r, data);
        checkBuffer(*port);
        if (result != DEV_PENDING) return;
        if (step > budget) fail();
        platform::sleepSeconds(kStep);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t devices = size > 0 ? (data[0] & 3) + 1 : 1;
    const size_t header = 1 + 4 * devices + 6;
    if (size < header) return 0;

    serutilResetForTests();
    devcoreResetForTests();
    platform::installTestClock(1.0);
    timeutilResetForTests();
    timeutilSelectBase(3);
    g_devcore.switches.highResTime = 1;
    auto line = std::make_shared<FuzzLine>(data + header, size - header, platform::monotonicSeconds());
    serutilBindTestLine(0, line);
    if (!devcoreOpenPort(0, 115200)) fail();
    StationPort* port = &g_devcore.ports[0];

    port->queued = 1;
    for (size_t i = 0; i < devices; ++i) pushingDevice(port, data + 1 + 4 * i);
    servicePushedFrames(port, *line);
    waitForReply(port, 0, data + 1 + 4 * devices, *line);

    // What is left, as the replies a direct and a linked device wait for.
    port->queued = 0;
    port->held = 0;
    waitForReply(port, 0, data + 1 + 4 * devices, *line);
    waitForReply(port, DEVCORE_RADIO_1024, data + 1 + 4 * devices + 3, *line);

    serutilResetForTests();
    platform::removeTestClock();
    return 0;
}
