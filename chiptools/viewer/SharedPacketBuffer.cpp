/*
 * Hands packets from one thread to another through a byte array guarded by a mutex. Packets are
 * stored end to end without separators, so the reader has to know their length.
 */
#include "chiptools/viewer/SharedPacketBuffer.h"

#include <cstring>

namespace sxview {

SharedPacketBuffer::SharedPacketBuffer(int capacity)
    : bytes_(std::make_unique<uint8_t[]>(static_cast<size_t>(capacity))), capacity_(capacity) {}

bool SharedPacketBuffer::append(const uint8_t* bytes, int length) {
    std::lock_guard guard(lock_);
    // Comparing with the room left avoids an overflow in count_ + length. A packet goes in whole
    // or not at all.
    if (length <= 0 || length > capacity_ - count_) {
        ++dropped_;
        return false;
    }
    std::memcpy(bytes_.get() + count_, bytes, static_cast<size_t>(length));
    count_ += length;
    return true;
}

int SharedPacketBuffer::takeAll(uint8_t* out) {
    std::lock_guard guard(lock_);
    const int n = count_;
    if (n > 0) std::memcpy(out, bytes_.get(), static_cast<size_t>(n));
    // Reset under the same lock as the copy, so no packet appended in between is lost.
    count_ = 0;
    return n;
}

void SharedPacketBuffer::clear() {
    std::lock_guard guard(lock_);
    count_ = 0;
}

}  // namespace sxview
