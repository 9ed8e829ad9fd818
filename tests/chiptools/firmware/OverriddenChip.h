#pragma once
// The simulated chip with some bootloader requests answered otherwise: a request whose op has
// an override gets that reply (empty: none) and never reaches the chip; everything else does.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devlib/vsdp/vsdpframes.h"
#include "sim/pty/ptyhost.h"
#include "sim/strixel/strixelchip.h"
#include "tests/support/chipports.h"

namespace fwtest {

class OverriddenChip : public sim::SerialPeer {
  public:
    using Replies = std::map<uint8_t, std::vector<uint8_t>>;  // bootloader op -> reply

    explicit OverriddenChip(Replies replies) : replies_(std::move(replies)) {}

    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override {
        std::lock_guard<std::mutex> lock(m_);
        pending_.insert(pending_.end(), data, data + n);
        while (pending_.size() >= 2) {
            const int length = vsdpRequestLength(pending_.data(), static_cast<int>(pending_.size()));
            if (length < 0) {
                pending_.erase(pending_.begin());
                continue;
            }
            if (length == 0 || pending_.size() < static_cast<size_t>(length)) break;
            std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + length);
            pending_.erase(pending_.begin(), pending_.begin() + length);
            const int op = BootOp(frame);
            auto overridden = op >= 0 ? replies_.find(static_cast<uint8_t>(op)) : replies_.end();
            if (overridden == replies_.end()) {
                chip_.hostBytes(frame.data(), frame.size(), now, hostBaud);
            } else {
                ++overriddenCount_[overridden->first];
                out_.insert(out_.end(), overridden->second.begin(), overridden->second.end());
            }
        }
    }
    void hostOpened(double now) override {
        std::lock_guard<std::mutex> lock(m_);
        pending_.clear();
        chip_.hostOpened(now);
    }
    void hostClosed(double now) override {
        std::lock_guard<std::mutex> lock(m_);
        pending_.clear();
        out_.clear();
        chip_.hostClosed(now);
    }
    void advance(double now, std::vector<uint8_t>& out) override {
        std::lock_guard<std::mutex> lock(m_);
        chip_.advance(now, out);
        out.insert(out.end(), out_.begin(), out_.end());
        out_.clear();
    }
    double nextEventTime(double now) override {
        std::lock_guard<std::mutex> lock(m_);
        return out_.empty() ? chip_.nextEventTime(now) : now;
    }

    sim::StrixelChip& chip() { return chip_; }
    // How many requests of op were answered by the override.
    int overridden(uint8_t op) const {
        std::lock_guard<std::mutex> lock(m_);
        auto it = overriddenCount_.find(op);
        return it == overriddenCount_.end() ? 0 : it->second;
    }

  private:
    // The entry request is told by its length; the other bootloader requests carry their op in
    // byte 3. -1 for any other request.
    static int BootOp(const std::vector<uint8_t>& f) {
        if (f[1] != VSDP_BOOT_ECHO) return -1;
        if (f.size() == VSDP_LEN_BOOT_SET_UPGRADE_MODE) return VSDP_BOOT_SET_UPGRADE_MODE;
        return f.size() > 3 ? f[3] : -1;
    }

    mutable std::mutex m_;
    sim::StrixelChip chip_;
    Replies replies_;
    std::vector<uint8_t> pending_, out_;
    std::map<uint8_t, int> overriddenCount_;
};

// An overridden chip on its own pseudo-terminal, named COM comNumber in ports.
class PtyOverriddenChip {
  public:
    PtyOverriddenChip(tbtest::ChipPorts& ports, int comNumber, OverriddenChip::Replies replies)
        : peer_(std::move(replies)), pty_(peer_) {
        ports.addPort(comNumber, pty_.path());
    }
    OverriddenChip& peer() { return peer_; }

  private:
    OverriddenChip peer_;
    sim::PtyHost pty_;
};

// A bootloader reply with another status than any request expects.
inline std::vector<uint8_t> UnexpectedBootReply() {
    return vsdpBootReply(0x7F).vector();
}

}  // namespace fwtest
