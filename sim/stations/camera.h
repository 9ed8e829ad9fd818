#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct OutgoingFrame;

// What a simulated camera is told to do wrong.
struct CameraFaults {
    std::map<int, int> errorFor;           // operation code -> error code of its reply
    std::map<int, bool> silentOp;          // operation code -> no reply at all
    int imageSize = -1;                    // >= 0: operation 92 reports this size instead of the picture's
    bool silentAfterImageRequest = false;  // 92 answered, then no transfer
    int cutAfterBlocks = -1;               // >= 0: the sender stops after this many blocks
    int badBlock = 0;                      // > 0: this block goes out once with a wrong CRC
    int refuseHostBlocks = 0;              // the next n blocks the host sends are refused (NAK)
    bool cancel = false;                   // CAN CAN in place of the first block, or its answer
    int newBuild = 0;                      // > 0: a successful programming changes the build to this
    // >= 0: the camera goes dead once it has sent this many bytes in answer to its next picture
    // request (the reply and the XMODEM blocks, or the old stream): silent for good from then.
    int silentAfterPictureBytes = -1;
    std::string oldStreamLead;  // bytes the old picture stream sends before its opening mark
};

// One operation as the camera heard it.
struct CameraOperation {
    std::vector<uint16_t> words;
    double time;   // the request's last byte
    int hostBaud;  // the host's speed then
    // The words the request carried (words is padded to 8).
    int wordCount = 0;
};

// The five values of one camera reply: status, then the four others (a measurement's target
// count second, gain x 1000 fourth, shutter x 1000 or one target's area fifth).
using CameraReplyValues = std::array<int, 5>;

// One reply that follows a start's answer, gap seconds after the reply before it.
struct CameraTimedReply {
    double gap;
    CameraReplyValues values;
};

// The camera's side of operations (command 15): five-value replies, imager registers (70, 71),
// configuration registers (55-59, the factory ones too), the old stop, pictures by XMODEM (92)
// or the old stream, transfers to the camera (80) and programming (81). Frames of builds below
// 102 carry five words; later builds put the word count minus 1 in the second byte. The XMODEM
// exchanges run on the raw line: while one runs the camera takes every host byte.
class SimCamera {
  public:
    SimCamera(std::array<uint8_t, 256>& registers, int& baud);

    // Frame length of an operation from its first have bytes (0: more needed).
    int requestLength(const uint8_t* frame, size_t have) const;
    // Handles an operation's payload (the bytes after the address/command byte, without the
    // check byte). Fills the reply's five values, or returns false for no reply. raw: bytes that
    // follow the reply on the line (the old picture stream), or the camera's first XMODEM byte.
    bool operation(const std::vector<uint8_t>& payload, double now, int hostBaud, std::array<int, 5>* values,
                   std::vector<OutgoingFrame>* after);

    // The bytes after which the device is to go dead, armed by the last picture request (-1:
    // none); taken once.
    int takeSilenceAfter();

    // The XMODEM session: whether one runs, and the host's bytes while it does.
    bool rawActive() const { return session_ != Session::None; }
    void rawHostBytes(const uint8_t* data, size_t n, double now, std::vector<OutgoingFrame>* out);

    // Knobs and observation.
    CameraFaults& faults() { return faults_; }
    void queuePicture(std::vector<uint8_t> bytes) { pictures_.push_back(std::move(bytes)); }
    const std::vector<CameraOperation>& operations() const { return operations_; }
    const std::vector<uint8_t>& received() const { return received_; }  // the last transfer to it
    uint16_t imagerRegister(int reg) const;
    void setImagerRegister(int reg, uint16_t value) { imager_[reg] = value; }
    uint16_t configRegister(int reg) const;
    int saves(int factory) const { return saves_[factory ? 1 : 0]; }
    int restores(int factory) const { return restores_[factory ? 1 : 0]; }
    int blocksSent() const { return blocksSent_; }
    static std::vector<uint8_t> bitmap(int width, int height, uint32_t seed,
                                       const std::map<int, uint16_t>& imager);

    // Measurements: each start (operation 6 to acquire, 20 to track; 40, 46 and 48 of the builds
    // below 102) takes the next script, the last one staying for the starts after it. A script's
    // first values answer the start; the rest follow it, one reply each, 2 ms apart (a target's
    // area while working, status above 100, then the final one). Without a script a start is
    // answered with status 0 and no targets.
    void queueMeasurement(std::vector<CameraReplyValues> replies);
    // A camera that works a while on each start: it answers with the working status (above 99)
    // and repeats it every `every` seconds until `seconds` after the start, when the script's
    // replies (or status 0 without one) follow. 0 seconds: the script answers at once.
    void setWorkingTime(double seconds, double every = 0.05, int status = 150);
    // The replies that follow the last start's answer (taken by the device).
    std::vector<CameraTimedReply> takeMeasurementFollowUps();

  private:
    enum class Session { None, Sending, Receiving };
    bool current() const { return regs_[1] >= 102; }
    std::vector<uint8_t> picture(const std::vector<uint16_t>& w);
    void sendBlock(double now, std::vector<OutgoingFrame>* out, bool corrupt);
    void endSession();

    std::array<uint8_t, 256>& regs_;
    int& baud_;
    int speedBefore_ = 0;  // restored when a session ends
    CameraFaults faults_;
    std::map<int, uint16_t> imager_;
    std::map<int, uint16_t> config_;
    std::deque<std::vector<uint8_t>> pictures_;
    std::vector<CameraOperation> operations_;
    std::vector<uint8_t> received_;
    int saves_[2] = {};
    int restores_[2] = {};
    uint32_t seed_ = 1;
    int silenceAfter_ = -1;

    Session session_ = Session::None;
    std::vector<uint8_t> sending_;  // the picture on its way out
    int block_ = 0;                 // the block sent last (0: none yet)
    bool crcMode_ = true;
    bool eotSent_ = false;
    int blocksSent_ = 0;
    std::vector<uint8_t> inbox_;  // host bytes of a block not complete yet
    int expectedBlock_ = 1;

    bool startMeasurement(std::array<int, 5>* values);
    std::deque<std::vector<CameraReplyValues>> measurements_;
    std::vector<CameraTimedReply> measurementFollowUps_;
    double workingSeconds_ = 0;
    double workingEvery_ = 0.05;
    int workingStatus_ = 150;
};

}  // namespace sim
