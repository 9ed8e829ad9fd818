#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/serialpeer.h"
#include "sim/strixel/requestparser.h"
#include "sim/strixel/streamgenerator.h"
#include "sim/strixel/strixelconfig.h"

namespace sim {

// A frame the chip received whole and with a right checksum.
struct ReceivedFrame {
    double time;   // monotonic seconds of its last byte
    int hostBaud;  // the host's line speed then
    std::vector<uint8_t> bytes;
};

// The simulated Strixel chip: registers, commands, stream, power, boot and bootloader, faults.
// It speaks only bytes; a PtyHost puts it on a pseudo-terminal, or a test drives it in-process.
// Every public member is safe to call from any thread.
class StrixelChip : public SerialPeer {
  public:
    explicit StrixelChip(const StrixelConfig& config = {});

    // SerialPeer
    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override;
    void hostOpened(double now) override;
    void hostClosed(double now) override;
    void advance(double now, std::vector<uint8_t>& out) override;
    double nextEventTime(double now) override;

    // Power (the line peer's DTR, or a test's hand on the switch).
    void powerOff();
    void powerOn(double now);
    void powerCycle(double now);

    // Settings that a test may change at any time.
    void setScenario(const StreamScenario& scenario);
    void setTimeScale(double scale);
    void setCrcRight(bool right);
    void setTbitResults(const std::array<uint8_t, 8>& results);
    void setBootWindowMs(double ms);
    // change runs under the chip's lock: it must not call the chip.
    void updateFaults(const std::function<void(StrixelFaults&)>& change);
    StrixelFaults faults() const;
    // Writes registers directly, as if the chip had always held them (and saved them).
    void pokeRegister(uint8_t reg, uint8_t value);
    void startStreaming(double now);  // as after the start command

    // Observation.
    std::vector<ReceivedFrame> framesReceived() const;
    void clearFramesReceived();
    std::array<uint8_t, 256> registers() const;
    std::array<uint8_t, 256> savedRegisters() const;
    std::vector<uint8_t> programImage() const;
    std::vector<uint8_t> calBlocks() const;       // 1536 bytes, as updated
    std::vector<uint8_t> savedCalBlocks() const;  // as last saved
    std::vector<uint8_t> nvram() const;
    ChipMode mode() const;
    bool streaming() const;
    bool firmwareValid() const;
    int address() const;   // the address it answers at now
    int baudRate() const;  // the line speed it listens at now
    int openCount() const;
    int closeCount() const;
    uint64_t packetsSent() const;
    uint64_t repliesSent() const;
    uint64_t bytesIgnored() const;  // bytes that came at another line speed, or while off
    uint64_t packetsLate() const;   // packets made more than 5 ms after they were due
    double maxLagSeconds() const;   // the most a packet was made after it was due

  private:
    void handleFrame(const std::vector<uint8_t>& frame, double now);
    void handleApplication(const std::vector<uint8_t>& frame, double now);
    void handleBootloader(const std::vector<uint8_t>& frame, double now);
    bool isUpgradeRequest(const std::vector<uint8_t>& frame) const;
    void enterBootloader();
    void boot(double now);
    void finishBoot(double now);
    void setRegisterFromHost(uint8_t reg, uint8_t value, double now);
    void startStream(double now);
    void stopStream();
    void queueReply(std::vector<uint8_t> bytes, double now);
    void queueOut(std::vector<uint8_t> bytes, double due);
    int listenBaudLocked() const;
    int answerAddressLocked() const;
    void refreshStateFlags();

    struct Pending {
        double due;
        std::vector<uint8_t> bytes;
    };

    mutable std::mutex m_;
    StrixelConfig cfg_;
    StrixelFaults faults_;
    StreamScenario scenario_;
    RequestParser parser_;
    StreamGenerator stream_;

    std::array<uint8_t, 256> regs_{};
    std::array<uint8_t, 256> saved_{};
    std::array<uint8_t, 16> keyWritten_{};
    std::vector<uint8_t> calBlocks_, savedCalBlocks_;
    std::vector<uint8_t> nvram_, savedNvram_;
    std::vector<uint8_t> image_;
    bool firmwareValid_ = true;

    ChipMode mode_ = ChipMode::Application;
    double bootEnd_ = 0;
    std::vector<Pending> out_;
    std::vector<ReceivedFrame> frames_;
    int openCount_ = 0, closeCount_ = 0;
    uint64_t packetsSent_ = 0, repliesSent_ = 0, bytesIgnored_ = 0, packetsLate_ = 0;
    double maxLag_ = 0;
    std::vector<uint8_t> packetScratch_;
};

}  // namespace sim
