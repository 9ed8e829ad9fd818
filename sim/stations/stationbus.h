#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/linepeer.h"
#include "sim/serialpeer.h"
#include "sim/stations/radiodevice.h"
#include "sim/stations/stationconfig.h"
#include "sim/stations/stationdevice.h"

namespace sim {

class StationLinePeer;

// The devices on one station port, as strict as a wire. It finds the host's frames (0xA5 with
// the length the addressed device's command table gives, 0xB4 with its length byte; a frame not
// summing to zero loses its first byte), hands each to the devices it addresses that listen at
// the host's speed, and sends their replies at the line rate of their own speed; what a device
// sends while the host listens at another speed arrives as garbage, never intact. DTR powers the
// devices (silent while low, a short boot after it rises); while powered they drive CTS, DSR
// and carrier detect. A PtyStation puts it on a pseudo-terminal; a test may drive it in-process
// (tests/support/simline.h). Every public member is safe from any thread.
class StationBus : public SerialPeer {
  public:
    explicit StationBus(const StationBusConfig& config = {});
    ~StationBus() override;

    // Adds a device; its index for the calls below.
    int addDevice(const StationDeviceConfig& config);

    // SerialPeer
    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override;
    void hostOpened(double now) override;
    void hostClosed(double now) override;
    void advance(double now, std::vector<uint8_t>& out) override;
    void hostSpeedChanged(int hostBaud, double now) override;
    double nextEventTime(double now) override;
    bool acceptsHostWrite(double now) override;

    // The host's DTR or RTS changed (what the line peer reports), and the lines the devices drive.
    void hostLineChanged(int tiocmLine, bool on, double now);
    int deviceLines() const;
    // A line peer that reports to this bus; the bus must outlive its use.
    std::shared_ptr<platform::LinePeer> linePeer();

    // Knobs. change runs under the bus's lock: it must not call the bus.
    void updateFaults(int device, const std::function<void(StationFaults&)>& change);
    void startPushing(int device, double now, const StationPush& push);
    void setDeviceLines(int tiocmBits);  // what the devices drive while powered (default all three)
    void failHostWrites(int n);          // the host's next n writes fail (in-process line only)

    // Observation.
    std::vector<StationFrame> frames() const;
    void clearFrames();
    std::vector<LineChange> lineLog() const;
    std::array<uint8_t, 256> registers(int device) const;
    uint16_t register16(int device, uint8_t reg) const;
    std::vector<uint8_t> nvram(int device) const;
    int refusedNvramWrites(int device) const;
    bool pushing(int device) const;
    uint64_t repliesSent(int device) const;
    uint64_t pushFramesSent(int device) const;
    bool powered() const;
    // The Bluetooth module: command mode entered, and fast mode taken.
    int bluetoothCommandModes() const;
    bool bluetoothFastMode() const;
    uint64_t nvramSaves(int device) const;

    // Radio devices and hubs (radiodevice.cpp).
    void setRegister(int device, uint8_t reg, uint8_t value);  // e.g. a transmitter moved to another channel
    bool asleep(int device) const;
    uint8_t address(int device) const;
    std::vector<std::vector<uint8_t>> selections(int device) const;
    std::vector<std::array<uint8_t, 3>> restoreTable(int device) const;  // a transmitter's RRT

    // Cameras and PSECs. use runs under the bus's lock on the device's camera (none: not run); it
    // must not call the bus.
    void withCamera(int device, const std::function<void(SimCamera&)>& use);
    std::vector<uint32_t> psecStates(int device) const;
    int deviceBaud(int device) const;  // the speed the device listens at now

  private:
    struct Pending {
        double due;
        int baud;
        OutgoingFrame frame;
        StationDevice* from;  // nullptr: the port's own (a Bluetooth module, a relay)
    };
    struct WireByte {
        double time;  // when the host has it whole
        uint8_t value;
        int baud;
        StationDevice* from;
    };

    bool listening(double now) const;
    void scan(double now);
    void moduleHeard(const uint8_t* data, size_t n, double now);
    void dispatch(const std::vector<uint8_t>& frame, bool linked, double now);
    void schedule(double due, int baud, OutgoingFrame frame, StationDevice* from = nullptr);
    void putOnWire(const Pending& p);
    void powerOff();
    uint8_t garbage(uint8_t value);
    StationDevice& device(int index);
    const StationDevice& device(int index) const;

    mutable std::mutex m_;
    StationBusConfig cfg_;
    std::vector<std::unique_ptr<StationDevice>> devices_;
    std::vector<uint8_t> parser_;
    int parserBaud_ = 0;
    int hostBaud_ = 115200;  // the speed the host listens at: as it said, or that of its last bytes
    std::vector<Pending> pending_;
    std::deque<WireByte> wire_;
    double wireFree_ = -1e300;
    bool powered_;
    double bootEnd_ = -1e300;
    int lines_;
    int failWrites_ = 0;
    std::mt19937 rng_;
    std::vector<StationFrame> frames_;
    std::vector<LineChange> lineLog_;
    std::shared_ptr<StationLinePeer> peer_;
    std::string moduleText_;  // the last bytes the Bluetooth module heard
    int commandModes_ = 0;
    bool fastMode_ = false;
};

}  // namespace sim
