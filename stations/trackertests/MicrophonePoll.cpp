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
        if (!m_lines.empty()) {
            if (!budget.allows(kLineSeconds)) break;
            budget.run([&] { writeLine(); });
            continue;
        }
        if (m_roundOver || !step(budget, lamps, changed, result)) break;
    }
    return result;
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
    const DeviceInfoHeader& device = m_urms[m_urm].header;
    const bool connected = g_connectionState == kConnected;
    const bool fits = connected ? m_times.fits(budget, device, kStart) : budget.allows(0);
    if (!fits) return false;
    int r = DEV_OK;
    const double took = budget.run([&] {
        if (ops.setChannel(urm, static_cast<uint8_t>(m_entry)) != DEV_OK) {
            noteFailure(ops.lastError());
            fault(result);
        } else if (ops.setWindow(nullptr, kWindowStart, kWindowLength) != DEV_OK) {
            fault(result);
        } else if (connected) {
            r = ops.start(urm, kBeaconId);
        }
    });
    if (m_roundOver) return true;
    m_startTimedOutAfter.reset();
    m_phase = Phase::HeardFlag;
    if (!connected) return true;
    m_times.note(device, kStart, took, r == DEV_TIMEOUT);
    if (r == DEV_TIMEOUT) {
        budget.timedOut();
        // A start that timed out leaves nothing to read.
        noteFailure(ops.lastError());
        m_startTimedOutAfter = took;
    } else {
        m_phase = Phase::Read;
    }
    return true;
}

bool MicrophonePoll::stepRead(TickBudget& budget) {
    const UrmOps& ops = *m_devices.urmOps;
    DeviceHandle* urm = m_devices.urmHandles[m_urm];
    const DeviceInfoHeader& device = m_urms[m_urm].header;
    if (!m_times.fits(budget, device, kRead)) return false;
    const auto read = [&] {
        UrmData* out = m_urmData.as<UrmData>();
        return ops.read(urm, &out);
    };
    std::optional<int> r;
    const double took = budget.run([&] { r = ReadWhilePending(read, kReadBoundSeconds); });
    const bool timedOut = !r || *r == DEV_TIMEOUT;
    m_times.note(device, kRead, took, timedOut);
    if (timedOut) budget.timedOut();
    if (r != DEV_OK) noteFailure(ops.lastError());
    m_phase = Phase::HeardFlag;
    return true;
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
    if (m_startTimedOutAfter) {
        // A URM that kept its start waiting keeps its register read waiting at least as long;
        // one whose read would hold the window longer than a tick may is left for this round.
        const double expected =
            std::max(m_times.last(info.header, kHeardFlag).value_or(0), *m_startTimedOutAfter);
        if (expected > TickBudget::kLongestTick) {
            leaveUrm();
            return true;
        }
    }
    if (!m_times.fits(budget, info.header, kHeardFlag, m_startTimedOutAfter.value_or(0))) return false;
    int r = 0;
    const double took = budget.run([&] { r = ops.getMemory(urm, *address, 1, &m_heard[flag]); });
    m_times.note(info.header, kHeardFlag, took, r == DEV_TIMEOUT);
    if (r != DEV_OK) noteFailure(ops.lastError());
    if (lamps.applyHeard(m_heard)) changed = true;
    if (r == DEV_TIMEOUT) {
        budget.timedOut();
        leaveUrm();
    } else {
        nextEntry();
    }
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
