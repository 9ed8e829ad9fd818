// One thread reads a port while another writes to it; failures land from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "platform/clock.h"
#include "tests/support/envguard.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

// Uses the serial layer from several threads at once. One test streams data both ways over a
// pseudo-terminal, with a thread receiving while the main thread sends. The other lets four
// threads fail at the same time while a fifth keeps fetching the last error text. Both compare
// whole contents, so a lost, mixed or half-written piece shows.
class SerutilThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        serutilResetForTests();
        osutilResetForTests();
        ports.addPort(1, device.slavePath());
    }
    void TearDown() override { serutilResetForTests(); }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::ComDir ports;
    tbtest::PtyPair device;
};

TEST_F(SerutilThreads, AReceiveThreadReadsWhileAnotherThreadSends) {
    ASSERT_EQ(serutilOpen(0, 115200, 0), 1) << serutilLastError();
    constexpr size_t kIn = 200000;
    std::string incoming;
    // The pattern repeats after 23 letters, which does not divide the 512-byte read buffer. Losing
    // one full buffer shifts it by 6 letters and cannot go unseen.
    for (size_t i = 0; i < kIn; ++i) incoming += static_cast<char>('A' + i % 23);
    std::string received;
    std::thread receiver([&] {
        char buf[512];
        double deadline = platform::monotonicSeconds() + 20.0;
        // Only this thread touches the received string until the join. The deadline keeps a lost
        // byte from hanging the test.
        while (received.size() < kIn && platform::monotonicSeconds() < deadline) {
            int got = 0;
            ASSERT_EQ(serutilRead(0, buf, sizeof buf, &got), 1);
            received.append(buf, static_cast<size_t>(got));
            if (got == 0) platform::sleepSeconds(0.0002);
        }
    });
    std::thread device_side([&] { EXPECT_TRUE(device.write(incoming, 20.0)); });
    std::string sent;
    for (int i = 0; i < 2000; ++i) {
        std::string cmd = "cmd" + std::to_string(i) + ";";
        // Sent without waiting, since nobody reads the device side until the loop is done. The
        // 2000 commands add up to 14890 bytes that must be held until then.
        ASSERT_EQ(serutilSendBuffer(0, cmd.data(), static_cast<int>(cmd.size()), 0), 1) << serutilLastError();
        sent += cmd;
    }
    std::string echoed = device.readExactly(sent.size(), 20.0);
    device_side.join();
    receiver.join();
    EXPECT_TRUE(received == incoming) << "received " << received.size() << " of " << kIn;
    EXPECT_TRUE(echoed == sent) << "sent " << echoed.size() << " of " << sent.size();
}

TEST_F(SerutilThreads, TheLastErrorIsAlwaysOneWholeText) {
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    ASSERT_EQ(serutilOpen(0, 115200, 0), 1);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Ports 10 to 13 are never opened, so each flush fails and writes a text for COM11 to
            // COM14.
            for (int i = 0; i < 500; ++i) serutilRxFlush(10 + t);  // "serutilRxFlush: COM1x is not open"
        });
    std::thread reader([&] {
        while (!stop) {
            std::string text = serutilLastError();
            // An empty text is allowed, as the reader may look before the first failure. Otherwise
            // the length must be 34: 16 up to the space, 5 for the COM name, 12 for " is not open"
            // and the newline.
            if (!text.empty() && (text.rfind("serutilRxFlush: COM1", 0) != 0 || text.size() != 34)) ++torn;
        }
    });
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
