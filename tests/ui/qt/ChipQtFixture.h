#pragma once
// Live-window tests that reach a chip: simulated chips as COM ports, with the chip state reset
// around each test.
#include <memory>

#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "tests/support/chipports.h"
#include "tests/ui/qt/QtFixture.h"

class ChipQtFixture : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        chips = std::make_unique<tbtest::ChipPorts>();
    }
    void TearDown() override {
        context->joinWorkers();  // no worker is left talking to a chip that goes
        chips.reset();
        QtFixture::TearDown();
    }

    std::unique_ptr<tbtest::ChipPorts> chips;

    // The chip on port index port as the chip page leaves it: its registers read (serial
    // 1234), its port open.
    void connectChip(sim::PtyStrixel& chip, int port) {
        auto regs = chip.chip().registers();
        regs[4] = 0xD2;
        regs[5] = 0x04;
        regs[6] = 0;
        for (int i = 0; i < 256; ++i) g_sxRegisterView[i] = regs[i];
        g_sxRegisters = g_sxRegisterView;
        g_sxAddress = regs[8];
        g_sxPort = port;
        g_sxBaudRate = 115200;
        ASSERT_EQ(serutilOpen(port, g_sxBaudRate, 0), 1) << serutilLastError();
        g_sxPortOpen = true;
    }
};
