// The terrain view drawing for real: a hilly terrain worn by water erosion, with a lake and the sea
// along one side, its ground types laid by height and slope, the starter textures of the built data
// folder bound by the texture binding factory, drawn by the city renderer on Mesa through SDL's
// offscreen video driver at two zooms and four rotations, by noon and at dusk (the lighting
// manager decides what the hour changes). Each picture is reduced
// four times in each direction (the mean of 4 x 4 pixels) and compared with its expected picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "imagelib/factory/dravo_classes.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/renderer/render_world.h"
#include "terrain/terrain_world.h"
#include "terrain/view/lava/lnd_volcano_lava.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/water/lnd_water_part.h"
#include "terrain/view/water/lnd_water_ripple.h"
#include "terrain/view/water/ripple_test_tuning.h"
#include "util/text/jn_string.h"

namespace {

constexpr int32 kCells = 64;

// A hilly ground: two hills, a ridge and a valley running down to the sea at the low-z edge, a basin
// that holds a lake; heights in world units.
float HillHeight(int32 x, int32 z) {
    const float fx = float(x) / kCells, fz = float(z) / kCells;
    auto bump = [](float dx, float dz, float r) { return std::exp(-(dx * dx + dz * dz) / (r * r)); };
    float h = 60.0f + 140.0f * fz;
    h += 160.0f * bump(fx - 0.28f, fz - 0.62f, 0.16f);
    h += 120.0f * bump(fx - 0.74f, fz - 0.78f, 0.14f);
    h += 50.0f * std::sin(fx * 9.0f) * std::sin(fz * 7.0f);
    h -= 110.0f * bump(fx - 0.62f, fz - 0.42f, 0.10f); // the lake's basin
    h -= 70.0f * bump(fx - 0.45f, fz - 0.05f, 0.12f);  // a bay
    return std::max(h, 5.0f);
}

class TerrainDrawing : public terraintest::TerrainWorld {
protected:
    void SetUp() override {
        // The image factory, as the game has it: the view reads its water gradients, glare mask and
        // edge layers through it.
        static const bool imagesRegistered = [] {
            JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
            return KWRegisterDravoClasses();
        }();
        ASSERT_TRUE(imagesRegistered);
        ASSERT_TRUE(StartOffscreenDrawing("terrain_view_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
    }
    void TearDown() override {
        if (exemplars) {
            rm->UnregisterDBSegment(*exemplars);
            exemplars->Close();
        }
        if (segment) {
            QP::spTextureBindingFactory = nullptr;
            rm->UnregisterDBSegment(*segment);
            segment->Close();
            fw->RemoveSystemService(rm);
        }
        StopOffscreenDrawing(driver);
    }

    // The starter textures through the resource manager and the binding factory, as the game has
    // them, on the world's resource manager (QP::spRM), which the framework serves as well; taken
    // away again at the end of the test. `segment` stays empty when they cannot be opened.
    void UseStarterTextures() {
        ASSERT_TRUE(fw->AddSystemService(rm));
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        OpenPackedFile("TerrainTextures.dat", 1, segment);
        if (!segment)
            return;
        factory = new cY3DTextureBindingFactory;
        factory->SetGDriver(driver);
        factory->SetResourceManager(rm);
        QP::spTextureBindingFactory = factory.get();
    }

    // The packed terrain exemplars (tuning, brushes, texture infos) on the same resource manager,
    // after UseStarterTextures.
    void UseTerrainExemplars() { OpenPackedFile("Terrain.dat", 2, exemplars); }
    // A packed file of the built data folder, registered on the world's resource manager; `out`
    // stays empty when it cannot be opened.
    void OpenPackedFile(const char* file, uint32 id, cJNAutoRefCount<cKWDBSegmentPackedFile>& out) {
        cJNAutoRefCount<cKWDBSegmentPackedFile> opened(new cKWDBSegmentPackedFile);
        const std::string path = std::string(VELDRANE_DATA_FOLDER) + "/" + file;
        const cJNString name(path.c_str());
        ASSERT_TRUE(opened->Init(id, &name, false)) << path;
        ASSERT_TRUE(opened->Open(true, false)) << path;
        ASSERT_TRUE(rm->RegisterDBSegment(*opened));
        out = opened;
    }

    // The picture read back and reduced 4 x 4.
    RGBAImage ReadBackReduced() const {
        const RGBAImage full = ReadDrawnPixels(0, 0, 800, 600);
        // TERRAIN_FULL_DUMP=<path prefix> also writes each picture whole, for a person to look at.
        if (const char* dump = std::getenv("TERRAIN_FULL_DUMP")) {
            static int n = 0;
            WritePNG(std::string(dump) + std::to_string(n++) + ".png", full);
        }
        RGBAImage image;
        image.width = full.width / 4;
        image.height = full.height / 4;
        image.pixels.resize(size_t(image.width) * image.height * 4);
        for (uint32 y = 0; y < image.height; ++y)
            for (uint32 x = 0; x < image.width; ++x)
                for (uint32 c = 0; c < 4; ++c) {
                    uint32 sum = 0;
                    for (uint32 dy = 0; dy < 4; ++dy)
                        for (uint32 dx = 0; dx < 4; ++dx)
                            sum += full.At(4 * x + dx, 4 * y + dy)[c];
                    image.pixels[(size_t(y) * image.width + x) * 4 + c] = uint8((sum + 8) / 16);
                }
        return image;
    }

    // The ground: hills, eroded by water, the sea level at 60, ground types by height and slope.
    void MakeGround() {
        Start(kCells, kCells);
        for (int32 z = 0; z <= kCells; ++z)
            for (int32 x = 0; x <= kCells; ++x)
                Alt(x, z) = HillHeight(x, z);
        terrain->FindMinAndMaxHeights();
        terrain->DoWaterErosion(terrain->CityRect(), 20);
        ASSERT_TRUE(terrain->SetSeaLevel(60.0f));
        water->ResetWaterToSeaLevel(terrain->CityRect());
        // The lake: water standing in the basin up to 95.
        for (int32 z = 0; z <= kCells; ++z)
            for (int32 x = 0; x <= kCells; ++x) {
                const float fx = float(x) / kCells - 0.62f, fz = float(z) / kCells - 0.42f;
                if (fx * fx + fz * fz < 0.02f && Alt(x, z) < 95.0f)
                    DepthAt(x, z) = 95.0f - Alt(x, z);
            }
        terrain->FindMinAndMaxHeights();
        terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
        for (int32 z = 0; z <= kCells; ++z)
            for (int32 x = 0; x <= kCells; ++x) {
                tLNDVertexInfo& v = terrain->Vertex(terrain->GetVertIndex(x, z));
                const float h = v.altitude, wet = DepthAt(x, z);
                const float slope = 1.0f - v.normal.y;
                v.landTypes[0] = v.landTypes[1] = v.landTypes[2] = {};
                auto blend = [&](uint16 a, uint16 b, float t) {
                    t = std::clamp(t, 0.0f, 1.0f);
                    v.landTypes[0] = {a, uint16(1 + 254 * (1.0f - t))};
                    v.landTypes[1] = {b, uint16(1 + 254 * t)};
                };
                if (wet > 0.0f)
                    blend(20, 19, wet / 30.0f); // sea beds
                else if (slope > 0.12f)
                    blend(4, 9, (slope - 0.12f) / 0.1f); // grass into rock on steep sides
                else if (h < 75.0f)
                    blend(11, 4, (h - 62.0f) / 13.0f); // beach into grass
                else
                    blend(4, 5, (h - 150.0f) / 80.0f); // grass, drier higher up
            }
    }

    // The ground of MakeGround in a view the terrain tells of its edits, drawn by the world's renderer
    // at noon under a sky colour. The ground keeps the land types MakeGround laid: the cover the
    // terrain would choose waits, as it does through a long operation (this world has no climate
    // table to choose it from).
    void ShowGroundForEdits(rendertest::RenderWorld& world, cJNAutoRefCount<cLNDTerrainView3D>& view) {
        QP::spLightingManager = world.renderer->GetLightingManager();
        const float sky[4] = {0.55f, 0.68f, 0.82f, 1.0f};
        world.renderer->SetViewportClearColor(sky);
        view = new cLNDTerrainView3D;
        ASSERT_TRUE(view->Init(terrain));
        terrain->SetView(view);
        view->ObtainHeightFieldInfo(LNDRect(0, 0, kCells, kCells));
        terrain->SetWaterSurfaceDisplayState(true);
        cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
        up->SetType(0x26D31EC1);
        world.server->MessageSend(up);
        world.renderer->GetLightingManager()->SetTimeOfDay(12.0f);
        terrain->StartAccumulatingTextureUpdates();
    }

    cIKWGDriver* driver = nullptr;
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment, exemplars;
    cJNAutoRefCount<cY3DTextureBindingFactory> factory;
};

TEST_F(TerrainDrawing, HillyErodedTerrainWithWaterAtTwoZoomsTwoRotationsNoonAndDusk) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    for (uint32 id : {4u, 5u, 9u, 11u, 19u, 20u})
        LNDTuning().texturesUsed.insert(id);

    MakeGround();
    {
        rendertest::RenderWorld world(driver, 800, 600);
        QP::spLightingManager = world.renderer->GetLightingManager();
        const float sky[4] = {0.55f, 0.68f, 0.82f, 1.0f};
        world.renderer->SetViewportClearColor(sky);

        // The view's tuning as the starter data has it: the ground textures' tiling.
        StoreExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1),
                      "0x89A312C0:{\"Terrain Texture Tiling\"}=Float32:0:{0.3515625}\n"
                      "0x29AB15C6:{\"Mean City Edge Layer Heights\"}=Float32:2:{24,20}\n",
                      2);
        cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
        ASSERT_FLOAT_EQ(view->TextureTilingFactor(), 0.003515625f);
        ASSERT_TRUE(view->Init(terrain));
        // The cliff layers' thickness, as the starter images give it (the images are not read here).
        for (int32 l = 0; l < 2; ++l)
            for (int32 i = 0; i < 257; ++i)
                view->EdgeLayerHeights(l)[i] = 24.0f + 6.0f * std::sin(float(i) * 0.3f + float(l));
        view->ObtainHeightFieldInfo(LNDRect(0, 0, kCells, kCells));
        terrain->SetWaterSurfaceDisplayState(true);
        // The city is up: the renderer and the lighting manager take its size and its terrain.
        cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
        up->SetType(0x26D31EC1);
        world.server->MessageSend(up);
        const float middle = 16.0f * kCells / 2.0f;

