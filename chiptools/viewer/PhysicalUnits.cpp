/*
 * Converts one decoded sample in place, with the packet type choosing which channels hold angles,
 * a quaternion, a matrix, rates or magnetometer values. Angles are worked out first, in raw mode
 * too, and the other channels are scaled after that. Since results overwrite the counts, a sample
 * must be converted only once.
 */
#include "chiptools/viewer/PhysicalUnits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPow2m7 = 1.0 / 128.0;
constexpr double kPow2m15 = 1.0 / 32768.0;

// Rounding can push a unit quaternion's or matrix's term just past 1.
double safeAsin(double x) {
    return std::asin(std::clamp(x, -1.0, 1.0));
}

// Reads four channels and writes roll, pitch and yaw over the first three; the fourth keeps its
// count.
void quaternionToAngles(double* ch) {
    const double q0 = ch[0] * kPow2m15, q1 = ch[1] * kPow2m15, q2 = ch[2] * kPow2m15, q3 = ch[3] * kPow2m15;
    const double test = q1 * q2 + q0 * q3;
    double yaw, roll;
    // Here pitch is +90 degrees and roll and yaw turn about the same axis, so yaw takes the whole
    // turn. Four counts of 16384 give terms of 0.5, test = 0.5 and yaw = 2 * 45 = 90 degrees.
    if (test == 0.5) {
        yaw = 2 * std::atan2(q1, q0);
        roll = 0;
    } else if (test == -0.5) {
        yaw = -2 * std::atan2(q1, q0);
        roll = 0;
    } else {
        yaw = std::atan2(2 * q0 * q2 - 2 * q1 * q3, 1 - 2 * q2 * q2 - 2 * q3 * q3);
        roll = std::atan2(2 * q0 * q1 - 2 * q2 * q3, 1 - 2 * q1 * q1 - 2 * q3 * q3);
    }
    const double pitch = safeAsin(2 * q1 * q2 + 2 * q0 * q3);
    ch[0] = roll * SX_DEGREES_PER_RADIAN;
    ch[1] = pitch * SX_DEGREES_PER_RADIAN;
    ch[2] = yaw * SX_DEGREES_PER_RADIAN;
}

void matrixToAngles(double* ch) {
    // The terms are copied out first because the angles overwrite ch[0] to ch[2].
    const double c00 = ch[0] * kPow2m15, c10 = ch[3] * kPow2m15, c11 = ch[4] * kPow2m15,
                 c12 = ch[5] * kPow2m15, c20 = ch[6] * kPow2m15;
    ch[2] = std::atan2(-c20, c00) * SX_DEGREES_PER_RADIAN;
    ch[0] = std::atan2(-c12, c11) * SX_DEGREES_PER_RADIAN;
    ch[1] = safeAsin(c10) * SX_DEGREES_PER_RADIAN;
}

void scale(double* ch, int first, int count, double factor) {
    for (int i = first; i < first + count; ++i) ch[i] *= factor;
}

}  // namespace

void ConvertToPhysicalUnits(int type, double* ch, bool rawValues, double rateHz) {
    if (type == 5) scale(ch, 0, 3, kPow2m7);
    if (type == 8) scale(ch, 9, 3, kPow2m7);
    if (type == 6) quaternionToAngles(ch);
    if (type == 9) quaternionToAngles(ch + 9);
    if (type == 7) matrixToAngles(ch);
    if (rawValues) return;
    if (type == 1 || type == 2) {
        // A change per sample times samples per second gives a rate: 10 counts at 500 Hz are 10 *
        // 1e-4 * 500 = 0.5 rad/s.
        scale(ch, 0, 3, 1e-4 * rateHz);
        scale(ch, 3, 3, 0.0025 * rateHz);
    }
    if (type == 3 || type == 4 || type == 8 || type == 9) {
        scale(ch, 0, 3, 6.25e-6 * rateHz);
        scale(ch, 3, 3, 3.90625e-5 * rateHz);
    }
    if (type == 2 || type == 4 || type == 8 || type == 9) scale(ch, 6, 3, 0.00025);
}
