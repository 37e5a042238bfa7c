// The view utilities against the camera at every zoom and rotation: the sines and cosines they keep
// must turn a point the way the camera does, and the city's corners, edges and visible walls must
// agree with what the camera shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

TEST(ViewTurns, ProjectionsAgreeWithTheCameraOffCentre) {
    rendertest::RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    std::pair<float, float> firstCorners[4];
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            world.control->SetZoomAndRotation(zoom, rotation); // false when unchanged
            ASSERT_TRUE(u.IsReady());
            int32 z, r;
            u.GetZoomAndRotation(z, r);
            ASSERT_EQ(z, zoom);
            ASSERT_EQ(r, rotation);
            const cY3DVector3 t = world.control->GetViewTargetPosition();
            const float step = 40.0f / float(1 << zoom);
            for (auto [dx, dy, dz] :
                 {std::tuple{1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {-1.f, 1.f, 0.5f}, {0.7f, 0.3f, -1.f}}) {
                const cY3DVector3 w(t.x + dx * step, t.y + dy * step, t.z + dz * step);
                cY3DVector3 byCamera;
                ASSERT_TRUE(world.camera->Project(w, byCamera));
                float p[3] = {w.x, w.y, w.z};
                u.ProjectPointToViewportCoordinates(p);
                EXPECT_NEAR(p[0], byCamera.x, 0.05f) << zoom << " " << rotation << " " << dx << dz;
                EXPECT_NEAR(p[1], byCamera.y, 0.05f) << zoom << " " << rotation << " " << dx << dz;
                // And back.
                u.UnProjectPointFromViewportCoordinatesToWorldCoordinates(p);
                EXPECT_NEAR(p[0], w.x, 0.05f);
                EXPECT_NEAR(p[2], w.z, 0.05f);
                // The ground under the projected point lies along the eye ray through it.
                float q[3] = {w.x, 0, w.z};
                u.ProjectPointToViewportCoordinates(q);
                float g[3];
                ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(int32(std::lround(q[0])),
                                                                          int32(std::lround(q[1])), g));
                EXPECT_NEAR(g[0], w.x, 4.0f * step);
                EXPECT_NEAR(g[2], w.z, 4.0f * step);
                const float pt[3] = {w.x, w.y, w.z};
                EXPECT_TRUE(u.IsPointInViewFrustum(pt));
            }
            // The camera looks from the side of the two visible walls: at rotation 0 the walls at
            // max x and max z, so it sits toward +x and +z of its target.
            int32 a, b;
            u.GetVisibleEdges(a, b);
            float ea[3], eb[3];
            VX9ViewUtilities::GetVectorForEdge(ea, a);
            VX9ViewUtilities::GetVectorForEdge(eb, b);
            cY3DVector3 eye;
            world.camera->GetPosition(eye);
            const float ex = eye.x - t.x, ez = eye.z - t.z;
            EXPECT_GT(ex * ea[0] + ez * ea[2], 0.0f) << "edge " << a << " at rotation " << rotation;
            EXPECT_GT(ex * eb[0] + ez * eb[2], 0.0f) << "edge " << b << " at rotation " << rotation;
            // The corners turn with the view: looking at the city's middle, corner c shows at the
            // same place on the screen whatever the rotation, corner 0 the leftmost.
            if (zoom == 0) {
                float left = 1e9f;
                int32 leftmost = -1;
                for (int32 c = 0; c < 4; ++c) {
                    float corner[3];
                    u.GetCityCornerPosition(c, corner);
                    u.ProjectPointToViewportCoordinates(corner);
                    if (rotation == 0)
                        firstCorners[c] = {corner[0], corner[1]};
                    EXPECT_NEAR(corner[0], firstCorners[c].first, 1.0f) << c << " at rotation " << rotation;
                    EXPECT_NEAR(corner[1], firstCorners[c].second, 1.0f) << c << " at rotation " << rotation;
                    if (corner[0] < left)
                        left = corner[0], leftmost = c;
                }
                EXPECT_EQ(leftmost, 0) << rotation;
            }
        }
}

// Box tests and box rectangles against the box's corners seen through the camera, around the view's
// target at every zoom and rotation.
TEST(ViewTurns, BoxTestsAndRectanglesMatchTheProjectedCorners) {
    rendertest::RenderWorld world;
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    const float width = float(rendertest::RenderWorld::kWidth),
                height = float(rendertest::RenderWorld::kHeight);
    int checkedIn = 0, checkedOut = 0;
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            world.control->SetZoomAndRotation(zoom, rotation);
            u.BuildDrawFrustumForWholeViewport();
            const cY3DVector3 t = world.control->GetViewTargetPosition();
            const float reach = 1200.0f / float(1 << zoom), size = 24.0f / float(1 << zoom);
            for (float dx = -reach; dx <= reach; dx += reach / 8)
                for (float dz = -reach; dz <= reach; dz += reach / 8) {
                    const float mn[3] = {t.x + dx, 0, t.z + dz},
                                mx[3] = {t.x + dx + size, size, t.z + dz + size};
                    float sx[8], sy[8];
                    bool anyInside = false;
                    for (int i = 0; i < 8; ++i) {
                        float p[3] = {(i & 1) ? mx[0] : mn[0], (i & 2) ? mx[1] : mn[1],
                                      (i & 4) ? mx[2] : mn[2]};
                        u.ProjectPointToViewportCoordinates(p);
                        sx[i] = p[0];
                        sy[i] = p[1];
                        anyInside |= p[0] > 1 && p[0] < width - 1 && p[1] > 1 && p[1] < height - 1;
                    }
                    const float loX = *std::min_element(sx, sx + 8), hiX = *std::max_element(sx, sx + 8);
                    const float loY = *std::min_element(sy, sy + 8), hiY = *std::max_element(sy, sy + 8);
                    const bool allOutside = hiX < -1 || loX > width + 1 || hiY < -1 || loY > height + 1;
                    const bool seen = u.IsBoundingBoxInViewFrustum(mn, mx);
                    if (anyInside) {
                        ++checkedIn;
                        EXPECT_TRUE(seen) << zoom << " " << rotation << " at " << dx << ", " << dz;
                    }
                    if (allOutside) {
                        ++checkedOut;
                        EXPECT_FALSE(seen) << zoom << " " << rotation << " at " << dx << ", " << dz;
                    }
                    EXPECT_EQ(u.IsBoundingBoxInDrawFrustum(mn, mx), seen);
                    // The rectangle reaches every corner's pixel.
                    int32 tl[2], br[2];
                    u.ProjectBoundingBoxToViewportRectangle(mn, mx, tl, br);
                    EXPECT_LE(float(tl[0]), loX + 0.01f) << zoom << " " << rotation;
                    EXPECT_LE(float(tl[1]), loY + 0.01f) << zoom << " " << rotation;
                    EXPECT_GE(float(br[0]), hiX - 0.01f) << zoom << " " << rotation;
                    EXPECT_GE(float(br[1]), hiY - 0.01f) << zoom << " " << rotation;
                }
        }
    EXPECT_GT(checkedIn, 100);
    EXPECT_GT(checkedOut, 100);
}
