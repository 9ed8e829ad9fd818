// Every registered dialog template against the layout standard. A failure lists each fault with
// the dialog, the controls and the numbers to change.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/shared/Stations.h"
#include "chiptools/registers/RegisterRows.h"
#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "stations/connection/StationPages.h"
#include "tests/res/LayoutCheck.h"
#include "tests/res/StationDialogFacts.h"

namespace {

using layout::DialogFacts;
using layout::RuntimeText;

std::string boresightMatrixText(const char* v) {
    std::string row = std::string("\t[ ") + v + "   " + v + "   " + v + " ]\n";
    return "\n\tUser Boresight Matrix (Cbn):\n" + row + row + row + "\n";
}

std::string packetBytes(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += "a5 ";
    return line;
}

// The columns of the register view's four lists as the dialog makes them, with their rows' texts
// for register images whose values are widest (all bits set) and whose letters are widest.
void addRegisterColumns(DialogFacts& facts) {
    const ui::DialogTemplate* t = ui::findTemplate(IDD_CONFIG_REGISTERS);
    if (!t) return;
    const ui::DialogBaseUnits u = ui::baseUnitsFor(*t);
    const std::pair<int, RegisterList> lists[] = {
        {IDC_CR_DEVICE_INFO, RegisterList::DeviceInfo},
        {IDC_CR_HEALTH, RegisterList::Health},
        {IDC_CR_OPERATING_STATE, RegisterList::OperatingState},
        {IDC_CR_EXTENDED, RegisterList::Extended},
    };
    std::vector<uint8_t> allSet(256, 0xFF), letters(256, 'W');
    for (auto [id, list] : lists) {
        for (const ui::ControlTemplate& c : t->controls) {
            if (c.id != id) continue;
            const RegisterColumnWidths w = RegisterColumns(list, ui::dluToPixelsX(u, c.rect.cx));
            layout::ListColumn address{IDD_CONFIG_REGISTERS, id, 0, w.address, "Address", {}};
            layout::ListColumn item{IDD_CONFIG_REGISTERS, id, 1, w.item, "Item", {}};
            layout::ListColumn value{IDD_CONFIG_REGISTERS, id, 2, w.value, "Value", {}};
            for (const auto* image : {&allSet, &letters}) {
                for (const RegisterRow& row : RegisterRows(list, image->data())) {
                    address.items.push_back(row.address);
                    item.items.push_back(row.item);
                    value.items.push_back(row.value);
                }
            }
            facts.listColumns.insert(facts.listColumns.end(), {address, item, value});
        }
    }
}

// The station chooser's rows as it makes them, for every model name a device class can show, on
// the highest COM number the serial layer reaches.
void addChooserRows(std::vector<RuntimeText>& t) {
    constexpr int kLastSlot = 31;
    std::set<std::string> rows;
    for (int deviceClass : {0, 1, 3})
        for (int type = 0; type < 256; ++type) {
            const std::string model = deviceClass == 1 ? "Unknown" : ModelNameForType(deviceClass, type);
            rows.insert(ChooserRowText(deviceClass, kLastSlot, model));
        }
    for (const std::string& row : rows) t.push_back({IDD_DEVICE_SELECTION, IDC_DEVICE_SELECTION_LIST, row});
}

// The camera tools: status lines, button captions and readings at their longest, the focusing
// tool's two fonts and the bar it paints at its left.
void addCameraFacts(DialogFacts& facts) {
    auto& t = facts.runtimeTexts;
    for (const char* s : {"[ SYSTEM IS IDLE ]", "[ PROCESS RUNNING ]", "[ PROGRAMMING ]"})
        t.push_back({IDD_LUMO2, IDC_L2_STATUS, s});
    for (const char* s :
         {":: SYSTEM IS IDLE ::", ":: ERROR - getConfig Failed ::", ":: ENTER VALID IMAGE QUALITY ::",
          ":: TRANSFERRING IMAGE ::", ":: TRANSFER ERR (See DriverErrorLog.txt) ::", ":: IMAGE LOADED ::",
          ":: CONTINUOUS IMAGE DISPLAY ::", ":: CONTINUOUS IMAGE STOPPED ::"})
        t.push_back({IDD_IMAGE_VIEWER, IDC_IV_STATUS, s});
    for (const char* s : {"Turn Off Continuous Mode", "Turn On Continuous Mode"})
        t.push_back({IDD_IMAGE_VIEWER, IDC_IV_CONTINUOUS, s});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_TARGETS_IN_GRID, "VALID TARGETS IN GRID: 65535"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_AREA_GOAL, "TARGET AREA GOAL: 65535.0"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_TARGET_COUNT, "TARGET COUNT: 65535"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_MAX_TARGET_COUNT, "MAX TARGET COUNT: 299"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_AVG_AREA, "AVG AREA: 65535.00"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_AVG_AREA, "AVERAGE AREA: N/A"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_MIN_AVG_AREA, "MIN AVG AREA: 999.9"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_EXPOSURE_TYPE, "EXPOSURE TYPE: 10 (Manual)"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_EXPOSURE_TYPE, "EXPOSURE TYPE: 2 (Auto)"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_SHUTTER, "SHUTTER SPEED: 65.5"});
    t.push_back({IDD_LUMO2_FOCUS, IDC_FT_GAIN, "GAIN: 65.5"});
    for (const char* s :
         {"100% Of Targets Specified Seen.", "ERROR: TOO MANY TARGETS SEEN (HALTED)",
          "ERROR: LED AREA BETTER THAN STANDARD", "SETTING UP CAMERA, PLEASE WAIT...",
          "CLICK 'RESTART' TO BEGIN PROCEDURE", "EXITING THREAD...", "ERROR: Camera Driver Error"})
        t.push_back({IDD_LUMO2_FOCUS, IDC_FT_STATUS, s});
    for (int id : {IDC_FT_STATUS, IDC_FT_INSTRUCTIONS_TITLE})
        facts.controlFonts.push_back({IDD_LUMO2_FOCUS, id, res::kFocusToolFont});
    facts.paintedAreas.push_back({IDD_LUMO2_FOCUS, "focusing bar", 24, 11, 70, 429});
}

