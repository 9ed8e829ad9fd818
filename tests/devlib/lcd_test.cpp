/*
 * Checks the LCD calls first with no driver installed and then with a fake one. The fakes append
 * characters, text and cursor moves to g_screen, so one string comparison covers both what was
 * sent and in which order. Both globals outlive a test, so a test sets them itself before it
 * relies on them, and the fixture takes the driver out again afterwards.
 */
#include "devlib/lcd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_screen;
int g_failAfter = -1;  // the putChar call that fails (-1: none)

int fakePutChar(int c) {
    // Once the count is at 0 it stays there, so every later call fails too, and the failing
    // character is not recorded.
    if (g_failAfter == 0) return 0;
    if (g_failAfter > 0) --g_failAfter;
    g_screen += static_cast<char>(c);
    return 1;
}
int fakePutText(const char* text) {
    g_screen += text;
    return 1;
}
int fakeMoveTo(int column, int line) {
    g_screen += "@" + std::to_string(column) + "," + std::to_string(line) + ":";
    return 1;
}
int fakeSpare(int) {
    return 1;
}

class LcdTest : public ::testing::Test {
  protected:
    void TearDown() override { lcdInstallDriver(nullptr, nullptr); }
};

TEST_F(LcdTest, WithoutDriverThereIsNoLcd) {
    LcdConfig config;
    ASSERT_EQ(lcdGetConfig(&config), 1);
    EXPECT_EQ(config.present, -1);
    EXPECT_EQ(config.columns, 0);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lcdPrintLine("port status", 2), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "LCD: Driver not initialized\n");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lcdPutChar('x'), 0);
    EXPECT_EQ(lcdMoveTo(1, 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "LCD: Driver not initialized\nLCD: Driver not initialized\n");
}

TEST_F(LcdTest, PrintLinePadsToTheColumnsAndStopsAtAFailure) {
    const LcdDriver driver = {fakePutChar, fakeSpare, fakePutText, fakeMoveTo,
                              fakeSpare,   fakeSpare, fakeSpare};
    const LcdConfig config = {1, 0, 0, 8, 0, 0, 0};
    lcdInstallDriver(&driver, &config);

    g_screen.clear();
    g_failAfter = -1;
    EXPECT_EQ(lcdPrintLine("abc", 2), 1);
    EXPECT_EQ(g_screen, "@1,2:abc     ");

    g_screen.clear();
    EXPECT_EQ(lcdPrintLine("overlong text", 1), 1);
    EXPECT_EQ(g_screen, "@1,1:overlong text");

    g_screen.clear();
    // "ab" needs six blanks to fill eight columns. Two are taken and the third fails, which ends
    // the line with result 0.
    g_failAfter = 2;
    EXPECT_EQ(lcdPrintLine("ab", 0), 0);
    EXPECT_EQ(g_screen, "@1,0:ab  ");

    LcdConfig got;
    lcdGetConfig(&got);
    EXPECT_EQ(got.columns, 8);
}

}  // namespace
