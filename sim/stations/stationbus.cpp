/*
 * Turns the host's byte stream into frames and the devices' answers back into timed bytes.
 * hostBytes collects bytes in parser_, scan cuts whole frames out of them, and dispatch offers
 * each frame to the devices. Answers wait in pending_ by due time; advance merges them with pushed
 * frames, lays them on wire_ byte by byte, and delivers the bytes whose time has come. Public
 * calls take m_, which is not recursive, so the private helpers expect it held and must not call
 * back into a public method.
 */
#include "sim/stations/stationbus.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "devlib/devcore/frames.h"
#include "platform/clock.h"

namespace sim {

namespace {

// Infinity lets std::min and the comparisons below treat "nothing due" like any other time.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr size_t kParserLimit = 4096;  // a host that sends only noise never grows the buffer past this

}  // namespace

// Reports the host's DTR and RTS to the bus, timed on the clock the host runs on. A host may
// hold it after the bus is gone (a port left open at the end of a test): it then reports nothing.
class StationLinePeer : public platform::LinePeer {
  public:
    explicit StationLinePeer(StationBus& bus) : bus_(&bus) {}
    void hostLineChanged(int tiocmLine, bool on) override {
        // The pointer is loaded once, so the test and the call use the same value even if detach
        // runs in between.
        if (StationBus* bus = bus_.load()) bus->hostLineChanged(tiocmLine, on, platform::monotonicSeconds());
    }
    int deviceLines() override {
        StationBus* bus = bus_.load();
        return bus ? bus->deviceLines() : 0;
    }
    void detach() { bus_ = nullptr; }

  private:
    std::atomic<StationBus*> bus_;
};

namespace {

// The check byte is chosen to bring the whole frame to zero, so the range must run from the start
// byte through the check byte.
bool sumsToZero(const uint8_t* bytes, size_t n) {
    return devcoreFrameChecksum(bytes, static_cast<int>(n)) == 0;
}

}  // namespace

StationBus::StationBus(const StationBusConfig& config)
    : cfg_(config),
      powered_(config.poweredAtStart),
      lines_(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR),
      rng_(config.garbageSeed) {}

StationBus::~StationBus() {
    if (peer_) peer_->detach();
}

int StationBus::addDevice(const StationDeviceConfig& config) {
    std::lock_guard<std::mutex> lock(m_);
    // Devices are only appended, so an index stays valid, and unique_ptr keeps each device at a
    // fixed address while the vector grows. Pending and WireByte hold raw pointers that depend on
    // this.
    devices_.push_back(std::make_unique<StationDevice>(config));
    return static_cast<int>(devices_.size()) - 1;
}

StationDevice& StationBus::device(int index) {
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t and
    // throws too.
    return *devices_.at(static_cast<size_t>(index));
}

const StationDevice& StationBus::device(int index) const {
    return *devices_.at(static_cast<size_t>(index));
}

bool StationBus::listening(double now) const {
    // bootEnd_ starts far in the past, so a bus that is powered from the start listens at once.
    return powered_ && now >= bootEnd_;
}

// ---- the host's side ----

void StationBus::hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) {
    std::lock_guard<std::mutex> lock(m_);
    hostBaud_ = hostBaud;
    // A device in a raw exchange (a camera's XMODEM transfer) takes every byte heard at its speed.
    for (const auto& d : devices_) {
        if (!d->rawActive()) continue;
        // The whole chunk is dropped here: at a wrong speed or during boot, raw bytes must not
        // reach the frame parser either.
        if (d->baud() != hostBaud || !listening(now)) return;
        // Byte by byte: once the exchange has ended, the bytes after it are frames again.
        std::vector<OutgoingFrame> out;
        while (n > 0 && d->rawActive()) {
            d->rawHostBytes(data, 1, now, &out);
            ++data;
            --n;
        }
        // A silent camera hears its transfer go on but sends nothing of it.
        if (d->silentAt(now)) out.clear();
        // A baud of 0 in a frame means the device's own speed, here and in dispatch.
        for (auto& f : out) schedule(now + f.delay, f.baud ? f.baud : d->baud(), std::move(f), d.get());
        if (n == 0) return;
        break;
    }
    // Bytes at another speed than the frame begun are noise to whoever listened before.
    if (hostBaud != parserBaud_) parser_.clear();
    parserBaud_ = hostBaud;
    parser_.insert(parser_.end(), data, data + n);
    if (cfg_.bluetoothModule) moduleHeard(data, n, now);
    scan(now);
    // scan has already removed what it could, so what remains is an unfinished frame; the oldest
    // bytes go first.
    if (parser_.size() > kParserLimit)
        parser_.erase(parser_.begin(), parser_.end() - static_cast<long>(kParserLimit));
}

