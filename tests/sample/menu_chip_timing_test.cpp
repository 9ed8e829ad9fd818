// The Linux program driven through its menu on a terminal against the simulated chip:
// autodetection, device information, the three settings with their bad entries, and the
// live display with the ways it ends. The client waits 40 ms for each reply and each packet,
// so what these tests see hangs on the chip answering within that time.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <regex>
#include <string>

#include "sim/pty/portlink.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/sample/support/SampleProgram.h"

namespace {

// The fixture pairs one program run with one simulated chip, whose registers, faults and received
// frames the tests reach through device(). startConnected() has to run before device() is used,
// because the chip does not exist until then; startDisplay() calls it first and goes on into
// option 6.
class SampleWithChip : public testing::Test {
  protected:
    // Puts a chip on the device, starts the program and connects through option 1.
    void startConnected(const sim::StrixelConfig& config = {}, const std::string& device = "ttyS2") {
        chip = std::make_unique<sim::PtyStrixel>(config);
        sample.linkDevice(chip->path(), device);
        sample.start();
        ASSERT_TRUE(sample.choose(1));
        ASSERT_TRUE(program().waitFor("Strixel found"));
        ASSERT_TRUE(sample.pressReturn());
        ASSERT_TRUE(program().waitFor("Strixel    : Connected"));
    }
    PtyProgram& program() { return sample.program(); }
    sim::StrixelChip& device() { return chip->chip(); }

    // Counts the frames whose second byte has 2 in its low four bits: 0x52 & 0x0F gives 2 and
    // counts, 0x51 gives 1 and does not. Frames dropped by clearFramesReceived() are no longer
    // counted.
    int setRegisterFrames() {
        int n = 0;
        for (const auto& f : device().framesReceived()) n += (f.bytes[1] & 0x0F) == 2;
        return n;
    }

    void exitProgram() {
        ASSERT_TRUE(sample.choose(7));
        EXPECT_EQ(program().waitExit(), 0);
    }

    // Last value shown on a counter line of the display, e.g. "Packet Errors".
    int lastCounter(const std::string& label) {
        std::regex line(label + " *: *(-?[0-9]+)");
        // -1 stands for a line that was never shown, which keeps a check for 0 errors from passing
        // on a missing line.
        int value = -1;
        const std::string& out = program().output();
        // The display prints the line again and again into the same output, so each match
        // overwrites the one before and the newest stays. After "Packet Errors : 1" and "Packet
        // Errors : 2" the result is 2.
        for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
            value = std::stoi((*it)[1]);
        return value;
    }

    // Streams scenario counts of a packet type through option 6.
    void startDisplay(int packetType, std::function<void(uint64_t, int32_t*)> counts, int rateDivisor = 10) {
        // The packet type and rate go into the configuration because startConnected() builds the
        // chip from it. The scenario follows once the chip exists and before option 6, so that
        // streaming starts with the wanted counts.
        sim::StrixelConfig config;
        config.packetType = packetType;
        config.rateDivisor = rateDivisor;
        startConnected(config);
        sim::StreamScenario scenario;
        scenario.kind = sim::StreamScenario::Kind::Raw;
        scenario.raw = std::move(counts);
        device().setScenario(scenario);
        ASSERT_TRUE(sample.choose(6));
        ASSERT_TRUE(program().waitFor("Press any key to stop"));
    }

    SampleProgram sample;
    std::unique_ptr<sim::PtyStrixel> chip;
};

}  // namespace

TEST_F(SampleWithChip, AutodetectShowsPortRateAndAddressOfTheChip) {
    sim::StrixelConfig config;
    config.address = 5;
    config.baudDivisor = 2;
    startConnected(config, "ttyUSB0");
    EXPECT_TRUE(
        program().waitFor("\r\nPort Number: 17\r\n"
                          "Baud Rate  : 460800\r\n"
                          "Address    : 5\r\n"));
    exitProgram();
    EXPECT_EQ(device().closeCount(), device().openCount()) << "the port is closed on the way out";
}

