// Where a polygon's edges cross a horizontal line: what the rasterizer tests compare the
// rasterizers' spans and samples with, worked out plainly in doubles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace gfx2dtest {

// The least and the greatest x at which the polygon's edges (points as x, y pairs, closed) cross
// the line at height y, and whether the line meets the polygon at all.
inline bool RowExtent(const std::vector<float>& p, double y, double& left, double& right) {
    left = INFINITY;
    right = -INFINITY;
    const std::size_t n = p.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double x0 = p[2 * i], y0 = p[2 * i + 1], x1 = p[2 * ((i + 1) % n)],
                     y1 = p[2 * ((i + 1) % n) + 1];
        if (y < std::min(y0, y1) || y > std::max(y0, y1))
            continue;
        if (y0 == y1) {
            left = std::min({left, x0, x1});
            right = std::max({right, x0, x1});
        } else {
            const double x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return left <= right;
}

} // namespace gfx2dtest
