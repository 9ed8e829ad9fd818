#pragma once
// A data viewer on the headless backend with its chip port in a folder of the test's own: a
// simulated chip, or a bare pseudo-terminal the test writes a stream into.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace viewertest {

using namespace std::chrono_literals;

inline constexpr int kPort = 6;  // COM7

struct ViewerFixture : ::testing::Test {
    tbtest::TempDir program;  // the viewer's working directory: Data/ goes here
    tbtest::ChipPorts ports;
    sim::PtyStrixel* chip = nullptr;
    tbtest::PtyPair* line = nullptr;
    std::unique_ptr<ui::headless::Session> session;
    std::unique_ptr<DLG_SerialViewer> viewer;
    int result = 0;

    void SetUp() override {
        res::registerAll();
        g_sxPort = kPort;
        g_sxBaudRate = 115200;
    }
    void TearDown() override {
        if (session && viewer && viewer->isCreated()) {
            session->robot().setAutoAnswer(ui::IDOK);
            session->onUi([&] { viewer->dispatchEscape(); });
            session->robot().waitUntil([&] { return session->finished(); });
        }
        session.reset();
        viewer.reset();
    }

    // The register view the chip page would have read: type, rate divisor, serial and address.
    void setRegisters(const std::array<uint8_t, 256>& regs) {
        for (int i = 0; i < 256; ++i) g_sxRegisterView[i] = regs[i];
        g_sxRegisters = g_sxRegisterView;
        g_sxAddress = regs[8];
    }

    void useChip(sim::StrixelConfig cfg) {
        chip = &ports.addChip(kPort + 1, cfg);
        auto regs = chip->chip().registers();
        regs[4] = 0xD2;  // serial 1234
        regs[5] = 0x04;
        regs[6] = 0;
        setRegisters(regs);
    }

    // A bare line: the test plays the chip by writing packets.
    void useLine(int type, int rateDivisor, int address) {
        line = &ports.addLine(kPort + 1);
        std::array<uint8_t, 256> regs{};
        regs[0] = 22;
        regs[4] = 0xD2;
        regs[5] = 0x04;
        regs[8] = static_cast<uint8_t>(address);
        regs[14] = 8;
        regs[15] = static_cast<uint8_t>(rateDivisor);
        regs[16] = static_cast<uint8_t>(type);
        setRegisters(regs);
    }

    // Opens the viewer with the port already open, as the chip page leaves it.
    void open(bool portOpen = true) {
        if (portOpen) {
            ASSERT_EQ(serutilOpen(kPort, g_sxBaudRate, 0), 1) << serutilLastError();
            g_sxPortOpen = true;
        }
        session = std::make_unique<ui::headless::Session>();
        viewer = std::make_unique<DLG_SerialViewer>();
        viewer->m_programFolder = program.path();
        viewer->m_automationPaths = {program.file("SX_ENV.txt"), program.file("SX_SETUP.txt")};
        session->start([this] { result = viewer->doModal(); });
        ASSERT_TRUE(session->robot().waitUntil([&] { return viewer->isCreated(); }));
        session->robot().settle();
    }

    ui::headless::Robot& robot() { return session->robot(); }
    template <class F>
    auto ui(F&& f) {
        return session->onUi(std::forward<F>(f));
    }
    int processed() {
        return ui([&] { return viewer->packetsProcessed(); });
    }
    // Fires the stream timer until n packets have been decoded.
    bool waitProcessed(int n, std::chrono::milliseconds bound = 20s) {
        return robot().waitUntil(
            [&] {
                robot().fireTimer(*viewer, DLG_SerialViewer::kStreamTimer);
                return processed() >= n;
            },
            bound);
    }
    std::string text(int id) { return viewer->control(id).text(); }
    bool ended() {
        return robot().waitUntil([&] { return session->finished(); });
    }
    void writePackets(const std::vector<std::vector<uint8_t>>& packets) {
        for (const auto& p : packets) {
            ASSERT_TRUE(line->write(std::string(p.begin(), p.end())));
            std::this_thread::sleep_for(4ms);
        }
    }
};

}  // namespace viewertest