// Each case gets its own chip and program, so no connection is carried over to the next. The
// expected rate is 921600 divided by the divisor, as in 921600 / 24 = 38400. The port shown is the
// device's number plus 1 for ttyS and plus 17 for ttyUSB, so ttyUSB15 gives 32.
TEST(SampleAutodetect, FindsTheChipAtEachBaudRate) {
    const struct {
        int divisor, address;
        const char* device;
        const char* box;
    } cases[] = {
        {8, 1, "ttyS0", "Port Number: 1\r\nBaud Rate  : 115200\r\nAddress    : 1\r\n"},
        {24, 7, "ttyS9", "Port Number: 10\r\nBaud Rate  : 38400\r\nAddress    : 7\r\n"},
        {4, 2, "ttyS15", "Port Number: 16\r\nBaud Rate  : 230400\r\nAddress    : 2\r\n"},
        {2, 0, "ttyUSB3", "Port Number: 20\r\nBaud Rate  : 460800\r\nAddress    : 0\r\n"},
        {1, 4, "ttyUSB15", "Port Number: 32\r\nBaud Rate  : 921600\r\nAddress    : 4\r\n"},
    };
    for (const auto& c : cases) {
        sim::StrixelConfig config;
        config.address = static_cast<uint8_t>(c.address);
        config.baudDivisor = c.divisor;
        sim::PtyStrixel chip(config);
        SampleProgram sample;
        sample.linkDevice(chip.path(), c.device);
        auto& p = sample.start();
        ASSERT_TRUE(sample.choose(1));
        EXPECT_TRUE(p.waitFor("Strixel found")) << c.device;
        ASSERT_TRUE(sample.pressReturn());
        EXPECT_TRUE(p.waitFor(std::string("Strixel    : Connected\r\n") + c.box)) << c.device;
        ASSERT_TRUE(sample.choose(7));
        EXPECT_EQ(p.waitExit(), 0);
    }
}

TEST_F(SampleWithChip, DeviceInfoShowsTheRegistersDecoded) {
    startConnected();
    // Split items have the low byte first: 0x0D + 0x76 * 256 + 0x01 * 65536 = 95757, and 0x34 +
    // 0x01 * 256 = 308. The temperature sits in the upper twelve bits, so 0xFFF0 is -1, at 0.05
    // degrees a count. The rate is 1000 / 3, and 0x8001 as a signed word is -32767.
    const std::pair<int, int> regs[] = {
        {4, 0x0D},  {5, 0x76},  {6, 0x01},  // serial number 95757
        {7, 2},                             // chip type
        {1, 0x34},  {2, 0x01},              // firmware 308
        {26, 0xF0}, {27, 0xFF},             // temperature count -1: -0.05 degrees
        {15, 3},                            // 333.33 Hz
        {16, 4},    {17, 0x05},             // stream on power-up and user boresight
        {55, 0x01}, {56, 0x80},             // calibration revision as a signed word
    };
    // Poked after the connection is made, so the screen shows these values only if option 2 reads
    // them from the chip at that moment.
    for (auto [reg, value] : regs)
        device().pokeRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
    ASSERT_TRUE(sample.choose(2));
    EXPECT_TRUE(
        program().waitFor("Reading device info...\r\n"
                          "[ STRIXEL DEVICE INFO ]\r\n"
                          "=======================\r\n"
                          "Serial Number      : 95757\r\n"
                          "Strixel Type       : 2\r\n"
                          "Firmware Version   : 308\r\n"
                          "Temperature (deg C): -0.05\r\n"
                          "Data Rate (Hz)     : 333.33\r\n"
                          "Packet Type        : 4\r\n"
                          "Sync Enabled       : 0\r\n"
                          "Stream on Powerup  : 1\r\n"
                          "User Boresight     : 1\r\n"
                          "Cal Revision       : -32767\r\n"
                          "\r\nPress return to continue"));
    // The pause text was already matched at the end of the long string, so the return is typed
    // without waiting for it again.
    program().type("\r");
    exitProgram();
}

