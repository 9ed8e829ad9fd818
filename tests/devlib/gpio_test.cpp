/*
 * Runs the GPIO library against a small imitation of the sysfs tree in a temporary folder, so pin
 * directions, outputs and inputs are plain files that the tests write and read. The fixture resets
 * the library, points it at that tree and works in a second folder, where hardware.cfg declares
 * the board and vtcore.log collects messages. A typical test declares board 2, may change the
 * hardware id on GPIO 44 and 39, and then calls gpioOpen; the id at that moment decides which
 * lines are used.
 */
#include "devlib/gpio.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devlib/osutil.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

// GPIO numbers of every pin the board may use.
const int kAllGpios[] = {87, 81, 80, 9,  8,  76, 89, 77, 75, 61, 32, 33, 86, 62,
                         37, 46, 88, 73, 26, 27, 65, 71, 70, 72, 74, 44, 39};

// The iterator's own descriptor is counted too, so only the difference between two counts means
// anything.
int openFileCount() {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}

class Gpio : public ::testing::Test {
  protected:
    void SetUp() override {
        gpioResetForTests();
        osutilResetForTests();
        gpioSetSysfsRoot(sys.path().c_str());
        sys.write("kernel/debug/omap_mux/.keep", "");
        sys.write("class/gpio/export", "");
        // Writing to the plain export file creates nothing, so the pin folders have to exist
        // beforehand.
        for (int g : kAllGpios)
            std::filesystem::create_directories(sys.file("class/gpio/gpio" + std::to_string(g)));
        setHardwareId(0);
    }
    void TearDown() override {
        gpioResetForTests();
        gpioSetSysfsRoot(nullptr);
    }

    void declareBoard(int hardware = 2) {
        work.write("hardware.cfg", "#SDP\nsdpHardware = " + std::to_string(hardware) + "\n");
    }
    // Bit 0 is on GPIO 44 and bit 1 on GPIO 39, so id 2 writes 0 to the first and 1 to the second.
    void setHardwareId(int id) {
        sys.write("class/gpio/gpio44/value", id & 1 ? "1\n" : "0\n");
        sys.write("class/gpio/gpio39/value", id & 2 ? "1\n" : "0\n");
    }
    std::string gpioFile(int gpio, const char* name) {
        return sys.read("class/gpio/gpio" + std::to_string(gpio) + "/" + name);
    }

    tbtest::TempDir work;
    // Built from work.path(), so work must be declared before it.
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};  // these tests read the library log
    tbtest::TempDir sys;
};

TEST_F(Gpio, WithoutADeclaredBoardNothingIsSupported) {
    // -1 stands for no hardware.cfg and has to come first, since the file written for 1 stays in
    // the folder for later rounds.
    for (int hardware : {-1, 1, 3}) {
        gpioResetForTests();
        if (hardware >= 0) declareBoard(hardware);
        uint32_t bits = 99;
        EXPECT_EQ(gpioOpen(), 0);
        EXPECT_STREQ(gpioLastError(), "Not supported");
        EXPECT_EQ(gpioSetOutputs(1, 1), 0);
        EXPECT_STREQ(gpioLastError(), "Not supported");
        EXPECT_EQ(gpioReadInputs(3, &bits), 0);
        EXPECT_STREQ(gpioLastError(), "Not supported");
        // Cleared from 99 even though the call fails.
        EXPECT_EQ(bits, 0u);
    }
    EXPECT_EQ(gpioNotSupported(), 0);
}

TEST_F(Gpio, OperationsBeforeOpenFail) {
    declareBoard();
    uint32_t bits;
    EXPECT_EQ(gpioSetOutputs(1, 1), 0);
    EXPECT_STREQ(gpioLastError(), "GPIO interface not open");
    EXPECT_EQ(gpioReadInputs(1, &bits), 0);
    EXPECT_STREQ(gpioLastError(), "GPIO interface not open");
}

