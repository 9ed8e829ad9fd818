// The port assignment file: how its lines read, where it is found, and what it does to opens.
#include <gtest/gtest.h>

#include <string>

#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/serutil_ini.h"
#include "platform/clock.h"
#include "tests/support/envguard.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

// One file text, the port number asked for and the entry expected. The fields after matched are
// compared only when a match is expected.
struct LineCase {
    const char* file;
    int port;
    bool matched;
    int type;
    int com;
    int extra;
    bool bluetooth;
    const char* value;
};

TEST(SerutilIniParse, LinesReadAsTheirEntries) {
    // Case does not matter and the value comes back in capitals. COM names and BLUETOOTH give type
    // 1, a bare number type 3, and an address with a port type 4, where the number after the colon
    // lands in com. Without a number the port keeps its own, so "PORT3 = COM" gives 3. The value
    // ends at a blank, so "/bluetooth" has no effect. The first of two entries wins, PORT10 is not
    // taken for PORT1, and a line that starts with blanks does not match.
    const LineCase cases[] = {
        {"PORT1 = COM7\n", 1, true, 1, 7, 0, false, "COM7"},
        {"port1 = com7\n", 1, true, 1, 7, 0, false, "COM7"},
        {"PORT1=COM7\n", 1, true, 1, 7, 0, false, "COM7"},
        {"PORT2 = COM4:BLUETOOTH\n", 2, true, 1, 4, 0, true, "COM4:BLUETOOTH"},
        {"PORT2 = com4:bluetooth:9\n", 2, true, 1, 4, 9, true, "COM4:BLUETOOTH:9"},
        {"PORT3 = BLUETOOTH\n", 3, true, 1, 3, 0, true, "BLUETOOTH"},
        {"PORT3 = COM\n", 3, true, 1, 3, 0, false, "COM"},
        {"PORT5 = 12\n", 5, true, 3, 12, 0, false, "12"},
        {"PORT6 = 10.0.0.7:4001\n", 6, true, 4, 4001, 0, false, "10.0.0.7"},
        {"PORT1 = COM7 /bluetooth\n", 1, true, 1, 7, 0, false, "COM7"},
        {"PORT1 = COM7\r\nPORT2 = COM9\r\n", 2, true, 1, 9, 0, false, "COM9"},
        {"PORT1 = COM7\nPORT1 = COM8\n", 1, true, 1, 7, 0, false, "COM7"},
        {"; comment\n[ports]\nPORT10 = COM2\nPORT1 = COM5\n", 1, true, 1, 5, 0, false, "COM5"},
        {"PORT1 = COM7\n", 2, false, 0, 0, 0, false, ""},
        {"", 1, false, 0, 0, 0, false, ""},
        {"  PORT1 = COM7\n", 1, false, 0, 0, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SerutilIniEntry e = serutilIniParse(c.file, c.port);
        // A text handed in directly counts as a found file even when it is empty or has no entry
        // for the port.
        EXPECT_TRUE(e.fileFound);
        EXPECT_EQ(e.matched, c.matched);
        if (!c.matched) continue;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.comNumber, c.com);
        EXPECT_EQ(e.extra, c.extra);
        EXPECT_EQ(e.bluetooth, c.bluetooth);
        EXPECT_EQ(e.value, c.value);
    }
}

TEST(SerutilIniParse, LongLinesAreReadInPiecesOf127Characters) {
    // The second piece of an over-long line reads as a line of its own.
    std::string file = "X" + std::string(126, ' ') + "PORT4 = COM11\n";
    // The X and its 126 blanks fill the first piece exactly, so PORT4 stands at the start of the
    // second. With one blank fewer the P would still belong to the first piece and the entry would
    // not be seen.
    SerutilIniEntry e = serutilIniParse(file, 4);
    EXPECT_TRUE(e.matched);
    EXPECT_EQ(e.comNumber, 11);
}

class SerutilIniFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Open ports and the log's first-message state live in the libraries, so both are cleared
        // before each test.
        serutilResetForTests();
        osutilResetForTests();
    }
    void TearDown() override { serutilResetForTests(); }
    std::string lastError() const { return serutilLastError(); }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::ComDir ports;
    tbtest::EnvGuard noIniDir{"VTPORTS_INI_DIR"};
    tbtest::EnvGuard logOn{"VT_NOLOG"};  // these tests read the library log
};

TEST_F(SerutilIniFiles, TheFileIsFoundThroughTheFolderSettingOrTheCurrentFolder) {
    EXPECT_FALSE(serutilIniLookup(1).fileFound);
    work.write("vtports.ini", "PORT1 = COM2\n");
    EXPECT_EQ(serutilIniLookup(1).comNumber, 2) << "the current folder";

    work.write("cfg/vtports.ini", "PORT1 = COM3\n");
    // The folder may be given without a separator at its end, with a slash or with a backslash,
    // and each form must lead to the same file. COM3 tells it from the file in the current folder,
    // which says COM2.
    for (std::string dir : {work.file("cfg"), work.file("cfg") + "/", work.file("cfg") + "\\"}) {
        tbtest::EnvGuard iniDir("VTPORTS_INI_DIR", dir);
        EXPECT_EQ(serutilIniLookup(1).comNumber, 3) << dir;
    }
    tbtest::EnvGuard missing("VTPORTS_INI_DIR", work.file("nowhere"));
    EXPECT_EQ(serutilIniLookup(1).comNumber, 2) << "a folder without the file falls through";
    tbtest::EnvGuard empty("VTPORTS_INI_DIR", "");
    EXPECT_EQ(serutilIniLookup(1).comNumber, 2);
}

