#pragma once
// The image noise run: two or three uncompressed frames from the first camera with the lens
// covered, stored as they came, the first two compared. It runs on a worker of its own that
// outlives the dialog that started it, and reports through the status lines and the test flags.
#include <atomic>

// Images to take: 1, 2 or 3 (0 is taken as 1).
extern std::atomic<int> g_noiseImageCount;
// The image request's subsample rate (16 bits).
extern std::atomic<int> g_subsampleRate;
// Set when the dialog started a run; the main dialog reads it after the dialog has closed.
extern std::atomic<int> g_noiseTestsStarted;

// Every frame asks for the whole 1280 x 1024 area, uncompressed, into a buffer of this size.
inline constexpr int kNoiseImageBufferSize = 5000000;
inline constexpr int kNoisePauseMs = 600;

// The run. Ends with g_testRunEnded and g_testStatus 1 (passed), 0 (failed) or 2 (a single image,
// nothing compared); a cancelled run sets g_testLoopEnded and leaves g_testStatus as it was.
void NoiseTestThreadProc();
// Starts NoiseTestThreadProc on a worker that no window waits for.
void StartNoiseTestThread();
