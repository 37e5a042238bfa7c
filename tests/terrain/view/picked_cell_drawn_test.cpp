// The cell picked under a pixel of the city view is the cell drawn at that pixel: hilly ground drawn
// by the city renderer on Mesa, a pick at points across the view, the picked cell marked with the
// selection highlight and drawn again; the mark must show at the pixel picked, at every zoom and
// rotation, in windows of two sizes, at the city's edges and corners and on slopes. A pick finds no ground
// only where none is drawn: the sky, or the city's sides below its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "imagelib/factory/dravo_classes.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/renderer/render_world.h"
#include "terrain/terrain_world.h"
#include "terrain/view/lnd_terrain_view_3d.h"

namespace {

constexpr int32 kPickCells = 32;

// Two hills and a steep ridge over ground that rises towards the far side; heights in world units.
float PickedGroundHeight(int32 x, int32 z) {
    const float fx = float(x) / kPickCells, fz = float(z) / kPickCells;
    auto bump = [](float dx, float dz, float r) { return std::exp(-(dx * dx + dz * dz) / (r * r)); };
    float h = 80.0f + 120.0f * fz;
    h += 220.0f * bump(fx - 0.3f, fz - 0.6f, 0.15f);
    h += 140.0f * bump(fx - 0.75f, fz - 0.3f, 0.12f);
    h += 90.0f * bump(fx - 0.5f, fz - 0.9f, 0.05f);
    return h;
}

class PickedCellDrawn : public terraintest::TerrainWorld {
protected:
    void SetUp() override {
        static const bool imagesRegistered = [] {
            JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
            return KWRegisterDravoClasses();
        }();
        ASSERT_TRUE(imagesRegistered);
        ASSERT_TRUE(StartOffscreenDrawing("picked_cell_drawn.conf"));
        ASSERT_TRUE(OpenWindowedDriver(1024, 768, driver));
        // The starter ground textures, as the game binds them.
        ASSERT_TRUE(fw->AddSystemService(rm));
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        segment = new cKWDBSegmentPackedFile;
        const std::string path = std::string(VELDRANE_DATA_FOLDER) + "/TerrainTextures.dat";
        const cJNString name(path.c_str());
        ASSERT_TRUE(segment->Init(1, &name, false)) << path;
        ASSERT_TRUE(segment->Open(true, false)) << path;
        ASSERT_TRUE(rm->RegisterDBSegment(*segment));
        factory = new cY3DTextureBindingFactory;
        factory->SetGDriver(driver);
        factory->SetResourceManager(rm);
        QP::spTextureBindingFactory = factory.get();
        LNDTuning().texturesUsed.insert(4u);
        LNDTuning().maxTerrainHeight = 600.0f;

        Start(kPickCells, kPickCells);
        for (int32 z = 0; z <= kPickCells; ++z)
            for (int32 x = 0; x <= kPickCells; ++x)
                Alt(x, z) = PickedGroundHeight(x, z);
        terrain->FindMinAndMaxHeights();
        ASSERT_TRUE(terrain->SetSeaLevel(10.0f));
        terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
        for (int32 z = 0; z <= kPickCells; ++z)
            for (int32 x = 0; x <= kPickCells; ++x) {
                tLNDVertexInfo& v = terrain->Vertex(terrain->GetVertIndex(x, z));
                v.landTypes[0] = {4, 255};
                v.landTypes[1] = v.landTypes[2] = {};
            }
    }
    void TearDown() override {
        if (segment) {
            QP::spTextureBindingFactory = nullptr;
            rm->UnregisterDBSegment(*segment);
            segment->Close();
            fw->RemoveSystemService(rm);
        }
        StopOffscreenDrawing(driver);
    }

    cIKWGDriver* driver = nullptr;
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment;
    cJNAutoRefCount<cY3DTextureBindingFactory> factory;
};

// Whether two pixels differ by more than a few levels in any colour.
bool Differs(const uint8* a, const uint8* b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int32(a[c]) - int32(b[c])) > 6)
            return true;
    return false;
}

// What a pixel of the view shows: the ground is grass, green or in bluish shade; the city's sides
// below its edges are grey rock; the sky is pure blue.
enum class Shown { kSky, kRock, kGround };
Shown ShownAt(const RGBAImage& picture, int32 x, int32 y) {
    x = std::clamp<int32>(x, 0, int32(picture.width) - 1);
    y = std::clamp<int32>(y, 0, int32(picture.height) - 1);
    const uint8* p = picture.At(uint32(x), uint32(y));
    if (p[0] < 4 && p[1] < 4 && p[2] > 250)
        return Shown::kSky;
    if (std::abs(p[0] - p[1]) <= 6 && std::abs(p[1] - p[2]) <= 6)
        return Shown::kRock;
    return Shown::kGround;
}

