/*
 * Models one device on the bus: its registers, NVRAM, faults and pushed frames. The bus first asks
 * requestLength how long a request is, then gives the whole, checked frame to handle, which strips
 * header, link ID and check byte and tries the acquisition and radio handlers before the standard
 * commands. Answers to the standard commands go through reply, which applies the faults, and
 * frameBytes, which lays out the bytes. Nothing here locks; the bus calls in with its own lock
 * held.
 */
#include "sim/stations/stationdevice.h"

#include <algorithm>
#include <limits>

#include "devlib/devcore/frames.h"
#include "devlib/devutil.h"

namespace sim {

namespace {

constexpr int kHubType2 = 15;
constexpr int kCamera = 18;
constexpr int kPsec = 19;
constexpr int kCameraSpeedRegister = 8;  // the camera's speed: 921600 / value
constexpr size_t kNvramPage = 8;         // a write may not cross this boundary

// The commands whose data-bearing replies end in a two-byte CRC instead of the one-byte check
// while register 4 has bit 0x02 set.
bool crcCode(int code) {
    return code == 6 || code == 10 || code == 13 || code == 14;
}

}  // namespace

StationDevice::StationDevice(const StationDeviceConfig& config) : config_(config), baud_(config.baud) {
    regs_[0] = static_cast<uint8_t>(config.type);
    regs_[1] = static_cast<uint8_t>(config.build);
    regs_[3] = static_cast<uint8_t>(config.nvramBlocks);
    // Applied after registers 0, 1 and 3, so an entry for one of these wins in the register, while
    // the NVRAM size and the choice of a camera below still follow the config's own fields.
    for (const auto& [reg, value] : config.registers) regs_[reg] = value;
    // 32 blocks give 2048 bytes, all 0xFF until written; configured contents beyond the end are
    // ignored.
    nvram_.assign(static_cast<size_t>(config.nvramBlocks) * 64, 0xFF);
    for (size_t i = 0; i < config.nvram.size() && i < nvram_.size(); ++i) nvram_[i] = config.nvram[i];
    if (config.acquisition) acquisition_ = std::make_unique<ImuAcquisition>(config.scenario);
    if (config.type == kCamera) camera_ = std::make_unique<SimCamera>(regs_, baud_);
}

bool StationDevice::addressedBy(uint8_t addressCommand) const {
    const int code = addressCommand & 0x0F;
    // This hub takes commands 2 and 15 with the top bit of the address set: at address 4 it
    // answers to 0xC2 and 0xCF, but to 0x41 for a register read.
    if (type() == kHubType2 && (code == 2 || code == 15))
        return addressCommand == (0x80 | (address() << 4) | code);
    return (addressCommand >> 4) == address();
}

bool StationDevice::acceptsLinkId(uint16_t frameLinkId) const {
    // Zero on either side matches anything; the bus passes 0 for frames that carry no link ID.
    return frameLinkId == 0 || config_.linkId == 0 || frameLinkId == config_.linkId;
}

// Returns the whole frame's size, 0 when more bytes are needed to tell, or -1 for a command
// without a standard length (8, 9 and 15). A register read has one payload byte and so 2 + 1 + 1 =
// 4 bytes.
int StationDevice::standardRequestLength(const uint8_t* frame, size_t have, bool hubPad) {
    if (have < 2) return 0;
    int payload;
    switch (frame[1] & 0x0F) {
        case 0:
        case 5:
        case 6:
        case 14:
            payload = 0;
            break;
        case 1:
        case 11:
        case 12:
            payload = 1;
            break;
        case 2:
            payload = hubPad ? 3 : 2;
            break;
        case 3:
        case 10:
        case 13:
            payload = 3;
            break;
        case 4:  // address low, high, count, then count bytes
            // The count is the fifth byte, so the length is unknown before it arrives. A count of
            // 4 makes the payload 7 and the frame 10 bytes.
            if (have < 5) return 0;
            payload = 3 + frame[4];
            break;
        case 7:  // the sleep code of a radio transmitter
            payload = 4;
            break;
        default:
            return -1;
    }
    return 2 + payload + 1;
}

int StationDevice::requestLength(const uint8_t* frame, size_t have) const {
    // The device's own tables come before the standard one, because the same command can have
    // another length on an acquiring device, a camera, a PSEC or a radio device.
    if (acquisition_ && have >= 2) {
        const int length = acquisitionRequestLength(frame[1] & 0x0F);
        if (length > 0) return length;
    }
    if (have >= 2 && (frame[1] & 0x0F) == 15) {
        if (camera_) return camera_->requestLength(frame, have);
        if (type() == kPsec) return 2 + 4 + 1;
    }
    if (have >= 2) {
        const int payload = radioRequestPayload(frame[1] & 0x0F);
        if (payload >= 0) return 2 + payload + 1;
    }
    return standardRequestLength(frame, have, type() == kHubType2);
}

bool StationDevice::heardAt(double time) {
    // The bus asks once per byte. With silentAfterBytes at 2, two bytes pass while it falls to 0;
    // the third sets silentFrom to its own time and is lost, as is everything later. The counter
    // then rests at -1, which means off.
    if (faults_.silentAfterBytes == 0) faults_.silentFrom = std::min(faults_.silentFrom, time);
    if (faults_.silentAfterBytes >= 0) --faults_.silentAfterBytes;
    return time < faults_.silentFrom;
}

void StationDevice::rawHostBytes(const uint8_t* data, size_t n, double now, std::vector<OutgoingFrame>* out) {
    if (camera_) camera_->rawHostBytes(data, n, now, out);
}

std::vector<OutgoingFrame> StationDevice::takeFollowUps() {
    std::vector<OutgoingFrame> out;
    // The swap empties the list, so each frame is handed out once.
    out.swap(followUps_);
    return out;
}

bool StationDevice::handleOperation(const std::vector<uint8_t>& p, uint8_t echo, bool shortHeader, double now,
                                    int hostBaud, OutgoingFrame* out) {
    if (camera_) {
        // Saved before the operation, so the replies keep the speed the command was heard at
        // whatever baud_ is afterwards.
        const int speed = baud_;
        std::array<int, 5> v{};
        const bool answered = camera_->operation(p, now, hostBaud, &v, &followUps_);
        const int silentAfter = camera_->takeSilenceAfter();
        // Armed even when the camera gives no answer, so the silence also applies to bytes it
        // sends later.
        if (silentAfter >= 0) faults_.silentAfterBytes = silentAfter;
        if (!answered) {
            // A camera that does not answer its programming is busy with it: it hears nothing more.
            if (!p.empty() && p[0] == 81) faults_.silent = true;
            return false;
        }
        // Five values: 2, 3, 3, 2, 2 bytes from build 102 on, else 2 each; lowest byte first.
        static const int kWide[5] = {2, 3, 3, 2, 2};
        std::vector<uint8_t> data;
        // Build 102 and later send 12 data bytes, older builds 10. A value of 300 in two bytes
        // goes out as 0x2C, 0x01.
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < (regs_[1] >= 102 ? kWide[i] : 2); ++b)
                data.push_back(
                    static_cast<uint8_t>(static_cast<uint32_t>(v[static_cast<size_t>(i)]) >> (8 * b)));
        // When the reply is dropped by a fault, the measurement's further replies are not queued
        // either.
        if (!reply(echo, data, shortHeader, out)) return false;
        out->baud = speed;  // the reply goes out before any change of speed
        // A measurement's further replies, apart as the camera works.
        double delay = out->delay;
        for (const CameraTimedReply& more : camera_->takeMeasurementFollowUps()) {
            std::vector<uint8_t> bytes;
            for (int i = 0; i < 5; ++i)
                for (int b = 0; b < (regs_[1] >= 102 ? kWide[i] : 2); ++b)
                    bytes.push_back(static_cast<uint8_t>(
                        static_cast<uint32_t>(more.values[static_cast<size_t>(i)]) >> (8 * b)));
            OutgoingFrame f;
            // Built without reply, so the reply faults and the repliesSent count do not touch
            // these frames.
            f.bytes = frameBytes(echo, bytes, shortHeader, config_.linkId);
            // Each gap counts from the frame before: gaps of 1 and 2 seconds after an undelayed
            // reply give delays of 1 and 3.
            f.delay = (delay += more.gap);
            f.baud = speed;
            followUps_.push_back(std::move(f));
        }
        return true;
    }
    if (type() != kPsec || p.size() < 4) return false;
    // The four state bytes come lowest first: 1, 0, 2, 0 is stored as 0x00020001. The state is
    // recorded before it is decided whether an answer goes out.
    psecStates_.push_back(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24)));
    if (config_.simplex || (regs_[4] & 0x02)) return false;
    return reply(echo, {}, shortHeader, out);
}

