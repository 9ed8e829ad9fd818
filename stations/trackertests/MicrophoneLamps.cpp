/*
 * Maps the URMs' heard flags to four microphone lamps. The free functions tell the poll how many
 * entries to ask for, where each flag is kept and which register to read; the class turns the
 * collected flags into texts and colours.
 */
#include "stations/trackertests/MicrophoneLamps.h"

#include <algorithm>

namespace {

constexpr const char* kNotAvailable = "N/A";
constexpr const char* kNoResponse = "No Response Yet";
// Microphone #1 to #4 show the heard flags in this order.
constexpr int kFlagOfMicrophone[kMicrophones] = {1, 3, 0, 2};

}  // namespace

int MicrophoneEntriesToPoll(int entriesInUse) {
    return std::clamp(entriesInUse, 0, kMicrophones);
}

// Entry 0 of URM 1 is flag 2, which lights microphone #4. Entry 0 of URM 2 would be flag 4, so it
// gets -1, and the poll skips it rather than write past its flags.
int HeardFlagIndex(int urm, int entry) {
    const int index = 2 * urm + entry;
    return index >= 0 && index < kMicrophones ? index : -1;
}

std::optional<int> HeardRegisterOf(int subUnit) {
    if (subUnit == 1) return 18;
    if (subUnit == 2) return 19;
    return std::nullopt;
}

void MicrophoneLamps::setInitial(int entriesInUse) {
    m_green.fill(false);
    // The count is clamped first, so the last branch below also takes 5 or more.
    const int shown = MicrophoneEntriesToPoll(entriesInUse);
    if (shown < 2) {
        m_text.fill(kNotAvailable);
    } else if (shown == 2) {
        m_text = {kNoResponse, kNoResponse, kNotAvailable, kNotAvailable};
    } else if (shown == 3) {
        m_text.fill("");
    } else {
        m_text.fill(kNoResponse);
    }
}

void MicrophoneLamps::restart() {
    m_text.fill(kNotAvailable);
    m_green.fill(false);
}

bool MicrophoneLamps::applyHeard(const std::array<uint8_t, kMicrophones>& heard) {
    bool changed = false;
    for (int mic = 0; mic < kMicrophones; ++mic) {
        // A clear flag leaves its lamp alone, so an OK from an earlier poll stays until restart or
        // setInitial.
        if (!heard[kFlagOfMicrophone[mic]]) continue;
        m_text[mic] = "OK";
        m_green[mic] = true;
        changed = true;
    }
    return changed;
}