// Texts the dialogs show later than their templates, at their longest.
DialogFacts tollbenchFacts() {
    DialogFacts facts;
    auto& t = facts.runtimeTexts;
    t.push_back({IDD_TOLLBENCH_DIALOG, IDC_CONNECT, "Disconnect"});
    t.push_back({IDD_TOLLBENCH_DIALOG, IDC_MODE_GROUP, "Standard Application Mode"});
    t.push_back({IDD_STRIXEL, IDC_SX_RECOVER_DEVICE, "Cancel"});
    for (int page : {IDD_IMU, IDD_CORRIN, IDD_BRINDLE})
        for (const char* status : {"[ SYSTEM IS IDLE ]", "[ PROCESS RUNNING ]"})
            t.push_back({page, IDC_STATION_STATUS, status});
    addChooserRows(t);
    // The viewer's status lines; a type 4 packet is the longest the settings offer.
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_BYTES, "Not Connected..."});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_BYTES, packetBytes(20)});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_ERRORS, "CheckSum Errors: 99999 | Sequence Errors: 99999"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_TIMESTAMP, "Packet Tx Latency: 65535"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_PACKET_ID, "P-ID: 65535 | (-) | F-Bit: 99999"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_TEMPERATURE, "Temperature: -1638.40"});
    // The register settings' status line, in the font the dialog gives it.
    for (const char* s :
         {"Awaiting User Input.", "Set Command Successfully Acknowledged.",
          "Save Command Successfully Acknowledged.", "Restore Command Successfully Acknowledged.",
          "FAILED: Reply Timeout Error.", "FAILED: Invalid Acknowledgement Error."})
        t.push_back({IDD_SX_SET_CONFIG, IDC_SC_STATUS, s});
    facts.controlFonts.push_back({IDD_SX_SET_CONFIG, IDC_SC_STATUS, res::kSetConfigStatusFont});
    // The boresight steps, each in the current step's font and in the others'; the matrix in
    // place of the notes.
    for (int id : {IDC_EC_STEP1, IDC_EC_STEP2, IDC_EC_STEP3, IDC_EC_STEP4, IDC_EC_STEP5, IDC_EC_STEP6}) {
        facts.controlFonts.push_back({IDD_SX_EXT_CAL, id, res::kExtCalCurrentStepFont});
        facts.controlFonts.push_back({IDD_SX_EXT_CAL, id, res::kExtCalOtherStepFont});
    }
    t.push_back({IDD_SX_EXT_CAL, IDC_EC_MATRIX, boresightMatrixText("-0.70711")});
    // The register view's columns with every text their rows show.
    addRegisterColumns(facts);
    addCameraFacts(facts);
    // The longest item of each drop-down list.
    t.push_back({IDD_STRIXEL, IDC_SX_COMM_PORT, "32"});
    t.push_back({IDD_STRIXEL, IDC_SX_BAUD_RATE, "921600"});
    t.push_back({IDD_SX_PROT_TEST, IDC_PT_PRESET, "SAVE CALIBRATION: a50c0f" + std::string(24, 'f')});
    t.push_back({IDD_SX_PROT_TEST, IDC_PT_PRESET, "SET DATA RATE (100Hz): a5020f0a40"});
    t.push_back({IDD_SX_PROT_TEST, IDC_PT_COMM_PORT, "32"});
    t.push_back({IDD_SX_PROT_TEST, IDC_PT_BAUD_RATE, "921600"});
    t.push_back({IDD_SX_PROT_TEST, IDC_PT_PROTOCOL, "VSDP"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_DISPLAY_MODE, "Physical Pk-Pk"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_ZOOM_SCALING, "Lock Max Equal"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_ZOOM_AROUND, "Zero"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_DOWNSAMPLING, "1 / 20"});
    t.push_back({IDD_SERIAL_VIEWER, IDC_SV_THEME, "Light Theme"});
    layout::addTrackerTestFacts(facts);
    layout::addUtilitiesFacts(facts);
    // The viewer paints its plots below a band of 140 pixels.
    facts.paintedAreas.push_back({IDD_SERIAL_VIEWER, "plot area", 0, 140, 0, 0});
    // The main dialog's page area lies 7 pixels left of and above its frame and shows each page
    // within the frame's size.
    const ui::DialogTemplate main = res::mainDialog();
    for (const ui::ControlTemplate& c : main.controls) {
        if (c.id != IDC_PAGE_FRAME) continue;
        const ui::DialogBaseUnits u = ui::baseUnitsFor(main);
        facts.paintedAreas.push_back({IDD_TOLLBENCH_DIALOG, "page area", ui::dluToPixelsX(u, c.rect.x) - 7,
                                      std::max(0, ui::dluToPixelsY(u, c.rect.y) - 7), 0, 0, IDC_PAGE_FRAME});
        for (int page : {IDD_BLANK, IDD_LUMO2, IDD_STRIXEL, IDD_IMU, IDD_CORRIN, IDD_BRINDLE})
            facts.shownSizes.push_back({page, "in the main dialog's page frame", c.rect.cx, c.rect.cy});
    }
    return facts;
}

