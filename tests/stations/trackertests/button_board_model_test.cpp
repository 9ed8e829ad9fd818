// The button board test over a sequence of samples: the boxes, the buttons seen, the analog
// texts and "ALL BUTTONS TESTED".
#include <gtest/gtest.h>

#include "stations/trackertests/ButtonBoardModel.h"

namespace {

// Bit 0 marks a button sample and is also button 0, so buttons(0) still presses button 0.
ButtonBoardSample buttons(uint16_t pressedBits, uint8_t a0 = 0, uint8_t a1 = 0) {
    return {static_cast<uint16_t>(pressedBits | 1), a0, a1};
}
// Bit 0 clear makes this an analog sample, whose two values belong to channels 2 and 3.
ButtonBoardSample analog(uint8_t a2, uint8_t a3) {
    return {0, a2, a3};
}
uint16_t bit(int button) {
    return static_cast<uint16_t>(1u << button);
}

ButtonBoardModel started() {
    ButtonBoardModel m;
    m.start();
    return m;
}

TEST(ButtonBoardModel, ButtonSampleShowsTheBoxesAndAnalogZeroAndOne) {
    ButtonBoardModel m = started();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.analogText(c), "") << "empty until its first sample";
    m.showSample(buttons(bit(5), 12, 255));
    EXPECT_TRUE(m.pressed(0) && m.seen(0)) << "button 0 counts with any button sample";
    EXPECT_TRUE(m.pressed(5) && m.seen(5));
    // A few unpressed buttons, among them both neighbours of 5 and the top bit, to catch a shifted
    // bit mapping.
    for (int n : {1, 4, 6, 15}) EXPECT_FALSE(m.pressed(n) || m.seen(n)) << n;
    EXPECT_EQ(m.analogText(0), "Analog 0: 12");
    EXPECT_EQ(m.analogText(1), "Analog 1: 255");
    EXPECT_EQ(m.analogText(2), "");
    EXPECT_EQ(m.lastKind(), 1);
}

TEST(ButtonBoardModel, AnalogSampleClearsBoxZeroOnly) {
    ButtonBoardModel m = started();
    m.showSample(buttons(bit(5) | bit(9)));
    m.showSample(analog(7, 255));
    EXPECT_FALSE(m.pressed(0));
    EXPECT_TRUE(m.seen(0));
    EXPECT_TRUE(m.pressed(5) && m.pressed(9)) << "the other boxes keep their values";
    EXPECT_EQ(m.analogText(2), "Analog 2: 7");
    EXPECT_EQ(m.analogText(3), "Analog 3: 255");
    // The first sample carried zeros for channels 0 and 1, so this text is a shown value, unlike
    // the empty text before a first sample.
    EXPECT_EQ(m.analogText(0), "Analog 0: 0");
    EXPECT_EQ(m.lastKind(), 0);
    // A released button leaves its box but stays seen.
    m.showSample(buttons(0));
    EXPECT_FALSE(m.pressed(5));
    EXPECT_TRUE(m.seen(5));
}

TEST(ButtonBoardModel, AllButtonsTestedOnceEverySixteenWasSeen) {
    ButtonBoardModel m = started();
    // Starts at 1 because each button sample brings button 0 with it. After n = 3, buttons 0 to 3
    // have been seen; only n = 15 completes the sixteen. The analog sample in between must neither
    // complete the result nor lose it.
    for (int n = 1; n < kBoardButtons; ++n) {
        m.showSample(buttons(bit(n)));
        EXPECT_EQ(m.allButtonsTested(), n == 15) << "after button " << n;
        m.showSample(analog(0, 0));
        EXPECT_EQ(m.allButtonsTested(), n == 15) << "analog sample after button " << n;
    }
    EXPECT_FALSE(m.analogLimitsHit()) << "no analog limits are given";
}

TEST(ButtonBoardModel, AnalogSamplesAloneNeverSeeButtonZero) {
    ButtonBoardModel m = started();
    m.showSample(analog(1, 2));
    // 0xFFFE has bits 1 to 15 set but bit 0 clear, so its kind is analog despite the button bits.
    m.showSample({0xFFFE, 0, 0});  // button bits in an analog sample do not count
    EXPECT_FALSE(m.seen(0));
    EXPECT_FALSE(m.seen(3));
    EXPECT_FALSE(m.allButtonsTested());
}

// The board alternates its kinds, so a sample is awaited only if its kind differs from the last
// one shown. Before the first sample the last kind counts as 0, which makes a button sample the
// one to wait for.
TEST(ButtonBoardModel, WaitsForTheOtherKind) {
    ButtonBoardModel m = started();
    EXPECT_TRUE(m.isOtherKind(buttons(0))) << "no kind shown yet counts as an analog one";
    EXPECT_FALSE(m.isOtherKind(analog(0, 0)));
    m.showSample(buttons(0));
    EXPECT_FALSE(m.isOtherKind(buttons(bit(3))));
    EXPECT_TRUE(m.isOtherKind(analog(0, 0)));
}

TEST(ButtonBoardModel, ResetClearsTheBoxesAndTheNextSampleTheResult) {
    ButtonBoardModel m = started();
    // With bit 0 added the word is 0xFFFF, so one sample sees all sixteen buttons.
    m.showSample(buttons(0xFFFE));
    ASSERT_TRUE(m.allButtonsTested());
    m.clearResults();
    for (int n = 0; n < kBoardButtons; ++n) EXPECT_FALSE(m.pressed(n) || m.seen(n)) << n;
    EXPECT_TRUE(m.allButtonsTested()) << "the result is worked out with each sample";
    EXPECT_EQ(m.lastKind(), 1) << "the board's sequence goes on";
    // Any sample recomputes the result; an analog one adds no button to the emptied set, so the
    // result falls to false.
    m.showSample(analog(0, 0));
    EXPECT_FALSE(m.allButtonsTested());
}

TEST(ButtonBoardModel, SampleFromTheJoystickRecord) {
    // The 0xAA filler would show up in the values if bytes before 6 were read. Bytes 0x21 0x80,
    // low byte first, give 0x8021: bits 0, 5 and 15.
    const uint8_t record[10] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x21, 0x80, 17, 240};
    const ButtonBoardSample s = ButtonBoardSampleFromRecord(record);
    EXPECT_EQ(s.word, 0x8021);
    EXPECT_EQ(s.kind(), 1);
    EXPECT_EQ(s.first, 17);
    EXPECT_EQ(s.second, 240);
    ButtonBoardModel m = started();
    m.showSample(s);
    EXPECT_TRUE(m.pressed(5) && m.pressed(15));
    // With the two bytes swapped the word would be 0x2180, which has bit 7 set, so this check
    // catches a wrong byte order.
    EXPECT_FALSE(m.pressed(7));
}

}  // namespace