// Whether the pixel, or one beside it, shows `what`: the pick's ray runs through a pixel's corner,
// the drawing samples its middle.
bool ShownNear(const RGBAImage& picture, int32 x, int32 y, Shown what) {
    for (int32 dy = -1; dy <= 1; ++dy)
        for (int32 dx = -1; dx <= 1; ++dx)
            if (ShownAt(picture, x + dx, y + dy) == what)
                return true;
    return false;
}

std::string ScratchPath(const std::string& name) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

TEST_F(PickedCellDrawn, TheCellPickedUnderAPixelIsTheOneDrawnThere) {
    rendertest::RenderWorld world(driver, 1024, 768);
    QP::spLightingManager = world.renderer->GetLightingManager();
    const float sky[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    world.renderer->SetViewportClearColor(sky);
    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    ASSERT_TRUE(view->Init(terrain));
    terrain->SetView(view);
    view->ObtainHeightFieldInfo(LNDRect(0, 0, kPickCells, kPickCells));
    cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
    up->SetType(0x26D31EC1);
    world.server->MessageSend(up);
    world.renderer->GetLightingManager()->SetTimeOfDay(12.0f);

    const float side = 16.0f * kPickCells;
    const struct {
        float x, z;
    } targets[] = {{side / 2, side / 2}, {8.0f, 8.0f}, {side - 8.0f, side - 8.0f}, {side - 8.0f, 8.0f}};
    cIKWGWindowModeSizeExtension* sizer = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGWindowModeSizeExtensionIID, reinterpret_cast<void**>(&sizer)));
    int32 checked = 0, misses = 0;
    // The window as it opened, then made smaller: the view follows its size.
    for (const auto& [width, height] : {std::pair<int32, int32>{1024, 768}, {800, 600}}) {
        if (width != 1024) {
            ASSERT_TRUE(sizer->ResizeWindowMode(uint32(width), uint32(height)));
            world.renderer->FollowViewportSize();
            uint32 w = 0, h = 0;
            world.renderer->GetViewportSize(w, h);
            ASSERT_EQ(std::make_pair(int32(w), int32(h)), std::make_pair(width, height));
        }
        // Points across the view, and a pixel in from each corner.
        std::vector<std::pair<int32, int32>> points;
        for (int32 j = 1; j < 5; ++j)
            for (int32 i = 1; i < 6; ++i)
                points.push_back({width * i / 6, height * j / 5});
        for (const int32 x : {1, width - 2})
            for (const int32 y : {1, height - 2})
                points.push_back({x, y});
        for (int32 zoom = 1; zoom < 5; ++zoom)
            for (int32 rotation = 0; rotation < 4; ++rotation)
                for (const auto& target : targets) {
                    const std::string shot = std::to_string(width) + "x" + std::to_string(height) + "_z" +
                                             std::to_string(zoom) + "r" + std::to_string(rotation) + "_at_" +
                                             std::to_string(int(target.x)) + "_" +
                                             std::to_string(int(target.z));
                    SCOPED_TRACE(shot);
                    world.control->SetZoomAndRotation(zoom, rotation);
                    world.control->SetViewTargetPosition(cY3DVector3(target.x, 150.0f, target.z));
                    view->ClearCurrentSelections();
                    world.renderer->ForceFullRedraw();
                    ASSERT_TRUE(world.renderer->Draw());
                    driver->ColorMask(true);
                    const RGBAImage plain = ReadDrawnPixels(0, 0, uint32(width), uint32(height));
                    for (const auto& [px, py] : points) {
                        const std::string where = "at " + std::to_string(px) + "," + std::to_string(py);
                        float ground[3] = {0, 0, 0};
                        const bool hit = world.renderer->PickTerrain(px, py, ground, false, false);
                        const Shown shown = ShownAt(plain, px, py);
                        if (!hit) {
                            ++misses;
                            if (shown == Shown::kGround && !ShownNear(plain, px, py, Shown::kSky) &&
                                !ShownNear(plain, px, py, Shown::kRock)) {
                                WritePNG(ScratchPath("picked_" + shot + ".png"), plain);
                                FAIL() << "nothing picked " << where << " where ground is drawn (picture in "
                                       << ScratchPath("picked_" + shot + ".png") << ")";
                            }
                            continue;
                        }
                        if (shown == Shown::kSky && !ShownNear(plain, px, py, Shown::kGround)) {
                            WritePNG(ScratchPath("picked_" + shot + ".png"), plain);
                            FAIL() << "ground picked " << where << " in the sky (picture in "
                                   << ScratchPath("picked_" + shot + ".png") << ")";
                        }
                        const int32 cx = int32(std::floor(ground[0] / 16.0f)),
                                    cz = int32(std::floor(ground[2] / 16.0f));
                        ASSERT_TRUE(cx >= 0 && cx < kPickCells && cz >= 0 && cz < kPickCells)
                            << where << " picked " << ground[0] << "," << ground[2];
                        view->ClearCurrentSelections();
                        view->MarkSelected({{cx, cz}}, 0, true);
                        world.renderer->ForceFullRedraw();
                        ASSERT_TRUE(world.renderer->Draw());
                        driver->ColorMask(true);
                        // The mark shows at the pixel, or beside it where the pick lies on the cell's edge.
                        // A ray that meets the city's side just below its edge is tried again from a
                        // little higher (it may have grazed a cliff): the edge cell above is taken then.
                        const int32 above =
                            shown == Shown::kRock
                                ? int32(std::ceil(4.0f / world.control->GetUnitsPerPixel())) + 2
                                : 1;
                        // Only the pixels looked at are read back (rows counted from the top, as in
                        // `plain`): the whole picture is read only to be written out on a failure.
                        const int32 left = std::max<int32>(px - 1, 0), right = std::min<int32>(px + 1, width - 1);
                        const int32 top = std::clamp<int32>(py - above, 0, height - 1),
                                    bottom = std::clamp<int32>(py + 1, 0, height - 1);
                        const RGBAImage marked = ReadDrawnPixels(left, height - 1 - bottom, uint32(right - left + 1),
                                                                 uint32(bottom - top + 1));
                        bool shows = false;
                        for (int32 dy = -above; dy <= 1 && !shows; ++dy)
                            for (int32 dx = -1; dx <= 1 && !shows; ++dx) {
                                const int32 x = std::clamp<int32>(px + dx, 0, width - 1);
                                const int32 y = std::clamp<int32>(py + dy, 0, height - 1);
                                shows = Differs(plain.At(uint32(x), uint32(y)),
                                                marked.At(uint32(x - left), uint32(y - top)));
                            }
                        ++checked;
                        if (!shows) {
                            WritePNG(ScratchPath("picked_" + shot + ".png"),
                                     ReadDrawnPixels(0, 0, uint32(width), uint32(height)));
                            FAIL() << "cell " << cx << "," << cz << " picked " << where
                                   << " is not drawn there (picture in "
                                   << ScratchPath("picked_" + shot + ".png") << ")";
                        }
                    }
                }
    }
    sizer->Release();
    EXPECT_GT(checked, 300);
    EXPECT_GT(misses, 0) << "some points look past the city";
    view->ClearCurrentSelections();
    terrain->SetView(nullptr);
    view->Shutdown();
    QP::spLightingManager = nullptr;
}

