// The ground under the pointer, found two ways at every zoom and turn of the view: the ground point
// that a pixel's pick ray meets projects back onto that pixel, and the cell whose centre shows at a
// pixel is the cell picked there. Turning the view all the way round, or zooming in and out again,
// brings back the view it started from. Seeded targets and points over the whole viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

namespace {

using rendertest::RenderWorld;

TEST(GroundUnderThePointer, APickedGroundPointShowsAtItsPixelAndACellCentrePicksItsCell) {
    RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    std::mt19937 rng(2305);
    auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int cellsCompared = 0;
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation)
            for (int round = 0; round < 4; ++round) {
                world.control->SetZoomAndRotation(zoom, rotation);
                world.control->SetViewTargetPosition(cY3DVector3(between(300, 3800), 0, between(300, 3800)));
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation << " target "
                                                << world.control->GetViewTargetPosition().x << ","
                                                << world.control->GetViewTargetPosition().z);
                // Pixels anywhere on the view: their ground point projects back onto them (within
                // what floats keep of a ray cast from the camera, far off in the city).
                for (int i = 0; i < 10; ++i) {
                    const int32 x = int32(rng() % RenderWorld::kWidth),
                                y = int32(rng() % RenderWorld::kHeight);
                    float g[3];
                    ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(x, y, g));
                    ASSERT_NEAR(g[1], 0.0f, 1e-2f);
                    u.ProjectPointToViewportCoordinates(g);
                    ASSERT_NEAR(g[0], float(x), 0.05f) << "pixel " << x << "," << y;
                    ASSERT_NEAR(g[1], float(y), 0.05f) << "pixel " << x << "," << y;
                }
                // Cell centres in view: the pixel they show at picks them (a pixel covers at most
                // the ground seen through it, so the cell is only asked for where a pixel's
                // ground is smaller than half a cell).
                const float groundPerPixel = world.control->GetUnitsPerPixel() * 2.0f;
                for (int i = 0; i < 10; ++i) {
                    float p[3] = {0, 0, 0};
                    int32 cx = 0, cz = 0;
                    for (int tries = 0; tries < 100; ++tries) {
                        cx = int32(rng() % 256);
                        cz = int32(rng() % 256);
                        p[0] = float(cx) * 16.0f + 8.0f;
                        p[1] = 0.0f;
                        p[2] = float(cz) * 16.0f + 8.0f;
                        u.ProjectPointToViewportCoordinates(p);
                        if (p[0] >= 0 && p[1] >= 0 && p[0] < RenderWorld::kWidth &&
                            p[1] < RenderWorld::kHeight)
                            break;
                        p[0] = -1;
                    }
                    if (p[0] < 0)
                        continue; // far zooms show few cells; the tries found none
                    float g[3];
                    ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(int32(std::lround(p[0])),
                                                                              int32(std::lround(p[1])), g));
                    const float centre[2] = {float(cx) * 16.0f + 8.0f, float(cz) * 16.0f + 8.0f};
                    EXPECT_NEAR(g[0], centre[0], groundPerPixel) << "cell " << cx << "," << cz;
                    EXPECT_NEAR(g[2], centre[1], groundPerPixel) << "cell " << cx << "," << cz;
                    if (groundPerPixel < 8.0f) {
                        ++cellsCompared;
                        EXPECT_EQ(int32(std::floor(g[0] / 16.0f)), cx) << "at pixel " << p[0] << "," << p[1];
                        EXPECT_EQ(int32(std::floor(g[2] / 16.0f)), cz) << "at pixel " << p[0] << "," << p[1];
                    }
                }
            }
    EXPECT_GT(cellsCompared, 200);
}

TEST(GroundUnderThePointer, TurningRoundOrZoomingInAndOutBringsBackTheView) {
    RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    std::mt19937 rng(2306);
    auto seen = [&](const float* w) {
        float p[3] = {w[0], w[1], w[2]};
        u.ProjectPointToViewportCoordinates(p);
        return std::pair{p[0], p[1]};
    };
    for (int i = 0; i < 60; ++i) {
        const int32 zoom = int32(rng() % 5), rotation = int32(rng() % 4);
        world.control->SetZoomAndRotation(zoom, rotation);
        world.control->SetViewTargetPosition(
            cY3DVector3(float(300 + rng() % 3500), 0, float(300 + rng() % 3500)));
        const cY3DVector3 target = world.control->GetViewTargetPosition();
        const float w[3] = {target.x + float(int32(rng() % 200) - 100), float(rng() % 50),
                            target.z + float(int32(rng() % 200) - 100)};
        const auto before = seen(w);
        for (int turn = 0; turn < 4; ++turn)
            world.control->RotateLeft();
        EXPECT_EQ(world.control->GetRotation(), rotation);
        EXPECT_EQ(seen(w), before) << "turned round at zoom " << zoom << " rotation " << rotation;
        for (int turn = 0; turn < 4; ++turn)
            world.control->RotateRight();
        EXPECT_EQ(seen(w), before) << "turned back round at zoom " << zoom << " rotation " << rotation;
        if (zoom < 4) {
            world.control->ZoomIn();
            world.control->ZoomOut();
        } else {
            world.control->ZoomOut();
            world.control->ZoomIn();
        }
        EXPECT_EQ(world.control->GetZoom(), zoom);
        const auto after = seen(w);
        EXPECT_NEAR(after.first, before.first, 1e-3f) << "zoomed and back at zoom " << zoom;
        EXPECT_NEAR(after.second, before.second, 1e-3f) << "zoomed and back at zoom " << zoom;
    }
}

} // namespace
