// Inside the module, the core's functions that the accessible tree calls go through the
// table the core handed over when it loaded the module; the tree's code is the same that
// the tests link straight to the core.
#include "core_functions.h"

#include "accessibility_core.h"
#include "controls.h"
#include "focus.h"
#include "font.h"
#include "menu.h"
#include "scale.h"
#include "window.h"

namespace platform {

// Set once, before the module's first call into the core.
const a11y::CoreFunctions* core = nullptr;

namespace a11y {

// Keeps the pointer and does not copy the table, so the table must live as long as the module
// makes calls. The functions below use it without a null check; one called before this would
// crash.
void useCoreFunctions(const CoreFunctions* functions) {
    core = functions;
}

void setHooks(const Hooks* hooks) {
    core->setHooks(hooks);
}

}  // namespace a11y

// From here on, each definition has the signature the core's header declares, so the tree's code
// links to it unchanged. A function the tree starts to call needs an entry in the table and a
// forwarder here.
Window* findWindow(HWND handle) {
    return core->findWindow(handle);
}
std::vector<Window*> allWindows() {
    return core->allWindows();
}
Window* topLevelOf(Window* window) {
    return core->topLevelOf(window);
}
bool isShowing(const Window* window) {
    return core->isShowing(window);
}
bool acceptsInput(const Window* window) {
    return core->acceptsInput(window);
}
Rect contentRect(const Window* window) {
    return core->contentRect(window);
}
Window* focusWindow() {
    return core->focusWindow();
}
Window* activeWindow() {
    return core->activeWindow();
}
Menu* findMenu(HMENU handle) {
    return core->findMenu(handle);
}
Rect menuBarItemRect(Window* window, int index) {
    return core->menuBarItemRect(window, index);
}
Rect popupItemRect(const Menu* menu, int clientWidth, int index) {
    return core->popupItemRect(menu, clientWidth, index);
}
HMENU menuOfPopup(HWND popup) {
    return core->menuOfPopup(popup);
}
int hotItemOfPopup(HWND popup) {
    return core->hotItemOfPopup(popup);
}
std::string itemLabel(const std::string& text) {
    return core->itemLabel(text);
}
bool isPopupMenuWindow(HWND window) {
    return core->isPopupMenuWindow(window);
}
bool chooseOpenMenuItem(HWND popup, int item) {
    return core->chooseOpenMenuItem(popup, item);
}
// The view is the caller's own object, passed on by reference for the core to fill; the result is
// the core's answer unchanged.
bool editView(HWND window, EditView& view) {
    return core->editView(window, view);
}
Rect editCharacterBox(HWND window, size_t offset) {
    return core->editCharacterBox(window, offset);
}
size_t editPositionAt(HWND window, int x) {
    return core->editPositionAt(window, x);
}
// A reference, not a copy: the caller works on the object the table's function hands out. The same
// holds for backend below.
Font& Font::defaultFont() {
    return core->defaultFont();
}
Backend& backend() {
    return core->backend();
}
Rect toDevice(const Rect& logical) {
    return core->toDevice(logical);
}
int deviceScale() {
    return core->deviceScale();
}

}  // namespace platform

using platform::core;

// The Win32 functions are declared outside any namespace, so their forwarders are too, and the
// using-declaration above makes the table's pointer visible to them. WINAPI and the parameter
// types must match the header for the tree's calls to link here.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return core->sendMessage(window, message, wParam, lParam);
}
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return core->postMessage(window, message, wParam, lParam);
}
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    return core->getWindowRect(window, rect);
}
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    return core->clientToScreen(window, point);
}
HWND WINAPI SetFocus(HWND window) {
    return core->setFocus(window);
}
HWND WINAPI GetFocus(void) {
    return core->getFocus();
}
HWND WINAPI GetCapture(void) {
    return core->getCapture();
}
int WINAPI GetWindowTextLengthA(HWND window) {
    return core->getWindowTextLength(window);
}
BOOL WINAPI IsWindow(HWND window) {
    return core->isWindow(window);
}
