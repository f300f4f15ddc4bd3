// The skeleton the layer's modal loops share: an open menu's and a message box's.
#pragma once

#include <windows.h>

namespace platform {

// Takes messages while `running()` holds. What `takeInput` keeps for itself is not
// dispatched; the rest is, translated first when `translate` says so. The quit message is
// put back for the program's own loop, which it belongs to.
template <typename Running, typename TakeInput>
void runModalLoop(Running running, TakeInput takeInput, bool translate) {
    while (running()) {
        MSG message;
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (takeInput(message)) continue;
        if (translate) TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace platform
