// Area-averaging scaler for icons. The scale is separable: rows are averaged into the new
// width first, then columns into the new height, on alpha-weighted (premultiplied) values.
#include "icon_set.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// How much of source pixel `index` lies under one target pixel, in source pixels.
struct Share {
    int index;
    float weight;
};

// For each of `to` target pixels along an axis of `from` pixels of the square, the image
// pixels it covers and by how much; the image lies at [offset, offset + length) of the
// square. Target pixel t spans [t·from/to, (t+1)·from/to).
std::vector<std::vector<Share>> sharesAlong(int from, int to, int offset, int length) {
    std::vector<std::vector<Share>> shares(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t) {
        const double start = t * step;
        const double end = (t + 1) * step;
        const int first = std::max(offset, static_cast<int>(std::floor(start)));
        const int last = std::min(offset + length, static_cast<int>(std::ceil(end))) - 1;
        for (int s = first; s <= last; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
            if (covered > 0)
                shares[static_cast<size_t>(t)].push_back({s - offset, static_cast<float>(covered)});
        }
    }
    return shares;
}

// Alpha, then red, green and blue times alpha.
using Premultiplied = std::array<float, 4>;

uint32_t toStraight(const Premultiplied& sum, float area) {
    // Rounded to the nearest; the values are never negative.
    const auto channel = [](float value) {
        return static_cast<uint32_t>(std::min(value, 255.0f) + 0.5f);
    };
    const uint32_t a = channel(sum[0] / area * 255.0f);
    if (a == 0) return 0;
    const float unweight = 1.0f / sum[0];
    return a << 24 | channel(sum[1] * unweight) << 16 | channel(sum[2] * unweight) << 8 |
           channel(sum[3] * unweight);
}

bool usable(const IconImage& source) {
    return source.width > 0 && source.height > 0 &&
           source.argb.size() == static_cast<size_t>(source.width) * source.height;
}

// The source, premultiplied once for all the sizes made from it.
std::vector<Premultiplied> premultiplied(const IconImage& source) {
    std::vector<Premultiplied> pixels(source.argb.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t argb = source.argb[i];
        const float alpha = static_cast<float>(argb >> 24) / 255.0f;
        pixels[i] = {alpha, static_cast<float>(argb >> 16 & 0xFF) * alpha,
                     static_cast<float>(argb >> 8 & 0xFF) * alpha,
                     static_cast<float>(argb & 0xFF) * alpha};
    }
    return pixels;
}

// The premultiplied sums over each pixel of a square of `side`, each covering `area`
// pixels of the source's square.
struct Coverage {
    int side = 0;
    float area = 0;
    std::vector<Premultiplied> sums;
};

Coverage coverSquare(const std::vector<Premultiplied>& pixels, int width, int height, int side) {
    // The square the image is centred on; the space around it stays transparent.
    const int square = std::max(width, height);
    const auto columns = sharesAlong(square, side, (square - width) / 2, width);
    const auto rows = sharesAlong(square, side, (square - height) / 2, height);

    // Rows of the source image averaged into `side` columns of the square.
    std::vector<Premultiplied> narrowed(static_cast<size_t>(height) * side);
    for (int y = 0; y < height; ++y) {
        const Premultiplied* row = &pixels[static_cast<size_t>(y) * width];
        for (int t = 0; t < side; ++t) {
            Premultiplied sum{};
            for (const Share& share : columns[static_cast<size_t>(t)])
                for (size_t c = 0; c < 4; ++c) sum[c] += row[share.index][c] * share.weight;
            narrowed[static_cast<size_t>(y) * side + t] = sum;
        }
    }

    Coverage cover;
    cover.side = side;
    const float step = static_cast<float>(square) / static_cast<float>(side);
    cover.area = step * step;
    cover.sums.assign(static_cast<size_t>(side) * side, Premultiplied{});
    for (int t = 0; t < side; ++t) {
        Premultiplied* sums = &cover.sums[static_cast<size_t>(t) * side];
        for (const Share& share : rows[static_cast<size_t>(t)]) {
            const Premultiplied* row = &narrowed[static_cast<size_t>(share.index) * side];
            for (int x = 0; x < side; ++x)
                for (size_t c = 0; c < 4; ++c) sums[x][c] += row[x][c] * share.weight;
        }
    }
    return cover;
}

// Half the side: each pixel covers exactly four of the larger one, so adding them gives
// what averaging the source at the smaller size gives, at a fraction of the cost.
Coverage halve(const Coverage& larger) {
    Coverage cover;
    cover.side = larger.side / 2;
    cover.area = larger.area * 4;
    cover.sums.resize(static_cast<size_t>(cover.side) * cover.side);
    for (int y = 0; y < cover.side; ++y) {
        const Premultiplied* top = &larger.sums[static_cast<size_t>(2 * y) * larger.side];
        const Premultiplied* bottom = top + larger.side;
        for (int x = 0; x < cover.side; ++x)
            for (size_t c = 0; c < 4; ++c)
                cover.sums[static_cast<size_t>(y) * cover.side + x][c] =
                    top[2 * x][c] + top[2 * x + 1][c] + bottom[2 * x][c] + bottom[2 * x + 1][c];
    }
    return cover;
}

IconImage toIcon(const Coverage& cover) {
    IconImage icon;
    icon.width = cover.side;
    icon.height = cover.side;
    icon.argb.resize(cover.sums.size());
    for (size_t i = 0; i < cover.sums.size(); ++i)
        icon.argb[i] = toStraight(cover.sums[i], cover.area);
    return icon;
}

}  // namespace

IconImage squareIcon(const IconImage& source, int side) {
    if (side <= 0 || !usable(source)) return {};
    return toIcon(coverSquare(premultiplied(source), source.width, source.height, side));
}

std::vector<IconImage> windowIconSet(const IconImage& source) {
    if (!usable(source)) return {};
    const std::vector<Premultiplied> pixels = premultiplied(source);
    // Largest first, so that a size with its double already made is halved from it.
    std::vector<Coverage> covers;
    for (auto side = std::rbegin(kWindowIconSides); side != std::rend(kWindowIconSides); ++side) {
        auto twice = std::find_if(covers.begin(), covers.end(),
                                  [&](const Coverage& c) { return c.side == 2 * *side; });
        covers.push_back(twice != covers.end()
                             ? halve(*twice)
                             : coverSquare(pixels, source.width, source.height, *side));
    }
    std::vector<IconImage> set;
    for (auto cover = covers.rbegin(); cover != covers.rend(); ++cover)
        set.push_back(toIcon(*cover));
    return set;
}

}  // namespace platform
