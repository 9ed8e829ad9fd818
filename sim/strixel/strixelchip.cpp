/*
 * Runs the simulated chip's line, power states and outgoing traffic. Host bytes pass through the
 * parser, and whole frames go to handleFrame(). What the chip sends waits in out_ until due, moves
 * to wire_ with a finish time for each byte, and is handed to the host by advance() once that time
 * has come; nextEventTime() tells the owner when to call again. Public calls work under the one
 * mutex m_, and the private helpers run while it is held, so a helper must not call a public
 * member that locks. regs_ holds the live registers, saved_ those that a boot brings back.
 */
#include "sim/strixel/strixelchip.h"

#include <algorithm>

#include "devlib/vsdp/packets.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "sim/strixel/defaultregisters.h"

namespace sim {

namespace {

// A packet made this long after it was due means the chip fell behind its schedule.
constexpr double kLateSeconds = 0.005;
constexpr int kMaxPacketsPerAdvance = 4096;
// The chip's transmit buffer: a packet that finds more than this waiting on the line is not sent.
constexpr double kTransmitBufferBytes = 64;

// A repeatable filler in which neighbouring bytes differ: byte 0 is 11, byte 1 is 48, byte 7 is
// 270 cut to 14.
std::vector<uint8_t> initialCalBlocks() {
    std::vector<uint8_t> blocks(VSDP_CAL_BLOCK_COUNT * VSDP_CAL_BLOCK_SIZE);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    return blocks;
}

}  // namespace

StrixelChip::StrixelChip(const StrixelConfig& config)
    : cfg_(config),
      parser_(config.interByteGapMs / 1000.0),
      calBlocks_(initialCalBlocks()),
      hostBaud_(config.baudDivisor > 0 ? VSDP_BAUD_BASE / config.baudDivisor : 0),
      rng_(config.garbageSeed) {
    regs_ = defaultStrixelRegisters();
    regs_[VSDP_REG_DEVICE_ADDRESS] = config.address;
    regs_[VSDP_REG_BAUD_DIVISOR] = static_cast<uint8_t>(config.baudDivisor);
    regs_[VSDP_REG_RATE_DIVISOR] = static_cast<uint8_t>(config.rateDivisor);
    regs_[VSDP_REG_PACKET_TYPE] = static_cast<uint8_t>(config.packetType);
    if (config.deviceType >= 0) regs_[VSDP_REG_DEVICE_TYPE] = static_cast<uint8_t>(config.deviceType);
    // Copied after the configured values are in place, since finishBoot() reloads regs_ from here
    // and would otherwise lose them at the first boot.
    saved_ = regs_;
    pendingHardware_ = {regs_[VSDP_REG_HW_REVISION], regs_[VSDP_REG_HW_NUMBER]};
    savedCalBlocks_ = calBlocks_;
    // The size register counts units of 64 bytes. Configured contents beyond that size are
    // dropped, and what they do not cover reads 0xFF.
    nvram_.assign(static_cast<size_t>(regs_[VSDP_REG_NVRAM_SIZE]) * 64, 0xFF);
    for (size_t i = 0; i < config.nvram.size() && i < nvram_.size(); ++i) nvram_[i] = config.nvram[i];
    savedNvram_ = nvram_;
    // A chip powered at the start skips boot(): it has no boot window and does not start a stream
    // by its power-up flag.
    mode_ = config.poweredAtStart ? ChipMode::Application : ChipMode::Off;
}

// ---- line ----

void StrixelChip::hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) {
    std::lock_guard<std::mutex> lock(m_);
    // A host that sends at a speed listens at it too.
    if (hostBaud > 0) hostBaud_ = hostBaud;
    // No timer ends the boot window, so bytes arriving after it must end it here. This comes
    // before the speed check because the listening speed depends on the mode.
    if (mode_ == ChipMode::Booting && now >= bootEnd_) finishBoot(now);
    if (mode_ == ChipMode::Off || hostBaud != listenBaudLocked()) {
        // At another line speed the chip's receiver sees only noise.
        bytesIgnored_ += n;
        // Drops a half-received frame, so that its start is not joined to bytes heard later at the
        // right speed.
        parser_.reset();
        return;
    }
    parser_.feed(data, n, now, [&](const std::vector<uint8_t>& frame) {
        frames_.push_back({now, hostBaud, frame});
        handleFrame(frame, now);
    });
}

