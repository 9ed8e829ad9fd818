// Replies from the line checked against every layout: the check reads no byte past the reply,
// and accepted data always lies inside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devlib/devcore/devcore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    DevcoreFrameTarget target;
    target.type = data[0] & 0x1F;
    target.address = data[1] & 0x0F;
    target.linkKind = (data[1] & 0x10) ? 1024 : 0;
    target.crcReply = (data[1] >> 5) & 1;
    target.shortReply = (data[1] >> 6) & 1;
    target.linkId = static_cast<uint16_t>((data[2] << 8) | data[3]);
    const uint8_t echo = data[4];
    const int d = data[5] + ((data[1] & 0x80) ? 40 : 0) - 5;  // -5..300, outside 0..290 included
    const std::vector<uint8_t> reply(data + 6, data + size);
    const uint8_t* out = nullptr;
    DevcoreReplyProblem problem = DevcoreReplyProblem::None;
    if (devcoreCheckReply(target, echo, reply.data(), static_cast<int>(reply.size()), d, &out, &problem)) {
        if (out < reply.data() || out + d > reply.data() + reply.size()) std::abort();
    } else if (problem == DevcoreReplyProblem::None) {
        std::abort();
    }
    // The same bytes as a command: a frame that is built always sums to 0 and fits its buffer.
    uint8_t frame[DEVCORE_MAX_FRAME];
    int length = 0;
    uint8_t echoOut = 0;
    if (devcoreBuildFrame(target, reply.data(), static_cast<int>(reply.size()), frame, sizeof frame, &length,
                          &echoOut)) {
        if (length > static_cast<int>(sizeof frame) || devcoreFrameChecksum(frame, length) != 0) std::abort();
    }
    return 0;
}
