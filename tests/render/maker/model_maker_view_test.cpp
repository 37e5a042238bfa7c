// The model maker's view over the city view's renderer: present only while the renderer and its
// view utilities are, and answering with the renderer's viewport, zoom, scale and visible-terrain
// metrics.
#include <gtest/gtest.h>

#include "render/maker/vx9_model_maker_services.h"
#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

namespace {

TEST(ModelMakerView, FollowsTheCityViewsRenderer) {
    cIVX9ModelMakerView* view = VX9DefaultModelMakerView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsAvailable()) << "no city view";
    EXPECT_EQ(view->GetViewportWidth(), 0u);
    float rect[4];
    EXPECT_FALSE(view->GetVisibleGroundRect(rect));
    {
        rendertest::RenderWorld world;
        ASSERT_TRUE(view->IsAvailable());
        EXPECT_EQ(view->GetViewportWidth(), uint32(rendertest::RenderWorld::kWidth));
        int32 zoom = -1, rotation = -1;
        view->GetZoomAndRotation(zoom, rotation);
        EXPECT_EQ(zoom, world.control->GetZoom());
        EXPECT_EQ(rotation, world.control->GetRotation());
        VX9ViewUtilities* utilities = world.renderer->GetViewUtilities();
        EXPECT_EQ(view->GetWorldToScreenScale(), utilities->ViewFrustum().pixelsPerUnit);
        EXPECT_GT(view->GetWorldToScreenScale(), 0.0f);
        utilities->visibleCentre = cY3DVector3(100, 0, 200);
        const float metrics[4] = {10, 20, 300, 400};
        std::copy(metrics, metrics + 4, utilities->visibleRect);
        ASSERT_TRUE(view->GetVisibleGroundRect(rect));
        EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>(metrics, metrics + 4));
        float centre[2];
        ASSERT_TRUE(view->GetCentreGroundPoint(centre));
        EXPECT_EQ(centre[0], 100.0f);
        EXPECT_EQ(centre[1], 200.0f);
    }
    EXPECT_FALSE(view->IsAvailable()) << "gone with the renderer";
}

} // namespace
