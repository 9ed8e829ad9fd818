#pragma once
// Copies the chip's 256 calibration blocks of 6 bytes between the chip and a file, at address 0.
#include <cstddef>

#include "chiptools/firmware/FirmwareHost.h"

inline constexpr const char* kCalBlockOutputFile = "calFileOut.bin";
inline constexpr const char* kCalBlockFileFilter = "Strixel Calibration Files(*.bin)|*.bin||";

// R-CAL: reads every block into "calFileOut.bin" in the current folder. A reply gets 20 ms and
// then, while the chip answers, up to 200 ms more; after three blocks in a row with no reply byte
// only the line time of the reply plus 20 ms, until it answers again. A line that hangs up or
// refuses a request ends the transfer at once. The blocks are gathered first and the file written
// whole only once every block was read, so a block whose reply is missing or wrong, a transfer
// that ends early, or a file that cannot be written leaves the file as it was; the blocks not read
// are counted on status line 4. A link or FIFO in the file's place is a file that cannot be created
// (nothing is written through it), said before any block is asked for. Returns the number of
// blocks not read, or -1 when the file cannot be created or written or the port failed (the reason
// on status line 4).
int ReadCalBlocksToFile(FirmwareHost& host);

// The largest block file L-CAL takes. R-CAL writes 1536 bytes; a longer file sends its first 256
// blocks and the rest is ignored, as the bytes past its last whole block are, so a file with more
// behind its blocks is taken, up to a bound that still refuses a wrong one (a picture, a log) from
// its size, before it is read or the chip is touched.
inline constexpr size_t kMaxCalBlockFileBytes = 64 * 1024;

// L-CAL: asks for a block file, sends its whole blocks (at most 256) with 'Update Cal', then
// 'Save Cal'. A file that cannot be read, or is over kMaxCalBlockFileBytes, is reported before
// the port is touched. The port stays open at g_sxBaudRate on success; any failure leaves it
// closed.
void WriteCalBlocksFromFile(FirmwareHost& host);
