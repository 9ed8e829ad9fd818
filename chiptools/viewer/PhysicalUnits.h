#pragma once

// Conversion of the newest decoded sample (channel values as doubles, in the channel layout of
// DecodePacket) to physical units: Euler angles and the attitude derived from quaternions and
// rotation matrices in degrees, delta theta in rad/s, delta V in m/s/s and the magnetometer in
// Gauss. With rawValues set only the angles are converted and the rest stay in counts.
// rateHz is the output data rate, DataRateFromDivisor of register 15 (a real, 333.33 for 3).
// Every result is finite for finite input: asin sees its argument clamped to [-1, 1].
void ConvertToPhysicalUnits(int type, double* channels, bool rawValues, double rateHz);

constexpr double SX_DEGREES_PER_RADIAN = 57.2957763671875;
