#pragma once
// The buffer the receive thread fills with whole accepted packets and the stream timer empties,
// under one lock. Bounded: a packet that does not fit is dropped and counted.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace sxview {

class SharedPacketBuffer {
  public:
    static constexpr int kCapacity = 5000000;

    explicit SharedPacketBuffer(int capacity = kCapacity);

    // Appends one packet; false (and counted as dropped) when it does not fit.
    bool append(const uint8_t* bytes, int length);
    // Moves everything held into out (room for the capacity) and empties the buffer; returns the
    // byte count.
    int takeAll(uint8_t* out);
    // Empties the buffer.
    void clear();

    int capacity() const { return capacity_; }
    long dropped() const { return dropped_.load(); }
    void resetDropped() { dropped_ = 0; }

  private:
    std::mutex lock_;
    std::unique_ptr<uint8_t[]> bytes_;
    int capacity_;
    int count_ = 0;
    std::atomic<long> dropped_{0};
};

}  // namespace sxview
