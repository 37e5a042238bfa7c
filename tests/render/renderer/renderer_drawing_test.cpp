// The renderer drawing for real: Mesa's OpenGL through SDL's offscreen video driver, a fake terrain
// (a checkered ground drawn as a view object of the static picture) and a few box models, read back
// after a frame, a scroll and a zoom and compared with the expected pictures. A scrolled frame,
// made of the copied old picture and a redrawn strip, must also match the same view drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "occupants/neutral_lighting.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/checkered_ground.h"
#include "render/renderer/offscreen_renderer_test.h"
#include "render/renderer/render_world.h"
#include "util/text/jn_string.h"

using rendertest::BoxModel;
using rendertest::CheckeredGround;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {


class RendererDrawing : public rendertest::OffscreenRendererTest {
protected:
    RendererDrawing() : OffscreenRendererTest("render_drawing.conf") {}

    // Puts the checkered ground into the static picture under a sky-blue clear colour; the ground
    // is the caller's to keep for the test.
    cJNAutoRefCount<CheckeredGround> ShowGround(RenderWorld& world) const {
        const float clear[4] = {0.55f, 0.7f, 0.9f, 1.0f};
        world.renderer->SetViewportClearColor(clear);
        cJNAutoRefCount<CheckeredGround> ground(new CheckeredGround);
        EXPECT_TRUE(world.renderer->AddViewObject(ground.get(), 0, 0));
        return ground;
    }

    // The picture on screen, which the kept picture made, against the same view drawn whole; both
    // are written as <name>_kept.png and <name>_whole.png to the scratch folder when they differ.
    void ExpectTheWholeRedrawsPicture(RenderWorld& world, const std::string& name) const {
        const RGBAImage kept = ReadBack();
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage whole = ReadBack();
        const ImageDifference difference = CompareImages(whole, kept, 3);
        EXPECT_LT(difference.pixelsOver, width * height / 500) << "largest difference " << difference.largest;
        if (difference.pixelsOver >= width * height / 500) {
            const char* tmp = std::getenv("VELDRANE_TEST_TMP");
            const std::string base = std::string(tmp ? tmp : ".") + "/" + name;
            WritePNG(base + "_kept.png", kept);
            WritePNG(base + "_whole.png", whole);
        }
    }

};

} // namespace

TEST_F(RendererDrawing, AFrameAScrollAndAZoom) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    struct Placed {
        float x, z, size, height;
        cY3DVector4 colour;
        int32 properties;
    };
    const Placed placed[] = {
        {2048, 2048, 96, 160, {0.85f, 0.85f, 0.8f, 1.0f}, kStaticBuilding},
        {2200, 1950, 64, 90, {0.8f, 0.45f, 0.3f, 1.0f}, kStaticBuilding},
        {1900, 2150, 128, 40, {0.6f, 0.6f, 0.75f, 1.0f}, kStaticBuilding},
        {2100, 2150, 24, 12, {0.95f, 0.85f, 0.1f, 1.0f}, kDynamicModel},
    };
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (const Placed& p : placed) {
        models.push_back(world.Box(p.x, p.z, p.size, p.height, p.properties));
        models.back()->colour = p.colour;
        ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
    }
    ASSERT_TRUE(cVX93DRender::HasBackingStore());

    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    const std::string frame = MatchExpectedPicture("render/city_frame", ReadBack(), 3);
    EXPECT_TRUE(frame.empty()) << frame;

    // Scrolled: the copied picture and the redrawn strip, compared with the same view drawn whole.
    const int groundDraws = ground->updates;
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 120.0f));
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(ground->updates, groundDraws + 1); // the strip only
    const RGBAImage scrolled = ReadBack();
    const std::string scroll = MatchExpectedPicture("render/city_scrolled", scrolled, 3);
    EXPECT_TRUE(scroll.empty()) << scroll;
    world.renderer->ForceFullRedraw();
    ASSERT_TRUE(world.renderer->Draw());
    const ImageDifference whole = CompareImages(scrolled, ReadBack(), 3);
    EXPECT_LT(whole.pixelsOver, width * height / 500) << "largest difference " << whole.largest;

    ASSERT_TRUE(world.control->ZoomIn());
    ASSERT_TRUE(world.renderer->Draw());
    const RGBAImage zoomed = ReadBack();
    const std::string zoom = MatchExpectedPicture("render/city_zoomed", zoomed, 3);
    EXPECT_TRUE(zoom.empty()) << zoom;

    // A snapshot saved to a file holds the frame on screen.
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : ".") + "/render_snapshot.png";
    std::remove(path.c_str());
    ASSERT_TRUE(world.renderer->TakeSnapshot(cJNString(path.c_str()), false));
    RGBAImage saved;
    ASSERT_TRUE(ReadPNG(path, saved));
    ASSERT_EQ(saved.width, width);
    ASSERT_EQ(saved.height, height);
    const ImageDifference snapshot = CompareImages(zoomed, saved, 1);
    EXPECT_EQ(snapshot.pixelsOver, 0u) << "largest difference " << snapshot.largest;
    std::remove(path.c_str());
}

