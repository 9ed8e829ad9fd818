// XMODEM in both roles against a scripted peer over a pseudo-terminal.
#include "devlib/xmodem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "devlib/serutil.h"
#include "tests/devlib/xmodem_peer.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

using namespace xmodemtest;

// Each transfer runs on a second thread while the test thread plays the other end of the line
// through a scripted peer on a pseudo-terminal. SetUp gives the slave end a COM number and opens
// it; the peer talks through the same PtyPair. A test starts a transfer, trades blocks and control
// bytes with it, and compares the returned byte count or error code and what is left on the line.
// Retry counts are checked exactly, so a changed limit in the protocol code fails here. The
// serutil calls number ports from 0 and addPort from 1, hence 2 here and 3 in SetUp.
constexpr int kPort = 2;  // COM3

class Xmodem : public ::testing::Test {
  protected:
    // The port is added before serutilOpen, which has to find the slave end behind COM3. If the
    // open fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        serutilResetForTests();
        ports.addPort(3, line.slavePath());
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
    }
    void TearDown() override { serutilResetForTests(); }

    // The thread writes straight into the caller's buffer, so the vector must outlive the future
    // and must not be resized meanwhile. Tests declare the buffer before the result: when an
    // ASSERT leaves early, the future is destroyed first, and its destructor waits for the
    // transfer to end.
    std::future<int> receive(std::vector<uint8_t>& buffer, int expected) {
        return std::async(std::launch::async, [&buffer, expected] {
            return xmodemReceive(kPort, buffer.data(), static_cast<int>(buffer.size()), expected);
        });
    }
    // A receive that the test may abandon (by setting abandon) while it runs.
    std::future<int> abandonableReceive(std::vector<uint8_t>& buffer) {
        return std::async(std::launch::async, [this, &buffer] {
            return xmodemReceive(kPort, buffer.data(), static_cast<int>(buffer.size()), 0, &abandon);
        });
    }
    // The data is held by reference here too, so a temporary must not be passed; it has to live
    // until the future is done.
    std::future<int> sendData(const std::vector<uint8_t>& data) {
        return std::async(std::launch::async,
                          [&data] { return xmodemSend(kPort, data.data(), static_cast<int>(data.size())); });
    }

    // The order of these members matters: cwd is built from work and peer from line, so work and
    // line have to be declared before them.
    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::ComDir ports;
    tbtest::PtyPair line;
    Peer peer{line};
    std::atomic<bool> stopNoise{false};
    // Atomic because the test thread sets it while the receiving thread reads it.
    std::atomic<int> abandon{0};
};

// Tests pass different seeds where they must tell from the stored bytes which block they came
// from.
Block block(int number, size_t size, unsigned seed = 1) {
    Block b;
    b.number = number;
    b.data = pattern(size, seed);
    return b;
}

// The 3000000-byte row takes 2930 blocks, so the one-byte block number wraps from 255 to 0 eleven
// times on the way.
TEST_F(Xmodem, ReceivesEveryLengthInBothBlockSizes) {
    struct Case {
        size_t length, blockSize;
    } cases[] = {{0, 1024}, {1, 128}, {1023, 1024}, {1024, 1024}, {1500, 128}, {2048, 1024}, {3000000, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> data = pattern(c.length);
        // Rounds up to whole blocks: 1500 bytes in blocks of 128 give (1500 + 127) / 128 = 12
        // blocks, or 1536 bytes. A length of 0 stays 0.
        size_t padded = (c.length + c.blockSize - 1) / c.blockSize * c.blockSize;
        // Ten bytes of 0xEE lie behind the padded length, so a write just past the last block
        // shows up in the check of buffer[padded].
        std::vector<uint8_t> buffer(padded + 10, 0xEE);
        auto result = receive(buffer, static_cast<int>(c.length));
        EXPECT_TRUE(peer.sendAll(data, c.blockSize));
        EXPECT_EQ(result.get(), static_cast<int>(padded));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<long>(c.length),
                                buffer.begin() + static_cast<long>(padded),
                                [](uint8_t b) { return b == 0x1A; }));
        EXPECT_EQ(buffer[padded], 0xEE);
        EXPECT_EQ(xmodemProgress(), 100);
        // Takes what is left off the line, so that the next row does not read it as an answer of
        // its own.
        line.readUntilQuiet(0.05, 1.0);
    }
}

