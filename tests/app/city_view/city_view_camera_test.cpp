// The city view's camera in the running game: it learns the size of the city it shows, opens on the
// middle of that city, looks from the city's own corner in every turn of the view and holds its
// target within bounds built from that city.
#include <gtest/gtest.h>

#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "framework/core/qp_pointers.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"

namespace cityviewcamera {

class CityViewCamera : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:2"; }

    // A new city of `size` x `size` world units, with the view running over its terrain.
    cVX93DRender* MakeCityOfSize(float size) {
        app->GetNewCitySpecification()->citySize = size;
        if (MakeCity() == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        return renderer->GetDrawContext()->terrainView != nullptr ? renderer : nullptr;
    }
};

// A city of 64 x 64 cells (the game founds larger ones, but reads small ones from their files).
TEST_F(CityViewCamera, ASmallCityIsSeenFromItsMiddleAndHeldWithinItsOwnCorners) {
    cVX93DRender* renderer = MakeCityOfSize(1024.0f);
    ASSERT_NE(renderer, nullptr) << "the city view did not start over the terrain";
    cVX9CameraControl* control = VX9CityCameraControl();
    ASSERT_NE(control, nullptr);
    // The view opens on the middle of the city: the ground at the screen's centre is the city's
    // (it stands above y = 0, so the line of sight meets it a little nearer the camera).
    uint32 width = 0, height = 0;
    renderer->GetViewportSize(width, height);
    float ground[3] = {0, 0, 0};
    ASSERT_TRUE(renderer->PickTerrain(int32(width / 2), int32(height / 2), ground, false, true))
        << "no ground at the middle of the screen";
    EXPECT_NEAR(ground[0], 512.0f, 96.0f);
    EXPECT_NEAR(ground[2], 512.0f, 96.0f);

    // Scrolling towards the viewer, a hundred units a step, stops at the city's nearest corner.
    const float kDown = 1.5707963f;
    for (int i = 0; i < 100; ++i)
        control->ScrollByViewportAngle(kDown, 4.0f);
    EXPECT_NEAR(control->GetViewTargetPosition().x, 1024.0f, 2.0f);
    EXPECT_NEAR(control->GetViewTargetPosition().z, 1024.0f, 2.0f);

    // Each turn looks from the city's own far corner, and a target left well beyond the nearest
    // corner of the turn (where a script may put it) comes back to that corner with the turn.
    struct Turn {
        int32 rotation;
        float far[2], nearest[2];
    };
    const Turn turns[] = {{1, {1024, 0}, {0, 1024}},
                          {2, {1024, 1024}, {0, 0}},
                          {3, {0, 1024}, {1024, 0}},
                          {0, {0, 0}, {1024, 1024}}};
    for (const Turn& turn : turns) {
        const float beyond[2] = {turn.nearest[0] + 3.0f * (turn.nearest[0] - turn.far[0]),
                                 turn.nearest[1] + 3.0f * (turn.nearest[1] - turn.far[1])};
        ASSERT_TRUE(control->SetViewTargetPosition(cY3DVector3(beyond[0], 0.0f, beyond[1])));
        ASSERT_TRUE(control->SetRotation(turn.rotation));
        Run(1);
        EXPECT_EQ(control->GetBasePoint(), cY3DVector3(turn.far[0], 0.0f, turn.far[1])) << "turn " << turn.rotation;
        const cY3DVector3 target = control->GetViewTargetPosition();
        EXPECT_NEAR(target.x, turn.nearest[0], 2.0f) << "turn " << turn.rotation;
        EXPECT_NEAR(target.z, turn.nearest[1], 2.0f) << "turn " << turn.rotation;
    }

    // Read back from its file, the city is seen where the player left it: the last turn, with the
    // target at that turn's nearest corner.
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->LoadCity(cJNString(SavePathOfCity()), nullptr));
    renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    ASSERT_NE(renderer, nullptr);
    for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
        Run(1);
    Run(2);
    control = VX9CityCameraControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetRotation(), 0);
    EXPECT_EQ(control->GetZoom(), 2);
    EXPECT_NEAR(control->GetViewTargetPosition().x, 1024.0f, 2.0f);
    EXPECT_NEAR(control->GetViewTargetPosition().z, 1024.0f, 2.0f);
}

// An obliterated city is rebuilt under a view that starts afresh; the player goes on looking at
// it from the zoom and the turn they had chosen, not from the view's starting zoom, and at the
// closest zoom magnified (a zoom of 5) when they were there.
TEST_F(CityViewCamera, AnObliteratedCityIsSeenAtTheZoomAndTurnItWasSeenAtBefore) {
    ASSERT_NE(MakeCityOfSize(1024.0f), nullptr) << "the city view did not start over the terrain";
    ASSERT_TRUE(app->SaveCity(false));
    const struct {
        float zoom;
        int32 rotation;
    } cases[] = {{4.0f, 3}, {5.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", turn " << c.rotation);
        cVX9CameraControl* control = VX9CityCameraControl();
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->SetZoom(c.zoom));
        control->SetRotation(c.rotation);
        ASSERT_EQ(control->GetVirtualZoom(), static_cast<int32>(c.zoom));
        Run(1);

        ASSERT_TRUE(app->DoCityObliteration());
        Run(1);
        control = VX9CityCameraControl();
        ASSERT_NE(control, nullptr) << "the rebuilt city has no view";
        EXPECT_EQ(control->GetVirtualZoom(), static_cast<int32>(c.zoom)) << "the view came back at another zoom";
        EXPECT_EQ(control->GetRotation(), c.rotation);
    }
}

} // namespace cityviewcamera