void StationDevice::powerOn(double bootEnd) {
    if (config_.pushing) startPushing(bootEnd, config_.push);
}

void StationDevice::startPushing(double now, const StationPush& push) {
    push_ = push;
    pushing_ = true;
    stubbornLeft_ = push.stubbornPings;
    // The first frame comes one full period after the start, not at once.
    nextPush_ = now + push.period;
}

double StationDevice::nextPushDue() const {
    return pushing_ ? nextPush_ : std::numeric_limits<double>::infinity();
}

std::vector<uint8_t> StationDevice::frameBytes(uint8_t echo, const std::vector<uint8_t>& data,
                                               bool shortHeader, uint16_t linkId) const {
    std::vector<uint8_t> body{echo};
    body.insert(body.end(), data.begin(), data.end());
    // A reply without data is the bare echo byte and carries no check at all.
    if (!data.empty()) {
        if ((regs_[4] & 0x02) && crcCode(echo & 0x0F)) {
            // The CRC covers the echo byte as well as the data and goes out high byte first.
            const uint16_t crc = devutilCrc16(static_cast<int>(body.size()), body.data());
            body.push_back(static_cast<uint8_t>(crc >> 8));
            body.push_back(static_cast<uint8_t>(crc & 0xFF));
        } else {
            body.push_back(devcoreFrameChecksum(body.data(), static_cast<int>(body.size())));
        }
    }
    if (shortHeader) return body;
    const size_t total = body.size() + 4;
    // The length field leaves out its own two bytes. One data byte makes a body of 3 and a total
    // of 7, so the field says 5.
    std::vector<uint8_t> bytes{static_cast<uint8_t>((total - 2) >> 8),
                               static_cast<uint8_t>((total - 2) & 0xFF), static_cast<uint8_t>(linkId >> 8),
                               static_cast<uint8_t>(linkId & 0xFF)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

bool StationDevice::reply(uint8_t echo, const std::vector<uint8_t>& data, bool shortHeader,
                          OutgoingFrame* out) {
    StationFaults& f = faults_;
    // With dropReply at 2 the first reply passes and the second is lost. A lost reply returns
    // before the other faults, so it uses up none of them.
    if (f.dropReply > 0 && --f.dropReply == 0) return false;
    if (f.wrongEcho > 0) {
        --f.wrongEcho;
        // Flips one bit of the address half, turning 0x21 into 0x31. It is done before frameBytes
        // so that the check byte fits the wrong echo.
        echo ^= 0x10;
    }
    uint16_t linkId = config_.linkId;
    if (!shortHeader && f.wrongLinkId > 0) {
        --f.wrongLinkId;
        linkId ^= 0x5555;
    }
    std::vector<uint8_t> bytes = frameBytes(echo, data, shortHeader, linkId);
    if (f.badChecksum > 0) {
        --f.badChecksum;
        bytes.back() ^= 0x5A;
    }
    out->bytes = f.strayBytes;
    f.strayBytes.clear();
    out->bytes.insert(out->bytes.end(), bytes.begin(), bytes.end());
    out->delay = f.replyDelayUs * 1e-6;
    out->splitAt = 0;
    if (f.splitReplyAt > 0 && bytes.size() > static_cast<size_t>(f.splitReplyAt)) {
        // The split point counts the reply's own bytes, not the stray ones before it: with 3 stray
        // bytes, a reply of 5 and splitReplyAt 2, the gap comes after byte 5 of the 8.
        out->splitAt = out->bytes.size() - bytes.size() + static_cast<size_t>(f.splitReplyAt);
        out->splitGap = f.splitGapUs * 1e-6;
    }
    ++repliesSent_;
    return true;
}

bool StationDevice::handlePing(uint8_t echo, bool shortHeader, OutgoingFrame* out) {
    if (pushing_) {
        // A stubborn device goes on pushing through the pings it ignores.
        if (stubbornLeft_ < 0) return false;
        // With stubbornPings at 2, two pings are passed over in silence and the third stops the
        // pushing and is answered.
        if (stubbornLeft_ > 0) {
            --stubbornLeft_;
            return false;
        }
        // Cleared before the reply is made, so the pushing ends even if a fault drops the answer.
        pushing_ = false;
    }
    return reply(echo, {}, shortHeader, out);
}

// True means that out holds a reply to send. False covers both a refused command and one that was
// carried out but whose answer was withheld.
bool StationDevice::handle(const std::vector<uint8_t>& frame, bool linkedFrame, OutgoingFrame* out,
                           double now, int hostBaud) {
    if (silentAt(now)) return false;
    const size_t headerBytes = linkedFrame ? 3 : 2;
    const uint8_t echo = frame[headerBytes - 1];
    const int code = echo & 0x0F;
    // Direct frames get the bare reply. Linked ones get length and link ID in front, unless bit 7
    // of the request's length byte asks for the short form or the frame is 0xFF.
    const bool shortHeader = !linkedFrame || (frame[1] & 0x80) || echo == 0xFF;
    size_t first = headerBytes;
    if (type() == kHubType2 && code == 2) ++first;  // the hub's pad byte
    // Payload bytes, without the link ID of a linked frame and the check byte.
    size_t end = frame.size() - 1;
    // A linked register read of 7 bytes has its payload from index 3 up to 7 - 1 - 2 = 4, which
    // leaves just the register number.
    if (linkedFrame && code != 0 && (echo >> 4) != 15) end -= 2;
    const std::vector<uint8_t> p(frame.begin() + static_cast<long>(first),
                                 frame.begin() + static_cast<long>(end));
    // A missing payload byte reads as -1, so the commands below can turn down a short frame
    // without indexing past its end.
    auto arg = [&](size_t i) -> int { return i < p.size() ? p[i] : -1; };
    auto silentFor = [&](int reg) { return faults_.silentRegister >= 0 && faults_.silentRegister == reg; };

    bool handled = false;
    if (acquisition_ && handleAcquisition(code, echo, shortHeader, out, &handled, p)) return handled;
    bool sent = false;
    if (handleRadio(code, p, echo, shortHeader, out, &sent)) return sent;
    switch (code) {
        case 0:
            return handlePing(echo, shortHeader, out);
        case 1: {
            const int reg = arg(0);
            if (reg < 0 || silentFor(reg)) return false;
            return reply(echo, {regs_[static_cast<size_t>(reg)]}, shortHeader, out);
        }
        case 2: {
            const int reg = arg(0), value = arg(1);
            if (reg < 0 || value < 0 || silentFor(reg)) return false;
            // The value is stored before the reply is built, so a dropped answer does not undo the
            // write.
            regs_[static_cast<size_t>(reg)] = static_cast<uint8_t>(value);
            if (!reply(echo, {}, shortHeader, out)) return false;
            // A camera's speed follows its speed register once the answer is out.
            if (camera_ && reg == kCameraSpeedRegister && value > 0) {
                // The answer keeps the old speed and the next request is expected at the new one:
                // a value of 2 gives 460800. If the answer is dropped, the speed stays as it was.
                out->baud = baud_;
                baud_ = 921600 / value;
            }
            return true;
        }
        case 3: {
            if (p.size() < 3) return false;
            // The address comes low byte first: 0x10, 0x01 means 0x0110. One to four bytes may be
            // read, and a range running past the end goes unanswered.
            const size_t at = p[0] | (p[1] << 8), count = p[2];
            if (count < 1 || count > 4 || at + count > nvram_.size()) return false;
            return reply(echo,
                         std::vector<uint8_t>(nvram_.begin() + static_cast<long>(at),
                                              nvram_.begin() + static_cast<long>(at + count)),
                         shortHeader, out);
        }
        case 4: {
            if (p.size() < 3) return false;
            const size_t at = p[0] | (p[1] << 8), count = p[2];
            // A write must also stay within one page: from address 6 two bytes fit (6 + 2 = 8),
            // but three are refused.
            if (count < 1 || count > 4 || p.size() < 3 + count || at + count > nvram_.size() ||
                at % kNvramPage + count > kNvramPage) {
                ++refusedNvramWrites_;
                return false;
            }
            for (size_t i = 0; i < count; ++i) nvram_[at + i] = p[3 + i];
            return reply(echo, {}, shortHeader, out);
        }
        case 10:
        case 13: {
            if (p.size() < 3) return false;
            // These 16-bit registers are a table apart from regs_, sent high byte first and read
            // back by commands 11 and 12.
            regs16_[p[0]] = static_cast<uint16_t>((p[1] << 8) | p[2]);
            return reply(echo, {0}, shortHeader, out);
        }
        case 11:
        case 12: {
            if (p.empty()) return false;
            const uint16_t v = regs16_[p[0]];
            // A zero byte precedes the value, so 0x0102 is answered as 0, 1, 2.
            return reply(echo, {0, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)}, shortHeader,
                         out);
        }
        case 15:
            return handleOperation(p, echo, shortHeader, now, hostBaud, out);
        case 14:
            if (type() != kCamera) return false;
            // Counts the saves that were requested, whether or not the answer gets out.
            ++nvramSaves_;
            return reply(echo, {}, shortHeader, out);
        default:
            return false;
    }
}

bool StationDevice::takePushFrame(OutgoingFrame* frame) {
    if (!pushing_) return false;
    if (acquisition_) return acquisitionFrame(frame);
    if (isTransmitter()) return batteryFrame(frame);
    const double due = nextPush_;
    // Stepping from the due time rather than the present keeps the rate from drifting. It comes
    // before the silence test, so a silent device skips its frames instead of saving them up.
    nextPush_ += push_.period;
    if (silentAt(due)) return false;
    std::vector<uint8_t> data(static_cast<size_t>(push_.dataBytes));
    // Each frame's data begins one higher than the last one sent, modulo 256, so a receiver can
    // tell successive frames apart.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(pushCounter_ + i);
    ++pushCounter_;
    const uint8_t echo = static_cast<uint8_t>((address() << 4) | (push_.code & 0x0F));
    frame->bytes = faults_.strayBytes;
    faults_.strayBytes.clear();
    // A linked device pushes with the long header and its link ID, a direct one with the bare
    // form.
    std::vector<uint8_t> bytes = frameBytes(echo, data, !linked(), config_.linkId);
    if (faults_.badPushChecksum > 0) {
        --faults_.badPushChecksum;
        bytes.back() ^= 0x5A;
    }
    frame->bytes.insert(frame->bytes.end(), bytes.begin(), bytes.end());
    frame->delay = 0;
    frame->splitAt = 0;
    ++pushFramesSent_;
    return true;
}

}  // namespace sim
