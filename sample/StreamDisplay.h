// Menu option "Display Streaming Data": streams from the chip and shows the decoded values
// until a key is pressed.
#pragma once

#include "sample/Strixel.h"

// Values on the screen, in physical units.
struct DisplayValues {
    double deltaTheta[3];
    double deltaV[3];
    double mag[3];  // X, Y, Z
    double euler[3];
    double quaternion[4];
    double rotation[3][3];
};

// The values a refresh shows for the newest record: each from the record with its packet
// type's scale, except the magnetometer, whose axis named by the record's flags bits 1:0 is
// replaced while the other two keep the values shown at the last refresh.
void refreshDisplayValues(const SxData& d, DisplayValues& v);

void displayStreamingData();
