#pragma once
// The utilities page as the standard-mode main dialog's base page, over a bench of simulated
// stations: clicks on the page, its timer, the main dialog's lines and buttons, and whether the
// device library left a port closed.
#include <string>

#include "devlib/devcore/devcore.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "sim/stations/ptystation.h"
#include "stations/utilities/TAB_BLANK.h"
#include "tests/shell/StandardModeFixture.h"

class UtilitiesMainFixture : public StandardModeFixture {
  protected:
    UtilitiesMainFixture() { ResetWirelessTablesForTests(); }
    ~UtilitiesMainFixture() override { ResetWirelessTablesForTests(); }

    TAB_BLANK& page() { return dlg->m_blankPage; }
    void click(int id) { session.robot().click(page(), id); }
    // The page's timer now, as its period would bring it.
    void tick() { session.robot().fireTimer(page(), 1); }
    bool pageTimer() {
        return onUi([&] { return page().hasTimer(1); });
    }
    bool pageEnabled() {
        return onUi([&] { return page().isWindowEnabled(); });
    }
    // Neither the serial layer nor the line's far end has the station's port open.
    bool portClosed(int comNumber, sim::PtyStation& station) {
        int waiting = 0;
        if (serutilRxCount(comNumber - 1, &waiting) != 0) return false;
        return session.robot().waitUntil([&] { return !station.pty().hostOpen(); });
    }
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& b : session.record().messageBoxes) texts.push_back(b.text);
        return texts;
    }
};
