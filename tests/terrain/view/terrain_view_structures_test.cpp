// The view's structures for a city size, its life, messages, debug commands, pick and saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "model3d/math/y3d_ray_triangle.h"
#include "occupants/neutral_lighting.h"
#include "scoped_locale.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"
#include "terrain/view/terrain_view_world.h"
#include "terrain/view/water/lnd_water_part.h"
#include "terrain/view/water/lnd_water_ripple.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/random/jn_random.h"
#include "util/text/jn_cmd_line.h"

namespace viewtest3 {
namespace {

using StructuresTest = ViewWorld;

TEST_F(StructuresTest, SidesAndSizesOfA64CellCity) {
    StartView(64, 64);
    EXPECT_EQ(view->SideStart(1), 4224);
    EXPECT_EQ(view->SideIncrement(1), -65);
    EXPECT_EQ(view->SideStart(0), 64 * 65);
    EXPECT_EQ(view->SideIncrement(0), 1);
    EXPECT_EQ(view->SideStart(2), 64);
    EXPECT_EQ(view->SideIncrement(2), -1);
    EXPECT_EQ(view->SideStart(3), 0);
    EXPECT_EQ(view->SideIncrement(3), 65);
    EXPECT_EQ(view->Points().size(), size_t(65 * 65));
    EXPECT_EQ(view->AllTriangleIndices().size(), size_t(6 * 64 * 64));
    // Vertex (3, 2) of the surface sits at (48, 50, 32).
    const tLNDSurfaceItem& p = view->Points()[size_t(3 + 2 * 65)];
    EXPECT_EQ(p.x, 48.0f);
    EXPECT_EQ(p.y, 50.0f);
    EXPECT_EQ(p.z, 32.0f);
    // The edges' top points follow the sides' walking directions: side 1 starts at (W, D) going -z.
    const tLNDBorderPoint* side1 = view->BorderPoints(1, 0);
    EXPECT_EQ(side1[0].x, 1024.0f);
    EXPECT_EQ(side1[0].z, 1024.0f);
    EXPECT_EQ(side1[1].z, 1008.0f);
    EXPECT_EQ(side1[0].y, 50.0f);
}

TEST_F(StructuresTest, SameSizeKeepsTheStructuresAndASecondInitChangesNothing) {
    StartView(8, 8);
    view->LevelCell(2, 3, 70.0f);
    view->SetTerrainSize(8, 8);
    EXPECT_TRUE(view->IsCellLevelled(2, 3));
    EXPECT_FALSE(view->Init(terrain));
    EXPECT_TRUE(view->IsCellLevelled(2, 3));
    view->SetTerrainSize(16, 8);
    EXPECT_FALSE(view->IsCellLevelled(2, 3));
    EXPECT_EQ(view->Points().size(), size_t(17 * 9));
}

TEST_F(StructuresTest, TheWaterPartHoldsItsFiveSurfaceTexturesOnceUntilItShutsDown) {
    cJNAutoRefCount<cLNDTerrainView3D> unstarted(new cLNDTerrainView3D);
    const int before = bindings.Held();
    cJNAutoRefCount<cLNDWaterPart> part(new cLNDWaterPart);
    ASSERT_TRUE(part->Init(unstarted, kLNDPartWaterSurface));
    EXPECT_EQ(bindings.Held(), before + 5);
    // A second set-up without a shut-down is refused and binds nothing more.
    EXPECT_FALSE(part->Init(unstarted, kLNDPartWaterSurface));
    EXPECT_FALSE(part->Init(unstarted, kLNDPartPlumbing));
    EXPECT_EQ(bindings.Held(), before + 5);
    EXPECT_NE(part->SurfaceTexture(4), nullptr);
    part->Shutdown();
    EXPECT_EQ(bindings.Held(), before);
    // Shut down, it can be set up again.
    ASSERT_TRUE(part->Init(unstarted, kLNDPartWaterSurface));
    EXPECT_EQ(bindings.Held(), before + 5);
    part->Shutdown();
    EXPECT_EQ(bindings.Held(), before);
}

// Every part the view starts, started a second time without a shut-down: the water parts and the
// ripples refuse it, the overlay managers and the selection start again over what they hold; none
// holds a texture more or hears a message twice, and shut down and released, none holds anything.
TEST_F(StructuresTest, APartStartedTwiceHoldsNoMoreTexturesAndHearsNoMessageTwice) {
    StartView(8, 8);
    const auto notes = [&] {
        uint32 n = 0;
        for (uint32 type : {kLNDMsgRenderPropertiesChanged, kLNDMsgHeightsChanged, kLNDMsgSeaLevelChanged})
            n += server->GetNotificationCount(type);
        return n;
    };
    const struct {
        const char* name;
        eLNDTerrainViewPart kind;
        bool startsAgain;
    } parts[] = {
        {"static terrain overlays", kLNDPartOverlayStaticTerrain, true},
        {"static water overlays", kLNDPartOverlayStaticWater, true},
        {"dynamic terrain overlays", kLNDPartOverlayDynamicTerrain, true},
        {"dynamic water overlays", kLNDPartOverlayDynamicWater, true},
        {"selection", kLNDPartSelection, true},
        {"water surface", kLNDPartWaterSurface, false},
        {"plumbing", kLNDPartPlumbing, false},
        {"ripples", kLNDPartRipples, false},
    };
    for (const auto& c : parts) {
        SCOPED_TRACE(c.name);
        const int heldBefore = bindings.Held();
        const uint32 notesBefore = notes();
        cIKWUnknown* made = LNDMakeTerrainViewPart(c.kind);
        ASSERT_NE(made, nullptr);
        cILNDTerrainViewPart* part = nullptr;
        ASSERT_TRUE(made->QueryInterface(kILNDTerrainViewPartIID, reinterpret_cast<void**>(&part)));
        ASSERT_TRUE(part->Init(view, c.kind));
        const int held = bindings.Held();
        const uint32 heard = notes();
        EXPECT_EQ(part->Init(view, c.kind), c.startsAgain);
        EXPECT_EQ(bindings.Held(), held) << "a second start holds textures over those held";
        EXPECT_EQ(notes(), heard) << "a second start hears its messages twice";
        part->Shutdown();
        EXPECT_EQ(notes(), notesBefore);
        part->Release();
        made->Release();
        EXPECT_EQ(bindings.Held(), heldBefore);
    }
}

TEST_F(StructuresTest, CellsOutsideTheGridAreNeitherLevelledNorLevelledByALevelling) {
    StartView(8, 8);
    view->LevelCell(2, 3, 70.0f);
    // Just past each edge, beside a row that holds a levelled cell.
    const std::pair<int32, int32> outside[] = {{8, 3}, {-1, 3}, {2, 8}, {2, -1}};
    for (const auto& [x, z] : outside) {
        EXPECT_FALSE(view->IsCellLevelled(x, z)) << x << "," << z;
        view->LevelCell(x, z, 90.0f);
    }
    for (int32 z = 0; z < 8; ++z)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(view->IsCellLevelled(x, z), x == 2 && z == 3) << x << "," << z;
}

TEST_F(StructuresTest, RegistersItselfAndItsPartsAndLeavesAtShutdown) {
    StartView();
    ASSERT_GE(host.added.size(), 2u);
    EXPECT_EQ(host.added[0].stage, 0);
    EXPECT_EQ(host.added[0].priority, 0u);
    EXPECT_EQ(host.added[1].stage, 2);
    EXPECT_EQ(host.added[1].priority, 1000u);
    // The overlay managers and the selection highlight start beside the view, each registered at
    // its own stage and priority.
    size_t parts = 0;
    for (int32 k = 0; k < kLNDPartCount; ++k) {
        if (!view->HasPart(eLNDTerrainViewPart(k)) || kLNDPartStages[k].stage < 0)
            continue;
        ASSERT_LT(2 + parts, host.added.size());
        EXPECT_EQ(host.added[2 + parts].stage, kLNDPartStages[k].stage) << k;
        EXPECT_EQ(host.added[2 + parts].priority, kLNDPartStages[k].priority) << k;
        ++parts;
    }
    EXPECT_EQ(host.added.size(), 2 + parts);
    for (eLNDTerrainViewPart k :
         {kLNDPartOverlayStaticTerrain, kLNDPartOverlayStaticWater, kLNDPartOverlayDynamicTerrain,
          kLNDPartOverlayDynamicWater, kLNDPartSelection})
        EXPECT_TRUE(view->HasPart(k)) << k;
    EXPECT_NE(view->GetOverlayManager(cILNDTerrainView::kStaticOverlay), nullptr);
    EXPECT_NE(view->GetOverlayManager(cILNDTerrainView::kDynamicOverlay), nullptr);
    view->MarkSelected({{1, 1}}, 0, true);
    view->ClearCurrentSelections();
    view->Shutdown();
    EXPECT_EQ(host.removed, int(1 + parts));
    EXPECT_FALSE(view->IsInitialized());
}

// The triangle indices of a cell from the flags of its corner A.
TEST_F(StructuresTest, CellTriangleIndicesFollowFlipHideAndWinding) {
    StartView(8, 8);
    const uint16 VX = 9;
    const uint16 x = 2, a = x, b = x + 1, c = x + VX, d = x + VX + 1;
    struct Case {
        uint16 flags;
        std::vector<uint16> expected;
    };
    const Case cases[] = {
        {0, {a, c, d, a, d, b}},      {0x0200, {d, c, a, b, d, a}}, {0x1000, {a, c, b, b, c, d}},
        {0x2000, {a, c, b, b, c, d}}, {0x1200, {b, c, a, d, c, b}}, {0x1000 | 0x20, {a, a, a, b, c, d}},
        {0x40, {a, c, d, a, a, a}},   {0x60, {a, a, a, a, a, a}},
    };
    for (const Case& k : cases) {
        FlagsAt(x, 5) = k.flags;
        view->SetTriangleIndicesForCell(5, x);
        const uint16* got = view->RowTriangleIndices(5) + 6 * x;
        EXPECT_EQ(std::vector<uint16>(got, got + 6), k.expected) << "flags " << k.flags;
    }
    // A cell outside the grid changes nothing.
    view->SetTriangleIndicesForCell(8, 0);
    view->SetTriangleIndicesForCell(0, 8);
}

// A levelled cell is lit as flat ground at its middle: the lighting manager's colour bytes for the
// point half way between its first and third corners, facing straight up, on all four corners.
class CellLighting final : public occtest::NeutralLighting {
public:
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool QueryInterface(uint32, void**) override { return false; }
    cY3DVector3 GetColor(const cY3DVector3&, const cY3DVector3&) override { return cY3DVector3(0.5f, 0.25f, 1); }
    void GetColor(const cY3DVector3& p, const cY3DVector3& n, uint8& r, uint8& g, uint8& b) override {
        position = p, normal = n;
        r = 128, g = 64, b = 255; // 0.5, 0.25 and 1 as the lighting manager turns them into bytes
    }
    cY3DVector3 position, normal;
};

TEST_F(StructuresTest, ALevelledCellTakesTheLightingManagersColourBytesAtItsMiddle) {
    StartView(8, 8);
    CellLighting lighting;
    QP::spLightingManager = &lighting;
    view->LevelCell(4, 2, 60.0f);
    QP::spLightingManager = nullptr;
    ASSERT_EQ(view->LevelCellQuads(2).size(), 1u);
    EXPECT_EQ(lighting.position, cY3DVector3(72.0f, 60.0f, 40.0f));
    EXPECT_EQ(lighting.normal, cY3DVector3(0.0f, 1.0f, 0.0f));
    for (const tLNDSurfaceItem& v : view->LevelCellQuads(2)[0].v) {
        EXPECT_EQ(v.r, 128);
        EXPECT_EQ(v.g, 64);
        EXPECT_EQ(v.b, 255);
        EXPECT_EQ(v.a, 255);
    }
}

TEST_F(StructuresTest, LevellingACellTwiceKeepsOneQuadAndHidesTheGround) {
    StartView(8, 8);
    view->LevelCell(4, 2, 60.0f);
    view->LevelCell(4, 2, 75.0f);
    ASSERT_EQ(view->LevelCellQuads(2).size(), 1u);
    for (const tLNDSurfaceItem& v : view->LevelCellQuads(2)[0].v)
        EXPECT_EQ(v.y, 75.0f);
    // The quad's corners in the order (x, z), (x, z+1), (x+1, z+1), (x+1, z).
    EXPECT_EQ(view->LevelCellQuads(2)[0].v[1].z, 48.0f);
    EXPECT_EQ(view->LevelCellQuads(2)[0].v[2].x, 80.0f);
    const uint16* counters = view->LevelCellCounters().data() + 2 * 9;
    for (int32 c = 0; c <= 8; ++c)
        EXPECT_EQ(counters[c], c >= 5 ? 1 : 0) << c;
    EXPECT_EQ(FlagsAt(4, 2) & 0x60, 0x60);
    // A second cell to its left comes first in the row.
    view->LevelCell(1, 2, 10.0f);
    EXPECT_EQ(view->LevelCellQuads(2)[0].v[0].y, 10.0f);
    EXPECT_EQ(counters[5], 2);
    view->RemoveCellLevelling(4, 2);
    view->RemoveCellLevelling(4, 2); // not levelled any more: nothing
    EXPECT_EQ(view->LevelCellQuads(2).size(), 1u);
    EXPECT_EQ(counters[8], 1);
    EXPECT_EQ(FlagsAt(4, 2) & 0x60, 0);
}

TEST_F(StructuresTest, DebugCommands) {
    StartView(8, 8);
    struct Case {
        const char* line;
        bool handled;
    };
    const Case cases[] = {
        {"level 3 4", false},     // too few arguments: nothing levelled
        {"level 3 4 5 6", false}, // too many
        {"level x 4 5", false},   // not a number
        {"Level 3 4 5", false},   // words are case-sensitive
        {"", false},
        {"   ", false},
        {"level 8 0 5", true}, // the last vertex column has no cell: ignored, not written past the row
        {"level 0 8 5", true},
        {"level -1 0 5", true},
        {"level 3 4 22.5", true},
        {"unlevel 3", false},
        {"frobnicate 1 2", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(view->HandleCheatCommand(k.line), k.handled) << k.line;
    EXPECT_TRUE(view->IsCellLevelled(3, 4));
    EXPECT_EQ(view->LevelCellQuads(4)[0].v[0].y, 22.5f);
    for (int32 z = 0; z < 8; ++z)
        EXPECT_EQ(view->LevelCellQuads(z).size(), z == 4 ? 1u : 0u);
    EXPECT_TRUE(view->HandleCheatCommand("unlevel 3 4"));
    EXPECT_FALSE(view->IsCellLevelled(3, 4));
}

// The heights of the debug commands are C text whatever the C library's locale: under a German one
// 22.5 was no number and the command was refused.
TEST_F(StructuresTest, DebugCommandHeightsReadWithAPointUnderADecimalCommaLocale) {
    ScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << german.Missing();
    StartView(8, 8);
    EXPECT_TRUE(view->HandleCheatCommand("level 3 4 22.5"));
    ASSERT_EQ(view->LevelCellQuads(4).size(), 1u);
    EXPECT_EQ(view->LevelCellQuads(4)[0].v[0].y, 22.5f);
    EXPECT_FALSE(view->HandleCheatCommand("level 3 4 22,5")) << "a comma is no point";
}

// The forms a height of the level command takes: C numbers, with "." as the point, a sign and an
// exponent; no comma, no words, no infinity, nothing before or after the number.
TEST_F(StructuresTest, DebugCommandHeightForms) {
    StartView(8, 8);
    struct Case {
        const char* height;
        bool read;
        float value;
    };
    const Case cases[] = {
        {"22.5", true, 22.5f},
        {"-1e3", true, -1000.0f},
        {"+7", true, 7.0f},
        {"5.", true, 5.0f},
        {".25", true, 0.25f},
        {"1E2", true, 100.0f},
        {"2e+1", true, 20.0f},
        {"1e-50", true, 0.0f}, // too small for a float: 0
        {" 7", true, 7.0f},    // blanks separate the words
        {"1,5", false, 0},
        {"", false, 0},        // no height at all
        {"abc", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"1e39", false, 0}, // too large for a float
        {"0x10", false, 0},
        {"1e", false, 0},
        {"2e-", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"\v7", false, 0}, // a vertical tab is no blank between words
        {"7m", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const std::string line = std::string("level 3 4 ") + c.height;
        EXPECT_EQ(view->HandleCheatCommand(line.c_str()), c.read);
        EXPECT_EQ(view->IsCellLevelled(3, 4), c.read);
        if (c.read && view->IsCellLevelled(3, 4)) {
            ASSERT_EQ(view->LevelCellQuads(4).size(), 1u);
            EXPECT_EQ(view->LevelCellQuads(4)[0].v[0].y, c.value);
        }
        view->HandleCheatCommand("unlevel 3 4");
    }
}

cJNMessage2Standard* Message(uint32 type, uint32 d1, uint32 d2) {
    auto* m = new cJNMessage2Standard;
    m->SetType(type);
    m->SetData1(d1);
    m->SetData2(d2);
    return m;
}

TEST_F(StructuresTest, HeightMessagesCopyOnlyTheirRectangleClippedToTheGrid) {
    StartView(8, 8);
    Alt(2, 3) = 90.0f;
    Alt(6, 6) = 95.0f;
    Alt(8, 8) = 99.0f;
    cJNAutoRefCount<cJNMessage2Standard> m(
        Message(kLNDMessageTerrainHeightChanged, LNDPackSpan(1, 3), LNDPackSpan(2, 4)));
    view->DoMessage(m);
    EXPECT_EQ(view->Points()[size_t(2 + 3 * 9)].y, 90.0f);
    EXPECT_EQ(view->Points()[size_t(6 + 6 * 9)].y, 50.0f); // outside the rectangle: not copied yet
    // A rectangle reaching past the grid (as a damaged sender could give) is clipped.
    cJNAutoRefCount<cJNMessage2Standard> wide(
        Message(kLNDMessageTerrainHeightChanged, LNDPackSpan(5, 0xFFFF), LNDPackSpan(5, 0xFFFF)));
    view->DoMessage(wide);
    EXPECT_EQ(view->Points()[size_t(6 + 6 * 9)].y, 95.0f);
    EXPECT_EQ(view->Points()[size_t(8 + 8 * 9)].y, 99.0f);
    // The corner (8, 8) lies on sides 0 and 1: both edges' cliffs take its height.
    EXPECT_EQ(view->BorderPoints(0, 0)[8].y, 99.0f);
    EXPECT_EQ(view->BorderPoints(1, 0)[0].y, 99.0f);
}

TEST_F(StructuresTest, LightingMessageMarksTheCityAndKeepsTheNightAmount) {
    StartView(8, 8);
    Frame(); // the first frame lights everything
    EXPECT_TRUE(view->IsLightingValid());
    float night = 0.75f;
    uint32 word = 0;
    std::memcpy(&word, &night, 4);
    cJNAutoRefCount<cJNMessage2Standard> m(Message(0xC9DA96EA, 0, word));
    view->DoMessage(m);
    EXPECT_FALSE(view->IsLightingValid());
    EXPECT_EQ(view->LightingUpdateRect(), LNDRect(0, 0, 8, 8));
    EXPECT_EQ(view->NightAmount(), 0.75f);
    EXPECT_FALSE(view->IsWaterColorValid());
    cJNAutoRefCount<cJNMessage2Standard> day(Message(0xC9DA96EA, 0, 0));
    view->DoMessage(day);
    EXPECT_EQ(view->NightAmount(), 0.0f);
}

TEST_F(StructuresTest, LightingRectanglesGrowToTheirUnion) {
    StartView(8, 8);
    Frame();
    view->SetLightingUpdateRect(LNDRect(2, 2, 3, 3));
    EXPECT_EQ(view->LightingUpdateRect(), LNDRect(2, 2, 3, 3));
    view->SetLightingUpdateRect(LNDRect(5, 1, 6, 2));
    EXPECT_EQ(view->LightingUpdateRect(), LNDRect(2, 1, 6, 3));
}

// What the city view and its tools reach through the view's public interface: the pick with its
// water switch (a distance along the ray), the debug commands on a command line, levelling, a
// textured cell with vector texture coordinates, the whole-city lighting rectangle and the switches.
TEST_F(StructuresTest, ThePublicInterfaceReachesThePickTheLevellingTheCellsAndTheSwitches) {
    StartView(8, 8, 40.0f);
    cILNDTerrainView& face = *view;
    face.SetLightingUpdateRect(static_cast<const LNDRect*>(nullptr));
    EXPECT_EQ(view->LightingUpdateRect(), LNDRect(0, 0, 8, 8)) << "none given: the whole city";

    float distance = 0.0f;
    ASSERT_TRUE(face.Pick(cY3DVector3(40, 500, 56), cY3DVector3(0, -1, 0), &dc, &distance, false));
    EXPECT_NEAR(distance, 460.0f, 1e-3f);
    DepthAt(2, 3) = DepthAt(3, 3) = DepthAt(2, 4) = DepthAt(3, 4) = 10.0f;
    ASSERT_TRUE(face.Pick(cY3DVector3(40, 500, 56), cY3DVector3(0, -1, 0), &dc, &distance, true));
    EXPECT_NEAR(distance, 450.0f, 1e-3f) << "the water surface";
    EXPECT_FALSE(face.Pick(cY3DVector3(40, 500, 56), cY3DVector3(0, 1, 0), &dc, &distance, false));

    cJNCmdLine level("level 3 4 22.5");
    EXPECT_TRUE(face.HandleCheatCommand(level));
    EXPECT_EQ(level.argc(), 3) << "the command word is taken off the line";
    EXPECT_TRUE(view->IsCellLevelled(3, 4));
    cJNCmdLine unlevel("unlevel 3 4");
    EXPECT_TRUE(face.HandleCheatCommand(unlevel));
    EXPECT_FALSE(view->IsCellLevelled(3, 4));
    for (const char* refused : {"", "level 3 4", "Level 3 4 5", "unlevel 3 x"}) {
        cJNCmdLine line(refused);
        EXPECT_FALSE(face.HandleCheatCommand(line)) << refused;
    }
    face.LevelCell(1, 2, 30.0f);
    EXPECT_TRUE(view->IsCellLevelled(1, 2));
    face.RemoveCellLevelling(1, 2);
    EXPECT_FALSE(view->IsCellLevelled(1, 2));

    std::vector<std::pair<float, float>> drawnUV;
    driver.onDraw = [&] {
        const auto* p = static_cast<const tLNDSurfaceItem*>(driver.lastVertices);
        for (int k = 0; k < 4; ++k)
            drawnUV.emplace_back(p[k].u, p[k].v);
    };
    cY3DVector2 corners[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    face.DrawTexturedTerrainQuad(&dc, 2, 3, corners, 1.0f, true);
    const std::vector<std::pair<float, float>> expected = {
        {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    EXPECT_EQ(drawnUV, expected);
    drawnUV.clear();
    face.DrawTexturedTerrainQuad(&dc, 2, 3, nullptr, 1.0f, true);
    EXPECT_TRUE(drawnUV.empty()) << "no coordinates, nothing drawn";
    driver.onDraw = nullptr;

    EXPECT_FALSE(face.SetAutomaticCellCursorUpdateStatus(true)) << "off at first";
    EXPECT_TRUE(face.SetAutomaticCellCursorUpdateStatus(false));
    face.SetWaterGlareStatus(false);
    EXPECT_FALSE(face.IsWaterGlareEnabled());
    face.SetDisplayGridFlag(true);
    EXPECT_TRUE(face.GetDisplayGridFlag());
}

TEST_F(StructuresTest, PickWalksTheCellsUnderTheRay) {
    StartView(8, 8, 40.0f);
    Alt(5, 5) = 80.0f;
    float distance = 0.0f;
    // Straight down onto the middle of cell (2, 3).
    ASSERT_TRUE(view->PickTerrain(cY3DVector3(40, 500, 56), cY3DVector3(0, -1, 0), &distance, false));
    EXPECT_NEAR(distance, 460.0f, 1e-3f);
    // A slanted ray from the west hits the raised vertex's slope before the flat ground behind it.
    const cY3DVector3 origin(0, 100, 80);
    cY3DVector3 dir(1, -0.5f, 0);
    dir.Normalize();
    ASSERT_TRUE(view->PickTerrain(origin, dir, &distance, false));
    const cY3DVector3 hit = origin + dir * distance;
    // The slope from (4, 5) at 40 up to (5, 5) at 80 meets the ray at x = 220 / 3.
    EXPECT_NEAR(hit.x, 220.0f / 3.0f, 0.01f);
    EXPECT_NEAR(hit.y, 100.0f - 110.0f / 3.0f, 0.01f);
    // Water raises the surface the ray meets.
    DepthAt(2, 3) = DepthAt(3, 3) = DepthAt(2, 4) = DepthAt(3, 4) = 10.0f;
    ASSERT_TRUE(view->PickTerrain(cY3DVector3(40, 500, 56), cY3DVector3(0, -1, 0), &distance, true));
    EXPECT_NEAR(distance, 450.0f, 1e-3f);
    // Rays that miss the city, or leave it before meeting the ground.
    EXPECT_FALSE(view->PickTerrain(cY3DVector3(-100, 500, -100), cY3DVector3(0, -1, 0), &distance, false));
    EXPECT_FALSE(view->PickTerrain(cY3DVector3(40, 500, 56), cY3DVector3(0, 1, 0), &distance, false));
    EXPECT_FALSE(view->PickTerrain(cY3DVector3(0, 45, 64), cY3DVector3(1, 0.01f, 0), &distance, false));
    // Degenerate rays (a camera without a size, a broken transform) meet nothing.
    const float nan = std::nanf(""), inf = 3.4028235e38f * 10.0f;
    const cY3DVector3 degenerate[][2] = {{{nan, 500, 56}, {0, -1, 0}},
                                         {{40, 500, 56}, {nan, -1, 0}},
                                         {{40, 500, 56}, {0, 0, 0}},
                                         {{inf, 500, 56}, {-1, -1, 0}},
                                         {{40, 500, 56}, {inf, -inf, 0}}};
    for (const auto& [o, d] : degenerate)
        EXPECT_FALSE(view->PickTerrain(o, d, &distance, false)) << o.x << " " << d.x;
}

// The pick against every triangle of the map: the point under the pointer is the nearest ground
// the ray meets, on a ridge with a cliff, along the edges and corners, over water, and with rays
// from steep to nearly flat, from above the city and from beside it.
TEST_F(StructuresTest, PickFindsTheNearestGroundTheRayMeets) {
    StartView(12, 8, 30.0f);
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 12; ++x)
            Alt(x, z) = 30.0f + float((x * 7 + z * 13) % 11) + (x == 6 ? 120.0f : 0.0f) + (z == 8 ? 60.0f : 0.0f);
    Alt(0, 0) = 150.0f;
    Alt(12, 8) = 5.0f;
    for (int32 z = 2; z <= 4; ++z)
        DepthAt(9, z) = DepthAt(10, z) = 25.0f;
    terrain->FlipInternalTriangulation(3, 3, true);
    terrain->FlipExternalTriangulation(8, 5, true);
    const auto nearest = [&](const cY3DVector3& o, const cY3DVector3& d, bool water, float& best) {
        best = -1.0f;
        const auto corner = [&](int32 x, int32 z) {
            float h = terrain->GetAltitudeAtVertex(x, z);
            if (water)
                h += std::max(terrain->GetWaterDepthAtVertex(x, z), 0.0f);
            return cY3DVector3(16.0f * float(x), h, 16.0f * float(z));
        };
        for (int32 cz = 0; cz < 8; ++cz)
            for (int32 cx = 0; cx < 12; ++cx) {
                const cY3DVector3 A = corner(cx, cz), B = corner(cx + 1, cz), C = corner(cx, cz + 1),
                                  D = corner(cx + 1, cz + 1);
                const bool flipped = terrain->IsTriangulationFlipped(uint32(cx), uint32(cz));
                const cY3DVector3 tri[2][3] = {{A, C, flipped ? B : D}, {flipped ? B : A, flipped ? C : D, flipped ? D : B}};
                for (const auto& t : tri) {
                    float at = 0.0f;
                    if (Y3DRayHitsTriangle(o, d, t[0], t[1], t[2], 1e-9f, at) && (best < 0.0f || at < best))
                        best = at;
                }
            }
    };
    cJNRandom random(7);
    int hits = 0;
    for (int i = 0; i < 5000; ++i) {
        const int kind = i % 5;
        cY3DVector3 o(float(random.RandomDoubleRangeUniform(-40.0, 232.0)), float(random.RandomDoubleRangeUniform(20.0, 400.0)),
                      float(random.RandomDoubleRangeUniform(-40.0, 168.0)));
        // Straight down, slanted, nearly flat, from beside the city towards its middle, and from a
        // camera far off looking down at the ground, half of them along the diagonals.
        cY3DVector3 d(float(random.RandomDoubleRangeUniform(-1.0, 1.0)), -1.0f,
                      float(random.RandomDoubleRangeUniform(-1.0, 1.0)));
        if (kind == 0)
            d = cY3DVector3(0, -1, 0);
        else if (kind == 2)
            d.y = -float(random.RandomDoubleRangeUniform(0.001, 0.05));
        else if (kind == 3) {
            o = cY3DVector3(i % 8 < 4 ? -30.0f : 222.0f, 100.0f, float(random.RandomDoubleRangeUniform(-20.0, 148.0)));
            d = cY3DVector3(96.0f - o.x, -float(random.RandomDoubleRangeUniform(1.0, 60.0)), 64.0f - o.z);
        } else if (kind == 4) {
            const double yaw = i % 10 < 5 ? 0.7853981633974483 * double(i % 8) : random.RandomDoubleRangeUniform(0.0, 6.3);
            const double pitch = random.RandomDoubleRangeUniform(0.3, 1.5);
            d = cY3DVector3(float(std::cos(yaw) * std::cos(pitch)), -float(std::sin(pitch)),
                            float(std::sin(yaw) * std::cos(pitch)));
            const cY3DVector3 target(float(random.RandomDoubleRangeUniform(0.0, 192.0)), 40.0f,
                                     float(random.RandomDoubleRangeUniform(0.0, 128.0)));
            o = target - d * 3000.0f;
        }
        d.Normalize();
        for (bool water : {false, true}) {
            float want = -1.0f, got = -1.0f;
            nearest(o, d, water, want);
            const bool picked = view->PickTerrain(o, d, &got, water);
            if (want < 0.0f) {
                EXPECT_FALSE(picked) << i;
                continue;
            }
            ++hits;
            ASSERT_TRUE(picked) << "ray " << i << " from " << o.x << "," << o.y << "," << o.z << " along " << d.x
                                << "," << d.y << "," << d.z << " meets the ground at " << want;
            ASSERT_NEAR(got, want, 1e-3f * std::max(1.0f, want))
                << "ray " << i << " from " << o.x << "," << o.y << "," << o.z << " along " << d.x << "," << d.y
                << "," << d.z << (water ? " with water" : "");
        }
    }
    EXPECT_GT(hits, 4000) << "most rays meet the ground";
}

TEST_F(StructuresTest, SavedRecordRoundTripAndDamagedRecords) {
    StartView(8, 8);
    view->SetDisplayGridFlag(true);
    cJNMemOStream out;
    ASSERT_TRUE(view->Write(out));
    const std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_EQ(bytes, (std::vector<uint8>{1, 0, 1}));

    cJNAutoRefCount<cLNDTerrainView3D> loaded(new cLNDTerrainView3D);
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    ASSERT_TRUE(loaded->Read(in));
    EXPECT_TRUE(loaded->GetDisplayGridFlag());

    const std::vector<std::vector<uint8>> damaged = {{}, {1}, {1, 0}, {2, 0, 1}, {0, 0, 1}, {0xFF, 0xFF, 0}};
    for (const std::vector<uint8>& d : damaged) {
        cJNAutoRefCount<cLNDTerrainView3D> other(new cLNDTerrainView3D);
        cJNMemIStream bad(d.data(), uint32(d.size()));
        EXPECT_FALSE(other->Read(bad)) << d.size();
        EXPECT_FALSE(other->GetDisplayGridFlag());
    }
}

} // namespace
} // namespace viewtest3

namespace viewtest3 {
namespace {

TEST_F(StructuresTest, WaterItemsStandAtTheWaterOrAtTheSeaLevel) {
    StartView(8, 8, 50.0f);
    DepthAt(2, 2) = 5.0f;
    view->ObtainWaterSurfaceInfo(LNDRect(0, 0, 8, 8));
    EXPECT_EQ(view->WaterPoints()[size_t(2 + 2 * 9)].y, 55.0f);
    // Dry ground keeps the sea's level under it, so the grid and the culling see the ground above it.
    EXPECT_EQ(view->WaterPoints()[size_t(5 + 5 * 9)].y, terrain->GetSeaLevel());
    EXPECT_LT(terrain->GetSeaLevel(), 50.0f);
}

// The cliff layers along the edges are shaded by their heights. A frame may light the view between
// an edit (which asks for the light at once) and the message that hands the view the new heights:
// the layers are then shaded again for the heights they take, not left with the old ones' shade.
TEST_F(StructuresTest, EdgeCliffsAreShadedForTheHeightsTheViewTakes) {
    StartView(8, 8, 50.0f);
    view->SetLightingUpdateRect(LNDRect(0, 0, 8, 8));
    view->DoLighting();
    Flat(160.0f);
    view->SetLightingUpdateRect(LNDRect(0, 0, 8, 8));
    view->DoLighting(); // a frame drawn before the heights' message came
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 8, 8));
    if (!view->IsLightingValid())
        view->DoLighting();
    const auto greys = [this] {
        std::vector<uint8> out;
        for (int32 s = 0; s < kLNDSideCount; ++s)
            for (int32 l = 0; l < kLNDEdgeLayerCount; ++l)
                for (int32 i = 0; i < 2 * view->Frame().sideCount[s]; ++i)
                    out.push_back(view->BorderPoints(s, l)[i].r);
        return out;
    };
    const std::vector<uint8> shown = greys();
    view->LightBorderCliffs();
    EXPECT_EQ(shown, greys()) << "the shade these heights are given afresh";
}

// The greys of the edge cliffs are bytes: ground below 0 (a tuning's lowest altitude may be far
// below it) shades the foot of the cliff black, where the grey went below 0 and out of the byte's
// range as it was turned into one.
TEST_F(StructuresTest, EdgeCliffsOfGroundFarBelowZeroAreShadedBlack) {
    StartView(8, 8, 50.0f);
    Flat(-1000.0f);
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 8, 8));
    view->LightBorderCliffs();
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        const tLNDBorderPoint* top = view->BorderPoints(s, 0);
        ASSERT_EQ(top[0].y, -1000.0f);
        EXPECT_EQ(top[0].r, 0) << "side " << s;
        // Below it the layers stand at 0: the base grey, as they are over any ground.
        EXPECT_EQ(view->BorderPoints(s, 1)[0].r, 178) << "side " << s;
    }
}

// A brightness of the edge cliffs below 0 is no brightness: it is refused and the built-in 0.7 kept.
// Taken, it made every grey of the cliffs negative as it was turned into a byte.
TEST_F(StructuresTest, ANegativeEdgeCliffBrightnessIsRefused) {
    StoreExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1),
                  "0x29AB15C7:{\"City Edge Brightness\"}=Float32:0:{-1}\n", 1);
    StartView(8, 8, 50.0f);
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 8, 8));
    view->LightBorderCliffs();
    for (int32 s = 0; s < kLNDSideCount; ++s)
        EXPECT_EQ(view->BorderPoints(s, 2)[view->Frame().sideCount[s]].r, 178)
            << "side " << s << ": the foot of the cliff has the base grey of 0.7";
}

