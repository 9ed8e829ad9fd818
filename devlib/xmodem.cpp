#include "devlib/xmodem.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "devlib/xmodem_line.h"
#include "platform/clock.h"

using namespace xmodem;

namespace {

std::atomic<int> g_port{-1};
std::atomic<int> g_progress{0};

constexpr int kLongBlock = 1024;
constexpr int kShortBlock = 128;
constexpr int kRepeatBudget = 25;
constexpr int kMaxRejects = 10;
constexpr int kStartTries = 8;
// Data past the buffer is acknowledged and dropped up to this much (a sender's padding and
// a few spare blocks); a sender that goes on beyond it is stopped.
constexpr long long kOverrunMargin = 64 * 1024;

struct CrcTable {
    uint16_t entry[256];
    constexpr CrcTable() : entry() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            }
            entry[i] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

uint8_t byteSum(const uint8_t* data, int length) {
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum += data[i];
    return static_cast<uint8_t>(sum);
}

void setProgress(long long done, long long total) {
    if (total > 0) g_progress = static_cast<int>(std::min<long long>(done * 100 / total, 99));
}

// A second CAN within a second of the first: the peer cancels.
bool cancelConfirmed(int port, const std::atomic<int>* abandon = nullptr) {
    return waitByte(port, 1000, abandon) == CAN;
}

enum class Start { Block128, Block1024, End, Cancelled, None };

// Receiver state of one transfer.
struct Receiver {
    int port;
    uint8_t* buffer;
    int size;
    int expectedLength;
    const std::atomic<int>* abandonRequest;
    bool crcMode = true;
    uint8_t expected = 1;
    int stored = 0;
    long long dropped = 0;
    int budget = kRepeatBudget;
    int rejects = 0;
    // The sender's last byte, or the last of ours it may be answering: an abandoned transfer's
    // quiet counts from there, not from the start of each wait.
    double lastHeard = platform::monotonicSeconds();

    bool abandoned() const { return abandonRequest && *abandonRequest; }
    int wait(int milliseconds) {
        const int b = waitByte(port, milliseconds, abandonRequest, lastHeard);
        if (b >= 0) lastHeard = platform::monotonicSeconds();
        return b;
    }
    // A byte the sender answers: a request, an acknowledgement or a refusal.
    void tell(uint8_t byte) {
        sendByte(port, byte);
        lastHeard = platform::monotonicSeconds();
    }

    Start classify(int byte) const {
        if (byte == SOH) return Start::Block128;
        if (byte == STX) return Start::Block1024;
        if (byte == EOT) return Start::End;
        if (byte == CAN && cancelConfirmed(port, abandonRequest)) return Start::Cancelled;
        return Start::None;
    }

    // Waits for the start of a block or the end, up to kStartTries times a second, sending the
    // request byte before each wait until the first block (CRC mode first, then checksum mode,
    // twice as many tries). An abandoned transfer asks for nothing (a sender waiting for a request
    // is silent) and tries no more once a wait has found the sender silent.
    Start awaitStart(bool started) {
        Start start = Start::None;
        const int tries = started ? kStartTries : 2 * kStartTries;
        for (int attempt = 0; attempt < tries && start == Start::None; ++attempt) {
            if (!started) {
                if (abandoned()) break;
                const uint8_t request = attempt < kStartTries ? CRC_REQUEST : NAK;
                tell(request);
                crcMode = request == CRC_REQUEST;
            }
            start = classify(wait(1000));
            if (start == Start::None && abandoned()) break;
        }
        return start;
    }

    // Reads the rest of a block after its start byte; 1 accepted and stored, 0 rejected,
    // XMODEM_TOO_MANY when the transfer must stop, XMODEM_ABANDONED when the block could not be
    // taken while the transfer was abandoned.
    int takeBlock(int blockSize) {
        uint8_t raw[2 + kLongBlock + 2];
        const int rest = 2 + blockSize + (crcMode ? 2 : 1);
        for (int i = 0; i < rest; ++i) {
            int b = wait(1000);
            if (b < 0) return reject();
            raw[i] = static_cast<uint8_t>(b);
        }
        const uint8_t number = raw[0];
        const uint8_t* data = raw + 2;
        bool sound = static_cast<uint8_t>(255 - number) == raw[1] &&
                     (number == expected || number == static_cast<uint8_t>(expected - 1));
        if (sound && crcMode) {
            sound = xmodemCrc16(data, blockSize) == ((raw[2 + blockSize] << 8) | raw[3 + blockSize]);
        } else if (sound) {
            sound = byteSum(data, blockSize) == raw[2 + blockSize];
        }
        if (!sound) return reject();
        rejects = 0;
        if (number == expected) {
            int take = std::max(std::min(blockSize, size - stored), 0);
            if (take > 0) std::memcpy(buffer + stored, data, static_cast<size_t>(take));
            stored += take;
            dropped += blockSize - take;
            if (dropped > kOverrunMargin) return abandon(XMODEM_OVERRUN);
            ++expected;
            budget = kRepeatBudget;
            setProgress(stored, expectedLength);
        } else {
            // The sender missed our acknowledgement and sent the last block again.
            if (budget <= 1) return abandon(XMODEM_TOO_MANY);
            --budget;
        }
        tell(ACK);
        return 1;
    }

