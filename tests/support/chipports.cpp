/*
 * Ties simulated chips and bare pseudo-terminals to COM numbers and wipes the process-wide state
 * that the chip code shares. Both ends of ChipPorts call ResetChipState, and connect fills some of
 * the same globals directly, without a search on the line.
 */
#include "tests/support/chipports.h"

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpregisters.h"

namespace tbtest {

void ResetChipState() {
    serutilResetForTests();
    ResetChipGlobalsForTests();
    ResetAppGlobalsForTests();
    ResetStationTablesForTests();
    ClearStatusLines(true);
}

ChipPorts::ChipPorts() {
    ResetChipState();
}

ChipPorts::~ChipPorts() {
    ResetChipState();
}

sim::PtyStrixel& ChipPorts::addChip(int comNumber, const sim::StrixelConfig& config) {
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    chips_.push_back(std::make_unique<sim::PtyStrixel>(config));
    ports_.addPort(comNumber, chips_.back()->path());
    return *chips_.back();
}

PtyPair& ChipPorts::addLine(int comNumber) {
    lines_.push_back(std::make_unique<PtyPair>());
    ports_.addPort(comNumber, lines_.back()->slavePath());
    return *lines_.back();
}

bool ChipPorts::connect(sim::PtyStrixel& chip, int comNumber, bool open) {
    // The register image is set first because the address and baud rate are read out of it below.
    g_sxRegisters = chip.chip().registers();
    g_sxRegisterView = g_sxRegisters;
    // Ports count from 0 here, so COM 3 is stored as 2.
    g_sxPort = comNumber - 1;
    g_sxAddress = g_sxRegisters[VSDP_REG_DEVICE_ADDRESS];
    g_sxBaudRate = vsdpBaudFromDivisor(g_sxRegisters[VSDP_REG_BAUD_DIVISOR]);
    if (!open) return true;
    g_sxPortOpen = serutilOpen(g_sxPort, g_sxBaudRate, 0) == 1;
    return g_sxPortOpen;
}

std::vector<std::vector<uint8_t>> FramesOf(sim::PtyStrixel& chip) {
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& f : chip.chip().framesReceived()) frames.push_back(f.bytes);
    return frames;
}

}  // namespace tbtest
