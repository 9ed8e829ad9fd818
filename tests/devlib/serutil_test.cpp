// The serial layer over real pseudo-terminals: the test plays the device on the master side.
#include "devlib/serutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "devlib/osutil.h"
#include "platform/clock.h"
#include "tests/support/envguard.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

// Runs the serial calls against a real pseudo-terminal: the layer opens the slave side by COM
// number, while the test writes, reads, stalls or hangs up the master side. Calls take a
// zero-based index but texts name the COM number, so index 2 appears as COM3. State is kept
// between calls by the layer itself, namely its slots and the last error text, and so each test
// starts from a reset. Results are judged by return value, by that text and in places by the log
// written to the temporary working directory.
constexpr int kPort = 2;  // COM3

class SerutilPty : public ::testing::Test {
  protected:
    void SetUp() override {
        serutilResetForTests();
        osutilResetForTests();
        // COM number 3 belongs to index kPort, 2. The path kept here is the one the failure texts
        // and the log are expected to quote.
        entry = ports.addPort(3, device.slavePath());
    }
    void TearDown() override { serutilResetForTests(); }

    std::string lastError() const { return serutilLastError(); }

    // Reads through serutilRead until want bytes came or 10 s passed.
    std::string readAll(size_t want) {
        std::string got;
        char buf[8192];
        double deadline = platform::monotonicSeconds() + 10.0;
        while (got.size() < want && platform::monotonicSeconds() < deadline) {
            int n = 0;
            EXPECT_EQ(serutilRead(kPort, buf, sizeof buf, &n), 1);
            got.append(buf, static_cast<size_t>(n));
            // Pauses only after an empty read, so a running burst is drained at full speed.
            if (n == 0) platform::sleepSeconds(0.0005);
        }
        return got;
    }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};  // these tests read the library log
    tbtest::ComDir ports;
    tbtest::PtyPair device;
    std::string entry;
};

TEST_F(SerutilPty, OpenAndCloseFollowTheSlotRules) {
    // The same call gives 1 further down: closing a closed port succeeds only once an open has
    // taken place since the reset.
    EXPECT_EQ(serutilClose(kPort), 0) << "no table before the first open";
    EXPECT_EQ(serutilOpen(32, 115200, 0), 0);
    EXPECT_EQ(serutilOpen(-1, 115200, 0), 0);
    EXPECT_EQ(lastError(), "") << "a bad index fails without a text";

    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << lastError();
    // This refusal comes from the port's own slot and has its own text. A second COM number for
    // the same device gets the system's busy error instead, as the next test shows.
    EXPECT_EQ(serutilOpen(kPort, 115200, 0), 0);
    EXPECT_EQ(lastError(), "COM3 already in use\n");

    EXPECT_EQ(serutilClose(kPort), 1);
    EXPECT_EQ(serutilClose(kPort), 1) << "closing a closed port is fine";
    EXPECT_EQ(serutilClose(32), 0);
    EXPECT_EQ(serutilClose(-1), 0);
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << "the port opens again after a close";
    EXPECT_NE(work.read("vtcore.log").find("Successfully opened " + entry), std::string::npos);
}

TEST_F(SerutilPty, OpenFailuresNameTheDeviceAndTheReason) {
    // COM4 is index 3. Its slot is free, so only the exclusive hold on the terminal can make that
    // open fail.
    ports.addPort(4, device.slavePath());  // the same terminal under a second number
    std::string plain = work.write("plain-file", "not a terminal");
    ports.addPort(5, plain);

    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    EXPECT_EQ(serutilOpen(3, 115200, 0), 0) << "the device is held exclusively";
    EXPECT_EQ(lastError(), "Failed to open " + ports.path() + "/COM4 (Device or resource busy)\n");

    // A plain file can be opened, so the failure comes one step later, when the terminal state is
    // asked for, and the text says so.
    EXPECT_EQ(serutilOpen(4, 115200, 0), 0);
    EXPECT_EQ(lastError(),
              "Failed to get state for " + ports.path() + "/COM5 (Inappropriate ioctl for device)\n");
    EXPECT_EQ(serutilClose(4), 1) << "a failed open leaves the port closed";

    EXPECT_EQ(serutilOpen(9, 115200, 0), 0);
    EXPECT_EQ(lastError(), "Failed to open " + ports.path() + "/COM10 (No such file or directory)\n");
    EXPECT_NE(work.read("vtcore.log").find("Failed to open " + ports.path() + "/COM10"), std::string::npos)
        << "failures go to the library log too";
}