TEST_F(SerutilIniFiles, AnEntryMovesThePortToAnotherComNumber) {
    tbtest::PtyPair device;
    ports.addPort(7, device.slavePath());
    work.write("vtports.ini", "port1 = com7\n");
    // Index 0 is port 1. Only COM7 has a device here, so the open can succeed only through the
    // entry. The last argument of 1 makes the open follow the file.
    ASSERT_EQ(serutilOpen(0, 115200, 1), 1) << lastError();
    ASSERT_EQ(serutilSendBuffer(0, "hi", 2, 1), 1);
    EXPECT_EQ(device.readExactly(2), "hi");
    EXPECT_NE(work.read("vtcore.log").find("Opening port: COM7 (S:1 N:0 DP:7 DT:1 RT:0)\n"),
              std::string::npos);
    // The message names COM7, the number the entry led to, and not the port that was asked for.
    EXPECT_EQ(serutilOpen(0, 115200, 1), 0);
    EXPECT_EQ(lastError(), "COM7 already in use\n");
}

TEST_F(SerutilIniFiles, WithAFilePresentOnlyListedPortsOpen) {
    tbtest::PtyPair device;
    ports.addPort(2, device.slavePath());
    work.write("vtports.ini", "PORT1 = COM1\nPORT3 = 12\nPORT4 = 10.1.2.3:5000\n");
    // Index 1 is port 2, which has a device on COM2 but no line in the file. Indexes 2 and 3 are
    // listed, but with a bare number and an address, and those do not open either.
    for (int index : {1, 2, 3}) {
        EXPECT_EQ(serutilOpen(index, 115200, 1), 0) << index;
        EXPECT_EQ(lastError(), "") << "refused without a text";
    }
    // With 0 as the last argument the file is left out, and port 2 goes to COM2 again.
    EXPECT_EQ(serutilOpen(1, 115200, 0), 1) << "without the file COM2 opens: " << lastError();

    work.write("vtports.ini", "");
    EXPECT_EQ(serutilOpen(0, 115200, 1), 0) << "an empty file lists nothing";
}

TEST_F(SerutilIniFiles, ABluetoothPortThatNeverOpensTriesFourTimes) {
    // COM4 is never given a device, so each attempt fails at once and the time measured below is
    // made up of the pauses.
    work.write("vtports.ini", "PORT2 = COM4:BLUETOOTH\n");
    double start = platform::monotonicSeconds();
    EXPECT_EQ(serutilOpen(1, 115200, 1), 0);
    double took = platform::monotonicSeconds() - start;
    EXPECT_EQ(lastError(), "Failed to open " + ports.path() + "/COM4 (No such file or directory)\n");
    // Four pauses make 2.0 s, and the bound sits a little lower to allow for timer inaccuracy.
    EXPECT_GE(took, 1.9) << "four pauses of 500 ms";
    std::string log = work.read("vtcore.log");
    int attempts = 0;
    // Named by the port's index plus one (port 2), with the device the entry moved it to.
    const std::string attempt = "Bluetooth: Trying to open port 2 (" + ports.path() + "/COM4). Time: ";
    for (size_t at = log.find(attempt); at != std::string::npos; at = log.find(attempt, at + 1)) ++attempts;
    EXPECT_EQ(attempts, 4) << log;
    // The kind comes from the file's entry, so it is 2 even though the port never opened.
    EXPECT_EQ(serutilPortKind(1, 1), 2);
}

TEST_F(SerutilIniFiles, ABluetoothPortSendsWithoutWaitingAndPausesOnClose) {
    tbtest::PtyPair device;
    ports.addPort(3, device.slavePath());
    // The entry names no COM number, so port 3 stays on COM3, where the device is.
    work.write("vtports.ini", "PORT3 = BLUETOOTH\n");
    ASSERT_EQ(serutilOpen(2, 115200, 1), 1) << lastError();
    // Here the second argument is 0, and the answer still follows the entry the port was opened
    // with.
    EXPECT_EQ(serutilPortKind(2, 0), 2);
    EXPECT_NE(
        work.read("vtcore.log").find("Bluetooth: Port 3 (" + ports.path() + "/COM3) opened on attempt 1."),
        std::string::npos);
    EXPECT_EQ(serutilSendBuffer(2, "ping", 4, 1), 1);
    EXPECT_EQ(device.readExactly(4), "ping");
    double start = platform::monotonicSeconds();
    EXPECT_EQ(serutilClose(2), 1);
    // Closing pauses for about half a second, and the bound leaves some room below that.
    EXPECT_GE(platform::monotonicSeconds() - start, 0.45);
    work.write("vtports.ini", "PORT9 = COM9\n");
    // The file now lists only PORT9. Asked with 1, the port takes its kind from the file as it
    // stands now, and asking with 0 afterwards must not bring back the 2 from when it was open.
    EXPECT_EQ(serutilPortKind(2, 1), 0) << "a file without the port's entry";
    EXPECT_EQ(serutilPortKind(2, 0), 0);
}

}  // namespace