TEST_F(Xmodem, SenderThatOnlyAnswersNakGetsChecksumMode) {
    std::vector<uint8_t> data = pattern(300);
    std::vector<uint8_t> buffer(512);
    auto result = receive(buffer, 300);
    // Eight CRC requests go unanswered before the receiver asks for checksum mode.
    int crcRequests = 0;
    // Ends at the first byte other than 'C', so the count holds only the requests made before the
    // change to checksum mode.
    for (int b; (b = peer.nextOf("C\x15")) == 'C';) ++crcRequests;
    EXPECT_EQ(crcRequests, 8);
    // 300 bytes fill two blocks and 44 bytes of the third. The rest of the third keeps its own
    // pattern, so the result is 384 but only the first 300 bytes are compared.
    for (int n = 1; n <= 3; ++n) {
        Block b = block(n, 128);
        b.crc = false;
        std::copy(data.begin() + (n - 1) * 128, data.begin() + std::min<long>(n * 128, 300), b.data.begin());
        peer.send(b);
        ASSERT_EQ(peer.next(), ACK);
    }
    peer.send(std::string(1, EOT));
    EXPECT_EQ(peer.next(), ACK);
    EXPECT_EQ(result.get(), 384);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
}

// A sender repeats a block when the ACK for it got lost, so the receiver has to acknowledge it
// again without storing it. Were it stored twice, block 2 would not start at offset 1024 and the
// result would be 3072.
TEST_F(Xmodem, RepeatedBlockIsAcknowledgedAndStoredOnce) {
    std::vector<uint8_t> buffer(4096);
    auto result = receive(buffer, 2048);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    peer.send(block(1, 1024, 1));
    ASSERT_EQ(peer.next(), ACK);
    peer.send(block(1, 1024, 1));
    ASSERT_EQ(peer.next(), ACK);
    peer.send(block(2, 1024, 2));
    ASSERT_EQ(peer.next(), ACK);
    peer.send(std::string(1, EOT));
    EXPECT_EQ(peer.next(), ACK);
    EXPECT_EQ(result.get(), 2048);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1024, buffer.begin() + 2048), pattern(1024, 2));
}

TEST_F(Xmodem, DamagedBlocksAreRefusedAndSentAgain) {
    struct Case {
        const char* name;
        Block bad;
    };
    Block badCrc = block(1, 128), badComplement = block(1, 128), dropped = block(1, 1024),
          wrongNumber = block(3, 128);
    badCrc.badCheck = true;
    badComplement.badComplement = true;
    // With one byte missing the receiver comes up a byte short of a 1024-byte block, where the
    // other rows send blocks of full length.
    dropped.dropByteAt = 500;
    Case cases[] = {{"bad CRC", badCrc},
                    {"bad complement", badComplement},
                    {"byte dropped mid-block", dropped},
                    {"block out of order", wrongNumber}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(2048, 0);
        auto result = receive(buffer, 128);
        ASSERT_EQ(peer.nextOf("C"), 'C');
        peer.send(c.bad);
        // Waits for either ACK or NAK, so a damaged block that is wrongly accepted fails at once.
        EXPECT_EQ(peer.nextOf("\x06\x15"), NAK);
        // The resent block has the refused one's size but seed 9, so the final comparison shows
        // that its bytes, and not the damaged ones, were kept. The result counts whole blocks:
        // 1024 for the dropped-byte row, although 128 was expected.
        Block good = block(1, c.bad.data.size(), 9);
        peer.send(good);
        EXPECT_EQ(peer.nextOf("\x06\x15"), ACK);
        peer.send(std::string(1, EOT));
        EXPECT_EQ(peer.next(), ACK);
        EXPECT_EQ(result.get(), static_cast<int>(good.data.size()));
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 128), pattern(128, 9));
    }
}

