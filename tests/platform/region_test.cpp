/*
 * Checks the set arithmetic of platform::Region by adding and subtracting rectangles and comparing
 * the area and bounds that remain. The area is a plain sum over the region's rectangles, so it
 * would count an overlap twice; the first test also intersects every pair to show there is none.
 */
#include <gtest/gtest.h>

#include "region.h"

namespace {

using platform::Rect;
using platform::Region;

int area(const Region& region) {
    int total = 0;
    for (const Rect& r : region.rects()) total += r.width() * r.height();
    return total;
}

TEST(Region, KeepsDisjointRectanglesThroughUnionAndDifference) {
    struct Case {
        std::vector<Rect> added;
        std::vector<Rect> subtracted;
        int area;
        Rect bounds;
    };
    // The first case: two squares of 100 share 5 x 5, so the union is 175.
    const Case cases[] = {
        {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {}, 175, {0, 0, 15, 15}},
        {{{0, 0, 10, 10}, {0, 0, 10, 10}}, {}, 100, {0, 0, 10, 10}},
        {{{0, 0, 10, 10}}, {{2, 2, 8, 8}}, 64, {0, 0, 10, 10}},
        {{{0, 0, 10, 10}}, {{-5, -5, 20, 20}}, 0, {}},
        {{{0, 0, 20, 10}}, {{0, 0, 10, 10}}, 100, {10, 0, 20, 10}},
        {{{0, 0, 0, 10}, {3, 3, 3, 3}}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        Region region;
        for (const Rect& r : c.added) region.add(r);
        for (const Rect& r : c.subtracted) region.subtract(r);
        EXPECT_EQ(area(region), c.area);
        EXPECT_EQ(region.bounds(), c.bounds);
        for (size_t i = 0; i < region.rects().size(); ++i)
            for (size_t j = i + 1; j < region.rects().size(); ++j)
                EXPECT_TRUE(region.rects()[i].intersect(region.rects()[j]).empty());
    }
}

TEST(Region, TheStripsAWindowGainsWhenItGrows) {
    Region exposed(Rect{0, 0, 374, 246});
    exposed.subtract(Rect{0, 0, 334, 216});
    EXPECT_EQ(area(exposed), 374 * 246 - 334 * 216);
    // Right and bottom edges are exclusive: 333, 215 is the last point removed.
    EXPECT_FALSE(exposed.contains(333, 215));
    EXPECT_TRUE(exposed.contains(334, 0));
    EXPECT_TRUE(exposed.contains(0, 216));
}

}  // namespace
