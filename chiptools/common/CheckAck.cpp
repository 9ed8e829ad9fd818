#include "chiptools/common/CheckAck.h"

#include <climits>

#include "chiptools/common/ReplyReaders.h"

// An acknowledgement is gathered and judged exactly as any other reply of the chip.
int CheckAck(const uint8_t* expected, int n, unsigned timeoutMs) {
    const int limit = timeoutMs > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    return CheckReply(expected, n, limit);
}
