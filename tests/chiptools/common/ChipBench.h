#pragma once
// A simulated chip on COM3 with the chip connection pointing at it, for a chip dialog under
// test on a headless session.
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "ui/headless/Session.h"

namespace chiptest {

constexpr int kChipCom = 3;

struct ChipBench {
    explicit ChipBench(const sim::StrixelConfig& config = {}) : chip(ports.addChip(kChipCom, config)) {
        res::registerAll();
        ports.connect(chip, kChipCom);
    }

    // Frames the chip took whole, with the commands' bytes only.
    std::vector<std::vector<uint8_t>> frames() const { return tbtest::FramesOf(chip); }

    tbtest::ChipPorts ports;
    sim::PtyStrixel& chip;
};

// Opens a dialog modally on the session and waits until it is up and settled.
template <class Dialog>
bool openModal(ui::headless::Session& session, Dialog& dlg) {
    session.start([&dlg] { dlg.doModal(); });
    if (!session.robot().waitUntil([&dlg] { return dlg.isCreated(); })) return false;
    session.robot().settle();
    return true;
}

}  // namespace chiptest