    // A block not taken is asked for again, unless the transfer is abandoned (abandoned during
    // the flush too): an abandoned transfer asks for nothing, and a sender waiting for an
    // answer is silent.
    int reject() {
        flush(port);
        if (abandoned()) {
            cancel(port);
            return XMODEM_ABANDONED;
        }
        if (++rejects >= kMaxRejects) return abandon(XMODEM_TOO_MANY);
        tell(NAK);
        return 0;
    }

    int abandon(int result) {
        flush(port);
        cancel(port);
        return result;
    }

    int finish(int result) {
        flush(port);
        sendByte(port, ACK);
        if (result >= 0) g_progress = 100;
        return result;
    }
};

}  // namespace

uint16_t xmodemCrc16(const uint8_t* data, int length) {
    uint16_t crc = 0;
    for (int i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable.entry[(crc >> 8) ^ data[i]]);
    return crc;
}

int xmodemProgress() {
    return g_progress;
}

int xmodemReceive(int port, uint8_t* buffer, int size, int expectedLength, const std::atomic<int>* abandon) {
    g_port = port;
    g_progress = 0;
    Receiver rx{port, buffer, std::max(size, 0), expectedLength, abandon};
    bool started = false;
    while (true) {
        switch (rx.awaitStart(started)) {
            case Start::End:
                return rx.finish(rx.stored);
            case Start::Cancelled:
                return rx.finish(XMODEM_CANCELLED);
            case Start::None:
                return rx.abandon(rx.abandoned() ? XMODEM_ABANDONED : XMODEM_NO_START);
            case Start::Block128:
                started = true;
                if (const int r = rx.takeBlock(kShortBlock); r < 0) return r;
                break;
            case Start::Block1024:
                started = true;
                if (const int r = rx.takeBlock(kLongBlock); r < 0) return r;
                break;
        }
    }
}

namespace {

// Waits for the receiver's request: 'C' for CRC mode, NAK for checksum mode.
int waitRequest(int port, bool* crcMode) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        int b = waitByte(port, 500);
        if (b == CRC_REQUEST || b == NAK) {
            *crcMode = b == CRC_REQUEST;
            return 1;
        }
        if (b == CAN && cancelConfirmed(port)) {
            sendByte(port, ACK);
            flush(port);
            return XMODEM_CANCELLED;
        }
    }
    cancel(port);
    flush(port);
    return XMODEM_NO_START;
}

}  // namespace

int xmodemSend(int port, const uint8_t* data, int length) {
    g_port = port;
    g_progress = 0;
    length = std::max(length, 0);
    bool crcMode = true;
    int r = waitRequest(port, &crcMode);
    if (r != 1) return r;

    uint8_t block[3 + kLongBlock + 2];
    int offset = 0, sent = 0;
    uint8_t number = 1;
    bool last = false;
    while (!last) {
        int chunk = std::min(kLongBlock, length - offset);
        last = chunk < kLongBlock;  // a short block, or the extra block after an exact fit
        block[0] = STX;
        block[1] = number;
        block[2] = static_cast<uint8_t>(255 - number);
        uint8_t* payload = block + 3;
        if (chunk > 0) std::memcpy(payload, data + offset, static_cast<size_t>(chunk));
        if (chunk < kLongBlock) {
            payload[chunk] = FILL;
            std::memset(payload + chunk + 1, 0, static_cast<size_t>(kLongBlock - chunk - 1));
        }
        int blockLength = 3 + kLongBlock;
        if (crcMode) {
            uint16_t crc = xmodemCrc16(payload, kLongBlock);
            block[blockLength++] = static_cast<uint8_t>(crc >> 8);
            block[blockLength++] = static_cast<uint8_t>(crc);
        } else {
            block[blockLength++] = byteSum(payload, kLongBlock);
        }
        setProgress(sent, length);

        bool acknowledged = false;
        for (int attempt = 0; attempt < kRepeatBudget && !acknowledged; ++attempt) {
            send(port, block, blockLength);
            int answer = waitByte(port, 1000);
            if (answer == ACK) {
                acknowledged = true;
            } else if (answer == CAN && cancelConfirmed(port)) {
                sendByte(port, ACK);
                flush(port);
                return XMODEM_CANCELLED;
            }
        }
        if (!acknowledged) {
            cancel(port);
            flush(port);
            return XMODEM_REFUSED;
        }
        sent += kLongBlock;
        offset += chunk;
        ++number;
    }

    bool ended = false;
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        sendByte(port, EOT);
        ended = waitByte(port, 2000) == ACK;
    }
    flush(port);
    g_progress = 100;
    return ended ? sent : XMODEM_NO_END_ACK;
}
