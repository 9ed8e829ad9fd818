#pragma once

#include <cstdint>
#include <vector>

#include "devlib/vsdp/vsdpframes.h"
#include "sim/strixel/strixelchip.h"

// Drives the simulated chip in-process on a clock of its own: requests go in as whole writes,
// and whatever the chip has sent by the new time comes back.
struct ChipBench {
    explicit ChipBench(const sim::StrixelConfig& cfg = {}) : chip(cfg) {}

    std::vector<uint8_t> send(const std::vector<uint8_t>& bytes, double after = 0.001) {
        chip.hostBytes(bytes.data(), bytes.size(), t, baud);
        return run(after);
    }
    std::vector<uint8_t> send(const VsdpFrame& f, double after = 0.001) { return send(f.vector(), after); }
    std::vector<uint8_t> run(double seconds) {
        t += seconds;
        std::vector<uint8_t> out;
        chip.advance(t, out);
        return out;
    }

    sim::StrixelChip chip;
    double t = 1000.0;
    int baud = 115200;
};
