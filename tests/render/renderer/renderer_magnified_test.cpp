// The view magnified past the nearest zoom (the virtual zoom step): what the renderer keeps, culls
// and picks must follow the magnification as it follows a zoom, at every rotation and at the city's
// corners, and going back to the nearest zoom must leave nothing of the magnified view behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/offscreen_drawing.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/checkered_ground.h"
#include "render/renderer/offscreen_renderer_test.h"
#include "render/renderer/render_world.h"
#include "render/renderer/unculled_boxes.h"
#include "render/view/vx9_view_utilities.h"

using rendertest::BoxModel;
using rendertest::CheckeredGround;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;
using rendertest::UnculledBoxes;

namespace {

class RendererMagnified : public rendertest::OffscreenRendererTest {
protected:
    RendererMagnified() : OffscreenRendererTest("render_magnified.conf") {}

    // Fills the view around the target with small boxes, static and dynamic ones mixed.
    void Lattice(RenderWorld& world, UnculledBoxes& every, std::vector<cJNAutoRefCount<BoxModel>>& models) {
        const cY3DVector3 t = world.control->GetViewTargetPosition();
        const float unit = world.control->GetUnitsPerPixel();
        const float step = 30.0f * unit, size = 9.0f * unit;
        const float reach = 1.6f * float(width > height ? width : height) * unit;
        int n = 0;
        for (float x = t.x - reach; x <= t.x + reach; x += step)
            for (float z = t.z - reach; z <= t.z + reach; z += step) {
                if (x < 0 || z < 0 || x + size > 4096 || z + size > 4096)
                    continue;
                models.push_back(cJNAutoRefCount<BoxModel>(
                    new BoxModel(cY3DBoundingBox(x, 0, z, x + size, size * float(1 + n % 3), z + size),
                                 n % 4 == 3 ? kDynamicModel : kStaticBuilding)));
                const cY3DVector4 colour(0.3f + 0.1f * float(n % 7), 0.2f + 0.1f * float(n % 5),
                                         0.9f - 0.1f * float(n % 6), 1.0f);
                models.back()->colour = colour;
                every.boxes.push_back(models.back().get());
                every.colours.push_back(colour);
                ++n;
            }
        for (auto& m : models)
            ASSERT_TRUE(world.renderer->InsertModel(m.get()));
    }

    // Two frames as the renderer chooses to draw them (no forced redraw), then the same boxes
    // drawn unculled on a whole redraw: the pictures must agree.
    void ExpectKeptPictureAsUnculled(RenderWorld& world, std::vector<cJNAutoRefCount<BoxModel>>& models,
                                     UnculledBoxes& every, const std::string& name, int& dumped) {
        ASSERT_TRUE(world.renderer->Draw());
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage got = ReadBack();
        every.on = true;
        for (auto& m : models)
            m->colour.w = 0.0f;
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage want = ReadBack();
        every.on = false;
        for (auto& m : models)
            m->colour.w = 1.0f;
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const ImageDifference d = CompareImages(want, got, 3);
        EXPECT_LT(d.pixelsOver, width * height / 1000) << "largest difference " << d.largest;
        if (d.pixelsOver >= width * height / 1000 && dumped < 6)
            Dump(name + "_" + std::to_string(dumped++), got, want);
    }
};

} // namespace

// Magnified from the nearest zoom and back, at the middle and the corners of the city and at every
// rotation: the frames after each step show what the models drawn unculled show.
TEST_F(RendererMagnified, MagnifyingAndBackRedrawsTheKeptPictureAtEveryTurn) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<UnculledBoxes> every(new UnculledBoxes);
    ASSERT_TRUE(world.renderer->AddViewObject(every.get(), 0, 0));
    int dumped = 0;
    for (const float corner : {2048.0f, 8.0f, 4088.0f})
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "at " << corner << " rotation " << rotation);
            world.control->SetZoomAndRotation(4, rotation);
            world.control->SetViewTargetPosition(cY3DVector3(corner, 0, corner));
            std::vector<cJNAutoRefCount<BoxModel>> models;
            every.get()->boxes.clear();
            every.get()->colours.clear();
            // The lattice of the magnified view covers the nearest zoom's view too.
            ASSERT_TRUE(world.control->ZoomIn());
            ASSERT_EQ(world.control->GetVirtualZoom(), 5);
            Lattice(world, *every.get(), models);
            ASSERT_TRUE(world.control->ZoomOut());
            world.renderer->ForceFullRedraw();
            ASSERT_TRUE(world.renderer->Draw());

            ASSERT_TRUE(world.control->ZoomIn());
            ExpectKeptPictureAsUnculled(world, models, *every.get(), "magnified_in", dumped);
            ASSERT_TRUE(world.control->ZoomOut());
            ExpectKeptPictureAsUnculled(world, models, *every.get(), "magnified_out", dumped);
            for (auto& m : models)
                ASSERT_TRUE(world.renderer->RemoveModel(m.get()));
        }
}

