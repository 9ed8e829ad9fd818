#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/stations/stationconfig.h"

namespace sim {

// A reply or pushed frame on its way out, with the faults that shape its timing.
struct OutgoingFrame {
    std::vector<uint8_t> bytes;
    double delay = 0;     // seconds after the request's last byte
    size_t splitAt = 0;   // > 0: a pause after this many bytes
    double splitGap = 0;  // seconds
};

// One tracker device on a station's serial line: 256 byte registers (0 type, 1 build, 3 NVRAM
// size in 64-byte blocks), 16-bit registers, NVRAM, and the commands that reach them: ping (0),
// register read and write (1, 2), NVRAM read and write (3, 4; 1-4 bytes, a write across an
// 8-byte boundary refused), 16-bit register write and read (10 and 13, 11 and 12), and a
// camera's NVRAM save (14). It speaks
// frames only; the StationBus carries them. Not thread-safe: the bus guards it.
class StationDevice {
  public:
    explicit StationDevice(const StationDeviceConfig& config);

    uint8_t address() const { return config_.address; }
    int baud() const { return config_.baud; }
    bool linked() const { return config_.linkKind != 0; }
    int type() const { return regs_[0]; }

    // Whether a frame's address/command byte is meant for this device. The second kind of hub
    // (type 15) sees bit 7 set on its register writes and code 15, which moves its address up.
    bool addressedBy(uint8_t addressCommand) const;
    // Whether a linked frame's link ID (0 when the frame carries none) reaches this device.
    bool acceptsLinkId(uint16_t frameLinkId) const;
    // Length of the direct frame starting at frame, from its first have bytes: 0 when more bytes
    // are needed, -1 for a command this device does not know.
    int requestLength(const uint8_t* frame, size_t have) const;
    // The same for a device that is not there: the standard command table.
    static int standardRequestLength(const uint8_t* frame, size_t have, bool hubPad);

    // Handles a whole frame meant for this device (linkedFrame: it came as 0xB4). False when it
    // sends nothing back.
    bool handle(const std::vector<uint8_t>& frame, bool linkedFrame, OutgoingFrame* reply);

    // Pushing.
    bool pushing() const { return pushing_; }
    void startPushing(double now, const StationPush& push);
    void stopPushing() { pushing_ = false; }
    double nextPushDue() const;  // a large value when not pushing
    // The frame due at nextPushDue; moves the schedule on.
    bool takePushFrame(OutgoingFrame* frame);

    // Power: registers and NVRAM survive; pushing stops, and resumes after boot if configured.
    void powerOff() { pushing_ = false; }
    void powerOn(double bootEnd);

    StationFaults& faults() { return faults_; }

    // Observation.
    const std::array<uint8_t, 256>& registers() const { return regs_; }
    uint16_t register16(uint8_t reg) const { return regs16_[reg]; }
    const std::vector<uint8_t>& nvram() const { return nvram_; }
    int refusedNvramWrites() const { return refusedNvramWrites_; }
    uint64_t repliesSent() const { return repliesSent_; }
    uint64_t pushFramesSent() const { return pushFramesSent_; }
    uint64_t nvramSaves() const { return nvramSaves_; }

  private:
    // A reply with echo and data in the layout the frame asks for; the faults applied.
    bool reply(uint8_t echo, const std::vector<uint8_t>& data, bool shortHeader, OutgoingFrame* out);
    std::vector<uint8_t> frameBytes(uint8_t echo, const std::vector<uint8_t>& data, bool shortHeader,
                                    uint16_t linkId) const;
    bool handlePing(uint8_t echo, bool shortHeader, OutgoingFrame* out);

    StationDeviceConfig config_;
    StationFaults faults_;
    std::array<uint8_t, 256> regs_{};
    std::array<uint16_t, 256> regs16_{};
    std::vector<uint8_t> nvram_;
    int refusedNvramWrites_ = 0;
    uint64_t repliesSent_ = 0;
    uint64_t pushFramesSent_ = 0;
    uint64_t nvramSaves_ = 0;
    bool pushing_ = false;
    StationPush push_;
    double nextPush_ = 0;
    int stubbornLeft_ = 0;
    uint8_t pushCounter_ = 0;
};

}  // namespace sim
