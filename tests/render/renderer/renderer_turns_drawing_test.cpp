// The renderer drawing for real at every zoom and view rotation: the models it files in its grid and
// visits quadrant by quadrant must give the picture that drawing every model without any culling
// gives, in the middle of the city and at its corners, and the kept picture must follow a scroll, a
// zoom and a rotation made before one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "model3d/resources/model_fixtures.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/checkered_ground.h"
#include "render/renderer/offscreen_renderer_test.h"
#include "render/renderer/render_world.h"
#include "render/renderer/unculled_boxes.h"

using rendertest::BoxModel;
using rendertest::CheckeredGround;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;
using rendertest::UnculledBoxes;

namespace {

class RendererTurnsDrawing : public rendertest::OffscreenRendererTest {
protected:
    RendererTurnsDrawing() : OffscreenRendererTest("render_turns_drawing.conf") {}

    // Draws the models through the renderer's grid (`draws` frames), then the same boxes through
    // `all`, which culls nothing, and expects the two pictures the same but for a few pixels; a
    // pair that differs is written as <name>_<n>, while fewer than `maxDumps` were.
    void ExpectGridDrawsAsUnculled(RenderWorld& world, std::vector<cJNAutoRefCount<BoxModel>>& models,
                                   UnculledBoxes& all, int draws, const std::string& name, int& dumped,
                                   int maxDumps) {
        all.on = false;
        for (auto& m : models)
            m->colour.w = 1.0f;
        world.renderer->ForceFullRedraw();
        for (int i = 0; i < draws; ++i)
            ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage got = ReadBack();
        all.on = true;
        for (auto& m : models)
            m->colour.w = 0.0f;
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage want = ReadBack();
        const ImageDifference d = CompareImages(want, got, 3);
        EXPECT_LT(d.pixelsOver, width * height / 1000) << "largest difference " << d.largest;
        if (d.pixelsOver >= width * height / 1000 && dumped < maxDumps)
            Dump(name + "_" + std::to_string(dumped++), got, want);
    }

};

// A lattice coordinate as a box's corner inside the city (0 to 4096): itself when the box fits, the
// border when it is the one lattice point a step or less beyond it, none otherwise.
bool IntoCity(float c, float step, float size, float& out) {
    if (c >= 0 && c <= 4096 - size)
        out = c;
    else if (c < 0 && c >= -step)
        out = 0;
    else if (c > 4096 - size && c < 4096 - size + step)
        out = 4096 - size;
    else
        return false;
    return true;
}

} // namespace

