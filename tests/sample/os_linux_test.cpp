// The Linux OS layer: port naming and opening, line settings, reads that never wait,
// the clock, the screen codes and the keyboard poll with its terminal restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "sample/OS.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

using tbtest::PtyPair;
using tbtest::TempDir;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Ports resolve inside a folder of the test's own, never to the machine's devices.
class OsPorts : public testing::Test {
  protected:
    // Overwrites the folder each time, so a test that points the variable elsewhere does not
    // affect the next one.
    void SetUp() override { setenv("SXK_DEV_DIR", dir.path().c_str(), 1); }
    void TearDown() override {
        for (int n = 0; n < OS_COM_PORT_COUNT; ++n) osComPortClose(n);
    }
    void link(const PtyPair& pty, const std::string& name) {
        ASSERT_EQ(symlink(pty.slavePath().c_str(), dir.file(name).c_str()), 0);
    }
    TempDir dir;
};

// On Linux the settings read from the master are those of the slave, so this sees the speed that
// osComPortSetRate() put on the line.
speed_t speedOf(const PtyPair& pty) {
    struct termios tio;
    tcgetattr(pty.masterFd(), &tio);
    return cfgetospeed(&tio);
}

}  // namespace

TEST(OsMessages, ErrorDisplayPrintsLineAndEmptyLine) {
    CaptureStdout();
    osErrorDisplay("Port is not open");
    osErrorDisplay(nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Port is not open\n\nUnknown error occurred\n\n");
}

TEST_F(OsPorts, IndexOutsideTheTableIsRefused) {
    // The valid indexes are 0 to 31; -1 and 32 lie right beside them. Each of the three calls must
    // print the message once, hence three copies.
    for (int n : {-1, 32, 1000}) {
        CaptureStdout();
        EXPECT_EQ(osComPortOpen(n), 0);
        EXPECT_EQ(osComPortClose(n), 0);
        EXPECT_EQ(osComPortSetRate(n, 115200), 0);
        const std::string message = "Supplied port number is out of range\n\n";
        EXPECT_EQ(GetCapturedStdout(), message + message + message) << n;
    }
}

TEST_F(OsPorts, IndexNamesSerialAndUsbDevices) {
    PtyPair serial0, serial15, usb0, usb15;
    link(serial0, "ttyS0");
    link(serial15, "ttyS15");
    link(usb0, "ttyUSB0");
    link(usb15, "ttyUSB15");
    // Indexes 0 to 15 are ttyS0 to ttyS15 and 16 to 31 are ttyUSB0 to ttyUSB15; the cases are the
    // ends of both ranges. Bytes arriving at the right master prove the mapping, which a
    // successful open alone would not.
    const struct {
        int index;
        PtyPair* device;
    } cases[] = {{0, &serial0}, {15, &serial15}, {16, &usb0}, {31, &usb15}};
    for (const auto& c : cases) {
        ASSERT_EQ(osComPortOpen(c.index), 1) << c.index;
        ASSERT_EQ(osComPortWrite(c.index, "hi", 2), 1) << c.index;
        EXPECT_EQ(c.device->readUntilQuiet(0.2), "hi") << c.index;
    }
}

TEST_F(OsPorts, MissingDeviceFailsToOpenWithoutAMessage) {
    CaptureStdout();
    // Autodetection tries ports that may not exist, so a failed open stays silent, while using a
    // port that is not open is reported.
    EXPECT_EQ(osComPortOpen(3), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    int got = -1;
    char buf[4];
    EXPECT_EQ(osComPortRead(3, buf, 4, &got), 0);
    EXPECT_EQ(osComPortWrite(3, "x", 1), 0);
    EXPECT_EQ(osComPortFlush(3), 0);
    EXPECT_EQ(GetCapturedStdout(), "Port is not open\n\nPort is not open\n\nPort is not open\n\n");
}

TEST_F(OsPorts, ADeviceFolderTooLongForThePathIsNamedOnce) {
    // 100 characters hold "<folder>/ttyS0" for a folder of up to 93 and "<folder>/ttyUSB15" of
    // up to 90; a longer path is never cut to another device's name.
    const std::string fits = dir.path() + "/" + std::string(90 - dir.path().size() - 1, 'd');
    // One character decides: 90 for the folder, 9 for "/ttyUSB15" and 1 for the terminator make
    // exactly 100, and this folder is one over.
    const std::string tooLong = fits + "x";
    std::filesystem::create_directories(fits);
    std::filesystem::create_directories(tooLong);
    PtyPair device;
    ASSERT_EQ(symlink(device.slavePath().c_str(), (fits + "/ttyUSB15").c_str()), 0);
    setenv("SXK_DEV_DIR", fits.c_str(), 1);
    CaptureStdout();
    EXPECT_EQ(osComPortOpen(31), 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    setenv("SXK_DEV_DIR", tooLong.c_str(), 1);
    CaptureStdout();
    EXPECT_EQ(osComPortOpen(31), 0);
    EXPECT_EQ(osComPortOpen(30), 0);
    // Two ports fail but the message comes once, so a scan over many ports does not repeat it for
    // each.
    EXPECT_EQ(GetCapturedStdout(),
              "Cannot open serial ports: device path longer than 99 characters under " + tooLong + "\n\n");
}

TEST_F(OsPorts, PortOnDescriptorZeroIsOpen) {
    // With standard input closed, the port gets descriptor 0 and must still work.
    PtyPair device;
    link(device, "ttyS0");
    const int savedStdin = dup(STDIN_FILENO);
    // An open returns the lowest free descriptor, which is 0 from here on, so code that took 0 to
    // mean "closed" would fail this test.
    close(STDIN_FILENO);
    const int opened = osComPortOpen(0);
    const int wrote = opened ? osComPortWrite(0, "z", 1) : 0;
    // The port must be closed before dup2() puts standard input back on descriptor 0. The checks
    // wait until after that, so a failure cannot leave the test process without its input.
    osComPortClose(0);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(wrote, 1);
    EXPECT_EQ(device.readUntilQuiet(0.2), "z");
}

TEST_F(OsPorts, AcceptedRatesSetRawLine) {
    PtyPair device;
    link(device, "ttyS0");
    ASSERT_EQ(osComPortOpen(0), 1);
    const struct {
        int rate;
        speed_t speed;
    } cases[] = {{9600, B9600},     {19200, B19200},   {38400, B38400},  {115200, B115200},
                 {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& c : cases) {
        ASSERT_EQ(osComPortSetRate(0, c.rate), 1) << c.rate;
        EXPECT_EQ(speedOf(device), c.speed) << c.rate;
        EXPECT_EQ(osComPortRateUsable(0, c.rate), 1) << c.rate;
    }
    struct termios tio;
    tcgetattr(device.masterFd(), &tio);
    // Binary data must pass unchanged: ICRNL would turn a 0x0D byte into 0x0A, IXON would take
    // 0x11 and 0x13 as flow control, and ICANON would hold bytes back until a line end.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
}

TEST_F(OsPorts, OtherRatesAreRefusedAndLeaveTheLineAlone) {
    PtyPair device;
    link(device, "ttyS0");
    ASSERT_EQ(osComPortOpen(0), 1);
    ASSERT_EQ(osComPortSetRate(0, 230400), 1);
    // 307200 is 921600 / 3 and 131657 is 921600 / 7 rounded down, rates a chip divisor can ask
    // for; 57600 is a common rate and is refused as well.
    for (int rate : {307200, 57600, 0, 131657}) {
        CaptureStdout();
        EXPECT_EQ(osComPortSetRate(0, rate), 0) << rate;
        EXPECT_EQ(osComPortRateUsable(0, rate), 0) << rate;
        EXPECT_EQ(GetCapturedStdout(), "Unsupported rate specified\n\nUnsupported rate specified\n\n");
        EXPECT_EQ(speedOf(device), static_cast<speed_t>(B230400)) << rate;
    }
}

TEST_F(OsPorts, ReadsNeverWait) {
    PtyPair device;
    link(device, "ttyS0");
    ASSERT_EQ(osComPortOpen(0), 1);
    ASSERT_EQ(osComPortSetRate(0, 115200), 1);
    char buf[16];
    int got = -1;
    // Success with a count of 0 means that nothing has come yet; callers must tell it from a
    // result of 0, which is a failure.
    EXPECT_EQ(osComPortRead(0, buf, 16, &got), 1);
    EXPECT_EQ(got, 0);

    ASSERT_TRUE(device.write("abcdef"));
    usleep(50000);
    EXPECT_EQ(osComPortRead(0, buf, 4, &got), 1);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "abcd");
    EXPECT_EQ(osComPortRead(0, buf, 16, &got), 1);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "ef");
}

TEST_F(OsPorts, SetRateAndFlushDiscardPendingInput) {
    PtyPair device;
    link(device, "ttyS0");
    ASSERT_EQ(osComPortOpen(0), 1);
    ASSERT_EQ(osComPortSetRate(0, 115200), 1);
    char buf[16];
    int got = -1;
    ASSERT_TRUE(device.write("stale"));
    usleep(50000);
    ASSERT_EQ(osComPortFlush(0), 1);
    EXPECT_EQ(osComPortRead(0, buf, 16, &got), 1);
    EXPECT_EQ(got, 0);
    ASSERT_TRUE(device.write("stale"));
    usleep(50000);
    // A change of rate discards input too, so bytes received at the old rate are not taken for an
    // answer at the new one.
    ASSERT_EQ(osComPortSetRate(0, 38400), 1);
    EXPECT_EQ(osComPortRead(0, buf, 16, &got), 1);
    EXPECT_EQ(got, 0);
}

TEST_F(OsPorts, DeviceThatHungUpFailsTheRead) {
    // A raw port reads 0 bytes when nothing is waiting; after a hang-up that is a failure.
    auto device = std::make_unique<PtyPair>();
    link(*device, "ttyS0");
    ASSERT_EQ(osComPortOpen(0), 1);
    ASSERT_EQ(osComPortSetRate(0, 115200), 1);
    char buf[16];
    int got = -1;
    ASSERT_EQ(osComPortRead(0, buf, 16, &got), 1);
    device->hangUp();
    CaptureStdout();
    EXPECT_EQ(osComPortRead(0, buf, 16, &got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(osComPortWrite(0, "x", 1), 0);
    EXPECT_EQ(GetCapturedStdout(), "Read failed\n\nWrite to serial port failed\n\n");
}

TEST(OsClock, ElapsedTimeAndItsWrap) {
    const unsigned int start = osTimeGet();
    osTimeWait(30);
    EXPECT_GE(osTimeGetElapsed(start), 30u);
    // A start time later than the clock gives the clock value itself.
    const unsigned int future = osTimeGet() + 100000;
    // Plain 32-bit unsigned subtraction would give about 2^32 - 100000 here; with the clock at
    // 5000 and a start of 105000 the result must be 5000. The clock goes on between the calls,
    // hence the slack of 1000.
    const unsigned int elapsed = osTimeGetElapsed(future);
    EXPECT_LE(elapsed, osTimeGet());
    EXPECT_GE(elapsed + 1000, osTimeGet());
}

TEST(OsConsole, PrintedTextReachesTheScreenBeforeTheCursorMoves) {
    CaptureStdout();
    printf("first");
    // The text may still sit in the stdio buffer at this point; it has to go out before the cursor
    // code, or it would land in the wrong place on the screen.
    osConsoleHome();
    printf("second");
    osConsoleClear();
    printf("third");
    fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "first\x1b[Hsecond\x1b[H\x1b[2Jthird");
}

namespace {

// Runs body in a child whose standard input is the slave of a fresh terminal; the parent
// gets the master to type into and watch. Returns the child's wait status.
template <typename Parent>
int withTerminalChild(int (*body)(), Parent parent) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    // _exit() ends the child without running the exit handlers or flushing the buffers it copied
    // from the test process.
    if (pid == 0) _exit(body());
    parent(master, pid);
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    // 0 means the child is still running after about 10 s. If the loop has already collected it,
    // this call returns -1 and leaves status as it was, so the real exit status is kept.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    return status;
}

bool lineMode(int fd) {
    struct termios tio;
    return tcgetattr(fd, &tio) == 0 && (tio.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

// The exit codes tell the failures apart: 2 is no key within about 10 s, 3 a failed line read and
// 4 a wrong line.
int pollForKeyThenReadLine() {
    for (int i = 0; i < 2000; ++i) {
        if (osKbhit()) {
            char line[32] = "";
            if (!fgets(line, sizeof line, stdin)) return 3;
            // The key was consumed: only the typed line follows.
            return std::string(line) == "rest\n" ? 0 : 4;
        }
        usleep(5000);
    }
    return 2;
}

int pollForever() {
    for (;;) {
        osKbhit();
        usleep(1000);
    }
}

}  // namespace

TEST(OsKeyboard, KeyIsConsumedAndLineModeComesBack) {
    const int status = withTerminalChild(pollForKeyThenReadLine, [](int master, pid_t) {
        usleep(200000);
        ASSERT_EQ(write(master, "k", 1), 1);
        // The wait lets the child take the key first, so that the line is typed only once line
        // mode should be back.
        usleep(200000);
        ASSERT_EQ(write(master, "rest\n", 5), 5);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OsKeyboard, SignalDuringThePollRestoresTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        bool pollingMode = true;
        bool restored = false;
        withTerminalChild(pollForever, [&](int master, pid_t pid) {
            const std::string slave = ptsname(master);
            // The parent's own descriptor keeps the slave open, so its settings can be read after
            // the child is gone; O_NOCTTY keeps the open from claiming it as a controlling
            // terminal.
            const int hold = open(slave.c_str(), O_RDWR | O_NOCTTY);
            // Until the child's poll has begun (bounded).
            for (int i = 0; i < 500 && lineMode(hold); ++i) usleep(10000);
            pollingMode = !lineMode(hold);
            kill(pid, sig);
            for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
            restored = lineMode(hold);
            close(hold);
        });
        EXPECT_TRUE(pollingMode) << "the poll switches echo off while it runs";
        EXPECT_TRUE(restored) << "signal " << sig;
    }
}

namespace {

// The key poll with standard input that is not a terminal: never blocks, and input that
// has ended counts as a key, since none can come any more.
int pollOnEmptyPipeThenAtEnd() {
    int fds[2];
    if (pipe(fds) != 0) return 10;
    dup2(fds[0], STDIN_FILENO);
    if (osKbhit() != 0) return 1;  // nothing written yet: no key, and no wait
    // Until here the child holds the write end, so the pipe is empty but not ended; closing that
    // last writer is what makes the next poll see the end of input.
    close(fds[1]);
    return osKbhit() == 1 ? 0 : 2;
}

}  // namespace

TEST(OsKeyboard, InputThatIsNotATerminalNeverBlocksAndItsEndIsAKey) {
    // The child has its standard input replaced, which must not happen to the test process. If the
    // poll blocked, the child would be killed after about 10 s and WIFEXITED would be false.
    const pid_t pid = fork();
    if (pid == 0) _exit(pollOnEmptyPipeThenAtEnd());
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
