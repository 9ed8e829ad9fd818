#pragma once

#include <cstdint>

// The guard codes that the devices require before they run a guarded request: the chip's
// bootloader entry code and calibration-block access code, the unlock key of the factory
// registers, and the sleep code of the radio transmitters. They live here and nowhere else.
// Each can be replaced by a setting: the environment variable named below, holding the bytes as
// hex digits (blanks allowed); a malformed setting is ignored and the built-in value stays.
// None of these values is ever logged, shown or written to a file.

struct DevcoreGuardCodes {
    uint8_t bootEntry[3];   // VT_BOOT_ENTRY_CODE
    uint8_t calAccess[3];   // VT_CAL_ACCESS_CODE
    uint8_t unlockKey[16];  // VT_UNLOCK_KEY
    uint8_t sleepCode[4];   // VT_SLEEP_CODE
};

// The codes in force: the settings read at first use over the built-in values.
DevcoreGuardCodes devcoreGuardCodes();

// Replaces the codes in force (tests, and a simulated device told to expect other codes).
void devcoreSetGuardCodes(const DevcoreGuardCodes& codes);

// Back to the built-in values overridden by the settings, read afresh.
void devcoreResetGuardCodes();