void StationBus::moduleHeard(const uint8_t* data, size_t n, double now) {
    for (size_t i = 0; i < n; ++i) {
        moduleText_.push_back(static_cast<char>(data[i]));
        // Eight characters hold the longest text looked for, and keeping them across calls finds a
        // text that arrives split over several writes.
        if (moduleText_.size() > 8) moduleText_.erase(0, moduleText_.size() - 8);
        const auto endsWith = [&](const std::string& tail) {
            return moduleText_.size() >= tail.size() &&
                   moduleText_.compare(moduleText_.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("$$$")) {
            ++commandModes_;
            OutgoingFrame answer;
            answer.bytes = {'C', 'M', 'D'};
            // No device is named as sender, so no device's silence can swallow the module's
            // answer.
            schedule(now, hostBaud_, std::move(answer));
            // Clearing makes each match count once: "$$$$" gives one CMD, because the fourth "$"
            // starts a new text.
            moduleText_.clear();
        } else if (commandModes_ > 0 && endsWith("F,1\r")) {
            fastMode_ = true;
            moduleText_.clear();
        }
    }
}

void StationBus::scan(double now) {
    size_t start = 0;
    while (start < parser_.size()) {
        const uint8_t* f = parser_.data() + start;
        const size_t have = parser_.size() - start;
        // From here length is the whole frame's size, 0 when more bytes are needed to know it, or
        // -1 when no frame can start at this byte.
        int length = -1;
        bool linked = false;
        if (f[0] == DEVCORE_DIRECT_START) {
            if (have < 2) break;
            length = StationDevice::standardRequestLength(f, have, false);
            // The first unlinked device at this address decides the length, since its type may
            // give a command another payload; the standard table serves when nobody is addressed.
            for (const auto& d : devices_) {
                if (d->linked() || !d->addressedBy(f[1])) continue;
                length = d->requestLength(f, have);
                break;
            }
        } else if (f[0] == DEVCORE_LINKED_START) {
            if (have < 2) break;
            // The low seven bits are the total length; bit 7 is the request for a short reply
            // header, which StationDevice::handle reads.
            length = f[1] & 0x7F;
            linked = true;
            // Start, length, address with command, and check make four bytes, the least a linked
            // frame can have.
            if (length < 4) length = -1;
        }
        if (length < 0) {
            ++start;
            continue;
        }
        // The unfinished frame stays in parser_ from its start byte and is tried again when more
        // bytes come.
        if (length == 0 || have < static_cast<size_t>(length)) break;
        if (!sumsToZero(f, static_cast<size_t>(length))) {
            // Only one byte is given up, so a real frame that begins inside a false one is still
            // found.
            ++start;
            continue;
        }
        const std::vector<uint8_t> frame(f, f + length);
        // Recorded before dispatch, so a frame sent to an unpowered or booting bus still shows in
        // frames().
        frames_.push_back({now, parserBaud_, frame});
        dispatch(frame, linked, now);
        start += static_cast<size_t>(length);
    }
    parser_.erase(parser_.begin(), parser_.begin() + static_cast<long>(start));
}

void StationBus::dispatch(const std::vector<uint8_t>& frame, bool linked, double now) {
    if (!listening(now)) return;
    const uint8_t addressCommand = frame[linked ? 2 : 1];
    uint16_t linkId = 0;
    // Pings and frames to address 15 carry no link ID. StationDevice::handle strips the ID by the
    // same rule, so the two must change together.
    const bool carriesLinkId = linked && (addressCommand & 0x0F) != 0 && (addressCommand >> 4) != 15;
    // The ID sits just before the check byte: in a frame of 8 bytes it is bytes 5 and 6, counted
    // from 0. Without one linkId stays 0, which acceptsLinkId lets through.
    if (carriesLinkId && frame.size() >= 6)
        linkId = static_cast<uint16_t>((frame[frame.size() - 3] << 8) | frame[frame.size() - 2]);
    if (linked) {
        OutgoingFrame answer;
        bool answered = false;
        const bool taken = relayRadioFrame(devices_, frame, now, &answer, &answered);
        if (answered) schedule(now, parserBaud_, std::move(answer));
        if (taken) return;
    }
    // The loop does not stop at the first taker: devices sharing an address all answer, and their
    // replies queue one after the other on the wire.
    for (const auto& d : devices_) {
        // A linked device speaks through the port's radio receiver, at the receiver's speed.
        const int speed = linked ? radioSpeed(devices_, *d) : d->baud();
        if (d->linked() != linked || speed != parserBaud_) continue;
        if (!d->addressedBy(addressCommand) && !(linked && d->takesBroadcast(addressCommand))) continue;
        if (linked && (!d->acceptsLinkId(linkId) || !radioReaches(devices_, *d))) continue;
        OutgoingFrame reply;
        // speed was read before handle runs, so a command that changes the device's speed is still
        // answered at the old one.
        d->noteTime(now);
        if (d->handle(frame, linked, &reply, now, parserBaud_))
            schedule(now + reply.delay, reply.baud ? reply.baud : speed, std::move(reply), d.get());
        // Collected even when handle gave no reply, because a camera may queue frames for later
        // without answering now. Their delays count from now, not from the reply.
        for (auto& f : d->takeFollowUps())
            schedule(now + f.delay, f.baud ? f.baud : speed, std::move(f), d.get());
    }
}

void StationBus::hostSpeedChanged(int hostBaud, double) {
    std::lock_guard<std::mutex> lock(m_);
    // Bytes already on the wire are affected too: advance compares their speed with hostBaud_ only
    // when it delivers them.
    hostBaud_ = hostBaud;
}

bool StationBus::acceptsHostWrite(double) {
    std::lock_guard<std::mutex> lock(m_);
    if (failWrites_ <= 0) return true;
    --failWrites_;
    return false;
}

void StationBus::hostOpened(double) {
    std::lock_guard<std::mutex> lock(m_);
    // Half a frame left from an earlier session must not join the first bytes of the new one.
    parser_.clear();
}

void StationBus::hostClosed(double) {
    std::lock_guard<std::mutex> lock(m_);
    parser_.clear();
    pending_.clear();  // nobody to hear it
    wire_.clear();
}

// ---- the devices' side ----

void StationBus::schedule(double due, int baud, OutgoingFrame frame, StationDevice* from) {
    Pending p{due, baud, std::move(frame), from};
    // upper_bound puts a frame behind those with the same due time, so frames due together leave
    // in the order they were scheduled.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), due,
                               [](double t, const Pending& q) { return t < q.due; });
    pending_.insert(at, std::move(p));
}

