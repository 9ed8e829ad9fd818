#pragma once
// Firmware update through the chip's bootloader: the image is written in 16-byte blocks, the
// chip checks its CRC and is reset. Runs on a worker thread of the chip page.
#include <cstdint>

#include "chiptools/firmware/FirmwareHost.h"
#include "chiptools/firmware/FirmwareImage.h"

// The file filter of the firmware dialog.
inline constexpr const char* kFirmwareFileFilter = "Veltrane Firmware (*.vtf)|*.vtf||";

// Asks for an image file, brings the chip into its bootloader, programs it and resets it.
// Leaves the chip page not connected once a file was chosen.
void FirmwareUpdateThread(FirmwareHost& host);

// One 'Write Program Memory' exchange with up to 10 attempts; true when acknowledged. A
// closing block's failed attempts are reported in the status lines. blockIndex is the block's
// offset / 2048 (unused by the chip).
bool WriteProgramMemory(const ProgramBlock& block, int blockIndex, FirmwareHost& host, bool closing);
