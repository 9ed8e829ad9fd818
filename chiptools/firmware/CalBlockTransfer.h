#pragma once
// Copies the chip's 256 calibration blocks of 6 bytes between the chip and a file, at address 0.
#include "chiptools/firmware/FirmwareHost.h"

inline constexpr const char* kCalBlockOutputFile = "calFileOut.bin";
inline constexpr const char* kCalBlockFileFilter = "Strixel Calibration Files(*.bin)|*.bin||";

// R-CAL: reads every block into "calFileOut.bin" in the current folder. A block whose reply is
// missing or wrong is written as zeros and counted; the count is reported in the status lines.
// Returns the number of bad blocks (-1 when the file cannot be created).
int ReadCalBlocksToFile(FirmwareHost& host);

// L-CAL: asks for a block file, sends its whole blocks (at most 256) with 'Update Cal', then
// 'Save Cal'. The port stays open at g_sxBaudRate on success; any failure leaves it closed.
void WriteCalBlocksFromFile(FirmwareHost& host);
