#pragma once
// Live-window tests that reach a chip: simulated chips as COM ports, with the chip state reset
// around each test.
#include <memory>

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
};