// A lattice of small boxes over and beyond the view, static and dynamic ones mixed, inserted once at
// each zoom and then seen at the four rotations: every box in view is drawn and none twice, also
// where the view looks at the city's corners, with boxes against the city's border.
TEST_F(RendererTurnsDrawing, EveryZoomAndTurnDrawsWhatAnUnculledDrawShows) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<UnculledBoxes> all(new UnculledBoxes);
    ASSERT_TRUE(world.renderer->AddViewObject(all.get(), 0, 0));

    const float targets[][2] = {{2048, 2048}, {8, 8}, {4088, 8}, {8, 4088}, {4088, 4088}, {2048, 4090}};
    int dumped = 0;
    for (const auto& target : targets)
        for (int32 zoom = 0; zoom < 5; ++zoom) {
            ASSERT_TRUE(world.control->SetZoomAndRotation(zoom, 0) || world.control->GetZoom() == zoom);
            world.control->SetViewTargetPosition(cY3DVector3(target[0], 0, target[1]));
            const cY3DVector3 t = world.control->GetViewTargetPosition();
            const float unit = world.control->GetUnitsPerPixel();
            const float step = 36.0f * unit, size = 10.0f * unit;
            const float reach = 1.6f * float(width > height ? width : height) * unit;
            std::vector<cJNAutoRefCount<BoxModel>> models;
            all->boxes.clear();
            all->colours.clear();
            int32 n = 0;
            for (float x = t.x - reach; x <= t.x + reach; x += step)
                for (float z = t.z - reach; z <= t.z + reach; z += step) {
                    // Inside the city; the nearest lattice point beyond a border is pushed
                    // against it.
                    float x0, z0;
                    if (!IntoCity(x, step, size, x0) || !IntoCity(z, step, size, z0))
                        continue;
                    models.push_back(cJNAutoRefCount<BoxModel>(
                        new BoxModel(cY3DBoundingBox(x0, 0, z0, x0 + size, size * float(1 + n % 3), z0 + size),
                                     n % 4 == 3 ? kDynamicModel : kStaticBuilding)));
                    const cY3DVector4 colour(0.3f + 0.1f * float(n % 7), 0.2f + 0.1f * float(n % 5),
                                             0.9f - 0.1f * float(n % 6), 1.0f);
                    models.back()->colour = colour;
                    all->boxes.push_back(models.back().get());
                    all->colours.push_back(colour);
                    ++n;
                }
            for (auto& m : models)
                ASSERT_TRUE(world.renderer->InsertModel(m.get()));
            for (int32 rotation = 0; rotation < 4; ++rotation) {
                SCOPED_TRACE(testing::Message() << "target " << target[0] << "," << target[1] << " zoom " << zoom
                                                << " rotation " << rotation);
                if (rotation != 0)
                    ASSERT_TRUE(world.control->SetRotation(rotation));
                ExpectGridDrawsAsUnculled(world, models, *all.get(), 2, "render_turn", dumped, 6);
            }
            for (auto& m : models)
                ASSERT_TRUE(world.renderer->RemoveModel(m.get()));
            ASSERT_TRUE(world.control->SetRotation(0) || world.control->GetRotation() == 0);
            ASSERT_TRUE(world.renderer->Draw());
        }
}

// Scrolls, zooms and rotations made together before one frame, some with changes to the static
// picture waiting: the first frame after them and the frames after it show what a whole redraw of
// the same view shows.
TEST_F(RendererTurnsDrawing, AScrollAZoomAndATurnBeforeOneFrameLeaveNothingStale) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
    ASSERT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (int i = 0; i < 24; ++i) {
        const float x = 1900.0f + float((i * 37) % 300), z = 1900.0f + float((i * 53) % 300);
        models.push_back(cJNAutoRefCount<BoxModel>(new BoxModel(
            cY3DBoundingBox(x, 0, z, x + 14, 10.0f + float(i % 5) * 8, z + 14), i % 5 == 4 ? kDynamicModel : kStaticBuilding)));
        models.back()->colour = cY3DVector4(0.3f + 0.03f * float(i), 0.8f - 0.02f * float(i), 0.4f, 1.0f);
        ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
    }
    ASSERT_TRUE(world.control->SetZoom(2));
    ASSERT_TRUE(world.renderer->Draw());

    const auto scroll = [&](float dx, float dy) {
        const float unit = world.control->GetUnitsPerPixel();
        world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                             world.control->GetRight() * (dx * unit) +
                                             world.control->GetUp() * (dy * unit));
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    BoxModel* moved = models[3].get();
    const Step steps[] = {
        {"scroll, zoom in, turn left", [&] { scroll(40, 10); world.control->ZoomIn(); world.control->RotateLeft(); }},
        {"turn right, scroll", [&] { world.control->RotateRight(); scroll(-30, 25); }},
        {"zoom out, scroll, turn", [&] { world.control->ZoomOut(); scroll(50, -20); world.control->RotateLeft(); }},
        {"a move waiting, scroll, turn", [&] {
             moved->bounds = cY3DBoundingBox(2010, 0, 2010, 2030, 30, 2030);
             ASSERT_TRUE(world.renderer->MoveModel(moved));
             ASSERT_TRUE(world.renderer->Draw()); // the move's rectangles wait in the queue
             scroll(20, 0);
             world.control->RotateLeft();
         }},
        {"a removal, scroll, zoom in", [&] {
             ASSERT_TRUE(world.renderer->RemoveModel(models[5].get()));
             scroll(-15, -15);
             world.control->ZoomIn();
         }},
        {"scroll there and back, turn twice", [&] {
             scroll(60, 0);
             scroll(-60, 0);
             world.control->RotateLeft();
             world.control->RotateLeft();
         }},
    };
    int dumped = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Every step turns or zooms the view, so even its first frame has nothing left to wait for.
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage first = ReadBack();
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage settled = ReadBack();
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage want = ReadBack();
        for (const RGBAImage* got : {&first, &settled}) {
            const ImageDifference d = CompareImages(want, *got, 3);
            EXPECT_LT(d.pixelsOver, width * height / 500)
                << (got == &first ? "first frame" : "settled") << ", largest difference " << d.largest;
            if (d.pixelsOver >= width * height / 500 && dumped < 6)
                Dump("render_together_" + std::to_string(dumped++), *got, want);
        }
    }
}

