#pragma once
// The acknowledgement reader of the register tools.
#include <cstdint>

// Gathers n bytes from g_sxPort within timeoutMs (0: one read of what is there), sleeping
// between empty reads: 1 when they equal expected, -2 when they differ, -1 when nothing or too
// little came in time.
int CheckAck(const uint8_t* expected, int n, unsigned timeoutMs);
