#pragma once
// What the microphone test shows for its microphones #1 to #4: the texts by the number of
// microphone entries in use, and "OK" in green for each one whose URM heard a clap. The dialog
// polls the URMs and hands over the heard flags.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int kMicrophones = 4;

// Microphone entries polled for each URM: a URM's record holds four, so a count over all URMs
// above four is taken as four.
int MicrophoneEntriesToPoll(int entriesInUse);

// The heard flag of entry j of URM i (2 i + j), or -1 past the four flags.
int HeardFlagIndex(int urm, int entry);

// The URM memory register that holds the heard flag of a URM sub-unit: 18 for sub-unit 1, 19 for
// sub-unit 2, none for any other number ("ERROR POLLING TRACKER SURM ID").
std::optional<int> HeardRegisterOf(int subUnit);

class MicrophoneLamps {
  public:
    // Texts when the dialog opens, by the entries in use: below 2, all "N/A"; 2, "No Response
    // Yet" for #1 and #2 and "N/A" for #3 and #4; 3, empty; 4 or more, "No Response Yet" for all.
    void setInitial(int entriesInUse);
    // RESTART TEST: all "N/A", none green.
    void restart();
    // One poll's heard flags: flag 1 lights #1, flag 3 #2, flag 0 #3 and flag 2 #4, each "OK" in
    // green. True when any flag was set, so the texts are to be shown again.
    bool applyHeard(const std::array<uint8_t, kMicrophones>& heard);

    const std::string& text(int microphone) const { return m_text[microphone]; }
    bool green(int microphone) const { return m_green[microphone]; }

  private:
    std::array<std::string, kMicrophones> m_text;
    std::array<bool, kMicrophones> m_green{};
};
