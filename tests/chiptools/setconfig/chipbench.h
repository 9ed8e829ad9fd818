#pragma once
// A simulated chip on COM3 of a port folder of the test's own, the chip globals pointing at it,
// and a headless session for the dialog under test. The serial layer and the globals start and
// end clean.
#include <memory>

#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "res/Templates.h"
#include "sim/pty/portlink.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace chiptest {

constexpr int kChipCom = 3;

struct ChipBench {
    explicit ChipBench(const sim::StrixelConfig& config = {})
        : chip(config), link(comDir.path(), sim::PortLink::comName(kChipCom), chip.path()) {
        res::registerAll();
        serutilResetForTests();
        ResetChipGlobalsForTests();
        g_sxPort = kChipCom - 1;
        g_sxAddress = config.address;
        g_sxBaudRate = 921600 / config.baudDivisor;
        g_sxRegisters = chip.chip().registers();
        g_sxRegisterView = g_sxRegisters;
    }
    ~ChipBench() {
        serutilResetForTests();
        ResetChipGlobalsForTests();
    }

    // Frames the chip took whole, with the commands' bytes only.
    std::vector<std::vector<uint8_t>> frames() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : chip.chip().framesReceived()) out.push_back(f.bytes);
        return out;
    }

    tbtest::ComDir comDir;
    mutable sim::PtyStrixel chip;
    sim::PortLink link;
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
