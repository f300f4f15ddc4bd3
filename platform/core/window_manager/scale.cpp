// Converting between the core's 96-dpi units and the display's device pixels.
#include "scale.h"

namespace platform {

namespace {

// Division that rounds towards minus infinity, so that a point left of or above a surface
// stays outside it.
int floorDivide(int value, int scale) {
    return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

int ceilDivide(int value, int scale) {
    return -floorDivide(-value, scale);
}

}  // namespace

int deviceScale() {
    return std::max(1, backend().deviceScale());
}

Rect toDevice(const Rect& logical, int scale) {
    return {logical.left * scale, logical.top * scale, logical.right * scale,
            logical.bottom * scale};
}

Rect toDevice(const Rect& logical) {
    return toDevice(logical, deviceScale());
}

Rect coveringLogical(const Rect& device, int scale) {
    return {floorDivide(device.left, scale), floorDivide(device.top, scale),
            ceilDivide(device.right, scale), ceilDivide(device.bottom, scale)};
}

Rect logicalScreen() {
    int scale = deviceScale();
    Rect screen = backend().screen();
    return {ceilDivide(screen.left, scale), ceilDivide(screen.top, scale),
            floorDivide(screen.right, scale), floorDivide(screen.bottom, scale)};
}

Event toLogical(const Event& event, int scale) {
    if (scale == 1) return event;
    Event logical = event;
    logical.x = floorDivide(event.x, scale);
    logical.y = floorDivide(event.y, scale);
    logical.area = coveringLogical(event.area, scale);
    logical.content = coveringLogical(event.content, scale);
    return logical;
}

}  // namespace platform
