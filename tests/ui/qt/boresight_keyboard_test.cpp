// The boresight utility tells "Configuration Succeeded" from its OnInitDialog, before its own
// window is up: the box has the keyboard all the same, when the window system activates the
// utility after it, and Enter answers it; then the keys go to the utility.
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/ui/qt/ChipQtFixture.h"
#include "tests/ui/qt/QtInput.h"

namespace {

constexpr int kPort = 4;  // COM5

class BoresightKeyboard : public ChipQtFixture {};

TEST_F(BoresightKeyboard, EnterAnswersTheBoxItOpensWithAndEscapeThenClosesIt) {
    sim::PtyStrixel& chip = chips->addChip(kPort + 1);
    connectChip(chip, kPort);
    DLG_SX_ExtCal dlg;
    run([&] { dlg.doModal(); },
        [&] {
            // An X11 window manager applies the utility's activation once it is mapped: after
            // the box came up.
            expectTheBoxKeepsTheKeysUntilEnterAnswersIt(dlg, "Configuration Succeeded");
            ui::onUi([] { qtinput::keyAtTheKeyboard(Qt::Key_Escape); });
            EXPECT_TRUE(waitUntil([&] { return !dlg.isCreated(); }, std::chrono::seconds(5)));
        });
}

}  // namespace
