// The display's device pixels and the core's 96-dpi units: the core keeps every position and
// size in 96-dpi units, as the program sees them, while the display speaks device pixels.
#pragma once

#include <cstdint>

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

constexpr int64_t floorDivide64(int64_t value, int64_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// How many device pixels make one 96-dpi pixel: an exact fraction in 120ths, the unit in
// which Wayland compositors give fractional scales, so that 1.25, 1.5 and 1.75 are exact.
// A whole number converts to it, so that whole scales read as they always have.
class DeviceScale {
  public:
    static constexpr int unit = 120;
    static constexpr int smallest = unit;      // 1
    static constexpr int largest = 4 * unit;  // 4

    constexpr DeviceScale(int whole = 1) : units_(whole * unit) {}  // NOLINT: 2 reads as 2
    static constexpr DeviceScale fromUnits(int units) {
        DeviceScale scale;
        scale.units_ = units < smallest ? smallest : units > largest ? largest : units;
        return scale;
    }

    constexpr int units() const { return units_; }
    constexpr bool whole() const { return units_ % unit == 0; }
    double factor() const { return units_ / static_cast<double>(unit); }

    // The one rule that places every edge: the device edge of the 96-dpi edge `x` is
    // round(x × scale), halves rounded up. Neighbours share their edge, so they neither
    // overlap nor leave a gap, and at a whole scale it is x × scale.
    constexpr int64_t edge(int64_t x) const {
        return floorDivide64(x * units_ + unit / 2, unit);
    }
    // The 96-dpi pixel a device pixel lies in: the last one whose edge is at or before it.
    // Hit-testing and events go this way, so a click on the outermost drawn pixel of a
    // control lands in it.
    constexpr int64_t pixelAt(int64_t device) const {
        return floorDivide64(device * unit + unit / 2 - 1, units_);
    }
    // The first 96-dpi edge at or after a device edge.
    constexpr int64_t edgeFrom(int64_t device) const { return pixelAt(device - 1) + 1; }

    friend constexpr bool operator==(DeviceScale a, DeviceScale b) {
        return a.units_ == b.units_;
    }
    friend constexpr bool operator!=(DeviceScale a, DeviceScale b) { return !(a == b); }
    friend constexpr bool operator<(DeviceScale a, DeviceScale b) { return a.units_ < b.units_; }

  private:
    int units_;
};

constexpr int clampedInt(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

// A 96-dpi rectangle of a surface in its device pixels, each edge by the rule.
inline Rect toDevice(const Rect& logical, DeviceScale scale) {
    return {clampedInt(scale.edge(logical.left)), clampedInt(scale.edge(logical.top)),
            clampedInt(scale.edge(logical.right)), clampedInt(scale.edge(logical.bottom))};
}

// The smallest 96-dpi rectangle that covers a rectangle of device pixels.
inline Rect coveringLogical(const Rect& device, DeviceScale scale) {
    return {clampedInt(scale.pixelAt(device.left)), clampedInt(scale.pixelAt(device.top)),
            clampedInt(scale.edgeFrom(device.right)), clampedInt(scale.edgeFrom(device.bottom))};
}

// A surface's place on the screen in device pixels: its corner by the rule, its size by the
// rule on its own, so that its pixels are round(size × scale) wherever it is.
inline Rect placedOnDevice(const Rect& logical, DeviceScale scale) {
    const int left = clampedInt(scale.edge(logical.left));
    const int top = clampedInt(scale.edge(logical.top));
    return {left, top, clampedInt(left + scale.edge(logical.width())),
            clampedInt(top + scale.edge(logical.height()))};
}

// The other way: a surface's place from the display in 96-dpi units.
inline Rect placedLogical(const Rect& device, DeviceScale scale) {
    const int left = clampedInt(scale.pixelAt(device.left));
    const int top = clampedInt(scale.pixelAt(device.top));
    return {left, top, clampedInt(left + scale.edgeFrom(device.width())),
            clampedInt(top + scale.edgeFrom(device.height()))};
}

}  // namespace platform
