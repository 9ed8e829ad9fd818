// One full repaint of the data viewer on the live windows at its default size: the plots drawn
// into the window's Cairo surface and that surface, with the controls over it, put on screen.
// The 25 ms stream timer repaints once per tick, so this is the share of a tick that drawing
// takes. Runs on Qt's offscreen platform; the viewer's history is full of a simulated chip's
// sine stream, so every trace spans its whole plot.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "devlib/serutil.h"
#include "res/Templates.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"
#include "ui/Context.h"
#include "ui/qt/QtBackend.h"

namespace {

// The viewer open on the Qt backend, its plots full; built and torn down by main on the UI thread.
struct QtViewer {
    tbtest::TempDir program;
    tbtest::ComDir ports;
    sim::PtyStrixel chip;
    ui::qt::QtBackend backend;
    ui::Context context{backend};
    DLG_SerialViewer viewer;
    QWidget* widget = nullptr;
    bool ready = false;

    static sim::StrixelConfig config() {
        sim::StrixelConfig cfg;
        cfg.packetType = 3;
        cfg.rateDivisor = 2;  // 500 Hz, so the history fills in well under a second
        cfg.baudDivisor = 1;  // 921600
        return cfg;
    }

    QtViewer() : chip(config()) {
        ui::installContext(&context);
        res::registerAll();
        serutilResetForTests();
        ResetChipGlobalsForTests();
        sim::StreamScenario sine;
        sine.kind = sim::StreamScenario::Kind::Sine;
        sine.sineHz = 2.0;
        chip.chip().setScenario(sine);
        ports.addPort(7, chip.path());
        const auto regs = chip.chip().registers();
        std::copy(regs.begin(), regs.end(), g_sxRegisterView.begin());
        g_sxRegisters = g_sxRegisterView;
        g_sxAddress = regs[8];
        g_sxPort = 6;
        g_sxBaudRate = 921600;
        if (serutilOpen(6, 921600, 0) != 1) return;
        g_sxPortOpen = true;

        viewer.m_programFolder = program.path();
        viewer.m_automationPaths = {program.file("SX_ENV.txt"), program.file("SX_SETUP.txt")};
        if (!viewer.create(nullptr)) return;
        widget = backend.widgetOf(viewer);
        viewer.OnStartStreaming();
        // Until the plots hold a whole column of samples (they are cut to the column width).
        const int full = viewer.clientRect().width() / 3;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        context.runUntil(
            [&] { return viewer.plots().samples >= full || std::chrono::steady_clock::now() > limit; });
        viewer.OnStopStreaming();
        ready = widget && viewer.plots().samples >= full;
    }
    ~QtViewer() {
        viewer.OnCancel();
        viewer.destroy();
        context.joinWorkers();
        ui::installContext(nullptr);
        serutilResetForTests();
    }
};

QtViewer* g_viewer = nullptr;

bool skipUnlessReady(benchmark::State& state) {
    if (g_viewer && g_viewer->ready) return false;
    state.SkipWithError("the viewer did not fill its plots from the simulated chip");
    return true;
}

void addSizeCounters(benchmark::State& state) {
    const ui::Rect client = g_viewer->viewer.clientRect();
    state.counters["width"] = client.width();
    state.counters["height"] = client.height();
    state.counters["samples"] = g_viewer->viewer.plots().samples;
}

// The whole repaint: plots into the surface, then the window (surface and controls) on screen.
void BM_ViewerFullRepaint(benchmark::State& state) {
    if (skipUnlessReady(state)) return;
    for (auto _ : state) {
        g_viewer->viewer.paint();
        g_viewer->widget->repaint();
    }
    addSizeCounters(state);
}
BENCHMARK(BM_ViewerFullRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Its two halves: the Cairo drawing of the plots alone, and the surface put on screen alone.
void BM_ViewerPlotsIntoSurface(benchmark::State& state) {
    if (skipUnlessReady(state)) return;
    for (auto _ : state) g_viewer->viewer.paint();
    addSizeCounters(state);
}
BENCHMARK(BM_ViewerPlotsIntoSurface)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ViewerSurfaceToScreen(benchmark::State& state) {
    if (skipUnlessReady(state)) return;
    for (auto _ : state) g_viewer->widget->repaint();
    addSizeCounters(state);
}
BENCHMARK(BM_ViewerSurfaceToScreen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Qt's widgets want the thread that made the application, so the benchmarks run on main's.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Never destroyed: Qt's own globals may be gone by the time statics are torn down.
    new QApplication(qtArgc, qtArgv);
    {
        QtViewer viewer;
        g_viewer = &viewer;
        benchmark::RunSpecifiedBenchmarks();
        g_viewer = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
