// The registry of window classes.
#include <strings.h>

#include <memory>
#include <vector>

#include "classes.h"
#include "layer.h"
#include "layer_state.h"
#include "window.h"

namespace platform {

namespace {

// Returns a reference to the shared state, so additions and removals are seen by all callers.
// Entries are held by pointer, so a WindowClass keeps its address when the vector grows.
std::vector<std::unique_ptr<WindowClass>>& registry() {
    return windowManagerState().classes.classes;
}

}  // namespace

// Names match without regard to case. The returned pointer is still owned by the registry and
// lasts until the class is unregistered.
WindowClass* findClass(const char* name) {
    if (name == nullptr) return nullptr;
    for (auto& windowClass : registry())
        if (strcasecmp(windowClass->name.c_str(), name) == 0) return windowClass.get();
    return nullptr;
}

void registerSystemClasses(void (*registerAll)()) {
    // RegisterClassA copies this flag into each entry it makes, so the flag must stay up for the
    // whole callback.
    windowManagerState().classes.registeringSystemClasses = true;
    registerAll();
    windowManagerState().classes.registeringSystemClasses = false;
}

}  // namespace platform

using namespace platform;

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    ensureStarted();
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || windowClass->cbWndExtra < 0)
        return 0;
    // A name differing only in case counts as a duplicate and fails with 0.
    if (findClass(windowClass->lpszClassName) != nullptr) return 0;
    auto entry = std::make_unique<WindowClass>();
    entry->name = windowClass->lpszClassName;
    entry->procedure = windowClass->lpfnWndProc;
    entry->instance = windowClass->hInstance;
    entry->style = windowClass->style;
    entry->extraBytes = windowClass->cbWndExtra;
    entry->icon = windowClass->hIcon;
    entry->cursor = windowClass->hCursor;
    entry->background = windowClass->hbrBackground;
    entry->system = windowManagerState().classes.registeringSystemClasses;
    registry().push_back(std::move(entry));
    // Taken after the insertion, so the first class gets 0xC001.
    return static_cast<ATOM>(0xC000 + registry().size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& classes = registry();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (strcasecmp((*it)->name.c_str(), className) != 0 || (*it)->system) continue;
        // Windows point at their class entry, and erasing frees it, so one remaining window blocks
        // the removal.
        for (Window* window : allWindows())
            if (window->windowClass == it->get()) return FALSE;
        classes.erase(it);
        return TRUE;
    }
    return FALSE;
}
