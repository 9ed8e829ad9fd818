#pragma once
// Every concern header of the device core at once, for tests, benchmarks and fuzz targets that
// reach into the core. The core's own files include the headers of the concerns they use.

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
