// The view utilities: angles, city geometry and rounding (free of the camera), then projections,
// frusta and ground points against the camera the control places.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

} // namespace

TEST(ViewUtilities, AnglesPerZoomAndRotation) {
    float yaw, pitch, third;
    VX9ViewUtilities::GetCameraViewAnglesForRotation(0, 0, yaw, pitch, third);
    EXPECT_NEAR(yaw, -22.5f * kDegree, 1e-5);
    EXPECT_NEAR(pitch, 30.0f * kDegree, 1e-5);
    EXPECT_NEAR(third, 32.0f * kDegree, 0.05f * kDegree);
    const float thirds[5] = {32.0f, 37.2f, 42.2f, 47.3f, 47.3f};
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            VX9ViewUtilities::GetCameraViewAnglesForRotation(rotation, zoom, yaw, pitch, third);
            EXPECT_NEAR(third / kDegree, thirds[zoom], 0.06f) << zoom << " " << rotation;
        }
    VX9ViewUtilities::GetCameraViewAnglesForRotation(2, 0, yaw, pitch, third);
    EXPECT_NEAR(yaw / kDegree, 157.5f, 1e-3);
}

TEST(ViewUtilities, CityGeometryAndRounding) {
    VX9ViewUtilities u;
    u.SetCityExtent(1024.0f, 2048.0f);
    float p[2] = {1024.0f, -5.0f};
    u.ClipWorldPositionToCityPosition2D(p);
    EXPECT_EQ(p[0], 1023.0f);
    EXPECT_EQ(p[1], 0.0f);
    float q[2] = {1023.5f, 2047.5f};
    u.ClipWorldPositionToCityPosition2D(q);
    EXPECT_EQ(q[0], 1023.5f);
    EXPECT_EQ(q[1], 2047.5f);

    float corner[3] = {7, 7, 7};
    u.GetCityCornerPosition(0, corner); // rotation 0
    EXPECT_EQ((std::vector<float>{corner[0], corner[1], corner[2]}), (std::vector<float>{0, 0, 2048}));
    float untouched[3] = {7, 7, 7};
    u.GetCityCornerPosition(4, untouched);
    EXPECT_EQ(untouched[0], 7.0f);

    struct {
        float v;
        int32 block;
        float down, up;
    } rounding[] = {
        {-5.7f, 4, -8.0f, -4.0f}, {3.7f, 4, 0.0f, 4.0f}, {-0.5f, 4, 0.0f, 0.0f}, {64.0f, 64, 64.0f, 64.0f}};
    for (const auto& r : rounding) {
        EXPECT_EQ(VX9ViewUtilities::RoundDownToNearestBlockBoundary(r.v, r.block), r.down) << r.v;
        EXPECT_EQ(VX9ViewUtilities::RoundUpToNearestBlockBoundary(r.v, r.block), r.up) << r.v;
    }
    int32 a, b;
    EXPECT_EQ(VX9ViewUtilities::GetVisibleEdgesForRotation(3, a, b), 0);
    EXPECT_EQ(b, 1);
    float v[3] = {1, 5, 2};
    VX9ViewUtilities::RotateVector(v, 1);
    EXPECT_EQ((std::vector<float>{v[0], v[1], v[2]}), (std::vector<float>{-2, 5, 1}));
    // The other quarter turns; a negative remainder leaves the vector as it was.
    for (auto [rotation, x, z] : {std::tuple{2, -1.0f, -2.0f}, {7, 2.0f, -1.0f}, {-1, 1.0f, 2.0f}, {4, 1.0f, 2.0f}}) {
        float w[3] = {1, 5, 2};
        VX9ViewUtilities::RotateVector(w, rotation);
        EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{x, 5, z})) << rotation;
    }
    EXPECT_NEAR(VX9ViewUtilities::GetCityWidthFromOrthoView(16.0f, 0), 16.0f * 1.3065630f, 1e-4);
}

