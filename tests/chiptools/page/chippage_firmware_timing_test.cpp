// The update button of the chip page: the update runs as the page's worker and keeps the page's
// other tools away from the port while it uses it. The update reads its 'Get Mode' reply once,
// 10 ms after the request; a reply later than that is taken for the first block's
// acknowledgement and the block is written again, so the image this test finds in the chip hangs
// on the chip answering within those 10 ms.
#include <gtest/gtest.h>

#include "app/shared/AppGlobals.h"
#include "chiptools/common/ChipGlobals.h"
#include "tests/chiptools/page/ChipPageFixture.h"
#include "tests/support/tempdir.h"

namespace chippagetest {
namespace {

class FirmwareButtons : public ChipPageTest {
  protected:
    std::string WriteImage(size_t length) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 13);
        return files_.write("image.vtf", bytes);
    }
    tbtest::TempDir files_;
};

TEST_F(FirmwareButtons, UpdateDisablesTheOtherToolsUntilItEnds) {
    auto& chip = addChip(3);
    openPage();
    ASSERT_TRUE(connectManually());
    ASSERT_TRUE(page().control(IDC_SX_SHOW_REGISTERS).isEnabled());
    // The chip answers slowly, so the update is still running when the test looks.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.replyDelayMs = 5; });

    robot().answerNextFileDialog(WriteImage(2048));
    robot().click(page(), IDC_SX_FIRMWARE_UPDATE);
    ASSERT_TRUE(waitUntil([&] { return line(5) == "Programming Target Device . . ."; }));
    for (int id : {IDC_SX_SHOW_REGISTERS, IDC_SX_SEARCH_AND_CONNECT, IDC_SX_CONNECT_MANUALLY,
                   IDC_SX_RECOVER_DEVICE, IDC_SX_FIRMWARE_UPDATE})
        EXPECT_FALSE(page().control(id).isEnabled()) << id;

    ASSERT_TRUE(waitUntil([&] { return line(9) == "Firmware Upgrade Complete."; }, 120000));
    // The worker gives the tools back one after another: wait for the last of them.
    for (int id :
         {IDC_SX_FIRMWARE_UPDATE, IDC_SX_SHOW_REGISTERS, IDC_SX_SEARCH_AND_CONNECT, IDC_SX_RECOVER_DEVICE})
        EXPECT_TRUE(waitUntil([&] { return page().control(id).isEnabled(); })) << id;
    EXPECT_FALSE(g_sxPortOpen.load()) << "the user reconnects after power-cycling the chip";
    EXPECT_EQ(page().m_firmwareFilePath, files_.file("image.vtf"));
    auto dialogs = session().record().fileDialogs;
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(chip.chip().programImage().size(), 2048u);
}

}  // namespace
}  // namespace chippagetest