// The rate shown is otherwise 1000 divided by register 15. A zero there allows no division, and
// the screen is expected to show 0.00 and still reach its pause.
TEST_F(SampleWithChip, DeviceInfoWithRateDivisorZeroShowsNoRate) {
    startConnected();
    device().pokeRegister(15, 0);
    ASSERT_TRUE(sample.choose(2));
    EXPECT_TRUE(program().waitFor("Data Rate (Hz)     : 0.00\r\n"));
    ASSERT_TRUE(sample.pressReturn());
    exitProgram();
}

// The serial number takes three registers, so the fourth reply is the one for the chip type. The
// menu must come back after the error and still exit.
TEST_F(SampleWithChip, DeviceInfoNamesTheItemThatFailed) {
    startConnected();
    device().updateFaults([](sim::StrixelFaults& f) { f.dropReply = 4; });  // the chip type read
    ASSERT_TRUE(sample.choose(2));
    EXPECT_TRUE(program().waitFor("ERROR: Failed to get Strixel type\r\n"));
    ASSERT_TRUE(sample.pressReturn());
    exitProgram();
}

TEST_F(SampleWithChip, SettingsReachTheChip) {
    startConnected();
    ASSERT_TRUE(sample.choose(3));
    ASSERT_TRUE(program().waitFor("Current packet type  : 3\r\nNew packet type (1-9): "));
    program().type("9\r");
    EXPECT_TRUE(program().waitFor("Packet type set successfully"));
    ASSERT_TRUE(sample.pressReturn());
    ASSERT_TRUE(sample.choose(4));
    ASSERT_TRUE(program().waitFor("Current data rate divisor   : 10\r\nNew data rate divisor (1-10): "));
    program().type("7 then letters\r");  // the number at the start counts
    EXPECT_TRUE(program().waitFor("Data rate divisor set successfully"));
    ASSERT_TRUE(sample.pressReturn());
    const auto regs = device().registers();
    EXPECT_EQ(regs[16], 9);
    EXPECT_EQ(regs[15], 7);
    exitProgram();
}

// Divisor 4 means 921600 / 4 = 230400 baud. The chip and the host port both have to move to it, or
// the next read would go unanswered.
TEST_F(SampleWithChip, NewBaudRateIsFollowedByTheClient) {
    startConnected();
    ASSERT_TRUE(sample.choose(5));
    ASSERT_TRUE(program().waitFor("Current baud rate divisor   : 8\r\nNew baud rate divisor (1-24): "));
    program().type("4\r");
    EXPECT_TRUE(program().waitFor("Baud rate set successfully"));
    EXPECT_EQ(device().registers()[14], 4);
    EXPECT_EQ(device().baudRate(), 230400);
    ASSERT_TRUE(sample.pressReturn());
    EXPECT_TRUE(program().waitFor("Baud Rate  : 230400\r\n"));
    // The chip answers at its new rate, so reading goes on.
    ASSERT_TRUE(sample.choose(2));
    EXPECT_TRUE(program().waitFor("Cal Revision"));
    ASSERT_TRUE(sample.pressReturn());
    exitProgram();
}

// None of these divisors gives a rate the port layer accepts: 921600 / 3 is 307200, for example.
// The refusal has to come before a set-register frame goes out, because a chip already switched
// would be out of reach of a host still at 115200.
TEST_F(SampleWithChip, BaudDivisorTheHostCannotFollowIsRefusedBeforeTheChipIsTold) {
    startConnected();
    for (const char* divisor : {"3", "5", "12", "23"}) {
        device().clearFramesReceived();
        ASSERT_TRUE(sample.choose(5));
        ASSERT_TRUE(program().waitFor("New baud rate divisor (1-24): "));
        program().type(std::string(divisor) + "\r");
        EXPECT_TRUE(program().waitFor("Unsupported rate specified\r\n\r\nERROR: Failed to set baud rate\r\n"))
            << divisor;
        ASSERT_TRUE(sample.pressReturn());
        EXPECT_EQ(setRegisterFrames(), 0) << divisor;
        EXPECT_EQ(device().registers()[14], 8) << divisor;
    }
    ASSERT_TRUE(sample.choose(2));
    EXPECT_TRUE(program().waitFor("Cal Revision")) << "the chip is still reachable";
    ASSERT_TRUE(sample.pressReturn());
    exitProgram();
}