        const struct {
            const char* picture;
            int32 zoom, rotation;
            float hour;
        } shots[] = {
            {"terrain/eroded_far_rotation0_noon", 1, 0, 12.0f},
            {"terrain/eroded_near_rotation1_noon", 2, 1, 12.0f},
            {"terrain/eroded_far_rotation2_dusk", 1, 2, 19.5f},
            {"terrain/eroded_near_rotation3_dusk", 2, 3, 19.5f},
        };
        for (const auto& shot : shots) {
            SCOPED_TRACE(shot.picture);
            world.control->SetZoomAndRotation(shot.zoom, shot.rotation); // false when unchanged
            world.control->SetViewTargetPosition(cY3DVector3(middle, 100.0f, middle));
            ASSERT_EQ(world.control->GetZoom(), shot.zoom);
            ASSERT_EQ(world.control->GetRotation(), shot.rotation);
            world.renderer->GetLightingManager()->SetTimeOfDay(shot.hour);
            view->SetLightingUpdateRectForCity();
            world.renderer->ForceFullRedraw();
            ASSERT_TRUE(world.renderer->Draw());
            EXPECT_TRUE(view->IsLightingValid());
            driver->ColorMask(true);
            ASSERT_EQ(driver->GetError(), kGDErrorNone);
            const RGBAImage picture = ReadBackReduced();
            // Some ground in the picture: not all sky.
            uint32 sky_ = 0;
            for (uint32 i = 0; i < picture.width * picture.height; ++i) {
                const uint8* p = &picture.pixels[size_t(i) * 4];
                sky_ += std::abs(p[0] - 140) <= 2 && std::abs(p[1] - 173) <= 2 && std::abs(p[2] - 209) <= 2;
            }
            EXPECT_LT(sky_, picture.width * picture.height / 2);
            const std::string mismatch = MatchExpectedPicture(shot.picture, picture, 3);
            EXPECT_TRUE(mismatch.empty()) << mismatch;
        }
        view->Shutdown();
        QP::spLightingManager = nullptr;
    }
}

