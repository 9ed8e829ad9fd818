/*
 * Strips the mnemonic marks from a control's text: "&Save && Exit" becomes "Save & Exit", and a
 * single '&' at the end disappears.
 */
#include "ui/Mnemonics.h"

namespace ui {

std::string withoutMnemonics(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace ui
