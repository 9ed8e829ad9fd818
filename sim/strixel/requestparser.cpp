/*
 * Cuts a byte stream into whole request frames: feed buffers each chunk, and scan passes complete
 * frames to the callback in order, leaving an unfinished tail for the next call.
 */
#include "sim/strixel/requestparser.h"

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdpframes.h"

namespace sim {

void RequestParser::feed(const uint8_t* data, size_t n, double now, const FrameHandler& onFrame) {
    if (n == 0) return;
    // The gap is measured between feed calls, so a pause inside one chunk goes unseen.
    if (now - lastByte_ > gap_) buffer_.clear();
    lastByte_ = now;
    buffer_.insert(buffer_.end(), data, data + n);
    scan(onFrame);
}

void RequestParser::scan(const FrameHandler& onFrame) {
    size_t start = 0;
    while (start < buffer_.size()) {
        if (buffer_[start] != VSDP_START) {
            ++start;
            continue;
        }
        const int have = static_cast<int>(buffer_.size() - start);
        const int length = vsdpRequestLength(buffer_.data() + start, have);
        if (length < 0) {
            ++start;
            continue;
        }
        if (length == 0 || have < length) break;  // wait for the rest
        if (devcoreFrameChecksum(buffer_.data() + start, length) == 0) {
            // A handler that calls reset empties buffer_, which would leave start beyond its end
            // for the erase below; the changed count tells scan to stop at once.
            const unsigned resetsBefore = resets_;
            onFrame(std::vector<uint8_t>(buffer_.begin() + start, buffer_.begin() + start + length));
            if (resets_ != resetsBefore) return;
            start += length;
        } else {
            ++start;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + start);
}

}  // namespace sim
