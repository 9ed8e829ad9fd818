// The acknowledgement reader on a pseudo-terminal whose far end the test plays.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "chiptools/common/CheckAck.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "tests/support/chipports.h"

namespace {

// Runs CheckAck on the calling thread while the test writes the far end of a pseudo-terminal. The
// results told apart are 1 for the expected byte, -2 for another byte and -1 when nothing came
// within the limit.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

class CheckAckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // CheckAck is given no port, so the global must name the one opened here. Port numbers
        // count from 0: port 4 is the line added as 5.
        g_sxPort = 4;
        ASSERT_EQ(serutilOpen(4, 115200, 0), 1);
    }
    tbtest::ChipPorts ports;
    tbtest::PtyPair& pty = ports.addLine(5);
};

TEST_F(CheckAckTest, ExpectedWrongAndMissingAcknowledgements) {
    const uint8_t ack = 0x32;
    ASSERT_TRUE(pty.write("\x32"));
    EXPECT_EQ(CheckAck(&ack, 1, 1000), 1);
    ASSERT_TRUE(pty.write("\x02"));
    EXPECT_EQ(CheckAck(&ack, 1, 1000), -2);
    // Getting -1 here also shows that the call before took the wrong byte out of the input; left
    // there, it would give -2 again.
    EXPECT_EQ(CheckAck(&ack, 1, 50), -1);
    EXPECT_EQ(CheckAck(&ack, 1, 0), -1);
}

TEST_F(CheckAckTest, TakesAnAcknowledgementThatComesDuringTheWait) {
    const uint8_t ack = 0x02;
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.write("\x02");
    });
    // Must not be an ASSERT: returning early would destroy a joinable thread, which ends the whole
    // program.
    EXPECT_EQ(CheckAck(&ack, 1, 1000), 1);
    late.join();
}

TEST_F(CheckAckTest, WaitsTheFullLimitWithoutSpinning) {
    const uint8_t ack = 0x02;
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = threadCpuSeconds();
    EXPECT_EQ(CheckAck(&ack, 1, 1000), -1);
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 1.0);
    // Sleeping between empty reads costs a small part of a core, even under a sanitizer.
    EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s over " << wall << " s";
}

}  // namespace
