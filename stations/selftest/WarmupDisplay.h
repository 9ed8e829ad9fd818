#pragma once
// The sensor warm-up display: the current, initial, lowest and highest IMU temperature and the
// time elapsed, with a bar from 0 to 60 C.
#include <string>
#include <vector>

#include "stations/selftest/ImuSample.h"

// The lowest and highest temperature seen since the display started (the page sets 1000 and
// -1000 when it starts one). User-interface thread.
extern float g_warmupLowest;
extern float g_warmupHighest;

// The bar for the temperature: '|' at the current whole degrees (at position 1 below 10 C,
// none from 50 C on, none at exactly 10 C), and '(' and ')' just outside the lowest and highest
// whole degrees when they differ. A mark that falls outside the bar is not drawn.
std::string WarmupBar(double temperature, float lowest, float highest);

// Takes the temperature into the lowest and highest seen, then the display's lines 3, 4, 5 and 7.
std::vector<LineText> WarmupLines(double temperature, float initialTemperature, double elapsedSeconds);

// Writes WarmupLines into the status lines.
void ShowImuWarmup(double temperature, float initialTemperature, double elapsedSeconds);
