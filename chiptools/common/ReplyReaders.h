#pragma once
// Readers of the chip's replies on g_sxPort. Each gathers n bytes with serutilRead under a
// time limit in milliseconds, pausing briefly between empty reads, and returns:
//   1   the expected reply,
//   -1  no reply, too short a reply, or the time limit passed,
//   -2  another reply,
//   -3  (CheckReplyEither only) the second expected reply.

#include <cstdint>

// Compares the n bytes received with expected. timeLimitMs 0 makes a single read of what is
// there already; with a limit above 0 the reply is -1 when the limit passes before or while the
// last byte arrives. Input is not discarded before or after.
int CheckReply(const uint8_t* expected, int n, int timeLimitMs);

// As CheckReply with a limit above 0, against two replies: second -3, first 1, else -2.
int CheckReplyEither(const uint8_t* first, const uint8_t* second, int n, int timeLimitMs);

// Gathers the n-byte reply of a get-register command into buffer, then discards the port's
// pending input. 1 when it starts with (g_sxAddress << 4) | 1 and sums to 0 modulo 256, -2
// otherwise; -1 (input discarded) when a read fails or the limit passes first.
int ReadRegisterReply(uint8_t* buffer, int n, int timeLimitMs);
