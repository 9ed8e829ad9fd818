#pragma once
// An in-process stand-in for the camera behind the application's camera table: each slot of
// g_cameraOps is swapped for one that answers from a script and records what it was asked;
// the table is put back when the swap ends. With it a headless session, a folder of its own as
// the working directory (Data/Images and Bin made), the templates and a fresh driver error log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/focus/FocusSettings.h"
#include "platform/clock.h"
#include "res/Templates.h"
#include "stations/selftest/TestThresholds.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace camtest {

// A fetch's answer: the slot's result, the bytes it delivers and how long it takes (real time).
struct Fetch {
    int result = DEV_OK;
    std::string bytes;
    int delayMs = 0;
};

// One getImage request as the slot saw it.
struct ImageRequest {
    int columnStart, rowStart, width, height, quality, subsample, flags, capacity;
    bool operator==(const ImageRequest&) const = default;
};

// A camera read's answer (focusing tool).
struct Read {
    int result = DEV_OK;
    CameraData data{};
};

struct Start {
    int acquire, targetType;
    std::vector<int> words;
    bool operator==(const Start&) const = default;
};

// Polls the condition until it holds or 10 s have passed.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Fixture(const std::string& name) {
    return FileBytes(std::string(TB_SOURCE_DIR) + "/tests/data/camera/" + name);
}

class StandInCamera {
  public:
    std::mutex lock;
    // Fetches answer in turn; when the script is empty the last answer repeats.
    std::deque<Fetch> fetches;
    Fetch lastFetch{0, "", 0};
    std::vector<ImageRequest> requests;
    std::vector<std::pair<int, std::vector<uint8_t>>> memoryWrites;  // address, bytes
    std::vector<int> memoryReads;                                    // addresses
    std::map<int, uint16_t> memory;                                  // imager values by address
    bool memoryFails = false;
    CameraConfig config{};
    int getConfigResult = DEV_OK;
    std::vector<CameraConfig> setConfigs;
    std::deque<Read> reads;
    Read lastRead{DEV_TIMEOUT, {}};
    std::vector<Start> starts;
    std::atomic<int> stops{0};
    int reprogramResult = DEV_OK;
    int reprogramDelayMs = 0;
    std::vector<std::string> reprogrammed;
    std::string error = "Stand-in camera failure";
    // How many calls are inside a slot at once: the core takes one thread at a time.
    std::atomic<int> inside{0}, mostInside{0};
    // While set, a fetch that has begun waits before it answers (a frame still in flight).
    std::atomic<bool> holdFetches{false};
    // While set, a fetch that has begun hears nothing from the camera: it waits until it is
    // abandoned (abandonImage on), and then fails at once with nothing received.
    std::atomic<bool> silent{false};
    std::atomic<int> abandoning{0};
    std::atomic<int> abandonedFetches{0};
    std::vector<int> abandonCalls;  // each abandonImage argument, in turn
    std::atomic<int> configReads{0};

    void queueFetch(Fetch f) {
        std::lock_guard g(lock);
        fetches.push_back(std::move(f));
    }
    void queueRead(int result, CameraData d) {
        std::lock_guard g(lock);
        reads.push_back({result, d});
    }
    std::vector<ImageRequest> imageRequests() {
        std::lock_guard g(lock);
        return requests;
    }
    std::vector<CameraConfig> configsSent() {
        std::lock_guard g(lock);
        return setConfigs;
    }
    std::vector<Start> startsSeen() {
        std::lock_guard g(lock);
        return starts;
    }
};

inline StandInCamera*& current() {
    static StandInCamera* c = nullptr;
    return c;
}

// Counts a call as inside the core while it lives.
struct Inside {
    StandInCamera& c;
    explicit Inside(StandInCamera& cam) : c(cam) {
        const int now = ++c.inside;
        int most = c.mostInside;
        while (now > most && !c.mostInside.compare_exchange_weak(most, now)) {
        }
    }
    ~Inside() { --c.inside; }
};

