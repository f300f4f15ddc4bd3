// Pointer shapes: the system cursors LoadCursorA hands out, and SetCursor, which shows
// one on the surface under the pointer.
#include <windows.h>

#include <map>

#include "input.h"
#include "layer_state.h"
#include "window.h"

// The handles point at these, so they never collide with another kind of handle.
struct HCURSOR__ arrowObject {
    0
};
struct HCURSOR__ ibeamObject {
    0
};

namespace platform {

namespace {

PointerState& pointer() {
    return windowManagerState().pointer;
}

bool shapeOf(HCURSOR cursor, PointerShape& shape) {
    if (cursor == &arrowObject) {
        shape = PointerShape::Arrow;
        return true;
    }
    if (cursor == &ibeamObject) {
        shape = PointerShape::IBeam;
        return true;
    }
    return false;
}

void show() {
    PointerState& state = pointer();
    PointerShape shape;
    if (state.surface == 0 || !shapeOf(state.current, shape)) return;
    auto it = state.shown.find(state.surface);
    if (it != state.shown.end() && it->second == shape) return;
    state.shown[state.surface] = shape;
    backend().setPointerShape(state.surface, shape);
}

}  // namespace

// The shape stays the same when the pointer moves onto another surface, until a window
// there sets one, as the one pointer on Windows does.
void pointerOverSurface(SurfaceId surface) {
    if (pointer().surface == surface) return;
    pointer().surface = surface;
    show();
}

HCURSOR arrowCursor() {
    return &arrowObject;
}

}  // namespace platform

using namespace platform;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system cursors exist: the program carries no cursor resources.
    if (instance != nullptr) return nullptr;
    if (name == IDC_ARROW) return &arrowObject;
    if (name == IDC_IBEAM) return &ibeamObject;
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR previous = pointer().current;
    pointer().current = cursor;
    show();
    return previous;
}

HCURSOR WINAPI GetCursor(void) {
    return pointer().current;
}
