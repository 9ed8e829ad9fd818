#include "stations/trackertests/MicrophonePoll.h"

#include <algorithm>

#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "devlib/timeutil.h"

namespace {
constexpr double kWindowStart = 0.0, kWindowLength = 0.5;
constexpr int kBeaconId = 0;
// A URM read answers within its own time-outs; the bound only keeps a silent one from holding the
// UI thread.
constexpr double kReadBoundSeconds = 1.0;
// The driver error log waits this long before each line, on the machine's own clock.
constexpr double kLineSeconds = 0.1;
}  // namespace

MicrophonePoll::~MicrophonePoll() {
    while (!m_lines.empty()) writeLine();
}

void MicrophonePoll::begin(std::vector<UrmInfo> urms, int entries) {
    m_urms = std::move(urms);
    m_entries = entries;
    m_roundOver = true;
}

void MicrophonePoll::newRound() {
    m_roundOver = false;
    m_urm = m_entry = 0;
    m_phase = Phase::Start;
    m_heard.fill(0);
    m_left.clear();
    if (m_entries < 1 || m_urms.empty()) m_roundOver = true;
}

int MicrophonePoll::run(MicrophoneLamps& lamps, bool& changed) {
    TickBudget budget;
    changed = false;
    int result = 1;
    if (m_roundOver) newRound();
    for (;;) {
        // An entry's read and heard flag follow the start it answered before any line is written.
        if (continuesEntry() || m_lines.empty()) {
            if (!m_roundOver && step(budget, lamps, changed, result)) continue;
            if (m_lines.empty()) break;
        }
        if (!budget.allows(kLineSeconds)) break;
        budget.run([&] { writeLine(); });
    }
    return result;
}

bool MicrophonePoll::continuesEntry() const {
    return !m_roundOver && m_phase != Phase::Start && !m_unansweredAfter;
}

void MicrophonePoll::writeLine() {
    const double t0 = timeutilNow();
    LogDriverError(m_lines.front());
    m_lines.pop_front();
    // The log's wait is on the machine's clock: the library's time goes on at least as long.
    const double rest = kLineSeconds - (timeutilNow() - t0);
    if (rest > 0) timeutilSleep(rest);
}

bool MicrophonePoll::step(TickBudget& budget, MicrophoneLamps& lamps, bool& changed, int& result) {
    if (left(m_urms[m_urm])) {
        nextUrm();
        return true;
    }
    switch (m_phase) {
        case Phase::Start:
            return stepStart(budget, result);
        case Phase::Read:
            return stepRead(budget);
        case Phase::HeardFlag:
            return stepHeardFlag(budget, lamps, changed, result);
    }
    return false;
}

bool MicrophonePoll::stepStart(TickBudget& budget, int& result) {
    const UrmOps& ops = *m_devices.urmOps;
    DeviceHandle* urm = m_devices.urmHandles[m_urm];
    CallTimes& times = m_times.of(m_urms[m_urm].header);
    const bool connected = g_connectionState == kConnected;
    // The entry's calls are made in one tick, so that its URM falling silent between them is seen.
    const bool fits = !connected         ? budget.allows(0)
                      : readsHeardFlag() ? times.fits(budget, {kStart, kRead, kHeardFlag})
                                         : times.fits(budget, {kStart, kRead});
    if (!fits) return false;
    int r = DEV_OK;
    const double took = times.run(budget, kStart, [&] {
        if (ops.setChannel(urm, static_cast<uint8_t>(m_entry)) != DEV_OK) {
            noteFailure(ops.lastError());
            fault(result);
        } else if (ops.setWindow(nullptr, kWindowStart, kWindowLength) != DEV_OK) {
            fault(result);
        } else if (connected) {
            r = ops.start(urm, kBeaconId);
        }
        return r == DEV_TIMEOUT;
    });
    if (m_roundOver) return true;
    m_unansweredAfter.reset();
    m_phase = Phase::HeardFlag;
    if (!connected) return true;
    if (r == DEV_TIMEOUT) {
        // A start that timed out leaves nothing to read.
        noteFailure(ops.lastError());
        m_unansweredAfter = took;
    } else {
        m_phase = Phase::Read;
    }
    return true;
}