// A partial redraw (a dirty region, a strip of a vertical scroll) draws its rectangle's own part of
// the view: anywhere in the view, not only where it is centred, it matches the whole frame, and it
// leaves the screen outside its rectangle as it was.
TEST_F(RendererDrawing, APartialRedrawAnywhereInTheViewMatchesTheWholeFrame) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (const float x : {1850.0f, 2048.0f, 2250.0f})
        for (const float z : {1850.0f, 2048.0f, 2250.0f}) {
            models.push_back(world.Box(x, z, 48, 64, kStaticBuilding));
            models.back()->colour = cY3DVector4(0.8f, 0.3f + (x - 1850.0f) / 800.0f, 0.3f, 1.0f);
            ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
        }
    ASSERT_TRUE(world.renderer->Draw());
    const RGBAImage whole = ReadBack();

    const int32 w = int32(width), h = int32(height);
    const cJNRect rects[] = {
        {0, 0, w, h / 3},                 // a strip along the top
        {w / 4, h / 2, w, h},             // the lower right
        {w / 8, h / 8, w / 2, h / 2 - 8}, // above and left of the middle
    };
    // The part of a picture inside a rectangle, and the count of pixels outside it that are not the
    // given colour.
    const auto inside = [](const RGBAImage& image, const cJNRect& r) {
        RGBAImage part;
        part.width = uint32(r.Width());
        part.height = uint32(r.Height());
        for (int32 y = r.top; y < r.bottom; ++y)
            part.pixels.insert(part.pixels.end(), image.At(uint32(r.left), uint32(y)),
                               image.At(uint32(r.left), uint32(y)) + 4 * part.width);
        return part;
    };
    const auto changedOutside = [&](const RGBAImage& image, const cJNRect& r, const uint8* colour) {
        uint32 changed = 0;
        for (uint32 y = 0; y < height; ++y)
            for (uint32 x = 0; x < width; ++x)
                if ((int32(x) < r.left || int32(x) >= r.right || int32(y) < r.top || int32(y) >= r.bottom) &&
                    !std::equal(colour, colour + 3, image.At(x, y)))
                    ++changed;
        return changed;
    };
    for (const cJNRect& rect : rects) {
        SCOPED_TRACE(testing::Message()
                     << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
        // The screen is painted magenta first, so that only what the partial redraw draws can match.
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kGDClearColor);
        const uint8 magenta[3] = {255, 0, 255};
        ASSERT_EQ(changedOutside(ReadBack(), cJNRect(0, 0, 0, 0), magenta), 0u);
        world.renderer->DoPartialViewUpdate(rect, cVX93DRender::kReasonDirtyRegion);
        const RGBAImage redrawn = ReadBack();
        const ImageDifference difference = CompareImages(inside(whole, rect), inside(redrawn, rect), 3);
        // The rasteriser may place an edge pixel differently along the rectangle's border, no more.
        EXPECT_LT(difference.pixelsOver, uint32(rect.Width() + rect.Height()))
            << "largest difference " << difference.largest;
        EXPECT_EQ(changedOutside(redrawn, rect, magenta), 0u) << "the redraw stays inside its rectangle";
        if (difference.pixelsOver >= uint32(rect.Width() + rect.Height())) {
            const char* tmp = std::getenv("VELDRANE_TEST_TMP");
            WritePNG(std::string(tmp ? tmp : ".") + "/render_partial_redraw.png", redrawn);
        }
    }
}