// The water box is the cut face of the water along the city's edges: from the water's surface down
// to the ground under it. A lake standing above the sea at an edge ends at its bed, not at the sea's
// level far below, where the box would be drawn over the earth of the edge's wall.
TEST_F(StructuresTest, TheWaterBoxReachesDownToTheGroundUnderTheWater) {
    StartView(8, 8, 50.0f);
    terrain->SetSeaLevel(20.0f);
    Alt(3, 8) = 60.0f; // a lake at the high-z edge (side 0), 5 deep
    DepthAt(3, 8) = 5.0f;
    Alt(5, 8) = 12.0f; // the sea, 8 deep
    DepthAt(5, 8) = 8.0f;
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 8, 8));
    view->ObtainWaterSurfaceInfo(LNDRect(0, 0, 8, 8));
    const tLNDColorPoint* box = view->Frame().waterBoxPoints[0];
    const int32 count = view->Frame().sideCount[0];
    ASSERT_EQ(count, 9);
    EXPECT_EQ(box[count + 3].y, 60.0f) << "the lake's bed";
    EXPECT_EQ(box[count + 5].y, 12.0f) << "the sea's bed";
    EXPECT_LE(view->WaterPoints()[size_t(1 + 8 * 9)].y, box[count + 1].y) << "dry ground shows no water";
}

