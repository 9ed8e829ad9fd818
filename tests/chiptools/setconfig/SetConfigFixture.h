/*
 * Opens the register settings dialog over a simulated chip and lets tests pick list entries and
 * read back the status text and its colour. A test calls open() before the other helpers, which
 * need the dialog to exist.
 */
#pragma once
// The register settings dialog on a headless session against a chip on COM3.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chiptools/setconfig/DLG_SX_SetConfig.h"
#include "res/ResourceIds.h"
#include "tests/chiptools/common/ChipBench.h"

namespace settest {

class SetConfigTest : public ::testing::Test {
  protected:
    void open(const sim::StrixelConfig& cfg = {}) {
        bench = std::make_unique<chiptest::ChipBench>(cfg);
        ASSERT_TRUE(chiptest::openModal(session, dlg));
        ASSERT_TRUE(g_sxPortOpen) << "the dialog opens the chip's port itself";
    }
    void choose(int parameter, int value) {
        session.robot().select(dlg, IDC_SC_PARAMETER, parameter);
        session.robot().select(dlg, IDC_SC_VALUE, value);
    }
    std::string status() { return dlg.control(IDC_SC_STATUS).text(); }
    ui::Color statusColor() {
        return session.onUi([this] { return dlg.controlColors(&dlg.control(IDC_SC_STATUS)).textColor; });
    }

    // Declared first so that it is destroyed last, after the dialog and the session that work with
    // its chip.
    std::unique_ptr<chiptest::ChipBench> bench;
    ui::headless::Session session;
    DLG_SX_SetConfig dlg;
};

}  // namespace settest
