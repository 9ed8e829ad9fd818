#pragma once
// What the button board test makes of its samples. The board alternates two kinds of sample: a
// button sample (buttons 1 to 15 and analog channels 0 and 1) and an analog sample (channels 2
// and 3). Each button's box shows whether it is pressed; a button once pressed counts as seen,
// and "ALL BUTTONS TESTED" is ticked once all 16 were seen. The dialog reads the samples and
// shows the model's values.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kBoardButtons = 16;
inline constexpr int kBoardAnalogChannels = 4;

struct ButtonBoardSample {
    uint16_t word = 0;   // bit 0 the kind (1 button sample, 0 analog sample); bits 1-15 buttons 1-15
    uint8_t first = 0;   // analog channel 0 or 2
    uint8_t second = 0;  // analog channel 1 or 3
    int kind() const { return word & 1; }
};

// The sample as the board's 10-byte joystick record carries it: the word in bytes 6 and 7
// (lowest first), the analog values in bytes 8 and 9.
ButtonBoardSample ButtonBoardSampleFromRecord(const uint8_t (&record)[10]);

class ButtonBoardModel {
  public:
    // When the dialog opens: no kind shown yet (0), results cleared, the analog texts empty
    // until their first sample.
    void start();
    // RESET: boxes, seen flags and analog-limit flags cleared. The final results keep their
    // values until the next sample.
    void clearResults();

    // The sample is of the other kind than the last one shown: the board has moved on.
    bool isOtherKind(const ButtonBoardSample& s) const { return s.kind() != m_lastKind; }
    // Shows the sample: its kind becomes the last kind shown.
    void showSample(const ButtonBoardSample& s);

    bool pressed(int button) const { return m_pressed[button] != 0; }
    bool seen(int button) const { return m_seen[button] != 0; }
    bool allButtonsTested() const { return m_allButtonsTested; }
    // No analog limits are given, so nothing sets their flags and this stays false.
    bool analogLimitsHit() const { return m_analogLimitsHit; }
    const std::string& analogText(int channel) const { return m_analogText[channel]; }
    int lastKind() const { return m_lastKind; }

  private:
    std::array<int, kBoardButtons> m_pressed{};
    std::array<int, kBoardButtons> m_seen{};
    std::array<int, kBoardAnalogChannels> m_analogLimit{};
    bool m_allButtonsTested = false;
    bool m_analogLimitsHit = false;
    std::array<std::string, kBoardAnalogChannels> m_analogText;
    int m_lastKind = 0;
};
