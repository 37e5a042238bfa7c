// The ray-triangle meeting both picks share: a hit from either face with the distance in lengths of
// a direction that is not of unit length, misses outside an edge and behind the origin, and a ray
// almost parallel to the triangle, which the model pick's tolerance takes and the ground pick's does
// not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model3d/math/y3d_ray_triangle.h"

namespace {

constexpr float kModelPickTolerance = 1e-12f;
constexpr float kGroundPickTolerance = 1e-9f;

struct RayCase {
    const char* name;
    cY3DVector3 origin;
    cY3DVector3 direction;
    float minDeterminant;
    bool hit;
    float distance;
};

TEST(Y3DRayTriangle, MeetsTheTriangleOnlyWhereTheRayCrossesItAhead) {
    // The triangle lies in the ground plane; the ray's determinant against it is the direction's y.
    const cY3DVector3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    const RayCase cases[] = {
        {"down onto the front face", {0.25f, 2, 0.25f}, {0, -4, 0}, kGroundPickTolerance, true, 0.5f},
        {"up onto the back face", {0.25f, -2, 0.25f}, {0, 4, 0}, kModelPickTolerance, true, 0.5f},
        {"past the long edge", {0.75f, 1, 0.75f}, {0, -1, 0}, kModelPickTolerance, false, 0},
        {"past the edge along z", {-0.1f, 1, 0.25f}, {0, -1, 0}, kModelPickTolerance, false, 0},
        {"behind the origin", {0.25f, -1, 0.25f}, {0, -1, 0}, kModelPickTolerance, false, 0},
        {"in the plane", {-1, 0, 0.25f}, {1, 0, 0}, kModelPickTolerance, false, 0},
        {"grazing, model pick", {-0.75f, 1e-10f, 0.25f}, {1, -1e-10f, 0}, kModelPickTolerance, true, 1},
        {"grazing, ground pick", {-0.75f, 1e-10f, 0.25f}, {1, -1e-10f, 0}, kGroundPickTolerance, false, 0},
    };
    for (const RayCase& k : cases) {
        SCOPED_TRACE(k.name);
        const float untouched = -7.0f;
        float distance = untouched;
        EXPECT_EQ(Y3DRayHitsTriangle(k.origin, k.direction, a, b, c, k.minDeterminant, distance), k.hit);
        if (k.hit)
            EXPECT_FLOAT_EQ(distance, k.distance);
        else
            EXPECT_EQ(distance, untouched);
    }
}

// A triangle or a ray with a coordinate that is not a number (a damaged model's vertex, a ray cast
// from nowhere) meets nothing: every comparison with a NaN fails, and a test written as "reject when
// outside" would take it as a hit at a distance that is not a number. A triangle with a corner at
// infinity is no triangle either.
TEST(Y3DRayTriangle, NothingThatIsNotANumberIsHit) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const cY3DVector3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    const cY3DVector3 origin(0.25f, 2, 0.25f), down(0, -4, 0);
    struct Case {
        const char* name;
        cY3DVector3 origin, direction, a, b, c;
    };
    const Case cases[] = {
        {"a corner not a number", origin, down, {nan, 0, 0}, b, c},
        {"another corner's y not a number", origin, down, a, {1, nan, 0}, c},
        {"a corner at infinity", origin, down, a, b, {0, 0, inf}},
        {"an origin not a number", {nan, 2, 0.25f}, down, a, b, c},
        {"a direction not a number", origin, {0, nan, 0}, a, b, c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float distance = -7.0f;
        EXPECT_FALSE(Y3DRayHitsTriangle(k.origin, k.direction, k.a, k.b, k.c, kModelPickTolerance, distance));
        EXPECT_EQ(distance, -7.0f);
    }
}

} // namespace
