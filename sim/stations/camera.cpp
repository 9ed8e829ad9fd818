/*
 * Simulates a camera that answers requests in a current and an old protocol, with faults that
 * tests can switch on. A request goes through operation, which records it, then fills the five
 * reply values, queues frames to follow, or stays silent. Operations 92 and 80 open an XMODEM
 * session, sending or receiving; from then on rawHostBytes drives it block by block until
 * endSession restores the earlier line speed. Measurements instead play queued scripts, whose
 * first reply goes out at once and whose later ones are collected with takeMeasurementFollowUps.
 */
#include "sim/stations/camera.h"

#include <algorithm>
#include <cstring>

#include "devlib/xmodem.h"
#include "sim/stations/stationdevice.h"

namespace sim {

namespace {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;
constexpr size_t kBlock = 1024;
constexpr char kOldMark[] = "S9030000FC";
constexpr int kErrorRegister = 5;
constexpr double kFirstRequestDelay = 0.12;  // after the host has changed its speed

// The old protocol's words.
constexpr uint16_t kOldStopWord = 0x4B49;
constexpr uint16_t kOldImageWord = 0x2424;

// The starts of a measurement: to acquire and to track, and the old builds' other forms.
constexpr uint16_t kAcquireWord = 6;
constexpr uint16_t kTrackWord = 20;
constexpr uint16_t kOldTrackWord = 40;
constexpr uint16_t kOldAcquireWord = 46;
constexpr uint16_t kOldAreaAcquireWord = 48;
constexpr double kScriptReplyGap = 0.002;

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

OutgoingFrame bytesAt(std::vector<uint8_t> bytes, double delay, int baud) {
    OutgoingFrame f;
    f.bytes = std::move(bytes);
    f.delay = delay;
    f.baud = baud;
    return f;
}

}  // namespace

SimCamera::SimCamera(std::array<uint8_t, 256>& registers, int& baud) : regs_(registers), baud_(baud) {}

// Old requests have a fixed 13 bytes. Current ones carry their word count in the fourth byte, so 3
// there gives 2 + 2 * 4 + 1 = 11 bytes; 0 means that too little has arrived to tell.
int SimCamera::requestLength(const uint8_t* frame, size_t have) const {
    if (!current()) return 2 + 10 + 1;
    if (have < 4) return 0;
    return 2 + 2 * (frame[3] + 1) + 1;
}

// A register that was never written reads as 0, and looking it up doesn't create an entry.
uint16_t SimCamera::imagerRegister(int reg) const {
    auto it = imager_.find(reg);
    return it == imager_.end() ? 0 : it->second;
}

uint16_t SimCamera::configRegister(int reg) const {
    auto it = config_.find(reg);
    return it == config_.end() ? 0 : it->second;
}

// Builds an 8-bit BMP with a grey palette. The pixels start at 1078: 14 bytes of file header, 40
// of info header and 256 palette entries of 4 bytes.
std::vector<uint8_t> SimCamera::bitmap(int width, int height, uint32_t seed,
                                       const std::map<int, uint16_t>& imager) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // BMP rows are padded to a multiple of four bytes, so a width of 5 gives a stride of 8; the
    // padding pixels are 0.
    const int stride = (width + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> bmp{'B', 'M'};
    putLe(bmp, 1078 + pixels, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 1078, 4);
    putLe(bmp, 40, 4);
    putLe(bmp, static_cast<uint32_t>(width), 4);
    putLe(bmp, static_cast<uint32_t>(height), 4);
    putLe(bmp, 1, 2);
    putLe(bmp, 8, 2);
    putLe(bmp, 0, 4);
    putLe(bmp, pixels, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 256, 4);
    putLe(bmp, 0, 4);
    for (int i = 0; i < 256; ++i) putLe(bmp, static_cast<uint32_t>(i * 0x010101), 4);
    auto reg = [&](int r) {
        auto it = imager.find(r);
        return it == imager.end() ? 0 : it->second;
    };
    // With this register value the picture is alternating columns of two fixed values, independent
    // of the seed; otherwise the seed shifts a gradient so that successive pictures differ.
    const bool pattern = reg(0x07) == 0x0042;
    const uint8_t odd = reg(0x32) == 85 ? 21 : 42;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x) {
            uint8_t v = 0;
            if (x < width)
                v = pattern ? (x % 2 == 0 ? 234 : odd) : static_cast<uint8_t>(x * 7 + y * 13 + seed * 31);
            bmp.push_back(v);
        }
    return bmp;
}

