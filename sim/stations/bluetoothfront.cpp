/*
 * Stands between the host's line and a simulated device, passing bytes through while watching for
 * the escape that turns the host's bytes into module commands. Host bytes enter through hostBytes,
 * which sorts them by mode; replies and device output leave through advance. One mutex guards the
 * mode, the text buffer and the counters, and stays held during calls into the device, so the
 * device must not call back into the front.
 */
#include "sim/stations/bluetoothfront.h"

#include <sys/ioctl.h>

#include <limits>

namespace sim {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
const std::string kEscape = "$$$";
const std::string kFastMode = "F,1\r";

class ModuleLines : public platform::LinePeer {
  public:
    void hostLineChanged(int tiocmLine, bool on) override {
        (void)tiocmLine;
        (void)on;
    }
    int deviceLines() override { return TIOCM_CTS | TIOCM_DSR | TIOCM_CAR; }
};

}  // namespace

std::shared_ptr<platform::LinePeer> BluetoothFront::linePeer() const {
    return std::make_shared<ModuleLines>();
}

// The mode is checked for each byte, so one write may cross modes: of "$$$F,1\r" the first three
// bytes reach the device and the last four are kept as a command.
void BluetoothFront::hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) {
    std::lock_guard<std::mutex> lock(m_);
    if (!linkUp_) return;
    for (size_t i = 0; i < n; ++i) {
        if (commandMode_) {
            heardInCommand(data[i]);
            continue;
        }
        // Data bytes pass at once; the escape's own bytes reach the device too, as on the module.
        device_.hostBytes(data + i, 1, now, hostBaud);
        heardInData(data[i], now);
    }
}

void BluetoothFront::heardInData(uint8_t byte, double now) {
    (void)now;
    text_.push_back(static_cast<char>(byte));
    // Keeps a sliding window of three bytes, so the escape is found after any data and even when
    // split over several writes.
    if (text_.size() > kEscape.size()) text_.erase(0, text_.size() - kEscape.size());
    if (text_ != kEscape) return;
    // The buffer is shared with command mode, so it must be empty before the first command byte
    // arrives.
    text_.clear();
    commandMode_ = true;
    ++commandModes_;
    answer_.insert(answer_.end(), {'C', 'M', 'D'});
}

void BluetoothFront::heardInCommand(uint8_t byte) {
    text_.push_back(static_cast<char>(byte));
    if (byte != '\r') return;
    // Whatever came before in the same line is not a command the module knows.
    const bool fast = text_.size() >= kFastMode.size() &&
                      text_.compare(text_.size() - kFastMode.size(), kFastMode.size(), kFastMode) == 0;
    // Only the end of the line is compared, so "xyF,1\r" also counts. Other lines are dropped
    // without a reply and leave the module in command mode.
    if (fast) {
        ++fastModes_;
        commandMode_ = false;
    }
    text_.clear();
}

void BluetoothFront::hostOpened(double now) {
    std::lock_guard<std::mutex> lock(m_);
    ++opens_;
    device_.hostOpened(now);
}

void BluetoothFront::hostClosed(double now) {
    std::lock_guard<std::mutex> lock(m_);
    ++closes_;
    device_.hostClosed(now);
}

void BluetoothFront::advance(double now, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(m_);
    // The module's own answer goes out ahead of whatever the device has due in the same call.
    out.insert(out.end(), answer_.begin(), answer_.end());
    answer_.clear();
    std::vector<uint8_t> fromDevice;
    device_.advance(now, fromDevice);
    // The device is advanced even while the link is down, so its output is used up and lost rather
    // than delivered in a burst later.
    if (linkUp_) out.insert(out.end(), fromDevice.begin(), fromDevice.end());
}

double BluetoothFront::nextEventTime(double now) {
    std::lock_guard<std::mutex> lock(m_);
    if (!answer_.empty()) return now;
    const double next = device_.nextEventTime(now);
    return next < kNever ? next : kNever;
}

void BluetoothFront::hostSpeedChanged(int hostBaud, double now) {
    std::lock_guard<std::mutex> lock(m_);
    device_.hostSpeedChanged(hostBaud, now);
}

void BluetoothFront::setLinkUp(bool up) {
    std::lock_guard<std::mutex> lock(m_);
    linkUp_ = up;
    // Losing the link also ends command mode, so after it returns the host must send the escape
    // again.
    if (!up) {
        commandMode_ = false;
        text_.clear();
        answer_.clear();
    }
}

int BluetoothFront::commandModes() const {
    std::lock_guard<std::mutex> lock(m_);
    return commandModes_;
}

int BluetoothFront::fastModes() const {
    std::lock_guard<std::mutex> lock(m_);
    return fastModes_;
}

bool BluetoothFront::linkUp() const {
    std::lock_guard<std::mutex> lock(m_);
    return linkUp_;
}

int BluetoothFront::opens() const {
    std::lock_guard<std::mutex> lock(m_);
    return opens_;
}

int BluetoothFront::closes() const {
    std::lock_guard<std::mutex> lock(m_);
    return closes_;
}

}  // namespace sim
