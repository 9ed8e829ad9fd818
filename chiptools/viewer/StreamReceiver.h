#pragma once
// The data viewer's receive thread: reads the chip port, finds whole accepted packets in what
// arrives (scanning byte by byte to resynchronise after noise) and appends them to the shared
// buffer. Counts bad checksums. Ends when asked, or when the port is found closed or its line
// hung up, which it reports as "not connected".
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "chiptools/viewer/SharedPacketBuffer.h"

namespace sxview {

struct ReceiverSettings {
    int port = 0;        // serial port index
    uint8_t header = 5;  // (address << 4) | 5
    int type = 3;
    int length = 19;  // packet length of the type, above 0
};

class StreamReceiver {
  public:
    static constexpr int kLocalBuffer = 20480;
    static constexpr int kReadChunk = 16384;

    explicit StreamReceiver(SharedPacketBuffer& buffer) : buffer_(buffer) {}
    ~StreamReceiver();  // joins a thread still running (after asking it to stop)
    StreamReceiver(const StreamReceiver&) = delete;
    StreamReceiver& operator=(const StreamReceiver&) = delete;

    // Starts the thread with the run flag set. portOpen is polled on the thread; lineLost runs
    // there when the port's line has hung up (before the thread reports not connected).
    void start(const ReceiverSettings& settings, std::function<bool()> portOpen,
               std::function<void()> lineLost = {});
    // Clears the run flag; the thread notices within one read and 2 ms.
    void requestStop() { run_ = false; }
    // The thread, for a join that serves the UI meanwhile; joinable only while one was started.
    std::thread& thread() { return thread_; }
    bool joinable() const { return thread_.joinable(); }
    // Clears the run flag and joins.
    void stopAndJoin();

    bool running() const { return run_.load(); }
    bool dataReceived() const { return dataReceived_.load(); }
    void clearDataReceived() { dataReceived_ = false; }
    int badChecksums() const { return badChecksums_.load(); }
    void resetBadChecksums() { badChecksums_ = 0; }
    // Set when the thread ended because the port was closed or hung up.
    bool notConnected() const { return notConnected_.load(); }

  private:
    void body(ReceiverSettings settings, std::function<bool()> portOpen, std::function<void()> lineLost);

    SharedPacketBuffer& buffer_;
    std::thread thread_;
    std::atomic<bool> run_{false};
    std::atomic<bool> dataReceived_{false};
    std::atomic<int> badChecksums_{0};
    std::atomic<bool> notConnected_{false};
};

}  // namespace sxview
