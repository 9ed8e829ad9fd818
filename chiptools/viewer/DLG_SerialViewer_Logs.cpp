// The viewer's logs: names, opening at Start Streaming, one text record per decoded packet, and
// closing at Stop Streaming and at the end.
#include <ctime>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SX_DataLogging.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "platform/clock.h"
#include "ui/MessageBox.h"

// Three switches choose the logs, and a text or raw log that fails to open or write has its switch
// cleared, so streaming goes on without it. The stats file hangs on the raw log: it is opened only
// after the raw log has opened, and gets its summary only while that log is still open. Packets
// pass through here one by one from ProcessPacket, and the text log is flushed once per batch.
void DLG_SerialViewer::MakeLogFileNames() {
    m_names = sxview::MakeLogFileNames(m_serialText, std::time(nullptr));
    sxview::CreateLogFolder(m_names);
}

// With open false this only renews the names and the folder.
void DLG_SerialViewer::OpenLogFiles(bool open) {
    MakeLogFileNames();
    if (!open) return;
    // ProcessPacket writes the header before a file's first record, so each new file needs this
    // cleared.
    m_rawHeaderWritten = false;
    if (m_textSwitch && !m_textLog.open(m_names.text)) {
        m_textSwitch = false;
        ui::messageBox("ERROR: Failed to open text file..", "FILE I/O ERROR", ui::MB_OK, this);
    }
    if (m_rawSwitch) {
        if (!m_rawLog.open(m_names.raw)) {
            m_rawSwitch = m_statsSwitch = false;
            ui::messageBox("ERROR: Failed to open binary file..", "FILE I/O ERROR", ui::MB_OK, this);
        } else if (m_statsSwitch && m_statsFile.open(m_names.stats)) {
            m_statsFile.writeStarted(std::time(nullptr));
        }
    }
}

// Must run after addSample and before dropNewest, while history index 0 is still this packet; so
// with downsampling 4, the three samples in four that the plot drops are still logged.
void DLG_SerialViewer::WriteTextLogRecord() {
    uint8_t id = 0;
    int fbit = 0;
    GetPacketIdAndFBit(m_packet, m_packetType, &id, &fbit);
    double values[SX_CHANNELS];
    for (int c = 0; c < SX_CHANNELS; ++c) values[c] = m_plots->history.at(c, 0);
    // Temperature is 0.05 per count: 500 counts are logged as 25.0.
    sxview::TextLogRecord record{m_packet,
                                 m_packetLength,
                                 m_packetType,
                                 id,
                                 m_channels.timestamp,
                                 values,
                                 vsdpTemperatureCount(g_sxRegisterView.data()) * 0.05};
    if (!m_textLog.write(record, m_plots->rawValues())) TextLogFailed();
}

void DLG_SerialViewer::FlushTextLog() {
    if (m_textSwitch && m_textLog.isOpen() && !m_textLog.flush()) TextLogFailed();
}

// The switch goes off before the box, so the batch's remaining packets skip the log.
void DLG_SerialViewer::TextLogFailed() {
    // The file keeps what was written; streaming goes on without the log.
    m_textSwitch = false;
    m_textLog.close();
    ui::messageBox("ERROR: Unable to write to text file... \n\nData logging process terminated.",
                   "FILE I/O ERROR", ui::MB_OK, this);
}

void DLG_SerialViewer::WriteStatsSummary() {
    if (!m_loggingStarted) return;
    // Closing can fail too, and is then reported like a failed write.
    if (m_textSwitch && m_textLog.isOpen() && !m_textLog.close()) TextLogFailed();
    if (m_rawLog.isOpen()) {
        if (m_statsFile.isOpen()) {
            sxview::StreamSummary s;
            s.completed = std::time(nullptr);
            s.serialNumber = m_serialText;
            // A monotonic clock keeps the duration right when the system time changes: 2.5 s gives
            // 2500.
            s.durationMs = static_cast<long>((platform::monotonicSeconds() - m_startSeconds) * 1000.0);
            s.records = m_packetsProcessed;
            s.badChecksums = m_receiver.badChecksums();
            s.sequenceErrors = m_fbit.sequenceErrors;
            m_statsFile.writeSummary(s);
        }
        m_rawLog.close();
    }
}

void DLG_SerialViewer::OnLoggingOptions() {
    // The form is loaded and read back without being shown; only the text log is switched on.
    DLG_SX_DataLogging options;
    options.m_textSwitchIn = m_textSwitch;
    options.m_binarySwitchIn = m_rawSwitch;
    options.m_thirdSwitchIn = m_statsSwitch;
    options.m_textNameIn = m_names.text;
    options.m_binaryNameIn = m_names.raw;
    options.m_thirdNameIn = m_names.stats;
    m_rawSwitch = options.m_binarySwitchIn;
    m_statsSwitch = options.m_thirdSwitchIn;
    // Takes effect at the next start, when OpenLogFiles opens the file.
    m_textSwitch = true;
}
