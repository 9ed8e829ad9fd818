#pragma once
// The utilities page (dialog 149), the standard mode's base page: tools that need no chosen
// station. Detect Serial Ports, the chip's command interface, the wireless signal test, the Desk
// Line hub tests, Processor Pass Through and Application Help.
#include <atomic>

#include "stations/utilities/HubMemory.h"
#include "ui/PropertyPage.h"

class TAB_BLANK : public ui::PropertyPage {
  public:
    TAB_BLANK();

    bool OnInitDialog() override;

    // Counts COM1 to COM30 that open (at 1152 baud, without the port file) and says so.
    void OnDetectSerialPorts();
    // The chip tools' command interface, with the port it used closed afterwards.
    void OnCommandInterface();
    void OnProcessorPassThrough();
    void OnApplicationHelp();

    // The wireless signal test (TAB_BLANK_Wireless.cpp): the first press detects the receiver,
    // the timer's presses show the signal of its links.
    void OnWirelessSignalLoss();
    // The Desk Line hub tests (TAB_BLANK_HubTests.cpp): connect, then one pass per timer tick.
    void OnDeskLineTests();
    ui::LResult OnHubConnected(ui::WParam, ui::LParam);
    void OnTimer(int id);

    // 0 none, 1 hub tests, 2 wireless test.
    int m_utilityMode = 0;
    // The wireless test found exactly one receiver and is updating. UI thread.
    bool m_wirelessActive = false;
    int m_receiverCount = 0;
    int m_linkedDeviceCount = 0;

    // Hub test state, shared between the UI thread and the pass worker.
    std::atomic<bool> m_hubTestsDone{true};
    std::atomic<bool> m_hubPassFinished{false};
    std::atomic<int> m_hubPass{0};
    std::atomic<int> m_hubMemoryAddress{0};     // 0 to 10
    uint8_t m_hubMemory[kHubMemoryBytes] = {};  // the pass worker's

  private:
    // Ends a running wireless test at once (its timer, its open of the device library) and says
    // it was cancelled.
    void EndWirelessTest();
    // The wireless and hub branches of the timer.
    void WirelessTick();
    void HubTick();
    // The hub connect worker and one pass of the hub test worker.
    void HubConnectThreadProc();
    void HubTestPass();
    void SendToMain(unsigned message, int wParam, int lParam);
};

// The wireless test's routines over its own open of the device library: the receivers found
// (each serves four links), the IMUs behind the receiver (0 unless all of them, fewer than 5,
// sit on its port), and the signal of the first four links (receiver dB in ints 0-3,
// transmitter dB in ints 4-7; the result of the last read, 0 without a link).
int CountWirelessReceivers();
int CountLinkedDevices();
int ReadSignalStrengths(int strengths[8]);

// The 1-based number of the first port on which the wireless test's open found devices.
extern int g_receiverPort;

// Resets the wireless test's own tables and its open flags (tests).
void ResetWirelessTablesForTests();
// Open flags of the wireless test's open (0 as shipped, with the wake-up); a test on a line that
// does not keep the host's sends to its line rate may open without the wake-up.
void SetWirelessOpenFlagsForTests(unsigned flags);
