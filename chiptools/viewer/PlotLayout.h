#pragma once
// How the plots are laid out by packet type, and the names and units of their labels.
#include <string>

namespace sxview {

enum class LayoutKind { None, Delta, Angles, DeltaMag, DeltaMagAngles };

struct PlotLayout {
    LayoutKind kind = LayoutKind::None;
    int rows = 0;
    int columns = 0;

    bool draws() const { return kind != LayoutKind::None; }
    // Channel plotted at row r, column c.
    int channel(int r, int c) const { return kind == LayoutKind::Angles ? c : 3 * r + c; }
};

// Layout of a packet type; quaternion and matrix types have none in raw mode.
PlotLayout LayoutFor(int packetType, bool rawValues);

// Label name of a channel in a layout, "( " included: "Gyro X ( ", "Roll ( ", ...
std::string LabelName(LayoutKind kind, int channel);

// Unit text of a channel: "counts" in raw mode, else by channel (angles: "degrees").
std::string UnitText(LayoutKind kind, int channel, bool rawValues);

}  // namespace sxview
