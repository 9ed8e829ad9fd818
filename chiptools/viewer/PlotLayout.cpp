/*
 * Maps a packet type to a plot grid, and a channel of that grid to its label name and unit. The
 * layout kind from LayoutFor has to be passed on to the label functions, because channel 0 means
 * roll in an Angles layout and gyro X in the others.
 */
#include "chiptools/viewer/PlotLayout.h"

namespace sxview {

PlotLayout LayoutFor(int packetType, bool rawValues) {
    switch (packetType) {
        case 1:
        case 3:
            return {LayoutKind::Delta, 2, 3};
        case 5:
            return {LayoutKind::Angles, 1, 3};
        case 6:
        case 7:
            // Raw counts of a quaternion or matrix are not angles, so there is nothing to plot.
            return rawValues ? PlotLayout{} : PlotLayout{LayoutKind::Angles, 1, 3};
        case 2:
        case 4:
            return {LayoutKind::DeltaMag, 3, 3};
        case 8:
            return {LayoutKind::DeltaMagAngles, 4, 3};
        case 9:
            return rawValues ? PlotLayout{} : PlotLayout{LayoutKind::DeltaMagAngles, 4, 3};
        default:
            return {};
    }
}

std::string LabelName(LayoutKind kind, int channel) {
    static const char* const kDelta[] = {"Gyro X ( ",  "Gyro Y ( ",  "Gyro Z ( ", "Accel X ( ",
                                         "Accel Y ( ", "Accel Z ( ", "Mag X ( ",  "Mag Y ( ",
                                         "Mag Z ( ",   "Roll ( ",    "Pitch ( ",  "Yaw ( "};
    // The angle names start at entry 9, so channel 0 becomes "Roll ( ". The range check follows
    // the shift and covers both cases.
    if (kind == LayoutKind::Angles) channel += 9;
    if (channel < 0 || channel >= 12) return "";
    return kDelta[channel];
}

std::string UnitText(LayoutKind kind, int channel, bool rawValues) {
    if (rawValues) return "counts";
    if (kind == LayoutKind::Angles) return "degrees";
    if (channel < 3) return "rad/s";
    if (channel < 6) return "m/s/s";
    if (channel < 9) return "Gauss";
    return "degrees";
}

}  // namespace sxview