// At every zoom and rotation, tall and wide buildings added, moved, changed and removed are redrawn
// through dirty rectangles only: once the queue has been worked through, the kept picture is the
// whole redraw's, so each turn's rectangles cover all a building's pixels, its top and sides.
TEST_F(RendererTurnsDrawing, ChangesAtEveryZoomAndTurnLeaveNothingStale) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
    ASSERT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
    int dumped = 0;
    // The pitches differ from zoom to zoom up to zoom 3; zoom 4 is the nearest.
    for (const int32 zoom : {0, 2, 4})
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            world.control->SetZoomAndRotation(zoom, rotation);
            const float unit = world.control->GetUnitsPerPixel();
            const cY3DVector3 t = world.control->GetViewTargetPosition();
            // Sizes in pixels, so that each zoom sees the same shapes: a tower, a long low block,
            // a block deep along z.
            const auto box = [&](float x, float z, float sx, float h, float sz) {
                return cY3DBoundingBox(t.x + x * unit, 0, t.z + z * unit, t.x + (x + sx) * unit, h * unit,
                                       t.z + (z + sz) * unit);
            };
            cJNAutoRefCount<BoxModel> a(new BoxModel(box(-60, -40, 14, 90, 14), kStaticBuilding));
            cJNAutoRefCount<BoxModel> b(new BoxModel(box(10, 20, 70, 12, 10), kStaticBuilding));
            cJNAutoRefCount<BoxModel> c(new BoxModel(box(30, -70, 10, 30, 60), kStaticBuilding));
            a->colour = cY3DVector4(0.9f, 0.3f, 0.2f, 1.0f);
            b->colour = cY3DVector4(0.9f, 0.9f, 0.3f, 1.0f);
            c->colour = cY3DVector4(0.7f, 0.3f, 0.9f, 1.0f);
            ASSERT_TRUE(world.renderer->InsertModel(a.get()));
            ASSERT_TRUE(world.renderer->InsertModel(c.get()));
            ASSERT_TRUE(world.renderer->Draw());
            const auto settleAndCompare = [&](const char* step) {
                SCOPED_TRACE(step);
                for (int frame = 0; frame < 8; ++frame)
                    ASSERT_TRUE(world.renderer->Draw());
                ASSERT_TRUE(world.renderer->IsBackingStoreValid() || zoom >= 4);
                const RGBAImage got = ReadBack();
                world.renderer->ForceFullRedraw();
                ASSERT_TRUE(world.renderer->Draw());
                const RGBAImage want = ReadBack();
                const ImageDifference d = CompareImages(want, got, 3);
                EXPECT_LT(d.pixelsOver, width * height / 1000) << "largest difference " << d.largest;
                if (d.pixelsOver >= width * height / 1000 && dumped < 6)
                    Dump("render_turn_change_" + std::to_string(dumped++), got, want);
            };
            ASSERT_TRUE(world.renderer->InsertModel(b.get()));
            settleAndCompare("added");
            a->bounds = box(-20, -50, 14, 90, 14);
            ASSERT_TRUE(world.renderer->MoveModel(a.get()));
            settleAndCompare("moved");
            c->bounds = box(30, -70, 10, 60, 60);
            c->colour = cY3DVector4(0.2f, 0.6f, 0.9f, 1.0f);
            ASSERT_TRUE(world.renderer->ChangeModel(c.get(), 2));
            settleAndCompare("grown and changed");
            ASSERT_TRUE(world.renderer->RemoveModel(b.get()));
            ASSERT_TRUE(world.renderer->RemoveModel(a.get()));
            settleAndCompare("removed");
            ASSERT_TRUE(world.renderer->RemoveModel(c.get()));
            ASSERT_TRUE(world.renderer->Draw());
        }
}

