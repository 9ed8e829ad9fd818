/*
 * Turns the board's samples into the state the dialog shows. Each sample refreshes only the two
 * analog texts of its own kind, while the seen flags build up until they are cleared, and both
 * verdicts are worked out anew at the end of showSample.
 */
#include "stations/trackertests/ButtonBoardModel.h"

#include <algorithm>

ButtonBoardSample ButtonBoardSampleFromRecord(const uint8_t (&record)[10]) {
    // Bytes 0x05 and 0x80 make the word 0x8005: a button sample with buttons 2 and 15 pressed.
    return {static_cast<uint16_t>(record[6] | record[7] << 8), record[8], record[9]};
}

void ButtonBoardModel::start() {
    m_lastKind = 0;
    for (std::string& text : m_analogText) text.clear();
    clearResults();
}

void ButtonBoardModel::clearResults() {
    m_pressed.fill(0);
    m_seen.fill(0);
    m_analogLimit.fill(0);
}

void ButtonBoardModel::showSample(const ButtonBoardSample& s) {
    m_lastKind = s.kind();
    if (s.kind() == 1) {
        // Button 0 has no bit: a button sample is all it takes.
        m_pressed[0] = 1;
        m_seen[0] = 1;
        for (int n = 1; n < kBoardButtons; ++n) {
            m_pressed[n] = (s.word >> n) & 1;
            if (m_pressed[n]) m_seen[n] = 1;
        }
        m_analogText[0] = "Analog 0: " + std::to_string(s.first);
        m_analogText[1] = "Analog 1: " + std::to_string(s.second);
    } else {
        // Buttons 1 to 15 stay as the last button sample set them.
        m_pressed[0] = 0;
        m_analogText[2] = "Analog 2: " + std::to_string(s.first);
        m_analogText[3] = "Analog 3: " + std::to_string(s.second);
    }
    m_allButtonsTested = std::all_of(m_seen.begin(), m_seen.end(), [](int v) { return v != 0; });
    m_analogLimitsHit = std::all_of(m_analogLimit.begin(), m_analogLimit.end(), [](int v) { return v != 0; });
}
