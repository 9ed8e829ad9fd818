// Every dialog of the program on the live windows, gone through with Tab at the keyboard: each
// stop is one of its controls, each control that has the focus is drawn with the style's focus
// mark (it looks otherwise than before the keyboard reached it), and Tab comes round to where it
// started. Texts, frames, pictures, bars and up-down arrows are no stops, nor is the window.
#include <QApplication>
#include <map>
#include <set>
#include <string>

#include "res/ResourceIds.h"
#include "tests/ui/qt/QtFixture.h"
#include "tests/ui/qt/QtInput.h"
#include "ui/Control.h"
#include "ui/Dialog.h"

namespace {

struct Template {
    const char* name;
    int id;
};

// Each template as it is built, before a dialog's own init changes it (the pages as windows of
// their own).
const Template kTemplates[] = {
    {"MainDialog", IDD_TOLLBENCH_DIALOG},
    {"StrixelPage", IDD_STRIXEL},
    {"ImuPage", IDD_IMU},
    {"CorrinPage", IDD_CORRIN},
    {"BrindlePage", IDD_BRINDLE},
    {"Lumo2Page", IDD_LUMO2},
    {"CommandInterface", IDD_SX_PROT_TEST},
    {"ConfigRegisters", IDD_CONFIG_REGISTERS},
    {"SetConfig", IDD_SX_SET_CONFIG},
    {"Boresight", IDD_SX_EXT_CAL},
    {"BootloaderTest", IDD_BOOTLOADER_TEST},
    {"DataViewer", IDD_SERIAL_VIEWER},
    {"DataLogging", IDD_SX_DATA_LOGGING},
    {"Comments", IDD_COMMENTS},
    {"ImageViewer", IDD_IMAGE_VIEWER},
    {"ImageNoiseTests", IDD_IMAGE_NOISE_TESTS},
    {"ImagerRegisters", IDD_IMAGER_REGISTERS},
    {"LensFocusing", IDD_LUMO2_FOCUS},
    {"InertialResponse", IDD_INERTIAL_RESPONSE},
    {"Joystick", IDD_JOYSTICK},
    {"ButtonBoard", IDD_EXT_BUTTON_BOARD},
    {"Microphone", IDD_MIC_LIFE},
    {"Latency", IDD_LATENCY},
    {"PassThrough", IDD_PASS_THRU},
    {"DeviceSelection", IDD_DEVICE_SELECTION},
};

class FocusMarks : public QtFixture, public ::testing::WithParamInterface<Template> {};

TEST_P(FocusMarks, EachTabStopIsAControlDrawnWithTheFocusMark) {
    ui::Dialog dlg(GetParam().id);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            ASSERT_TRUE(keyboardIn(dlg));
            // Every control as it looks before the keyboard was used.
            std::map<QWidget*, QImage> before;
            size_t controls = 0;
            ui::onUi([&] {
                for (ui::Control* c : dlg.controls()) {
                    ++controls;
                    if (QWidget* w = controlWidget(dlg, c->id()); w && c->id() > 0)
                        before[w] = w->grab().toImage();
                }
            });
            std::set<QWidget*> seen;
            QWidget* first = nullptr;
            bool round = false;
            for (size_t i = 0; i <= controls && !round; ++i) {
                ui::onUi([] { qtinput::keyAtTheKeyboard(Qt::Key_Tab); });
                ui::onUi([&] {
                    QWidget* f = QApplication::focusWidget();
                    ASSERT_NE(f, nullptr) << "Tab " << i;
                    const std::string name = f->objectName().toStdString();
                    ASSERT_TRUE(before.count(f)) << "Tab " << i << " stops on "
                                                 << f->metaObject()->className() << " \"" << name << "\"";
                    if (f == first) {
                        round = true;
                        return;
                    }
                    if (!first) first = f;
                    EXPECT_TRUE(seen.insert(f).second) << name << " twice in one round";
                    EXPECT_NE(f->grab().toImage(), before[f]) << name << " shows no focus mark";
                });
                if (::testing::Test::HasFatalFailure()) return;
            }
            EXPECT_TRUE(round) << "Tab does not come round";
        });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FocusMarks, ::testing::ValuesIn(kTemplates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