std::vector<uint8_t> SimCamera::picture(const std::vector<uint16_t>& w) {
    // Queued pictures are used up first, in order and whatever size was asked for; generated ones
    // follow once the queue is empty.
    if (!pictures_.empty()) {
        std::vector<uint8_t> p = std::move(pictures_.front());
        pictures_.pop_front();
        return p;
    }
    // Current words: 92, quality, column, row, width, height, subsample; the old request gives
    // the area in quarters.
    int width, height, subsample = 1;
    // The high bytes bound the width and the low bytes the height: high bytes 10 and 50 give (50 -
    // 10) * 4 = 160 pixels.
    if (w[0] == kOldImageWord) {
        width = ((w[4] >> 8) - (w[3] >> 8)) * 4;
        height = ((w[4] & 0xFF) - (w[3] & 0xFF)) * 4;
    } else {
        width = w[4];
        height = w[5];
        subsample = std::max<int>(w[6], 1);
    }
    return bitmap(width / subsample, height / subsample, seed_++, imager_);
}

// Returns true when values holds a reply to send, false when no such reply is due. Frames put in
// after are separate from the reply, and the old image request produces only those.
bool SimCamera::operation(const std::vector<uint8_t>& p, double now, int hostBaud, std::array<int, 5>* values,
                          std::vector<OutgoingFrame>* after) {
    std::vector<uint16_t> w;
    // A current request has its operation in one byte, and the byte after it is skipped; an old
    // one is 16-bit little-endian words throughout. Both end up with the operation in w[0].
    if (current()) {
        if (p.size() < 2) return false;
        w.push_back(p[0]);
        for (size_t i = 2; i + 1 < p.size(); i += 2)
            w.push_back(static_cast<uint16_t>(p[i] | (p[i + 1] << 8)));
    } else {
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            w.push_back(static_cast<uint16_t>(p[i] | (p[i + 1] << 8)));
    }
    const int wordCount = static_cast<int>(w.size());
    // Padding with zeros lets the cases below read up to w[7] however short the request was;
    // wordCount keeps the number of words really sent.
    w.resize(std::max<size_t>(w.size(), 8), 0);
    operations_.push_back({w, now, hostBaud});
    operations_.back().wordCount = wordCount;
    const int op = w[0];
    // The fault moves from the settings to this one picture, so it strikes once; takeSilenceAfter
    // then hands it over and clears it.
    if (op == 92 || op == kOldImageWord) {
        silenceAfter_ = faults_.silentAfterPictureBytes;
        faults_.silentAfterPictureBytes = -1;
    }
    if (faults_.silentOp.count(op) && faults_.silentOp[op]) return false;
    *values = {0, 0, 0, 0, 0};
    // A forced error replaces the operation: its value goes back in the reply and nothing below
    // runs, so no register changes and no session opens.
    auto error = faults_.errorFor.find(op);
    if (error != faults_.errorFor.end() && error->second != 0) {
        (*values)[0] = error->second;
        if (op == 81) regs_[kErrorRegister] = static_cast<uint8_t>(error->second);
        return true;
    }
    switch (op) {
        case 70:
            imager_[w[1]] = w[2];
            break;
        case 71:
            (*values)[1] = imagerRegister(w[1]);
            break;
        case 55:
            // A first word of 0 only reads the two settings back; any other value stores both
            // before they are reported.
            if (w[1] != 0) {
                config_[201] = w[1];
                config_[202] = w[2];
                if (w[3]) ++saves_[0];
            }
            *values = {55, configRegister(201), configRegister(202), 0, 0};
            break;
        case 56:
            config_[w[1]] = w[2];
            break;
        case 57:
            (*values)[1] = configRegister(w[1]);
            break;
        case 58:
            ++saves_[w[1] ? 1 : 0];
            break;
        case 59:
            ++restores_[w[1] ? 1 : 0];
            break;
        case kOldStopWord:
            break;
        case kOldImageWord: {
            // No reply: the picture itself, framed by the mark (left off at the end on request).
            std::vector<uint8_t> stream(faults_.oldStreamLead.begin(), faults_.oldStreamLead.end());
            stream.insert(stream.end(), kOldMark, kOldMark + 10);
            const std::vector<uint8_t> bytes = picture(w);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            // A cut of zero or more blocks, which stops an XMODEM picture early, here leaves out
            // the closing mark instead.
            if (faults_.cutAfterBlocks < 0) stream.insert(stream.end(), kOldMark, kOldMark + 10);
            after->push_back(bytesAt(std::move(stream), 0.001, baud_));
            return false;
        }
        case 92: {
            sending_ = picture(w);
            (*values)[1] = faults_.imageSize >= 0 ? faults_.imageSize : static_cast<int>(sending_.size());
            // With this fault, or an announced size of zero or less, the reply still goes out but
            // no session opens, so the host's transfer bytes are ignored.
            if (faults_.silentAfterImageRequest || (*values)[1] <= 0) break;
            session_ = Session::Sending;
            // Block 0 means that nothing has been sent yet; the first data block waits for the
            // host's 'C' or NAK.
            block_ = 0;
            eotSent_ = false;
            // The speed must be saved before it changes, since endSession restores this value.
            speedBefore_ = baud_;
            if (w[7] & 1) baud_ = 460800;
            break;
        }
        case 80:
            session_ = Session::Receiving;
            received_.clear();
            inbox_.clear();
            expectedBlock_ = 1;
            speedBefore_ = baud_;
            if (w[1] & 1) baud_ = 230400;
            // The frame takes the speed already switched to, and the delay gives the host time to
            // follow before the first 'C' invites its blocks.
            after->push_back(bytesAt({'C'}, kFirstRequestDelay, baud_));
            break;
        case 81:
            if (faults_.newBuild > 0) regs_[1] = static_cast<uint8_t>(faults_.newBuild);
            break;
        case kAcquireWord:
        case kTrackWord:
        case kOldTrackWord:
        case kOldAcquireWord:
        case kOldAreaAcquireWord:
            return startMeasurement(values);
        default:
            (*values)[0] = 1;  // an operation this camera does not know
            break;
    }
    return true;
}

