// The microphone test's texts: what it shows by the entries in use, which heard flag lights
// which microphone, and which flags and registers a poll may touch.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "stations/trackertests/MicrophoneLamps.h"

namespace {

using Texts = std::array<std::string, kMicrophones>;

// Gathers the texts in microphone order, so one comparison covers the whole row and a lamp that
// changed by mistake shows up too.
Texts textsOf(const MicrophoneLamps& m) {
    Texts t;
    for (int i = 0; i < kMicrophones; ++i) t[i] = m.text(i);
    return t;
}

TEST(MicrophoneLamps, InitialTextsByTheEntriesInUse) {
    const std::string n = "N/A", w = "No Response Yet";
    // The count picks a whole row of texts: 0 or 1 leaves all at N/A, 2 sets only the first two
    // waiting, 3 blanks all four, and 8 reads the same as 4.
    const std::pair<int, Texts> cases[] = {
        {0, {n, n, n, n}},     {1, {n, n, n, n}}, {2, {w, w, n, n}},
        {3, {"", "", "", ""}}, {4, {w, w, w, w}}, {8, {w, w, w, w}},
    };
    for (const auto& [count, texts] : cases) {
        MicrophoneLamps m;
        m.setInitial(count);
        EXPECT_EQ(textsOf(m), texts) << count << " in use";
        for (int i = 0; i < kMicrophones; ++i) EXPECT_FALSE(m.green(i));
    }
}

TEST(MicrophoneLamps, EntriesPolledStopAtTheRecordsFour) {
    // Below zero gives no entries and above four gives four, so 5 and 8 both poll 4.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {2, 2}, {4, 4}, {5, 4}, {8, 4}};
    for (auto [count, polled] : cases) EXPECT_EQ(MicrophoneEntriesToPoll(count), polled) << count;
}

TEST(MicrophoneLamps, HeardFlagsAndRegisters) {
    struct Case {
        // The valid cases fit flag = 2 * urm + entry, with urm counted from 0: {0, 3} and {1, 1}
        // both give 3. A result past 3, as for {1, 2}, is -1, which must not be used as an index.
        // HeardRegisterOf below counts sub-units from 1 instead.
        int urm, entry, flag;
    } cases[] = {{0, 0, 0}, {0, 3, 3}, {1, 0, 2}, {1, 1, 3}, {1, 2, -1}, {2, 0, -1}, {0, 4, -1}};
    for (const Case& c : cases) EXPECT_EQ(HeardFlagIndex(c.urm, c.entry), c.flag) << c.urm << "," << c.entry;
    EXPECT_EQ(HeardRegisterOf(1), 18);
    EXPECT_EQ(HeardRegisterOf(2), 19);
    for (int other : {0, 3, -1}) EXPECT_FALSE(HeardRegisterOf(other).has_value()) << other;
}

TEST(MicrophoneLamps, EachFlagLightsItsMicrophone) {
    // Odd flags light the first two microphones, even flags the last two: flag 2, entry 0 of urm
    // 1, lights index 3.
    const std::pair<int, int> flagToMicrophone[] = {{1, 0}, {3, 1}, {0, 2}, {2, 3}};
    for (auto [flag, mic] : flagToMicrophone) {
        // A fresh object for each flag, since an OK from the previous pass would stay lit.
        MicrophoneLamps m;
        m.setInitial(4);
        std::array<uint8_t, kMicrophones> heard{};
        heard[flag] = 1;
        EXPECT_TRUE(m.applyHeard(heard));
        for (int i = 0; i < kMicrophones; ++i) {
            EXPECT_EQ(m.text(i), i == mic ? "OK" : "No Response Yet") << "flag " << flag << " mic " << i;
            EXPECT_EQ(m.green(i), i == mic) << "flag " << flag << " mic " << i;
        }
    }
}

TEST(MicrophoneLamps, AClapAtSubUnitOneEntryOneLightsTheFirst) {
    MicrophoneLamps m;
    m.setInitial(2);
    std::array<uint8_t, kMicrophones> heard{};
    heard[HeardFlagIndex(0, 1)] = 0x5A;  // any byte but 0 was heard
    m.applyHeard(heard);
    EXPECT_EQ(textsOf(m), (Texts{"OK", "No Response Yet", "N/A", "N/A"}));
    // A quiet poll changes nothing; OK stays until RESTART TEST.
    EXPECT_FALSE(m.applyHeard({}));
    EXPECT_EQ(m.text(0), "OK");
    EXPECT_TRUE(m.green(0));
    m.restart();
    // After a restart even microphone 2, which was still waiting, reads N/A and not its initial
    // text.
    EXPECT_EQ(textsOf(m), (Texts{"N/A", "N/A", "N/A", "N/A"}));
    EXPECT_FALSE(m.green(0));
}

}  // namespace
