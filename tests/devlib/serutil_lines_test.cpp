// Modem lines: a simulated device in this process answers for its pseudo-terminal's lines.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "platform/linepeer.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace {

// Checks the modem-line calls of the serial layer in two settings: with a peer object answering
// for the pseudo-terminal and with none. The peer logs each DTR or RTS change it is told of and
// hands back whatever bits the test put in it, so one object checks both directions. Port index 0
// stands for COM1, which the fixture maps to the slave side of the terminal. Peers are registered
// by device path and outlive a test body, so the teardown clears them.
class RecordingPeer : public platform::LinePeer {
  public:
    void hostLineChanged(int line, bool on) override {
        std::lock_guard lock(mutex);
        changes.push_back(std::string(line == TIOCM_DTR ? "DTR" : "RTS") + (on ? "+" : "-"));
    }
    int deviceLines() override { return lines; }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        // Returns the log and empties it in one step under the lock, so each check compares only
        // the changes since the previous one.
        return std::exchange(changes, {});
    }

    std::atomic<int> lines{0};
    std::mutex mutex;
    std::vector<std::string> changes;
};

class SerutilLines : public ::testing::Test {
  protected:
    void SetUp() override {
        serutilResetForTests();
        osutilResetForTests();
        ports.addPort(1, device.slavePath());
    }
    void TearDown() override {
        serutilResetForTests();
        platform::resetLinePeers();
    }
    std::string lastError() const { return serutilLastError(); }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::ComDir ports;
    tbtest::PtyPair device;
};

TEST_F(SerutilLines, ALinePeerSeesDtrAndRtsAndDrivesTheStatusLines) {
    auto peer = std::make_shared<RecordingPeer>();
    // The peer has to be in place before the open, because the open itself raises both lines and
    // the first check expects to see that.
    platform::registerLinePeer(device.slavePath(), peer);
    ASSERT_EQ(serutilOpen(0, 115200, 0), 1) << lastError();
    EXPECT_EQ(peer->taken(), (std::vector<std::string>{"DTR+", "RTS+"})) << "both raised at open";

    ASSERT_EQ(serutilSetDtr(0, 0), 1);
    ASSERT_EQ(serutilSetRts(0, 0), 1);
    ASSERT_EQ(serutilSetRts(0, 1), 1);
    EXPECT_EQ(peer->taken(), (std::vector<std::string>{"DTR-", "RTS-", "RTS+"}));

    struct Status {
        int bits;
        int cts, dsr, rlsd;
    };
    // The carrier bit TIOCM_CAR is what comes back as RLSD. The last row adds the ring bit, which
    // must not disturb the other three answers.
    for (Status s : {Status{0, 0, 0, 0}, Status{TIOCM_CTS, 1, 0, 0}, Status{TIOCM_DSR | TIOCM_CAR, 0, 1, 1},
                     Status{TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG, 1, 1, 1}}) {
        peer->lines = s.bits;
        // Starting from -1, which no row expects, shows that the getters really stored a 0 or 1.
        int cts = -1, dsr = -1, rlsd = -1;
        ASSERT_EQ(serutilGetCts(0, &cts), 1);
        ASSERT_EQ(serutilGetDsr(0, &dsr), 1);
        ASSERT_EQ(serutilGetRlsd(0, &rlsd), 1);
        EXPECT_EQ(cts, s.cts) << s.bits;
        EXPECT_EQ(dsr, s.dsr) << s.bits;
        EXPECT_EQ(rlsd, s.rlsd) << s.bits;
    }
    ASSERT_EQ(serutilClose(0), 1);
    EXPECT_EQ(peer->taken(), (std::vector<std::string>{"DTR-", "RTS-"})) << "a close drops both";
}

TEST_F(SerutilLines, WithoutAPeerAPseudoTerminalOpensButHasNoLines) {
    ASSERT_EQ(serutilOpen(0, 115200, 0), 1) << "the line settings of the open are skipped: " << lastError();
    std::string entry = ports.path() + "/COM1";
    EXPECT_EQ(serutilSetRts(0, 1), 0);
    EXPECT_EQ(lastError(), "Error setting RTS for " + entry + " (Inappropriate ioctl for device)\n");
    EXPECT_EQ(serutilSetDtr(0, 0), 0);
    EXPECT_EQ(lastError(), "Error setting DTR for " + entry + " (Inappropriate ioctl for device)\n");
    // The 7 must turn into 0: a failed getter still writes its output, so a caller that ignores
    // the result sees the line as off.
    int on = 7;
    EXPECT_EQ(serutilGetDsr(0, &on), 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(lastError(), "Error getting DSR for " + entry + " (Inappropriate ioctl for device)\n");
}

}  // namespace
