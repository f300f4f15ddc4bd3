// Area-averaging scaler for icons. The scale is separable: rows are averaged into the new
// width first, then columns into the new height, on alpha-weighted (premultiplied) values.
#include "icon_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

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

// One row of the source, premultiplied.
void premultiplyRow(const IconImage& source, int y, std::vector<Premultiplied>& row) {
    const uint32_t* argb = &source.argb[static_cast<size_t>(y) * source.width];
    for (size_t x = 0; x < row.size(); ++x) {
        const float alpha = static_cast<float>(argb[x] >> 24) / 255.0f;
        row[x] = {alpha, static_cast<float>(argb[x] >> 16 & 0xFF) * alpha,
                  static_cast<float>(argb[x] >> 8 & 0xFF) * alpha,
                  static_cast<float>(argb[x] & 0xFF) * alpha};
    }
}

// Row by row: each source row is premultiplied, averaged into `side` columns and added
// to the rows of the square it lies under, in the order of the source rows; a row of the
// square becomes pixels as soon as its last source row is in. So no picture-sized buffer
// is ever held: the icon is made while the program starts.
IconImage coverSquare(const IconImage& source, int side) {
    const int width = source.width;
    const int height = source.height;
    // The square the image is centred on; the space around it stays transparent.
    const int square = std::max(width, height);
    const auto columns = sharesAlong(square, side, (square - width) / 2, width);
    const auto rows = sharesAlong(square, side, (square - height) / 2, height);
    // For each source row, the rows of the square it is under, with its share of each;
    // for each row of the square, the last source row under it.
    std::vector<std::vector<Share>> under(static_cast<size_t>(height));
    std::vector<int> lastUnder(static_cast<size_t>(side), -1);
    for (int t = 0; t < side; ++t)
        for (const Share& share : rows[static_cast<size_t>(t)]) {
            under[static_cast<size_t>(share.index)].push_back({t, share.weight});
            lastUnder[static_cast<size_t>(t)] =
                std::max(lastUnder[static_cast<size_t>(t)], share.index);
        }

    IconImage icon;
    icon.width = side;
    icon.height = side;
    icon.argb.assign(static_cast<size_t>(side) * side, 0);
    const float step = static_cast<float>(square) / static_cast<float>(side);
    const float area = step * step;
    std::map<int, std::vector<Premultiplied>> open;
    std::vector<Premultiplied> row(static_cast<size_t>(width));
    std::vector<Premultiplied> narrowed(static_cast<size_t>(side));
    for (int y = 0; y < height; ++y) {
        premultiplyRow(source, y, row);
        for (int t = 0; t < side; ++t) {
            Premultiplied sum{};
            for (const Share& share : columns[static_cast<size_t>(t)])
                for (size_t c = 0; c < 4; ++c) sum[c] += row[share.index][c] * share.weight;
            narrowed[static_cast<size_t>(t)] = sum;
        }
        for (const Share& target : under[static_cast<size_t>(y)]) {
            std::vector<Premultiplied>& sums = open[target.index];
            if (sums.empty()) sums.assign(static_cast<size_t>(side), Premultiplied{});
            for (int x = 0; x < side; ++x)
                for (size_t c = 0; c < 4; ++c) sums[x][c] += narrowed[x][c] * target.weight;
            if (lastUnder[static_cast<size_t>(target.index)] != y) continue;
            uint32_t* pixels = &icon.argb[static_cast<size_t>(target.index) * side];
            for (int x = 0; x < side; ++x) pixels[x] = toStraight(sums[x], area);
            open.erase(target.index);
        }
    }
    return icon;
}

}  // namespace

IconImage squareIcon(const IconImage& source, int side) {
    if (side <= 0 || !usable(source)) return {};
    return coverSquare(source, side);
}

std::vector<IconImage> windowIconSet(const IconImage& source) {
    if (!usable(source)) return {};
    std::vector<IconImage> set;
    for (int side : kWindowIconSides) set.push_back(coverSquare(source, side));
    return set;
}

}  // namespace platform
