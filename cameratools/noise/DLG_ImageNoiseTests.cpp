/*
 * Lets the user set up the noise tests and start them. Opening loads the first camera's
 * configuration into the fields; saving puts the fields back into the shared configuration and
 * sends it to the camera. The image count goes to g_noiseImageCount, and running saves first, then
 * closes the dialog and starts the test thread.
 */
#include "cameratools/noise/DLG_ImageNoiseTests.h"

#include "app/shared/AppGlobals.h"
#include "app/shared/TestSettings.h"
#include "cameratools/camera/CameraStation.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {
constexpr char kInstructionsTitle[] = "CAMERA IMAGER NOISE TEST INSTRUCTIONS";
}

DLG_ImageNoiseTests::DLG_ImageNoiseTests(ui::Window* parent) : ui::Dialog(IDD_IMAGE_NOISE_TESTS, parent) {
    onCommand(IDC_NT_RUN_TESTS, &DLG_ImageNoiseTests::OnRunTests);
    onCommand(IDC_NT_SAVE_CONFIG, &DLG_ImageNoiseTests::OnSaveConfig);
    onCommand(IDC_NT_TAKE_SINGLE, &DLG_ImageNoiseTests::OnTakeSingle);
    onCommand(IDC_NT_COMPARE_TWO, &DLG_ImageNoiseTests::OnCompareTwo);
    onCommand(IDC_NT_COMPARE_THREE, &DLG_ImageNoiseTests::OnCompareThree);
}

void DLG_ImageNoiseTests::DoDataExchange(ui::DataExchange& dx) {
    dx.number(IDC_NT_SHUTTER, m_shutter);
    dx.number(IDC_NT_GAIN, m_gain);
    dx.number(IDC_NT_MODE, m_cameraMode);
    dx.number(IDC_NT_SUBSAMPLE, m_subsampleRate);
    dx.check(IDC_NT_SAVE_TO_CAMERA, m_saveToCamera);
    dx.check(IDC_NT_TAKE_SINGLE, m_single);
    dx.check(IDC_NT_COMPARE_TWO, m_two);
    dx.check(IDC_NT_COMPARE_THREE, m_three);
}

bool DLG_ImageNoiseTests::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (g_cameraOps.getConfig) g_cameraOps.getConfig(FirstCameraHandle(), g_cameraConfig);
    m_gain = ConfigGain(g_cameraConfig);
    m_shutter = ConfigShutterMs(g_cameraConfig);
    m_cameraMode = g_cameraConfig.shutterMode;
    // Must agree with the boxes below, where "two" is the one checked.
    g_noiseImageCount = 2;
    m_single = 0;
    m_two = 1;
    m_three = 0;
    m_subsampleRate = 3;
    m_saveToCamera = 1;
    g_noiseTestsStarted = 0;
    g_testStatus = 0;
    updateData(false);
    if (g_showInstructions > 0)
        ui::messageBox(
            "Note: Camera Gain, Shutter Speed, Mode and Subsample Rate \nshould be set to the suggested "
            "values to perform a valid test.",
            kInstructionsTitle, ui::MB_OK, this);
    return true;
}

void DLG_ImageNoiseTests::OnSaveConfig() {
    // A field that cannot be read leaves the shared configuration and the camera untouched.
    if (!updateData(true)) return;
    // Converted to the stored units: a gain of 1.5 becomes 1500 and a shutter of 20 ms becomes
    // 0.02 s.
    SetConfigGain(g_cameraConfig, m_gain);
    SetConfigShutterMs(g_cameraConfig, m_shutter);
    g_cameraConfig.shutterMode = static_cast<uint16_t>(m_cameraMode);
    g_cameraConfig.save = m_saveToCamera;
    g_subsampleRate = static_cast<uint16_t>(m_subsampleRate);
    if (g_cameraOps.setConfig) g_cameraOps.setConfig(FirstCameraHandle(), g_cameraConfig);
}

void DLG_ImageNoiseTests::ChooseImageCount(int count) {
    // Takes in what was typed so far; without this the updateData(false) below would put the old
    // values back into the fields. Setting all three flags from the count makes the boxes act as
    // one choice, and clicking a checked box leaves it checked.
    updateData(true);
    m_single = count == 1;
    m_two = count == 2;
    m_three = count == 3;
    g_noiseImageCount = count;
    updateData(false);
}

void DLG_ImageNoiseTests::OnTakeSingle() {
    ChooseImageCount(1);
}

void DLG_ImageNoiseTests::OnCompareTwo() {
    ChooseImageCount(2);
}

void DLG_ImageNoiseTests::OnCompareThree() {
    ChooseImageCount(3);
}

void DLG_ImageNoiseTests::OnRunTests() {
    OnSaveConfig();
    if (!m_single && !m_two && !m_three) {
        ui::messageBox("You must select a number of Images to take", "Invalid Option", ui::MB_OK, this);
        return;
    }
    if (g_showInstructions > 0)
        ui::messageBox("Be sure to leave the camera lens covered for the duration of the test.",
                       kInstructionsTitle, ui::MB_OK, this);
    // Closing gives IDCANCEL just as OnCancel does, so this flag, 0 since the dialog opened, is
    // what tells a started run from a cancelled one. It is set before the dialog ends and the
    // thread starts, so that it is already in place for both.
    g_noiseTestsStarted = 1;
    endDialog(ui::IDCANCEL);
    StartNoiseTestThread();
}

void DLG_ImageNoiseTests::OnCancel() {
    endDialog(ui::IDCANCEL);
}
