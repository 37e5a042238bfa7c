// Picking at the edges of the view: a model standing under a pixel at a corner or side of the view is
// the one picked there, at every zoom and rotation, and again after the view has been resized.
#include <gtest/gtest.h>

#include <vector>

#include "render/renderer/render_world.h"
#include "render/view/vx9_view_utilities.h"

using rendertest::BoxModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

// Pixels at the corners and the middles of the sides of a view of the given size, two pixels in.
std::vector<std::pair<int32, int32>> EdgePixels(int32 w, int32 h) {
    return {{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}, {w / 2, 2}, {w / 2, h - 3}, {2, h / 2}, {w - 3, h / 2}};
}

// Stands a small box on the ground under each edge pixel and picks at each pixel: the box under it
// must be the one picked.
void ExpectEdgePicks(RenderWorld& world, int32 w, int32 h) {
    VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    const float unit = world.control->GetUnitsPerPixel();
    std::vector<cJNAutoRefCount<BoxModel>> boxes;
    const auto pixels = EdgePixels(w, h);
    for (const auto& [x, y] : pixels) {
        float g[3];
        ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(x, y, g));
        boxes.push_back(world.Box(g[0], g[2], 2.0f * unit, 1.0f * unit, kStaticBuilding));
        boxes.back()->pickByRay = true;
        ASSERT_TRUE(world.renderer->InsertModel(boxes.back().get())) << x << "," << y;
    }
    ASSERT_TRUE(world.renderer->Draw());
    for (size_t i = 0; i < pixels.size(); ++i) {
        cIY3DModelInstance* picked = nullptr;
        EXPECT_TRUE(world.renderer->Pick(pixels[i].first, pixels[i].second, nullptr, picked))
            << "at " << pixels[i].first << "," << pixels[i].second;
        EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(boxes[i].get()))
            << "at " << pixels[i].first << "," << pixels[i].second;
        if (picked != nullptr)
            picked->Release();
    }
    for (auto& box : boxes)
        ASSERT_TRUE(world.renderer->RemoveModel(box.get()));
    ASSERT_TRUE(world.renderer->Draw());
}

} // namespace

TEST(RendererPickingEdges, EveryCornerAndSidePicksItsModelAtEveryZoomAndTurnAndAfterAResize) {
    RenderWorld world;
    const std::pair<int32, int32> sizes[] = {{RenderWorld::kWidth, RenderWorld::kHeight}, {500, 180}, {160, 400}};
    for (const auto& [w, h] : sizes) {
        if (w != RenderWorld::kWidth) {
            world.renderer->SetViewportSize(uint32(w), uint32(h));
            world.control->SetViewportSize(w, h);
            world.control->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
        }
        // The middle of the city and its corners, where the nearest one lies past the end of the
        // renderer's grid at the near zooms.
        for (const float corner : {2048.0f, 8.0f, 4088.0f})
            for (int32 zoom = 0; zoom < 5; ++zoom)
                for (int32 rotation = 0; rotation < 4; ++rotation) {
                    SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << corner << " zoom " << zoom
                                                    << " rotation " << rotation);
                    world.control->SetZoomAndRotation(zoom, rotation);
                    world.control->SetViewTargetPosition(cY3DVector3(corner, 0, corner));
                    ExpectEdgePicks(world, w, h);
                }
    }
}

// Views of one pixel, a few pixels and the largest size the renderer takes: frames, scrolls, turns
// and picks at and beyond their edges run without fault and pick nothing where nothing stands.
TEST(RendererPickingEdges, ViewsOfOddSizesDrawScrollAndPick) {
    const std::pair<int32, int32> sizes[] = {{1, 1}, {3, 2}, {2, 700}, {4096, 8}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        RenderWorld world(nullptr, w, h);
        auto box = world.Box(2048, 2048, 16, 16, kStaticBuilding);
        box->pickByRay = true;
        ASSERT_TRUE(world.renderer->InsertModel(box.get()));
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            world.control->SetZoomAndRotation(rotation + 1, rotation);
            ASSERT_TRUE(world.renderer->Draw());
            world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                 world.control->GetRight() * 3.0f);
            ASSERT_TRUE(world.renderer->Draw());
            for (const auto& [x, y] : {std::pair{-5, -5}, {w, h}, {w / 2, h / 2}, {w + 100, -100}}) {
                cIY3DModelInstance* picked = nullptr;
                if (world.renderer->Pick(x, y, nullptr, picked)) {
                    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(box.get()));
                    picked->Release();
                }
            }
        }
        ASSERT_TRUE(world.renderer->RemoveModel(box.get()));
        ASSERT_TRUE(world.renderer->Draw());
    }
}

// A view shrunk to nothing (a minimised window) draws and picks nothing without fault; grown back it
// draws and picks at its edges as before.
TEST(RendererPickingEdges, AViewShrunkToNothingAndBackPicksAtItsEdgesAgain) {
    RenderWorld world;
    auto box = world.Box(2048, 2048, 16, 16, kStaticBuilding);
    box->pickByRay = true;
    ASSERT_TRUE(world.renderer->InsertModel(box.get()));
    for (const auto& [w, h] : {std::pair{0, 0}, {0, 300}, {300, 0}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        world.renderer->SetViewportSize(uint32(w), uint32(h));
        world.control->SetViewportSize(w, h);
        world.control->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
        world.renderer->Draw();
        for (const auto& [x, y] : {std::pair{0, 0}, {-1, -1}, {1, 1}}) {
            cIY3DModelInstance* picked = nullptr;
            if (world.renderer->Pick(x, y, nullptr, picked)) {
                EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(box.get()));
                picked->Release();
            }
        }
    }
    ASSERT_TRUE(world.renderer->RemoveModel(box.get()));
    world.renderer->SetViewportSize(uint32(RenderWorld::kWidth), uint32(RenderWorld::kHeight));
    world.control->SetViewportSize(RenderWorld::kWidth, RenderWorld::kHeight);
    world.control->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        world.control->SetZoomAndRotation(2, rotation);
        ExpectEdgePicks(world, RenderWorld::kWidth, RenderWorld::kHeight);
    }
}
