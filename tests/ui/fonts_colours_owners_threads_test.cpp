// What the layer tells the backend beyond a control's state: a control's own font, the colour a
// window's handler gives the window itself, and which window a dialog or box belongs to.
#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/TestDialogs.h"
#include "ui/PaintDc.h"
#include "ui/headless/Session.h"

using namespace uitest;
using ui::headless::Session;

namespace {

// Copies of the test dialog under ids of their own, so the record tells them apart.
constexpr int kMain = 9011, kNested = 9012, kNamed = 9013, kFromWorker = 9014;

// A dialog whose colour handler answers for itself and for its controls, and whose button runs
// what the test asks for.
class OwningDialog : public ui::Dialog {
  public:
    // The defaults give the plain test dialog without a parent; other ids must be registered as
    // templates first.
    explicit OwningDialog(int id = kDialog, ui::Window* parent = nullptr) : ui::Dialog(id, parent) {
        onCommand(kButton, &OwningDialog::OnButton);
        onCtlColor(&OwningDialog::OnCtlColor);
    }
    void OnButton() {
        if (onButton) onButton(*this);
    }
    // Called for the window itself with `control` null, and for a control with it set. Returning
    // early leaves the colours as they came in, which is how the default face colour is tested.
    void OnCtlColor(ui::CtlColor& c) {
        if (!ownColours) return;
        c.brush = c.bkColor = c.control ? ui::rgb(200, 200, 200) : ui::kWhite;
    }
    std::function<void(OwningDialog&)> onButton;
    bool ownColours = false;
};

class FontsColoursOwners : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        registerTestTemplates();
        // Only the id changes, so kButton and the other controls exist in every copy.
        for (int id : {kMain, kNested, kNamed, kFromWorker}) {
            ui::DialogTemplate t = *ui::findTemplate(kDialog);
            t.id = id;
            ui::registerTemplate(t);
        }
    }
    // doModal does not return until the dialog ends, so it runs in the session while the test
    // thread waits for the window to exist and then settle.
    void open(OwningDialog& d) {
        session.start([&d] { d.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([&d] { return d.isCreated(); }));
        session.robot().settle();
    }
    // Gives -1 for a window that was not recorded, to tell it from 0, the owner id of a window
    // that has none.
    int ownerOf(int windowId) {
        for (const auto& o : session.record().owners)
            if (o.windowId == windowId) return o.ownerId;
        return -1;
    }
    Session session;
};

TEST_F(FontsColoursOwners, AControlsOwnFontIsKeptAndRecordedOnceEachChange) {
    OwningDialog dlg;
    open(dlg);
    EXPECT_EQ(dlg.control(kButton).font(), std::nullopt) << "the dialog's font until one is given";
    const ui::Font bold{"Arial", 16, true}, normal{"Arial", 14, false};
    dlg.control(kButton).setFont(bold);
    dlg.control(kButton).setFont(bold);  // the same again: no change
    dlg.control(kCheck).setFont(normal);
    dlg.control(kButton).setFont(normal);
    EXPECT_EQ(dlg.control(kButton).font(), normal);
    EXPECT_EQ(dlg.control(kEdit).font(), std::nullopt);
    const auto fonts = session.record().fonts;
    // Four calls but three entries, in the order of the calls: the repeated bold font changes
    // nothing and leaves no trace.
    const std::pair<int, ui::Font> expected[] = {{kButton, bold}, {kCheck, normal}, {kButton, normal}};
    ASSERT_EQ(fonts.size(), std::size(expected));
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].windowId, kDialog) << i;
        EXPECT_EQ(fonts[i].controlId, expected[i].first) << i;
        EXPECT_EQ(fonts[i].font, expected[i].second) << i;
    }
    ui::onUi([&] { dlg.endDialog(ui::IDOK); });
}

