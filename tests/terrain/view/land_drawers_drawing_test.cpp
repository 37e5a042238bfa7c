// The drawers that sit on the land drawn for real through the 3D driver on Mesa (SDL's offscreen
// video driver, no display), from straight above a flat 16 x 16 cell terrain: a turned decal and a
// ring decal laid by an overlay manager, a pool of lava coloured by its depth, and selection marks.
// The picture is compared with the expected one; a few pixels are checked by the blend arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "ground/auto_ref_count.h"
#include "overlays/overlay_world.h"
#include "terrain/view/lava/lnd_volcano_lava.h"
#include "terrain/view/selection/lnd_selected_terrain_area.h"
#include "terrain/view/water/lnd_water_part.h"
#include "terrain/view/water/lnd_water_ripple.h"

namespace {

constexpr uint32 kSide = 128;

// Draws the ground under a vertex rectangle as white triangles, at the test's heights (flat at 0 unless
// it gives some).
class FlatSurface final : public cILNDOverlaySurface {
public:
    bool GetCullingInfo(tLNDCullingRows& out) const override {
        out.firstRow = 0;
        out.rowBound = 17;
        out.columnStart = start;
        out.columnEnd = end;
        return true;
    }
    void DrawTerrainMeshSubset(const cJNRect& r, bool, VX9DrawContext* context) override {
        std::vector<sVF_V3F_C4UB> v;
        const uint32 white = 0xFFFFFFFFu;
        for (int32 z = std::max(r.top, 0); z < std::min(r.bottom, 17) - 1; ++z)
            for (int32 x = std::max(r.left, 0); x < std::min(r.right, 17) - 1; ++x) {
                const float x0 = float(x) * 16, x1 = x0 + 16, z0 = float(z) * 16, z1 = z0 + 16;
                v.insert(v.end(), {{x0, 0, z0, white},
                                   {x0, 0, z1, white},
                                   {x1, 0, z1, white},
                                   {x0, 0, z0, white},
                                   {x1, 0, z1, white},
                                   {x1, 0, z0, white}});
            }
        if (!v.empty())
            context->DrawPrims(kGDPrimTriangleList, kGDVertexFormatV3F_C4UB, uint32(v.size()), v.data());
    }
    void DrawWaterSurfaceSubset(const cJNRect& r, bool inView, VX9DrawContext* c) override {
        DrawTerrainMeshSubset(r, inView, c);
    }
    void DrawMixedMeshSubset(const cJNRect& r, bool inView, VX9DrawContext* c) override {
        DrawTerrainMeshSubset(r, inView, c);
    }
    std::function<float(float)> height; // by world x
    int32 start[17] = {};
    int32 end[17] = {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
};

class LandDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("terrain_view_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
        QP::spRenderProperties = properties;
        QP::spTextureBindingFactory = &factory;
        camera->SetViewport(kSide, kSide);
        camera->SetOrtho(-128, 128, -128, 128, 1, 1000);
        camera->SetPosition({128, 500, 128});
        camera->LookAt({128, 0, 128}, {0, 0, -1});
        dc.driver = driver;
        dc.renderProperties = properties;
        dc.terrain = &terrain;
        dc.Init();
        driver->SetViewport(0, 0, kSide, kSide);
        driver->ClearColor(0.2f, 0.35f, 0.2f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
    }
    void TearDown() override {
        QP::spRenderProperties = nullptr;
        QP::spTextureBindingFactory = nullptr;
        if (driver) {
            if (!textures.empty())
                driver->DeleteTextures(int32(textures.size()), textures.data());
        }
        StopOffscreenDrawing(driver);
    }
    // A texture of the driver, offered by the factory under its driver id.
    uint32 MakeTexture(uint32 size, const std::function<uint32(uint32, uint32)>& texel, uint32 instance = 0) {
        std::vector<uint32> pixels(size_t(size) * size);
        for (uint32 y = 0; y < size; ++y)
            for (uint32 x = 0; x < size; ++x)
                pixels[size_t(y) * size + x] = texel(x, y);
        uint32 id = 0;
        driver->GenTextures(1, &id);
        driver->BindTexture(kGDTexture2D, id);
        driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, int32(size), int32(size), 0, kGDTexFormatBGRA,
                           kGDTypeUnsignedByte, pixels.data());
        textures.push_back(id);
        factory.Add(instance != 0 ? instance : id, size, size, 1, id);
        return id;
    }
    RGBAImage ReadBack() {
        driver->Flush();
        return ReadDrawnPixels(0, 0, kSide, kSide);
    }
    const uint8* PixelAt(const RGBAImage& image, float x, float z) {
        cY3DVector3 p;
        camera->Project(cY3DVector3(x, 0, z), p);
        return image.At(uint32(p.x), uint32(p.y));
    }

