// The Windows build of sxk_sample under wine against the simulated chip: autodetection
// over COM1-COM32 and the device information.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "sim/strixel/ptystrixel.h"
#include "tests/sample/wine/WinePrefix.h"

namespace {

// The suite shares one prefix, while each test gets a chip of its own and remaps the ports to it
// through attach.
class WindowsSample : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix = new WinePrefix(SXK_WINE_PREFIX);
        // The result is kept rather than asserted here, so that SetUp can fail each test with the
        // reason from error().
        prefixReady = prefix->ensure();
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(prefixReady) << prefix->error(); }

    // Puts a chip on COM com and maps the ports; every other COM leads nowhere.
    void attach(int com, const sim::StrixelConfig& config) {
        chip = std::make_unique<sim::PtyStrixel>(config);
        useStandardSpeed(chip->path());
        ASSERT_TRUE(prefix->mapPorts({{com, chip->path()}})) << prefix->error();
        // Taken last, after the speed setting and the port mapping have touched the terminal, so a
        // test can subtract the opens counted before its own run.
        opensBefore = chip->chip().openCount();
    }

    // Wine reads the line settings through the standard speed codes only; the simulated
    // terminal starts with a speed code of its own, which wine refuses as invalid.
    static void useStandardSpeed(const std::string& path) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK
        // keeps open from waiting for a carrier.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        struct termios tio;
        ASSERT_EQ(tcgetattr(fd, &tio), 0);
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        // The settings belong to the terminal, not to this descriptor, so they outlast the close
        // below.
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
        close(fd);
    }

    static WinePrefix* prefix;
    static bool prefixReady;
    std::unique_ptr<sim::PtyStrixel> chip;
    int opensBefore = 0;
};

WinePrefix* WindowsSample::prefix = nullptr;
bool WindowsSample::prefixReady = false;

}  // namespace

TEST_F(WindowsSample, AutodetectFindsTheChipAndShowsItsDeviceInfo) {
    sim::StrixelConfig config;
    config.address = 3;
    config.baudDivisor = 4;  // 230400
    attach(5, config);
    // Two different values, so the type line (1) and the packet type line (9) in the output cannot
    // be mistaken for each other.
    chip->chip().pokeRegister(7, 1);
    chip->chip().pokeRegister(16, 9);
    // The whole dialogue is fixed in advance: choices 1, 2 and 7, with an empty line after each of
    // the first two for the pause that follows.
    const WineRun run = prefix->run(SXK_WINDOWS_EXE, "1\n\n2\n\n7\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("Strixel found\r\n"), std::string::npos) << out;
    EXPECT_NE(
        out.find("Strixel    : Connected\r\nPort Number: 5\r\nBaud Rate  : 230400\r\nAddress    : 3\r\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("[ STRIXEL DEVICE INFO ]\r\n"
                       "=======================\r\n"
                       "Serial Number      : 95757\r\n"
                       "Strixel Type       : 1\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Packet Type        : 9\r\n"), std::string::npos) << out;
    EXPECT_EQ(chip->chip().openCount() - opensBefore, 1) << "one open of the chip's port, by the search";
}

TEST_F(WindowsSample, SettingReachesTheChip) {
    attach(17, sim::StrixelConfig{});
    const WineRun run = prefix->run(SXK_WINDOWS_EXE, "1\n\n3\n6\n\n7\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Port Number: 17\r\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Packet type set successfully"), std::string::npos) << run.output;
    // Looks at the chip itself, not just the success message: the 6 typed after choice 3 must have
    // arrived in register 16.
    EXPECT_EQ(chip->chip().registers()[16], 6);
}

TEST_F(WindowsSample, NoChipOnAnyPortIsReportedAndEndOfInputExits) {
    attach(9, sim::StrixelConfig{});
    // COM9 still leads to a live terminal, but the chip behind it is silent, so the search meets a
    // port that opens and does not answer as well as ports that lead nowhere.
    chip->chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    // Without the final 7 of the other tests, the program runs out of input at the menu and must
    // still end with status 0.
    const WineRun run = prefix->run(SXK_WINDOWS_EXE, "1\n\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("No Strixels found"), std::string::npos) << run.output;
}
