// Apply of the boresight calibration against the simulated chip: the stop frame, eighteen
// acknowledged register writes, the enable and the save. Each write waits 100 ms before its
// acknowledgement is read, so the prescribed waits come to 2.1 s; the counter "over_waits_s"
// is the wall time beyond them.
#include <benchmark/benchmark.h>

#include <chrono>

#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "chiptools/extcal/ExtCalGlobals.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "ui/headless/Session.h"

namespace {

using namespace std::chrono_literals;

constexpr double kPrescribedSeconds = 0.1 + 20 * 0.1;  // stop, then 18 + 2 writes

void BM_ApplyWrites(benchmark::State& state) {
    res::registerAll();
    tbtest::ChipPorts ports;
    ports.connect(ports.addChip(3), 3);
    ui::headless::Session session;
    DLG_SX_ExtCal dlg;
    session.start([&] { dlg.doModal(); });
    auto& robot = session.robot();
    robot.answerMessageBox(1, 20000ms);
    robot.setAutoAnswer(1);
    session.onUi([] { g_sxBoresightMatrix = {{{0.9, 0.1, 0}, {-0.1, 0.9, 0}, {0, 0, 1}}}; });
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        robot.click(dlg, IDC_EC_APPLY);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["prescribed_s"] = kPrescribedSeconds;
    state.counters["over_waits_s"] = total / static_cast<double>(state.iterations()) - kPrescribedSeconds;
    robot.click(dlg, IDC_EC_CLOSE);
}
BENCHMARK(BM_ApplyWrites)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