TEST_F(SampleWithChip, BadEntriesAtEverySettingPromptChangeNothing) {
    startConnected();
    device().clearFramesReceived();
    const struct {
        int option;
        const char* prompt;
        const char* tooHigh;
    } settings[] = {{3, "New packet type (1-9): ", "10"},
                    {4, "New data rate divisor (1-10): ", "11"},
                    {5, "New baud rate divisor (1-24): ", "25"}};
    for (const auto& s : settings) {
        // 0 and the tooHigh value lie one step outside the range on either side. The others are a
        // negative number, text without digits, an empty line and a number beyond 64 bits.
        for (std::string entry : {std::string("0"), std::string(s.tooHigh), std::string("-2"),
                                  std::string("abc"), std::string(""), std::string("99999999999999999999")}) {
            ASSERT_TRUE(sample.choose(s.option));
            ASSERT_TRUE(program().waitFor(s.prompt)) << s.option;
            program().type(entry + "\r");
            EXPECT_TRUE(program().waitFor("ERROR: Entry invalid\r\n")) << s.option << " '" << entry << "'";
            ASSERT_TRUE(sample.pressReturn());
            EXPECT_TRUE(program().waitFor("Select one of the following options")) << "menu again";
        }
    }
    // The frames were cleared after connecting, so zero here covers all 18 entries, six at each of
    // three prompts.
    EXPECT_EQ(setRegisterFrames(), 0);
    exitProgram();
}

TEST_F(SampleWithChip, DisplayShowsTheScaledValuesAndStopsOnAKey) {
    // The callback ignores its first argument, so each packet has the same nine counts and the
    // expected text stays fixed. The scales are 160 counts for 1 mrad, 25600 for 1 m/s, so 2560
    // shows 0.100, and 4000 for 1 G.
    startDisplay(4, [](uint64_t, int32_t* ch) {
        const int32_t counts[9] = {160, -320, 480, 2560, -5120, 7680, 4000, -8000, 12000};
        for (int i = 0; i < 9; ++i) ch[i] = counts[i];
    });
    EXPECT_TRUE(program().waitFor("Packet Type       :        4\r\n"));
    EXPECT_TRUE(
        program().waitFor("Delta Theta (mrad):    1.000   -2.000    3.000\r\n"
                          "Delta V  (m/s)    :    0.100   -0.200    0.300\r\n"));
    EXPECT_TRUE(
        program().waitFor("Mags (G)          :    1.000   -2.000    3.000\r\n"
                          "Euler Angles (rad):    0.000    0.000    0.000\r\n"
                          "Quaternion        :    0.000    0.000    0.000    0.000\r\n"));
    program().type("q");
    ASSERT_TRUE(program().waitFor("Press return to continue"));
    EXPECT_TRUE(program().terminalInLineMode());
    EXPECT_FALSE(device().streaming());
    EXPECT_EQ(lastCounter("Sequence Errors"), 0);
    EXPECT_GT(lastCounter("Packets Received"), 0);
    // The key was consumed: the pause still waits for its line.
    program().type("\r");
    EXPECT_TRUE(program().waitFor("Choice: "));
    program().type("7\r");
    EXPECT_EQ(program().waitExit(), 0);
}