void StrixelChip::hostOpened(double) {
    std::lock_guard<std::mutex> lock(m_);
    ++openCount_;
    parser_.reset();
}

// The stream is not stopped: packets go on being made and their ids go on counting while nobody
// listens.
void StrixelChip::hostClosed(double) {
    std::lock_guard<std::mutex> lock(m_);
    ++closeCount_;
    parser_.reset();
    out_.clear();  // nobody to hear it
    wire_.clear();
}

void StrixelChip::hostSpeedChanged(int hostBaud, double) {
    std::lock_guard<std::mutex> lock(m_);
    if (hostBaud > 0) hostBaud_ = hostBaud;
}

// At 115200 baud a byte takes 86.8 microseconds. Zero, with line timing off or no valid speed,
// makes bytes arrive the moment they are due.
double StrixelChip::charSeconds(int baud) const {
    return cfg_.lineTime && baud > 0 ? 10.0 / baud : 0.0;  // 8N1: ten bit times a byte
}

// The result differs from value in every case: a random byte that happens to match has some of its
// bits flipped. One draw per garbled byte keeps a run repeatable for the same seed and traffic.
uint8_t StrixelChip::garbage(uint8_t value) {
    const auto g = static_cast<uint8_t>(rng_() & 0xFF);
    return g == value ? static_cast<uint8_t>(g ^ 0xA5) : g;
}

bool StrixelChip::putDueOnWire(double now) {
    // The count is positive while bytes may still leave, zero for a halt before the next byte and
    // negative for no halt.
    if (faults_.haltAfterBytes == 0) {
        faults_.haltAfterBytes = -1;
        faults_.silent = true;
        out_.clear();
        return false;
    }
    size_t placed = 0;
    for (; placed < out_.size() && out_[placed].due <= now; ++placed) {
        const Pending& p = out_[placed];
        const double c = charSeconds(p.baud);
        // A transfer starts when it is due or when the line is free, whichever is later. At 115200
        // baud, 20 bytes due at 0 hold the line for 1.736 ms, so a packet due at 1 ms starts only
        // then.
        double t = std::max(p.due, wireFree_);
        for (uint8_t value : p.bytes) {
            t += c;
            wire_.push_back({t, value, p.baud});
            if (faults_.haltAfterBytes > 0 && --faults_.haltAfterBytes == 0) {
                // Stopped mid-transfer: what is on the wire still arrives, nothing more follows.
                faults_.haltAfterBytes = -1;
                faults_.silent = true;
                // p refers into out_, so the loop has to be left at once after this.
                out_.clear();
                wireFree_ = t;
                return false;
            }
        }
        wireFree_ = t;
    }
    // The loop stops at the first entry not yet due, which is enough because queueOut() keeps the
    // due times in rising order.
    out_.erase(out_.begin(), out_.begin() + static_cast<long>(placed));
    return true;
}

void StrixelChip::advance(double now, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(m_);
    // Passes the window's end rather than now, so a stream started at power-up keeps its schedule
    // even when this call comes late.
    if (mode_ == ChipMode::Booting && now >= bootEnd_) finishBoot(bootEnd_);
    // A bounded batch per call keeps the lock short however far a huge time scale runs ahead.
    for (int batch = 0; batch < kMaxPacketsPerAdvance && stream_.running() && stream_.nextDue() <= now;
         ++batch) {
        // Read before next(), which moves the schedule on to the following packet.
        const double due = stream_.nextDue();
        maxLag_ = std::max(maxLag_, now - due);
        if (now - due > kLateSeconds) ++packetsLate_;
        const uint8_t address = static_cast<uint8_t>(answerAddressLocked());
        if (!stream_.next(scenario_, regs_.data(), address, packetScratch_)) continue;
        if (faults_.silent) continue;
        // Counts down to the packet to lose: 3 drops the third from now, 0 drops none. The lost
        // packet has used its id, so the host sees a gap, as it does for one skipped below.
        if (faults_.dropPacket > 0 && --faults_.dropPacket == 0) continue;
        // Replies and packets before this one go out first: a stream faster than the line loses
        // the packets that find the transmit buffer full.
        putDueOnWire(due);
        const int baud = listenBaudLocked();
        // At 115200 baud the 64 bytes are a backlog of 5.56 ms; a packet that would wait longer
        // than that is given up.
        if (wireFree_ - due > kTransmitBufferBytes * charSeconds(baud)) {
            ++packetsSkipped_;
            continue;
        }
        if (faults_.corruptPackets > 0) {
            --faults_.corruptPackets;
            packetScratch_.back() ^= 0x5A;
        }
        // Strays go out once, just ahead of whichever comes first, a packet here or a reply in
        // queueReply().
        if (!faults_.strayBytes.empty()) {
            queueOut(faults_.strayBytes, due);
            faults_.strayBytes.clear();
        }
        ++packetsSent_;
        queueOut(packetScratch_, due);
    }
    putDueOnWire(now);
    while (!wire_.empty() && wire_.front().time <= now) {
        const WireByte& b = wire_.front();
        // Compared on delivery, not on sending, so a host that changes speed also garbles bytes
        // already on the wire.
        if (b.baud == hostBaud_) {
            out.push_back(b.value);
        } else {
            out.push_back(garbage(b.value));
            ++bytesGarbled_;
        }
        wire_.pop_front();
    }
}

