#pragma once
// Live-window tests that reach a chip: the serial layer and the chip globals start and end clean.
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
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

  private:
    static void resetChipState() {
        serutilResetForTests();
        ResetChipGlobalsForTests();
    }
};