// The peer sends five blocks. The third covers bytes 2048 to 3071 and is cut at 3000, the fourth
// and fifth are dropped whole, and the result is the number of bytes stored.
TEST_F(Xmodem, DataBeyondTheBufferIsAcknowledgedAndDropped) {
    std::vector<uint8_t> data = pattern(5000);
    std::vector<uint8_t> buffer(3000);
    auto result = receive(buffer, 5000);
    EXPECT_TRUE(peer.sendAll(data, 1024));
    EXPECT_EQ(result.get(), 3000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin()));
}

TEST_F(Xmodem, ASenderThatGoesOnFarPastTheBufferIsStopped) {
    // 64 KiB past a 1 KiB buffer are taken and dropped; the block after them ends the receive.
    std::vector<uint8_t> buffer(1024);
    auto result = receive(buffer, 1024);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    // One block fills the buffer and 64 more of 1 KiB are the 64 KiB that may be dropped, so block
    // 66 is the first to be refused.
    const int accepted = 1 + 64;
    for (int n = 1; n <= accepted; ++n) {
        peer.send(block(n, 1024, static_cast<unsigned>(n)));
        ASSERT_EQ(peer.next(), ACK) << "block " << n;
    }
    peer.send(block(accepted + 1, 1024));
    EXPECT_EQ(result.get(), XMODEM_OVERRUN);
    EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
    EXPECT_EQ(buffer, pattern(1024, 1)) << "the buffer holds the first block";
}

// Two CANs in a row stand where the next block would start. The receiver acknowledges the cancel
// and returns the error code, even though one block was already stored.
TEST_F(Xmodem, ReceiveEndsWhenTheSenderCancels) {
    std::vector<uint8_t> buffer(2048);
    auto result = receive(buffer, 2048);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    peer.send(block(1, 1024));
    ASSERT_EQ(peer.next(), ACK);
    peer.send(std::string(2, CAN));
    EXPECT_EQ(result.get(), XMODEM_CANCELLED);
    EXPECT_EQ(peer.nextOf("\x06"), ACK);
}

TEST_F(Xmodem, ReceiveGivesUpOnTenRejectedBlocksInARow) {
    std::vector<uint8_t> buffer(2048);
    auto result = receive(buffer, 2048);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    Block bad = block(1, 128);
    bad.badCheck = true;
    // Nine refusals are answered with NAK. The tenth ends the receive, and the line then holds
    // three CANs and no further NAK.
    for (int i = 0; i < 9; ++i) {
        peer.send(bad);
        ASSERT_EQ(peer.nextOf("\x15"), NAK) << i;
    }
    peer.send(bad);
    EXPECT_EQ(result.get(), XMODEM_TOO_MANY);
    EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
}

TEST_F(Xmodem, ReceiveGivesUpOnTheTwentyFifthRepeat) {
    std::vector<uint8_t> buffer(2048);
    auto result = receive(buffer, 2048);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    peer.send(block(1, 128));
    ASSERT_EQ(peer.next(), ACK);
    // The first copy of block 1 is not a repeat, so these 24 are repeats 1 to 24, each still
    // acknowledged; the one after the loop is the 25th.
    for (int i = 0; i < 24; ++i) {
        peer.send(block(1, 128));
        ASSERT_EQ(peer.next(), ACK) << i;
    }
    peer.send(block(1, 128));
    EXPECT_EQ(result.get(), XMODEM_TOO_MANY);
    EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
}

