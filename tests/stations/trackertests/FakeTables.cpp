/*
 * Serves the IMU, joystick and URM operation slots from one global FakeStation, whose lock guards
 * it, and builds the tables that point at those slots. A test sets answers on fake(), the slots
 * read them and log their calls there, and the test then checks the logs. reset() empties the
 * per-URM vectors and devices() sizes them again, so devices() must follow reset() before a URM
 * slot runs. Channels, heard bytes and URM answers are set after devices(), which overwrites them;
 * URM records may be set before it.
 */
#include "tests/stations/trackertests/FakeTables.h"

#include <thread>

namespace trktest {

namespace {

FakeStation g_fake;

// Copies the delay under the lock and sleeps after releasing it, so the test's thread can still
// change or inspect the fake while a read is waiting.
void answerLate() {
    std::chrono::milliseconds delay;
    {
        std::lock_guard g(g_fake.lock);
        delay = g_fake.readDelay;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

int imuStart(DeviceHandle*) {
    std::lock_guard g(g_fake.lock);
    ++g_fake.imuStarts;
    return g_fake.imuStartResult;
}

// Alternates between a sample and DEV_PENDING: the pending answer clears the flag, so the third
// read delivers the words again. Only out[0] is filled, however many devices the table counts.
int imuRead(DeviceHandle*, ImuData** out) {
    answerLate();
    std::lock_guard g(g_fake.lock);
    if (g_fake.imuDelivered) {
        g_fake.imuDelivered = false;
        return DEV_PENDING;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(out[0]);
    // Words go low byte first from byte 2 on; bytes 0 and 1 stay as the caller left them. The
    // default 32000 (0x7D00) becomes 00 7D.
    for (int k = 0; k < 9; ++k) {
        bytes[2 + 2 * k] = static_cast<uint8_t>(g_fake.imuWords[k]);
        bytes[3 + 2 * k] = static_cast<uint8_t>(g_fake.imuWords[k] >> 8);
    }
    g_fake.imuDelivered = true;
    return DEV_OK;
}

int joystickStart(DeviceHandle*) {
    std::lock_guard g(g_fake.lock);
    ++g_fake.joystickStarts;
    return g_fake.joystickStartResult;
}

int joystickRead(DeviceHandle* h, JoystickData** out) {
    answerLate();
    std::lock_guard g(g_fake.lock);
    // Logged before the result is looked at, so failed reads are counted too.
    g_fake.joystickReadsOf.push_back(h);
    // With no record queued, a DEV_OK result is still returned and the caller's buffer stays
    // unwritten.
    if (g_fake.joystickReadResult != DEV_OK || g_fake.joystickRecords.empty())
        return g_fake.joystickReadResult;
    std::memcpy(out[0], g_fake.joystickRecords.front().data(), 10);
    if (g_fake.joystickRecords.size() > 1) g_fake.joystickRecords.pop_front();
    return DEV_OK;
}

int urmGetInfo(DeviceHandle* h, UrmInfo& info) {
    std::lock_guard g(g_fake.lock);
    if (g_fake.urmInfoFails) return 0;
    info = g_fake.urmInfo[fakeIndex(h)];
    return DEV_OK;
}

std::string call(const char* what, DeviceHandle* h) {
    return std::string(what) + " " + std::to_string(fakeIndex(h));
}

// Notes the URM call and what it answers (the lock held).
int answer(const std::string& what, int result) {
    g_fake.urmCalls.push_back(what);
    if (result != DEV_OK) g_fake.lastError = what + " answered " + std::to_string(result);
    return result;
}

int urmSetChannel(DeviceHandle* h, uint8_t channel) {
    std::lock_guard g(g_fake.lock);
    g_fake.channel[fakeIndex(h)] = channel;
    // channel keeps just the latest value, which selects the heard byte in urmGetMemory; this list
    // keeps the whole sequence. heard has eight bytes per URM, so a channel used for a memory read
    // must be 0 to 7.
    g_fake.channelsSet.push_back({fakeIndex(h), channel});
    g_fake.urmCalls.push_back(call("channel", h) + ":" + std::to_string(channel));
    return DEV_OK;
}

int urmSetWindow(DeviceHandle*, double, double) {
    std::lock_guard g(g_fake.lock);
    g_fake.urmCalls.push_back("window");
    return DEV_OK;
}

int urmStart(DeviceHandle* h, int) {
    std::chrono::milliseconds takes;
    {
        std::lock_guard g(g_fake.lock);
        takes = g_fake.urmAnswers[fakeIndex(h)].startTakes;
    }
    // Sleeps unlocked, then takes the lock again: the call is logged when the start finishes, and
    // an answer changed during the wait is the one returned.
    if (takes.count() > 0) std::this_thread::sleep_for(takes);
    std::lock_guard g(g_fake.lock);
    return answer(call("start", h), g_fake.urmAnswers[fakeIndex(h)].start);
}

int urmRead(DeviceHandle* h, UrmData** out) {
    answerLate();
    std::lock_guard g(g_fake.lock);
    const FakeStation::UrmAnswers& a = g_fake.urmAnswers[fakeIndex(h)];
    // Without a sample, valid keeps what the caller put there; it is not cleared here.
    if (a.read == DEV_OK && a.sample) out[0]->valid = 1;
    return answer(call("read", h), a.read);
}

int urmGetMemory(DeviceHandle* h, int address, int count, uint8_t* buffer) {
    std::lock_guard g(g_fake.lock);
    const int urm = fakeIndex(h);
    g_fake.memoryReads.push_back({urm, address});
    // Just single-byte reads are served; another count answers 0 and leaves the buffer alone.
    if (count != 1) return answer(call("memory", h) + ":" + std::to_string(address), 0);
    *buffer = g_fake.heard[urm][g_fake.channel[urm]];
    // The address is logged but does not choose the byte, and the heard byte has been written even
    // when the configured answer is a failure.
    return answer(call("memory", h) + ":" + std::to_string(address), g_fake.urmAnswers[urm].memory);
}

const char* fakeLastError() {
    std::lock_guard g(g_fake.lock);
    return g_fake.lastError.c_str();
}

}  // namespace

void FakeStation::reset() {
    std::lock_guard g(lock);
    readDelay = std::chrono::milliseconds(0);
    imuWords.fill(32000);
    imuDelivered = false;
    imuStartResult = DEV_OK;
    imuStarts = 0;
    joystickRecords.clear();
    joystickStartResult = joystickReadResult = DEV_OK;
    joystickStarts = 0;
    joystickReadsOf.clear();
    urmInfo.clear();
    urmInfoFails = false;
    channel.clear();
    heard.clear();
    channelsSet.clear();
    memoryReads.clear();
    urmAnswers.clear();
    urmCalls.clear();
    lastError = "fake failure";
}

FakeStation& fake() {
    return g_fake;
}

// The result points into this FakeTables, which must outlive it and stay where it is. All three
// classes share one handle array of eight, so handle 0 is the same pointer for an IMU, a joystick
// and a URM, and no count may exceed eight.
TrackerTestDevices FakeTables::devices(int imus, int joysticks, int urms, int station, int type) {
    for (int i = 0; i < static_cast<int>(handles.size()); ++i) handles[i] = fakeHandle(i);
    imu.count = imus;
    imu.start = imuStart;
    imu.read = imuRead;
    imu.lastError = fakeLastError;
    joystick.count = joysticks;
    joystick.start = joystickStart;
    joystick.read = joystickRead;
    joystick.lastError = fakeLastError;
    urm.count = urms;
    urm.getInfo = urmGetInfo;
    urm.setChannel = urmSetChannel;
    urm.setWindow = urmSetWindow;
    urm.start = urmStart;
    urm.read = urmRead;
    urm.getMemory = urmGetMemory;
    urm.lastError = fakeLastError;
    {
        std::lock_guard g(g_fake.lock);
        g_fake.channel.assign(urms, 0);
        g_fake.heard.assign(urms, {});
        g_fake.urmAnswers.assign(urms, {});
        // Grows only, so records the test has already set survive; new ones are value-initialized.
        if (static_cast<int>(g_fake.urmInfo.size()) < urms) g_fake.urmInfo.resize(urms);
    }
    TrackerTestDevices d;
    d.imuOps = &imu;
    d.imuHandles = handles.data();
    d.joystickOps = &joystick;
    d.joystickHandles = handles.data();
    d.urmOps = &urm;
    d.urmHandles = handles.data();
    d.currentStation = station;
    d.stationType = type;
    return d;
}

std::array<uint8_t, 10> joystickRecord(uint16_t buttons, uint16_t x, uint16_t y) {
    return {static_cast<uint8_t>(buttons),
            static_cast<uint8_t>(buttons >> 8),
            static_cast<uint8_t>(x),
            static_cast<uint8_t>(x >> 8),
            static_cast<uint8_t>(y),
            static_cast<uint8_t>(y >> 8),
            0,
            0,
            0,
            0};
}

// Bytes 0 to 5 stay zero and the word goes low byte first: word 0x8021 with 17 and 240 ends in 21
// 80 11 F0.
std::array<uint8_t, 10> boardRecord(uint16_t word, uint8_t first, uint8_t second) {
    return {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), first, second};
}

}  // namespace trktest