TEST(ViewUtilities, ProjectionsFollowTheCamera) {
    rendertest::RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    ASSERT_TRUE(u.IsReady());
    // The view's target lies at the middle of the viewport (within the pixel snap).
    const cY3DVector3 target = world.control->GetViewTargetPosition();
    float p[3] = {target.x, target.y, target.z};
    u.ProjectPointToViewportCoordinates(p);
    EXPECT_NEAR(p[0], rendertest::RenderWorld::kWidth / 2.0f, 1.0f);
    EXPECT_NEAR(p[1], rendertest::RenderWorld::kHeight / 2.0f, 1.0f);
    // The camera agrees with the utilities' own arithmetic.
    cY3DVector3 byCamera;
    ASSERT_TRUE(world.camera->Project(target, byCamera));
    EXPECT_NEAR(byCamera.x, p[0], 0.01f);
    EXPECT_NEAR(byCamera.y, p[1], 0.01f);
    // Viewport to world and back.
    float back[3] = {p[0], p[1], p[2]};
    u.UnProjectPointFromViewportCoordinatesToWorldCoordinates(back);
    EXPECT_NEAR(back[0], target.x, 0.05f);
    EXPECT_NEAR(back[1], target.y, 0.05f);
    EXPECT_NEAR(back[2], target.z, 0.05f);
    // The ground under the viewport's middle is the target, within the pixel snap (a pixel is 2.6
    // units at zoom 0, twice that on the ground seen at 30 degrees).
    float ground[3];
    ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(rendertest::RenderWorld::kWidth / 2,
                                                              rendertest::RenderWorld::kHeight / 2, ground));
    EXPECT_NEAR(ground[0], target.x, 8.0f);
    EXPECT_NEAR(ground[2], target.z, 8.0f);
    // The outer visible rectangle is cached and on 64-unit blocks.
    float outerMin[3], outerMax[3];
    u.GetGroundPlaneVisibleAreaRectangle(nullptr, nullptr, outerMin, outerMax);
    EXPECT_EQ(std::fmod(outerMin[0], 64.0f), 0.0f);
    EXPECT_EQ(std::fmod(outerMax[2], 64.0f), 0.0f);
    EXPECT_LT(outerMin[0], target.x);
    EXPECT_GT(outerMax[0], target.x);
}

TEST(ViewUtilities, BoxTests) {
    rendertest::RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    const cY3DVector3 t = world.control->GetViewTargetPosition();
    const float inMin[3] = {t.x - 8, 0, t.z - 8}, inMax[3] = {t.x + 8, 16, t.z + 8};
    const float farMin[3] = {t.x + 3000, 0, t.z + 3000}, farMax[3] = {t.x + 3016, 16, t.z + 3016};
    EXPECT_TRUE(u.IsBoundingBoxInViewFrustum(inMin, inMax));
    EXPECT_FALSE(u.IsBoundingBoxInViewFrustum(farMin, farMax));
    // With the whole viewport the draw frustum is the view frustum.
    u.BuildDrawFrustumForWholeViewport();
    EXPECT_FALSE(u.IsDrawFrustumPartial());
    for (int dx = -600; dx <= 600; dx += 40) {
        const float mn[3] = {t.x + dx, 0, t.z - dx / 2.0f}, mx[3] = {t.x + dx + 16, 40, t.z - dx / 2.0f + 16};
        EXPECT_EQ(u.IsBoundingBoxInDrawFrustum(mn, mx), u.IsBoundingBoxInViewFrustum(mn, mx)) << dx;
    }
    // A partial draw frustum of the left quarter sees the middle box no longer.
    const int32 tl[2] = {0, 0},
                br[2] = {rendertest::RenderWorld::kWidth / 4, rendertest::RenderWorld::kHeight};
    u.BuildDrawFrustumDataFromViewportRect(tl, br);
    EXPECT_TRUE(u.IsDrawFrustumPartial());
    EXPECT_FALSE(u.IsBoundingBoxInDrawFrustum(inMin, inMax));
    EXPECT_TRUE(u.IsBoundingBoxInViewFrustum(inMin, inMax));
    // The box's viewport rectangle holds its projected centre.
    int32 topLeft[2], bottomRight[2];
    u.ProjectBoundingBoxToViewportRectangle(inMin, inMax, topLeft, bottomRight);
    EXPECT_LT(topLeft[0], rendertest::RenderWorld::kWidth / 2);
    EXPECT_GT(bottomRight[0], rendertest::RenderWorld::kWidth / 2);
    EXPECT_LT(topLeft[1], rendertest::RenderWorld::kHeight / 2);
    EXPECT_GT(bottomRight[1], rendertest::RenderWorld::kHeight / 2);
}
