#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "city/geometry/vx9_geometry_utilities.h"

using namespace VX9GeometryUtilities;

namespace {

using V3 = std::array<float, 3>;
using V2 = std::array<float, 2>;

} // namespace

TEST(GeometryUtilities, RayAgainstBox) {
    const V3 boxMin{0, 0, 0}, boxMax{10, 10, 10};
    const struct {
        const char* what;
        V3 origin, direction;
        bool hit;
        V3 where;
    } cases[] = {
        {"origin inside", {5, 5, 5}, {1, 0, 0}, true, {5, 5, 5}},
        {"origin on the surface", {10, 3, 3}, {1, 0, 0}, true, {10, 3, 3}},
        {"straight at a face", {-5, 5, 5}, {1, 0, 0}, true, {0, 5, 5}},
        {"diagonal to a face", {-5, 2, 5}, {1, 0.5f, 0}, true, {0, 4.5f, 5}},
        {"from above", {5, 20, 5}, {0, -2, 0}, true, {5, 10, 5}},
        {"pointing away", {-5, 5, 5}, {-1, 0, 0}, false, {}},
        {"parallel outside the span", {-5, 15, 5}, {1, 0, 0}, false, {}},
        {"passes beside", {-5, 5, 5}, {1, 2, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V3 where{-1, -1, -1};
        ASSERT_EQ(RayIntersectsBoundingBox(c.origin.data(), c.direction.data(), boxMin.data(), boxMax.data(),
                                           where.data()),
                  c.hit);
        if (c.hit) {
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(where[i], c.where[i]) << i;
        }
    }
    EXPECT_TRUE(RayIntersectsBoundingBox(V3{-5, 5, 5}.data(), V3{1, 0, 0}.data(), boxMin.data(),
                                         boxMax.data(), nullptr));
}

TEST(GeometryUtilities, RayAgainstTriangleCountsOnlyHitsAheadAndScalesItsTolerance) {
    const V3 a{0, 0, 0}, b{10, 0, 0}, c{0, 0, 10};
    const struct {
        const char* what;
        V3 origin, direction;
        bool hit;
        V3 where;
    } cases[] = {
        {"from above", {2, 5, 2}, {0, -1, 0}, true, {2, 0, 2}},
        {"from below, the back face", {2, -5, 2}, {0, 1, 0}, true, {2, 0, 2}},
        {"on a corner", {0, 5, 0}, {0, -1, 0}, true, {0, 0, 0}},
        {"outside the edge", {6, 5, 6}, {0, -1, 0}, false, {}},
        {"behind the origin", {2, 5, 2}, {0, 1, 0}, false, {}},
        {"edge-on", {-5, 0, 2}, {1, 0, 0}, false, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        V3 where{-1, -1, -1};
        ASSERT_EQ(RayIntersectsTriangle(t.origin.data(), t.direction.data(), a.data(), b.data(), c.data(),
                                        where.data()),
                  t.hit);
        if (t.hit) {
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(where[i], t.where[i]) << i;
        }
    }
    // A triangle a hundredth of a unit across, where an absolute 0.01 determinant would miss it.
    const V3 sa{0, 0, 0}, sb{0.01f, 0, 0}, sc{0, 0, 0.01f};
    V3 where{};
    EXPECT_TRUE(RayIntersectsTriangle(V3{0.002f, 1, 0.002f}.data(), V3{0, -1, 0}.data(), sa.data(), sb.data(),
                                      sc.data(), where.data()));
    EXPECT_FLOAT_EQ(where[0], 0.002f);
    EXPECT_FALSE(
        RayIntersectsTriangle(V3{1, 1, 1}.data(), V3{0, -1, 0}.data(), a.data(), a.data(), c.data(), nullptr))
        << "a triangle without area";
}

TEST(GeometryUtilities, PlanesFromPointsAndRaysAgainstPlanes) {
    float plane[4];
    TriangleToPlaneEquation(V3{0, 2, 0}.data(), V3{0, 2, 1}.data(), V3{1, 2, 0}.data(), plane);
    EXPECT_EQ(plane[0], 0);
    EXPECT_EQ(plane[1], 1) << "(p2 - p1) x (p3 - p1) points up";
    EXPECT_EQ(plane[2], 0);
    EXPECT_EQ(plane[3], -2);
    float same[4];
    PointAndVectorToPlaneEquation(V3{7, 2, -3}.data(), V3{0, 1, 0}.data(), same);
    EXPECT_EQ(same[3], -2);

    const struct {
        const char* what;
        V3 origin, direction;
        bool hit;
        V3 where;
    } cases[] = {
        {"down onto it", {3, 10, 4}, {0, -2, 0}, true, {3, 2, 4}},
        {"slanting", {0, 4, 0}, {1, -1, 0}, true, {2, 2, 0}},
        {"behind the origin", {3, 10, 4}, {0, 1, 0}, false, {0, 0, 0}},
        {"parallel, in the plane", {3, 2.005f, 4}, {1, 0, 0}, true, {3, 2.005f, 4}},
        {"parallel, off the plane", {3, 3, 4}, {1, 0, 0}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V3 where{-1, -1, -1};
        EXPECT_EQ(RayIntersectsPlane(c.origin.data(), c.direction.data(), plane, where.data()), c.hit);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(where[i], c.where[i]) << i;
    }
}

TEST(GeometryUtilities, TwoDimensionalCrossings) {
    V2 where{-1, -1};
    EXPECT_TRUE(
        RaysIntersect2D(V2{0, 0}.data(), V2{1, 1}.data(), V2{4, 0}.data(), V2{0, 1}.data(), where.data()));
    EXPECT_EQ(where, (V2{4, 4}));
    where = {-1, -1};
    EXPECT_FALSE(
        RaysIntersect2D(V2{0, 0}.data(), V2{1, 1}.data(), V2{4, 0}.data(), V2{2, 2}.data(), where.data()));
    EXPECT_EQ(where, (V2{-1, -1})) << "parallel lines leave where untouched";

    const struct {
        const char* what;
        V2 a1, a2, b1, b2;
        bool hit;
        V2 where;
    } cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"meeting at an end point", {0, 0}, {2, 2}, {2, 2}, {4, 0}, true, {2, 2}},
        {"short of each other", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, {}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V2 at{-1, -1};
        ASSERT_EQ(LinesIntersect2D(c.a1.data(), c.a2.data(), c.b1.data(), c.b2.data(), at.data()), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(at[0], c.where[0]);
            EXPECT_FLOAT_EQ(at[1], c.where[1]);
        }
    }
    EXPECT_GT(PointRelativeToLine2D(V2{1, 0}.data(), V2{0, 0}.data(), V2{0, 1}.data()), 0) << "right of up";
    EXPECT_LT(PointRelativeToRay2D(V2{-1, 0}.data(), V2{0, 0}.data(), V2{0, 1}.data()), 0);
}

TEST(GeometryUtilities, DistancesRectanglesAndBoxes) {
    const V2 rmin{0, 0}, rmax{4, 2};
    const struct {
        V2 p;
        float distance;
        bool inRect;
    } points[] = {
        {{1, 1}, 0, true},  {{0, 0}, 0, true},   {{4, 1}, 0, false}, {{1, 2}, 0, false},
        {{6, 1}, 2, false}, {{1, -3}, 3, false}, {{7, 6}, 5, false},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.p[0] << ", " << p.p[1]);
        EXPECT_FLOAT_EQ(PointDistanceToRectangle(p.p.data(), rmin.data(), rmax.data()), p.distance);
        EXPECT_EQ(PointInRectangle2D(p.p.data(), rmin.data(), rmax.data()), p.inRect);
    }
    EXPECT_FLOAT_EQ(PointDistanceToRay(V3{3, 4, 0}.data(), V3{0, 0, 0}.data(), V3{2, 0, 0}.data()), 4);
    EXPECT_FLOAT_EQ(PointDistanceToRay(V3{-3, 4, 0}.data(), V3{0, 0, 0}.data(), V3{1, 0, 0}.data()), 4)
        << "the whole line, not only ahead";
    EXPECT_FLOAT_EQ(LengthOfLine(V3{1, 2, 3}.data(), V3{3, 5, 9}.data()), 7);
    EXPECT_FLOAT_EQ(LengthOfLineSquared2D(V2{1, 1}.data(), V2{4, 5}.data()), 25);

    const float vertices[] = {1, 5, 2, -1, 7, 0, 3, 6, 9};
    V3 bmin, bmax;
    GetBoundingBoxOfVertices(vertices, 3, bmin.data(), bmax.data());
    EXPECT_EQ(bmin, (V3{-1, 5, 0}));
    EXPECT_EQ(bmax, (V3{3, 7, 9}));
    V2 min2, max2;
    GetBoundingBoxOfVertices2D(vertices, 4, min2.data(), max2.data());
    EXPECT_EQ(min2, (V2{1, -1}));
    EXPECT_EQ(max2, (V2{7, 6}));

    V3 omin{}, omax{};
    EXPECT_TRUE(BoundingBoxesIntersect(V3{0, 0, 0}.data(), V3{4, 4, 4}.data(), V3{2, 1, 3}.data(),
                                       V3{6, 2, 8}.data(), omin.data(), omax.data()));
    EXPECT_EQ(omin, (V3{2, 1, 3}));
    EXPECT_EQ(omax, (V3{4, 2, 4}));
    EXPECT_FALSE(BoundingBoxesIntersect(V3{0, 0, 0}.data(), V3{4, 4, 4}.data(), V3{4, 0, 0}.data(),
                                        V3{8, 4, 4}.data(), nullptr, nullptr))
        << "sharing only a face";
}

TEST(GeometryUtilities, NormalsAreasScalingAndRotation) {
    V3 n{};
    GetNormalToTriangle(V3{0, 0, 0}.data(), V3{1, 0, 0}.data(), V3{0, 0, 1}.data(), n.data());
    EXPECT_EQ(n, (V3{0, -1, 0}));
    // Twice the area: the unit right triangle has area 0.5 and gives 1.
    EXPECT_FLOAT_EQ(GetAreaOfTriangle(V3{0, 0, 0}.data(), V3{1, 0, 0}.data(), V3{0, 0, 1}.data()), 1);
    EXPECT_FLOAT_EQ(GetAreaOfTriangle(V3{0, 0, 0}.data(), V3{4, 0, 0}.data(), V3{0, 3, 0}.data()), 12);

    V2 small{0.005f, 0.005f};
    ScaleVector2D(small.data(), 10);
    EXPECT_EQ(small, (V2{0.005f, 0.005f}));
    V2 v{3, 4};
    ScaleVector2D(v.data(), 10);
    EXPECT_FLOAT_EQ(v[0], 6);
    EXPECT_FLOAT_EQ(v[1], 8);

    const float quarter = static_cast<float>(std::numbers::pi / 2);
    V3 out{9, 9, 9};
    RotatePoint(V3{0, 0, 0}.data(), V3{1, 5, 0}.data(), quarter, 1, out.data());
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(out[2], 1);
    EXPECT_EQ(out[1], 9) << "the component along the axis is not written";
    out = {9, 9, 9};
    RotatePoint(V3{1, 1, 1}.data(), V3{1, 2, 1}.data(), quarter, 0, out.data());
    EXPECT_EQ(out[0], 9);
    EXPECT_NEAR(out[1], 1, 1e-6);
    EXPECT_FLOAT_EQ(out[2], 2);
    V2 o2{};
    RotatePoint2D(V2{1, 0}.data(), V2{2, 0}.data(), quarter, o2.data());
    EXPECT_FLOAT_EQ(o2[0], 1);
    EXPECT_FLOAT_EQ(o2[1], 1);
}

TEST(GeometryUtilities, PolygonClipping) {
    const float square[] = {1, 1, 1, 2, 2, 2, 2, 1};
    // Clockwise (x right, y up) triangle that holds the square.
    const float triangle[] = {0, 0, 0, 10, 10, 0};
    float out[40 * 2];
    uint32 count = 99;
    ClipPolygonToPolygon2D(square, 4, triangle, 3, out, 40, count);
    ASSERT_EQ(count, 4u);
    EXPECT_TRUE(std::equal(square, square + 8, out)) << "the square comes back whole, in order";

    // A clip polygon with one edge that has the whole square outside it.
    const float away[] = {3, 0, 3, 10, 10, 0};
    ClipPolygonToPolygon2D(square, 4, away, 3, out, 40, count);
    EXPECT_EQ(count, 0u);

    // Half the square: the clip edge x = 1.5 running down keeps the side x <= 1.5.
    const float a[] = {1.5f, 10}, b[] = {1.5f, -10};
    ClipPolygonToEdge2D(a, b, square, 4, out, 40, count);
    ASSERT_EQ(count, 4u);
    const float half[] = {1.5f, 1, 1, 1, 1, 2, 1.5f, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], half[i]) << i;
    ClipPolygonToEdge2D(a, b, square, 4, out, 3, count);
    EXPECT_EQ(count, 3u) << "never more than maxOut";

    // An edge lying almost along the clip line still gets its crossing point.
    const float sliver[] = {0, 0.001f, 0.02f, -0.001f, 0.02f, 1};
    const float la[] = {1, 0}, lb[] = {0, 0};
    ClipPolygonToEdge2D(la, lb, sliver, 3, out, 40, count);
    ASSERT_EQ(count, 4u);
    for (uint32 i = 0; i < count * 2; ++i)
        EXPECT_FALSE(std::isnan(out[i])) << i;
    EXPECT_NEAR(out[2], 0.01f, 1e-6) << "the crossing of the first edge, halfway along it";
    EXPECT_NEAR(out[3], 0, 1e-6);
}
