// The chip page against simulated lines: Search and Connect over 8 ports x 5 baud rates with
// the chip on the last try, and reading all 256 registers. The search reports its wall time
// against the sum of the waits it must make (counter "ratio").
#include <benchmark/benchmark.h>

#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "ui/PropertySheet.h"
#include "ui/headless/Session.h"

namespace {

class Host : public ui::Dialog {
  public:
    Host() : ui::Dialog(IDD_TOLLBENCH_DIALOG) { onMessage(WM_APP_STATUS_UPDATE, &Host::OnStatus); }
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        area.addPage(page);
        area.create(this, {356, 0});
        area.setActivePage(0);
        return true;
    }
    ui::LResult OnStatus(ui::WParam, ui::LParam) { return 0; }
    TAB_STRIXEL page;
    ui::PropertySheet area;
};

constexpr int kPorts = 8;
constexpr int kRates = 5;

// The waits of a normal-timing search that finds the chip on its last try: two 10 ms waits per
// failed try, ten on the last, and the register read's 25 ms after its stop ping.
constexpr double kPrescribedSeconds = ((kPorts * kRates - 1) * 2 * 0.010) + (10 * 0.010) + 0.025;

struct Bench {
    Bench() {
        res::registerAll();
        g_portsToSearch = kPorts;
        for (int com = 1; com < kPorts; ++com) lines.push_back(&ports.addLine(com));
        sim::StrixelConfig cfg;
        cfg.baudDivisor = 1;  // 921600: the last rate of the list
        ports.addChip(kPorts, cfg);
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { host.doModal(); });
        session.robot().waitUntil([this] { return host.page.isCreated(); });
        session.robot().settle();
    }

    // Drains what the host sent to the silent lines, so none of them fills up.
    void drain() {
        for (auto& l : lines) l->readUntilQuiet(0.0, 0.01);
    }

    tbtest::ChipPorts ports;
    std::vector<tbtest::PtyPair*> lines;  // silent
    Host host;
    ui::headless::Session session;
};

void BM_SearchEightPortsFiveRates(benchmark::State& state) {
    Bench b;
    double total = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        b.session.robot().click(b.host.page, IDC_SX_SEARCH_AND_CONNECT);
        b.session.robot().waitUntil([&] { return g_sxPortOpen && b.host.page.isWindowEnabled(); },
                                    std::chrono::milliseconds(60000));
        const double elapsed = platform::monotonicSeconds() - start;
        total += elapsed;
        state.SetIterationTime(elapsed);
        if (!g_sxPortOpen || g_sxPort != kPorts - 1) {
            state.SkipWithError(("chip not found on the last port: " + g_statusLines.get(3)).c_str());
            break;
        }
        state.PauseTiming();
        b.session.robot().settle();
        b.session.onUi([&] { b.host.page.OnDisconnect(); });
        b.drain();
        state.ResumeTiming();
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["prescribed_s"] = kPrescribedSeconds;
    state.counters["ratio"] = mean / kPrescribedSeconds;
}
BENCHMARK(BM_SearchEightPortsFiveRates)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReadAllRegisters(benchmark::State& state) {
    Bench b;
    b.session.onUi([&] {
        g_sxPort = kPorts - 1;
        g_sxBaudRate = 921600;
        b.host.page.combo(IDC_SX_BAUD_RATE).setCurSel(4);
        b.host.page.OnConnectManually();
    });
    if (!g_sxPortOpen) {
        state.SkipWithError("chip not connected");
        return;
    }
    for (auto _ : state) {
        const bool read = b.session.onUi([&] { return b.host.page.ReadRegisterImage(); });
        if (!read) {
            state.SkipWithError("register read failed");
            break;
        }
    }
}
BENCHMARK(BM_ReadAllRegisters)->UseRealTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

// One get-register round trip through the serial layer and the reply reader, without the page.
void BM_RegisterRoundTrip(benchmark::State& state) {
    tbtest::ChipPorts ports;
    ports.addChip(1);
    if (serutilOpen(0, 115200, 0) != 1) {
        state.SkipWithError(serutilLastError());
        return;
    }
    const VsdpFrame get = vsdpGetRegister(0, VSDP_REG_DEVICE_TYPE);
    for (auto _ : state) {
        serutilSendBuffer(0, get.data(), get.size(), 0);
        uint8_t reply[3];
        if (ReadRegisterReply(reply, 3, 250) != 1) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_RegisterRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