// The cliff layers along the city's edges hang below the ground whatever thickness the layer images
// and the tuning give them: a layer thinner than nothing is none, and the edge's cells stay in sight.
TEST_F(PickedCellDrawn, TheCityEdgesCliffLayersNeverStandAboveTheGround) {
    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    ASSERT_TRUE(view->Init(terrain));
    for (int32 i = 0; i < 257; ++i) {
        view->EdgeLayerHeights(0)[i] = i % 2 ? -12.0f : 20.0f;
        view->EdgeLayerHeights(1)[i] = i % 3 ? -5.0f : 30.0f;
    }
    view->ObtainHeightFieldInfo(LNDRect(0, 0, kPickCells, kPickCells));
    const int32 count = kPickCells + 1;
    for (int32 s = 0; s < 4; ++s)
        for (int32 i = 0; i < count; ++i) {
            const float ground = view->BorderPoints(s, 0)[i].y;
            float above = ground;
            for (int32 l = 0; l < 3; ++l) {
                const float top = view->BorderPoints(s, l)[i].y,
                            bottom = view->BorderPoints(s, l)[count + i].y;
                EXPECT_FLOAT_EQ(top, above) << "side " << s << " point " << i << " layer " << l;
                EXPECT_LE(bottom, top) << "side " << s << " point " << i << " layer " << l;
                EXPECT_GE(bottom, 0.0f);
                above = bottom;
            }
        }
    view->Shutdown();
}

} // namespace