TEST_F(FontsColoursOwners, TheHandlersAnswerForTheWindowPaintsItsBackground) {
    struct Case {
        const char* name;
        bool ownColours;
        ui::Color window;
    };
    for (const Case& c : {Case{"no answer: the face colour", false, ui::kDialogFace},
                          Case{"white for itself, grey for a control", true, ui::kWhite}}) {
        // A session for each case, so that one dialog's run cannot colour the next; the fixture's
        // own session is not started here.
        Session s;
        OwningDialog dlg;
        dlg.ownColours = c.ownColours;
        s.start([&dlg] { dlg.doModal(); });
        ASSERT_TRUE(s.robot().waitUntil([&dlg] { return dlg.isCreated(); })) << c.name;
        EXPECT_EQ(s.onUi([&] { return dlg.backgroundColor(); }), c.window) << c.name;
        const ui::Bitmap shot = ui::grabWindow(dlg);
        // One pixel in from two opposite corners, to see that the background reaches across the
        // whole window.
        EXPECT_EQ(shot.pixel(1, 1), c.window) << c.name;
        EXPECT_EQ(shot.pixel(shot.width() - 2, shot.height() - 2), c.window) << c.name;
        // A control's answer is its own, not the window's.
        EXPECT_EQ(s.onUi([&] { return dlg.controlColors(&dlg.control(kEdit)).brush; }),
                  c.ownColours ? ui::rgb(200, 200, 200) : ui::kDialogFace)
            << c.name;
        s.onUi([&] { dlg.endDialog(ui::IDOK); });
    }
}

TEST_F(FontsColoursOwners, ADialogOrBoxBelongsToTheWindowThatAsksForIt) {
    OwningDialog main(kMain);
    OwningDialog nested(kNested);         // run from main's handler, no parent named
    OwningDialog named(kNamed, &nested);  // its parent named
    // Both calls block inside the handler: the box until it is answered, then the nested dialog
    // until it ends. Main's handler therefore stays on the stack for the rest of the test.
    main.onButton = [&](OwningDialog&) {
        ui::messageBox("from the UI thread", "Box");
        nested.doModal();
    };
    nested.onButton = [&](OwningDialog&) { named.doModal(); };
    named.onButton = [](OwningDialog& self) {
        // The worker belongs to `named`, and that is what gives its box and its dialog their
        // owner. The dialog lives on the worker's stack, so the test can reach it only through the
        // backend.
        self.startWorker([] {
            ui::messageBox("from a worker", "Worker Box");
            OwningDialog fromWorker(kFromWorker);
            fromWorker.onButton = [](OwningDialog& d) { d.endDialog(ui::IDOK); };
            fromWorker.doModal();
        });
    };
    open(main);
    auto& robot = session.robot();
    // Must be set before the first click, since the box opens before the nested dialog and would
    // otherwise wait for an answer.
    robot.setAutoAnswer(ui::IDOK);
    robot.click(main, kButton);
    robot.click(nested, kButton);
    robot.click(named, kButton);
    ui::Window* fromWorker = nullptr;
    // The worker opens this dialog in its own time, after its box has been answered, so its window
    // has to be waited for.
    ASSERT_TRUE(robot.waitUntil([&] { return (fromWorker = session.backend().openWindow(kFromWorker)); }));
    // Ends the worker's dialog, which lets the worker finish before `named` is closed below.
    robot.click(*fromWorker, kButton);

    struct Case {
        int window, owner;
    };
    // Main has no owner. Nested names no parent and gets the dialog whose handler runs it, named
    // has the parent it was given, and the worker's dialog gets the worker's window.
    for (const Case& c :
         {Case{kMain, 0}, Case{kNested, kMain}, Case{kNamed, kNested}, Case{kFromWorker, kNamed}})
        EXPECT_EQ(ownerOf(c.window), c.owner) << "dialog " << c.window;
    const auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].ownerId, kMain) << "a box from a handler: the innermost dialog";
    EXPECT_EQ(boxes[1].ownerId, kNamed) << "a box from a worker: the worker's window";
    EXPECT_EQ(session.onUi([&] { return named.ownerWindow(); }), &nested);
    // Innermost first, waiting each time: each doModal has to return into the handler that called
    // it before the dialog outside it can finish.
    for (OwningDialog* d : {&named, &nested, &main}) {
        session.onUi([d] { d->endDialog(ui::IDOK); });
        ASSERT_TRUE(robot.waitUntil([d] { return !d->isCreated(); }));
    }
}

}  // namespace