int SimCamera::takeSilenceAfter() {
    const int n = silenceAfter_;
    silenceAfter_ = -1;
    return n;
}

void SimCamera::queueMeasurement(std::vector<CameraReplyValues> replies) {
    measurements_.push_back(std::move(replies));
}

void SimCamera::setWorkingTime(double seconds, double every, int status) {
    workingSeconds_ = seconds;
    workingEvery_ = every > 0 ? every : 0.05;
    workingStatus_ = status;
}

std::vector<CameraTimedReply> SimCamera::takeMeasurementFollowUps() {
    std::vector<CameraTimedReply> out;
    out.swap(measurementFollowUps_);
    return out;
}

// Puts the first reply in values and the rest in measurementFollowUps_, each with its delay after
// the reply before it.
bool SimCamera::startMeasurement(std::array<int, 5>* values) {
    std::vector<CameraReplyValues> script;
    if (!measurements_.empty()) {
        script = measurements_.front();
        // The last script stays in the queue and repeats: with two queued, the first serves one
        // measurement and the second all later ones until another is added.
        if (measurements_.size() > 1) measurements_.pop_front();
    }
    // Follow-ups of an earlier measurement that were not collected are dropped when a new one
    // starts.
    measurementFollowUps_.clear();
    if (workingSeconds_ > 0) {
        // Working: the status repeats until the time is up, then the script (or status 0).
        *values = {workingStatus_, 0, 0, 0, 0};
        double at = 0;
        // Working for 1.0 s with a status every 0.4 s gives follow-ups at 0.4 and 0.8; the
        // script's first reply then comes 0.2 s later, at 1.0.
        while (at + workingEvery_ < workingSeconds_) {
            at += workingEvery_;
            measurementFollowUps_.push_back({workingEvery_, {workingStatus_, 0, 0, 0, 0}});
        }
        if (script.empty()) script.push_back({0, 0, 0, 0, 0});
        double gap = workingSeconds_ - at;
        for (const CameraReplyValues& v : script) {
            measurementFollowUps_.push_back({gap, v});
            gap = kScriptReplyGap;
        }
        return true;
    }
    if (script.empty()) return true;  // status 0, nothing seen
    *values = script.front();
    for (size_t i = 1; i < script.size(); ++i) measurementFollowUps_.push_back({kScriptReplyGap, script[i]});
    return true;
}

