#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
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
// It speaks only bytes, as strictly as a wire: what it sends leaves at the line rate of its own
// speed (a stream faster than the line carries loses packets at the chip), and while the host
// listens at another speed it hears seeded garbage instead, never the bytes sent. Read-only
// registers keep their value when written; the hardware revision and number take a written
// value only after a power cycle (once saved). It hears the host's bytes as they arrive; on a
// pseudo-terminal the PtyHost paces them at the host's line rate. A PtyHost puts it on a
// pseudo-terminal, or a test drives it in-process. Every public member is safe to call from any
// thread.
class StrixelChip : public SerialPeer {
  public:
    explicit StrixelChip(const StrixelConfig& config = {});

    // SerialPeer
    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override;
    void hostOpened(double now) override;
    void hostClosed(double now) override;
    void advance(double now, std::vector<uint8_t>& out) override;
    double nextEventTime(double now) override;
    void hostSpeedChanged(int hostBaud, double now) override;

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
    // Hands what is on the wire to the host in runs of back-to-back bytes, at most maxBytes at a
    // time (1, the default: byte by byte), as a UART's receive FIFO or a USB adapter does: the
    // next event is the end of the run, not its next byte. A run's last byte keeps its time.
    void handOnInRuns(size_t maxBytes);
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
    uint64_t bytesIgnored() const;    // bytes that came at another line speed, or while off
    uint64_t packetsLate() const;     // packets made more than 5 ms after they were due
    double maxLagSeconds() const;     // the most a packet was made after it was due
    uint64_t packetsSkipped() const;  // stream packets the line had no room for
    uint64_t bytesGarbled() const;    // bytes that reached a host listening at another speed
    uint64_t writesRefused() const;   // set-register commands to a read-only register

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
    // Puts what is due by now on the wire, byte by byte at the line rate; false once the chip
    // fell silent mid-transfer.
    bool putDueOnWire(double now);
    double charSeconds(int baud) const;
    uint8_t garbage(uint8_t value);
    int listenBaudLocked() const;
    int answerAddressLocked() const;
    void refreshStateFlags();

    struct Pending {
        double due;
        int baud;  // the chip's speed when it made them
        std::vector<uint8_t> bytes;
    };
    struct WireByte {
        double time;  // when the host has it whole
        uint8_t value;
        int baud;
    };

    // Time of the last byte of the run at the wire's front (under the lock).
    double wireRunEnd() const;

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
    std::deque<WireByte> wire_;
    double wireFree_ = -1e300;  // when the last byte on the wire has left
    int hostBaud_;              // the speed the host listens at
    std::mt19937 rng_;
    std::array<uint8_t, 2> pendingHardware_{};  // registers 92-93 as written, in force after a power cycle
    std::vector<ReceivedFrame> frames_;
    int openCount_ = 0, closeCount_ = 0;
    uint64_t packetsSent_ = 0, repliesSent_ = 0, bytesIgnored_ = 0, packetsLate_ = 0;
    uint64_t packetsSkipped_ = 0, bytesGarbled_ = 0, writesRefused_ = 0;
    size_t handOnRun_ = 1;
    double maxLag_ = 0;
    std::vector<uint8_t> packetScratch_;
};

}  // namespace sim
