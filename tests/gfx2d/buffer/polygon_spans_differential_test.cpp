// The scan conversion of convex polygons against two other roads to the same pixels: the plain
// rule (a pixel is inside when its centre is, left and top edges in, right and bottom edges out),
// checked for every pixel whose centre is not too close to an edge to tell, and the triangles of a
// fan over the same corners, which between them cover every pixel of the polygon exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "gfx2d/buffer/span_list.h"
#include "gfx2d/polygon_row_extent.h"

namespace polygonspansdifferential {

using gfx2dtest::RowExtent;

using Pixel = std::pair<int32, int32>; // x, y

std::map<Pixel, int> Covered(const std::vector<float>& points) {
    cJNSpanList list;
    list.SetPolygonSimple(points.data(), int32(points.size() / 2));
    std::map<Pixel, int> covered;
    int32 lastRow = INT32_MIN;
    for (const cJNSpanList::Span& s : list.Spans()) {
        EXPECT_GT(s.y, lastRow) << "one span a row, rows in order";
        lastRow = s.y;
        for (int32 x = s.xBegin; x < s.xEnd; ++x)
            ++covered[{x, s.y}];
    }
    return covered;
}

// A convex polygon: random points round a centre at increasing angles, clockwise or not.
std::vector<float> RandomConvex(std::mt19937& rng, int32 n) {
    const double cx = double(rng() % 400) / 16.0, cy = double(rng() % 400) / 16.0;
    const double radius = 1.0 + double(rng() % 200) / 16.0;
    std::vector<double> angles;
    for (int32 i = 0; i < n; ++i)
        angles.push_back(double(rng() % 3600) / 3600.0 * 6.283185307179586);
    std::sort(angles.begin(), angles.end());
    if (rng() % 2)
        std::reverse(angles.begin(), angles.end());
    std::vector<float> points;
    for (double a : angles) {
        // Corners on a 1/16 grid, as the game's coordinates mostly are, so that edges meet pixel
        // centres exactly.
        points.push_back(float(std::round((cx + radius * std::cos(a)) * 16.0) / 16.0));
        points.push_back(float(std::round((cy + radius * std::sin(a)) * 16.0) / 16.0));
    }
    return points;
}

std::string Describe(const std::vector<float>& points) {
    std::ostringstream s;
    for (size_t i = 0; i < points.size(); i += 2)
        s << " (" << points[i] << ", " << points[i + 1] << ")";
    return s.str();
}

TEST(PolygonSpans, PixelsAreThoseWhoseCentresAreInside) {
    std::mt19937 rng(8);
    constexpr double kNear = 1.0 / 256; // closer to an edge than this, the fixed point decides
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<float> points = RandomConvex(rng, 3 + int32(rng() % 6));
        const std::map<Pixel, int> covered = Covered(points);
        double top = INFINITY, bottom = -INFINITY;
        for (size_t i = 1; i < points.size(); i += 2) {
            top = std::min(top, double(points[i]));
            bottom = std::max(bottom, double(points[i]));
        }
        for (int32 y = int32(std::floor(top)) - 1; y <= int32(std::ceil(bottom)) + 1; ++y) {
            const double cy = y + 0.5;
            double left = 0, right = 0;
            const bool row = cy >= top && cy < bottom && RowExtent(points, cy, left, right);
            if (std::fabs(cy - top) < kNear || std::fabs(cy - bottom) < kNear)
                continue;
            for (int32 x = int32(std::floor(left)) - 2; row && x <= int32(std::ceil(right)) + 2; ++x) {
                const double cx = x + 0.5;
                if (std::fabs(cx - left) < kNear || std::fabs(cx - right) < kNear)
                    continue;
                const bool inside = cx >= left && cx < right;
                EXPECT_EQ(covered.count({x, y}) != 0, inside)
                    << "pixel " << x << ", " << y << " of" << Describe(points);
            }
            if (!row)
                for (const auto& [pixel, count] : covered)
                    EXPECT_NE(pixel.second, y) << "row " << y << " lies outside" << Describe(points);
        }
    }
}

TEST(PolygonSpans, AFanOfTrianglesCoversThePolygonsPixelsOnceEach) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<float> points = RandomConvex(rng, 4 + int32(rng() % 5));
        const std::map<Pixel, int> whole = Covered(points);
        std::map<Pixel, int> fan;
        const size_t n = points.size() / 2;
        for (size_t i = 1; i + 1 < n; ++i) {
            const std::vector<float> triangle = {points[0],         points[1],         points[2 * i],
                                                 points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]};
            for (const auto& [pixel, count] : Covered(triangle))
                fan[pixel] += count;
        }
        for (const auto& [pixel, count] : fan)
            EXPECT_EQ(count, 1) << "pixel " << pixel.first << ", " << pixel.second << " of"
                                << Describe(points);
        for (const auto& [pixel, count] : whole)
            EXPECT_TRUE(fan.count(pixel)) << "pixel " << pixel.first << ", " << pixel.second
                                          << " is the polygon's but no triangle's:" << Describe(points);
        for (const auto& [pixel, count] : fan)
            EXPECT_TRUE(whole.count(pixel)) << "pixel " << pixel.first << ", " << pixel.second
                                            << " is a triangle's but not the polygon's:" << Describe(points);
    }
}

} // namespace polygonspansdifferential
