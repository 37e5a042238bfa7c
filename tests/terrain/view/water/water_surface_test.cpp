// Water colours by depth, night, glare and snapshots; the water box and the water under a rectangle
// on a recording driver; and what the plumbing display shows for each kind of cell.
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "terrain/view/land_world.h"
#include "terrain/view/water/lnd_plumbing_display.h"
#include "terrain/view/water/lnd_water_part.h"
#include "terrain/view/water/lnd_water_surface.h"

namespace {

tLNDWaterLook Look(size_t rows = 32) {
    tLNDWaterLook look;
    for (uint32 i = 0; i < rows; ++i)
        look.depthGradient.push_back((i * 4) << 16 | (100 + i) << 8 | 200);
    return look;
}

TEST(WaterColors, AlphaAndGradientRowFollowTheDepth) {
    const tLNDWaterLook look = Look();
    struct Case {
        float depth;
        uint8 alpha;
        int32 row;
    };
    const Case cases[] = {{2.0f, 77, 1}, {10.0f, 255, 7}, {25.0f, 255, 18}, {30.0f, 255, 21},
                          {0.0f, 32, 0}, {-3.0f, 32, 0},  {0.5f, 43, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LNDWaterAlpha(look, c.depth), c.alpha) << c.depth;
        EXPECT_EQ(LNDWaterGradientRow(look, c.depth), c.row) << c.depth;
    }
    EXPECT_EQ(LNDWaterGradientRow(Look(10), 30.0f), 9); // a shorter gradient: its last row
}

class Coloring : public ::testing::Test {
protected:
    Coloring() : items(size_t(9 * 9)), depths(items.size(), 4.0f) {
        light.cellsX = light.cellsZ = 8;
        look.glareWidth = look.glareHeight = 10;
        look.glare.assign(100, 0);
    }
    const tLNDSurfaceItem& At(int32 x, int32 z) const { return items[size_t(x + 9 * z)]; }
    bool Color(const LNDRect& r = LNDRect(0, 0, 8, 8)) {
        return LNDColorWaterSurface(look, light, r, depths.data(), 9, items.data());
    }
    tLNDWaterLook look = Look();
    tLNDWaterLight light;
    std::vector<tLNDSurfaceItem> items;
    std::vector<float> depths;
};

TEST_F(Coloring, ByDayTheGradientByNightDimmedInSnapshotsOpaque) {
    light.glare = false;
    ASSERT_TRUE(Color());
    // Depth 4: row trunc(2.88) = 2.
    EXPECT_EQ(At(3, 3).r, 8);
    EXPECT_EQ(At(3, 3).g, 102);
    EXPECT_EQ(At(3, 3).b, 200);
    EXPECT_EQ(At(3, 3).a, LNDWaterAlpha(look, 4.0f));

    light.nightAmount = 1.0f;
    look.glare.assign(100, 0xFF); // full glare everywhere: ignored at night
    light.glare = true;
    ASSERT_TRUE(Color());
    EXPECT_EQ(At(3, 3).r, 4);
    EXPECT_EQ(At(3, 3).g, 51);
    EXPECT_EQ(At(3, 3).b, 160);

    light.nightAmount = 0.0f;
    light.snapshot = true; // no glare, opaque
    ASSERT_TRUE(Color());
    EXPECT_EQ(At(3, 3).g, 102);
    EXPECT_EQ(At(3, 3).a, 255);
}

TEST_F(Coloring, TheGlareMaskStaysOnTheScreenAsTheMapTurns) {
    look.glare[size_t(8 * 10 + 8)] = 0xFF; // mask pixel (8, 8)
    struct Case {
        int32 rotation;
        int32 x, z; // the vertex that lands on the bright pixel
    };
    const Case cases[] = {{0, 8, 8}, {1, 0, 8}, {2, 0, 0}, {3, 8, 0}};
    for (const Case& c : cases) {
        light.rotation = c.rotation;
        ASSERT_TRUE(Color());
        for (int32 z = 0; z <= 8; ++z)
            for (int32 x = 0; x <= 8; ++x) {
                const bool bright = x == c.x && z == c.z;
                EXPECT_EQ(At(x, z).r, bright ? 255 : 8) << c.rotation << " " << x << "," << z;
            }
    }
}

TEST_F(Coloring, WithoutAGlareMaskTheWaterIsStillColouredButWithoutAGradientNothingIs) {
    look.glare.clear();
    look.glareWidth = look.glareHeight = 0;
    ASSERT_TRUE(Color(LNDRect(2, 2, 3, 3)));
    EXPECT_EQ(At(2, 2).g, 102);
    EXPECT_EQ(At(4, 4).g, 0); // outside the rectangle
    look.depthGradient.clear();
    items[0].g = 7;
    EXPECT_FALSE(Color());
    EXPECT_EQ(At(0, 0).g, 7);
}

// A hand-made frame over an 8 x 8 grid: every row culled in, columns 2 .. 6.
class WaterFrame : public landtest::LandWorld {
protected:
    WaterFrame() : LandWorld(8), points(81), water(81) {
        for (int32 z = 0; z < 8; ++z)
            for (int32 x = 0; x < 8; ++x) {
                const uint16 a = uint16(x), b = uint16(x + 9), c = uint16(x + 10), d = uint16(x + 1);
                all.insert(all.end(), {a, b, c, a, c, d});
            }
        record.firstRow = record.firstWaterRow = 0;
        record.endRow = record.endWaterRow = 9;
        record.lastRow = record.lastWaterRow = 8;
        record.colStart.assign(9, 2);
        record.colEnd.assign(9, 7);
        record.drawTerrain.assign(9, 1);
        record.drawWater.assign(9, 0);
        record.drawWater[3] = 1;
        frame.context = &dc;
        frame.cellsX = frame.cellsZ = 8;
        frame.vertsX = frame.vertsZ = 9;
        frame.points = points.data();
        frame.waterPoints = water.data();
        frame.allTriangleIndices = all.data();
        frame.rowTriangleIndices = all.data();
        frame.drawRecord = frame.viewRecord = &record;
        QP::spTerrain = &terrain;
    }
    ~WaterFrame() override { QP::spTerrain = nullptr; }
    std::vector<tLNDSurfaceItem> points, water;
    std::vector<uint16> all;
    tLNDCullingRecord record;
    tLNDViewFrame frame;
};

TEST_F(WaterFrame, TheWaterUnderARectangleKeepsToTheWaterRowsAndColumns) {
    // Rows 2 and 3 touch the wet vertex row 3; the rectangle's columns 0 .. 5 (exclusive) meet the
    // culled columns 2 .. 7 (exclusive) in 2 .. 5: two cells.
    LNDDrawWaterSurfaceSubset(frame, record, LNDRect(0, 0, 5, 9), &dc);
    EXPECT_EQ(Calls("DrawElements"),
              (std::vector<std::string>{"DrawElements(0,12,3)", "DrawElements(0,12,3)"}));
    driver.Forget();
    LNDDrawWaterSurfaceSubset(frame, record, LNDRect(0, 4, 5, 9), &dc); // below the wet rows
    EXPECT_TRUE(Calls("DrawElements").empty());
    driver.Forget();
    LNDDrawWaterSurfaceSubset(frame, record, LNDRect(6, 0, 9, 9), &dc); // one column: no cell
    EXPECT_TRUE(Calls("DrawElements").empty());
}

TEST_F(WaterFrame, TheSurfaceIsDrawnOverTheWetRowsAndTheBoxOnlyWhereTheSeaReachesTheGround) {
    cLNDWaterPart part;
    part.AddRef();
    part.DrawWaterSurface(frame);
    EXPECT_EQ(Calls("DrawElements"),
              (std::vector<std::string>{"DrawElements(0,24,3)", "DrawElements(0,24,3)"}));

    // The water box of side 0: nine points at the surface, nine at the ground; wet at 3 .. 5.
    std::vector<tLNDColorPoint> box(18);
    for (int32 i = 0; i < 9; ++i) {
        box[size_t(i)].y = i >= 3 && i <= 5 ? 10.0f : 0.0f;
        box[size_t(9 + i)].y = 0.0f;
    }
    frame.waterBoxPoints[0] = box.data();
    frame.sideCount[0] = 9;
    terrain.sea = 5.0f; // the lowest ground (0) lies below the sea
    driver.Forget();
    part.DrawWaterBox(frame);
    // A run from the point before the first wet one (2) up to the first dry one (6): cells 2 .. 5.
    EXPECT_EQ(Calls("DrawElements"), (std::vector<std::string>{"DrawElements(0,24,3)"}));
    terrain.sea = -1.0f;
    terrain.heights.assign(terrain.heights.size(), 0.0f);
    driver.Forget();
    part.DrawWaterBox(frame);
    EXPECT_TRUE(Calls("DrawElements").empty());
}

// Cells whose bits, pipe and buildings the test sets.
class Plumbing final : public cILNDPlumbingSource {
public:
    bool GetWateredBits(int32, int32, uint32& out) override {
        out = bits;
        return true;
    }
    bool GetPipeHiddenTriangles(int32, int32, bool, bool& a, bool& b) override {
        a = hideA;
        b = hideB;
        return pipe;
    }
    bool IsBuildingInCell(int32, int32) override { return building; }
    bool AreWateredBuildingsInCell(int32, int32) override { return wateredBuilding; }
    bool IsCellWatered(int32, int32) override { return wateredCell; }
    uint32 bits = 0;
    bool pipe = false, hideA = false, hideB = false, building = false, wateredBuilding = false,
         wateredCell = false;
};

TEST(PlumbingDisplay, EachKindOfCellShowsItsColour) {
    struct Case {
        const char* what;
        uint32 bits;
        bool pipe, hideA, hideB, building, wateredBuilding, wateredCell, showDry;
        int32 colour;
    };
    const Case cases[] = {
        {"building with water", 1 | 2, false, false, false, false, false, false, true, 1},
        {"building without water", 2, false, false, false, false, false, false, true, 0},
        {"land with water", 1, false, false, false, false, false, false, true, 2},
        {"dry land shown", 0, false, false, false, false, false, false, true, 3},
        {"dry land hidden", 0, false, false, false, false, false, false, false, -1},
        {"pipe hiding both", 8 | 1, true, true, true, false, false, false, true, -1},
        {"pipe hiding one, dry, switch off", 8, true, true, false, false, false, false, false, -1},
        {"pipe hiding one, watered building", 8, true, false, true, true, true, false, false, 1},
        {"pipe hiding one, dry building", 8, true, true, false, true, false, true, false, 0},
        {"pipe hiding one, watered land", 8, true, true, false, false, false, true, false, 2},
        {"pipe hiding none", 8 | 1, true, false, false, false, false, false, true, 2},
    };
    for (const Case& c : cases) {
        Plumbing p;
        p.bits = c.bits;
        p.pipe = c.pipe, p.hideA = c.hideA, p.hideB = c.hideB;
        p.building = c.building, p.wateredBuilding = c.wateredBuilding, p.wateredCell = c.wateredCell;
        const tLNDPlumbingCell cell = LNDDecidePlumbingCell(p, 1, 1, false, c.showDry);
        EXPECT_EQ(cell.color, c.colour) << c.what;
    }
}

TEST_F(WaterFrame, ThePlumbingDisplayDrawsOnlyWithASimulatorAndLeavesHiddenTrianglesOut) {
    LNDDrawPlumbingInfo(frame);
    EXPECT_TRUE(Calls("DrawArrays").empty()); // no water-supply simulator
    Plumbing p;
    p.bits = 8;
    p.pipe = true;
    p.hideA = true;
    p.wateredCell = true;
    LNDSetPlumbingSource(&p);
    const AtScopeEnd undoPlumbingSource([] { LNDSetPlumbingSource(nullptr); });
    LNDDrawPlumbingInfo(frame);
    LNDSetPlumbingSource(nullptr);
    // Rows 0 .. 7, cells 2 .. 5 each: one triangle apiece.
    const auto draws = Calls("DrawArrays");
    EXPECT_EQ(draws.size(), 8u * 4u);
    EXPECT_EQ(draws.front(), "DrawArrays(0,0,3)");
}

TEST(PlumbingColors, FourBytesOverrideAColourAndAnythingElseIsIgnored) {
    cVXPropertyHolder holder;
    cVXPropertyHelp::SetPropertyValue(&holder, 0x497f42a4, std::vector<uint8>{1, 2, 3, 4});
    cVXPropertyHelp::SetPropertyValue(&holder, 0xe97f42b0, std::vector<uint8>{9, 9, 9}); // too short
    cVXPropertyHelp::SetPropertyValue(&holder, 0x297f42b7, false);
    tLNDPlumbingColors c;
    LNDReadPlumbingColors(&holder, c);
    EXPECT_EQ(std::vector<int>(c.rgba[0], c.rgba[0] + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(c.rgba[1], c.rgba[1] + 4), (std::vector<int>{167, 255, 255, 102}));
    EXPECT_FALSE(c.showDry);
}

} // namespace