// Edits drawn as the game draws them, a frame at a time with only the changed part of the picture
// redrawn, give the picture a full redraw gives, at every zoom and rotation: no stale tile, no
// crack between a redrawn part and the rest. The edits come several to a frame: raised and lowered
// ground at the city's corners and edges and in the lake, and a sea level change.
TEST_F(TerrainDrawing, EditsRedrawnAFrameAtATimeMatchAFullRedrawAtEveryZoomAndRotation) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    for (uint32 id : {4u, 5u, 9u, 11u, 19u, 20u})
        LNDTuning().texturesUsed.insert(id);

    MakeGround();
    LNDTuning().maxTerrainHeight = 400.0f; // the hills reach 280
    {
        rendertest::RenderWorld world(driver, 800, 600);
        cJNAutoRefCount<cLNDTerrainView3D> view;
        ShowGroundForEdits(world, view);
        ASSERT_FALSE(HasFatalFailure());
        const std::string scratch = std::getenv("VELDRANE_TEST_TMP") ? std::getenv("VELDRANE_TEST_TMP") : "/tmp";
        int32 step = 0, shotsChanged = 0;
        for (int32 zoom = 0; zoom < 5; ++zoom)
            for (int32 rotation = 0; rotation < 4; ++rotation) {
                const std::string shot = "zoom " + std::to_string(zoom) + " rotation " + std::to_string(rotation);
                SCOPED_TRACE(shot);
                world.control->SetZoomAndRotation(zoom, rotation);
                // Near the far corner at the near zooms, so the edits there are in the picture.
                const float at = zoom >= 3 ? 16.0f * (kCells - 6) : 16.0f * kCells / 2.0f;
                world.control->SetViewTargetPosition(cY3DVector3(at, 100.0f, at));
                world.renderer->ForceFullRedraw();
                ASSERT_TRUE(world.renderer->Draw());
                driver->ColorMask(true);
                const RGBAImage before = ReadBackReduced();

                ++step;
                const float up_ = (step % 2) ? 30.0f : -25.0f;
                LNDRect corner{kCells - 3, kCells - 3, kCells, kCells};
                terrain->SetAltitude(corner, std::clamp(Alt(kCells, kCells) + up_, 10.0f, 250.0f), true, 1);
                LNDRect edge{kCells - 1, 20 + step % 8, kCells + 4, 24 + step % 8};
                terrain->SetAltitude(edge, 90.0f + 3.0f * float(step % 5), true, 1);
                LNDRect middle{30 + step % 4, 30, 34 + step % 4, 33};
                terrain->SetAltitude(middle, 120.0f - 2.0f * float(step), true, 1);
                LNDRect lake{38, 25, 40, 28};
                terrain->SetAltitude(lake, 70.0f + float(step % 3), true, 1);
                if (step % 3 == 0)
                    ASSERT_TRUE(terrain->SetSeaLevel(step % 2 ? 66.0f : 58.0f));
                world.server->OnTick(0); // the view hears of the changes as the game's message pump hands them on
                // Frames as the game draws them: the renderer holds changes back a few frames to merge
                // them, then redraws their part of the picture.
                for (int32 frame = 0; frame < 8; ++frame)
                    ASSERT_TRUE(world.renderer->Draw());
                driver->ColorMask(true);
                const RGBAImage partly = ReadBackReduced();

                world.renderer->ForceFullRedraw();
                ASSERT_TRUE(world.renderer->Draw());
                driver->ColorMask(true);
                ASSERT_EQ(driver->GetError(), kGDErrorNone);
                const RGBAImage fully = ReadBackReduced();
                ASSERT_EQ(partly.pixels.size(), fully.pixels.size());
                uint32 off = 0, changed = 0;
                for (size_t i = 0; i < fully.pixels.size(); ++i) {
                    // Two faces meeting at an edge may be rasterised in another order: a few levels,
                    // or a lone pixel on a silhouette (one reduced pixel, three channels).
                    off += std::abs(int32(partly.pixels[i]) - int32(fully.pixels[i])) > 4;
                    changed += std::abs(int32(before.pixels[i]) - int32(fully.pixels[i])) > 3;
                }
                shotsChanged += changed > 0;
                if (off > 3) {
                    const std::string base = scratch + "/redraw_z" + std::to_string(zoom) + "r" + std::to_string(rotation);
                    WritePNG(base + "_partly.png", partly);
                    WritePNG(base + "_fully.png", fully);
                }
                EXPECT_LE(off, 3u) << "channels that differ from a full redraw (pictures in " << scratch << ")";
            }
        EXPECT_GE(shotsChanged, 16) << "the edits are in most pictures";
        terrain->SetView(nullptr);
        view->Shutdown();
        QP::spLightingManager = nullptr;
    }
}