TEST_F(Gpio, OpenSetsUpEveryPinAndRaisesThreeOutputs) {
    declareBoard();
    ASSERT_EQ(gpioOpen(), 1) << gpioLastError();
    EXPECT_EQ(sys.read("kernel/debug/omap_mux/gpmc_ad12"), "37");
    EXPECT_EQ(sys.read("kernel/debug/omap_mux/lcd_hsync"), "7");
    EXPECT_EQ(gpioFile(44, "direction"), "in");
    EXPECT_EQ(gpioFile(87, "direction"), "out");
    for (int on : {32, 61, 88}) EXPECT_EQ(gpioFile(on, "value"), "1") << on;
    for (int off : {87, 81, 80, 9, 8, 65}) EXPECT_EQ(gpioFile(off, "value"), "0") << off;
    EXPECT_EQ(gpioFile(70, "direction"), "");  // the alternative pins stay unused
    EXPECT_EQ(gpioOpen(), 1);                  // once open, open again is a no-op
}

TEST_F(Gpio, OutputsAreWrittenOnlyWhenTheyChange) {
    declareBoard();
    ASSERT_EQ(gpioOpen(), 1);
    sys.write("class/gpio/gpio81/value", "x");  // a marker: any write replaces it
    // The line is already 0, so nothing is written. The library compares with the value it last
    // set and not with the file, whose x would not count as 0.
    EXPECT_EQ(gpioSetOutputs(0x1, 0), 1);
    EXPECT_EQ(gpioFile(81, "value"), "x");
    EXPECT_EQ(gpioSetOutputs(0x1 | 0x2, 0x1 | 0x2), 1);
    EXPECT_EQ(gpioFile(81, "value"), "1");
    EXPECT_EQ(gpioFile(80, "value"), "1");
    EXPECT_EQ(gpioSetOutputs(0x2, 0), 1);
    EXPECT_EQ(gpioFile(80, "value"), "0");
    EXPECT_EQ(gpioFile(81, "value"), "1");  // outside the mask
}

TEST_F(Gpio, HardwareIdThreeMovesTheFirstFourLines) {
    // Must precede gpioOpen, which picks the lines. With id 3, masks 0x1, 0x2, 0x4 and 0x8 drive
    // GPIO 71, 70, 72 and 74, while 81, 80, 9 and 8 stay untouched.
    setHardwareId(3);
    declareBoard();
    ASSERT_EQ(gpioOpen(), 1);
    for (int g : {70, 71, 72, 74}) EXPECT_EQ(gpioFile(g, "direction"), "out") << g;
    for (int g : {81, 80, 9, 8}) EXPECT_EQ(gpioFile(g, "direction"), "") << g;
    struct Case {
        uint32_t mask;
        int gpio;
    } cases[] = {{0x2, 70}, {0x1, 71}, {0x4, 72}, {0x8, 74}};
    for (const auto& c : cases) {
        ASSERT_EQ(gpioSetOutputs(c.mask, c.mask), 1);
        EXPECT_EQ(gpioFile(c.gpio, "value"), "1") << c.gpio;
    }
}

TEST_F(Gpio, HardwareIdPinsReadByMask) {
    setHardwareId(1);
    declareBoard();
    ASSERT_EQ(gpioOpen(), 1);
    uint32_t bits = 0;
    EXPECT_EQ(gpioReadInputs(3, &bits), 1);
    EXPECT_EQ(bits, 1u);
    setHardwareId(2);
    // Inputs are read from the files at each call. With id 2, mask 1 leaves out the set bit and
    // gives 0, and mask 3 gives 2.
    EXPECT_EQ(gpioReadInputs(1, &bits), 1);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(gpioReadInputs(3, &bits), 1);
    EXPECT_EQ(bits, 2u);
    sys.write("class/gpio/gpio39/value", "high");
    EXPECT_EQ(gpioReadInputs(2, &bits), 0);
    EXPECT_STREQ(gpioLastError(), "Failed to read GPIO");
}