// The sky beyond the city's border keeps the renderer's clear colour on every whole redraw, also
// after something else drew with a clear colour of its own on the same driver between frames (the
// graphic system clears each next frame to black, the intro and the screen buffer clear with theirs).
TEST_F(RendererDrawing, TheSkyKeepsItsColourAfterAnotherClearOnTheDriver) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    world.control->SetViewTargetPosition(cY3DVector3(8, 0, 8));
    const uint8 sky[3] = {141, 179, 230}; // the clear colour ShowGround gives, as bytes
    const auto skyPixels = [&](const RGBAImage& image) {
        uint32 n = 0;
        for (uint32 y = 0; y < image.height; ++y)
            for (uint32 x = 0; x < image.width; ++x) {
                const uint8* p = image.At(x, y);
                n += std::abs(p[0] - sky[0]) <= 2 && std::abs(p[1] - sky[1]) <= 2 && std::abs(p[2] - sky[2]) <= 2;
            }
        return n;
    };
    world.renderer->ForceFullRedraw();
    ASSERT_TRUE(world.renderer->Draw());
    const uint32 first = skyPixels(ReadBack());
    ASSERT_GT(first, width * height / 10) << "the view looks beyond the city's corner";
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kGDClearColor);
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(skyPixels(ReadBack()), first);
    }
}

// A part of the view beyond the city's corner redrawn under a dim light (dusk) shows the same sky
// as a whole redraw: the light dims what stands in the city, not the clear colour.
TEST_F(RendererDrawing, APartialRedrawOfTheSkyUnderADimLightKeepsTheClearColour) {
    class DimLight final : public occtest::NeutralLighting {
    public:
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool QueryInterface(uint32, void**) override { return false; }
        void GetGlobalLight(cY3DVector3* out) override { *out = cY3DVector3(0.5f, 0.5f, 0.6f); }
    } light;
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    world.renderer->SetLightingManager(&light);
    world.control->SetViewTargetPosition(cY3DVector3(8, 0, 8));
    world.renderer->ForceFullRedraw();
    ASSERT_TRUE(world.renderer->Draw());
    const RGBAImage whole = ReadBack();
    const uint8 sky[3] = {141, 179, 230}; // the clear colour ShowGround gives, as bytes
    const uint8* corner = whole.At(0, 0);
    ASSERT_TRUE(std::equal(sky, sky + 3, corner)) << "the top left corner of the view shows the sky";
    // A region queued as dirty is redrawn in a later frame, in the middle of the frame's lit drawing.
    world.renderer->AddDirtyRectangle(2, cJNRect(0, 0, int32(width) / 4, int32(height) / 4), nullptr, 0);
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    const RGBAImage redrawn = ReadBack();
    const uint8* after = redrawn.At(0, 0);
    EXPECT_EQ(int(after[0]), int(sky[0]));
    EXPECT_EQ(int(after[1]), int(sky[1]));
    EXPECT_EQ(int(after[2]), int(sky[2]));
    world.renderer->SetLightingManager(nullptr);
}

