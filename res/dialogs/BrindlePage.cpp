// Dialog 185: the Brindle tracker page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate brindlePage() {
    return childPage(IDD_BRINDLE, 148, 319);
}

}  // namespace res