// Shared by both directions. Unparsed input is dropped so that it can't leak into the next
// session, while the received file stays in received_.
void SimCamera::endSession() {
    session_ = Session::None;
    baud_ = speedBefore_;
    inbox_.clear();
}

// Sends the block that block_ names, counting from 1, so calling it again without moving block_ is
// a resend.
void SimCamera::sendBlock(double, std::vector<OutgoingFrame>* out, bool corrupt) {
    const size_t offset = static_cast<size_t>(block_ - 1) * kBlock;
    std::vector<uint8_t> data(kBlock, 0);
    if (offset < sending_.size()) {
        const size_t n = std::min(kBlock, sending_.size() - offset);
        std::copy_n(sending_.begin() + static_cast<long>(offset), n, data.begin());
        // The end mark follows the last picture byte and zeros fill the rest: for 2500 bytes,
        // block 3 holds 452 bytes and the mark at index 452. A picture that ends on a block
        // boundary gets no mark.
        if (n < kBlock) data[n] = 0x1A;
    } else {
        data[0] = 0x1A;
    }
    // The block number is one byte and wraps, so block 256 goes out as 0 with complement 255.
    std::vector<uint8_t> frame{STX, static_cast<uint8_t>(block_),
                               static_cast<uint8_t>(255 - (block_ & 0xFF))};
    frame.insert(frame.end(), data.begin(), data.end());
    if (crcMode_) {
        uint16_t crc = xmodemCrc16(data.data(), static_cast<int>(kBlock));
        // Only the check value is spoiled, never the data, so the host sees a bad block while the
        // content stays right for the resend.
        if (corrupt) crc ^= 0x0101;
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    } else {
        unsigned sum = 0;
        for (uint8_t v : data) sum += v;
        frame.push_back(static_cast<uint8_t>((sum ^ (corrupt ? 1u : 0u)) & 0xFF));
    }
    ++blocksSent_;
    out->push_back(bytesAt(std::move(frame), 0, baud_));
}

