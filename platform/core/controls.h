// The system window classes the layer provides, registered once when the layer starts.
#pragma once

namespace platform {

void registerEditClass();
void registerButtonClass();
// The layer's own windows: open menus, and message boxes with their text.
void registerPopupMenuClass();
void registerMessageBoxClasses();

}  // namespace platform
