// Converting between the core's 96-dpi units and the display's device pixels.
#include "scale.h"

namespace platform {

int deviceScale() {
    // A display that reports 0 or less counts as 1, since this value is used as a divisor.
    return std::max(1, backend().deviceScale());
}

Rect toDevice(const Rect& logical) {
    return toDevice(logical, deviceScale());
}

Rect logicalScreen() {
    int scale = deviceScale();
    Rect screen = backend().screen();
    // Rounding inward keeps the screen to whole units: at scale 2, a right edge of 1921 gives 960.
    return {ceilDivide(screen.left, scale), ceilDivide(screen.top, scale),
            floorDivide(screen.right, scale), floorDivide(screen.bottom, scale)};
}

Event toLogical(const Event& event, int scale) {
    if (scale == 1) return event;
    Event logical = event;
    // Positions round down, while the areas below grow outward to cover every pixel touched.
    logical.x = floorDivide(event.x, scale);
    logical.y = floorDivide(event.y, scale);
    logical.area = coveringLogical(event.area, scale);
    logical.content = coveringLogical(event.content, scale);
    return logical;
}

}  // namespace platform
