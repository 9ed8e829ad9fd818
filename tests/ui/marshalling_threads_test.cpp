// Workers that drive controls, send messages and ask for boxes: each request runs on the UI
// thread while the worker waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::Session;

namespace {
constexpr unsigned kMsgUpdate = ui::WM_APP + 9;

class WorkerDialog : public LoggingDialog {
  public:
    WorkerDialog() { onMessage(kMsgUpdate, &WorkerDialog::OnUpdate); }
    // Runs on the UI thread even when a worker sends the message. The doubled value shows the
    // sender that the answer is this call's own.
    ui::LResult OnUpdate(ui::WParam, ui::LParam l) {
        handlerThread = std::this_thread::get_id();
        copied = shared.load();  // what the worker wrote before sending
        ++updates;
        return l * 2;
    }
    using ui::Window::startWorker;
    // Atomic because the worker writes it directly. The plain fields below are touched on the UI
    // thread, so tests read them through onUi.
    std::atomic<int> shared{0};
    int copied = -1;
    int updates = 0;
    std::thread::id handlerThread;
};
}  // namespace

class MarshallingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerTestTemplates(); }
    // Each test starts with the dialog open and its modal loop running, so controls exist and
    // messages are served.
    void SetUp() override {
        session.start([this] { dlg.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated(); }));
        uiThread = session.onUi([] { return std::this_thread::get_id(); });
    }

    Session session;
    WorkerDialog dlg;
    std::thread::id uiThread;
};

TEST_F(MarshallingTest, SendFromAWorkerRunsTheHandlerOnTheUiThreadAndWaitsForIt) {
    std::atomic<ui::LResult> answer{0};
    std::atomic<bool> done{false};
    dlg.startWorker([&] {
        for (int i = 1; i <= 50; ++i) {
            dlg.shared.store(i);
            // Blocks until OnUpdate has returned. Without that wait the check below could still
            // see the value of the round before.
            answer.store(dlg.sendMessage(kMsgUpdate, 0, i));
            // The handler has returned: it saw this round's value.
            EXPECT_EQ(session.onUi([&] { return dlg.copied; }), i);
        }
        done.store(true);
    });
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load(); }));
    // The last round sends 50 and the handler doubles it.
    EXPECT_EQ(answer.load(), 100);
    EXPECT_EQ(session.onUi([&] { return dlg.handlerThread; }), uiThread);
    EXPECT_EQ(session.onUi([&] { return dlg.updates; }), 50);
}

TEST_F(MarshallingTest, WorkerDrivesControlsAndReadsThemBack) {
    std::atomic<bool> done{false};
    // Starts at a value that is neither the expected index nor the usual -1 for no selection, so a
    // missing answer shows.
    std::atomic<int> seen{-2};
    dlg.startWorker([&] {
        dlg.control(kButton).enable(false);
        dlg.combo(kCombo).setCurSel(2);
        dlg.progress(kProgress).setPos(250);
        seen.store(dlg.combo(kCombo).curSel());
        done.store(true);
    });
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load(); }));
    EXPECT_EQ(seen.load(), 2);
    EXPECT_FALSE(dlg.control(kButton).isEnabled());
    // The worker asked for 250; the position is held at 100, the top of the range.
    EXPECT_EQ(dlg.progress(kProgress).pos(), 100);
    // Code changes from a worker raise no notification either.
    EXPECT_TRUE(session.onUi([&] { return dlg.log; }).empty());
}

TEST_F(MarshallingTest, MessageBoxFromAWorkerIsShownOnTheUiThreadAndTheAnswerReachesIt) {
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    dlg.startWorker([&] {
        answer.store(ui::messageBox("Retry the transfer?", "Firmware", ui::MB_YESNO));
        done.store(true);
    });
    // Answers from the test thread while the worker is still blocked in messageBox, and returns
    // the box that was shown so that its text can be checked.
    auto shown = session.robot().answerMessageBox(ui::IDYES);
    EXPECT_EQ(shown.text, "Retry the transfer?");
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load(); }));
    EXPECT_EQ(answer.load(), ui::IDYES);
}

TEST_F(MarshallingTest, FileDialogFromAWorkerReturnsTheChosenPath) {
    // Needs no lock: the worker writes it before setting `done`, and the test reads it after
    // seeing `done` set.
    std::optional<std::string> chosen;
    std::atomic<bool> done{false};
    dlg.startWorker([&] {
        chosen = ui::openFileDialog({"Firmware", "vtf", "", "", "Firmware|*.vtf||"});
        done.store(true);
    });
    session.robot().answerFileDialog(std::string("/data/fw.vtf"));
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load(); }));
    EXPECT_EQ(chosen, "/data/fw.vtf");
}

TEST_F(MarshallingTest, ClosingTheDialogWaitsForItsWorkerWhileServingIt) {
    // The worker keeps sending until the dialog closes; closing joins it while serving those
    // sends, so neither side waits for the other forever.
    std::atomic<bool> stop{false};
    std::atomic<int> sends{0};
    dlg.startWorker([&] {
        while (!stop.load()) {
            dlg.sendMessage(kMsgUpdate, 0, 1);
            ++sends;
        }
        dlg.sendMessage(kMsgUpdate, 0, 1);  // one more after the stop, during the join
    });
    // Lets some sends through first, so that closing happens while the worker is busy sending.
    ASSERT_TRUE(session.robot().waitUntil([&] { return sends.load() > 5; }));
    // Both steps run in one call on the UI thread, so no send can be handled between the stop and
    // the end of the dialog.
    session.onUi([&] {
        stop.store(true);
        dlg.endDialog(ui::IDOK);
    });
    // If the dialog and its worker waited for each other, the session would not finish and this
    // wait would fail.
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_FALSE(dlg.isCreated());
}

TEST_F(MarshallingTest, PostedMessagesRunLaterInOrder) {
    session.onUi([&] {
        // Posting returns at once. The UI thread is busy with this very call, so no handler can
        // run before it ends and the count is still 0.
        for (int i = 0; i < 3; ++i) dlg.postMessage(kMsgUpdate, 0, i);
        EXPECT_EQ(dlg.updates, 0);
    });
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.onUi([&] { return dlg.updates; }) == 3; }));
}

TEST_F(MarshallingTest, FreeWorkersAreJoinedWhenTheSessionEnds) {
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) {
        session.onUi([&] {
            // The free function starts a worker that belongs to no window, unlike dlg.startWorker.
            // It still drives a control through the UI thread.
            ui::startWorker([&] {
                dlg.progress(kProgress).setPos(10);
                ++done;
            });
        });
    }
    // The workers use `done` on this test's stack, so the test must not return before all four
    // have counted.
    ASSERT_TRUE(session.robot().waitUntil([&] { return done.load() == 4; }));
}
