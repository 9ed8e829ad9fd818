// The far end of an XMODEM transfer, played on the master side of a pseudo-terminal: a scripted
// sender and receiver whose every step the test chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devlib/xmodem.h"
#include "tests/support/ptypair.h"

namespace xmodemtest {

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// One block on the wire; the faults a test may ask for.
struct Block {
    int number = 1;
    std::vector<uint8_t> data;
    bool crc = true;
    bool badComplement = false;
    bool badCheck = false;
    int dropByteAt = -1;  // a byte of the data that never goes out
};

inline std::string encode(const Block& b) {
    std::string out;
    out += b.data.size() == 128 ? SOH : STX;
    out += static_cast<char>(b.number & 0xFF);
    out += static_cast<char>(((255 - b.number) & 0xFF) ^ (b.badComplement ? 1 : 0));
    for (size_t i = 0; i < b.data.size(); ++i) {
        if (static_cast<int>(i) != b.dropByteAt) out += static_cast<char>(b.data[i]);
    }
    int size = static_cast<int>(b.data.size());
    if (b.crc) {
        uint16_t crc = xmodemCrc16(b.data.data(), size) ^ (b.badCheck ? 1 : 0);
        out += static_cast<char>(crc >> 8);
        out += static_cast<char>(crc & 0xFF);
    } else {
        unsigned sum = 0;
        for (uint8_t v : b.data) sum += v;
        out += static_cast<char>((sum ^ (b.badCheck ? 1u : 0u)) & 0xFF);
    }
    return out;
}

// Test data that differs from block to block.
inline std::vector<uint8_t> pattern(size_t n, unsigned seed = 7) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed + i / 977) & 0xFF);
    return v;
}

class Peer {
  public:
    explicit Peer(tbtest::PtyPair& line) : line_(line) {}

    // Next byte from the host, or -1 when none came in time.
    int next(double timeout = 10.0) {
        std::string b = line_.readExactly(1, timeout);
        return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
    }
    // Skips bytes until one of the wanted ones arrives; -1 on time-out.
    int nextOf(const std::string& wanted, double timeout = 20.0) {
        while (true) {
            int b = next(timeout);
            if (b < 0 || wanted.find(static_cast<char>(b)) != std::string::npos) return b;
        }
    }
    void send(const std::string& bytes) { line_.write(bytes, 10.0); }
    void send(const Block& b) { send(encode(b)); }

    // Plays a well-behaved sender of data in blocks of blockSize after the host's first request;
    // true when every block and the end were acknowledged.
    bool sendAll(const std::vector<uint8_t>& data, size_t blockSize, bool crc = true) {
        if (nextOf(crc ? "C" : "\x15") < 0) return false;
        int number = 1;
        for (size_t offset = 0; offset < data.size(); offset += blockSize, ++number) {
            Block b;
            b.number = number;
            b.crc = crc;
            b.data.assign(blockSize, 0x1A);
            std::copy(data.begin() + static_cast<long>(offset),
                      data.begin() + static_cast<long>(std::min(data.size(), offset + blockSize)),
                      b.data.begin());
            send(b);
            if (next() != ACK) return false;
        }
        send(std::string(1, EOT));
        return next() == ACK;
    }

    // Plays a well-behaved receiver in CRC (or checksum) mode; returns the data of every block.
    std::vector<uint8_t> receiveAll(bool crc, bool* ok) {
        std::vector<uint8_t> out;
        *ok = false;
        send(std::string(1, crc ? 'C' : NAK));
        for (int expected = 1;; ++expected) {
            int start = next();
            if (start == EOT) {
                send(std::string(1, ACK));
                *ok = true;
                return out;
            }
            if (start != STX) return out;
            std::string rest = line_.readExactly(2 + 1024 + (crc ? 2 : 1), 10.0);
            if (rest.size() != 2u + 1024 + (crc ? 2 : 1)) return out;
            auto* p = reinterpret_cast<const uint8_t*>(rest.data());
            if (p[0] != (expected & 0xFF) || p[1] != 255 - p[0]) return out;
            if (crc ? xmodemCrc16(p + 2, 1024) != (p[1026] << 8 | p[1027]) : false) return out;
            if (!crc) {
                unsigned sum = 0;
                for (int i = 0; i < 1024; ++i) sum += p[2 + i];
                if ((sum & 0xFF) != p[1026]) return out;
            }
            out.insert(out.end(), p + 2, p + 1026);
            send(std::string(1, ACK));
        }
    }

  private:
    tbtest::PtyPair& line_;
};

}  // namespace xmodemtest