// Magnified by a whole step and by fractions of one, scrolls of fractions of a pixel and of many
// pixels move the kept picture as a whole redraw places it, at every rotation.
TEST_F(RendererMagnified, ScrollsOfAMagnifiedViewMoveTheKeptPictureWithTheView) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
    ASSERT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (int i = 0; i < 40; ++i) {
        const float x = 1950.0f + float((i * 37) % 200), z = 1950.0f + float((i * 53) % 200);
        models.push_back(cJNAutoRefCount<BoxModel>(
            new BoxModel(cY3DBoundingBox(x, 0, z, x + 6, 5.0f + float(i % 5) * 4, z + 6),
                         i % 5 == 4 ? kDynamicModel : kStaticBuilding)));
        models.back()->colour = cY3DVector4(0.3f + 0.015f * float(i), 0.8f - 0.01f * float(i), 0.4f, 1.0f);
        ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
    }
    int dumped = 0;
    for (const float zoom : {4.5f, 5.0f, 4.25f})
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            world.control->SetZoomAndRotation(4, rotation);
            ASSERT_TRUE(world.control->SetZoom(zoom));
            world.control->SetViewTargetPosition(cY3DVector3(2048, 0, 2048));
            ASSERT_TRUE(world.renderer->Draw());
            const float steps[][2] = {{0.3f, 0.0f},    {0.4f, 0.7f},   {5.5f, -3.3f},
                                      {-17.25f, 9.5f}, {0.49f, 0.49f}, {33.3f, 0.1f}};
            for (const auto& s : steps) {
                const float unit = world.control->GetUnitsPerPixel();
                world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * (s[0] * unit) +
                                                     world.control->GetUp() * (s[1] * unit));
                for (int f = 0; f < 3; ++f)
                    ASSERT_TRUE(world.renderer->Draw());
                const RGBAImage got = ReadBack();
                world.renderer->ForceFullRedraw();
                ASSERT_TRUE(world.renderer->Draw());
                const RGBAImage want = ReadBack();
                const ImageDifference d = CompareImages(want, got, 3);
                EXPECT_LT(d.pixelsOver, width * height / 1000)
                    << s[0] << "," << s[1] << " largest " << d.largest;
                if (d.pixelsOver >= width * height / 1000 && dumped < 6)
                    Dump("magscroll_" + std::to_string(dumped++), got, want);
            }
        }
}

// Boxes of every shape, tall, wide and overlapping, strewn over the view: at any pixel, also just
// past the view's edges, the pick answers the box the pixel's ray meets first, at every zoom, the
// magnified ones too, and rotation, in the middle of the city and at its corners.
TEST(RendererPicking, APickAnswersTheBoxTheRayMeetsFirst) {
    RenderWorld world;
    const int32 w = RenderWorld::kWidth, h = RenderWorld::kHeight;
    uint32 seed = 12345; // a fixed run
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    int hits = 0;
    for (const float zoom : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 4.5f, 5.0f})
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            world.control->SetZoomAndRotation(zoom < 4.0f ? int32(zoom) : 4, rotation);
            world.control->SetZoom(zoom);
            for (const float c : {2048.0f, 8.0f, 4088.0f}) {
                world.control->SetViewTargetPosition(cY3DVector3(c, 0, c));
                const float unit = world.control->GetUnitsPerPixel();
                VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
                std::vector<cJNAutoRefCount<BoxModel>> boxes;
                for (int i = 0; i < 40; ++i) {
                    float g[3];
                    ASSERT_TRUE(u.GetViewportPointIntersectionWithGroundPlane(int32(rnd(0, float(w))),
                                                                              int32(rnd(0, float(h))), g));
                    const float sx = rnd(1, 60) * unit, sz = rnd(1, 60) * unit, sy = rnd(1, 200) * unit;
                    float x0 = std::clamp(g[0] - sx / 2, 0.0f, 4096.0f - sx),
                          z0 = std::clamp(g[2] - sz / 2, 0.0f, 4096.0f - sz);
                    boxes.push_back(cJNAutoRefCount<BoxModel>(
                        new BoxModel(cY3DBoundingBox(x0, 0, z0, x0 + sx, sy, z0 + sz),
                                     i % 3 == 0 ? kDynamicModel : kStaticBuilding)));
                    boxes.back()->pickByRay = true;
                    ASSERT_TRUE(world.renderer->InsertModel(boxes.back().get()));
                }
                ASSERT_TRUE(world.renderer->Draw());
                for (int k = 0; k < 300; ++k) {
                    const int32 x = int32(rnd(-2, float(w + 2))), y = int32(rnd(-2, float(h + 2)));
                    cY3DVector3 o, d;
                    world.camera->GetEyeRay(cY3DVector2(float(x), float(y)), o, d);
                    BoxModel* best = nullptr;
                    float bestD = 3.4028235e38f;
                    for (auto& b : boxes) {
                        float dist;
                        if (b->RayDistance(o, d, dist) && dist < bestD) {
                            bestD = dist;
                            best = b.get();
                        }
                    }
                    cIY3DModelInstance* picked = nullptr;
                    hits += world.renderer->Pick(x, y, nullptr, picked) ? 1 : 0;
                    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(best))
                        << "zoom " << zoom << " rotation " << rotation << " at " << c << ", pixel " << x
                        << "," << y;
                    if (picked)
                        picked->Release();
                }
                for (auto& b : boxes)
                    ASSERT_TRUE(world.renderer->RemoveModel(b.get()));
            }
        }
    EXPECT_GT(hits, 4000) << "most rays meet a box";
}
