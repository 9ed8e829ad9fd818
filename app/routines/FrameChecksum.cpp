/*
 * Sets a frame's last byte from the bytes before it, and checks a frame by summing all of them.
 */
#include "app/routines/FrameChecksum.h"

#include "devlib/devcore/devcore.h"

void SetFrameChecksum(uint8_t* frame, int length) {
    if (length < 1) return;
    frame[length - 1] = devcoreFrameChecksum(frame, length - 1);
}

bool IsFrameChecksumValid(const uint8_t* frame, int length) {
    return length >= 1 && devcoreFrameChecksum(frame, length) == 0;
}
