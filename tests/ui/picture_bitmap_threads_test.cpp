// Bitmaps given to a picture control from a worker reach it on the UI thread, in order, while
// another thread reads the control and the headless record.
#include <gtest/gtest.h>

#include <atomic>

#include "ui/Dialog.h"
#include "ui/headless/Session.h"

namespace {

constexpr int kDialogId = 9111;
constexpr int kPicture = 300;

void registerDialog() {
    ui::DialogTemplate t;
    t.id = kDialogId;
    t.caption = "Worker pictures";
    t.cx = 120;
    t.cy = 80;
    t.controls = {{kPicture, ui::ControlKind::Picture, "", {7, 7, 60, 40}, 0, 0}};
    ui::registerTemplate(t);
}

TEST(PictureBitmapThreads, AWorkersBitmapsArriveInOrderWhileOthersRead) {
    registerDialog();
    ui::headless::Session session;
    ui::Dialog dlg(kDialogId);
    session.start([&] { dlg.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return dlg.isCreated(); }));

    constexpr int kFrames = 20;
    std::atomic<bool> done{false};
    // The red part of the colour carries the frame number, so the bitmap that arrives last can be
    // told from the others.
    dlg.startWorker([&] {
        for (int i = 0; i < kFrames; ++i)
            dlg.control(kPicture).setBitmap(ui::Bitmap(16, 8, ui::rgb(i, 100, 200)));
        done = true;
    });
    int lastSeen = 0;
    // Reads the control and the record from the test thread while the worker is still writing. The
    // count may jump by several between two reads but must not fall.
    while (!done) {
        const int count = dlg.control(kPicture).bitmapCount();
        EXPECT_GE(count, lastSeen) << "counts only grow";
        lastSeen = count;
        (void)session.record();
    }
    // No further wait is needed: `done` is set after the last setBitmap has returned, and that
    // call waits for the UI thread.
    EXPECT_EQ(dlg.control(kPicture).bitmapCount(), kFrames);
    // Frames run from 0 to 19, so red 19 shows that the last one sent is also the last one kept.
    EXPECT_EQ(dlg.control(kPicture).bitmap().pixel(15, 7), ui::rgb(kFrames - 1, 100, 200));
    const ui::headless::Record r = session.record();
    // Twenty bitmaps for one control still make a single entry.
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.pictures[0].count, kFrames);
    ASSERT_TRUE(r.pictures[0].last);
    EXPECT_EQ(r.pictures[0].last->pixel(0, 0), ui::rgb(kFrames - 1, 100, 200));
    session.onUi([&] { dlg.endDialog(ui::IDOK); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
}

}  // namespace
