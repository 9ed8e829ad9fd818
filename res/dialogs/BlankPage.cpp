// Dialog 149: the utilities page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate blankPage() {
    return childPage(IDD_BLANK, 148, 319);
}

}  // namespace res
