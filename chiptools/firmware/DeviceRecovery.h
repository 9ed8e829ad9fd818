#pragma once
// Recovery of a chip whose firmware or settings are broken: the bootloader entry request is sent
// again and again while the user power-cycles the chip, so that it reaches the bootloader during
// start-up; then the firmware update runs.
#include "chiptools/firmware/FirmwareHost.h"

inline constexpr const char* kRecoverDeviceText = "Recover Device";
inline constexpr const char* kRecoveryMessage =
    "This utility will attempt to safely recover and reprogram a Strixel with corrupted program "
    "memory or invalid settings.\nThe device should be power cycled during this process to allow "
    "interception of the Strixel boot sequence.\nThe COMM port control in the main window should "
    "also be set to the correct port prior to attempting recovery.\n\nClick 'OK' to begin recovery "
    "or 'Cancel' to abort.";

// The Recover Device button (UI thread): cancels a waiting recovery, or asks and starts one.
void OnRecoverDeviceButton(FirmwareHost& host);

// The waiting loop; starts FirmwareUpdateThread on the host when the chip answers.
void RecoverDeviceThread(FirmwareHost& host);

// True while a recovery thread runs (a second one is not started meanwhile).
bool RecoveryRunning();
