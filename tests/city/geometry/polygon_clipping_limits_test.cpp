// Clipping polygons with more vertices than the clipped result can hold: the output never holds
// more than its room, whatever the subject's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "city/geometry/vx9_geometry_utilities.h"

using namespace VX9GeometryUtilities;

TEST(PolygonClippingLimits, LargeSubjectsFitTheRoomGiven) {
    // A circle of n vertices, anticlockwise, inside a large clockwise triangle, and the same circle
    // clipped by a square through its middle.
    const auto circle = [](uint32 n) {
        std::vector<float> v;
        for (uint32 i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            v.push_back(float(5 + 4 * std::cos(a)));
            v.push_back(float(5 + 4 * std::sin(a)));
        }
        return v;
    };
    const float triangle[] = {-100, -100, 0, 100, 100, -100};
    const float square[] = {3, 3, 3, 7, 7, 7, 7, 3};
    struct Case {
        uint32 vertices, room;
    } cases[] = {{60, 40}, {60, 8}, {100, 40}, {12, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, room for " << c.room);
        const std::vector<float> subject = circle(c.vertices);
        for (const float* clip : {triangle, square}) {
            const uint32 clipCount = clip == triangle ? 3 : 4;
            std::vector<float> out(2 * c.room);
            uint32 count = 999;
            ClipPolygonToPolygon2D(subject.data(), c.vertices, clip, clipCount, out.data(), c.room, count);
            EXPECT_LE(count, c.room);
            EXPECT_LE(count, 40u);
            // The triangle holds the whole circle: as many vertices come back as there is room for.
            if (clip == triangle)
                EXPECT_EQ(count, std::min({c.vertices, c.room, 40u}));
        }
    }
}
