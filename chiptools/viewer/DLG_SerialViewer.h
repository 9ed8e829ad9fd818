#pragma once
// The data viewer (dialog 229): starts and stops the chip's stream, receives packets on a
// worker thread, decodes them on a 25 ms timer, plots and logs them and shows counters and
// status texts. Runs modally on the stack of the chip page's handler.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "chiptools/viewer/AutomationFiles.h"
#include "chiptools/viewer/CommandString.h"
#include "chiptools/viewer/FBitCollector.h"
#include "chiptools/viewer/LogFiles.h"
#include "chiptools/viewer/PlotModel.h"
#include "chiptools/viewer/RawRecordLog.h"
#include "chiptools/viewer/SharedPacketBuffer.h"
#include "chiptools/viewer/StreamReceiver.h"
#include "chiptools/viewer/TextLog.h"
#include "devlib/vsdp/packets.h"
#include "ui/Dialog.h"
#include "ui/draw/Dc.h"

class DLG_SerialViewer : public ui::Dialog {
  public:
    static constexpr int kStreamTimer = 1;
    static constexpr int kAutomationTimer = 0;
    static constexpr int kStreamPeriodMs = 25;
    static constexpr int kAutomationPeriodMs = 500;
    static constexpr int kBandHeight = 140;  // the controls' band above the plots

    DLG_SerialViewer();
    ~DLG_SerialViewer() override;

    bool OnInitDialog() override;
    void OnOK() override {}  // "Reset Plots" is the default button; OK does nothing
    void OnCancel() override { CloseViewer(); }
    void DoDataExchange(ui::DataExchange& dx) override;

    // Handlers, by control.
    void OnStartStreaming();
    void OnStopStreaming();
    void OnResetPlots();
    void OnLoggingOptions();
    void OnShowRegisters();
    void OnCaptureScreenshot();
    void OnSendOnce();
    void OnSendContinuously();
    void OnTogglePanel();
    void OnSelchangeDisplayMode();
    void OnSelchangeZoomScaling();
    void OnSelchangeZoomAround();
    void OnSelchangeDownsampling();
    void OnSelchangeTheme();
    void OnTimer(int id);
    void OnPaint();
    // The plots into dc, over the client area of that size below the band (also called by tests).
    void PaintPlots(ui::Dc& dc, int width, int height);
    void OnSize(int cx, int cy);
    void OnCtlColor(ui::CtlColor& c);

    // Packet steps (also called by tests).
    void SetPacketLength(int type);
    void ProcessReceivedData();
    void ProcessPacket();
    void CollectFBit();
    void UpdateTitle();
    void ClearPlots();
    void PollAutomationFiles();

    // Log steps.
    void MakeLogFileNames();
    void OpenLogFiles(bool open);
    void WriteTextLogRecord();
    // Writes the records held for the text log (after each tick's packets).
    void FlushTextLog();
    void WriteStatsSummary();

    // State a test or the page may read (on the UI thread).
    int packetType() const { return m_packetType; }
    int packetLength() const { return m_packetLength; }
    bool streaming() const { return m_streamingNow; }
    int packetsProcessed() const { return m_packetsProcessed; }
    int badChecksums() const { return m_receiver.badChecksums(); }
    int sequenceErrors() const { return m_fbit.sequenceErrors; }
    int lastPacketId() const { return m_fbit.currentId; }
    long packetsDropped() const { return m_shared.dropped(); }
    bool receiveThreadRunning() const { return m_receiver.joinable(); }
    const sxview::PlotModel& plots() const { return *m_plots; }
    const sxview::LogFileNames& logNames() const { return m_names; }
    float dataRate() const { return m_dataRate; }
    const std::string& labelText(int channel) const { return m_labelTexts[channel]; }
    bool textLogSwitch() const { return m_textSwitch; }

    // The folder the viewer makes its working directory (the program's, unless a test sets one).
    std::string m_programFolder;
    // Where the automation files are looked for.
    sxview::AutomationPaths m_automationPaths;

  protected:
    void OnClose() override { CloseViewer(); }
    void OnEscape() override { CloseViewer(); }

  private:
    // A text log write failed: the log is switched off and closed, and the user told.
    void TextLogFailed();
    // The one way out: stops the stream, joins the receive thread, closes the logs.
    void CloseViewer();
    // Clears the run flag and waits for the receive thread, serving the UI meanwhile.
    void StopReceiveThread();
    bool SendFrame(const uint8_t* bytes, int length);
    void RefreshStatusTexts();
    void SetPlotRange();
    int SelectedDownsampling() const;
    void FillZoomScaling();

    // Packet and decoding.
    int m_packetType = 0;
    int m_packetLength = 0;
    uint8_t m_packet[SX_MAX_PACKET] = {};
    SxChannels m_channels;
    SxDecodeState m_decode;
    SxFBitState m_fbit;
    int m_lastType3Id = 0;
    bool m_lastType3SignMark = false;

    // Plots.
    std::unique_ptr<sxview::PlotModel> m_plots;
    int m_downsampling = 1;
    int m_theme = 0;
    int m_panel = 0;
    bool m_labelFormat = false;
    std::string m_labelTexts[30];
    ui::Rect m_clientRect;  // the plots fill it below the band
    ui::Bitmap m_plotArea;  // the plots' off-screen bitmap, kept from paint to paint

    // Stream.
    sxview::SharedPacketBuffer m_shared;
    std::unique_ptr<uint8_t[]> m_work;
    int m_workCount = 0;
    sxview::StreamReceiver m_receiver{m_shared};
    bool m_streaming = false;     // set by the first Start Streaming (read by the automation poll)
    bool m_streamingNow = false;  // between Start and Stop
    bool m_loggingStarted = false;
    bool m_inPacketLoop = false;  // a box raised while decoding must not let a tick re-enter
    bool m_closing = false;
    int m_packetsProcessed = 0;
    int m_tick = 0;
    int m_statusDivisor = 8;
    float m_dataRate = 100.0f;  // until register 15 names a rate
    std::string m_serialText, m_baudText, m_typeText, m_rateText;

    // Status texts bound to the controls.
    std::string m_bytesLine, m_errorsLine, m_timestampLine, m_packetIdLine, m_temperatureLine;

    // Logs.
    bool m_textSwitch = false;
    bool m_rawSwitch = false;
    bool m_statsSwitch = false;
    bool m_rawHeaderWritten = false;
    sxview::LogFileNames m_names;
    sxview::TextLog m_textLog;
    sxview::RawRecordLog m_rawLog;
    sxview::StatsFile m_statsFile;
    double m_startSeconds = 0;

    // Command string and automation.
    std::string m_commandString;
    sxview::CommandBytes m_command;
    bool m_sendContinuously = false;
    sxview::AutomationState m_automation;
};
