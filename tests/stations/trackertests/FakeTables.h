#pragma once
// Stand-in operation tables for the tracker test dialogs: samples fed in-process, answers chosen
// by the test, calls counted. The slots run on the UI thread and the test sets them from its own,
// so everything is under one lock.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "stations/trackertests/TrackerTestDevices.h"

namespace trktest {

struct FakeStation {
    std::mutex lock;
    // A slow device: every read answers this much later (the wait holds no lock).
    std::chrono::milliseconds readDelay{0};
    // IMU: each read delivers the words once, then has nothing newer.
    std::array<uint16_t, 9> imuWords{};
    bool imuDelivered = false;
    int imuStartResult = DEV_OK;
    int imuStarts = 0;
    // Joystick and button board: the next records a read delivers (the last one stays).
    std::deque<std::array<uint8_t, 10>> joystickRecords;
    int joystickStartResult = DEV_OK;
    int joystickReadResult = DEV_OK;
    int joystickStarts = 0;
    std::vector<DeviceHandle*> joystickReadsOf;
    // URMs: their records, the channel set last and each channel's heard byte, per URM.
    std::vector<UrmInfo> urmInfo;
    bool urmInfoFails = false;
    std::vector<int> channel;
    std::vector<std::array<uint8_t, 8>> heard;
    std::vector<std::pair<int, int>> channelsSet;  // (URM, channel)
    std::vector<std::pair<int, int>> memoryReads;  // (URM, address)
    // What each URM's start, read and heard-flag read answer, how long its start takes, and
    // whether a read it answers brings a sample of the current start.
    struct UrmAnswers {
        int start = DEV_OK, read = DEV_OK, memory = DEV_OK;
        std::chrono::milliseconds startTakes{0};
        bool sample = true;
    };
    std::vector<UrmAnswers> urmAnswers;
    // Every URM call in order: "channel 0:1" (URM 0, channel 1), "window" (all URMs), "start 0",
    // "read 0", "memory 0:18" (URM 0, register 18).
    std::vector<std::string> urmCalls;
    // The tables' last-error text: the last URM call that did not answer DEV_OK and what it
    // answered ("start 0 answered 99"), else "fake failure".
    std::string lastError;

    void reset();
};

FakeStation& fake();

inline DeviceHandle* fakeHandle(int n) {
    return reinterpret_cast<DeviceHandle*>(static_cast<uintptr_t>(0x1000 * (n + 1)));
}
inline int fakeIndex(DeviceHandle* h) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(h) / 0x1000) - 1;
}

// Tables with count devices each (0: the class is absent) and handles fakeHandle(0..).
struct FakeTables {
    ImuOps imu{};
    JoystickOps joystick{};
    UrmOps urm{};
    std::array<DeviceHandle*, 8> handles{};
    TrackerTestDevices devices(int imus, int joysticks, int urms, int station = 0, int type = 55);
};

// A joystick record: buttons word, x, y, then the aux bytes (the board's word and analog values).
std::array<uint8_t, 10> joystickRecord(uint16_t buttons, uint16_t x, uint16_t y);
// A button board record: the kind and buttons word in bytes 6 and 7, the analog values after.
std::array<uint8_t, 10> boardRecord(uint16_t word, uint8_t first, uint8_t second);

}  // namespace trktest
