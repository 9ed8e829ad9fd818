#pragma once
// The device core as at the start with the precise time base, and IMUs and URMs set up as
// detection leaves them (polled, every item): for the core's tests and its acquisition benchmark
// alike, so it holds no test framework.

#include <cstdint>
#include <iterator>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "sim/stations/stationconfig.h"

namespace dctest {

// The items an IMU is set up to deliver.
constexpr uint16_t kImuItems[] = {529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 542};

// The serial layer, the core, the library log and the time base as at the start, with the
// precise time base chosen and in force for the core.
inline void resetLibrary() {
    serutilResetForTests();
    devcoreResetForTests();
    osutilResetForTests();
    timeutilResetForTests();
    timeutilSelectBase(3);
    g_devcore.switches.highResTime = 1;
}

// A simulated IMU at address 0 that acquires the scenario, with the registers detection reads.
inline sim::StationDeviceConfig acquiringImu(const sim::ImuScenario& scenario = {}, int baud = 115200) {
    sim::StationDeviceConfig c;
    c.baud = baud;
    c.acquisition = true;
    c.scenario = scenario;
    c.registers = {{6, 16}, {9, 0x7F}};
    return c;
}

// The IMU's record set up as detection leaves it, in the IMU class with a handle of its own;
// devcoreSetupImu's result (the record is added only when it is 1).
inline int setUpImu(DeviceRecord* r, double readPeriodUnit, double tickPeriod = 1e-5) {
    r->build = 50;
    ImuInfo info{};
    info.tickPeriod = tickPeriod;
    info.readPeriodUnit = readPeriodUnit;
    info.temperatureScale = 1;
    info.sampleCount = 16;
    const int result = devcoreSetupImu(r, &info, kImuItems, static_cast<int>(std::size(kImuItems)));
    if (result != 1) return result;
    ClassList& imus = devcoreClass(CLASS_IMUS);
    devcoreAddToClass(&imus, r);
    devcoreAddHandle(&imus, nullptr, r, DEVCORE_TYPE_IMU, 0, 0);
    devcoreSummariseModes(&imus);
    return result;
}

// A simulated URM at address 0 that acquires, its first microphone hearing after the count.
inline sim::StationDeviceConfig acquiringUrm(uint16_t flightCount) {
    sim::StationDeviceConfig c;
    c.type = DEVCORE_TYPE_URM;
    c.acquisition = true;
    c.scenario.flightCounts[0] = flightCount;
    return c;
}

// The URM's record set up as detection leaves it (its two flight items and the status, its
// first microphone's timing), in the URM class with a handle of its own; devcoreSetupMap's
// result (the record is added only when it is 1).
inline int setUpUrm(DeviceRecord* r) {
    const uint16_t items[] = {550, 551, 297};
    const int result = devcoreSetupMap(r, MAP_URM, items, static_cast<int>(std::size(items)));
    if (result != 1) return result;
    r->urm[0].timing[0] = 2500000.0;
    ClassList& urms = devcoreClass(CLASS_URMS);
    devcoreAddToClass(&urms, r);
    devcoreAddHandle(&urms, nullptr, r, DEVCORE_TYPE_URM, 0, 0);
    devcoreSummariseModes(&urms);
    return result;
}

// An acquisition of the mode at the rate: 16 samples, the first nine channels.
inline ImuConfig imuConfig(int mode, double rate) {
    ImuConfig c{};
    c.mode = static_cast<uint16_t>(mode);
    c.sampleCount = 16;
    c.channelSelect = 0x01FF;
    c.rate = rate;
    return c;
}

// Reads every IMU until the result is not pending (or the limit in seconds is up); the result.
inline int readImus(ImuData* out, int n, double limit = 1.0) {
    std::vector<ImuData*> places;
    for (int i = 0; i < n; ++i) places.push_back(out + i);
    const double end = timeutilNow() + limit;
    int result = DEV_PENDING;
    while (result == DEV_PENDING && timeutilNow() < end) {
        result = devcoreImuRead(nullptr, places.data());
        if (result == DEV_PENDING) timeutilSleep(0.0005);
    }
    return result;
}

}  // namespace dctest
