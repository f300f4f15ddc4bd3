// X11 pointer: buttons and motion, and the grab that an open menu holds.
#include "x11_display.h"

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

// An open menu holds the mouse, as a captured window does on Windows: clicks outside the
// program then reach the menu, which closes, instead of leaving it open above other
// programs. Clicks on our own windows still go to them.
void X11Backend::grabPointer(Surface& surface) {
    XGrabPointer(display_, surface.window, True,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    pointerGrab_ = surface.window;
}

void X11Backend::releasePointer(const Surface& surface) {
    if (pointerGrab_ != surface.window) return;
    XUngrabPointer(display_, CurrentTime);
    pointerGrab_ = 0;
}

}  // namespace platform