// A tower of ground raised and then lowered again, in a city whose highest hill stands elsewhere:
// redrawn through the dirty rectangles, the picture loses the tower as a full redraw does. The
// redrawn part reached only a little above the lowered ground, and the tower's top stayed on screen.
TEST_F(TerrainDrawing, GroundLoweredFarBelowWhatWasDrawnLeavesNothingOfItOnScreen) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    for (uint32 id : {4u, 5u, 9u, 11u, 19u, 20u})
        LNDTuning().texturesUsed.insert(id);
    MakeGround();
    LNDTuning().maxTerrainHeight = 400.0f;
    rendertest::RenderWorld world(driver, 800, 600);
    cJNAutoRefCount<cLNDTerrainView3D> view;
    ShowGroundForEdits(world, view);
    ASSERT_FALSE(HasFatalFailure());
    world.control->SetZoomAndRotation(2, 0);
    world.control->SetViewTargetPosition(cY3DVector3(16.0f * 6, 100.0f, 16.0f * 5));
    // Frames as the game draws them after an edit: the renderer holds the change back a few frames,
    // then redraws its part of the picture.
    const auto frames = [&] {
        world.server->OnTick(0);
        for (int32 frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
        driver->ColorMask(true);
    };
    // On the slope above the bay, far below the hills' tops.
    const LNDRect tower{4, 3, 7, 6};
    float below = 0.0f, highest = 0.0f;
    terrain->FindMinAndMaxHeights(tower, below, highest);
    ASSERT_GT(below, terrain->GetSeaLevel()) << "dry ground";
    ASSERT_LT(highest + 150.0f, terrain->MaxHeight());
    terrain->SetAltitude(tower, terrain->MaxHeight() - 10.0f, true, 1);
    frames();
    const RGBAImage raised = ReadBackReduced();
    terrain->SetAltitude(tower, below, true, 1);
    frames();
    const RGBAImage lowered = ReadBackReduced();
    world.renderer->ForceFullRedraw();
    ASSERT_TRUE(world.renderer->Draw());
    driver->ColorMask(true);
    const RGBAImage whole = ReadBackReduced();
    const ImageDifference stale = CompareImages(lowered, whole, 4);
    EXPECT_LE(stale.pixelsOver, 3u) << "largest difference " << stale.largest;
    EXPECT_GT(CompareImages(raised, whole, 4).pixelsOver, 100u) << "the tower was in the picture";
    if (stale.pixelsOver > 3) {
        const std::string scratch = std::getenv("VELDRANE_TEST_TMP") ? std::getenv("VELDRANE_TEST_TMP") : "/tmp";
        WritePNG(scratch + "/lowered_tower_redrawn.png", lowered);
        WritePNG(scratch + "/lowered_tower_whole.png", whole);
    }
    terrain->SetView(nullptr);
    view->Shutdown();
    QP::spLightingManager = nullptr;
}

