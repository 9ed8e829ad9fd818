/*
 * Builds each dialog template and hands it to the window layer once per process, so that dialogs
 * can later be created from it; string lookups are answered here too, with an empty result for
 * every id.
 */
#include "res/Templates.h"

#include <mutex>

namespace res {

void registerAll() {
    static std::once_flag once;
    // Later calls return at once, and concurrent ones wait until the first has finished. If a
    // builder throws, the flag stays unset and the next call starts again from mainDialog.
    std::call_once(once, [] {
        for (const ui::DialogTemplate& t :
             {mainDialog(), blankPage(), lumo2Page(), strixelPage(), imuPage(), corrinPage(), brindlePage(),
              sxProtTest(), configRegisters(), sxSetConfig(), sxExtCal(), serialViewer(), sxDataLogging(),
              comments(), bootloaderTest()}) {
            ui::registerTemplate(t);
        }
        ui::registerTemplate(inertialResponse());
        ui::registerTemplate(joystick());
        ui::registerTemplate(extButtonBoard());
        ui::registerTemplate(micLife());
        ui::registerTemplate(latency());
        ui::registerTemplate(passThru());
        ui::registerTemplate(deviceSelection());
        ui::registerTemplate(imageViewer());
        ui::registerTemplate(imageNoiseTests());
        ui::registerTemplate(imagerRegisters());
        ui::registerTemplate(lumo2Focus());
    });
}

std::string loadString(int id) {
    // The about-box string (101) is empty: the system menu gets no About item.
    (void)id;
    return {};
}

}  // namespace res