namespace slots {
inline int getImage(DeviceHandle*, int cs, int rs, int w, int h, int q, int sub, int flags, int cap,
                    uint8_t* buf, int* length) {
    StandInCamera& c = *current();
    Inside in(c);
    Fetch f;
    {
        std::lock_guard g(c.lock);
        c.requests.push_back({cs, rs, w, h, q, sub, flags, cap});
        if (!c.fetches.empty()) {
            c.lastFetch = c.fetches.front();
            c.fetches.pop_front();
        }
        f = c.lastFetch;
    }
    if (f.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.delayMs));
    while (c.holdFetches) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (c.silent) {
        if (c.abandoning) {
            ++c.abandonedFetches;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int n = std::min<int>(static_cast<int>(f.bytes.size()), cap);
    std::copy(f.bytes.begin(), f.bytes.begin() + n, buf);
    *length = n;
    return f.result;
}
inline int setMemory(DeviceHandle*, int address, int count, const uint8_t* data) {
    StandInCamera& c = *current();
    Inside in(c);
    std::lock_guard g(c.lock);
    c.memoryWrites.push_back({address, std::vector<uint8_t>(data, data + count)});
    return DEV_OK;
}
inline int getMemory(DeviceHandle*, int address, int count, uint8_t* buf) {
    StandInCamera& c = *current();
    Inside in(c);
    std::lock_guard g(c.lock);
    c.memoryReads.push_back(address);
    if (c.memoryFails || count != 2) return 0;
    const uint16_t v = c.memory[address];
    buf[0] = static_cast<uint8_t>(v & 0xFF);
    buf[1] = static_cast<uint8_t>(v >> 8);
    return DEV_OK;
}
inline int getConfig(DeviceHandle*, CameraConfig& config) {
    StandInCamera& c = *current();
    Inside in(c);
    ++c.configReads;
    std::lock_guard g(c.lock);
    if (c.getConfigResult == DEV_OK) config = c.config;
    return c.getConfigResult;
}
inline int setConfig(DeviceHandle*, const CameraConfig& config) {
    StandInCamera& c = *current();
    Inside in(c);
    std::lock_guard g(c.lock);
    c.setConfigs.push_back(config);
    return DEV_OK;
}
inline int read(DeviceHandle*, CameraData& data) {
    StandInCamera& c = *current();
    Inside in(c);
    std::unique_lock g(c.lock);
    if (c.reads.empty()) {
        // Nothing more is measured: a read times out after a moment.
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        g.lock();
    }
    if (!c.reads.empty()) {
        c.lastRead = c.reads.front();
        c.reads.pop_front();
    } else {
        c.lastRead = {DEV_TIMEOUT, {}};  // nothing more measured: time-outs keep the texts
    }
    if (c.lastRead.result == DEV_OK) data = c.lastRead.data;
    return c.lastRead.result;
}
inline int start(DeviceHandle*, int acquire, int type, int count, const uint16_t* words) {
    StandInCamera& c = *current();
    Inside in(c);
    std::lock_guard g(c.lock);
    c.starts.push_back({acquire, type, std::vector<int>(words, words + count)});
    return DEV_OK;
}
inline int stop(DeviceHandle*) {
    StandInCamera& c = *current();
    ++c.stops;
    return DEV_OK;
}
inline int reprogram(DeviceHandle*, const char* path) {
    StandInCamera& c = *current();
    Inside in(c);
    if (c.reprogramDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.reprogramDelayMs));
    std::lock_guard g(c.lock);
    c.reprogrammed.push_back(path);
    return c.reprogramResult;
}
inline int abandonImage(int on) {
    StandInCamera& c = *current();
    c.abandoning = on;
    std::lock_guard g(c.lock);
    c.abandonCalls.push_back(on);
    return DEV_OK;
}
inline const char* lastError() {
    return current()->error.c_str();
}
}  // namespace slots

// Swaps the table's slots for the stand-in's; puts the table back at the end.
class CameraSwap {
  public:
    explicit CameraSwap(StandInCamera& camera) : saved_(g_cameraOps), savedHandle_(g_cameraHandles[0]) {
        current() = &camera;
        g_cameraOps.count = 1;
        g_cameraOps.getImage = slots::getImage;
        g_cameraOps.setMemory = slots::setMemory;
        g_cameraOps.getMemory = slots::getMemory;
        g_cameraOps.getConfig = slots::getConfig;
        g_cameraOps.setConfig = slots::setConfig;
        g_cameraOps.read = slots::read;
        g_cameraOps.start = slots::start;
        g_cameraOps.stop = slots::stop;
        g_cameraOps.reprogram = slots::reprogram;
        g_cameraOps.abandonImage = slots::abandonImage;
        g_cameraOps.lastError = slots::lastError;
        g_cameraHandles[0] = reinterpret_cast<DeviceHandle*>(&camera);
    }
    ~CameraSwap() {
        g_cameraOps = saved_;
        g_cameraHandles[0] = savedHandle_;
        current() = nullptr;
    }

  private:
    CameraOps saved_;
    DeviceHandle* savedHandle_;
};

// The folder, the settings and the stand-in every camera tools test starts from.
class CameraFixture : public ::testing::Test {
  protected:
    CameraFixture() : cwd_(dir.path()) {
        std::filesystem::create_directories(dir.file("Data/Images"));
        std::filesystem::create_directories(dir.file("Bin"));
        res::registerAll();
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        // The defaults, with the instruction boxes off unless a test wants them.
        SetDefaultTestThresholds();
        g_showInstructions = 0;
        SetDefaultFocusSettings();
        ClearStatusLines(true);
        ResetCameraStationForTests();
        g_currentStation = 0;
        CreateDriverErrorLog();
        // The tools' pauses (200 ms to 1.8 s) pass at once.
        platform::installTestClock(1000.0);
        swap.emplace(camera);
    }
    ~CameraFixture() override { platform::removeTestClock(); }
    std::string driverLog() const { return FileBytes(dir.file("Data/DriverErrorLog.txt")); }
    std::string file(const std::string& name) const { return FileBytes(dir.file(name)); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    tbtest::TempDir dir;
    tbtest::CwdGuard cwd_;
    StandInCamera camera;
    std::optional<CameraSwap> swap;
};

}  // namespace camtest
