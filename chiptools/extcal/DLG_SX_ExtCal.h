#pragma once
// The boresight calibration (dialog 240): still and turning phases with the chip's Z and then
// Y axis normal to a flat surface, the rotation axes found from the gyroscope data, and the
// resulting matrix written to the chip's user boresight registers.
#include <array>
#include <cstdint>
#include <string>

#include "chiptools/extcal/BoresightAnalysis.h"
#include "ui/Dialog.h"

class DLG_SX_ExtCal : public ui::Dialog {
  public:
    explicit DLG_SX_ExtCal(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnRunProcess();
    void OnApply();
    void OnCloseButton();
    void OnTimer(int id);
    void OnCtlColor(ui::CtlColor& colors);

    // Stops the stream and sets the packet type and data rate (and clears the boresight
    // enable); closes the dialog when the chip does not acknowledge all three.
    bool ConfigureDevice(int packetType, int rateHz);
    void RunStep(int n);
    void ReadBoresightMatrix();
    void FormatBoresightMatrix();

    int step() const { return m_step; }
    int sampleCount() const { return m_phase.count(); }
    int labelState() const { return m_labelState; }
    // The step label shown in the bold font, 0 for none.
    int boldLabel() const { return m_boldLabel; }

    std::string m_matrixText;
    bool m_enableOnApply = true;
    bool m_saveOnApply = true;

    static constexpr int kTimer = 0;
    static constexpr unsigned kTimerMs = 50;
    static constexpr int kReadBufferSize = 4096;

  private:
    // Register write of this dialog; the acknowledgement, 0 when the port is closed.
    int WriteRegister(int r, int v, bool discardFirst);
    void SendStop();
    bool SendStart();
    void SetBoldLabel(int id);
    void CollectSamples();
    // The end of a full phase; false when the process stopped.
    bool EndPhase();
    bool MotionAnalysis(int axis, int row, int stillPhase);
    void ShowProgress();

    int m_step = 0;
    int m_labelState = 1;
    int m_boldLabel = 0;
    ExtCalPhase m_phase;
    ExtCalPacketScanner m_scanner;
    std::array<std::array<double, 3>, 2> m_stillBias{};
    uint8_t m_readBuffer[kReadBufferSize] = {};
};
