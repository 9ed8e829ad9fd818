#pragma once
// The retry rule of the IMU test routines and the sample read built on it. An IMU operation that
// does not answer DEV_OK at once is called again, a millisecond apart, until it does; when more
// than 0.2 s (on the library's time base) have passed since the first call, the step's message
// goes to the driver error log and the step gives up.
#include <functional>
#include <string>

inline constexpr double kImuRetrySeconds = 0.2;

// Calls op until it answers DEV_OK (true), or logs timeoutMessage once the time is up (false).
// When reason gives a text (what the device library said of the last refusal) the logged line is
// timeoutMessage, ": " and that text. The line logged is left in *logged when that is given.
bool RetryUntilOk(const std::function<int()>& op, const std::string& timeoutMessage,
                  const std::function<std::string()>& reason = {}, std::string* logged = nullptr);

// The current station's IMU operations that a sample read takes (the IMU table's start and its
// read into the shared sample).
struct ImuReadSteps {
    std::function<int()> start;
    // Answers DEV_OK with a newer sample copied, DEV_PENDING while none has come yet.
    std::function<int()> read;
};

// Takes the latest sample: starts the IMU (a start answering 0 again, or no DEV_OK within the
// time, fails), waits 50 ms, then reads while samples come. True only once a read has delivered
// a sample; a read that stays pending is polled until the time is up. Each call starts the IMU,
// whatever the call before it gave: a keep-alive for a pushing IMU, the device core's recovery
// turn for a lost one.
bool ReadImuSampleWith(const ImuReadSteps& steps);
