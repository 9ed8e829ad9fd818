// Connect Manually's pings against the simulated chip: the page reads each echo once, a fixed
// wait after its ping, so what these tests see hangs on the chip answering within that wait.
#include <gtest/gtest.h>

#include <chrono>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

const std::vector<uint8_t> kPing0 = {0xA5, 0x00, 0x5B};

// Pings the chip heard before the register read began (its first get-register command).
std::vector<sim::ReceivedFrame> pingsBeforeRead(sim::PtyStrixel& chip) {
    std::vector<sim::ReceivedFrame> pings;
    for (const auto& f : chip.chip().framesReceived()) {
        if (f.bytes.size() > 1 && (f.bytes[1] & 0x0F) == VSDP_CMD_GET_REGISTER) break;
        pings.push_back(f);
    }
    return pings;
}

class ConnectManually : public ChipPageTest {};

struct TimingCase {
    bool slow;
    size_t pings;        // both first pings, the extra pings and the stop-streaming ping of the read
    double waitSeconds;  // w: after opening, and after every ping
};

TEST_F(ConnectManually, PingCountAndWaitsFollowTheMode) {
    const TimingCase cases[] = {
        {false, 2 + 8 + 1, 0.025}, {true, 2 + 0 + 1, 1.0},  // a single echo is enough; every wait is a second
    };
    auto& chip = addChip(1);
    openPage();
    for (const auto& c : cases) {
        g_sxSlowMode = c.slow;
        g_sxPortOpen = false;
        chip.chip().clearFramesReceived();
        const auto start = std::chrono::steady_clock::now();
        robot().click(page(), IDC_SX_CONNECT_MANUALLY);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(g_sxPortOpen) << "slow " << c.slow;
        const auto pings = pingsBeforeRead(chip);
        ASSERT_EQ(pings.size(), c.pings) << "slow " << c.slow;
        for (const auto& p : pings) EXPECT_EQ(p.bytes, kPing0);
        // One wait after opening and one after each of the connect's pings.
        EXPECT_GE(took, static_cast<double>(c.pings) * c.waitSeconds) << "slow " << c.slow;
        EXPECT_EQ(line(0), "Connection: \tSuccess");
    }
}

TEST_F(ConnectManually, AChipMissingTheFourthExtraPingIsNotConnected) {
    auto& chip = addChip(1);
    openPage();
    // Replies: the discarded first echo, the checked echo, then the extra pings' echoes.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.dropReply = 2 + 4; });
    g_sxAddress = 0;
    robot().click(page(), IDC_SX_CONNECT_MANUALLY);
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_EQ(line(3), "No Strixel Detected...");
    EXPECT_EQ(g_sxAddress, 0);
    EXPECT_EQ(pingsBeforeRead(chip).size(), 2u + 4u) << "no ping after the missing echo";
    uint8_t byte = 0;
    EXPECT_EQ(serutilSendBuffer(0, &byte, 1, 0), 0) << "the port is closed";
}

}  // namespace
}  // namespace chippagetest