// The tiling a view reads from a tuning exemplar of the given property lines (one exemplar per test:
// the resource manager keeps what it loaded).
class TilingTest : public ViewWorld {
protected:
    float TilingWith(const std::string& line) {
        StoreExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1), line, 1);
        cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
        return view->TextureTilingFactor();
    }
};

TEST_F(TilingTest, StoredTilingIsInHundredths) {
    EXPECT_FLOAT_EQ(TilingWith("0x89A312C0:{\"Terrain Texture Tiling\"}=Float32:0:{0.3515625}\n"), 0.003515625f);
}

TEST_F(TilingTest, AnExemplarWithoutTheTilingKeepsTheBuiltInValueUndivided) {
    EXPECT_FLOAT_EQ(TilingWith("0x29AB15C7:{\"City Edge Brightness\"}=Float32:0:{0.5}\n"), 0.0017578125f);
}

TEST_F(TilingTest, ANegativeTilingIsRefused) {
    EXPECT_FLOAT_EQ(TilingWith("0x89A312C0:{\"Terrain Texture Tiling\"}=Float32:0:{-4}\n"), 0.0017578125f);
}

TEST_F(TilingTest, TheWaterPartTakesItsTunablesFromTheSameExemplar) {
    StoreExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1),
                  "0x29AB15C0:{\"Water Depth For Max Alpha\"}=Float32:0:{20}\n"
                  "0x29AB15C1:{\"Water Min Alpha\"}=Uint8:0:{64}\n"
                  "0x29AB15C2:{\"Water Depth To Color Gradient\"}=Float32:0:{0.5}\n"
                  "0x29AB15C5:{\"Water Night Colour Adjustment\"}=Float32:3:{0.35,0.4,0.6}\n",
                  4);
    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    cJNAutoRefCount<cLNDWaterPart> part(new cLNDWaterPart);
    ASSERT_TRUE(part->Init(view, kLNDPartWaterSurface));
    const tLNDWaterLook& look = part->Look();
    EXPECT_EQ(look.depthForMaxAlpha, 20.0f);
    EXPECT_EQ(look.minAlpha, 64);
    EXPECT_EQ(look.depthToGradientFactor, 0.5f);
    EXPECT_EQ(std::vector<float>(look.nightAdjustment, look.nightAdjustment + 3),
              (std::vector<float>{0.35f, 0.4f, 0.6f}));
    part->Shutdown();
}

TEST_F(TilingTest, NightColoursOutsideTheDaysAreRefused) {
    StoreExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1),
                  "0x29AB15C5:{\"Water Night Colour Adjustment\"}=Float32:3:{0.35,-1e30,0.6}\n", 1);
    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    cJNAutoRefCount<cLNDWaterPart> part(new cLNDWaterPart);
    ASSERT_TRUE(part->Init(view, kLNDPartWaterSurface));
    EXPECT_EQ(std::vector<float>(part->Look().nightAdjustment, part->Look().nightAdjustment + 3),
              (std::vector<float>{0.5f, 0.5f, 0.8f}))
        << "the built-in shares stay";
    part->Shutdown();
}

} // namespace
} // namespace viewtest3
