#pragma once
// Live-window tests that reach a chip: the serial layer and the chip globals start and end clean.
#include "chiptools/common/chipglobals.h"
#include "devlib/serutil.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/ui/qt/QtFixture.h"

class ChipQtFixture : public QtFixture {
  protected:
    void SetUp() override {
        QtFixture::SetUp();
        resetChipState();
    }
    void TearDown() override {
        QtFixture::TearDown();
        resetChipState();
    }

    // The chip as the chip page leaves it on port index port: its registers read (serial 1234),
    // its port open.
    void connectChip(sim::PtyStrixel& chip, int port) {
        ports->addPort(port + 1, chip.path());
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

  private:
    static void resetChipState() {
        serutilResetForTests();
        ResetChipGlobalsForTests();
    }
};
