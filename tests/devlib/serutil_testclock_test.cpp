// The serial layer's waits for bytes on a test clock and an in-process line: they move the clock
// to each byte as it arrives and end exactly at their time-outs, however long those are.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "devlib/serutil.h"
#include "platform/clock.h"
#include "platform/testline.h"
#include "tests/support/simline.h"

namespace {

// Exercises the waits for a byte and for a text with no device and no real delay. A test queues
// bytes with their arrival times, binds the line to the port and opens it, and a wait then moves
// the test clock to the next byte or to its own end. That makes the time after each call a result
// that can be checked exactly. All times count from 100.0, where the fixture's clock starts.
constexpr int kPort = 4;  // COM5

// A line whose far end says scripted bytes at scripted times and hears nothing.
class ScriptedLine : public platform::TestLine {
  public:
    // Queues one byte per character, each gap seconds after the one before: "abc" at 101.0 with
    // 0.001 arrives at 101.000, 101.001 and 101.002. Calls must come in time order, because
    // takeDue stops at the first byte not yet due.
    void say(double at, const std::string& text, double gap = 0) {
        for (char ch : text) {
            bytes_.push_back({at, static_cast<uint8_t>(ch)});
            at += gap;
        }
    }
    bool hostBytes(const uint8_t*, size_t, double, int) override { return true; }
    void hostSpeedChanged(int, double) override {}
    size_t takeDue(double now, uint8_t* out, size_t max) override {
        size_t n = 0;
        while (n < max && !bytes_.empty() && bytes_.front().first <= now) {
            out[n++] = bytes_.front().second;
            bytes_.pop_front();
        }
        return n;
    }
    // Counts the bytes that are due without taking them, so a later takeDue still delivers them.
    int inputCount(double now) override {
        int n = 0;
        for (const auto& b : bytes_) n += b.first <= now;
        return n;
    }
    // With nothing queued the answer lies far beyond any time-out used here, so a wait ends by its
    // own limit.
    double nextByteTime(double) override { return bytes_.empty() ? 1e300 : bytes_.front().first; }
    int kind() override { return 0; }
    bool hungUp() override { return false; }
    bool hostLineChanged(int, bool, double) override { return false; }
    bool deviceLines(double, int*) override { return false; }

  private:
    std::deque<std::pair<double, uint8_t>> bytes_;
};

class SerutilTestClock : public ::testing::Test {
  protected:
    void SetUp() override {
        serutilResetForTests();
        // Bound after the reset and before the open, so that the open finds this line and needs no
        // device.
        serutilBindTestLine(kPort, line_);
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
    }
    void TearDown() override { serutilResetForTests(); }
    static double now() { return platform::monotonicSeconds(); }

    tbtest::TestClock clock_{100.0};
    std::shared_ptr<ScriptedLine> line_ = std::make_shared<ScriptedLine>();
};

TEST_F(SerutilTestClock, WaitByteEndsOnTheByteOrAtItsTimeOut) {
    line_->say(100.2, "x");
    unsigned char byte = 0;
    ASSERT_EQ(serutilWaitByte(kPort, &byte, 1.0), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_NEAR(now(), 100.2, 1e-9) << "woken by the byte, not by a step";
    EXPECT_EQ(serutilWaitByte(kPort, &byte, 0.05), 0);
    // The second wait starts where the first ended: 100.2 + 0.05 is 100.25, and the 30 s one then
    // ends at 130.25.
    EXPECT_NEAR(now(), 100.25, 1e-9);
    EXPECT_EQ(serutilWaitByte(kPort, &byte, 30.0), 0) << "a long silence ends too";
    EXPECT_NEAR(now(), 130.25, 1e-6);
    EXPECT_EQ(serutilWaitByte(kPort, &byte, 0), 0);
    EXPECT_NEAR(now(), 130.25, 1e-6) << "no time-out: one look";
}

TEST_F(SerutilTestClock, WaitStringFollowsTheBytesAndTimesOut) {
    line_->say(101.0, "noise S9030000FC", 0.001);
    ASSERT_EQ(serutilWaitString(kPort, "S9030000FC", 6.0), 1);
    // The text is 16 characters long, so its last byte comes 15 gaps after 101.0.
    EXPECT_NEAR(now(), 101.015, 1e-9) << "the text's last byte";
    line_->say(102.0, "S9030000F");
    EXPECT_EQ(serutilWaitString(kPort, "S9030000FC", 6.0), 0);
    // Nine of the ten characters match at 102.0, but a partial match does not extend the wait:
    // 101.015 + 6 is 107.015.
    EXPECT_NEAR(now(), 107.015, 1e-6);
}

TEST_F(SerutilTestClock, WaitStringFindsTheTextHoweverTheBytesBeforeItBegin) {
    struct Case {
        const char* name;
        const char* line;
        const char* text;
    };
    // In each row a mismatch falls inside a partial match whose end may begin the text anew. For
    // "ababac" in "abababac", five characters match, then b comes where c is due. The last three,
    // "aba", are still a start, and b, a, c complete it. Starting over from nothing would miss the
    // text.
    const Case cases[] = {
        {"a broken start of the text", "S9030S9030000FC", "S9030000FC"},
        {"the text broken before its last byte", "S9030000FS9030000FC", "S9030000FC"},
        {"a repeated first byte", "AAAB", "AAB"},
        {"a start that overlaps the text", "abababac", "ababac"},
        {"a start that shares its end with the text", "aabaabaaab", "aabaaab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double at = now() + 1.0;
        const std::string line = c.line;
        // The added + arrives one gap after the text. Reading it below shows that the wait took no
        // byte too many, and empties the line for the next row.
        line_->say(at, line + "+", 0.001);
        ASSERT_EQ(serutilWaitString(kPort, c.text, 6.0), 1);
        EXPECT_NEAR(now(), at + 0.001 * static_cast<double>(line.size() - 1), 1e-9) << "the text's last byte";
        unsigned char byte = 0;
        ASSERT_EQ(serutilWaitByte(kPort, &byte, 1.0), 1);
        EXPECT_EQ(byte, '+') << "the bytes after the text stay";
    }
}

TEST_F(SerutilTestClock, ALineThatNeverStopsTalkingStillEndsTheWait) {
    // Bytes keep coming for 2 s, four times the time-out, so each look finds input and only the
    // clock can end the wait.
    line_->say(100.0, std::string(2000, 'a'), 0.001);
    EXPECT_EQ(serutilWaitString(kPort, "b", 0.5), 0);
    // The tolerance is just over one gap, so the wait may end on the byte after its limit but no
    // later.
    EXPECT_NEAR(now(), 100.5, 0.0011);
}

}  // namespace
