// A worker that writes status lines and sends the update waits until the dialog has copied them.
#include <atomic>
#include <thread>

#include "app/shared/AppMessages.h"
#include "tests/shell/MainDialogFixture.h"

class StatusUpdateThreadsTest : public MainDialogFixture {};

TEST_F(StatusUpdateThreadsTest, SendReturnsOnlyAfterTheDialogCopiedTheLines) {
    open();
    std::atomic<int> mismatches{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int round = 0; round < 40; ++round) {
            for (int i = 3; i < 25; ++i) g_statusLines.format(i, "round %d line %d", round, i);
            dlg->sendMessage(WM_APP_STATUS_UPDATE, 0, 0);
            // The dialog's copy already holds this round: nothing later can change it.
            std::string copied = session.onUi([&] { return dlg->m_statusText[24]; });
            if (copied != "round " + std::to_string(round) + " line 24") ++mismatches;
        }
        done.store(true);
    });
    // The UI thread keeps refreshing on its own timer meanwhile.
    dlg->setTimer(1, 1);
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load(); }, std::chrono::seconds(60)));
    worker.join();
    dlg->killTimer(1);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(StatusUpdateThreadsTest, LinesWrittenFromSeveralThreadsAreNeverTorn) {
    open();
    dlg->setTimer(1, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c'}) {
        writers.emplace_back([&, c] {
            while (!stop.load()) g_statusLines.set(5, std::string(89, c));
        });
    }
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            std::string s = g_statusLines.get(5);
            if (!s.empty() && s != std::string(89, s[0])) ++torn;
        }
    });
    reader.join();
    stop.store(true);
    for (auto& t : writers) t.join();
    dlg->killTimer(1);
    EXPECT_EQ(torn.load(), 0);
}
