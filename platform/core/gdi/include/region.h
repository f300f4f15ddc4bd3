// A set of pixels kept as non-overlapping rectangles: update regions and clip regions.
#pragma once

#include <vector>

#include "geometry.h"

namespace platform {

class Region {
  public:
    Region() = default;
    explicit Region(const Rect& rect) { add(rect); }

    void add(const Rect& rect);
    void add(const Region& other);
    void subtract(const Rect& rect);
    void intersect(const Rect& rect);
    void clear() { rects_.clear(); }
    void offset(int dx, int dy);

    bool empty() const { return rects_.empty(); }
    bool contains(int x, int y) const;
    Rect bounds() const;
    const std::vector<Rect>& rects() const { return rects_; }

  private:
    std::vector<Rect> rects_;
};

}  // namespace platform