TEST_F(SerutilPty, OperationsOnAClosedPortFailWithTheirText) {
    // Opening another port first means index 4 is tested as a closed slot, not as a layer that has
    // never opened anything.
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    struct Case {
        const char* text;
        int (*call)();
    };
    // The prefix is not always the name of the function called: setting DTR reports as
    // _setSigState and getting CTS as _getSigState. The order matters too, as the last row leaves
    // the text that the end of this test expects to find unchanged.
    const Case cases[] = {
        {"serutilRxFlush: COM5 is not open\n", [] { return serutilRxFlush(4); }},
        {"serutilSendBuffer: COM5 is not open\n", [] { return serutilSendBuffer(4, "x", 1, 1); }},
        {"serutilRxCount: COM5 is not open\n",
         [] {
             int n;
             return serutilRxCount(4, &n);
         }},
        {"serutilSetSpeed: COM5 is not open\n", [] { return serutilSetSpeed(4, 9600); }},
        {"_setSigState: COM5 is not open\n", [] { return serutilSetDtr(4, 1); }},
        {"_getSigState: COM5 is not open\n",
         [] {
             int on;
             return serutilGetCts(4, &on);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.text;
        EXPECT_EQ(lastError(), c.text);
    }
    unsigned char byte;
    // Starts at 7 so that the 0 below proves the failing read cleared the count.
    int got = 7;
    EXPECT_EQ(serutilReadByte(4, &byte, &got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(serutilRead(4, &byte, 1, &got), 0);
    EXPECT_EQ(serutilRead(4, &byte, 0, &got), 1) << "n = 0 never touches the port";
    EXPECT_EQ(serutilWaitByte(4, &byte, 0.01), 0);
    EXPECT_EQ(lastError(), "_getSigState: COM5 is not open\n") << "reads report nothing for a closed port";
}

TEST_F(SerutilPty, BurstsLargerThanTheBufferArriveWholeAndInOrder) {
    ASSERT_EQ(serutilOpen(kPort, 921600, 0), 1) << lastError();
    std::string burst;
    // The factor 7 runs through all 256 byte values, control characters included, and i / 256
    // shifts each block by one. Byte 0 is 0 but byte 256 is 1793, which is 1 as a byte, so losing
    // a whole block of 256 would show.
    for (int i = 0; i < 100000; ++i) burst += static_cast<char>(i * 7 + i / 256);
    // Sends from a second thread while this one reads, so the terminal never has to hold the whole
    // burst.
    std::thread sender([&] { EXPECT_TRUE(device.write(burst, 10.0)); });
    std::string got = readAll(burst.size());
    // The join comes before the assertions: leaving the test early with a joinable thread would
    // end the whole process.
    sender.join();
    ASSERT_EQ(got.size(), burst.size());
    // Compares to a bool so that a failure does not print 100000 raw bytes.
    EXPECT_TRUE(got == burst) << "bytes lost or reordered";
}

TEST_F(SerutilPty, ReadByteHandsOutBytesOneByOneAndRxCountSeesThemAll) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    ASSERT_TRUE(device.write("abc"));
    unsigned char byte = 0;
    ASSERT_EQ(serutilWaitByte(kPort, &byte, 5.0), 1);
    EXPECT_EQ(byte, 'a');
    int count = 0;
    ASSERT_EQ(serutilRxCount(kPort, &count), 1);
    // Of the three bytes the wait took 'a', which leaves 2, whether they were already fetched from
    // the driver or not.
    EXPECT_EQ(count, 2) << "the unread bytes of the slot count";
    int got = 0;
    ASSERT_EQ(serutilReadByte(kPort, &byte, &got), 1);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(byte, 'b');
    ASSERT_EQ(serutilReadByte(kPort, &byte, &got), 1);
    EXPECT_EQ(byte, 'c');
    ASSERT_EQ(serutilReadByte(kPort, &byte, &got), 1);
    EXPECT_EQ(got, 0) << "no byte: got = 0 but the call succeeds";
}

TEST_F(SerutilPty, SendsReachThePeerAndNeverReadTheCallersBufferAfterReturn) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    char frame[64];
    std::strcpy(frame, "FRAME-ONE");
    ASSERT_EQ(serutilSendBuffer(kPort, frame, 9, 0), 1);
    // If the layer had kept only the pointer, X bytes would turn up in place of FRAME-ONE at the
    // peer.
    std::memset(frame, 'X', sizeof frame);  // the caller reuses its stack buffer at once
    ASSERT_EQ(serutilSendBuffer(kPort, "-TWO", 4, 1), 1) << lastError();
    ASSERT_EQ(serutilSendByte(kPort, '!', 0), 1);
    ASSERT_EQ(serutilPrintf(kPort, "<%d:%s>", 42, "ok"), 1);
    // 9 + 4 + 1 + 7 bytes make 21. Waited and unwaited sends share one order, so the pieces must
    // arrive as they were issued.
    EXPECT_EQ(device.readExactly(21), "FRAME-ONE-TWO!<42:ok>");
}

TEST_F(SerutilPty, AWaitedSendToAPeerThatStopsReadingFailsAfterItsLimit) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    // Nothing reads the master side, so the 4194304 bytes can never all leave and the waited send
    // has to give up.
    std::string big(4 << 20, 'z');  // more than the terminal can buffer
    double start = platform::monotonicSeconds();
    EXPECT_EQ(serutilSendBuffer(kPort, big.data(), static_cast<int>(big.size()), 1), 0);
    double took = platform::monotonicSeconds() - start;
    EXPECT_EQ(lastError(), "Send failed on " + entry + " (Connection timed out)\n");
    // The lower bound shows that the call did wait for the peer and did not fail at the first full
    // buffer.
    EXPECT_GE(took, 0.15);
    EXPECT_LT(took, 5.0) << "the wait is bounded";
}

TEST_F(SerutilPty, SpeedChangesAreSeenOnTheLine) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    EXPECT_EQ(device.lineSpeed(), 115200u);
    // Mixes standard rates with 250000 and 1234567, which have no termios speed constant, and goes
    // down as well as up.
    for (int rate : {921600, 250000, 38400, 1234567}) {
        ASSERT_EQ(serutilSetSpeed(kPort, rate), 1) << rate << ": " << lastError();
        EXPECT_EQ(device.lineSpeed(), static_cast<unsigned>(rate));
    }
    EXPECT_EQ(serutilSetSpeed(kPort, 1234567), 1) << "the rate in force changes nothing";
    EXPECT_EQ(serutilSetSpeed(kPort, 0), 0);
    EXPECT_EQ(lastError(), "Failed to set control word on " + entry + " (Invalid argument)\n");
    // The close is needed because an open port refuses a second open. This time the open itself
    // has to apply the unusual rate.
    ASSERT_EQ(serutilClose(kPort), 1);
    ASSERT_EQ(serutilOpen(kPort, 250000, 0), 1) << "non-standard rates open too";
    EXPECT_EQ(device.lineSpeed(), 250000u);
}