TEST_F(SampleWithChip, EulerStreamLeavesTheOtherLinesAtZero) {
    // 10000 counts are 1 rad, so -20000 shows -2.000 and 5000 shows 0.500. Only the Euler line may
    // change with packet type 5.
    startDisplay(5, [](uint64_t, int32_t* ch) {
        ch[0] = 10000;
        ch[1] = -20000;
        ch[2] = 5000;
    });
    EXPECT_TRUE(
        program().waitFor("Delta Theta (mrad):    0.000    0.000    0.000\r\n"
                          "Delta V  (m/s)    :    0.000    0.000    0.000\r\n"
                          "Mags (G)          :    0.000    0.000    0.000\r\n"
                          "Euler Angles (rad):    1.000   -2.000    0.500\r\n"
                          "Quaternion        :    0.000    0.000    0.000    0.000\r\n"
                          "Rot[0][]          :    0.000    0.000    0.000\r\n"));
    program().type("q");
    ASSERT_TRUE(sample.pressReturn());
    exitProgram();
}

TEST_F(SampleWithChip, SilentChipCountsPacketErrorsUntilTheKey) {
    startDisplay(3, [](uint64_t, int32_t*) {});
    ASSERT_TRUE(program().waitFor("Packets Received"));
    device().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    // The display goes on with the last values while the time-outs add up.
    for (int i = 0; i < 100 && lastCounter("Packet Errors") < 3; ++i)
        program().waitFor("Packet Errors", std::chrono::milliseconds(200));
    // Each missing packet costs the client its 40 ms wait, so three errors need about 120 ms,
    // while the loop allows 100 rounds of up to 200 ms. The count is a lower bound because it
    // keeps rising until the key.
    EXPECT_GE(lastCounter("Packet Errors"), 3);
    program().type("q");
    ASSERT_TRUE(program().waitFor("Press return to continue"));
    EXPECT_TRUE(program().terminalInLineMode());
    program().type("\r");
    exitProgram();
}

TEST_F(SampleWithChip, ChipThatHangsUpEndsTheDisplay) {
    startDisplay(3, [](uint64_t, int32_t*) {});
    ASSERT_TRUE(program().waitFor("Packets Received"));
    // No key is typed before the pause, so the failed read alone must end the display. The stop
    // command then fails too, since it needs the same port.
    chip->pty().hangUp();
    EXPECT_TRUE(program().waitFor("Read failed"));
    EXPECT_TRUE(program().waitFor("ERROR: Failed to stop streaming\r\n"));
    ASSERT_TRUE(program().waitFor("Press return to continue"));
    EXPECT_TRUE(program().terminalInLineMode()) << "no key was pressed, yet the terminal is back";
    program().type("\r");
    exitProgram();
}

TEST_F(SampleWithChip, SignalDuringTheDisplayRestoresTheTerminal) {
    startDisplay(3, [](uint64_t, int32_t*) {});
    ASSERT_TRUE(program().waitFor("Packets Received"));
    // Checked first, because the line mode seen at the end means something only if the display had
    // switched it off.
    EXPECT_FALSE(program().terminalInLineMode());
    program().signal(SIGTERM);
    program().waitExit();
    EXPECT_EQ(program().termSignal(), SIGTERM);
    EXPECT_TRUE(program().terminalInLineMode());
}

TEST_F(SampleWithChip, EndOfInputAfterTheDisplayExits) {
    startDisplay(3, [](uint64_t, int32_t*) {});
    ASSERT_TRUE(program().waitFor("Packets Received"));
    program().type("q");
    ASSERT_TRUE(program().waitFor("Press return to continue"));
    // The key ends the display and the input ends only at the pause, so this covers the pause's
    // read and not the key poll. End of input there leaves the program with status 0.
    program().endInput();
    EXPECT_EQ(program().waitExit(), 0);
    EXPECT_TRUE(program().terminalInLineMode());
}

TEST_F(SampleWithChip, PacketTypeWithoutALengthDoesNotStartTheDisplay) {
    startConnected();
    // The menu accepts types 1 to 9 only, so 12 is written straight into register 16. The program
    // is expected to refuse it before the chip starts to stream.
    device().pokeRegister(16, 12);
    ASSERT_TRUE(sample.choose(6));
    EXPECT_TRUE(program().waitFor("Unsupported packet type\r\n\r\nERROR: Failed to start streaming\r\n"));
    ASSERT_TRUE(sample.pressReturn());
    EXPECT_FALSE(device().streaming());
    exitProgram();
}
