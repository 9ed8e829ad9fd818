/*
 * Starts the chip's stream, polls it until a key is pressed or an error ends it, and redraws a
 * fixed screen of scaled values and error counts in place. Reading and decoding are left to the
 * Strixel calls; the loop here counts their outcomes and keeps the newest record. Values are
 * redrawn only on a pass that found no packet, so a backlog is read off before time is spent on
 * the screen. Once the loop has ended, the terminal is restored and the stream is told to stop.
 */
#include "sample/StreamDisplay.h"

#include <cstdio>

#include "sample/OS.h"
#include "sample/Strixel.h"

namespace {

constexpr unsigned int kRefreshMs = 100;
constexpr unsigned int kStalledMs = 500;

struct Counters {
    int received;
    int packetErrors;
    int sequenceErrors;
};

// Scales fractions with 15 bits after the point: a raw 16384 becomes 0.5.
constexpr double kUnit15 = 1.0 / 32768.0;

bool _isCompact(const SxData& d) {
    return d.type == 1 || d.type == 2;
}

void _refresh(const SxData& d, const DisplayValues& v, const Counters& c) {
    osConsoleHome();
    printf("[ STRIXEL DATA ]\n");
    printf("================\n");
    printf("Display Status    : %8s\n", "active");
    printf("Packets Received  : %8d\n", c.received);
    printf("Packet Errors     : %8d\n", c.packetErrors);
    printf("Sequence Errors   : %8d\n", c.sequenceErrors);
    printf("================\n");
    printf("Packet Type       : %8d\n", d.type);
    printf("Packet ID         : %8d\n", d.id);
    printf("Flags             :     %#04x\n", d.flags);
    printf("Timestamp (us)    : %8d\n", d.timestamp);
    printf("Delta Theta (mrad): %8.3f %8.3f %8.3f\n", v.deltaTheta[0], v.deltaTheta[1], v.deltaTheta[2]);
    printf("Delta V  (m/s)    : %8.3f %8.3f %8.3f\n", v.deltaV[0], v.deltaV[1], v.deltaV[2]);
    printf("Mags (G)          : %8.3f %8.3f %8.3f\n", v.mag[0], v.mag[1], v.mag[2]);
    printf("Euler Angles (rad): %8.3f %8.3f %8.3f\n", v.euler[0], v.euler[1], v.euler[2]);
    printf("Quaternion        : %8.3f %8.3f %8.3f %8.3f\n", v.quaternion[0], v.quaternion[1], v.quaternion[2],
           v.quaternion[3]);
    for (int r = 0; r < 3; ++r) {
        printf("Rot[%d][]          : %8.3f %8.3f %8.3f\n", r, v.rotation[r][0], v.rotation[r][1],
               v.rotation[r][2]);
    }
    printf("\nPress any key to stop");
    fflush(stdout);
}

void _showStalled() {
    osConsoleHome();
    printf("\n\nDisplay Status    : %8s\n", "stalled");
    // The status above overwrites row 3 of the _refresh screen; these line breaks then move the
    // cursor to row 22, just below the stop prompt in row 21, and erase nothing.
    for (int i = 0; i < 18; ++i) printf("\n");
    fflush(stdout);
}

}  // namespace

void refreshDisplayValues(const SxData& d, DisplayValues& v) {
    const bool compact = _isCompact(d);
    for (int i = 0; i < 3; ++i) {
        // A raw 100 is 10 mrad in a compact packet and 0.625 mrad in the others.
        v.deltaTheta[i] = d.deltaTheta[i] * (compact ? 0.1 : 0.00625);
        v.deltaV[i] = d.deltaV[i] * (compact ? 0.0025 : 3.90625e-5);
        v.euler[i] = d.euler[i] * 1e-4;
        for (int c = 0; c < 3; ++c) v.rotation[i][c] = d.rotation[i][c] * kUnit15;
    }
    for (int i = 0; i < 4; ++i) v.quaternion[i] = d.quaternion[i] * kUnit15;
    const int axis = d.flags & 0x03;
    // Axis 0 means none, so v.mag is left as it was. Flags 2 with a raw 2000 set Y, index 1, to
    // 0.5 G.
    if (axis != 0) v.mag[axis - 1] = d.mag * 2.5e-4;
}

void displayStreamingData() {
    SxData record = {};
    DisplayValues values = {};
    Counters counters = {};
    if (!sxStartStreaming()) {
        printf("ERROR: Failed to start streaming\n");
        return;
    }
    osConsoleClear();
    unsigned int lastRefresh = osTimeGet();
    uint8_t previousId = 0;
    while (!osKbhit()) {
        int ready = 0;
        if (!sxReadPacket(&ready)) ++counters.packetErrors;
        // A port that failed (the chip hung up) cannot recover: polling on would only
        // repeat the port's error a thousand times a second.
        if (sxPortFailed()) break;
        if (ready) {
            if (!sxGetData(&record)) {
                printf("ERROR: Failed to get data\n");
                break;
            }
            if (counters.received > 0 && !sxValidatePacketId(previousId, record.id))
                ++counters.sequenceErrors;
            ++counters.received;
            previousId = record.id;
        }
        const unsigned int elapsed = osTimeGetElapsed(lastRefresh);
        if (!ready) {
            if (elapsed >= kRefreshMs) {
                refreshDisplayValues(record, values);
                _refresh(record, values, counters);
                lastRefresh = osTimeGet();
            } else {
                osTimeWait(1);
            }
        } else if (elapsed >= kStalledMs) {
            // A packet came on this pass and the screen is at least 500 ms old: no idle pass has
            // allowed a redraw, so the notice is shown instead.
            _showStalled();
            lastRefresh = osTimeGet();
        }
    }
    // An exit through break leaves the key poll's settings applied, since on Linux osKbhit undoes
    // them only when a key arrives.
    osConsoleRestore();
    if (!sxStopStreaming()) printf("ERROR: Failed to stop streaming\n");
}
