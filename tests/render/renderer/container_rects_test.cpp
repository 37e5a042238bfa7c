// Container coordinates, the plane the quad grid files models in: where the city lands in it at each
// view turn, the rectangle a model's box is filed under, and the rectangle under a screen point.
#include <gtest/gtest.h>

#include <string>

#include "render/renderer/render_world.h"

using rendertest::RenderWorld;

namespace {

constexpr float kCity = 4096.0f;

// Turns the view to the given rotation, keeping the zoom.
void Turn(RenderWorld& world, int32 rotation) {
    world.control->SetZoomAndRotation(world.control->GetZoom(), rotation);
    world.renderer->Draw();
}

bool Inside(const VX9Rect<float>& r, float x, float y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

TEST(ContainerRects, TheCityAndEachModelBoxLieInsideTheirRectangles) {
    RenderWorld world;
    const float extent = 8192.0f; // the default map scale
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        Turn(world, rotation);
        // Every corner of the city, on the ground and 1000 units up, lies inside the container.
        for (float x : {0.0f, kCity})
            for (float z : {0.0f, kCity})
                for (float y : {0.0f, 1000.0f}) {
                    float p[3] = {x, y, z};
                    world.renderer->WorldToContainerPoint2D(p, rotation);
                    EXPECT_GT(p[0], 0.0f) << x << "," << y << "," << z;
                    EXPECT_LT(p[0], extent) << x << "," << y << "," << z;
                    EXPECT_GT(p[1], 0.0f) << x << "," << y << "," << z;
                    EXPECT_LT(p[1], extent) << x << "," << y << "," << z;
                }
        // A box's rectangle holds the container points of all eight of its corners.
        const float boxes[][6] = {{1000, 0, 1000, 1040, 60, 1040},   // a cube-ish building
                                  {2000, 0, 500, 2300, 20, 520},     // long along x
                                  {300, 0, 3000, 310, 200, 3400}};   // long along z, tall
        for (const auto& b : boxes) {
            VX9Rect<float> rect;
            world.renderer->WorldToContainerRect(b, b + 3, rect, rotation);
            for (int32 corner = 0; corner < 8; ++corner) {
                float p[3] = {b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1], b[(corner & 4) ? 5 : 2]};
                world.renderer->WorldToContainerPoint2D(p, rotation);
                EXPECT_TRUE(Inside(rect, p[0], p[1])) << "box at " << b[0] << "," << b[2] << " corner " << corner;
            }
        }
    }
    // A rotation outside 0..3 is taken as 0.
    const float mn[3] = {1000, 0, 1000}, mx[3] = {1040, 60, 1040};
    VX9Rect<float> zero, odd;
    world.renderer->WorldToContainerRect(mn, mx, zero, 0);
    world.renderer->WorldToContainerRect(mn, mx, odd, 7);
    EXPECT_EQ(odd, zero);
}

// A box larger than half the container, or far outside the city, still gets a rectangle that is never
// inverted nor wider than half the container. One over the city lies inside the container; one wholly
// outside it keeps a rectangle outside, which the grid (clamping to its quadrants) files nowhere.
TEST(ContainerRects, HugeAndFarBoxesGetSmallRectanglesInsideTheContainer) {
    RenderWorld world;
    const float extent = 8192.0f;
    struct Case {
        const char* name;
        float mn[3], mx[3];
        bool inside;
    };
    const Case cases[] = {
        {"wider than half the container", {-8000, 0, -8000}, {12000, 10, 12000}, true},
        {"far past the city", {90000, 0, 90000}, {90010, 10, 90010}, false},
        {"far before the city", {-90000, 0, -90000}, {-89990, 10, -89990}, false},
    };
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        Turn(world, rotation);
        for (const Case& c : cases) {
            VX9Rect<float> r;
            world.renderer->WorldToContainerRect(c.mn, c.mx, r, rotation);
            SCOPED_TRACE(std::string(c.name) + " at rotation " + std::to_string(rotation));
            EXPECT_LT(r.left, r.right);
            EXPECT_LT(r.top, r.bottom);
            EXPECT_LE(r.right - r.left, extent / 2);
            EXPECT_LE(r.bottom - r.top, extent / 2);
            if (!c.inside)
                continue;
            EXPECT_GE(r.left, -0.1f);
            EXPECT_LE(r.right, extent);
            EXPECT_GE(r.top, -0.1f);
            EXPECT_LE(r.bottom, extent);
        }
    }
    // The screen point's rectangle: at least one unit each way, inside the container, also for
    // points off the view.
    for (const auto& [x, y] : {std::pair{160, 120}, {-5000, -5000}, {5000, 5000}, {0, 0}}) {
        VX9Rect<float> r;
        world.renderer->GetViewportRayContainerRect(x, y, r);
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_GE(r.right - r.left, 1.0f);
        EXPECT_GE(r.bottom - r.top, 1.0f);
        EXPECT_GE(r.left, 0.0f);
        EXPECT_LE(r.left, extent - 2.0f);
        EXPECT_GE(r.top, 0.0f);
        EXPECT_LE(r.top, extent - 2.0f);
    }
}

} // namespace
