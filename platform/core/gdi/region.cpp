/*
 * Keeps a set of pixels as rectangles that do not overlap, by cutting a new rectangle against the
 * stored ones and storing only what is left. Adding and subtracting share one helper that splits a
 * rectangle around a cut, while intersecting and moving treat each stored rectangle on its own.
 * Neighbouring pieces are not merged, so cuts can lengthen the list.
 */
#include "region.h"

namespace platform {

namespace {

// Appends the parts of `from` that lie outside `cut`: at most four rectangles.
void appendDifference(const Rect& from, const Rect& cut, std::vector<Rect>& out) {
    Rect overlap = from.intersect(cut);
    if (overlap.empty()) {
        out.push_back(from);
        return;
    }
    // Strips above and below take the full width, those at the sides only the overlap's height, so
    // no two share a pixel. Cutting {4, 4, 6, 6} from {0, 0, 10, 10} gives {0, 0, 10, 4}, {0, 6,
    // 10, 10}, {0, 4, 4, 6} and {6, 4, 10, 6}.
    if (from.top < overlap.top) out.push_back({from.left, from.top, from.right, overlap.top});
    if (overlap.bottom < from.bottom)
        out.push_back({from.left, overlap.bottom, from.right, from.bottom});
    if (from.left < overlap.left)
        out.push_back({from.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < from.right)
        out.push_back({overlap.right, overlap.top, from.right, overlap.bottom});
}

}  // namespace

void Region::add(const Rect& rect) {
    if (rect.empty()) return;
    std::vector<Rect> pieces{rect};
    for (const Rect& existing : rects_) {
        std::vector<Rect> rest;
        for (const Rect& piece : pieces) appendDifference(piece, existing, rest);
        pieces.swap(rest);
        // Stored rectangles already cover all of the new one, so the list stays unchanged.
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::add(const Region& other) {
    for (const Rect& r : other.rects_) add(r);
}

void Region::subtract(const Rect& rect) {
    if (rect.empty()) return;
    std::vector<Rect> rest;
    for (const Rect& existing : rects_) appendDifference(existing, rect, rest);
    rects_.swap(rest);
}

void Region::intersect(const Rect& rect) {
    std::vector<Rect> kept;
    for (const Rect& existing : rects_) {
        Rect r = existing.intersect(rect);
        if (!r.empty()) kept.push_back(r);
    }
    rects_.swap(kept);
}

void Region::offset(int dx, int dy) {
    for (Rect& r : rects_) r = r.offset(dx, dy);
}

bool Region::contains(int x, int y) const {
    for (const Rect& r : rects_)
        if (r.contains(x, y)) return true;
    return false;
}

Rect Region::bounds() const {
    if (rects_.empty()) return {};
    Rect b = rects_.front();
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

}  // namespace platform
