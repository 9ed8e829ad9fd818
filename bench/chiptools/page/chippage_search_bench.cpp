// The chip page against simulated lines: Search and Connect over 8 ports x 5 baud rates with
// the chip on the last try, and reading all 256 registers. The simulated chip hears and answers
// at the line rate, so both count each register exchange's line time, its request and its reply
// at 921600 baud, beside the waits they must make. The search reports its wall time against that
// sum (counter "ratio", the aim: at most 1.10). The register read reports its wall time against
// its 25 ms wait and the exchanges' line time (counter "ratio"); its aim ("aim_ms") is 60 ms, set
// when the chip answered at once, with that line time on top. What the read takes beyond its line
// time is mostly the pseudo-terminal's hand-over each way, which a wire does not have.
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

// A get-register exchange on the line at 921600 baud: the 4-byte request and the 3-byte reply.
constexpr double kExchangeLineSeconds = (4 + 3) * 10.0 / 921600;
// Reading all 256 registers: the 25 ms after the stop ping, then each exchange on the line.
constexpr double kReadPrescribedSeconds = 0.025 + 256 * kExchangeLineSeconds;
constexpr double kReadAimSeconds = 0.060 + 256 * kExchangeLineSeconds;

// What a normal-timing search that finds the chip on its last try must take: two 10 ms waits per
// failed try, ten on the last (each ping and echo crosses the line within its wait), and the
// register read of the connection report.
constexpr double kPrescribedSeconds =
    ((kPorts * kRates - 1) * 2 * 0.010) + (10 * 0.010) + kReadPrescribedSeconds;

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
    double total = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        const bool read = b.session.onUi([&] { return b.host.page.ReadRegisterImage(); });
        total += platform::monotonicSeconds() - start;
        if (!read) {
            state.SkipWithError("register read failed");
            break;
        }
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["prescribed_ms"] = kReadPrescribedSeconds * 1e3;
    state.counters["aim_ms"] = kReadAimSeconds * 1e3;
    state.counters["ratio"] = mean / kReadPrescribedSeconds;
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
