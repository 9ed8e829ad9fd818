#pragma once
// One open serial device: exclusive, non-blocking, raw 8N1 with no flow control.
// Every call that fails returns false (or -1) and leaves the reason in errno.
// One thread may read while another writes; open, close and settings belong to one thread.

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform {

class LinePeer;
class TestLine;

class SerialDevice {
  public:
    SerialDevice() = default;
    ~SerialDevice() { close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens the device for reading and writing, O_NOCTTY|O_NONBLOCK, exclusive against every
    // other opener (TIOCEXCL, and an advisory flock because root passes TIOCEXCL). Fails with
    // EBUSY when someone else holds it. Picks up the terminal's line peer, if one is registered.
    bool open(const std::string& path);
    // Opens an in-process test line (platform/testline.h) in place of a device: every call
    // below then goes to the line, at the time of platform::monotonicSeconds.
    bool openLine(std::shared_ptr<TestLine> line);
    bool isOpen() const { return fd_ >= 0 || line_ != nullptr; }
    // Drops DTR and RTS for a line peer, releases the exclusive hold and closes. Safe when closed.
    void close();

    // Checks that the line settings can be read (fails with ENOTTY for a non-terminal).
    bool readSettings();
    // Raw 8N1, receiver on, CLOCAL, no flow control, reads return at once, at baud; then raises
    // DTR and RTS (skipped on a pseudo-terminal without a line peer).
    bool applyRawSettings(unsigned baud);
    bool setSpeed(unsigned baud);
    bool getSpeed(unsigned& baud);
    // Discards what the driver holds for input.
    bool flushInput();
    // Bytes in the driver's input queue.
    bool inputQueue(int& count);
    // Waits up to seconds for input to arrive; true when some is waiting (at once when it is).
    bool waitReadable(double seconds);

    // Takes what the driver holds, up to n bytes, without waiting: 0 when nothing is there, -1
    // with EIO when the far end hung up.
    ssize_t read(void* buf, size_t n);
    // Hands all n bytes to the driver, waiting for room until the monotonic deadline; with
    // drain, also until the driver has sent them. ETIMEDOUT when the deadline passes first.
    // written, when given, receives the bytes the driver took.
    bool write(const void* data, size_t n, double deadline, bool drain, size_t* written = nullptr);

    // Raises or drops TIOCM_DTR or TIOCM_RTS.
    bool setLine(int tiocmLine, bool on);
    // The modem status bits (TIOCM_CTS, TIOCM_DSR, TIOCM_CAR, ...).
    bool getLines(int& bits);

  private:
    // A drain on a pseudo-terminal: until its line peer has carried the bytes.
    bool waitPeerCarried(double deadline);

    int fd_ = -1;
    std::shared_ptr<LinePeer> peer_;
    std::shared_ptr<TestLine> line_;
    unsigned lineBaud_ = 0;         // the speed last set
    double peerLineFree_ = -1e300;  // when the line peer's wire has carried our last byte
};

}  // namespace platform
