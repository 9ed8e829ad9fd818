// The stream: Start and Stop Streaming, closing, the two timers and the packet steps.
#include <cstdio>
#include <cstring>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/PortProbe.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "chiptools/viewer/PhysicalUnits.h"
#include "chiptools/viewer/ViewerTexts.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "ui/Context.h"
#include "ui/MessageBox.h"

void DLG_SerialViewer::OnStartStreaming() {
    if (m_streamingNow) return;
    if (PacketLength(m_packetType) <= 0) {
        // Nothing of such a type could be accepted: no stream, no receive thread.
        char text[96];
        std::snprintf(text, sizeof text, "Packet type %d is not supported by the data viewer.", m_packetType);
        ui::messageBox(text, "", ui::MB_OK, this);
        return;
    }
    // A port that is not open (never opened, or its adapter pulled) is opened afresh: a handle
    // left on a hung-up line is dropped first, so a replugged adapter is found under its name.
    // When it still does not open there is no stream to pretend: the viewer says so at once and
    // stays idle, with no log started.
    if (g_sxPortOpen && LineHungUp(g_sxPort)) g_sxPortOpen = false;
    if (!g_sxPortOpen) {
        serutilClose(g_sxPort);
        if (serutilOpen(g_sxPort, g_sxBaudRate, 0)) g_sxPortOpen = true;
    }
    if (!g_sxPortOpen) {
        m_bytesLine = "Not Connected...";
        updateData(false);
        return;
    }
    OpenLogFiles(false);
    OpenLogFiles(true);
    OnResetPlots();
    m_loggingStarted = true;
    m_receiver.resetBadChecksums();
    m_fbit.sequenceErrors = 0;
    m_plots->samples = 0;
    m_decode.packetCounter = 0;
    m_packetsProcessed = 0;
    m_fbit.previousId = m_fbit.currentId = 0;
    m_shared.resetDropped();
    m_startSeconds = platform::monotonicSeconds();

    updateData(true);
    control(IDC_SV_COMMAND_STRING).enable(false);
    control(IDC_SV_DOWNSAMPLING).enable(false);
    updateData(false);

    const VsdpFrame start = vsdpStartStreaming(g_sxAddress);
    if (!SendFrame(start.data(), start.size())) {
        ui::messageBox("Could not start streaming...", "", ui::MB_OK, this);
        control(IDC_SV_DOWNSAMPLING).enable(true);
        return;
    }
    m_downsampling = SelectedDownsampling();
    // Discard what came before the start, then let the thread read.
    serutilRxFlush(g_sxPort);
    const int port = g_sxPort;
    m_receiver.start(
        {port, vsdpStreamHeader(g_sxAddress), m_packetType, m_packetLength},
        [] { return g_sxPortOpen.load(); }, [] { g_sxPortOpen = false; });
    setTimer(kStreamTimer, kStreamPeriodMs);

    control(IDC_SV_START_STREAMING).enable(false);
    control(IDC_SV_LOGGING_OPTIONS).enable(false);
    control(IDC_SV_STOP_STREAMING).enable(true);
    m_streaming = m_streamingNow = true;
}

// The receive thread never waits for the UI thread, so a plain join ends within a read and
// 2 ms; serving the UI meanwhile would let a handler start or join the thread again.
void DLG_SerialViewer::StopReceiveThread() {
    m_receiver.stopAndJoin();
}

void DLG_SerialViewer::OnStopStreaming() {
    StopReceiveThread();
    killTimer(kStreamTimer);
    // What was received before the stop is decoded and logged, not dropped.
    if (m_streamingNow && !m_inPacketLoop) ProcessReceivedData();
    std::fill(std::begin(m_automation.setup), std::end(m_automation.setup), 0);
    WriteStatsSummary();
    m_streamingNow = false;
    if (g_sxPortOpen) {
        const VsdpFrame stop = vsdpPing(g_sxAddress);
        if (!SendFrame(stop.data(), stop.size())) {
            ui::messageBox("Could not stop streaming...", "", ui::MB_OK, this);
            CloseViewer();
            return;
        }
        platform::sleepSeconds(0.010);
        serutilRxFlush(g_sxPort);
    }
    control(IDC_SV_DOWNSAMPLING).enable(true);
    control(IDC_SV_START_STREAMING).enable(true);
    control(IDC_SV_LOGGING_OPTIONS).enable(true);
    control(IDC_SV_STOP_STREAMING).enable(false);
    updateData(false);
}