void StationBus::putOnWire(const Pending& p) {
    // A character is ten bits on the line: start, eight data and stop. At 115200 baud that is
    // about 87 microseconds.
    const double charTime = 10.0 / p.baud;
    // A frame waits until the one before has left: due at 2.000 with the wire busy until 2.001, it
    // starts at 2.001. This also keeps wire_ in time order, which advance needs as it looks only
    // at the front.
    double t = std::max(p.due, wireFree_);
    for (size_t k = 0; k < p.frame.bytes.size(); ++k) {
        if (p.frame.splitAt > 0 && k == p.frame.splitAt) t += p.frame.splitGap;
        t += charTime;
        wire_.push_back({t, p.frame.bytes[k], p.baud, p.from});
    }
    wireFree_ = t;
}

uint8_t StationBus::garbage(uint8_t value) {
    uint8_t g = static_cast<uint8_t>(rng_() & 0xFF);
    // A random byte may equal the true one; flipping some of its bits then ensures that a byte
    // heard at the wrong speed never arrives intact.
    return g == value ? static_cast<uint8_t>(g ^ 0xA5) : g;
}

void StationBus::advance(double now, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(m_);
    for (;;) {
        StationDevice* pusher = nullptr;
        double pushDue = kNever;
        // Without power or during boot no push is taken, but frames already pending still move on.
        if (listening(now)) {
            for (const auto& d : devices_) {
                if (d->nextPushDue() < pushDue) {
                    pushDue = d->nextPushDue();
                    pusher = d.get();
                }
            }
        }
        // Pushed and pending frames are taken strictly by due time, so one late call gives the
        // same wire timing as many early ones. On a tie the pending frame goes first.
        const double pendingDue = pending_.empty() ? kNever : pending_.front().due;
        if (std::min(pushDue, pendingDue) > now) break;
        if (pushDue < pendingDue) {
            // takePushFrame must run before the radio test, since it moves the device's next due
            // time on. If an unreachable device were skipped without it, the same push would stay
            // due and the loop would not end.
            OutgoingFrame frame;
            // A linked device is heard through the receiver, at its speed, while its radio reaches it.
            if (pusher->takePushFrame(&frame) && (!pusher->linked() || radioReaches(devices_, *pusher)))
                schedule(pushDue, radioSpeed(devices_, *pusher), std::move(frame), pusher);
            continue;
        }
        putOnWire(pending_.front());
        pending_.erase(pending_.begin());
    }
    while (!wire_.empty() && wire_.front().time <= now) {
        // heardAt counts bytes toward a fault, so it is asked once per byte, in wire order. A byte
        // it rejects has still taken its time on the wire.
        const WireByte& b = wire_.front();
        if (!b.from || b.from->heardAt(b.time))
            out.push_back(b.baud == hostBaud_ ? b.value : garbage(b.value));
        wire_.pop_front();
    }
}

