#pragma once
// Control texts mark their keyboard mnemonic with '&'.
#include <string>

namespace ui {

// The text a control draws: '&' marks the next character as the mnemonic and "&&" is one '&'.
std::string withoutMnemonics(const std::string& text);

}  // namespace ui
