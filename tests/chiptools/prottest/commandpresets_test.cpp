/*
 * Compares the command presets with frames written out in full, so that a changed byte, label or
 * order is noticed. The first six are fixed text. The seventh carries an access code taken from
 * shared guard codes, so its test sets a known code, builds the list and then puts the codes back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/routines/FrameChecksum.h"
#include "chiptools/prottest/CommandPresets.h"
#include "chiptools/prottest/CommandText.h"
#include "devlib/devcore/guardcodes.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CommandPresets, SendTheirExactFrames) {
    const auto presets = CommandPresets();
    ASSERT_EQ(presets.size(), 7u);
    const std::pair<const char*, const char*> fixed[] = {
        {"PING / STOP STREAMING: a5005b", "a5005b"},   {"START STREAMING: a50556", "a50556"},
        {"SET BAUD 115200: a5020e0843", "a5020e0843"}, {"SET DATA RATE (100Hz): a5020f0a40", "a5020f0a40"},
        {"SEND TBIT COMMAND: a508044f", "a508044f"},   {"SAVE NVRAM: a504ffff010058", "a504ffff010058"},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(presets[i].label, fixed[i].first);
        EXPECT_EQ(presets[i].hex, fixed[i].second);
    }
}

TEST(CommandPresets, CalibrationSaveCarriesTheAccessCodeInForceButNeverShowsIt) {
    DevcoreGuardCodes codes = devcoreGuardCodes();
    codes.calAccess[0] = 0x12, codes.calAccess[1] = 0x34, codes.calAccess[2] = 0x56;
    devcoreSetGuardCodes(codes);
    // The list must be built between the set and the reset, because the code in force at this call
    // goes into the frame.
    const CommandPreset save = CommandPresets()[6];
    // Resetting comes before the first ASSERT, which would leave the test early and let the
    // changed code reach later tests.
    devcoreResetGuardCodes();

    Bytes bytes;
    ASSERT_EQ(ParseCommandText(save.hex, bytes), CommandTextError::None);
    const Bytes head = {0xA5, 0x0C, 0x0F, 0x12, 0x34, 0x56, 0xFF, 0, 0, 0, 0, 0, 0, 0x01};
    ASSERT_EQ(bytes.size(), 15u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), head);
    EXPECT_TRUE(IsFrameChecksumValid(bytes.data(), 15));

    EXPECT_EQ(save.label.rfind("SAVE CALIBRATION: a50c0f", 0), 0u) << save.label;
    EXPECT_EQ(save.label.find("123456"), std::string::npos);
    // Fourteen bytes take 28 hex digits, so the rest is the checksum. Here the bytes sum to 0x25C,
    // which makes it a4.
    EXPECT_EQ(save.label.find(save.hex.substr(28)), std::string::npos) << "the checksum is hidden too";
}

}  // namespace
