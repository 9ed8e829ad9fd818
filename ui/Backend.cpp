#include "ui/Backend.h"

#include <cstdio>
#include <cstdlib>

namespace ui {

void Backend::exitProcess(int status) {
    // Other threads may still run: flush the C streams and leave without static destructors.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace ui