// Scrolled while the view shakes, in every direction and by more than the shake's reach: the kept
// picture stays where the camera is: the shaken frames after the scrolls and the frames once the
// shake has stopped are the whole redraw's.
TEST_F(RendererTurnsDrawing, ScrollsDuringAShakeKeepThePictureInPlace) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
    ASSERT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (int i = 0; i < 16; ++i) {
        const float x = 1950.0f + float((i * 41) % 200), z = 1950.0f + float((i * 67) % 200);
        models.push_back(cJNAutoRefCount<BoxModel>(
            new BoxModel(cY3DBoundingBox(x, 0, z, x + 12, 12.0f + float(i % 4) * 10, z + 12), kStaticBuilding)));
        models.back()->colour = cY3DVector4(0.9f - 0.04f * float(i), 0.3f + 0.04f * float(i), 0.5f, 1.0f);
        ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
    }
    ASSERT_TRUE(world.control->SetZoom(3));
    ASSERT_TRUE(world.renderer->Draw());

    cVX9ShakeDescription steady;
    steady.duration = 1000.0f;
    steady.amplitude = {1.5f};
    steady.frequency = {0.0f};
    steady.tableType = 0;
    const uint32 shake = world.renderer->StartScreenShake(steady, nullptr);
    ASSERT_TRUE(world.renderer->Draw());
    float sx = 0, sy = 0;
    world.renderer->GetShakeOffsets(sx, sy);
    ASSERT_TRUE(sx != 0.0f || sy != 0.0f);
    const float moves[][2] = {{30, 0}, {0, -25}, {-20, 15}, {12, 12}, {-40, -8}};
    for (const auto& m : moves) {
        const float unit = world.control->GetUnitsPerPixel();
        world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                             world.control->GetRight() * (m[0] * unit) +
                                             world.control->GetUp() * (m[1] * unit));
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
    }
    const auto expectTheWholeRedraws = [&](const char* name) {
        const RGBAImage got = ReadBack();
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage want = ReadBack();
        const ImageDifference d = CompareImages(want, got, 3);
        EXPECT_LT(d.pixelsOver, width * height / 500) << name << ", largest difference " << d.largest;
        if (d.pixelsOver >= width * height / 500)
            Dump(name, got, want);
    };
    expectTheWholeRedraws("render_shaken_scroll");
    world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                         world.control->GetRight() * (25 * world.control->GetUnitsPerPixel()));
    ASSERT_TRUE(world.renderer->Draw());
    world.renderer->StopScreenShake(shake);
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    world.renderer->GetShakeOffsets(sx, sy);
    ASSERT_EQ(sx, 0.0f);
    ASSERT_EQ(sy, 0.0f);
    expectTheWholeRedraws("render_scroll_after_shake");
}

