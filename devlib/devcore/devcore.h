#pragma once

// The device core: everything the library knows about the devices on the serial ports. Its
// concerns live in files of their own below devlib/devcore/; this header is their contract.

#include "devlib/devcore/frames.h"
#include "devlib/devcore/guardcodes.h"