// A pit dug below the sea fills with water, and the view draws it: the water's gradients, glare
// mask and edge layers come through the image factory, and the pit's floor lies under the water's
// colour, not bare.
TEST_F(TerrainDrawing, WaterStandsInAPitDugBelowTheSea) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    LNDTuning().texturesUsed.insert(4u);

    Start(kCells, kCells);
    ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
    for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
        terrain->Vertex(i).altitude = 50.0f;
        terrain->Vertex(i).landTypes[0] = {4, 255};
    }
    for (int32 z = 24; z <= 40; ++z)
        for (int32 x = 24; x <= 40; ++x)
            Alt(x, z) = 10.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    terrain->FindMinAndMaxHeights();
    terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    {
        rendertest::RenderWorld world(driver, 800, 600);
        QP::spLightingManager = world.renderer->GetLightingManager();
        cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
        ASSERT_TRUE(view->Init(terrain));
        for (uint32 image : {0x69EFB6F8u, 0xC9EFB727u, 0x69EFB7DAu, 0xCA5CC9C0u, 0xCA5CC9C1u}) {
            cIKWBuffer* buffer = view->GetBuffer(image, 8);
            EXPECT_NE(buffer, nullptr) << std::hex << image;
            if (buffer != nullptr)
                buffer->Release();
        }
        // The surface's textures, one a zoom, are terrain textures as well.
        {
            cLNDWaterPart surface;
            ASSERT_TRUE(surface.Init(&*view, kLNDPartWaterSurface));
            for (uint32 zoom = 0; zoom < 5; ++zoom)
                EXPECT_NE(surface.SurfaceTexture(zoom), nullptr) << "zoom " << zoom;
            surface.Shutdown();
        }
        view->ObtainHeightFieldInfo(LNDRect(0, 0, kCells, kCells));
        terrain->SetWaterSurfaceDisplayState(true);
        cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
        up->SetType(0x26D31EC1);
        world.server->MessageSend(up);
        world.renderer->GetLightingManager()->SetTimeOfDay(12.0f);
        world.control->SetZoomAndRotation(2, 0);
        world.control->SetViewTargetPosition(cY3DVector3(16.0f * 32, 20.0f, 16.0f * 32));
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        driver->ColorMask(true);
        const RGBAImage picture = ReadDrawnPixels(0, 0, 800, 600);
        // The middle of the picture is the middle of the pit.
        uint32 sum[3] = {};
        for (uint32 y = 290; y < 310; ++y)
            for (uint32 x = 390; x < 410; ++x)
                for (uint32 c = 0; c < 3; ++c)
                    sum[c] += picture.At(x, y)[c];
        const uint32 red = sum[0] / 400, green = sum[1] / 400, blue = sum[2] / 400;
        const bool water_ = blue > red + 40 && blue > green;
        if (!water_) {
            const std::string scratch = std::getenv("VELDRANE_TEST_TMP") ? std::getenv("VELDRANE_TEST_TMP") : "/tmp";
            WritePNG(scratch + "/pit_without_water.png", picture);
        }
        EXPECT_TRUE(water_) << "the pit's middle is " << red << ", " << green << ", " << blue
                            << " (picture in VELDRANE_TEST_TMP/pit_without_water.png)";
        view->Shutdown();
        QP::spLightingManager = nullptr;
    }
}

