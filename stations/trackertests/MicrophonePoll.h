#pragma once
// The microphone test's poll of the station's URMs, round after round: for each URM and each
// microphone entry polled, the channel, the window, a start and read, then the heard flag from
// the URM's memory, which lights the entry's microphone as soon as it is read. A round that
// takes longer than a tick may (URMs that answer late, the driver error log's lines) goes on
// at the next tick where the last one stopped (TickBudget, CallTimes); a station that answers in
// time is polled a whole round each tick.
//
// An entry begins when its calls together fit in what is left of the tick, and while its URM
// answers, its read and heard flag follow its start in that tick: a URM that falls silent meets
// its start or its read, not a heard-flag read at the start of a later tick, which would wait
// its four tries (seconds on a Bluetooth port). Only a URM falling silent in the moment between
// answering its read and being asked for its heard flag meets that read, and holds the window
// for its tries.
//
// A late URM is not a silent one: a start that timed out leaves nothing to read, but the heard
// flag is read all the same, as the register read waits longer and tries again. Since a start
// that timed out, or a read that brought no sample, may also be the URM falling silent, that
// heard flag's read opens a tick of its own (its four tries then fit in one); it is left for the
// round when the unanswered call alone held the window longer than a tick may (a Bluetooth
// port). A URM is left for the rest of the round once its heard-flag read timed out.
//
// Failures go to the driver error log in the order they happened, each line a step of its own
// (the log waits before each line), never between a start its URM answered and the calls that
// follow it.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "stations/trackertests/DeviceCallTimes.h"
#include "stations/trackertests/MicrophoneLamps.h"
#include "stations/trackertests/TickBudget.h"
#include "stations/trackertests/TrackerTestDevices.h"

class MicrophonePoll {
  public:
    explicit MicrophonePoll(const TrackerTestDevices& devices) : m_devices(devices) {}
    // Lines still waiting when the dialog closes are written then, after its window has gone.
    ~MicrophonePoll();
    MicrophonePoll(const MicrophonePoll&) = delete;
    MicrophonePoll& operator=(const MicrophonePoll&) = delete;

    // The URMs' records and the microphone entries polled for each; rounds begin at the next run.
    void begin(std::vector<UrmInfo> urms, int entries);
    // One tick's share of the round; 0 when a channel, window or sub-unit fault ended the round
    // (the next tick begins a new one), else 1. changed: a heard flag read in this tick was set.
    int run(MicrophoneLamps& lamps, bool& changed);
    // RESTART: the round under way is given up, and the next run begins a new one, so that a
    // start made before it is not read into what the dialog shows after it.
    void restart() { m_roundOver = true; }

  private:
    enum Call { kStart, kRead, kHeardFlag };
    enum class Phase { Start, Read, HeardFlag };

    void newRound();
    // The step at the cursor; false when it does not fit in this tick.
    bool step(TickBudget& budget, MicrophoneLamps& lamps, bool& changed, int& result);
    bool stepStart(TickBudget& budget, int& result);
    bool stepRead(TickBudget& budget);
    bool stepHeardFlag(TickBudget& budget, MicrophoneLamps& lamps, bool& changed, int& result);
    // The step at the cursor goes on with an entry whose URM has answered so far.
    bool continuesEntry() const;
    // The entry at the cursor has a heard flag to read.
    bool readsHeardFlag() const;
    void nextEntry();
    void nextUrm();
    void leaveUrm();
    bool left(const UrmInfo& urm) const;
    void fault(int& result);
    void noteFailure(const std::string& text) { m_lines.push_back(text); }
    void writeLine();

    TrackerTestDevices m_devices;
    std::vector<UrmInfo> m_urms;
    int m_entries = 0;
    DeviceCallTimes m_times;
    std::deque<std::string> m_lines;  // failures not yet in the driver error log

    // The round under way: where it stands, what it heard, the URMs it left.
    bool m_roundOver = true;
    int m_urm = 0, m_entry = 0;
    Phase m_phase = Phase::Start;
    std::optional<double> m_unansweredAfter;  // the entry's start or read went unanswered after so long
    std::array<uint8_t, kMicrophones> m_heard{};
    std::vector<DevicePlace> m_left;
    SampleRecord<kUrmDataSize> m_urmData;
};
