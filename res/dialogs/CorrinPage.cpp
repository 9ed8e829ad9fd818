// Dialog 167: the Corrin tracker page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate corrinPage() {
    return childPage(IDD_CORRIN, 148, 319);
}

}  // namespace res
