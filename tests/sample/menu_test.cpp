// The Linux program driven through its menu on a terminal, with no chip on any port:
// the menu screen, bad choices, options that need a connection, and the ways out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/sample/support/SampleProgram.h"

namespace {

// Lines end in \r\n because the terminal turns each \n the program prints into that pair. The
// three fields stay blank while no chip is connected, and a change to any menu text has to be made
// here too.
const char* const kMenu =
    "Veltrane Strixel Developer Kit - 8 Jul 2015\r\n"
    "\r\n"
    "===============================\r\n"
    "Strixel    : Not Connected\r\n"
    "Port Number: \r\n"
    "Baud Rate  : \r\n"
    "Address    : \r\n"
    "===============================\r\n"
    "\r\n"
    "Select one of the following options to continue:\r\n"
    "\r\n"
    "  1. Autodetect and Connect\r\n"
    "  2. Show Device Info\r\n"
    "  3. Set Packet Type\r\n"
    "  4. Set Data Rate\r\n"
    "  5. Set Baud Rate\r\n"
    "  6. Display Streaming Data\r\n"
    "  7. Exit\r\n"
    "\r\n"
    "Choice: ";

}  // namespace

TEST(SampleMenu, ShowsTheMenuAfterClearingTheScreen) {
    SampleProgram sample;
    auto& p = sample.start();
    ASSERT_TRUE(p.waitFor(std::string("\x1b[H\x1b[2J") + kMenu));
    p.type("7\r");
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, BadChoicesSayInvalidAndShowTheMenuAgain) {
    SampleProgram sample;
    auto& p = sample.start();
    // The list holds numbers just outside 1 to 7, entries without a number and one that overflows:
    // even cut to 19 digits it exceeds the largest signed 64-bit value. "x7" shows that a digit
    // further in does not count.
    for (const char* entry : {"9", "0", "8", "-1", "abc", "", "   ", "99999999999999999999999", "x7"}) {
        ASSERT_TRUE(p.waitFor("Choice: ")) << entry;
        p.type(std::string(entry) + "\r");
        EXPECT_TRUE(p.waitFor("Invalid selection...")) << "entry '" << entry << "'";
        ASSERT_TRUE(sample.pressReturn()) << entry;
        EXPECT_TRUE(p.waitFor("\x1b[H\x1b[2JVeltrane Strixel Developer Kit")) << entry;
    }
    p.type("7\r");
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, OptionsThatNeedAChipAskForAConnection) {
    SampleProgram sample;
    auto& p = sample.start();
    // Options 1 and 7 are left out, being the two that work without a connection.
    for (int option = 2; option <= 6; ++option) {
        ASSERT_TRUE(sample.choose(option));
        EXPECT_TRUE(p.waitFor("Please connect first...\r\n\r\nPress return to continue")) << option;
        p.type("\r");
    }
    ASSERT_TRUE(sample.choose(7));
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, AutodetectWithoutAChipFindsNone) {
    SampleProgram sample;
    auto& p = sample.start();
    ASSERT_TRUE(sample.choose(1));
    // The two lines follow each other directly: ports that cannot be opened are passed over
    // without a message.
    EXPECT_TRUE(p.waitFor("Autodetecting...\r\nNo Strixels found\r\n"));
    ASSERT_TRUE(sample.pressReturn());
    EXPECT_TRUE(p.waitFor("Strixel    : Not Connected"));
    ASSERT_TRUE(sample.choose(7));
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, LongLineDoesNotSpillIntoTheNextPrompt) {
    SampleProgram sample;
    auto& p = sample.start();
    ASSERT_TRUE(p.waitFor("Choice: "));
    // 19 characters are kept; the rest of the line must not become the next answers.
    p.type("2777777777777777777777777777777777777\r");
    EXPECT_TRUE(p.waitFor("Invalid selection..."));
    ASSERT_TRUE(sample.pressReturn());
    ASSERT_TRUE(sample.choose(7));
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, EndOfInputAtTheMenuExits) {
    SampleProgram sample;
    auto& p = sample.start();
    ASSERT_TRUE(p.waitFor("Choice: "));
    p.endInput();
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_TRUE(p.terminalInLineMode());
}

TEST(SampleMenu, EndOfInputAtThePauseExits) {
    SampleProgram sample;
    auto& p = sample.start();
    // With no chip connected option 4 goes straight to the pause, so the input ends while the
    // program waits there and not at a prompt.
    ASSERT_TRUE(sample.choose(4));
    ASSERT_TRUE(p.waitFor("Press return to continue"));
    p.endInput();
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SampleMenu, KeysTypedDuringAnAutodetectAreNotTheNextChoices) {
    SampleProgram sample;
    auto& p = sample.start();
    ASSERT_TRUE(sample.choose(1));
    ASSERT_TRUE(p.waitFor("Autodetecting..."));
    // Typed while the autodetect still waits before its first port: the pause takes the first
    // line, and the choice "3" behind it is discarded with all else pending.
    p.type("\r3\r");
    ASSERT_TRUE(p.waitFor("No Strixels found"));
    ASSERT_TRUE(p.waitFor("Press return to continue"));
    ASSERT_TRUE(p.waitFor("Choice: "));
    p.type("7\r");
    EXPECT_EQ(p.waitExit(), 0);
    // With no chip connected, a "3" read as a choice would have printed this text. The search runs
    // after the exit, when the output is complete.
    EXPECT_EQ(p.output().find("Please connect first"), std::string::npos) << p.output();
}
