#include "ui/draw/Font.h"

#include <strings.h>

namespace ui {

std::string screenFace(const std::string& face) {
    // The faces the templates and dialogs name.
    static const char* const kSans[] = {"Arial", "MS Shell Dlg"};
    for (const char* named : kSans)
        if (strcasecmp(face.c_str(), named) == 0) return "Liberation Sans";
    return face;
}

}  // namespace ui
