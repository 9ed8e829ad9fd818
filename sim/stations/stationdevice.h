#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/stations/camera.h"
#include "sim/stations/stationconfig.h"

namespace sim {

// A reply or pushed frame on its way out, with the faults that shape its timing.
struct OutgoingFrame {
    std::vector<uint8_t> bytes;
    double delay = 0;     // seconds after the request's last byte
    size_t splitAt = 0;   // > 0: a pause after this many bytes
    double splitGap = 0;  // seconds
    int baud = 0;         // > 0: sent at this speed; 0: the device's own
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
    StationDevice(const StationDevice&) = delete;
    StationDevice& operator=(const StationDevice&) = delete;

    uint8_t address() const { return config_.address; }
    int baud() const { return baud_; }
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
    // sends nothing back. now and hostBaud are when and at what speed it came.
    bool handle(const std::vector<uint8_t>& frame, bool linkedFrame, OutgoingFrame* reply, double now = 0,
                int hostBaud = 0);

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

    // Acquisition (imu_acquisition.cpp): the time of the frame being handled, and the host's
    // rising trigger edge that starts an armed synchronous push.
    void noteTime(double now) { now_ = now; }
    void triggerEdge(double now);
    ImuAcquisition* acquisition() { return acquisition_.get(); }
    // A start or a keep-alive that came through the transmitter in front of this device; with a
    // scheduling transmitter the device's pushed replies go at the transmitter's read period, in
    // its slot (its scheduling registers), else as the device's own registers say. A URM start
    // taken from a global start's entry.
    void relayedStart(double now, const StationDevice* scheduler);
    void relayedKeepAlive(double now) { lastKeepAlive_ = now; }
    void relayedUrmStart(const std::vector<uint8_t>& entry);

    // Cameras and PSECs: operations (command 15), and the camera's raw XMODEM sessions.
    SimCamera* camera() { return camera_.get(); }
    bool rawActive() const { return camera_ && camera_->rawActive(); }
    void rawHostBytes(const uint8_t* data, size_t n, double now, std::vector<OutgoingFrame>* out);
    // Frames that follow the last reply (a camera's picture stream, its first XMODEM request).
    std::vector<OutgoingFrame> takeFollowUps();
    const std::vector<uint32_t>& psecStates() const { return psecStates_; }

    // Observation.
    const std::array<uint8_t, 256>& registers() const { return regs_; }
    uint16_t register16(uint8_t reg) const { return regs16_[reg]; }
    const std::vector<uint8_t>& nvram() const { return nvram_; }
    int refusedNvramWrites() const { return refusedNvramWrites_; }
    uint64_t repliesSent() const { return repliesSent_; }
    uint64_t pushFramesSent() const { return pushFramesSent_; }
    uint64_t nvramSaves() const { return nvramSaves_; }

    // Radio devices and hubs (radiodevice.cpp): receivers (type 14), transmitters (type 16) and
    // the devices behind them, beacon hubs (types 9 and 15).
    bool asleep() const { return asleep_; }
    bool isTransmitter() const { return linked() && type() == kRadioTransmitter; }
    // The channel a receiver listens on (register 8) or a transmitter sends on (register 7).
    int radioChannel() const;
    // Whether a linked frame to the broadcast address reaches this device (a transmitter).
    bool takesBroadcast(uint8_t addressCommand) const;
    // The beacon selections (command 15 payloads) a hub took, in order.
    const std::vector<std::vector<uint8_t>>& selections() const { return selections_; }
    uint16_t linkId() const { return config_.linkId; }
    void setRegister(uint8_t reg, uint8_t value) { regs_[reg] = value; }
    // A transmitter's register restore table as written (registers 30..34): entry i is
    // {target type, register, value}, all zero until written.
    const std::array<std::array<uint8_t, 3>, 11>& restoreTable() const { return rrt_; }
    // A transmitter's scheduling registers: read period and slot time in seconds (0: none).
    double scheduledPeriod() const;
    double scheduledSlot() const;
    double resolution() const;  // of a transmitter's timer, seconds per count
    // A transmitter armed by a start it passed on reports its battery (command 12's reply) each
    // second until a ping stops it.
    void startBatteryReports(double now);
    static constexpr int kRadioReceiver = 14;
    static constexpr int kRadioTransmitter = 16;

