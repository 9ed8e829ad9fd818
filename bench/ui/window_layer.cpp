// Cost of the window layer's cross-thread send and of the main dialog's status refresh.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "ui/headless/Session.h"

namespace {

// The main dialog open on a headless UI thread, for the whole run.
struct OpenMainDialog {
    OpenMainDialog() {
        res::registerAll();
        dlg = std::make_unique<DLG_tollbenchDlg>();
        session.start([this] { dlg->doModal(); });
        session.robot().waitUntil([this] { return dlg->isCreated(); });
        session.robot().settle();
    }
    ui::headless::Session session;
    std::unique_ptr<DLG_tollbenchDlg> dlg;
};

OpenMainDialog& mainDialog() {
    static OpenMainDialog open;
    return open;
}

// A worker's WM_APP_STATUS_UPDATE: carried to the UI thread, handled (a full refresh), answered.
void BM_StatusUpdateSentFromAWorker(benchmark::State& state) {
    auto& m = mainDialog();
    for (int i = 0; i < kStatusLineCount; ++i)
        g_statusLines.format(i, "Status line %d with some text in it", i);
    for (auto _ : state) m.dlg->sendMessage(WM_APP_STATUS_UPDATE, 0, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusUpdateSentFromAWorker)->UseRealTime();

// The bare round trip: a send to a message without a handler.
void BM_EmptySendRoundTrip(benchmark::State& state) {
    auto& m = mainDialog();
    for (auto _ : state) m.dlg->sendMessage(ui::WM_APP + 99, 0, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptySendRoundTrip)->UseRealTime();

// The status refresh of the 200 ms timer, on the UI thread itself: copy 27 lines, rebuild the
// text, replace the rich edit's content.
void BM_StatusRefreshOnTheUiThread(benchmark::State& state) {
    auto& m = mainDialog();
    for (int i = 0; i < kStatusLineCount; ++i)
        g_statusLines.format(i, "Status line %d with some text in it", i);
    m.session.onUi([&] {
        for (auto _ : state) m.dlg->RefreshStatusText();
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusRefreshOnTheUiThread);

}  // namespace