// After each kind of change to the static picture, and once the renderer has worked its queues
// through, the picture on screen is the one a whole redraw gives: nothing stale is left in the
// backing store, nothing removed is still shown, nothing added is missing.
TEST_F(RendererDrawing, AfterEachChangeThePictureIsTheWholeRedrawsPicture) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    std::vector<cJNAutoRefCount<BoxModel>> models;
    const auto add = [&](float x, float z, float size, float height, float red) {
        models.push_back(world.Box(x, z, size, height, kStaticBuilding));
        models.back()->colour = cY3DVector4(red, 0.5f, 0.3f, 1.0f);
        return models.back().get();
    };
    BoxModel* a = add(2048, 2048, 48, 64, 0.9f);
    BoxModel* b = add(1950, 2120, 32, 40, 0.7f);
    BoxModel* c = add(2140, 1960, 40, 80, 0.5f);
    for (BoxModel* m : {a, b, c})
        ASSERT_TRUE(world.renderer->InsertModel(m));
    ASSERT_TRUE(world.control->SetZoom(3)); // near enough for a building to cover many pixels
    ASSERT_TRUE(world.renderer->Draw());

    int dumped = 0;
    const auto settleAndCompare = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
        ASSERT_TRUE(world.renderer->IsBackingStoreValid());
        ExpectTheWholeRedrawsPicture(world, "render_stale_" + std::to_string(++dumped));
    };

    BoxModel* d = add(2000, 1990, 36, 50, 0.3f);
    ASSERT_TRUE(world.renderer->InsertModel(d));
    settleAndCompare("a building added");
    b->bounds = cY3DBoundingBox(2080, 0, 2100, 2112, 40, 2132);
    ASSERT_TRUE(world.renderer->MoveModel(b));
    settleAndCompare("a building moved");
    ASSERT_TRUE(world.renderer->RemoveModel(c));
    settleAndCompare("a building removed");
    BoxModel* e = add(1990, 2060, 40, 70, 1.0f);
    ASSERT_TRUE(world.renderer->InsertModel(e));
    ASSERT_TRUE(world.renderer->RemoveModel(e));
    settleAndCompare("a building added and removed before a frame");
    ASSERT_TRUE(world.renderer->InsertModel(c));
    a->bounds = cY3DBoundingBox(2024, 0, 2024, 2072, 20, 2072);
    ASSERT_TRUE(world.renderer->MoveModel(a));
    settleAndCompare("a building added back and one lowered in its place");
    a->colour = cY3DVector4(0.2f, 0.3f, 0.9f, 1.0f);
    ASSERT_TRUE(world.renderer->ChangeModel(a, 2));
    settleAndCompare("a building's look changed");
    ASSERT_TRUE(world.renderer->RemoveModel(d));
    ASSERT_TRUE(world.renderer->InsertModel(d));
    d->bounds = cY3DBoundingBox(1900, 0, 1900, 1940, 50, 1940);
    ASSERT_TRUE(world.renderer->MoveModel(d));
    settleAndCompare("a building removed, added back and moved in one frame");
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 60.0f));
    ASSERT_TRUE(world.renderer->RemoveModel(b));
    settleAndCompare("a scroll with a removal");
    c->bounds = cY3DBoundingBox(2150, 0, 1990, 2180, 60, 2020);
    ASSERT_TRUE(world.renderer->MoveModel(c));
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() -
                                                     world.control->GetRight() * 40.0f));
    settleAndCompare("a move queued before a scroll");
    a->properties = kDynamicModel;
    ASSERT_TRUE(world.renderer->ChangeModel(a, 5));
    a->bounds = cY3DBoundingBox(2000, 0, 2060, 2030, 30, 2090);
    ASSERT_TRUE(world.renderer->MoveModel(a));
    settleAndCompare("a building made dynamic, then moved");
    a->properties = kStaticBuilding;
    ASSERT_TRUE(world.renderer->ChangeModel(a, 5));
    settleAndCompare("the building made static again");
    // Rectangles still waiting in the queue when the view scrolls move with the picture.
    BoxModel* f = add(2060, 1940, 30, 45, 0.6f);
    ASSERT_TRUE(world.renderer->InsertModel(f));
    ASSERT_TRUE(world.renderer->RemoveModel(d));
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_FALSE(world.renderer->DirtyQueue().Empty());
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 70.0f));
    settleAndCompare("a scroll while rectangles wait");
}