double StrixelChip::nextEventTime(double) {
    std::lock_guard<std::mutex> lock(m_);
    double t = stream_.nextDue();
    // Handed on in runs, the next packet is wanted once its run is on the wire, not when it is
    // made: one wake-up takes it whole, with the times its bytes leave at.
    if (handOnRun_ > 1 && stream_.running()) {
        const size_t length = static_cast<size_t>(std::max(PacketLength(stream_.type()), 1));
        // For a 20-byte packet and runs of 16 at 115200 baud this is 1.389 ms after the packet is
        // due. The minimum length of 1 covers types that have none.
        t += static_cast<double>(std::min(length, handOnRun_)) * charSeconds(listenBaudLocked());
    }
    if (!out_.empty()) t = std::min(t, out_.front().due);
    if (!wire_.empty()) t = std::min(t, wireRunEnd());
    if (mode_ == ChipMode::Booting) t = std::min(t, bootEnd_);
    return t;
}

// Needs a wire that is not empty. Back-to-back bytes finish one character time apart; a step of
// more than one and a half means the line was idle between them and ends the run.
double StrixelChip::wireRunEnd() const {
    size_t last = 0;
    while (last + 1 < wire_.size() && last + 1 < handOnRun_ &&
           wire_[last + 1].time - wire_[last].time <= 1.5 * charSeconds(wire_[last + 1].baud))
        ++last;
    return wire_[last].time;
}

void StrixelChip::handOnInRuns(size_t maxBytes) {
    std::lock_guard<std::mutex> lock(m_);
    handOnRun_ = std::max<size_t>(maxBytes, 1);
}

// ---- power and boot ----

void StrixelChip::powerOff() {
    std::lock_guard<std::mutex> lock(m_);
    stopStream();
    mode_ = ChipMode::Off;
    out_.clear();
    wire_.clear();
    parser_.reset();
}

void StrixelChip::powerOn(double now) {
    std::lock_guard<std::mutex> lock(m_);
    if (mode_ == ChipMode::Off) boot(now);
}

void StrixelChip::powerCycle(double now) {
    // Does not lock here: both calls take m_ themselves, and it is not recursive.
    powerOff();
    powerOn(now);
}

// Serves power-on and the bootloader's reset command. out_ is left alone, so the reply queued just
// before a reset still reaches the host.
void StrixelChip::boot(double now) {
    stopStream();
    parser_.reset();
    keyWritten_.fill(0);
    mode_ = ChipMode::Booting;
    bootEnd_ = now + cfg_.bootWindowMs / 1000.0;
    if (cfg_.bootWindowMs <= 0) finishBoot(now);
}

void StrixelChip::finishBoot(double now) {
    // After a program write that has not passed its check the chip stays in the bootloader, at the
    // bootloader's speed, instead of starting the application.
    if (!firmwareValid_) {
        mode_ = ChipMode::Bootloader;
        return;
    }
    mode_ = ChipMode::Application;
    // Register changes that were not saved are lost here. The pending hardware values are reloaded
    // with them, or a later save would write stale ones.
    regs_ = saved_;
    pendingHardware_ = {regs_[VSDP_REG_HW_REVISION], regs_[VSDP_REG_HW_NUMBER]};
    // A save made while streaming stored the streaming bit too; this sets it by the stream's real
    // state.
    refreshStateFlags();
    if (regs_[VSDP_REG_ENABLE_FLAGS] & VSDP_ENABLE_STREAM_ON_POWERUP) startStream(now);
}

