#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// Finds the chip's request frames in the bytes from the host: hunts for 0xA5, takes the length
// from the command code (or the length byte of the extended commands), checks the zero sum. A
// frame that fails is dropped by its first byte and the rest scanned again; a pause longer than
// the inter-byte gap throws away a frame begun before it.
class RequestParser {
  public:
    using FrameHandler = std::function<void(const std::vector<uint8_t>& frame)>;

    explicit RequestParser(double gapSeconds) : gap_(gapSeconds) {}

    void feed(const uint8_t* data, size_t n, double now, const FrameHandler& onFrame);
    // May be called from the frame handler: the rest of the bytes is then dropped too.
    void reset() {
        buffer_.clear();
        ++resets_;
    }
    size_t pending() const { return buffer_.size(); }
    void setGap(double gapSeconds) { gap_ = gapSeconds; }

  private:
    void scan(const FrameHandler& onFrame);

    double gap_;
    double lastByte_ = -1e9;
    std::vector<uint8_t> buffer_;
    unsigned resets_ = 0;
};

}  // namespace sim