// With a ground-plane background picture, a view over a corner or a side of the city shows the
// picture all round the city at every zoom and rotation: no pixel is left in the clear colour.
TEST_F(RendererTurnsDrawing, TheGroundPictureFillsTheViewAroundTheCityAtEveryZoomAndTurn) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
    ASSERT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
    cJNAutoRefCount<cKWBuffer> picture(new cKWBuffer);
    ASSERT_TRUE(picture->Init(8, 8, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            picture->SetPixel(x, y, 0xFF306090u);
    ASSERT_TRUE(world.renderer->SetBackgroundPicture(picture.get(), true));
    const float targets[][2] = {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}, {2048, 0}, {4096, 2048}};
    int dumped = 0;
    for (const auto& target : targets)
        for (int32 zoom = 0; zoom < 5; ++zoom)
            for (int32 rotation = 0; rotation < 4; ++rotation) {
                SCOPED_TRACE(testing::Message() << "target " << target[0] << "," << target[1] << " zoom " << zoom
                                                << " rotation " << rotation);
                world.control->SetZoomAndRotation(zoom, rotation);
                world.control->SetViewTargetPosition(cY3DVector3(target[0], 0, target[1]));
                ASSERT_TRUE(world.renderer->Draw());
                const RGBAImage got = ReadBack();
                uint32 cleared = 0;
                for (uint32 y = 0; y < height; ++y)
                    for (uint32 x = 0; x < width; ++x) {
                        const uint8* p = got.At(x, y);
                        cleared += p[0] > 240 && p[1] < 16 && p[2] > 240 ? 1 : 0;
                    }
                EXPECT_EQ(cleared, 0u);
                if (cleared != 0 && dumped < 4) {
                    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
                    WritePNG(std::string(tmp ? tmp : ".") + "/render_ground_picture_" + std::to_string(dumped++) +
                                 ".png",
                             got);
                }
            }
}

namespace {

// A model of three coloured quads in vertex colours, none like another turned: a red floor 24 by
// 12, a green wall along its x = 0 end, 16 high, and a blue fin at its z = 12 side, 8 long. Drawn
// without culling, so both faces show.
cJNAutoRefCount<cY3DResModel> ThreeQuadModel() {
    cY3DModelRecordWriter w(1, 5);
    const uint32 red = 0xFF2020E0u, green = 0xFF20C020u, blue = 0xFFE02020u;
    const sVF_V3F_C4UB v[12] = {
        {-12, 0, -6, red},  {12, 0, -6, red},  {12, 0, 6, red},    {-12, 0, 6, red},
        {-12, 0, -6, green}, {-12, 0, 6, green}, {-12, 16, 6, green}, {-12, 16, -6, green},
        {-12, 0, 6, blue},  {-4, 0, 6, blue},  {-4, 10, 6, blue},  {-12, 10, 6, blue},
    };
    w.AddVertices(kGDVertexFormatV3F_C4UB, v, 12);
    w.AddIndices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11});
    w.AddPrimitives({{kGDPrimTriangleList, 0, 18}});
    cY3DResMaterial m;
    m.renderFlags = 0x02 | 0x80 | 0x100; // depth test and writes, colour writes
    m.depthFunc = kGDTestLessEqual;
    m.blendSource = kGDBlendOne;
    m.blendDest = kGDBlendZero;
    m.stageCount = 0;
    w.AddMaterial(m);
    w.AddMesh("three", {{0, 0, 0, 0}});
    return model3dtest::ReadModel(w.Bytes());
}

// The count of pixels differing by more than the tolerance between the two pictures, with the
// second moved by up to a pixel each way (the camera puts the city's corner on a whole pixel, so a
// turned view may sit a pixel off): the smallest over the nine shifts.
uint32 DifferenceUpToAPixel(const RGBAImage& a, const RGBAImage& b, uint32 tolerance) {
    uint32 best = ~0u;
    for (int32 dy = -1; dy <= 1; ++dy)
        for (int32 dx = -1; dx <= 1; ++dx) {
            uint32 over = 0;
            for (uint32 y = 1; y + 1 < a.height; ++y)
                for (uint32 x = 1; x + 1 < a.width; ++x) {
                    const uint8* p = a.At(x, y);
                    const uint8* q = b.At(uint32(int32(x) + dx), uint32(int32(y) + dy));
                    for (int c = 0; c < 3; ++c)
                        if (uint32(std::abs(int32(p[c]) - int32(q[c]))) > tolerance) {
                            ++over;
                            break;
                        }
                }
            best = std::min(best, over);
        }
    return best;
}

} // namespace

