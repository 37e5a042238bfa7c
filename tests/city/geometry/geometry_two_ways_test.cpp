// The geometry helpers against other roads to the same answers, over random cases: the overlap of
// two convex polygons is the same whichever is clipped by the other, and covers the points that lie
// in both; a ray meets a triangle where it meets the triangle's plane, when that point lies inside;
// two segments cross where the lines through them do, when that point lies on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "city/geometry/vx9_geometry_utilities.h"

namespace geometrytwoways {

using namespace VX9GeometryUtilities;

// A convex polygon round a centre, its corners clockwise (x right, y up).
std::vector<float> Convex(std::mt19937& rng, float cx, float cy) {
    const int n = 3 + int(rng() % 6);
    std::vector<float> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(float(rng() % 3600) / 3600.0f * 6.2831853f);
    std::sort(angles.begin(), angles.end(), std::greater<float>()); // decreasing angle: clockwise
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    const float radius = 1.0f + float(rng() % 100) / 10.0f;
    std::vector<float> p;
    for (float a : angles) {
        p.push_back(cx + radius * std::cos(a));
        p.push_back(cy + radius * std::sin(a));
    }
    return p;
}

double Area(const float* p, uint32 n) {
    double twice = 0;
    for (uint32 i = 0; i < n; ++i) {
        const uint32 j = (i + 1) % n;
        twice += double(p[2 * i]) * p[2 * j + 1] - double(p[2 * j]) * p[2 * i + 1];
    }
    return std::fabs(twice) / 2;
}

// Inside a clockwise convex polygon: on the right of (or on) every edge.
bool Inside(const std::vector<float>& p, double x, double y) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double cross = (x - p[2 * i]) * (double(p[2 * j + 1]) - p[2 * i + 1]) -
                             (y - p[2 * i + 1]) * (double(p[2 * j]) - p[2 * i]);
        if (cross < 0)
            return false;
    }
    return true;
}

TEST(GeometryTwoWays, TheOverlapOfTwoConvexPolygonsIsTheSameWhicheverIsClipped) {
    std::mt19937 rng(4);
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<float> a = Convex(rng, 0, 0);
        const std::vector<float> b =
            Convex(rng, float(int(rng() % 200) - 100) / 10.0f, float(int(rng() % 200) - 100) / 10.0f);
        float ab[40 * 2], ba[40 * 2];
        uint32 nab = 0, nba = 0;
        ClipPolygonToPolygon2D(a.data(), uint32(a.size() / 2), b.data(), uint32(b.size() / 2), ab, 40, nab);
        ClipPolygonToPolygon2D(b.data(), uint32(b.size() / 2), a.data(), uint32(a.size() / 2), ba, 40, nba);
        const double areaAB = nab >= 3 ? Area(ab, nab) : 0, areaBA = nba >= 3 ? Area(ba, nba) : 0;
        EXPECT_NEAR(areaAB, areaBA, 1e-3 * (1 + areaAB)) << "trial " << trial;

        // The points of a grid over A's box that lie in both polygons measure the same area.
        float lo[2], hi[2];
        GetBoundingBoxOfVertices2D(a.data(), uint32(a.size() / 2), lo, hi);
        constexpr int kSteps = 80;
        const double dx = (double(hi[0]) - lo[0]) / kSteps, dy = (double(hi[1]) - lo[1]) / kSteps;
        int both = 0;
        for (int i = 0; i < kSteps; ++i)
            for (int j = 0; j < kSteps; ++j) {
                const double x = lo[0] + (i + 0.5) * dx, y = lo[1] + (j + 0.5) * dy;
                both += Inside(a, x, y) && Inside(b, x, y);
            }
        const double sampled = both * dx * dy;
        // A sample's cell lies across the overlap's edge only along its perimeter.
        const double perimeter = 2 * (double(hi[0]) - lo[0] + hi[1] - lo[1]) * 2;
        EXPECT_NEAR(areaAB, sampled, perimeter * std::max(dx, dy)) << "trial " << trial;
    }
}

