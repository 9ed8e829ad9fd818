// Boxes on the live windows: a box asked for by a worker is a Qt dialog, and the technician's
// answer reaches the worker.
#include <QAbstractButton>
#include <QMessageBox>
#include <atomic>

#include "tests/ui/qt/QtFixture.h"
#include "ui/MessageBox.h"
#include "ui/Types.h"

// A worker blocks in ui::messageBox while the program side keeps the event loop turning, and the
// test side finds the visible QMessageBox, checks its texts and clicks No. The two atomics carry
// the outcome back across the threads.
class MessageBoxTest : public QtFixture {};

TEST_F(MessageBoxTest, AWorkersBoxIsAQtDialogAndItsAnswerReachesTheWorker) {
    std::atomic<int> answer{0};
    std::atomic<bool> asked{false};
    run(
        [&] {
            ui::startWorker([&] {
                answer = ui::messageBox("Go on?", "Question", ui::MB_YESNO | ui::MB_ICONQUESTION);
                // Set after the answer is stored, so whoever sees it true reads the final answer.
                asked = true;
            });
            // Waiting without running the loop would leave the box undrawn and the worker stuck;
            // quitting also ends the wait.
            context->runUntil([&] { return asked.load() || context->quitting(); });
        },
        [&] {
            QMessageBox* box = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
                return box != nullptr;
            }));
            ui::onUi([&] {
                EXPECT_EQ(box->text().toStdString(), "Go on?");
                EXPECT_EQ(box->windowTitle().toStdString(), "Question");
                box->button(QMessageBox::No)->click();
            });
            EXPECT_TRUE(waitUntil([&] { return asked.load(); }));
        });
    EXPECT_EQ(answer.load(), ui::IDNO);
}
