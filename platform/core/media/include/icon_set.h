// Square icons at the sizes window managers, panels and icon themes ask for.
#pragma once

#include <vector>

#include "geometry.h"

namespace platform {

// The sizes a window carries its icon at: what taskbars, pagers and Alt+Tab lists show.
inline constexpr int kWindowIconSides[] = {16, 24, 32, 48, 64, 128};

// The image centred on a transparent square as wide as its longer side, then scaled to
// `side` × `side` by area averaging: each new pixel is the coverage-weighted mean of the
// source pixels under it, with colours weighted by their alpha so that transparent
// pixels do not darken the edges. Returns an empty image for an empty source or side.
IconImage squareIcon(const IconImage& source, int side);

// squareIcon at each of kWindowIconSides, smallest first; empty for an empty source.
std::vector<IconImage> windowIconSet(const IconImage& source);

}  // namespace platform
