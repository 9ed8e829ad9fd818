#pragma once
// The device core's own header, for the files of devlib/devcore/ alone: what they share behind
// the contract of devcore.h (the record pools, the class lists, the port records and the
// transport's state). Nothing outside the device core includes it.
#include "devlib/devcore/devcore.h"