TEST_F(SerutilPty, FlushAndSpeedChangeDropWaitingInput) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    // The unary plus turns both lambdas into plain function pointers of one type, without which
    // the list could not be deduced.
    for (auto drop : {+[] { return serutilRxFlush(kPort); }, +[] { return serutilSetSpeed(kPort, 57600); }}) {
        ASSERT_TRUE(device.write("stale"));
        unsigned char byte;
        ASSERT_EQ(serutilWaitByte(kPort, &byte, 5.0), 1);  // some in the slot, the rest with the driver
        int count = 0;
        // Waits up to about 5 s for the other four bytes of "stale", 5 less the one just read. A
        // byte that arrived after the drop would survive it and upset the counts below.
        for (int i = 0; i < 5000 && count < 4; ++i) {
            ASSERT_EQ(serutilRxCount(kPort, &count), 1);
            platform::sleepSeconds(0.001);
        }
        ASSERT_EQ(count, 4);
        ASSERT_EQ(drop(), 1) << lastError();
        count = -1;
        ASSERT_EQ(serutilRxCount(kPort, &count), 1);
        EXPECT_EQ(count, 0);
        int got = 0;
        EXPECT_EQ(serutilReadByte(kPort, &byte, &got), 1);
        EXPECT_EQ(got, 0);
    }
    // Input sent after the drops must come through whole, with nothing of "stale" in front of it.
    ASSERT_TRUE(device.write("fresh"));
    EXPECT_EQ(readAll(5), "fresh");
}

