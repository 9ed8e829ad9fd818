#pragma once
// The console client's chip interface against a simulated chip linked as a device of the
// client's folder (SXK_DEV_DIR points at it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "sample/Strixel.h"
#include "sim/pty/portlink.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"

namespace sxktest {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A chip linked as a device of the client's folder.
class ChipOnPort : public testing::Test {
  protected:
    void SetUp() override { setenv("SXK_DEV_DIR", dir.path().c_str(), 1); }
    void TearDown() override { sxClose(); }

    void attach(const sim::StrixelConfig& config, const std::string& name = "ttyS2") {
        chip = std::make_unique<sim::PtyStrixel>(config);
        link = std::make_unique<sim::PortLink>(dir.path(), name, chip->path());
    }

    // Connects to the chip; the messages the search printed are kept.
    void connect() {
        // The capture ends before any check, so a failed search shows its output and leaves
        // no capture open for the test's next one.
        CaptureStdout();
        const int opened = sxOpen(&port, &address, &rate);
        searchOutput = GetCapturedStdout();
        ASSERT_EQ(opened, 1) << searchOutput;
        chip->chip().clearFramesReceived();
    }

    // Count of frames the chip received with this command code.
    int framesWithCommand(int command) {
        int n = 0;
        for (const auto& f : chip->chip().framesReceived())
            n += f.bytes.size() > 1 && (f.bytes[1] & 0x0F) == command;
        return n;
    }

    // Polls the stream until a packet is ready or the bound passes; the results of the polls
    // that came back 0 are counted.
    bool nextPacket(int* failedPolls = nullptr, int boundMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (std::chrono::steady_clock::now() < end) {
            int ready = 0;
            if (!sxReadPacket(&ready) && failedPolls) ++*failedPolls;
            if (ready) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    tbtest::TempDir dir;
    std::unique_ptr<sim::PtyStrixel> chip;
    std::unique_ptr<sim::PortLink> link;
    int port = -1, address = -1, rate = -1;
    std::string searchOutput;
};

inline sim::StrixelConfig chipAt(int address, int baudDivisor, int packetType = 3) {
    sim::StrixelConfig c;
    c.address = static_cast<uint8_t>(address);
    c.baudDivisor = baudDivisor;
    c.packetType = packetType;
    return c;
}

}  // namespace sxktest
