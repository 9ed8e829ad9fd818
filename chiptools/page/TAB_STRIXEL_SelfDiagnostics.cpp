// Run Self-Diagnostics: the chip's built-in test, a fresh register read and the eight
// error-flag registers as pass/fail rows.
#include <string>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/page/SelfDiagnosticsRows.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"

namespace {
// Longest wait for the test's echo before CheckReply gives up.
constexpr int kTestEchoLimitMs = 5000;
}

void TAB_STRIXEL::OnRunSelfDiagnostics() {
    if (!NeedsChip()) return;
    // Bytes still on their way get 5 ms to arrive, so that the flush drops them and CheckReply
    // does not take them for the echo.
    platform::sleepMilliseconds(5);
    serutilRxFlush(g_sxPort);

    // The built-in test always goes to address 0.
    const VsdpFrame test = vsdpTbit(0);
    serutilSendBuffer(g_sxPort, test.data(), test.size(), 1);
    const uint8_t echo = vsdpAddressCommand(0, VSDP_CMD_TBIT);
    const int answer = CheckReply(&echo, 1, kTestEchoLimitMs);
    if (answer != 1) {
        // Only -2 is reported as a wrong reply; any other answer but 1 is shown as a timeout.
        SetStatus(4, answer == -2 ? "INVALID ACK ERROR: Invalid Response to the diagnostic command.."
                                  : "TIMEOUT ERROR: No Response to the diagnostic command..");
        StatusUpdate();
        serutilClose(g_sxPort);
        // The flag drops together with the port, since OnCommandInterface reports on the strength
        // of it.
        g_sxPortOpen = false;
        return;
    }

    // A failed read ends the run before the status lines are cleared.
    if (!ReadRegisterImage()) return;
    ClearStatusLines(true);
    SetStatus(2, "Detailed Error Flags");
    SetStatus(3, "Configuration Registers: 36-43");
    const auto rows = SelfDiagnosticsRows(g_sxRegisterView);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) SetStatus(5 + i, rows[i]);
    SetStatus(16, "Refer to Strixel ICD for meaning of individual bit failures. . .");
    StatusUpdate();
}