TEST_F(Xmodem, FlushEndsAgainstAPeerThatKeepsSending) {
    std::vector<uint8_t> buffer(2048);
    auto result = receive(buffer, 2048);
    ASSERT_EQ(peer.nextOf("C"), 'C');
    Block bad = block(1, 128);
    bad.badCheck = true;
    peer.send(bad);
    // Noise for up to 15 s: the receiver's flush must give up and answer NAK while it goes on.
    // The noise is CAN bytes, so what of it still arrives after the NAK reads as the peer's
    // cancel, as the two CANs sent below do, however late the noise stops.
    auto noise = std::async(std::launch::async, [this] {
        std::string junk(64, CAN);
        for (int i = 0; i < 1500; ++i) {
            if (!line.write(junk, 1.0)) break;
            usleep(10000);
            if (stopNoise) break;
        }
    });
    // The wait of 14 s is shorter than the 1500 x 10 ms of noise, so an answer in time came while
    // the noise was still running.
    int answer = peer.nextOf("\x15", 14.0);
    stopNoise = true;
    // The noise thread has to be finished before the peer sends again, or two threads would write
    // to the line at once. The check of the answer comes after this, so the noise is stopped
    // whatever the answer was.
    noise.get();
    EXPECT_EQ(answer, NAK);
    line.readUntilQuiet(0.3, 5.0);
    peer.send(std::string(2, CAN));
    EXPECT_EQ(result.get(), XMODEM_CANCELLED);
}

TEST_F(Xmodem, ReceiveGivesUpWhenTheSenderNeverStarts) {
    std::vector<uint8_t> buffer(128);
    auto result = receive(buffer, 128);
    // The requests gather unread on the line until the receive ends and are then counted together:
    // eight for CRC, eight for checksum, and the three CANs last.
    EXPECT_EQ(result.get(), XMODEM_NO_START);
    std::string heard = line.readUntilQuiet(0.3, 5.0);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 'C'), 8);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), NAK), 8);
    EXPECT_EQ(heard.substr(heard.size() - 3), std::string(3, CAN));
}

