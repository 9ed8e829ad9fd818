#pragma once
// What the inertial response test makes of its samples. Each axis is ticked off once its raw word
// has been seen below its low limit and above its high limit (both strictly); each row shows a
// bar with a marker at the reading; the test passes once every tested axis is ticked. The
// dialog feeds it the nine words of each sample and the limits of the station's type group, and
// paints from it (InertialResponsePaint.h).
#include <array>
#include <cstdint>
#include <optional>

inline constexpr int kInertialAxes = 9;
// The sample's raw words 0 to 8: X, Y, Z accelerometer, X, Y, Z gyro, X, Y, Z magnetometer.
using InertialWords = std::array<uint16_t, kInertialAxes>;

// The limits of one sensor kind.
struct InertialLimitPair {
    int high = 0;
    int low = 0;
};

// The limits of a station's type group. A kind without limits never ticks, and its axes do not
// count towards the pass: a type whose group names no magnetometer limits passes on six axes
// even on the IMU page.
struct InertialLimits {
    std::optional<InertialLimitPair> accel;
    std::optional<InertialLimitPair> gyro;
    std::optional<InertialLimitPair> mag;
};

// The type groups that have limits settings of their own, by the station's device type code.
enum class InertialTypeGroup { None, Types20To21, Types55To62, Types70To99, Types100To129 };
InertialTypeGroup InertialTypeGroupOf(int deviceType);

// What one sample changed.
struct InertialTick {
    const char* status;  // "[ PROCESS RUNNING ]", or "[TESTS PASSED]" once every tested axis is ticked
    bool passed;
    // Rows whose bar moved by more than 0.8 % since it was last drawn.
    std::array<bool, kInertialAxes> repaintRows;
};

class InertialResponseModel {
  public:
    // One timer tick with a fresh sample. imuPage: opened from the IMU page, where the
    // magnetometer rows are shown and, when the group has their limits, tested. The first
    // four ticks after construction never tick an axis off, whatever their readings.
    InertialTick onSample(const InertialWords& words, const InertialLimits& limits, bool imuPage);
    // RESET DISPLAY: the checking starts over; the tick counter keeps counting.
    void resetDisplay();
    // The bars as painted: the next repaint decision measures from them.
    void markDrawn() { m_drawnBar = m_bar; }

    bool ticked(int axis) const { return m_ticked[axis] != 0; }
    float bar(int row) const { return m_bar[row]; }
    float drawnBar(int row) const { return m_drawnBar[row]; }
    int tickCount() const { return m_tickCounter; }

  private:
    void clearChecks();

    std::array<int, kInertialAxes> m_ticked{};
    std::array<int, kInertialAxes> m_lowSeen{};
    std::array<int, kInertialAxes> m_highSeen{};
    std::array<float, kInertialAxes> m_bar{};
    std::array<float, kInertialAxes> m_drawnBar{};
    int m_tickCounter = 0;
};
