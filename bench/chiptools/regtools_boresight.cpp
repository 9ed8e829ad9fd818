// The boresight calibration: the whole six-step process through the dialog on the headless
// backend against the simulated chip at a raised time scale (wall seconds per run), and the
// arithmetic alone over one phase of samples.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "chiptools/extcal/BoresightAnalysis.h"
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "devlib/vsdp/packets.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "ui/headless/Session.h"

namespace {

using namespace std::chrono_literals;

void motion(sim::StrixelChip& chip, int normalAxis, double turnRate) {
    sim::StreamScenario s;
    s.kind = sim::StreamScenario::Kind::Motion;
    s.normalAxis = normalAxis;
    s.turnRate = turnRate;
    chip.setScenario(s);
}

// One run of steps 1-6 with the chip streaming timeScale times faster than real time, on the
// 921600-baud line.
void BM_BoresightProcess(benchmark::State& state) {
    res::registerAll();
    tbtest::ChipPorts ports;
    sim::StrixelConfig cfg;
    cfg.timeScale = static_cast<double>(state.range(0));
    cfg.baudDivisor = 1;  // 921600: the line that carries type 3 at 200 Hz x 20
    sim::PtyStrixel& chip = ports.addChip(3, cfg);
    ports.connect(chip, 3);
    ui::headless::Session session;
    DLG_SX_ExtCal dlg;
    session.start([&] { dlg.doModal(); });
    auto& robot = session.robot();
    robot.answerMessageBox(1, 20000ms);
    auto step = [&] { return session.onUi([&] { return dlg.step(); }); };
    for (auto _ : state) {
        motion(chip.chip(), 2, 0.0);
        robot.click(dlg, IDC_EC_RUN_PROCESS);
        robot.waitUntil([&] { return step() == 2; }, 120000ms);
        motion(chip.chip(), 2, 2.0);
        robot.waitUntil([&] { return robot.messageBoxUp(); }, 120000ms);
        motion(chip.chip(), 1, 0.0);
        robot.answerMessageBox(1);
        robot.waitUntil([&] { return step() == 4; }, 120000ms);
        motion(chip.chip(), 1, 2.0);
        if (!robot.waitUntil([&] { return step() == 0 || robot.messageBoxUp(); }, 120000ms) ||
            robot.messageBoxUp()) {
            state.SkipWithError("the process did not complete");
            break;
        }
    }
    state.counters["phase_samples"] = SX_EXTCAL_PHASE_SAMPLES;
    robot.click(dlg, IDC_EC_CLOSE);
}
BENCHMARK(BM_BoresightProcess)->Arg(10)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Scan, conversion, motion analysis and axis solution over one phase of 2000 packets.
void BM_BoresightArithmetic(benchmark::State& state) {
    std::vector<uint8_t> stream;
    for (int n = 0; n < SX_EXTCAL_PHASE_SAMPLES; ++n) {
        SxPacketFields f;
        f.id = static_cast<uint8_t>(n);
        f.ch[2] = 1600 + n % 7;  // about 2 rad/s about Z
        f.ch[5] = 1255;
        uint8_t p[SX_EXTCAL_PACKET_LENGTH];
        EncodePacket(VSDP_PKT_COMPENSATED, 0, f, p);
        stream.insert(stream.end(), p, p + SX_EXTCAL_PACKET_LENGTH);
    }
    ExtCalPhase phase;
    ExtCalPacketScanner scanner;
    for (auto _ : state) {
        phase.reset();
        for (size_t at = 0; at < stream.size(); at += 190) {  // one 50 ms read at 200 Hz
            const int n = static_cast<int>(std::min<size_t>(190, stream.size() - at));
            scanner.scan(stream.data() + at, n, 0x05, [&](const uint8_t* p) {
                phase.add(p);
                return true;
            });
        }
        Axes3 axes{};
        std::array<double, 3> row{};
        benchmark::DoNotOptimize(AnalyseMotion(phase, {0, 0, 0}, 2, row));
        axes[2] = row;
        axes[1] = {0, 1, 0};
        SolveAxes(axes);
        benchmark::DoNotOptimize(axes);
    }
    state.SetItemsProcessed(state.iterations() * SX_EXTCAL_PHASE_SAMPLES);
}
BENCHMARK(BM_BoresightArithmetic);

}  // namespace
