// X11 pointer: buttons, motion and leaving, the pointer's shape from the cursor theme,
// and the grab that an open menu holds.
// The shared header first: it hides Xlib's FocusIn and FocusOut from the event names.
#include "x11_display.h"
#include "x11_libraries.h"

#include <algorithm>

#include <X11/cursorfont.h>

namespace platform {

void X11Backend::handleButton(Surface& surface, const XButtonEvent& button) {
    lastTime_ = button.time;
    // Buttons 4 and up are the wheel, which the program does not use.
    if (button.button < 1 || button.button > 3) return;
    Event event;
    event.type = button.type == ButtonPress ? Event::Type::ButtonDown : Event::Type::ButtonUp;
    event.surface = surface.id;
    event.button = static_cast<int>(button.button);
    event.x = button.x;
    event.y = button.y;
    event.modifiers = modifiersOf(button.state);
    push(event);
}

void X11Backend::handleMotion(Surface& surface, XEvent& motion) {
    // Only the latest of a run of motions matters.
    XEvent next;
    while (XEventsQueued(display_, QueuedAlready) > 0) {
        XPeekEvent(display_, &next);
        if (next.type != MotionNotify || next.xmotion.window != motion.xmotion.window) break;
        XNextEvent(display_, &motion);
    }
    lastTime_ = motion.xmotion.time;
    Event event;
    event.type = Event::Type::Motion;
    event.surface = surface.id;
    event.x = motion.xmotion.x;
    event.y = motion.xmotion.y;
    event.modifiers = modifiersOf(motion.xmotion.state);
    push(event);
}

void X11Backend::handleLeave(Surface& surface, const XCrossingEvent& crossing) {
    // A grab starting or ending moves no pointer, and a window inside ours is still ours.
    if (crossing.mode != NotifyNormal || crossing.detail == NotifyInferior) return;
    lastTime_ = crossing.time;
    Event event;
    event.type = Event::Type::PointerLeft;
    event.surface = surface.id;
    push(event);
}

// The user's cursor theme names the shapes as the freedesktop cursor themes do; without
// a theme the X server's own cursor font has the same two.
Cursor X11Backend::cursorFor(PointerShape shape) {
    const bool ibeam = shape == PointerShape::IBeam;
    Cursor& cursor = cursors_[ibeam ? 1 : 0];
    const x11libraries::CursorTheme* theme = cursor == None ? x11libraries::cursorTheme() : nullptr;
    if (theme) cursor = theme->loadCursor(display_, ibeam ? "xterm" : "left_ptr");
    if (cursor == None) cursor = XCreateFontCursor(display_, ibeam ? XC_xterm : XC_left_ptr);
    return cursor;
}

void X11Backend::setPointerShape(SurfaceId id, PointerShape shape) {
    Surface* surface = find(id);
    if (!surface) return;
    XDefineCursor(display_, surface->window, cursorFor(shape));
    XFlush(display_);
}

void X11Backend::freeCursors() {
    for (Cursor& cursor : cursors_)
        if (cursor != None) {
            XFreeCursor(display_, cursor);
            cursor = None;
        }
}

// An open menu holds the mouse, as a captured window does on Windows: clicks outside the
// program then reach the menu, which closes, instead of leaving it open above other
// programs. Clicks on our own windows still go to them. While another client holds the
// pointer (a drag, a screenshot tool) the grab is tried again, a while; a menu that still
// cannot have it then closes, as at a click elsewhere.
void X11Backend::grabPointer(Surface& surface) {
    pointerGrab_ = surface.window;
    grabHeld_ = false;
    grabGivenUp_ = Clock::now() + grabPatience;
    retryPointerGrab();
}

void X11Backend::retryPointerGrab() {
    if (pointerGrab_ == 0 || grabHeld_) return;
    grabHeld_ = XGrabPointer(display_, pointerGrab_, True,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (grabHeld_) return;
    const auto now = Clock::now();
    if (now < grabGivenUp_) {
        nextGrabTry_ = now + grabRetryInterval;
        return;
    }
    Surface* menu = findByWindow(pointerGrab_);
    pointerGrab_ = 0;
    if (menu == nullptr) return;
    int left = menu->content.left;
    int top = menu->content.top;
    for (const auto& entry : surfaces_) {
        left = std::min(left, entry.second.content.left);
        top = std::min(top, entry.second.content.top);
    }
    for (Event& event : clickAwayFromSurfaces(menu->id, menu->content, left, top))
        push(std::move(event));
}

void X11Backend::releasePointer(const Surface& surface) {
    if (pointerGrab_ != surface.window) return;
    if (grabHeld_) XUngrabPointer(display_, CurrentTime);
    pointerGrab_ = 0;
    grabHeld_ = false;
}

}  // namespace platform