void SimCamera::rawHostBytes(const uint8_t* data, size_t n, double now, std::vector<OutgoingFrame>* out) {
    if (session_ == Session::Sending) {
        // A picture of whole blocks needs no block of fill after them.
        const int lastBlock = static_cast<int>((sending_.size() + kBlock - 1) / kBlock);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = data[i];
            if (b == CAN) {
                endSession();
                return;
            }
            if (eotSent_) {
                if (b == ACK) endSession();
                if (b == NAK) out->push_back(bytesAt({EOT}, 0, baud_));
                if (session_ == Session::None) return;
                continue;
            }
            bool next = false, again = false;
            // The host's first byte picks the check: 'C' asks for a CRC, NAK for a one-byte sum.
            // An ACK before the first block is ignored.
            if (block_ == 0 && (b == 'C' || b == NAK)) {
                crcMode_ = b == 'C';
                if (faults_.cancel) {
                    faults_.cancel = false;
                    out->push_back(bytesAt({CAN, CAN}, 0, baud_));
                    endSession();
                    return;
                }
                next = true;
            } else if (block_ > 0 && b == ACK) {
                next = true;
            } else if (block_ > 0 && b == NAK) {
                again = true;
            }
            if (next) {
                // Goes silent without closing the session: with a cut of 2, blocks 1 and 2 are
                // sent and the ACK of block 2 gets no answer. A NAK still brings a resend.
                if (faults_.cutAfterBlocks >= 0 && block_ >= faults_.cutAfterBlocks) continue;
                if (block_ == lastBlock) {
                    eotSent_ = true;
                    out->push_back(bytesAt({EOT}, 0, baud_));
                    // The camera is done once its EOT is out: the host's last ACK may come after
                    // the host has already gone back to its own speed, where the camera would
                    // never hear it, and its next request must not be taken as transfer bytes.
                    endSession();
                    return;
                }
                ++block_;
                const bool corrupt = faults_.badBlock == block_;
                // Cleared at once, so a block is spoiled only on its first sending.
                if (corrupt) faults_.badBlock = 0;
                sendBlock(now, out, corrupt);
            } else if (again) {
                sendBlock(now, out, false);
            }
        }
        return;
    }
    if (session_ != Session::Receiving) return;
    // Blocks may arrive in pieces, so bytes collect here and the loop takes off one whole block at
    // a time.
    inbox_.insert(inbox_.end(), data, data + n);
    while (!inbox_.empty()) {
        const uint8_t start = inbox_[0];
        if (start == EOT) {
            out->push_back(bytesAt({ACK}, 0, baud_));
            // The padding of the last block is not the file's.
            size_t end = received_.size();
            while (end > 0 && received_[end - 1] == 0) --end;
            // Zeros are cut only when an end mark stands before them, so a file without the mark
            // keeps its trailing zeros, as do zeros that lie before the mark.
            if (end > 0 && received_[end - 1] == 0x1A) received_.resize(end - 1);
            endSession();
            return;
        }
        if (start == CAN) {
            endSession();
            return;
        }
        // Bytes that can't start a block are skipped one by one until the stream makes sense
        // again.
        if (start != STX && start != SOH) {
            inbox_.erase(inbox_.begin());
            continue;
        }
        const size_t size = start == STX ? kBlock : 128;
        // A full frame is start, number, complement, data and two CRC bytes: 1029 bytes for STX,
        // 133 for SOH. A shorter one waits for more input.
        if (inbox_.size() < 3 + size + 2) return;
        const uint8_t number = inbox_[1];
        const uint16_t crc = static_cast<uint16_t>((inbox_[3 + size] << 8) | inbox_[4 + size]);
        const bool good = inbox_[2] == static_cast<uint8_t>(255 - number) &&
                          crc == xmodemCrc16(inbox_.data() + 3, static_cast<int>(size));
        uint8_t answer = NAK;
        // A sound block is answered with NAK and not stored, and expectedBlock_ stays put, so the
        // host's resend is taken as the same block.
        if (good && faults_.refuseHostBlocks > 0) {
            --faults_.refuseHostBlocks;
        } else if (good && number == static_cast<uint8_t>(expectedBlock_)) {
            received_.insert(received_.end(), inbox_.begin() + 3,
                             inbox_.begin() + 3 + static_cast<long>(size));
            ++expectedBlock_;
            answer = ACK;
        } else if (good && number == static_cast<uint8_t>(expectedBlock_ - 1)) {
            answer = ACK;
        }
        inbox_.erase(inbox_.begin(), inbox_.begin() + 3 + static_cast<long>(size) + 2);
        out->push_back(bytesAt({answer}, 0, baud_));
    }
}

}  // namespace sim
