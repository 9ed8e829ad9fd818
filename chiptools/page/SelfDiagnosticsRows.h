#pragma once
// The result rows of the built-in test: registers 36-43, each passing when 0, followed by its
// eight bits, most significant first.
#include <array>
#include <string>

#include "chiptools/common/ChipGlobals.h"

std::array<std::string, VSDP_ERROR_FLAG_COUNT> SelfDiagnosticsRows(const SxRegisterImage& view);