// A model turned with the view, so that it faces the camera the same way, looks the same at every
// rotation: the picture of each turn is the first turn's, pixel for pixel (a pixel's shift aside).
// Static and dynamic, at a far and a near zoom.
TEST_F(RendererTurnsDrawing, AModelTurnedWithTheViewLooksTheSameAtEveryRotation) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<cY3DResModel> model = ThreeQuadModel();
    ASSERT_TRUE(model);
    int dumped = 0;
    for (const int32 properties : {kStaticBuilding, kDynamicModel})
        for (const int32 zoom : {2, 4}) {
            cIY3DModelInstance* instance = nullptr;
            ASSERT_TRUE(model->GetModelInstance(0, &instance));
            instance->SetProperties(properties);
            RGBAImage first;
            for (int32 rotation = 0; rotation < 4; ++rotation) {
                SCOPED_TRACE(testing::Message() << "properties " << properties << " zoom " << zoom << " rotation "
                                                << rotation);
                world.control->SetZoomAndRotation(zoom, rotation);
                world.control->SetViewTargetPosition(cY3DVector3(2048, 0, 2048));
                // The model turned a third of the way from the view's right, seen from its corner,
                // and some 200 pixels long whatever the zoom.
                const cY3DVector3 right = world.control->GetRight();
                const float c = std::cos(0.5f), s = std::sin(0.5f);
                const cY3DVector3 across(right.x * c - right.z * s, 0, right.x * s + right.z * c);
                cY3DTransform t;
                t.SetRotation(cY3DVector3(-across.z, 0, across.x), cY3DVector3(0, 1, 0));
                t.SetScale(200.0f * world.control->GetUnitsPerPixel() / 24.0f);
                t.SetTranslation(cY3DVector3(2048, 0, 2048));
                instance->SetTransform(t);
                if (rotation == 0)
                    ASSERT_TRUE(world.renderer->InsertModel(instance));
                else
                    ASSERT_TRUE(world.renderer->MoveModel(instance));
                for (int frame = 0; frame < 6; ++frame)
                    ASSERT_TRUE(world.renderer->Draw());
                const RGBAImage got = ReadBack();
                if (rotation == 0) {
                    first = got;
                    uint32 shown = 0; // the model covers part of the view
                    for (uint32 i = 0; i < got.width * got.height; ++i)
                        shown += got.pixels[4 * i + 2] < 100 ? 1 : 0;
                    ASSERT_GT(shown, 200u);
                    continue;
                }
                const uint32 over = DifferenceUpToAPixel(first, got, 8);
                EXPECT_LT(over, width * height / 2000);
                if (over >= width * height / 2000 && dumped < 4)
                    Dump("render_turned_model_" + std::to_string(dumped++), got, first);
            }
            ASSERT_TRUE(world.renderer->RemoveModel(instance));
            ASSERT_TRUE(world.renderer->Draw());
            instance->Release();
        }
}