// Discards an earlier image, so block numbers start from 0 again. The firmware stays valid until a
// block is really written.
void StrixelChip::enterBootloader() {
    stopStream();
    mode_ = ChipMode::Bootloader;
    image_.clear();
}

// ---- settings ----

void StrixelChip::setScenario(const StreamScenario& scenario) {
    std::lock_guard<std::mutex> lock(m_);
    scenario_ = scenario;
}

void StrixelChip::setTimeScale(double scale) {
    std::lock_guard<std::mutex> lock(m_);
    // A running stream keeps the scale it was started with; the new one counts from the next
    // start.
    cfg_.timeScale = scale > 0 ? scale : 1.0;
}

void StrixelChip::setCrcRight(bool right) {
    std::lock_guard<std::mutex> lock(m_);
    cfg_.crcRight = right;
}

void StrixelChip::setTbitResults(const std::array<uint8_t, 8>& results) {
    std::lock_guard<std::mutex> lock(m_);
    cfg_.tbitResults = results;
}

void StrixelChip::setBootWindowMs(double ms) {
    std::lock_guard<std::mutex> lock(m_);
    cfg_.bootWindowMs = ms;
}

void StrixelChip::updateFaults(const std::function<void(StrixelFaults&)>& change) {
    std::lock_guard<std::mutex> lock(m_);
    change(faults_);
}

StrixelFaults StrixelChip::faults() const {
    std::lock_guard<std::mutex> lock(m_);
    return faults_;
}

// Goes round the read-only rules of a host's write. A new speed or address holds at once, while
// packet type and rate wait for the next stream start.
void StrixelChip::pokeRegister(uint8_t reg, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_);
    regs_[reg] = value;
    saved_[reg] = value;
    if (reg == VSDP_REG_HW_REVISION || reg == VSDP_REG_HW_NUMBER)
        pendingHardware_[reg - VSDP_REG_HW_REVISION] = value;
}

void StrixelChip::startStreaming(double now) {
    std::lock_guard<std::mutex> lock(m_);
    if (mode_ == ChipMode::Application) startStream(now);
}

// ---- observation ----

std::vector<ReceivedFrame> StrixelChip::framesReceived() const {
    std::lock_guard<std::mutex> lock(m_);
    return frames_;
}

void StrixelChip::clearFramesReceived() {
    std::lock_guard<std::mutex> lock(m_);
    frames_.clear();
}

std::array<uint8_t, 256> StrixelChip::registers() const {
    std::lock_guard<std::mutex> lock(m_);
    return regs_;
}

std::array<uint8_t, 256> StrixelChip::savedRegisters() const {
    std::lock_guard<std::mutex> lock(m_);
    return saved_;
}

std::vector<uint8_t> StrixelChip::programImage() const {
    std::lock_guard<std::mutex> lock(m_);
    return image_;
}

std::vector<uint8_t> StrixelChip::calBlocks() const {
    std::lock_guard<std::mutex> lock(m_);
    return calBlocks_;
}

std::vector<uint8_t> StrixelChip::savedCalBlocks() const {
    std::lock_guard<std::mutex> lock(m_);
    return savedCalBlocks_;
}

std::vector<uint8_t> StrixelChip::nvram() const {
    std::lock_guard<std::mutex> lock(m_);
    return nvram_;
}

ChipMode StrixelChip::mode() const {
    std::lock_guard<std::mutex> lock(m_);
    return mode_;
}

bool StrixelChip::streaming() const {
    std::lock_guard<std::mutex> lock(m_);
    return stream_.running();
}

bool StrixelChip::firmwareValid() const {
    std::lock_guard<std::mutex> lock(m_);
    return firmwareValid_;
}

int StrixelChip::address() const {
    std::lock_guard<std::mutex> lock(m_);
    return answerAddressLocked();
}

int StrixelChip::baudRate() const {
    std::lock_guard<std::mutex> lock(m_);
    return listenBaudLocked();
}

int StrixelChip::openCount() const {
    std::lock_guard<std::mutex> lock(m_);
    return openCount_;
}

int StrixelChip::closeCount() const {
    std::lock_guard<std::mutex> lock(m_);
    return closeCount_;
}

uint64_t StrixelChip::packetsSent() const {
    std::lock_guard<std::mutex> lock(m_);
    return packetsSent_;
}

uint64_t StrixelChip::repliesSent() const {
    std::lock_guard<std::mutex> lock(m_);
    return repliesSent_;
}

uint64_t StrixelChip::bytesIgnored() const {
    std::lock_guard<std::mutex> lock(m_);
    return bytesIgnored_;
}

