#pragma once
// Copies the chip's 256 calibration blocks of 6 bytes between the chip and a file, at address 0.
#include "chiptools/firmware/FirmwareHost.h"

inline constexpr const char* kCalBlockOutputFile = "calFileOut.bin";
inline constexpr const char* kCalBlockFileFilter = "Strixel Calibration Files(*.bin)|*.bin||";

// R-CAL: reads every block into "calFileOut.bin" in the current folder. A block whose reply is
// missing or wrong is written as zeros and counted; the count is reported in the status lines.
// A reply gets 20 ms and then, while the chip answers, up to 200 ms more; after three blocks in a
// row with no reply byte only the line time of the reply plus 20 ms, until it answers again. A line
// that hangs up or refuses a request ends the transfer at once. The blocks are gathered first and
// the file written whole once every block was read, so a transfer that ends early, or a file that
// cannot be written, leaves the file as it was. A link or FIFO in the file's place is a file that
// cannot be created (nothing is written through it), said before any block is asked for. Returns
// the number of bad blocks, or -1 when the file cannot be created or written or the port failed
// (the reason on status line 4).
int ReadCalBlocksToFile(FirmwareHost& host);

// L-CAL: asks for a block file, sends its whole blocks (at most 256) with 'Update Cal', then
// 'Save Cal'. The port stays open at g_sxBaudRate on success; any failure leaves it closed.
void WriteCalBlocksFromFile(FirmwareHost& host);
