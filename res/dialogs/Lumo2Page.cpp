// Dialog 148: the camera page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate lumo2Page() {
    return childPage(IDD_LUMO2, 146, 319);
}

}  // namespace res
