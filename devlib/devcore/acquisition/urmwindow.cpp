// The listening window and microphone channel that the next URM start sends to each URM.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/osutil.h"

namespace {

constexpr double kShortWindow = 0.021;  // seconds: the window a polled URM listens at most

// Integer part of x, truncated toward zero, held within int.
int truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

int byteRange(int v) {
    return std::clamp(v, 0, 255);
}

void setWindow(DeviceRecord& r, double start, double length) {
    const UrmInfo& u = r.urm[0];
    const double tick = u.timing[1];
    if (!(tick > 0)) {
        // No tick to count in: the window stays as it was rather than dividing by it.
        char line[120];
        std::snprintf(line, sizeof line, "URM window of %s not set: no tick", r.name);
        osutilLog(line);
        return;
    }
    const double h = g_devcore.acquisition.systemDelay + u.timing[2];
    const double period = r.acq.period;
    int latestEnd, latestStart, longest;
    if (r.modeWord == 0) {
        latestEnd = truncated(kShortWindow / tick);
        latestStart = std::min(latestEnd, 255);
        longest = 255;
    } else {
        if (length > kShortWindow) {
            latestEnd = truncated((r.acq.sampleCount - 1) * period / tick);
            latestStart = std::min(latestEnd, 255);
            const int kind = r.frame.linkKind;
            longest = kind == DEVCORE_RADIO_2048 && r.build >= 71 ? 193
                      : kind == DEVCORE_RADIO_4096                ? 225
                                                                  : 255;
        } else {
            latestEnd = 250;
            latestStart = 245;
            longest = truncated(period * 0.5 / tick);
        }
        r.urmWindow.longWindow = length > period ? 1 : 0;
    }
    // The start and the length are bytes; the end may lie past tick 255. A sample count of 0
    // gives a latest end below 0, which no window may reach.
    latestEnd = std::max(latestEnd, 0);
    latestStart = byteRange(latestStart);
    longest = byteRange(longest);

    long long s = truncated((h + start + u.timing[3]) / tick);
    const long long w = truncated((h + start + length + u.timing[4]) / tick) - s;
    s = std::clamp<long long>(s, 0, latestStart);
    long long e = std::min<long long>(latestEnd, s + w);
    if (r.urmWindow.set) {
        s = std::min<long long>(s, r.urmWindow.start);
        e = std::max<long long>(e, r.urmWindow.start + r.urmWindow.length);
    }
    r.urmWindow.start = static_cast<uint8_t>(s);
    r.urmWindow.length =
        static_cast<uint8_t>(std::clamp<long long>(std::min<long long>(e - s, longest), 0, 255));
    r.urmWindow.set = 1;
}

}  // namespace

namespace {

// The record given, or every URM device.
bool selectUrms(DeviceRecord* record, DeviceSelection* devices) {
    ClassList& urms = devcoreClass(CLASS_URMS);
    if (devcoreSelectDevices(record, &urms, devices)) return true;
    devcoreSetError("Failed to get device list for %s", urms.name);
    return false;
}

}  // namespace

int devcoreSetUrmWindow(DeviceRecord* record, double start, double length) {
    DeviceSelection devices;
    if (!selectUrms(record, &devices)) return 0;
    for (DeviceRecord* r : devices) setWindow(*r, start, length);
    return 1;
}

int devcoreSetUrmChannel(DeviceRecord* record, int subUnit, uint8_t channel) {
    DeviceSelection devices;
    if (!selectUrms(record, &devices)) return 0;
    for (DeviceRecord* r : devices) {
        if (subUnit != 2) r->urmWindow.channelA = channel;
        if (subUnit != 1) r->urmWindow.channelB = channel;
    }
    return 1;
}

namespace {

// The record of a URM handle (class type 2 or 4), or of every URM with no handle.
bool urmRecord(DeviceHandle* handle, const char* failure, DeviceRecord** record) {
    *record = nullptr;
    if (handle == nullptr) return true;
    *record = devcoreSlotRecord(handle, DEVCORE_TYPE_URM, DEVCORE_TYPE_SURM, failure);
    return *record != nullptr;
}

}  // namespace

int devcoreUrmSetWindow(DeviceHandle* handle, double start, double length) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    if (!urmRecord(handle, "Can't set window for URM with supplied handle", &record)) return 0;
    return devcoreSetUrmWindow(record, start, length);
}

int devcoreUrmSetChannel(DeviceHandle* handle, uint8_t channel) {
    devcoreClearError();
    DeviceRecord* record = nullptr;
    if (!urmRecord(handle, "Can't set channel for URM with supplied handle", &record)) return 0;
    return devcoreSetUrmChannel(record, handle ? handle->subUnit : 0, channel);
}