    // Whether the device is silent at the time (the faults' silence).
    bool silentAt(double time) const {
        return faults_.silent || time < faults_.silentUntil || time >= faults_.silentFrom;
    }
    // Whether a byte it sends that reaches the wire's far end at the time is heard: not once it
    // went dead (silentFrom, or the byte silentAfterBytes counts down to).
    bool heardAt(double time);

  private:
    // A reply with echo and data in the layout the frame asks for; the faults applied.
    bool reply(uint8_t echo, const std::vector<uint8_t>& data, bool shortHeader, OutgoingFrame* out);
    std::vector<uint8_t> frameBytes(uint8_t echo, const std::vector<uint8_t>& data, bool shortHeader,
                                    uint16_t linkId) const;
    bool handlePing(uint8_t echo, bool shortHeader, OutgoingFrame* out);
    // The radio and hub commands; false when the code is not one of theirs (*sent then unset).
    bool handleRadio(int code, const std::vector<uint8_t>& p, uint8_t echo, bool shortHeader,
                     OutgoingFrame* out, bool* sent);
    int radioRequestPayload(int code) const;  // -1: not a radio or hub command
    bool batteryFrame(OutgoingFrame* frame);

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

    // Acquisition.
    bool handleAcquisition(int code, uint8_t echo, bool shortHeader, OutgoingFrame* out, bool* handled,
                           const std::vector<uint8_t>& payload);
    int urmStartLength() const;
    // The frame length of an acquisition command this device takes differently from the
    // standard table (a URM start; a Corrin tracker's one-byte start and reads); 0 otherwise.
    int acquisitionRequestLength(int code) const;
    bool handleCorrin(int code, uint8_t echo, bool shortHeader, OutgoingFrame* out, bool* handled,
                      const std::vector<uint8_t>& payload);
    // What a Corrin tracker's microphones heard for the channels a URM start selects
    // (corrin_urm.cpp): the heard bytes land in registers 18 and 19.
    void noteMicrophones(const std::vector<uint8_t>& payload);
    bool acquisitionFrame(OutgoingFrame* frame);
    // The echo nibble of a Corrin tracker's next pushed frame, from its scenario's list.
    uint8_t nextCorrinPushKind();
    size_t corrinPushTurn_ = 0;  // counted from each start that begins pushing
    int pushesThisStart_ = 0;    // for the pause fault
    double pausedUntil_ = -1;
    std::unique_ptr<ImuAcquisition> acquisition_;
    double now_ = 0;
    int pushesLeft_ = -1;  // pushed replies still to send; -1 no limit
    int syncArmed_ = 0;    // replies a trigger edge starts
    double lastKeepAlive_ = 0;
    // A start heard: pushing begins (asynchronous) or is armed for the trigger edge (synchronous);
    // false when the device was pushing already (the start is a keep-alive).
    bool takeStart(double now, double period, double firstAt);

    // Radio.
    bool asleep_ = false;
    std::vector<std::vector<uint8_t>> selections_;
    std::array<std::array<uint8_t, 3>, 11> rrt_{};
    uint8_t selectedMask_[3] = {};

    // Cameras and PSECs.
    bool handleOperation(const std::vector<uint8_t>& payload, uint8_t echo, bool shortHeader, double now,
                         int hostBaud, OutgoingFrame* out);
    int baud_;
    std::unique_ptr<SimCamera> camera_;
    std::vector<OutgoingFrame> followUps_;
    std::vector<uint32_t> psecStates_;
};

}  // namespace sim
