#include "stations/selftest/ImuSampleRead.h"

#include "app/shared/DriverErrorLog.h"
#include "devlib/devcore/devcore.h"
#include "devlib/timeutil.h"

namespace {
constexpr double kPollPause = 0.001;   // between two calls of an operation that did not succeed
constexpr double kStartSettle = 0.05;  // after a start, before the first read

bool timeUp(double since) {
    return timeutilNow() - since > kImuRetrySeconds;
}

bool fail(const char* message) {
    LogDriverError(message);
    return false;
}

bool startImu(const std::function<int()>& start) {
    const double first = timeutilNow();
    if (start() == DEV_OK) return true;
    for (;;) {
        if (timeUp(first)) return fail("IMU start error (timeout)");
        timeutilSleep(kPollPause);
        const int r = start();
        if (r == DEV_OK) return true;
        if (r == 0) return fail("IMU start error (driver error)");
    }
}

bool readLatest(const std::function<int()>& read) {
    const double first = timeutilNow();
    bool delivered = false;
    for (;;) {
        const int r = read();
        if (r == DEV_OK) {
            delivered = true;
        } else if (delivered) {
            // Nothing newer (in the polled mode the read has nothing pending any more): the
            // sample delivered is the latest.
            return true;
        } else if (r == 0) {
            return fail("IMU data read error (driver error)");
        } else if (r != DEV_PENDING) {
            return fail("IMU data read error (timeout)");
        }
        if (timeUp(first)) return fail("IMU data read error (timeout)");
        if (r != DEV_OK) timeutilSleep(kPollPause);
    }
}
}  // namespace

bool RetryUntilOk(const std::function<int()>& op, const std::string& timeoutMessage,
                  const std::function<std::string()>& reason, std::string* logged) {
    const double first = timeutilNow();
    while (op() != DEV_OK) {
        if (timeUp(first)) {
            const std::string why = reason ? reason() : std::string();
            const std::string line = why.empty() ? timeoutMessage : timeoutMessage + ": " + why;
            LogDriverError(line);
            if (logged) *logged = line;
            return false;
        }
        timeutilSleep(kPollPause);
    }
    return true;
}

bool ReadImuSampleWith(const ImuReadSteps& steps) {
    // Every read starts the IMU first, after a failed read as after a good one: in the pushed
    // mode the start keeps a pushing IMU alive and gives the device core its turn to bring back
    // one it lost, so an IMU read without it after a failure would never be read again.
    if (!startImu(steps.start)) return false;
    timeutilSleep(kStartSettle);
    return readLatest(steps.read);
}
