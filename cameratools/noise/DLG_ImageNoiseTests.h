#pragma once
// The image noise tests' set-up (dialog 139): the first camera's settings, the number of images,
// and "Run Tests", which closes the dialog and leaves the run to NoiseTestThreadProc.
#include "cameratools/noise/NoiseTestThread.h"
#include "ui/Dialog.h"

class DLG_ImageNoiseTests : public ui::Dialog {
  public:
    explicit DLG_ImageNoiseTests(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnCancel() override;

    void OnSaveConfig();
    void OnTakeSingle();
    void OnCompareTwo();
    void OnCompareThree();
    void OnRunTests();

    double m_shutter = 0;
    double m_gain = 0;
    int m_cameraMode = 0;
    int m_subsampleRate = 3;
    int m_saveToCamera = 1;
    int m_single = 0;
    int m_two = 1;
    int m_three = 0;

  private:
    // Takes the radio buttons, keeps only the chosen one and sets the image count.
    void ChooseImageCount(int count);
};
