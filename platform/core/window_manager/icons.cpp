// Icon handles: LoadImageA from .ico files, and the surface icons the display shows.
#include "icons.h"

#include "ico.h"
#include "layer_state.h"
#include "window.h"

namespace platform {

namespace {

IconTable& table() {
    return windowManagerState().icons;
}

}  // namespace

void setSurfaceIcon(Window* window, HICON icon) {
    auto& icons = table().icons;
    auto it = icons.find(reinterpret_cast<uintptr_t>(icon));
    // A handle that is not in the table, such as one already destroyed, hands the backend a null
    // icon.
    backend().setIcon(window->surface, it != icons.end() ? &it->second : nullptr);
}

}  // namespace platform

using namespace platform;

HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
    // Only icons read from a file are supported, and the requested size is ignored.
    if (type != IMAGE_ICON || !(flags & LR_LOADFROMFILE) || name == nullptr) return nullptr;
    IconImage image;
    if (!loadIconFile(name, image)) return nullptr;
    IconTable& icons = table();
    // The counter only moves forward, so the handle of a destroyed icon does not come to name a
    // later one.
    icons.nextHandle += 4;
    icons.icons[icons.nextHandle] = std::move(image);
    return reinterpret_cast<HANDLE>(icons.nextHandle);
}

// Returns FALSE for a handle that is not in the table, so a second call for the same icon fails
// harmlessly.
BOOL WINAPI DestroyIcon(HICON icon) {
    return table().icons.erase(reinterpret_cast<uintptr_t>(icon)) != 0;
}
