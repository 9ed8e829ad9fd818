#pragma once
// The command interface on the headless backend, with simulated chips and bare lines named as
// COM ports in a folder of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chiptools/prottest/DLG_SX_ProtTest.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/chipports.h"
#include "ui/headless/Session.h"

namespace prottest {

using Bytes = std::vector<uint8_t>;

class ProtTestTest : public ::testing::Test {
  protected:
    void SetUp() override { res::registerAll(); }
    void TearDown() override {
        session.reset();  // ends the dialog first
        dlg.reset();
    }

    sim::PtyStrixel& addChip(int comNumber, const sim::StrixelConfig& config = {}) {
        return ports.addChip(comNumber, config);
    }
    tbtest::PtyPair& addLine(int comNumber) { return ports.addLine(comNumber); }

    // Opens the dialog and waits until its init has run; boxes are answered OK and recorded.
    void open() {
        session.reset();
        dlg = std::make_unique<DLG_SX_ProtTest>();
        session = std::make_unique<ui::headless::Session>();
        robot().setAutoAnswer(ui::IDOK);
        session->start([this] { dlg->doModal(); });
        ASSERT_TRUE(robot().waitUntil([this] { return dlg->isCreated(); }));
        robot().settle();
    }

    ui::headless::Robot& robot() { return session->robot(); }
    std::vector<ui::headless::MessageBoxRecord> boxes() const { return session->record().messageBoxes; }
    int portIndex() {
        return session->onUi([this] { return dlg->m_portIndex; });
    }
    bool portOpenFlag() {
        return session->onUi([this] { return dlg->m_portOpen; });
    }
    std::string commandText() { return dlg->edit(IDC_PT_COMMAND).text(); }
    std::string responseText() { return dlg->richEdit(IDC_PT_RESPONSE).text(); }
    std::string selectedText(int id) {
        auto& list = dlg->combo(id);
        return list.itemText(list.curSel());
    }
    std::vector<std::string> items(int id) {
        std::vector<std::string> out;
        auto& list = dlg->combo(id);
        for (int i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
        return out;
    }

    void sendCommand(const std::string& text) {
        robot().type(*dlg, IDC_PT_COMMAND, text);
        robot().click(*dlg, IDC_PT_SEND_COMMAND);
    }
    void sendPreset(int index) {
        robot().select(*dlg, IDC_PT_PRESET, index);
        robot().click(*dlg, IDC_PT_SEND_PRESET);
    }
    // Waits until the dialog's port holds at least n received bytes (bounded generously).
    bool waitForInput(int n) {
        const int port = portIndex();
        return robot().waitUntil(
            [&] {
                return session->onUi([&] {
                    int count = 0;
                    serutilRxCount(port, &count);
                    return count >= n;
                });
            },
            ui::headless::Robot::Duration(20000));
    }
    // Waits until the chip has taken a frame after the first `before`, and returns the last one.
    Bytes lastFrameAfter(sim::PtyStrixel& chip, size_t before) {
        robot().waitUntil([&] { return chip.chip().framesReceived().size() > before; },
                          ui::headless::Robot::Duration(20000));
        const auto frames = chip.chip().framesReceived();
        return frames.size() > before ? frames.back().bytes : Bytes{};
    }

    tbtest::ChipPorts ports;
    std::unique_ptr<DLG_SX_ProtTest> dlg;
    std::unique_ptr<ui::headless::Session> session;
};

// Hex text of raw bytes, as the response shows them.
inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

}  // namespace prottest
