#pragma once
// The utilities page lives with its dialogs in stations/utilities/.
#include "stations/utilities/TAB_BLANK.h"