uint64_t StrixelChip::packetsSkipped() const {
    std::lock_guard<std::mutex> lock(m_);
    return packetsSkipped_;
}

uint64_t StrixelChip::bytesGarbled() const {
    std::lock_guard<std::mutex> lock(m_);
    return bytesGarbled_;
}

uint64_t StrixelChip::writesRefused() const {
    std::lock_guard<std::mutex> lock(m_);
    return writesRefused_;
}

uint64_t StrixelChip::packetsLate() const {
    std::lock_guard<std::mutex> lock(m_);
    return packetsLate_;
}

double StrixelChip::maxLagSeconds() const {
    std::lock_guard<std::mutex> lock(m_);
    return maxLag_;
}

// ---- internals ----

int StrixelChip::listenBaudLocked() const {
    // The fault's speed wins in every mode, then the bootloader's fixed one, then the divisor
    // register. A divisor of 0 gives -1, which matches no real line speed.
    if (faults_.answerBaud > 0) return faults_.answerBaud;
    if (mode_ == ChipMode::Booting || mode_ == ChipMode::Bootloader) return cfg_.bootloaderBaud;
    const int divisor = regs_[VSDP_REG_BAUD_DIVISOR];
    return divisor > 0 ? VSDP_BAUD_BASE / divisor : -1;
}

int StrixelChip::answerAddressLocked() const {
    // Address 0 is a valid override, so only a negative value means none. The mask fits the four
    // address bits of a frame's second byte.
    if (faults_.answerAddress >= 0) return faults_.answerAddress & 0x0F;
    return regs_[VSDP_REG_DEVICE_ADDRESS] & 0x0F;
}

void StrixelChip::refreshStateFlags() {
    uint8_t& state = regs_[VSDP_REG_STATE_FLAGS];
    state = static_cast<uint8_t>(stream_.running() ? (state | VSDP_STATE_STREAMING)
                                                   : (state & ~VSDP_STATE_STREAMING));
}

void StrixelChip::startStream(double now) {
    stream_.start(regs_[VSDP_REG_PACKET_TYPE], regs_[VSDP_REG_RATE_DIVISOR], cfg_.timeScale, now);
    // Follows start(), since a rate divisor without a rate leaves the stream stopped and the flag
    // must say so.
    refreshStateFlags();
}

void StrixelChip::stopStream() {
    stream_.stop();
    refreshStateFlags();
}

void StrixelChip::queueOut(std::vector<uint8_t> bytes, double due) {
    // Bytes leave in the order they were made, whatever their delays, at the speed they were made at.
    if (!out_.empty()) due = std::max(due, out_.back().due);
    out_.push_back({due, listenBaudLocked(), std::move(bytes)});
}

void StrixelChip::queueReply(std::vector<uint8_t> bytes, double now) {
    if (faults_.silent || bytes.empty()) return;
    if (faults_.dropReply > 0 && --faults_.dropReply == 0) return;
    if (faults_.corruptReplies > 0) {
        --faults_.corruptReplies;
        bytes.back() ^= 0x5A;
    }
    // The first byte's high digit goes up by one and the last byte gives the same amount back,
    // 0x25 to 0x35 and 0x40 to 0x30, so the byte sum modulo 256 is unchanged while the echo is
    // wrong.
    if (faults_.wrongEchoReplies > 0) {
        --faults_.wrongEchoReplies;
        bytes.front() = static_cast<uint8_t>(bytes.front() + 0x10);
        if (bytes.size() > 1) bytes.back() = static_cast<uint8_t>(bytes.back() - 0x10);
    }
    ++repliesSent_;
    const double due = now + faults_.replyDelayMs / 1000.0;
    if (!faults_.strayBytes.empty()) {
        queueOut(faults_.strayBytes, due);
        faults_.strayBytes.clear();
    }
    const auto split = static_cast<size_t>(std::max(faults_.splitReplyAt, 0));
    // A 10-byte reply split at 3 leaves as 3 bytes and, after the gap, 7. A split at or past the
    // end sends the reply whole.
    if (split > 0 && bytes.size() > split) {
        queueOut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(split)), due);
        queueOut(std::vector<uint8_t>(bytes.begin() + static_cast<long>(split), bytes.end()),
                 due + faults_.splitGapMs / 1000.0);
    } else {
        queueOut(std::move(bytes), due);
    }
}

}  // namespace sim