bool MicrophonePoll::stepRead(TickBudget& budget) {
    const UrmOps& ops = *m_devices.urmOps;
    DeviceHandle* urm = m_devices.urmHandles[m_urm];
    CallTimes& times = m_times.of(m_urms[m_urm].header);
    if (!times.fits(budget, {kRead})) return false;
    m_urmData = {};
    UrmData* out = m_urmData.as<UrmData>();
    std::optional<int> r;
    bool unanswered = false;
    const double took = times.run(budget, kRead, [&] {
        r = ReadWhilePending([&] { return ops.read(urm, &out); }, kReadBoundSeconds);
        // A read that gave up waiting for the URM still answers, but brings no sample.
        unanswered = !r || *r == DEV_TIMEOUT || (*r == DEV_OK && out->valid != 1);
        return unanswered;
    });
    if (r != DEV_OK) noteFailure(ops.lastError());
    if (unanswered) m_unansweredAfter = took;
    m_phase = Phase::HeardFlag;
    return true;
}

bool MicrophonePoll::readsHeardFlag() const {
    const UrmInfo& info = m_urms[m_urm];
    return info.microphone[m_entry].present && HeardRegisterOf(info.subUnit) &&
           HeardFlagIndex(m_urm, m_entry) >= 0;
}

bool MicrophonePoll::stepHeardFlag(TickBudget& budget, MicrophoneLamps& lamps, bool& changed, int& result) {
    const UrmOps& ops = *m_devices.urmOps;
    DeviceHandle* urm = m_devices.urmHandles[m_urm];
    const UrmInfo& info = m_urms[m_urm];
    if (!info.microphone[m_entry].present) {
        nextEntry();
        return true;
    }
    const std::optional<int> address = HeardRegisterOf(info.subUnit);
    if (!address) {
        noteFailure("ERROR POLLING TRACKER SURM ID");
        fault(result);
        return true;
    }
    const int flag = HeardFlagIndex(m_urm, m_entry);
    if (flag < 0) {
        nextEntry();
        return true;
    }
    if (m_unansweredAfter) {
        // The URM did not answer its start or read: late, or silent, when the register read waits
        // its four tries. That read opens a tick, and is left for this round when the URM's
        // silence already held the window longer than a tick may (a Bluetooth port).
        if (*m_unansweredAfter > TickBudget::kLongestTick) {
            leaveUrm();
            return true;
        }
        if (!budget.first()) return false;
    }
    int r = 0;
    m_times.of(info.header).run(budget, kHeardFlag, [&] {
        r = ops.getMemory(urm, *address, 1, &m_heard[flag]);
        return r == DEV_TIMEOUT;
    });
    if (r != DEV_OK) noteFailure(ops.lastError());
    if (lamps.applyHeard(m_heard)) changed = true;
    if (r == DEV_TIMEOUT)
        leaveUrm();
    else
        nextEntry();
    return true;
}

void MicrophonePoll::nextEntry() {
    m_phase = Phase::Start;
    if (++m_entry >= m_entries) nextUrm();
}

void MicrophonePoll::nextUrm() {
    m_phase = Phase::Start;
    m_entry = 0;
    if (++m_urm >= static_cast<int>(m_urms.size())) m_roundOver = true;
}

void MicrophonePoll::leaveUrm() {
    m_left.push_back(PlaceOf(m_urms[m_urm].header));
    nextUrm();
}

bool MicrophonePoll::left(const UrmInfo& urm) const {
    return std::find(m_left.begin(), m_left.end(), PlaceOf(urm.header)) != m_left.end();
}

void MicrophonePoll::fault(int& result) {
    result = 0;
    m_roundOver = true;
}