void DLG_SerialViewer::CloseViewer() {
    if (m_closing) return;
    m_closing = true;
    StopReceiveThread();
    killTimer(kStreamTimer);
    killTimer(kAutomationTimer);
    if (m_streamingNow && !m_inPacketLoop) ProcessReceivedData();
    m_streamingNow = false;
    WriteStatsSummary();
    if (g_sxPortOpen) {
        const VsdpFrame stop = vsdpPing(g_sxAddress);
        SendFrame(stop.data(), stop.size());
        platform::sleepSeconds(0.010);
        serutilRxFlush(g_sxPort);
    }
    endDialog(ui::IDCANCEL);
}

void DLG_SerialViewer::OnTimer(int id) {
    if (id == kAutomationTimer) {
        if (m_packetType >= 200) PollAutomationFiles();
        return;
    }
    if (id != kStreamTimer || m_packetType > 100 || m_inPacketLoop || m_closing) return;
    ProcessReceivedData();
    if (++m_tick > 2000) m_tick = 0;
    if (m_sendContinuously) {
        sxview::ParseCommandString(m_commandString, m_command);
        if (g_sxPortOpen) SendFrame(m_command.bytes, m_command.count);
    }
    if (m_tick % m_statusDivisor == 0) RefreshStatusTexts();
    if (m_receiver.notConnected()) m_bytesLine = "Not Connected...";
    invalidate();
    updateData(false);
}

void DLG_SerialViewer::RefreshStatusTexts() {
    char text[96];
    if (m_workCount >= m_packetLength && m_packetLength > 0)
        m_bytesLine = sxview::PacketBytesText(m_work.get(), m_packetLength - 1);
    std::snprintf(text, sizeof text, "CheckSum Errors: %d | Sequence Errors: %d", m_receiver.badChecksums(),
                  m_fbit.sequenceErrors);
    m_errorsLine = text;
    std::snprintf(text, sizeof text, "Packet Tx Latency: %d", m_channels.timestamp);
    m_timestampLine = text;
    std::snprintf(text, sizeof text, "Temperature: %1.2f", m_fbit.temperatureCount * 0.05);
    m_temperatureLine = text;
    m_packetIdLine = sxview::PacketIdText(m_lastType3Id, m_lastType3SignMark, m_decode.flagCount);
}

void DLG_SerialViewer::ProcessReceivedData() {
    m_workCount = m_shared.takeAll(m_work.get());
    const int L = m_packetLength;
    if (L <= 0) return;
    const uint8_t header = vsdpStreamHeader(g_sxAddress);
    m_inPacketLoop = true;
    int o = 0;
    while (o + L <= m_workCount) {
        if (!CheckPacket(m_work.get() + o, header, m_packetType, L)) {
            ++o;
            continue;
        }
        std::memcpy(m_packet, m_work.get() + o, static_cast<size_t>(L));
        CollectFBit();
        ProcessPacket();
        ++m_packetsProcessed;
        o += L;
    }
    // The tick's records reach the file before the next tick (inside the loop's guard: a failure's
    // box must not let a tick in).
    FlushTextLog();
    m_inPacketLoop = false;
}

void DLG_SerialViewer::CollectFBit() {
    ::CollectFBit(m_packet, m_packetType, m_packetsProcessed, m_fbit, g_sxRegisterView.data());
}

void DLG_SerialViewer::ProcessPacket() {
    DecodePacket(m_packet, m_packetType, m_decode, m_channels);
    if (m_packetType == VSDP_PKT_COMPENSATED) {
        m_lastType3Id = m_packet[2];
        m_lastType3SignMark = (m_packet[3] & SX_FLAG_SIGN_MARK) != 0;
    }
    double values[SX_CHANNELS];
    for (int c = 0; c < SX_CHANNELS; ++c) values[c] = m_channels.ch[c];
    ConvertToPhysicalUnits(m_packetType, values, m_plots->rawValues(), m_dataRate);
    m_plots->addSample(values);
    if (m_textSwitch) WriteTextLogRecord();
    if (m_rawSwitch && m_rawLog.isOpen()) {
        if (!m_rawHeaderWritten) m_rawHeaderWritten = m_rawLog.writeHeader(g_sxRegisterView.data());
        if (!m_rawLog.writeRecord(m_packet, m_packetLength,
                                  m_automation.mode ? m_automation.environment : nullptr)) {
            m_rawSwitch = m_statsSwitch = false;
            m_rawLog.close();
            ui::messageBox(
                "ERROR: Incorrect number of bytes written to binary file... \n\nData logging process "
                "terminated.",
                "FILE I/O ERROR", ui::MB_OK, this);
        }
    }
    if (m_decode.packetCounter % m_downsampling != 0) {
        m_plots->dropNewest();
    } else {
        m_decode.packetCounter = 0;
        SetPlotRange();
    }
}

void DLG_SerialViewer::SetPlotRange() {
    m_plots->setPlotRange(m_plots->zoomIndex, m_channels.ch);
}