// The shore ripples as the game has them: their tuning from the packed ripple exemplar (five values
// by zoom, or there are no ribbons) and their animated texture from the packed terrain textures,
// where the ribbons round a pit below the sea were drawn untextured when the texture was asked for
// in the binding factory's own group.
TEST_F(TerrainDrawing, ShoreRipplesTakeTheirTuningAndTextureFromTheDataFolder) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    UseTerrainExemplars();
    ASSERT_TRUE(exemplars);
    const tLNDRippleTuning tuning = LNDLoadRippleTuning();
    ASSERT_TRUE(tuning.HasZoomLists()) << "the packed ripple tuning gives five values for every zoom list";

    Start(kCells, kCells);
    ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
    for (int32 i = 0; i < terrain->VertexTotal(); ++i)
        terrain->Vertex(i).altitude = 50.0f;
    for (int32 z = 20; z <= 44; ++z)
        for (int32 x = 20; x <= 44; ++x)
            Alt(x, z) = 5.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    terrain->FindMinAndMaxHeights();
    cLNDTerrain* engine = terrain;
    for (int32 zoom = 0; zoom < 5; ++zoom) {
        cJNAutoRefCount<cLNDWaterRipple> ripples(new cLNDWaterRipple);
        ASSERT_TRUE(ripples->Init(
            terrain, tuning,
            [engine](std::vector<std::vector<int32>>& chains) { LNDCollectShoreChains(engine, chains); },
            zoom));
        ripples->DetectShores();
        ripples->CreateRipples();
        size_t ribbons = 0;
        for (const auto& shore : ripples->Shores())
            ribbons += shore.ripples.size();
        EXPECT_GT(ribbons, 0u) << "zoom " << zoom;
        cY3DTextureBinding* texture = ripples->Texture();
        ASSERT_NE(texture, nullptr) << "zoom " << zoom;
        cY3DTextureBindingInfo info;
        ASSERT_TRUE(factory->GetBindingInfo(texture, &info));
        EXPECT_GT(info.frameCount, 1u) << "an animated texture";
        ripples->Shutdown();
    }
}