// A view scrolled in steps of less than a pixel keeps its kept picture where the camera is: the
// steps add up to whole pixels of scrolling, not to a picture left behind.
TEST_F(RendererDrawing, ScrollsOfLessThanAPixelAddUp) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    auto building = world.Box(2048, 2048, 48, 64, kStaticBuilding);
    building->colour = cY3DVector4(0.9f, 0.5f, 0.3f, 1.0f);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.control->SetZoom(3));
    ASSERT_TRUE(world.renderer->Draw());
    const float step = 0.3f * world.control->GetUnitsPerPixel();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                         world.control->GetRight() * step));
        ASSERT_TRUE(world.renderer->Draw());
    }
    ExpectTheWholeRedrawsPicture(world, "render_subpixel");
}

// Changes redrawn while the view is shaken land in the kept picture where they belong: once the
// shake is over, the picture is the whole redraw's.
TEST_F(RendererDrawing, ChangesRedrawnDuringAShakeLandInPlace) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    auto kept = world.Box(2048, 2048, 48, 64, kStaticBuilding);
    auto gone = world.Box(1990, 2080, 32, 40, kStaticBuilding);
    auto added = world.Box(2100, 1990, 32, 50, kStaticBuilding);
    kept->colour = cY3DVector4(0.9f, 0.5f, 0.3f, 1.0f);
    gone->colour = cY3DVector4(0.3f, 0.3f, 0.9f, 1.0f);
    added->colour = cY3DVector4(0.9f, 0.9f, 0.2f, 1.0f);
    ASSERT_TRUE(world.renderer->InsertModel(kept.get()));
    ASSERT_TRUE(world.renderer->InsertModel(gone.get()));
    ASSERT_TRUE(world.control->SetZoom(3));
    ASSERT_TRUE(world.renderer->Draw());

    cVX9ShakeDescription steady;
    steady.duration = 1000.0f;
    steady.amplitude = {1.5f}; // a steady offset of several pixels
    steady.frequency = {0.0f};
    steady.tableType = 0;
    const uint32 shake = world.renderer->StartScreenShake(steady, nullptr);
    ASSERT_TRUE(world.renderer->Draw());
    float sx = 0, sy = 0;
    world.renderer->GetShakeOffsets(sx, sy);
    ASSERT_TRUE(sx != 0.0f || sy != 0.0f);
    ASSERT_TRUE(world.renderer->RemoveModel(gone.get()));
    ASSERT_TRUE(world.renderer->InsertModel(added.get()));
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    world.renderer->StopScreenShake(shake);
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    world.renderer->GetShakeOffsets(sx, sy);
    ASSERT_EQ(sx, 0.0f);
    ASSERT_EQ(sy, 0.0f);
    ExpectTheWholeRedrawsPicture(world, "render_shaken");
}