std::vector<int> registeredDialogs() {
    res::registerAll();
    std::vector<int> ids;
    for (int id = 1; id <= 0xFFFF; ++id)
        if (ui::findTemplate(id)) ids.push_back(id);
    return ids;
}

const layout::TextMeasure& measure() {
    static layout::TextMeasure m;
    return m;
}

TEST(TemplateLayoutFonts, TheDialogFaceIsInstalled) {
    // Without it every width below would be measured in a stand-in face.
    EXPECT_EQ(measure().resolvedFamily(), layout::TextMeasure::kFace) << "install fonts-liberation";
}

TEST(TemplateLayoutFonts, EveryDialogIsFound) {
    const std::vector<int> ids = registeredDialogs();
    for (int id : {IDD_TOLLBENCH_DIALOG, IDD_STRIXEL, IDD_SERIAL_VIEWER, IDD_SX_EXT_CAL, IDD_IMU, IDD_CORRIN,
                   IDD_BRINDLE, IDD_DEVICE_SELECTION, IDD_IMAGE_VIEWER, IDD_IMAGE_NOISE_TESTS,
                   IDD_IMAGER_REGISTERS, IDD_LUMO2_FOCUS})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "dialog " << id;
}

class TemplateLayout : public ::testing::TestWithParam<int> {};

TEST_P(TemplateLayout, KeepsTheStandard) {
    const ui::DialogTemplate* t = ui::findTemplate(GetParam());
    ASSERT_NE(t, nullptr);
    const std::vector<std::string> faults = layout::checkLayout(*t, measure(), tollbenchFacts());
    std::string list;
    for (const std::string& f : faults) list += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:" << list;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TemplateLayout, ::testing::ValuesIn(registeredDialogs()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "dialog_" + std::to_string(info.param);
                         });

}  // namespace