    cIKWGDriver* driver = nullptr;
    landtest::Factory factory;
    landtest::Terrain terrain{16, 16};
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    VX9DrawContext dc;
    std::vector<uint32> textures;
};

void ExpectColour(const uint8* p, int r, int g, int b, const char* what) {
    EXPECT_NEAR(p[0], r, 3) << what;
    EXPECT_NEAR(p[1], g, 3) << what;
    EXPECT_NEAR(p[2], b, 3) << what;
}

} // namespace

TEST_F(LandDrawing, DecalsLavaAndSelectionFromAbove) {
    // An arrow pointing along +u: opaque orange on its shaft and head, clear elsewhere.
    const uint32 arrow = MakeTexture(32, [](uint32 x, uint32 y) {
        const int dy = std::abs(int(y) - 16);
        const bool shaft = x >= 4 && x < 20 && dy < 4;
        const bool head = x >= 20 && x < 30 && dy < 30 - int(x);
        return shaft || head ? 0xFFFF8000u : 0x00000000u;
    });
    // A ring: opaque cyan between 0.75 and 0.95 of the radius, clear to the texture's edge (the
    // overlays clamp, so a texel on the edge would smear over the cells beyond the square).
    const uint32 ring = MakeTexture(64, [](uint32 x, uint32 y) {
        const float dx = (float(x) + 0.5f - 32) / 32, dy = (float(y) + 0.5f - 32) / 32;
        const float r = std::sqrt(dx * dx + dy * dy);
        return r > 0.75f && r < 0.95f ? 0xFF00E0E0u : 0x00000000u;
    });

    FlatSurface surface;
    cJNAutoRefCount<cLNDOverlayManager> overlays(new cLNDOverlayManager);
    overlays->Init(&terrain, &surface, true, false);
    ASSERT_NE(overlays->AddDecal(arrow, 64.0f, 64.0f, 96.0f, 0.125f), kLNDNoOverlay);
    ASSERT_NE(overlays->AddRingDecal(ring, 176.0f, 176.0f, 112.0f, 0.0f), kLNDNoOverlay);
    EXPECT_TRUE(overlays->Update(&dc));
    EXPECT_EQ(overlays->DecalsDrawn(), 9); // the arrow and the ring's eight parts

    // A pool of lava round vertex (12, 4): deepest in the middle, yellow there and red at the rim.
    cJNAutoRefCount<cLNDVolcanoLava> lava(new cLNDVolcanoLava);
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    ASSERT_TRUE(lava->Init(&terrain, nullptr, still));
    std::vector<uint32> gradient;
    for (uint32 i = 0; i < 16; ++i)
        gradient.push_back(0x00FF0000u | (i * 16) << 8);
    lava->SetColorGradient(gradient);
    for (int32 z = 2; z <= 6; ++z)
        for (int32 x = 10; x <= 14; ++x) {
            const int32 d = std::max(std::abs(x - 12), std::abs(z - 4));
            lava->SetLava(x, z, d == 0 ? 3.0f : d == 1 ? 1.5f : 0.7f);
        }
    lava->DoLavaFlow(1);
    EXPECT_TRUE(lava->Update(&dc));

    // Two red cells and a black one.
    cJNAutoRefCount<cLNDSelectedTerrainArea> marks(new cLNDSelectedTerrainArea);
    marks->Init(&terrain);
    marks->MarkSelected(VX9Rect<int32>(2, 12, 3, 12), cLNDSelectedTerrainArea::kRed, false);
    marks->MarkSelected(VX9Point<int32>(5, 13), cLNDSelectedTerrainArea::kBlack, false);
    EXPECT_TRUE(marks->Update(&dc));

    const RGBAImage picture = ReadBack();
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    overlays->Shutdown();
    lava->Shutdown();
    marks->Shutdown();

    const float a = 128.0f / 255.0f;
    ExpectColour(PixelAt(picture, 40, 200), int(255 * a + 51 * (1 - a) + 0.5f), int(89 * (1 - a) + 0.5f),
                 int(51 * (1 - a) + 0.5f), "a red mark");
    ExpectColour(PixelAt(picture, 88, 216), 0, 0, 0, "the black mark");
    // The deepest lava takes gradient row 15 (255, 240, 0); the rasteriser blends towards the rim.
    const uint8* deepest = PixelAt(picture, 192, 64);
    EXPECT_GE(deepest[0], 245);
    EXPECT_TRUE(deepest[1] >= 200 && deepest[1] <= 243) << int(deepest[1]);
    EXPECT_LE(deepest[2], 10);
    ExpectColour(PixelAt(picture, 64, 64), 255, 128, 0, "the middle of the arrow");
    ExpectColour(PixelAt(picture, 176, 176), 51, 89, 51, "the ring's empty middle");
    ExpectColour(PixelAt(picture, 176 + 48, 176), 0, 224, 224, "the ring");
    const std::string mismatch = MatchExpectedPicture("terrain/land_drawers", picture, 3);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(LandDrawing, WaterAndRipplesFromAbove) {
    // A basin: the ground falls from 8 at the west edge to -12 at the east, the sea at 0, so the water
    // deepens eastwards from x = 64.
    tLNDWaterLook look;
    for (uint32 i = 0; i < 16; ++i)
        look.depthGradient.push_back(uint32(40 - 2 * i) << 16 | uint32(140 - 6 * i) << 8 |
                                     uint32(170 + 4 * i));
    std::vector<tLNDSurfaceItem> ground(17 * 17), water(17 * 17);
    std::vector<float> depths(17 * 17);
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x) {
            const size_t i = size_t(x + 17 * z);
            const float h = 8.0f - 1.25f * float(x);
            ground[i] = tLNDSurfaceItem{float(x) * 16, h, float(z) * 16, 90, 120, 60, 255};
            water[i] = tLNDSurfaceItem{float(x) * 16, std::max(h, 0.0f), float(z) * 16};
            depths[i] = std::max(-h, 0.0f);
        }
    tLNDWaterLight light;
    light.glare = false;
    light.cellsX = light.cellsZ = 16;
    ASSERT_TRUE(LNDColorWaterSurface(look, light, LNDRect(0, 0, 16, 16), depths.data(), 17, water.data()));

    std::vector<uint16> all;
    for (int32 z = 0; z < 16; ++z)
        for (int32 x = 0; x < 16; ++x) {
            const uint16 a = uint16(x), b = uint16(x + 17), c = uint16(x + 18), d = uint16(x + 1);
            all.insert(all.end(), {a, b, c, a, c, d});
        }
    tLNDCullingRecord record;
    record.firstWaterRow = 0;
    record.lastWaterRow = 16;
    record.colStart.assign(17, 0);
    record.colEnd.assign(17, 17);
    record.drawWater.assign(17, 1);
    tLNDViewFrame frame;
    frame.context = &dc;
    frame.cellsX = frame.cellsZ = 16;
    frame.vertsX = frame.vertsZ = 17;
    frame.waterPoints = water.data();
    frame.allTriangleIndices = all.data();
    frame.drawRecord = &record;

    // The ground first, untextured, in its own colours.
    dc.SetRenderState(VX9PackRenderState(true, true, true, false, false, 0, false, kGDTestLessEqual, -1, -1,
                                         -1, kVX9PackedRenderStateAlphaRefDontCare, -1, -1));
    for (int32 z = 0; z < 16; ++z) {
        dc.SetVertexBuffer(kGDVertexFormatV3F_C4UB_2T2F, 34, &ground[size_t(17 * z)]);
        dc.SetIndexBuffer(uint32(6 * 16), all.data());
        dc.DrawPrimsIndexed(kGDPrimTriangleList, 0, 6 * 16);
    }
    cLNDWaterPart part;
    part.AddRef();
    part.DrawWaterSurface(frame);

    // Ripples along the shore line x = 6 (where the ground meets the sea), white stripes.
    MakeTexture(
        32, [](uint32 x, uint32 y) { return (x / 4) % 2 == 0 ? 0xFFFFFFFFu : 0x40FFFFFFu; },
        kLNDRippleTexture);
    tLNDRippleTuning tuning;
    tuning.quadWidthSquared.assign(5, 144.0f);
    tuning.splineInterval.assign(5, 0.25f);
    tuning.uIncrement.assign(5, 0.5f);
    tuning.waterWidth.assign(5, 6.0f);
    tuning.landWidth.assign(5, 4.0f);
    tuning.widthVariation.assign(5, 0.3f);
    tuning.concavity.assign(5, 0.8f);
    tuning.landAlpha.assign(5, 120);
    tuning.waterAlpha.assign(5, 255);
    tuning.landHeight = 1.0f;
    std::vector<std::vector<int32>> shore(1);
    for (int32 z = 1; z <= 15; ++z)
        shore[0].push_back(6 + z * 17);
    cJNAutoRefCount<cLNDWaterRipple> ripple(new cLNDWaterRipple);
    ripple->SetSeed(5);
    ASSERT_TRUE(ripple->Init(
        &terrain, tuning, [&](std::vector<std::vector<int32>>& out) { out = shore; }, 0));
    EXPECT_TRUE(ripple->Update(&dc));
    ASSERT_EQ(ripple->Shores().size(), 1u);
    EXPECT_EQ(ripple->Shores()[0].ripples.size(), 1u);

    const RGBAImage picture = ReadBack();
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    ripple->Shutdown();

    // Deeper water is bluer: the gradient's blue grows with the row, its green falls.
    const uint8* shallow = PixelAt(picture, 120, 40);
    const uint8* deep = PixelAt(picture, 248, 40);
    EXPECT_GT(int(deep[2]) - int(deep[1]), int(shallow[2]) - int(shallow[1]));
    // Dry ground keeps its own colour; the ripples lighten the water along the shore line.
    ExpectColour(PixelAt(picture, 16, 40), 90, 120, 60, "dry ground");
    int brightest = 0;
    for (float z = 60; z < 180; z += 1.0f) {
        const uint8* p = PixelAt(picture, 95, z);
        brightest = std::max(brightest, int(p[0]) + p[1] + p[2]);
    }
    const uint8* open = PixelAt(picture, 140, 112);
    EXPECT_GT(brightest, int(open[0]) + open[1] + open[2] + 150);
    const std::string mismatch = MatchExpectedPicture("terrain/water_and_ripples", picture, 3);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(LandDrawing, AShadowDecalDarkensTheGroundAndWhatFollowsDrawsAsBefore) {
    // A round shadow picture, opaque inside 0.8 of its radius; a mask opaque inside half of its own,
    // which the used square of the picture fills exactly (it maps onto the mask's middle half).
    const uint32 shadow = MakeTexture(32, [](uint32 x, uint32 y) {
        const float dx = (float(x) + 0.5f - 16) / 16, dy = (float(y) + 0.5f - 16) / 16;
        return std::sqrt(dx * dx + dy * dy) < 0.8f ? 0xFF000000u : 0x00000000u;
    });
    MakeTexture(
        32,
        [](uint32 x, uint32 y) {
            const float dx = (float(x) + 0.5f - 16) / 16, dy = (float(y) + 0.5f - 16) / 16;
            return std::sqrt(dx * dx + dy * dy) < 0.5f ? 0xFFFFFFFFu : 0x00FFFFFFu;
        },
        kLNDShadowMaskTexture);
    const uint32 bar = MakeTexture(32, [](uint32 x, uint32 y) {
        return x >= 4 && x < 28 && y >= 12 && y < 20 ? 0xFFFF8000u : 0x00000000u;
    });
    landtest::ShadowLighting lighting; // shadow colour (0.1, 0.2, 0.3) at strength 0.8
    QP::spLightingManager = &lighting;
    properties->SetIntValue(kRPShadowQuality, 3);
    properties->SetBoolValue(kRPUseSecondStage, true);

    FlatSurface surface;
    cJNAutoRefCount<cLNDOverlayManager> shadows(new cLNDOverlayManager);
    shadows->Init(&terrain, &surface, true, false);
    shadows->ReadRenderProperties();
    ASSERT_NE(shadows->AddShadowDecal(shadow, 64.0f, 64.0f, 64.0f, 0.0f, false), kLNDNoOverlay);
    cJNAutoRefCount<cLNDOverlayManager> decals(new cLNDOverlayManager);
    decals->Init(&terrain, &surface, true, false);
    ASSERT_NE(decals->AddDecal(bar, 176.0f, 176.0f, 64.0f, 0.0f), kLNDNoOverlay);

    // The north half of the ground, its shadow, then the south half and a decal on it: the shadow
    // passes must leave nothing behind that changes how the later ground is drawn.
    const cVX9PackedRenderState ground = VX9PackRenderState(true, true, true, false, false, 0, false,
                                                            kGDTestLessEqual, -1, -1, -1,
                                                            kVX9PackedRenderStateAlphaRefDontCare, -1, -1);
    dc.SetRenderState(ground);
    surface.DrawTerrainMeshSubset(cJNRect(0, 0, 17, 9), true, &dc);
    EXPECT_TRUE(shadows->Update(&dc));
    EXPECT_EQ(shadows->ShadowsDrawn(), 1);
    dc.SetRenderState(ground);
    surface.DrawTerrainMeshSubset(cJNRect(0, 8, 17, 17), true, &dc);
    EXPECT_TRUE(decals->Update(&dc));

    const RGBAImage picture = ReadBack();
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    shadows->Shutdown();
    decals->Shutdown();
    QP::spLightingManager = nullptr;

    // Inside the shadow the shadow colour lies over the white ground at 0.8.
    ExpectColour(PixelAt(picture, 64, 64), int(255 * 0.2f + 25.5f * 0.8f + 0.5f), int(255 * 0.2f + 51 * 0.8f + 0.5f),
                 int(255 * 0.2f + 76.5f * 0.8f + 0.5f), "the middle of the shadow");
    ExpectColour(PixelAt(picture, 64, 100), 255, 255, 255, "the ground beside the shadow");
    ExpectColour(PixelAt(picture, 32, 200), 255, 255, 255, "the ground drawn after the shadow");
    ExpectColour(PixelAt(picture, 176, 176), 255, 128, 0, "the decal drawn after the shadow");
    ExpectColour(PixelAt(picture, 176, 200), 255, 255, 255, "the ground beside the decal");
    const std::string mismatch = MatchExpectedPicture("terrain/shadow_decal", picture, 3);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}