// Many changes of every kind, in a fixed random order with frames drawn between some of them and
// a few scrolls: at every check the kept picture is the whole redraw's.
TEST_F(RendererDrawing, ARandomRunOfChangesLeavesNothingStale) {
    RenderWorld world(driver, int32(width), int32(height));
    const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
    ASSERT_TRUE(world.control->SetZoom(3));
    uint32 seed = 12345;
    const auto next = [&seed](uint32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto place = [&](BoxModel* m) {
        const float x = 1960.0f + float(next(160)), z = 1960.0f + float(next(160));
        const float size = 12.0f + float(next(30)), height = 10.0f + float(next(50));
        m->bounds = cY3DBoundingBox(x, 0, z, x + size, height, z + size);
    };
    std::vector<cJNAutoRefCount<BoxModel>> models;
    std::vector<bool> in;
    for (int i = 0; i < 12; ++i) {
        models.push_back(world.Box(0, 0, 1, 1, i % 4 == 3 ? kDynamicModel : kStaticBuilding));
        models.back()->colour = cY3DVector4(0.2f + 0.06f * float(i), 0.9f - 0.05f * float(i), 0.4f, 1.0f);
        place(models.back().get());
        in.push_back(false);
    }
    ASSERT_TRUE(world.renderer->Draw());
    for (int check = 0; check < 4; ++check) {
        SCOPED_TRACE(check);
        for (int op = 0; op < 60; ++op) {
            const uint32 i = next(uint32(models.size()));
            BoxModel* m = models[i].get();
            switch (next(6)) {
            case 0:
                if (!in[i])
                    in[i] = world.renderer->InsertModel(m);
                break;
            case 1:
                if (in[i])
                    ASSERT_TRUE(world.renderer->RemoveModel(m));
                in[i] = false;
                break;
            case 2:
                place(m);
                if (in[i])
                    ASSERT_TRUE(world.renderer->MoveModel(m));
                break;
            case 3:
                m->properties = m->properties == kStaticBuilding ? kDynamicModel : kStaticBuilding;
                if (in[i])
                    ASSERT_TRUE(world.renderer->ChangeModel(m, 5));
                break;
            case 4:
                ASSERT_TRUE(world.renderer->Draw());
                break;
            default:
                if (next(4) == 0) {
                    // Any direction: across, up or down, and both at once.
                    const float unit = world.control->GetUnitsPerPixel();
                    const float dx = (float(next(60)) - 30.0f) * unit, dy = (float(next(40)) - 20.0f) * unit;
                    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                                     world.control->GetRight() * dx +
                                                                     world.control->GetUp() * dy));
                }
                ASSERT_TRUE(world.renderer->Draw());
                break;
            }
        }
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
        ExpectTheWholeRedrawsPicture(world, "render_random_" + std::to_string(check));
    }
    for (size_t i = 0; i < models.size(); ++i)
        if (in[i])
            ASSERT_TRUE(world.renderer->RemoveModel(models[i].get()));
}

// A display-mode change drops the driver's buffer regions, and it hands their handles out again
// from the first. The renderer lets go of its kept picture's regions with the old mode and makes
// new ones in the new mode: the kept picture works again, and a region made by another in the new
// mode is neither copied into nor freed by the renderer.
TEST_F(RendererDrawing, ANewDisplayModeGetsAKeptPictureOfItsOwn) {
    cJNAutoRefCount<cIKWGBufferRegionExtension> regions;
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, regions.AsPPVoidParam()));
    uint32 other = 0;
    {
        RenderWorld world(driver, int32(width), int32(height));
        const cJNAutoRefCount<CheckeredGround> ground = ShowGround(world);
        auto building = world.Box(2048, 2048, 64, 96, kStaticBuilding);
        building->colour = cY3DVector4(0.9f, 0.5f, 0.3f, 1.0f);
        ASSERT_TRUE(world.renderer->InsertModel(building.get()));
        ASSERT_TRUE(world.renderer->Draw());
        ASSERT_TRUE(world.renderer->IsBackingStoreValid());

        // As the canvas changes the mode: the old one goes, then the new one is announced.
        const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
            cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
            message->Initialize(event);
            world.server->MessageSend(message.get());
        };
        driver->SetVideoMode(-1, nullptr, true, true);
        announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
        ASSERT_TRUE(driver->SetVideoMode(mode, nullptr, false, true)) << MacDisplay::LastError();
        other = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
        ASSERT_NE(other, 0u);
        announce(cIKWCanvasMessage::kCanvasEventWindowCreated);

        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_TRUE(world.renderer->IsBackingStoreValid()) << "the new mode keeps the static picture";
        const int groundDraws = ground->updates;
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(ground->updates, groundDraws) << "a frame with nothing changed is the kept picture";
        ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                         world.control->GetRight() * 80.0f));
        ASSERT_TRUE(world.renderer->Draw());
        ExpectTheWholeRedrawsPicture(world, "render_new_mode");
    }
    EXPECT_TRUE(regions->IsBufferRegion(other)) << "freed by a renderer that never made it";
    regions->DeleteBufferRegion(other);
}