double StationBus::nextEventTime(double now) {
    std::lock_guard<std::mutex> lock(m_);
    double t = kNever;
    if (!wire_.empty()) t = wire_.front().time;
    if (!pending_.empty()) t = std::min(t, pending_.front().due);
    // Boot time counts as well, because powerOn has already set due times beyond the end of the
    // boot.
    if (listening(now) || (powered_ && now < bootEnd_))
        for (const auto& d : devices_) t = std::min(t, d->nextPushDue());
    return t;
}

// ---- lines and power ----

void StationBus::hostLineChanged(int tiocmLine, bool on, double now) {
    std::lock_guard<std::mutex> lock(m_);
    // Both lines may change in one call, so each bit is tested by itself.
    if (tiocmLine & TIOCM_RTS) {
        lineLog_.push_back({now, "RTS", on});
        if (on)
            for (const auto& d : devices_) d->triggerEdge(now);
    }
    if (tiocmLine & TIOCM_DTR) {
        lineLog_.push_back({now, "DTR", on});
        // Only a rise from the unpowered state boots the devices; DTR set again while powered is
        // merely logged.
        if (on && !powered_) {
            powered_ = true;
            // With the default 0.003 s, DTR raised at 10.000 lets the bus listen from 10.003, and
            // a device configured to push every 0.01 s has its first frame due at 10.013.
            bootEnd_ = now + cfg_.bootSeconds;
            for (const auto& d : devices_) d->powerOn(bootEnd_);
        } else if (!on && powered_) {
            powerOff();
        }
    }
}

// Whatever was queued, half sent or half heard is lost with the power. The frame and line logs are
// kept.
void StationBus::powerOff() {
    powered_ = false;
    for (const auto& d : devices_) d->powerOff();
    pending_.clear();
    wire_.clear();
    parser_.clear();
}

int StationBus::deviceLines() const {
    std::lock_guard<std::mutex> lock(m_);
    return powered_ ? lines_ : 0;
}

std::shared_ptr<platform::LinePeer> StationBus::linePeer() {
    std::lock_guard<std::mutex> lock(m_);
    // All callers share one peer, so the destructor has a single object to detach.
    if (!peer_) peer_ = std::make_shared<StationLinePeer>(*this);
    return peer_;
}

// ---- knobs and observation ----

void StationBus::updateFaults(int index, const std::function<void(StationFaults&)>& change) {
    std::lock_guard<std::mutex> lock(m_);
    change(device(index).faults());
}

void StationBus::startPushing(int index, double now, const StationPush& push) {
    std::lock_guard<std::mutex> lock(m_);
    device(index).startPushing(now, push);
}

void StationBus::setDeviceLines(int tiocmBits) {
    std::lock_guard<std::mutex> lock(m_);
    lines_ = tiocmBits;
}

void StationBus::failHostWrites(int n) {
    std::lock_guard<std::mutex> lock(m_);
    // Replaces the remaining count instead of adding to it; 0 ends the failures.
    failWrites_ = n;
}

std::vector<StationFrame> StationBus::frames() const {
    std::lock_guard<std::mutex> lock(m_);
    // Returns a copy, so the caller can read it while the bus goes on recording.
    return frames_;
}

void StationBus::clearFrames() {
    std::lock_guard<std::mutex> lock(m_);
    frames_.clear();
}

std::vector<LineChange> StationBus::lineLog() const {
    std::lock_guard<std::mutex> lock(m_);
    return lineLog_;
}

std::array<uint8_t, 256> StationBus::registers(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).registers();
}

uint16_t StationBus::register16(int index, uint8_t reg) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).register16(reg);
}

std::vector<uint8_t> StationBus::nvram(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).nvram();
}

int StationBus::refusedNvramWrites(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).refusedNvramWrites();
}

bool StationBus::pushing(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).pushing();
}

uint64_t StationBus::repliesSent(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).repliesSent();
}

uint64_t StationBus::pushFramesSent(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).pushFramesSent();
}

bool StationBus::powered() const {
    std::lock_guard<std::mutex> lock(m_);
    return powered_;
}

int StationBus::bluetoothCommandModes() const {
    std::lock_guard<std::mutex> lock(m_);
    return commandModes_;
}

bool StationBus::bluetoothFastMode() const {
    std::lock_guard<std::mutex> lock(m_);
    return fastMode_;
}

void StationBus::withCamera(int index, const std::function<void(SimCamera&)>& use) {
    std::lock_guard<std::mutex> lock(m_);
    if (SimCamera* camera = device(index).camera()) use(*camera);
}

std::vector<uint32_t> StationBus::psecStates(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    // Holds every state command the device took, including those it left unanswered.
    return device(index).psecStates();
}

int StationBus::deviceBaud(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    // May differ from the configured speed once a camera has been moved by its speed register.
    return device(index).baud();
}

uint64_t StationBus::nvramSaves(int index) const {
    std::lock_guard<std::mutex> lock(m_);
    return device(index).nvramSaves();
}

}  // namespace sim
