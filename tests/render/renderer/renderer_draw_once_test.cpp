// Every model a frame shows is drawn once in it: at the city's middle, sides and corners, at every
// zoom and rotation, for models inside the grid, along its edges and past them.
#include <gtest/gtest.h>

#include <vector>

#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

using rendertest::BoxModel;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

struct Placed {
    cJNAutoRefCount<BoxModel> box;
    int before = 0;
};

// Boxes over the whole city and a little past its sides: small ones on a grid, tall and wide ones
// spanning many quadrants, and some straddling each side.
std::vector<Placed> Scatter(RenderWorld& world, int32 props) {
    std::vector<Placed> all;
    for (float x = 24.0f; x < 4096.0f; x += 160.0f)
        for (float z = 40.0f; z < 4096.0f; z += 160.0f)
            all.push_back({world.Box(x, z, 12.0f, 10.0f, props)});
    for (float t = 0.0f; t <= 4096.0f; t += 512.0f) {
        all.push_back({world.Box(t, 0.0f, 40.0f, 30.0f, props)});
        all.push_back({world.Box(0.0f, t, 40.0f, 30.0f, props)});
        all.push_back({world.Box(t, 4096.0f, 40.0f, 30.0f, props)});
        all.push_back({world.Box(4096.0f, t, 40.0f, 30.0f, props)});
        all.push_back({world.Box(t, t, 200.0f, 300.0f, props)});
    }
    return all;
}

} // namespace

TEST(RendererDrawOnce, EveryShownModelIsDrawnOnceAtEveryZoomTurnAndCorner) {
    for (const int32 props : {kDynamicModel, kStaticBuilding}) {
        RenderWorld world;
        std::vector<Placed> all = Scatter(world, props);
        std::vector<Placed*> filed;
        for (Placed& p : all)
            if (world.renderer->InsertModel(p.box.get()))
                filed.push_back(&p);
        ASSERT_GT(filed.size(), all.size() / 2);
        const float targets[][2] = {{2048, 2048}, {8, 8}, {4088, 8}, {8, 4088}, {4088, 4088}, {2048, 4}, {4092, 2048}};
        for (int32 zoom = 0; zoom < 6; ++zoom)
            for (int32 rotation = 0; rotation < 4; ++rotation)
                for (const auto& t : targets) {
                    SCOPED_TRACE(testing::Message() << (props == kDynamicModel ? "dynamic" : "static") << " zoom "
                                                    << zoom << " rotation " << rotation << " at " << t[0] << ","
                                                    << t[1]);
                    world.control->SetZoomAndRotation(zoom, rotation);
                    world.control->SetViewTargetPosition(cY3DVector3(t[0], 0, t[1]));
                    ASSERT_TRUE(world.renderer->Draw());
                    world.renderer->ForceFullRedraw();
                    for (Placed* p : filed)
                        p->before = p->box->draws;
                    ASSERT_TRUE(world.renderer->Draw());
                    int shown = 0;
                    for (Placed* p : filed) {
                        const int drawn = p->box->draws - p->before;
                        const bool visible = world.renderer->IsModelVisible(p->box.get(), 2);
                        shown += visible ? 1 : 0;
                        EXPECT_LE(drawn, 1) << p->box->bounds.min.x << "," << p->box->bounds.min.z;
                        if (visible)
                            EXPECT_EQ(drawn, 1) << p->box->bounds.min.x << "," << p->box->bounds.min.z << " "
                                                << p->box->bounds.max.x << "," << p->box->bounds.max.z;
                    }
                    EXPECT_GT(shown, 0) << "every view here shows some of the models";
                    if (HasFailure())
                        return;
                }
        for (Placed* p : filed)
            world.renderer->RemoveModel(p->box.get());
        world.renderer->Draw();
    }
}
