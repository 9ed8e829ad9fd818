// Which serial ports open: the count Detect Serial Ports shows and the list the processor
// pass-through offers.
#include <gtest/gtest.h>

#include "stations/utilities/PortDetection.h"
#include "tests/stations/utilities/PortsFixture.h"
#include "tests/support/envguard.h"

namespace utilitiestest {
namespace {

class PortDetection : public PortsFixture {
  protected:
    void SetUp() override {
        for (int com : {1, 7, 30, 31}) lines[com] = &addLine(com);
        addHeldLine(2);
    }
    std::map<int, tbtest::PtyPair*> lines;
};

TEST_F(PortDetection, CountsCom1ToCom30ThatOpenAt1152Baud) {
    EXPECT_EQ(CountSerialPorts(), 3) << "COM1, COM7 and COM30; COM2 is held, COM31 not tried";
    for (int com : {1, 7, 30}) EXPECT_EQ(lines[com]->lineSpeed(), 1152u) << "COM" << com;
    EXPECT_NE(lines[31]->lineSpeed(), 1152u);
    // Each was closed again.
    for (int index : {0, 6, 29}) {
        EXPECT_EQ(serutilOpen(index, 9600, 0), 1) << serutilLastError();
        serutilClose(index);
    }
    EXPECT_EQ(DetectedPortsText(3), "Detected 3 Serial Ports.");
}

TEST_F(PortDetection, ThePortFileIsNotConsulted) {
    // While a port file exists the library's own opening tries only the ports it lists.
    tbtest::TempDir settings;
    settings.write("vtports.ini", "PORT7 = COM7\n");
    tbtest::EnvGuard ini("VTPORTS_INI_DIR", settings.path());
    EXPECT_EQ(CountSerialPorts(), 3);
}

TEST_F(PortDetection, APortThisProgramHoldsIsNeitherCountedNorClosed) {
    ASSERT_EQ(serutilOpen(6, 115200, 0), 1);
    EXPECT_EQ(CountSerialPorts(), 2);
    EXPECT_EQ(serutilSendByte(6, 0x5A, 0), 1) << "still open";
    EXPECT_EQ(lines[7]->readExactly(1), "\x5A");
    EXPECT_EQ(lines[7]->lineSpeed(), 115200u);
}

TEST_F(PortDetection, ClosingFirstListsThePortsThisProgramHoldsToo) {
    ASSERT_EQ(serutilOpen(6, 115200, 0), 1);
    EXPECT_EQ(OpenablePorts(64, 115200, true), (std::vector<int>{0, 6, 29, 30}));
    EXPECT_EQ(serutilSendByte(6, 0x5A, 0), 0) << "closed after the probe";
    EXPECT_TRUE(OpenablePorts(0, 115200, true).empty());
}

}  // namespace
}  // namespace utilitiestest
