// The display's device pixels and the core's 96-dpi units: the core keeps every position and
// size in 96-dpi units, as the program sees them, while the display speaks device pixels.
#pragma once

#include "geometry.h"

namespace platform {

// Division that rounds towards minus infinity, so that a point left of or above a surface
// stays outside it.
inline int floorDivide(int value, int scale) {
    return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

inline int ceilDivide(int value, int scale) {
    return -floorDivide(-value, scale);
}

// A 96-dpi rectangle in device pixels.
inline Rect toDevice(const Rect& logical, int scale) {
    return {logical.left * scale, logical.top * scale, logical.right * scale,
            logical.bottom * scale};
}

// The smallest 96-dpi rectangle that covers a rectangle of device pixels.
inline Rect coveringLogical(const Rect& device, int scale) {
    return {floorDivide(device.left, scale), floorDivide(device.top, scale),
            ceilDivide(device.right, scale), ceilDivide(device.bottom, scale)};
}

}  // namespace platform