// The lava reads its colour gradient among the terrain's images as the game has them: lava of any
// depth gets a colour, where without the image it stayed uncoloured and unprepared. Thin lava is the
// gradient's top row, deep lava a row further down, and a gradient handed in takes the image's place.
TEST_F(TerrainDrawing, TheLavaTakesItsColoursFromTheGradientImage) {
    UseStarterTextures();
    Start(kCells, kCells);
    {
        cJNAutoRefCount<cLNDVolcanoLava> lava(new cLNDVolcanoLava);
        ASSERT_TRUE(lava->Init(terrain, nullptr, tLNDLavaTuning{}));
        lava->SetLavaProductionRate(0.0f);
        lava->SetLava(10, 10, 0.01f);
        lava->SetLava(20, 20, 9.0f);
        lava->DoLavaFlow(0);
        const cLNDVolcanoLava::tSurfacePoint& thin = lava->Point(10, 10);
        const cLNDVolcanoLava::tSurfacePoint& deep = lava->Point(20, 20);
        EXPECT_EQ(thin.a, lava->Tuning().minAlpha);
        EXPECT_EQ(deep.a, 255);
        // The starter gradient runs from a bright orange down to a deep red.
        EXPECT_GT(thin.r, 0xE0);
        EXPECT_GT(thin.g, 0x80);
        EXPECT_GT(deep.r, 0x90);
        EXPECT_LT(deep.g, thin.g);
        EXPECT_LT(deep.b, 0x40);
        EXPECT_EQ(lava->ColorForDepth(0.0f), (uint32(thin.r) << 16) | (uint32(thin.g) << 8) | thin.b);
        lava->Shutdown();

        cJNAutoRefCount<cLNDVolcanoLava> handed(new cLNDVolcanoLava);
        handed->SetColorGradient({0x00123456});
        ASSERT_TRUE(handed->Init(terrain, nullptr, tLNDLavaTuning{}));
        EXPECT_EQ(handed->ColorForDepth(5.0f), 0x00123456u);
        handed->Shutdown();
    }
}

} // namespace

// The shore ripples' animated texture is a terrain texture: bound through the game's binding factory
// from the built data, the first ripple laid holds it with all its frames, or no ripple is drawn.
TEST_F(TerrainDrawing, ShoreRipplesBindTheirAnimatedTextureFromTheBuiltData) {
    UseStarterTextures();
    ASSERT_TRUE(segment);
    Start(32, 32);
    const tLNDRippleTuning tuning = landtest::RippleTestTuning();
    std::vector<int32> shore;
    for (int32 x = 1; x <= 24; ++x)
        shore.push_back(x + 5 * 33);
    cJNAutoRefCount<cLNDWaterRipple> ripple(new cLNDWaterRipple);
    ASSERT_TRUE(ripple->Init(
        terrain, tuning, [&](std::vector<std::vector<int32>>& out) { out = {shore}; }, 0));
    ripple->DetectShores();
    ripple->CreateRipples();
    ASSERT_EQ(ripple->Shores().size(), 1u);
    EXPECT_FALSE(ripple->Shores()[0].ripples.empty());
    ASSERT_NE(ripple->Texture(), nullptr);
    cY3DTextureBindingInfo info;
    ASSERT_TRUE(factory->GetBindingInfo(ripple->Texture(), &info));
    EXPECT_EQ(info.frameCount, 8u);
    ripple->Shutdown();
}
