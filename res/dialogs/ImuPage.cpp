// Dialog 169: the IMU page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate imuPage() {
    return childPage(IDD_IMU, 148, 319);
}

}  // namespace res
