// Converting between the core's 96-dpi units and the display's device pixels.
#include "scale.h"

#include "layer_state.h"

namespace platform {

DeviceScale deviceScale() {
    int& units = windowManagerState().drawnScaleUnits;
    if (units == 0) units = backend().deviceScale().units();
    return DeviceScale::fromUnits(units);
}

void takeDeviceScale(DeviceScale scale) {
    windowManagerState().drawnScaleUnits = scale.units();
}

Rect toDevice(const Rect& logical) {
    return toDevice(logical, deviceScale());
}

Rect placedOnDevice(const Rect& logical) {
    return placedOnDevice(logical, deviceScale());
}

// The 96-dpi pixels whose device pixels lie wholly on the screen.
Rect logicalScreen() {
    DeviceScale scale = deviceScale();
    Rect screen = backend().screen();
    return {clampedInt(scale.edgeFrom(screen.left)), clampedInt(scale.edgeFrom(screen.top)),
            clampedInt(scale.pixelAt(screen.right)), clampedInt(scale.pixelAt(screen.bottom))};
}

Event toLogical(const Event& event, DeviceScale scale) {
    if (scale == 1) return event;
    Event logical = event;
    logical.x = clampedInt(scale.pixelAt(event.x));
    logical.y = clampedInt(scale.pixelAt(event.y));
    logical.area = coveringLogical(event.area, scale);
    logical.content = placedLogical(event.content, scale);
    return logical;
}

}  // namespace platform