TEST_F(Gpio, ReadsCloseEveryFileTheyOpen) {
    declareBoard();
    ASSERT_EQ(gpioOpen(), 1);
    // Counted after gpioOpen, so files held for open pins are in both counts. The second loop
    // below covers reads that fail, which must close their file as well.
    int before = openFileCount();
    uint32_t bits;
    for (int i = 0; i < 200; ++i) ASSERT_EQ(gpioReadInputs(3, &bits), 1);
    sys.write("class/gpio/gpio44/value", "?");
    for (int i = 0; i < 50; ++i) ASSERT_EQ(gpioReadInputs(1, &bits), 0);
    EXPECT_EQ(openFileCount(), before);
}

TEST_F(Gpio, UnreadableHardwareIdFailsTheOpen) {
    std::filesystem::remove_all(sys.file("class/gpio/gpio39"));
    declareBoard();
    EXPECT_EQ(gpioOpen(), 0);
    EXPECT_EQ(gpioFile(61, "value"), "1");  // the outputs are still set up
    uint32_t bits;
    // GPIO 44 still has its value file, yet reading it fails after the failed open, with a message
    // other than the one for an interface never opened.
    EXPECT_EQ(gpioReadInputs(1, &bits), 0);
    EXPECT_STREQ(gpioLastError(), "Failed to access GPIO input");
}

TEST_F(Gpio, PinSetUpFailuresAreLoggedAndDoNotFailTheOpen) {
    std::filesystem::remove_all(sys.file("class/gpio/gpio87"));
    std::filesystem::remove_all(sys.file("kernel/debug/omap_mux"));
    sys.write("kernel/debug/omap_mux", "");  // a file where the folder should be: every mux write fails
    declareBoard();
    ::testing::internal::CaptureStdout();
    // Succeeds although every mux write failed. gpioLastError keeps the text of a pin failure, so
    // only the return value tells whether the open worked.
    EXPECT_EQ(gpioOpen(), 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to configure pin mux: lcd_hsync\n"), std::string::npos);
    EXPECT_STREQ(gpioLastError(), "Failed to configure pin mux");
    std::string log = work.read("vtcore.log");
    EXPECT_NE(log.find("GPIO 87 (lcd_hsync) set-up failed: Failed to configure pin mux"), std::string::npos);

    gpioResetForTests();
    // With the mux folder back, GPIO 87 gets past the mux step and fails at setting the direction,
    // as its own folder is still gone.
    std::filesystem::remove(sys.file("kernel/debug/omap_mux"));
    sys.write("kernel/debug/omap_mux/.keep", "");
    EXPECT_EQ(gpioOpen(), 1);
    EXPECT_STREQ(gpioLastError(), "Failed to set GPIO direction");
    EXPECT_NE(work.read("vtcore.log").find("GPIO 87 (lcd_hsync) set-up failed: Failed to set GPIO direction"),
              std::string::npos);
}

TEST_F(Gpio, SetupPinsReportsAFailureAndSetsUpTheRest) {
    std::filesystem::remove_all(sys.file("class/gpio/gpio80"));
    GpioPin pins[3] = {
        {0x1, "a", 0x7, 81, nullptr, 1}, {0x2, "b", 0x7, 80, nullptr, 0}, {0x4, "", 0x7, 9, nullptr, 0}};
    EXPECT_EQ(gpioSetupPins(pins, 3, 1), 0);
    EXPECT_STREQ(gpioLastError(), "Failed to set GPIO direction");
    EXPECT_EQ(gpioFile(81, "value"), "1");
    EXPECT_EQ(gpioFile(9, "direction"), "");  // an entry without a pin name is skipped
    // A pin that was set up keeps its value file open, and this array belongs to the test, so the
    // test has to close it.
    if (pins[0].valueFile) fclose(pins[0].valueFile);
}

}  // namespace