// The same models, inserted once, seen through every zoom and rotation changed together, from the
// farthest view to the nearest and back: every frame shows what drawing all of them unculled shows.
TEST_F(RendererTurnsDrawing, TheSameModelsThroughEveryZoomAndTurnChangedTogether) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<UnculledBoxes> all(new UnculledBoxes);
    ASSERT_TRUE(world.renderer->AddViewObject(all.get(), 0, 0));
    std::vector<cJNAutoRefCount<BoxModel>> models;
    int32 n = 0;
    for (float x = 1748; x <= 2348; x += 20)
        for (float z = 1748; z <= 2348; z += 20, ++n) {
            const float size = 4.0f + float(n % 3) * 2.0f;
            models.push_back(cJNAutoRefCount<BoxModel>(
                new BoxModel(cY3DBoundingBox(x, 0, z, x + size, size * float(1 + n % 4), z + size),
                             n % 5 == 2 ? kDynamicModel : kStaticBuilding)));
            const cY3DVector4 colour(0.3f + 0.1f * float(n % 7), 0.2f + 0.1f * float(n % 5),
                                     0.9f - 0.1f * float(n % 6), 1.0f);
            models.back()->colour = colour;
            all->boxes.push_back(models.back().get());
            all->colours.push_back(colour);
            ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
        }
    const int32 views[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {3, 2}, {2, 1}, {1, 3}, {0, 2}, {4, 3}};
    int dumped = 0;
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v[0] << " rotation " << v[1]);
        world.control->SetZoomAndRotation(v[0], v[1]);
        ExpectGridDrawsAsUnculled(world, models, *all.get(), 1, "render_same_models", dumped, 4);
    }
    for (auto& m : models)
        ASSERT_TRUE(world.renderer->RemoveModel(m.get()));
}

// Translucent models are drawn from the farthest to the nearest at every rotation: three half
// transparent boxes in a row that overlap on the screen look as they do drawn unculled in that
// order.
TEST_F(RendererTurnsDrawing, TranslucentModelsAreDrawnFarthestFirstAtEveryRotation) {
    RenderWorld world(driver, int32(width), int32(height));
    const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
    world.renderer->SetViewportClearColor(clear);
    cJNAutoRefCount<UnculledBoxes> all(new UnculledBoxes);
    ASSERT_TRUE(world.renderer->AddViewObject(all.get(), 0, 0));
    const cY3DVector4 colours[3] = {{0.9f, 0.2f, 0.2f, 0.5f}, {0.2f, 0.9f, 0.2f, 0.5f}, {0.2f, 0.2f, 0.9f, 0.5f}};
    int dumped = 0;
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        world.control->SetZoomAndRotation(3, rotation);
        world.control->SetViewTargetPosition(cY3DVector3(2048, 0, 2048));
        cY3DVector3 eye;
        world.camera->GetPosition(eye);
        cY3DVector3 forward = cY3DVector3(2048, 0, 2048) - eye;
        forward.Normalize();
        // In a row along the view's direction on the ground, 12 units apart.
        const cY3DVector3 along(forward.x, 0, forward.z);
        std::vector<cJNAutoRefCount<BoxModel>> models;
        for (int i = 0; i < 3; ++i) {
            const float cx = 2048 + along.x * 12.0f * float(i - 1), cz = 2048 + along.z * 12.0f * float(i - 1);
            models.push_back(cJNAutoRefCount<BoxModel>(
                new BoxModel(cY3DBoundingBox(cx - 8, 0, cz - 8, cx + 8, 24, cz + 8), kDynamicModel)));
            models.back()->attributes.flags = VX9DrawAttributes::kTranslucent;
            models.back()->colour = colours[(i + rotation) % 3];
        }
        // Drawn in the renderer, in no particular order of insertion.
        for (const int i : {1, 2, 0})
            ASSERT_TRUE(world.renderer->InsertModel(models[size_t(i)].get()));
        all->on = false;
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage got = ReadBack();
        for (auto& m : models)
            ASSERT_TRUE(world.renderer->RemoveModel(m.get()));
        // Unculled, the farthest (last along the view) first.
        all->boxes.clear();
        all->colours.clear();
        for (const int i : {2, 1, 0}) {
            all->boxes.push_back(models[size_t(i)].get());
            all->colours.push_back(models[size_t(i)]->colour);
        }
        all->on = true;
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage want = ReadBack();
        const ImageDifference d = CompareImages(want, got, 3);
        EXPECT_LT(d.pixelsOver, width * height / 1000) << "largest difference " << d.largest;
        if (d.pixelsOver >= width * height / 1000 && dumped < 4)
            Dump("render_translucent_" + std::to_string(dumped++), got, want);
        all->on = false;
    }
}
