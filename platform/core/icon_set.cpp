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
    double weight;
};

// For each of `to` target pixels along an axis of `from` source pixels, the source
// pixels it covers and by how much. Target pixel t spans [t·from/to, (t+1)·from/to).
std::vector<std::vector<Share>> sharesAlong(int from, int to) {
    std::vector<std::vector<Share>> shares(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t) {
        const double start = t * step;
        const double end = (t + 1) * step;
        const int first = static_cast<int>(std::floor(start));
        const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = first; s <= last; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
            if (covered > 0) shares[static_cast<size_t>(t)].push_back({s, covered});
        }
    }
    return shares;
}

using Premultiplied = std::array<double, 4>;  // alpha, then red, green, blue times alpha

Premultiplied premultiply(uint32_t argb) {
    const double alpha = (argb >> 24) / 255.0;
    return {alpha, (argb >> 16 & 0xFF) * alpha, (argb >> 8 & 0xFF) * alpha, (argb & 0xFF) * alpha};
}

uint32_t toStraight(const Premultiplied& sum, double area) {
    const double alpha = sum[0] / area;
    const auto channel = [](double value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    };
    const uint32_t a = channel(alpha * 255.0);
    if (a == 0) return 0;
    return a << 24 | channel(sum[1] / sum[0]) << 16 | channel(sum[2] / sum[0]) << 8 |
           channel(sum[3] / sum[0]);
}

}  // namespace

IconImage squareIcon(const IconImage& source, int side) {
    if (side <= 0 || source.width <= 0 || source.height <= 0 ||
        source.argb.size() != static_cast<size_t>(source.width) * source.height)
        return {};
    // The square the image is centred on; the space around it stays transparent.
    const int square = std::max(source.width, source.height);
    const int left = (square - source.width) / 2;
    const int top = (square - source.height) / 2;
    const auto shares = sharesAlong(square, side);

    // Rows of the source image averaged into `side` columns of the square.
    std::vector<Premultiplied> narrowed(static_cast<size_t>(source.height) * side);
    for (int y = 0; y < source.height; ++y) {
        const uint32_t* row = &source.argb[static_cast<size_t>(y) * source.width];
        for (int t = 0; t < side; ++t) {
            Premultiplied sum{};
            for (const Share& share : shares[static_cast<size_t>(t)]) {
                const int x = share.index - left;
                if (x < 0 || x >= source.width) continue;
                const Premultiplied p = premultiply(row[x]);
                for (size_t c = 0; c < 4; ++c) sum[c] += p[c] * share.weight;
            }
            narrowed[static_cast<size_t>(y) * side + t] = sum;
        }
    }

    IconImage result;
    result.width = side;
    result.height = side;
    result.argb.assign(static_cast<size_t>(side) * side, 0);
    const double step = static_cast<double>(square) / side;
    const double area = step * step;
    for (int t = 0; t < side; ++t) {
        for (int x = 0; x < side; ++x) {
            Premultiplied sum{};
            for (const Share& share : shares[static_cast<size_t>(t)]) {
                const int y = share.index - top;
                if (y < 0 || y >= source.height) continue;
                const Premultiplied& p = narrowed[static_cast<size_t>(y) * side + x];
                for (size_t c = 0; c < 4; ++c) sum[c] += p[c] * share.weight;
            }
            result.argb[static_cast<size_t>(t) * side + x] = toStraight(sum, area);
        }
    }
    return result;
}

std::vector<IconImage> windowIconSet(const IconImage& source) {
    std::vector<IconImage> set;
    for (int side : kWindowIconSides) {
        IconImage square = squareIcon(source, side);
        // An image squareIcon refuses at one size it refuses at all.
        if (square.argb.empty()) return {};
        set.push_back(std::move(square));
    }
    return set;
}

}  // namespace platform
