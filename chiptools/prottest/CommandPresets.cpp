/*
 * Builds the ready-made frames, each as a label to show and the hex text to send. For most of them
 * the label simply ends in that same hex. The calibration save is put together by hand, because
 * its label must differ from what it sends.
 */
#include "chiptools/prottest/CommandPresets.h"

#include <cstdint>

#include "chiptools/prottest/CommandText.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"

std::vector<CommandPreset> CommandPresets() {
    auto preset = [](const std::string& label, const VsdpFrame& frame) {
        const std::string hex = BytesToHexText(frame.data(), frame.size());
        return CommandPreset{label + ": " + hex, hex};
    };
    std::vector<CommandPreset> presets = {
        preset("PING / STOP STREAMING", vsdpPing(0)),
        preset("START STREAMING", vsdpStartStreaming(0)),
        preset("SET BAUD 115200", vsdpSetRegister(0, VSDP_REG_BAUD_DIVISOR, 8)),
        preset("SET DATA RATE (100Hz)", vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, 10)),
        preset("SEND TBIT COMMAND", vsdpTbit(0)),
    };
    // The frame builder takes its data by pointer, so the single zero byte needs a variable.
    const uint8_t storeByte = 0;
    presets.push_back(preset("SAVE NVRAM", vsdpWriteNvram(0, VSDP_NVRAM_STORE_ADDRESS, 1, &storeByte)));

    const VsdpFrame save = vsdpCalBlock(0, 0xFF, nullptr, VSDP_CAL_OP_SAVE);
    std::string shown = BytesToHexText(save.data(), save.size());
    // Bytes 3-5 are the access code; the checksum (byte 14) would give away their sum.
    shown.replace(3 * 2, VSDP_GUARD_CODE_SIZE * 2, std::string(VSDP_GUARD_CODE_SIZE * 2, '*'));
    // At two characters a byte, byte 14 sits at characters 28 and 29; masking the code with as
    // many stars as it had digits keeps that offset right.
    shown.replace(14 * 2, 2, "**");
    // The text to send is made afresh from the frame, since the shown copy is masked by now.
    presets.push_back({"SAVE CALIBRATION: " + shown, BytesToHexText(save.data(), save.size())});
    return presets;
}