TEST_F(SerutilPty, WaitStringMatchesLikeTheDeviceCoreExpects) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    ASSERT_TRUE(device.write("noise CMD tail"));
    // The wait consumes everything up to and including the D, so exactly the five bytes of " tail"
    // are left for the next read.
    EXPECT_EQ(serutilWaitString(kPort, "CMD", 5.0), 1);
    EXPECT_EQ(readAll(5), " tail");

    ASSERT_TRUE(device.write("AAAB tail"));
    // After two As a B is due but a third A comes. The last two As are again a start of the text,
    // so the B that follows completes it.
    EXPECT_EQ(serutilWaitString(kPort, "AAB", 5.0), 1) << "the third A goes on from the second";
    EXPECT_EQ(readAll(5), " tail");

    EXPECT_EQ(serutilWaitString(kPort, "never", 0.1), 0);
}

TEST_F(SerutilPty, WaitStringForNoTextSucceedsAtOnce) {
    // A null or empty text is there from the start: one read attempt, on an open port with or
    // without input and on a closed one, and no wait for the time-out.
    struct Case {
        const char* name;
        const char* text;
        bool open;
        const char* input;
        const char* left;  // what the port still holds afterwards
    };
    // With "xyz" waiting, the single read attempt takes the x, so "yz" must remain. Without input
    // or without an open port the call still succeeds.
    const Case cases[] = {
        {"empty text, input waiting", "", true, "xyz", "yz"},
        {"null text, input waiting", nullptr, true, "xyz", "yz"},
        {"null text, no input", nullptr, true, "", ""},
        {"null text, closed port", nullptr, false, "", ""},
        {"empty text, closed port", "", false, "", ""},
    };
    for (const Case& c : cases) {
        // The result is ignored on purpose: in the first round nothing has been opened yet and the
        // close returns 0.
        serutilClose(kPort);
        if (c.open) {
            ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << c.name;
        }
        if (*c.input) {
            ASSERT_TRUE(device.write(c.input));
            int queued = 0;
            // All three bytes must be queued first, or the one read attempt could come too early,
            // find nothing and leave "xyz" behind.
            for (int i = 0; i < 2000 && queued < 3; ++i) {
                serutilRxCount(kPort, &queued);
                platform::sleepSeconds(0.001);
            }
        }
        const double start = platform::monotonicSeconds();
        EXPECT_EQ(serutilWaitString(kPort, c.text, 5.0), 1) << c.name;
        EXPECT_LT(platform::monotonicSeconds() - start, 1.0) << c.name;
        // A closed port is left out because readAll expects its reads to succeed. For an empty
        // remainder readAll returns at once without reading.
        if (c.open) {
            EXPECT_EQ(readAll(std::string(c.left).size()), c.left) << c.name;
        }
    }
}

TEST_F(SerutilPty, AHungUpLineReportsOneReadFailureAndThenStaysQuiet) {
    ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1);
    device.hangUp();
    unsigned char byte;
    int got = 1;
    // A failed read on an open port still returns 1 with a count of 0. Only the error text and the
    // log tell it from silence.
    EXPECT_EQ(serutilReadByte(kPort, &byte, &got), 1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(lastError(), "Read failed on " + entry + " (Input/output error)\n");
    // A polling caller would repeat the failure at each call, so 50 more reads, and a block read
    // after them, must add no second log entry.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(serutilReadByte(kPort, &byte, &got), 1);
        EXPECT_EQ(got, 0);
    }
    char buf[16];
    EXPECT_EQ(serutilRead(kPort, buf, sizeof buf, &got), 1);
    EXPECT_EQ(got, 0);
    std::string log = work.read("vtcore.log");
    size_t first = log.find("Read failed");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Read failed", first + 1), std::string::npos) << log;
}

TEST_F(SerutilPty, ComNumbersThatMapToNothingFailWithAClearText) {
    tbtest::EnvGuard noDir("VT_COMDIR");
    // Without VT_COMDIR the default map covers COM1-32; a vtports.ini entry may name more.
    std::string ini = work.write("vtports.ini", "PORT1 = COM40\n");
    // Index 0 would be COM1, so the COM40 in the text shows that the entry in vtports.ini was
    // used.
    EXPECT_EQ(serutilOpen(0, 115200, 1), 0);
    EXPECT_EQ(lastError(), "Failed to open COM40 (no device is mapped to this COM number)\n");
}

}  // namespace
