// Opening menus from the bar and choosing their items.
#include "menu.h"

namespace platform {

void trackMenuBarClick(Window*, int, int) {}
void trackMenuBarKeyboard(Window*) {}

}  // namespace platform