TEST(GeometryTwoWays, ARayMeetsATriangleWhereItMeetsItsPlaneInsideTheTriangle) {
    std::mt19937 rng(5);
    auto coord = [&] { return float(int(rng() % 2001) - 1000) / 100.0f; };
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const float a[3] = {coord(), coord(), coord()}, b[3] = {coord(), coord(), coord()},
                    c[3] = {coord(), coord(), coord()};
        const float origin[3] = {coord() * 3, coord() * 3, coord() * 3};
        // Toward a point near the triangle, or anywhere.
        float toward[3];
        const float u = float(rng() % 140) / 100.0f - 0.2f, v = float(rng() % 140) / 100.0f - 0.2f;
        for (int k = 0; k < 3; ++k)
            toward[k] = a[k] + u * (b[k] - a[k]) + v * (c[k] - a[k]);
        const float direction[3] = {toward[0] - origin[0], toward[1] - origin[1], toward[2] - origin[2]};

        float plane[4];
        TriangleToPlaneEquation(a, b, c, plane);
        const double n = std::sqrt(double(plane[0]) * plane[0] + double(plane[1]) * plane[1] +
                                   double(plane[2]) * plane[2]);
        const double along =
            (double(plane[0]) * direction[0] + double(plane[1]) * direction[1] +
             double(plane[2]) * direction[2]) /
            (n * std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                           double(direction[2]) * direction[2]));
        if (n < 1.0 || std::fabs(along) < 0.05)
            continue; // a triangle without much area, or a ray nearly along its plane
        // The ray meets the plane at t = 1 when it aims at a point of the plane: inside the triangle
        // when the point's weights are, clearly so away from the edges.
        const double w = 1.0 - u - v;
        const bool clearlyIn = u > 0.02 && v > 0.02 && w > 0.02;
        const bool clearlyOut = u < -0.02 || v < -0.02 || w < -0.02;
        float where[3] = {};
        const bool hit = RayIntersectsTriangle(origin, direction, a, b, c, where);
        if (clearlyIn) {
            ++hits;
            ASSERT_TRUE(hit) << "trial " << trial;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(where[k], toward[k], 1e-3 * (1 + std::fabs(toward[k]))) << "trial " << trial;
            float onPlane[3] = {};
            ASSERT_TRUE(RayIntersectsPlane(origin, direction, plane, onPlane)) << "trial " << trial;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(onPlane[k], where[k], 1e-3 * (1 + std::fabs(where[k]))) << "trial " << trial;
        } else if (clearlyOut) {
            ++misses;
            EXPECT_FALSE(hit) << "trial " << trial << ": the plane is met outside the triangle";
        }
        // Backwards, the ray leaves the triangle behind it.
        const float back[3] = {-direction[0], -direction[1], -direction[2]};
        if (clearlyIn)
            EXPECT_FALSE(RayIntersectsTriangle(origin, back, a, b, c, nullptr)) << "trial " << trial;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(GeometryTwoWays, SegmentsCrossWhereTheirLinesDoWhenThatPointLiesOnBoth) {
    std::mt19937 rng(6);
    auto coord = [&] { return float(int(rng() % 2001) - 1000) / 100.0f; };
    int crossings = 0, apart = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const float a1[2] = {coord(), coord()}, a2[2] = {coord(), coord()};
        const float b1[2] = {coord(), coord()}, b2[2] = {coord(), coord()};
        const float da[2] = {a2[0] - a1[0], a2[1] - a1[1]}, db[2] = {b2[0] - b1[0], b2[1] - b1[1]};
        const double det = double(da[0]) * db[1] - double(da[1]) * db[0];
        if (std::fabs(det) < 1.0)
            continue; // nearly parallel
        // Where on each segment the lines cross (0 and 1 its ends).
        const double ex = double(b1[0]) - a1[0], ey = double(b1[1]) - a1[1];
        const double t = (ex * db[1] - ey * db[0]) / det, s = (ex * da[1] - ey * da[0]) / det;
        float lines[2] = {};
        ASSERT_TRUE(RaysIntersect2D(a1, da, b1, db, lines)) << "trial " << trial;
        EXPECT_NEAR(lines[0], a1[0] + t * da[0], 1e-3 * (1 + std::fabs(lines[0]))) << "trial " << trial;
        EXPECT_NEAR(lines[1], a1[1] + t * da[1], 1e-3 * (1 + std::fabs(lines[1]))) << "trial " << trial;
        float segments[2] = {};
        const bool crossed = LinesIntersect2D(a1, a2, b1, b2, segments);
        if (t > 0.01 && t < 0.99 && s > 0.01 && s < 0.99) {
            ++crossings;
            ASSERT_TRUE(crossed) << "trial " << trial;
            EXPECT_NEAR(segments[0], lines[0], 1e-3 * (1 + std::fabs(lines[0]))) << "trial " << trial;
            EXPECT_NEAR(segments[1], lines[1], 1e-3 * (1 + std::fabs(lines[1]))) << "trial " << trial;
        } else if (t < -0.01 || t > 1.01 || s < -0.01 || s > 1.01) {
            ++apart;
            EXPECT_FALSE(crossed) << "trial " << trial << ": the lines cross off a segment";
        }
    }
    EXPECT_GT(crossings, 50);
    EXPECT_GT(apart, 50);
}

} // namespace geometrytwoways
