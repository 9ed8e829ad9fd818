// Screenshots, the command string sender and the automation poll.
#include <cstdio>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "chiptools/viewer/ScreenshotFile.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"
#include "ui/PaintDc.h"

void DLG_SerialViewer::OnCaptureScreenshot() {
    ui::Bitmap shot = ui::grabWindow(*this);
    sxview::CreateLogFolder(m_names);
    // Written whole through the file door under a number no other file holds: a link or FIFO in
    // the place of the picture overwritten when every number is taken is not written through nor
    // waited on, and a picture that cannot be written leaves the one it would replace as it was.
    const sxview::SavedScreenshot saved = sxview::SaveScreenshot(m_names.folder, shot.encodePng());
    if (!saved.saved) {
        ui::messageBox("ERROR: Could not save the screenshot to '" + saved.name.path + "'.", "FILE I/O ERROR",
                       ui::MB_OK, this);
        return;
    }
    ui::messageBox(sxview::ScreenshotSavedText(saved.name), "Screenshot Captured", ui::MB_OK, this);
}

void DLG_SerialViewer::OnSendOnce() {
    updateData(true);
    sxview::ParseCommandString(m_commandString, m_command);
    if (g_sxPortOpen) SendFrame(m_command.bytes, m_command.count);
}

void DLG_SerialViewer::OnSendContinuously() {
    updateData(true);
    m_sendContinuously = !m_sendContinuously;
    button(IDC_SV_SEND_CONTINUOUSLY).setText(m_sendContinuously ? "Stop Sending" : "Send Continuously");
    updateData(false);
}

void DLG_SerialViewer::PollAutomationFiles() {
    const sxview::AutomationPoll poll = sxview::PollAutomationFiles(m_automationPaths, m_automation);
    if (!poll.read) return;
    if (poll.command == sxview::AutomationCommand::Start && !m_streaming) {
        OnStartStreaming();
    } else if (poll.command == sxview::AutomationCommand::Stop) {
        std::remove(m_automationPaths.environment.c_str());
        std::remove(m_automationPaths.setup.c_str());
        OnStopStreaming();
    }
}