TEST_F(Xmodem, AnAbandonedReceiveAsksForNothing) {
    // Each row plays the sender up to the abandonment and past it; the receiver then sends only
    // the cancel: no 'C' and no NAK, since a sender waiting for a request is silent. (Whether the
    // sender's bytes reach the receiver before or after it has given up, the outcome is the same.)
    Block damaged = block(2, 128, 2);
    damaged.badCheck = true;
    // An encoded 1024-byte block is 1029 bytes: 3 of header, the data and 2 of CRC. The first 503
    // are the header and 500 data bytes, so the block stops in the middle.
    const std::string halfBlock = encode(block(2, 1024, 2)).substr(0, 503);
    struct Case {
        const char* name;
        bool abandonedFirst;
        std::string afterFirstBlock;  // sent once the first block is taken and the receive abandoned
    };
    const Case cases[] = {
        {"abandoned before it starts", true, ""},
        {"a damaged block", false, encode(damaged)},
        {"the sender stops in a block", false, halfBlock},
        {"the sender says nothing more", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share the one flag, so it is set anew before each receive starts.
        abandon = c.abandonedFirst ? 1 : 0;
        std::vector<uint8_t> buffer(1024);
        auto result = abandonableReceive(buffer);
        if (!c.abandonedFirst) {
            ASSERT_EQ(peer.nextOf("C"), 'C');
            peer.send(block(1, 128, 1));
            ASSERT_EQ(peer.next(), ACK);
            // Set after the ACK, so the first block is surely taken, and before the row's bytes go
            // out, so they cannot be answered ahead of the abandonment.
            abandon = 1;
            peer.send(c.afterFirstBlock);
        }
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(result.get(), XMODEM_ABANDONED);
        EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
    }
}

// A 0x1A always follows the data and zeros fill the rest, so the count is length / 1024 + 1. 1023
// bytes leave room for the mark in one block; 1024 need a second block just for it.
TEST_F(Xmodem, SendsEveryLengthWithPaddingAndTheExtraBlock) {
    struct Case {
        size_t length;
        int blocks;
    } cases[] = {{0, 1}, {1, 1}, {1023, 1}, {1024, 2}, {1500, 2}, {2048, 3}, {3000000, 2930}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> data = pattern(c.length, 3);
        auto result = sendData(data);
        bool ok = false;
        std::vector<uint8_t> got = peer.receiveAll(true, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(result.get(), c.blocks * 1024);
        ASSERT_EQ(got.size(), static_cast<size_t>(c.blocks) * 1024);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
        EXPECT_EQ(got[c.length], 0x1A);
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(c.length) + 1, got.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(xmodemProgress(), 100);
        line.readUntilQuiet(0.05, 1.0);
    }
}

TEST_F(Xmodem, SendsWithChecksumWhenAskedByNak) {
    std::vector<uint8_t> data = pattern(1500, 5);
    auto result = sendData(data);
    bool ok = false;
    std::vector<uint8_t> got = peer.receiveAll(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(result.get(), 2048);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
}

TEST_F(Xmodem, RefusedBlockIsSentAgainAndGivenUpAfterTwentyFive) {
    std::vector<uint8_t> data = pattern(100);
    auto result = sendData(data);
    peer.send("C");
    // 1029 bytes are one whole block: 3 of header, 1024 of data and 2 of CRC.
    std::string first = line.readExactly(1029, 10.0);
    ASSERT_EQ(first.size(), 1029u);
    peer.send(std::string(1, NAK));
    EXPECT_EQ(line.readExactly(1029, 10.0), first);
    // With the NAK above these make 25. The first 23 here each bring the block again; the last
    // brings no block but the end of the transfer.
    for (int i = 0; i < 24; ++i) {
        peer.send(std::string(1, NAK));
        if (i < 23) {
            ASSERT_EQ(line.readExactly(1029, 10.0).size(), 1029u) << i;
        }
    }
    EXPECT_EQ(result.get(), XMODEM_REFUSED);
    EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
}

TEST_F(Xmodem, SendEndsWhenTheReceiverCancels) {
    std::vector<uint8_t> data = pattern(5000);
    auto result = sendData(data);
    peer.send("C");
    ASSERT_EQ(line.readExactly(1029, 10.0).size(), 1029u);
    peer.send(std::string(1, ACK));
    // The second block is read off the line before the cancel, so that a data byte of 0x06 is not
    // taken for the ACK that answers the two CANs.
    ASSERT_EQ(line.readExactly(1029, 10.0).size(), 1029u);
    peer.send(std::string(2, CAN));
    EXPECT_EQ(result.get(), XMODEM_CANCELLED);
    EXPECT_EQ(peer.nextOf("\x06"), ACK);
}

TEST_F(Xmodem, SendGivesUpWithoutARequest) {
    std::vector<uint8_t> data = pattern(10);
    auto result = sendData(data);
    EXPECT_EQ(result.get(), XMODEM_NO_START);
    EXPECT_EQ(line.readUntilQuiet(0.3, 5.0), std::string(3, CAN));
}

// The only block is acknowledged and just the EOT is not. The sender repeats it ten times and then
// returns an error, not the byte count.
TEST_F(Xmodem, SendReportsAnUnacknowledgedEnd) {
    std::vector<uint8_t> data = pattern(10);
    auto result = sendData(data);
    peer.send("C");
    ASSERT_EQ(line.readExactly(1029, 10.0).size(), 1029u);
    peer.send(std::string(1, ACK));
    int eots = 0;
    while (peer.next(5.0) == EOT) ++eots;  // never acknowledged
    EXPECT_EQ(eots, 10);
    EXPECT_EQ(result.get(), XMODEM_NO_END_ACK);
}

// The length of 9 leaves out the string's closing zero. 0x31C3 is the usual check value of this
// CRC, which starts from 0; a start of 0xFFFF would give another.
TEST(XmodemCrc, CheckValue) {
    const char* digits = "123456789";
    EXPECT_EQ(xmodemCrc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);
}

}  // namespace
