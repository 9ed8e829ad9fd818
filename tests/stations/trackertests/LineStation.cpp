/*
 * Runs the connection's search against one simulated station on an in-process serial line. The
 * constructor sets the time base, builds the bus with its device, binds the line to the port and
 * only then searches. Each fault method changes one field of the device's fault record, so
 * different faults add up. Frames collect on the bus until commandsSeen() counts and drops them.
 */
#include "tests/stations/trackertests/LineStation.h"

#include <algorithm>

#include "app/shared/AppGlobals.h"
#include "devlib/devcore/devcore.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "stations/connection/OpenDevices.h"
#include "stations/trackertests/ConnectionDevices.h"

namespace trktest {

namespace {
constexpr int kComPort = 0;                        // COM1
constexpr int kDevice = 0;                         // the bus's one device
constexpr int kPlainPort = 0, kBluetoothPort = 2;  // the serial layer's port kinds
constexpr size_t kImageBytes = 512;                // where the calibration image lies in the NVRAM
}  // namespace

LineStation::LineStation(sim::StationDeviceConfig device, Port port) : clock_(1000.0) {
    timeutilResetForTests();
    timeutilSelectBase(3);
    sim::StationBusConfig config;
    config.bluetoothModule = port == Port::Bluetooth;
    bus_ = std::make_unique<sim::StationBus>(config);
    const tbtest::CalBytes image = tbtest::StationBench::imuImage(12, 99);
    // Zeroes the whole area first, so an image shorter than 512 bytes is followed by zeros; a
    // longer one is cut there. The NVRAM must hold at least 512 bytes.
    std::fill(device.nvram.begin(), device.nvram.begin() + kImageBytes, 0);
    std::copy(image.begin(), image.begin() + std::min(image.size(), kImageBytes), device.nvram.begin());
    bus_->addDevice(device);
    line_ = std::make_shared<tbtest::SimLine>(*bus_, bus_->linePeer(),
                                              port == Port::Bluetooth ? kBluetoothPort : kPlainPort);
    serutilBindTestLine(kComPort, line_);
    OpenDevices();
    g_connectionState = kConnected;
    // Drops the search's own frames, so the first commandsSeen() counts what the test causes.
    bus_->clearFrames();
}

LineStation::~LineStation() {
    // Runs before the members are destroyed, so the line and bus still exist while the devices
    // close.
    devcoreCloseAll();
    timeutilResetForTests();
}

void LineStation::replyLate(double seconds) {
    // The fault is in microseconds: 0.25 s becomes 250000.
    bus_->updateFaults(kDevice, [seconds](sim::StationFaults& f) { f.replyDelayUs = seconds * 1e6; });
}

void LineStation::silence() {
    bus_->updateFaults(kDevice, [](sim::StationFaults& f) { f.silent = true; });
}

void LineStation::silenceFor(double seconds) {
    // An absolute time fixed at the call: at 1000.5, 0.3 s gives silence until 1000.8.
    const double until = now() + seconds;
    bus_->updateFaults(kDevice, [until](sim::StationFaults& f) { f.silentUntil = until; });
}

void LineStation::silentAfterBytes(int n) {
    bus_->updateFaults(kDevice, [n](sim::StationFaults& f) { f.silentAfterBytes = n; });
}

void LineStation::dropReply(int n) {
    bus_->updateFaults(kDevice, [n](sim::StationFaults& f) { f.dropReply = n; });
}

void LineStation::spoilReplies(int n) {
    bus_->updateFaults(kDevice, [n](sim::StationFaults& f) { f.badChecksum = n; });
}

// Counts frames starting with 0xA5 by the low four bits of their second byte, so 0x15 counts as
// command 5. Frames that do not match are dropped as well.
Commands LineStation::commandsSeen() {
    Commands seen;
    for (const sim::StationFrame& f : bus_->frames())
        if (f.bytes.size() > 1 && f.bytes[0] == 0xA5) ++seen[f.bytes[1] & 0x0F];
    bus_->clearFrames();
    return seen;
}

TrackerTestDevices LineStation::devices() {
    return ConnectionTrackerDevices();
}

double LineStation::now() {
    return platform::monotonicSeconds();
}

}  // namespace trktest
