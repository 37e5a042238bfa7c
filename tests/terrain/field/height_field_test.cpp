// The height field: altitude queries and their depth rules, neighbour masks, hiding and cell flags,
// sea level, and what a redisplay tells the view and posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class HeightField : public TerrainWorld {
protected:
    void SetUp() override { Start(16, 16); }
    // Cell (2, 3) with corners A 10, B 20, C 30, D 40.
    void Cell() {
        Alt(2, 3) = 10;
        Alt(3, 3) = 20;
        Alt(2, 4) = 30;
        Alt(3, 4) = 40;
    }
};

} // namespace

TEST_F(HeightField, StartsFlatAtTheDefaultHeightWithTheWaterFromTheSea) {
    EXPECT_EQ(terrain->VertexCountX(), 17);
    EXPECT_EQ(terrain->VertexTotal(), 17 * 17);
    for (const tLNDVertexInfo& v : terrain->Vertices())
        ASSERT_EQ(v.altitude, 50.0f);
    EXPECT_EQ(terrain->MinHeight(), 50.0f);
    EXPECT_EQ(water->Records().size(), 17u * 17u);
    EXPECT_EQ(DepthAt(5, 5), terrain->GetSeaLevel() - 50.0f) << "dry ground holds negative water";
}

TEST_F(HeightField, TheHighestNormalAltitudeComesFromTheTuningForTheCitysSizeOrTheHighestAllowed) {
    // A 16-cell city is of size type 2; a tuning without an entry for it (the exemplar missing or
    // short) falls back on the highest altitude allowed.
    const struct {
        std::vector<float> bySize;
        float expected;
    } cases[] = {{{}, 200.0f}, {{100.0f, 150.0f}, 200.0f}, {{100.0f, 150.0f, 180.0f}, 180.0f}};
    for (const auto& c : cases) {
        LNDTuning().maxNormalTerrainHeight = c.bySize;
        Start(16, 16);
        EXPECT_EQ(terrain->HighestNormalAltitude(), c.expected) << c.bySize.size() << " entries";
    }
}

TEST_F(HeightField, AltitudeFollowsTheTriangleTheCellIsDrawnWith) {
    Cell();
    const float x0 = 32, z0 = 48;
    const struct {
        float fx, fz;
        bool flipped;
        float expected;
    } table[] = {
        {0, 0, false, 10},   {16, 0, false, 20},  {0, 16, false, 30}, {16, 16, false, 40},
        {8, 8, false, 25},   // (A + D) / 2 on the A-D diagonal
        {12, 4, false, 22.5f},
        {8, 8, true, 25},    // (B + C) / 2 on the B-C diagonal when flipped
        {4, 4, true, 17.5f}, // triangle A, B, C
        {12, 12, true, 32.5f},
    };
    for (const auto& row : table) {
        terrain->FlipInternalTriangulation(2, 3, row.flipped);
        EXPECT_FLOAT_EQ(terrain->GetAltitude(x0 + row.fx, z0 + row.fz), row.expected)
            << row.fx << "," << row.fz << (row.flipped ? " flipped" : "");
    }
    // A flipped cell whose diagonals disagree: the drawn one counts.
    Alt(3, 3) = 60;
    terrain->FlipInternalTriangulation(2, 3, true);
    EXPECT_FLOAT_EQ(terrain->GetAltitude(x0 + 8, z0 + 8), 45.0f);
    terrain->FlipInternalTriangulation(2, 3, false);
    EXPECT_FLOAT_EQ(terrain->GetAltitude(x0 + 8, z0 + 8), 25.0f);
}

// The face normal is that of the triangle the point lies on (the drawn diagonal, flipped or not);
// the blended normal mixes the corners' stored normals along x, then along z, the last cell at the
// far edge; a vertex's normal is the stored one.
TEST_F(HeightField, NormalsOfFacesCornersAndVertices) {
    Cell();
    Alt(3, 4) = 50; // dB 10, dC 20, dD 40: the two diagonals give four different planes
    const auto unit = [](float x, float y, float z) {
        const float l = std::sqrt(x * x + y * y + z * z);
        return tLNDVector3{x / l, y / l, z / l};
    };
    const struct {
        float fx, fz;
        bool flipped;
        tLNDVector3 expected;
    } table[] = {
        {12, 4, false, unit(-160, 256, -480)}, // A, B, D
        {4, 12, false, unit(-320, 256, -320)}, // A, C, D
        {4, 4, true, unit(-160, 256, -320)},   // A, B, C
        {12, 12, true, unit(-320, 256, -480)}, // B, D, C
    };
    for (const auto& row : table) {
        terrain->FlipInternalTriangulation(2, 3, row.flipped);
        tLNDVector3 n{9, 9, 9};
        terrain->GetFaceNormal(32 + row.fx, 48 + row.fz, n);
        EXPECT_NEAR(n.x, row.expected.x, 1e-6f) << row.fx << "," << row.fz << (row.flipped ? " flipped" : "");
        EXPECT_NEAR(n.y, row.expected.y, 1e-6f) << row.fx << "," << row.fz;
        EXPECT_NEAR(n.z, row.expected.z, 1e-6f) << row.fx << "," << row.fz;
    }
    terrain->FlipInternalTriangulation(2, 3, false);

    const auto normal = [&](int32 x, int32 z) -> tLNDVector3& {
        return terrain->Vertex(terrain->GetVertIndex(x, z)).normal;
    };
    normal(2, 3) = {1, 0, 0};
    normal(3, 3) = {0, 1, 0};
    normal(2, 4) = {0, 0, 1};
    normal(3, 4) = {0, 1, 0};
    tLNDVector3 n;
    terrain->GetLerpedNormal(40, 56, n); // the middle: (0.5, 0.5, 0) and (0, 0.5, 0.5) blended
    const tLNDVector3 middle = unit(0.25f, 0.5f, 0.25f);
    EXPECT_NEAR(n.x, middle.x, 1e-6f);
    EXPECT_NEAR(n.y, middle.y, 1e-6f);
    EXPECT_NEAR(n.z, middle.z, 1e-6f);
    terrain->GetLerpedNormal(32, 64, n);
    EXPECT_EQ(n, (tLNDVector3{0, 0, 1})) << "on a corner, that corner's normal";
    normal(16, 16) = {0, 0.6f, 0.8f};
    terrain->GetLerpedNormal(256, 256, n);
    EXPECT_NEAR(n.z, 0.8f, 1e-6f) << "the far corner through the last cell";
    n = {9, 9, 9};
    terrain->GetLerpedNormal(-1, 0, n);
    EXPECT_EQ(n, (tLNDVector3{9, 9, 9}));
    terrain->GetVertexNormal(2, 4, n);
    EXPECT_EQ(n, (tLNDVector3{0, 0, 1}));
    terrain->GetVertexNormal(17, 4, n);
    EXPECT_EQ(n, (tLNDVector3{0, 0, 1})) << "no such vertex: left as it was";
}

TEST_F(HeightField, PositionsOutsideAnswerNothing) {
    Alt(16, 16) = 77;
    EXPECT_EQ(terrain->GetAltitude(256.0f, 256.0f), 77.0f) << "the far corner is inside";
    EXPECT_EQ(terrain->GetAltitude(-0.001f, 10.0f), 0.0f);
    EXPECT_EQ(terrain->GetAltitude(NAN, 10.0f), 0.0f);
    EXPECT_EQ(terrain->GetWaterLevel(300.0f, 10.0f), 0.0f);
    tLNDVector3 n{9, 9, 9};
    terrain->GetFaceNormal(256.0f, 10.0f, n);
    EXPECT_EQ(n, (tLNDVector3{9, 9, 9})) << "the far edge is outside for normals";
    EXPECT_EQ(terrain->GetAltitudeAtVertex(17, 0), 0.0f);
    float out = -1;
    EXPECT_FALSE(terrain->GetAltitudeAtVertex(-1, 0, out));
    float corners[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(terrain->GetCellCornerAltitudes(16, 0, corners));
    EXPECT_EQ(corners[0], -1.0f);
    Cell();
    ASSERT_TRUE(terrain->GetCellCornerAltitudes(2, 3, corners));
    EXPECT_EQ(std::vector<float>(corners, corners + 4), (std::vector<float>{10, 30, 40, 20})) << "A, C, D, B";
    EXPECT_EQ(terrain->GetAltitudeCheckSum({15, 15, 17, 16}), 0.0f) << "reaching past the grid";
    EXPECT_FLOAT_EQ(terrain->GetAltitudeCheckSum({2, 3, 3, 4}), 100.0f);
}

// A terrain shut down has let go of its vertices: its counts are 0, so a reader that keeps to them
// (the renderer through the grid face, say) reads nothing, and every query answers as outside the
// grid. Started again, it has its ground back.
TEST_F(HeightField, AShutDownTerrainHasNoGroundToRead) {
    cIVX9TerrainGrid* grid = VX9QueryTerrainGrid(static_cast<cILNDTerrain*>(terrain));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(terrain->Shutdown());
    EXPECT_EQ(terrain->VertexCountX(), 0);
    EXPECT_EQ(terrain->VertexCountZ(), 0);
    EXPECT_EQ(terrain->VertexTotal(), 0);
    EXPECT_EQ(terrain->CellCountX(), 0);
    EXPECT_EQ(terrain->CellCountZ(), 0);
    EXPECT_EQ(terrain->NumberOfWaterVertices(), 0u);
    EXPECT_EQ(grid->CellCountX(), 0u);
    EXPECT_EQ(grid->CellCountZ(), 0u);

    EXPECT_EQ(terrain->GetAltitudeAtVertex(0, 0), 0.0f);
    float out = -1;
    EXPECT_FALSE(terrain->GetAltitudeAtVertex(1, 1, out));
    float corners[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(terrain->GetCellCornerAltitudes(0, 0, corners));
    EXPECT_EQ(corners[0], -1.0f);
    EXPECT_EQ(terrain->GetMaxSurfaceLevel(0, 0), 0.0f);
    EXPECT_FALSE(terrain->CellHasWater(0, 0));
    EXPECT_FALSE(terrain->CellHasLand(0, 0));
    EXPECT_FALSE(terrain->IsLandVertex(0u, 0u));
    EXPECT_FALSE(terrain->AreSeaVertices({0, 0, 1, 1}));
    EXPECT_EQ(terrain->NumberOfWaterVertices({0, 0, 1, 1}), 0u);
    EXPECT_EQ(terrain->GetAltitudeCheckSum({0, 0, 1, 1}), 0.0f);
    float block[2][2] = {{-1, -1}, {-1, -1}};
    terrain->GetAltitudes({0, 0, 1, 1}, &block[0][0], 2, 1);
    grid->GetAltitudes(VX9Rect<int32>(0, 0, 1, 1), &block[0][0], 2, 1);
    EXPECT_EQ(block[1][1], -1.0f);
    tLNDVector3 n{9, 9, 9};
    terrain->GetVertexNormal(0, 0, n);
    EXPECT_EQ(n, (tLNDVector3{9, 9, 9}));
    grid->Release();

    ASSERT_TRUE(terrain->Init());
    EXPECT_EQ(terrain->VertexCountX(), 17);
    EXPECT_EQ(terrain->CellCountZ(), 16);
    EXPECT_TRUE(terrain->GetCellCornerAltitudes(15, 15, corners));
}

// Water levels: the vertex a position falls on, the bilinear blend of a cell's corners (the last cell
// at the far edges), and a cell's highest surface, where dry ground counts at its own height.
TEST_F(HeightField, WaterLevelsOfVerticesCellsAndPositions) {
    Cell();
    DepthAt(2, 3) = 5;
    DepthAt(3, 3) = -20;
    DepthAt(2, 4) = 0;
    DepthAt(3, 4) = 2;
    EXPECT_EQ(terrain->GetMaxSurfaceLevel(2, 3), 42.0f);
    EXPECT_EQ(terrain->GetMaxSurfaceLevel(16, 3), 0.0f) << "no such cell";
    EXPECT_EQ(terrain->GetWaterLevel(32.0f + 15.9f, 48.0f + 15.9f), 15.0f) << "the cell's first corner";
    // Corner levels 15, 0, 30, 42: 7.5 along the first row, 36 along the second, then half way.
    EXPECT_FLOAT_EQ(terrain->GetLerpedWaterLevel(40.0f, 56.0f), 21.75f);
    Alt(16, 16) = 77;
    DepthAt(16, 16) = 3;
    EXPECT_FLOAT_EQ(terrain->GetLerpedWaterLevel(256.0f, 256.0f), 80.0f);
    EXPECT_EQ(terrain->GetLerpedWaterLevel(256.1f, 0.0f), 0.0f);
    // The nearest vertex rounds halves to even: 2.5 goes to 2, 3.5 to 4.
    Alt(4, 3) = 99;
    EXPECT_EQ(terrain->GetAltitudeAtNearestGrid(40.0f, 48.0f), 10.0f);
    EXPECT_EQ(terrain->GetAltitudeAtNearestGrid(56.0f, 48.0f), 99.0f);
}

TEST_F(HeightField, NeighbourMasksAndTheLowestNeighbour) {
    const struct {
        int32 x, z;
        uint8 mask;
    } masks[] = {{0, 0, 0x70}, {16, 16, 0x07}, {8, 8, 0xFF}, {0, 8, 0x7C}, {16, 8, 0xC7}, {8, 0, 0xF1}, {8, 16, 0x1F}};
    for (const auto& m : masks)
        EXPECT_EQ(terrain->GetNeighbors(m.x, m.z), m.mask) << m.x << "," << m.z;

    Flat(50.0f);
    const int32 v = terrain->GetVertIndex(8, 8);
    for (int32 i = 0; i < terrain->VertexTotal(); ++i)
        water->Records()[i].depth = 0.0f;
    Alt(9, 8) = 49.0f; // edge neighbour, direction 4, 1 lower
    Alt(9, 9) = 48.6f; // diagonal, direction 5, 1.4 lower: not more than 1 * sqrt(2)
    EXPECT_EQ(terrain->GetNeighborWithLowestWaterLevel(v), 4);
    Alt(9, 9) = 48.5f; // 1.5 lower wins
    EXPECT_EQ(terrain->GetNeighborWithLowestWaterLevel(v), 5);
    Flat(50.0f);
    for (int32 i = 0; i < terrain->VertexTotal(); ++i)
        water->Records()[i].depth = 0.0f;
    EXPECT_EQ(terrain->GetNeighborWithLowestWaterLevel(v), -1);
}

TEST_F(HeightField, AltitudeEditsKeepTheWaterSurfaceOrTakeTheSea) {
    const int32 v = terrain->GetVertIndex(4, 4);
    terrain->SetSeaLevel(20.0f);
    const struct {
        float altitude, depth, set, expectedDepth;
    } table[] = {
        {10, 3, 15, -2},  // the surface stays at 13: dry now
        {25, 0, 15, 5},   // dry ground sunk below the sea fills up to it
        {25, -5, 30, -5}, // dry ground raised above the sea keeps its depth
    };
    for (const auto& row : table) {
        Alt(4, 4) = row.altitude;
        DepthAt(4, 4) = row.depth;
        terrain->SetAltitude(v, row.set);
        EXPECT_EQ(Alt(4, 4), row.set);
        EXPECT_EQ(DepthAt(4, 4), row.expectedDepth) << row.altitude << " -> " << row.set;
    }
    terrain->SetAltitudeAtVertex(4, 4, 500.0f);
    EXPECT_EQ(Alt(4, 4), 200.0f) << "raised no higher than the highest allowed";
    EXPECT_EQ(DepthAt(4, 4), 20.0f - 200.0f);
    terrain->SetAltitudeAtVertex(4, 4, -500.0f);
    EXPECT_EQ(Alt(4, 4), 5.0f);
    EXPECT_EQ(DepthAt(4, 4), 15.0f);
    terrain->SetAltitudeAtVertex(4, 4, NAN);
    EXPECT_EQ(Alt(4, 4), 5.0f) << "a height that is not a number changes nothing";

    terrain->LockAltitude({4, 4, 4, 4}, true);
    terrain->SetAltitude(v, 99.0f);
    terrain->SetAltitudeAtVertex(4, 4, 120.0f);
    EXPECT_EQ(Alt(4, 4), 5.0f) << "locked";
    terrain->LockAltitude({4, 4, 4, 4}, false);
    terrain->SetAltitude(v, 99.0f);
    EXPECT_EQ(Alt(4, 4), 99.0f);
}

TEST_F(HeightField, SeaLevelStaysWithinItsBounds) {
    EXPECT_TRUE(terrain->SetSeaLevel(200.1f));
    EXPECT_EQ(terrain->GetSeaLevel(), 200.1f);
    EXPECT_FALSE(terrain->SetSeaLevel(-10.2f));
    EXPECT_FALSE(terrain->SetSeaLevel(250.0f));
    EXPECT_FALSE(terrain->SetSeaLevel(NAN));
    EXPECT_EQ(terrain->GetSeaLevel(), 200.1f);
    EXPECT_TRUE(terrain->SetSeaLevel(60.0f));
    EXPECT_EQ(DepthAt(3, 3), 10.0f) << "the whole terrain's water is reset from the new sea";
    EXPECT_TRUE(terrain->IsSeaVertex(3u, 3u));
    EXPECT_TRUE(terrain->AreSeaVertices({0, 0, 16, 16}));
    EXPECT_FALSE(terrain->AreSeaVertices({0, 0, 17, 16}));
    EXPECT_EQ(terrain->NumberOfWaterVertices({0, 0, 1, 1}), 4u);
}

TEST_F(HeightField, HidingAndCellFlags) {
    terrain->HideEvenTriangle(2, 3, true);
    EXPECT_TRUE(terrain->IsPointHidden(32 + 8, 48 + 8)) << "fz >= fx: the even triangle";
    EXPECT_FALSE(terrain->IsPointHidden(32 + 12, 48 + 4));
    terrain->FlipInternalTriangulation(2, 3, true);
    EXPECT_TRUE(terrain->IsPointHidden(32 + 8, 48 + 8)) << "flipped: fx + fz = 16 is the even triangle";
    EXPECT_FALSE(terrain->IsPointHidden(-8.0f, 48 + 8)) << "a position outside hides nothing";

    EXPECT_TRUE(terrain->SetTerrainCellFlags(5, 5, kCellFlagOddHidden | kCellFlagExternalFlip));
    EXPECT_FALSE(terrain->SetTerrainCellFlags(5, 5, kCellFlagOddHidden | kCellFlagExternalFlip));
    EXPECT_EQ(terrain->GetTerrainCellFlags(5, 5), uint32(kCellFlagOddHidden | kCellFlagExternalFlip));
    EXPECT_TRUE(terrain->IsTriangulationFlipped(5, 5));
    EXPECT_FALSE(terrain->SetTerrainCellFlags(16, 5, 1)) << "outside the cells";
}

TEST_F(HeightField, RedisplayRecomputesAroundTheEditAndPostsItsRange) {
    WithView();
    terrain->SetAltitude({3, 4, 5, 6}, 80.0f, true, 7);
    Deliver();
    const auto height = posts.OfType(kLNDMessageTerrainHeightChanged);
    ASSERT_EQ(height.size(), 1u);
    EXPECT_EQ(height[0], (Posted{kLNDMessageTerrainHeightChanged, (3u << 16) + 5, (4u << 16) + 6, 0, 7}));
    EXPECT_EQ(posts.OfType(kLNDMessageTerrainWaterChanged).size(), 1u);
    const auto redisplay = posts.OfType(kLNDMessageTerrainRedisplay);
    ASSERT_EQ(redisplay.size(), 1u);
    EXPECT_EQ(redisplay[0].d3, (50u << 16) + 80u) << "the terrain's own range bounds the margin of 20";
    EXPECT_EQ(terrain->MaxHeight(), 80.0f);
    tLNDVector3 n;
    terrain->GetVertexNormal(4, 3, n);
    EXPECT_LT(n.y, 0.99f) << "normals around the edit were recomputed";
    terrain->GetVertexNormal(10, 10, n);
    EXPECT_EQ(n, tLNDVector3()) << "far from the edit nothing was done";

    posts.seen.clear();
    terrain->StartAccumulatingTextureUpdates();
    terrain->SetAltitude({8, 8, 8, 8}, 60.0f, true, 0);
    terrain->SetAltitude({12, 12, 12, 12}, 60.0f, true, 0);
    terrain->StopAccumulatingTextureUpdates();
    Deliver();
    EXPECT_EQ(posts.OfType(kLNDMessageTerrainRedisplay).size(), 3u) << "two edits and the deferred texturing";

    // A rectangle reaching past the corner of the grid is announced as the part of it on the grid:
    // packed as given, its negative corner would read as column and row 65,534 and hide the edit.
    posts.seen.clear();
    terrain->SetAltitude({-2, -1, 3, 2}, 70.0f, true, 7);
    Deliver();
    EXPECT_EQ(Alt(0, 0), 70.0f);
    for (uint32 type : {kLNDMessageTerrainHeightChanged, kLNDMessageTerrainWaterChanged}) {
        const auto changed = posts.OfType(type);
        ASSERT_EQ(changed.size(), 1u) << std::hex << type;
        EXPECT_EQ(changed[0].d1, 3u) << "columns 0 to 3";
        EXPECT_EQ(changed[0].d2, 2u) << "rows 0 to 2";
    }
}

// Ground edited while texture updates are held is textured when they are let go, over the edit and
// the spread of the textures around it: the redisplay then covers that whole area and the cells
// with a corner on its edge, as the redisplay of an edit textured at once does.
TEST_F(HeightField, TexturesLetGoAfterAnEditAreRedisplayedOverTheirSpread) {
    WithView();
    LNDTuning().maxSurfaceTextureSpread.fill(3);
    Deliver();
    posts.seen.clear();
    terrain->SetAltitude({8, 8, 8, 8}, 60.0f, true, 0);
    Deliver();
    const auto atOnce = posts.OfType(kLNDMessageTerrainRedisplay);
    ASSERT_EQ(atOnce.size(), 1u);
    EXPECT_EQ(atOnce[0].d1, (4u << 16) + 12) << "the spread of 3 and the cells around it";

    posts.seen.clear();
    terrain->StartAccumulatingTextureUpdates();
    terrain->SetAltitude({8, 8, 8, 8}, 70.0f, true, 0);
    terrain->StopAccumulatingTextureUpdates();
    Deliver();
    const auto held = posts.OfType(kLNDMessageTerrainRedisplay);
    ASSERT_EQ(held.size(), 2u) << "the edit and the deferred texturing";
    EXPECT_EQ(held[1].d1, atOnce[0].d1) << std::hex << held[1].d1;
    EXPECT_EQ(held[1].d2, atOnce[0].d2) << std::hex << held[1].d2;
}

// An edit on a city edge the camera looks at is redrawn down to the ground's foot (0): the edge's
// wall hangs below the lowest vertex. The rotation decides which two edges are seen: 0 the high x
// and high z edges, then one edge further round for every quarter turn.
TEST_F(HeightField, RedisplayOnASeenCityEdgeReachesDownToZero) {
    WithView();
    FakeViewUtilities turned;
    const struct {
        const char* what;
        LNDRect rect;
        int32 rotation;
        uint32 lo;
    } table[] = {
        {"low x edge, turned away", {0, 4, 1, 6}, 0, 50},  {"low x edge, seen", {0, 4, 1, 6}, 1, 0},
        {"low x edge, seen", {0, 4, 1, 6}, 2, 0},          {"low x edge, turned away", {0, 4, 1, 6}, 3, 50},
        {"high z edge, seen", {6, 15, 8, 16}, 0, 0},       {"high z edge, turned away", {6, 15, 8, 16}, 2, 50},
        {"inside, never an edge", {6, 6, 8, 8}, 1, 50},
    };
    for (const auto& row : table) {
        QP::spViewUtilities = &turned;
        turned.rotation = row.rotation;
        posts.seen.clear();
        LNDRect rect = row.rect;
        terrain->SetAltitude(rect, 50.0f, true, 0);
        Deliver();
        const auto redisplay = posts.OfType(kLNDMessageTerrainRedisplay);
        ASSERT_EQ(redisplay.size(), 1u) << row.what;
        EXPECT_EQ(redisplay[0].d3 >> 16, row.lo) << row.what << " at rotation " << row.rotation;
    }
    QP::spViewUtilities = nullptr;
    posts.seen.clear();
    terrain->SetAltitude({0, 4, 1, 6}, 50.0f, true, 0);
    Deliver();
    ASSERT_EQ(posts.OfType(kLNDMessageTerrainRedisplay).size(), 1u);
    EXPECT_EQ(posts.OfType(kLNDMessageTerrainRedisplay)[0].d3 >> 16, 50u) << "no view utilities, no edges seen";
}

namespace {

// A view that also answers the renderer's pick: it records the ray and meets it `height` below its
// origin, or misses.
class PickingView : public RecordingView, public cIVX9ViewObject3D {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9ViewObject3DIID)
            return RecordingView::QueryInterface(iid, out);
        *out = static_cast<cIVX9ViewObject3D*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return RecordingView::AddRef(); }
    uint32 Release() override { return RecordingView::Release(); }
    bool Update(VX9DrawContext*) override { return false; }
    using cILNDTerrainView::Pick;
    bool Pick(const cY3DVector3& o, const cY3DVector3& d, VX9DrawContext* context, float* point) override {
        ++picks;
        origin = o, direction = d, hadContext = context != nullptr;
        if (!hits)
            return false;
        point[0] = o.x, point[1] = o.y - height, point[2] = o.z;
        return true;
    }
    bool hits = true, hadContext = false;
    float height = 60.0f;
    int picks = 0;
    cY3DVector3 origin, direction;
};

} // namespace

TEST_F(HeightField, NoViewNoRedisplay) {
    terrain->SetAltitude({3, 4, 5, 6}, 80.0f, true, 7);
    Deliver();
    EXPECT_TRUE(posts.OfType(kLNDMessageTerrainRedisplay).empty());
    EXPECT_EQ(Alt(4, 5), 80.0f);
}

// The renderer reaches the same grid through its own face: counts, heights in its rectangle form,
// the drawn diagonal, and a reference that is the terrain's.
TEST_F(HeightField, TheRenderersGridFaceAnswersFromTheSameVertices) {
    Cell();
    cIVX9TerrainGrid* grid = VX9QueryTerrainGrid(static_cast<cILNDTerrain*>(terrain));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsInitialized());
    EXPECT_EQ(grid->CellCountX(), 16u);
    EXPECT_EQ(grid->CellCountZ(), 16u);
    EXPECT_EQ(grid->GetAltitude(terrain->GetVertIndex(3, 4)), 40.0f);
    float block[2][3] = {};
    grid->GetAltitudes(VX9Rect<int32>(1, 3, 3, 4), &block[0][0], 3, 1);
    EXPECT_EQ(block[0][1], 10.0f);
    EXPECT_EQ(block[0][2], 20.0f);
    EXPECT_EQ(block[1][1], 30.0f);
    EXPECT_EQ(block[1][2], 40.0f);
    EXPECT_EQ(block[1][0], 50.0f);
    terrain->FlipInternalTriangulation(2, 3, true);
    EXPECT_TRUE(grid->IsTriangulationFlipped(2, 3));
    EXPECT_FALSE(grid->IsTriangulationFlipped(3, 3));
    cY3DVector3 hit;
    EXPECT_FALSE(grid->RayPick(cY3DVector3(0, 100, 0), cY3DVector3(0, -1, 0), hit)) << "no view, no pick";
    // The face's reference is one of the terrain's: back to the terrain's own count when let go.
    void* self = nullptr;
    ASSERT_TRUE(grid->QueryInterface(kILNDTerrainIID, &self));
    EXPECT_EQ(self, static_cast<cILNDTerrain*>(terrain));
    static_cast<cILNDTerrain*>(self)->Release();
    const uint32 held = grid->AddRef();
    EXPECT_EQ(grid->Release(), held - 1);
    grid->Release();
}

// A rectangle reaching past the grid reads only what is there; the rest of `out` stays as it was.
TEST_F(HeightField, BulkReadsKeepToTheGrid) {
    Alt(16, 16) = 7;
    float out[3][3];
    for (auto& row : out)
        for (float& v : row)
            v = -1;
    terrain->GetAltitudes({15, 15, 17, 17}, &out[0][0], 3, 1);
    EXPECT_EQ(out[0][0], 50.0f);
    EXPECT_EQ(out[1][1], 7.0f);
    EXPECT_EQ(out[2][2], -1.0f);
    EXPECT_EQ(out[0][2], -1.0f);
    float depths[2] = {-1, -1};
    terrain->GetWaterDepths({-1, 0, 0, 0}, depths, 2, 1);
    EXPECT_EQ(depths[0], -1.0f);
    EXPECT_EQ(depths[1], DepthAt(0, 0));
}

// The depths of a rectangle go to the scratch array and back; a rectangle past the grid's edge keeps
// to the vertices inside it, and no vertex outside the rectangle (the next row's first, say) is
// touched on the way.
TEST_F(HeightField, SavedWaterLevelsComeBackForTheRectangleOnly) {
    DepthAt(15, 15) = 3;
    DepthAt(16, 16) = 4;
    DepthAt(0, 16) = 5;
    DepthAt(0, 0) = 6;
    for (const LNDRect rect : {LNDRect{15, 15, 17, 17}, LNDRect{-2, -2, 16, 16}}) {
        terrain->SaveWaterLevelsInTempArray(rect);
        DepthAt(15, 15) = DepthAt(16, 16) = DepthAt(0, 16) = DepthAt(0, 0) = 9;
        terrain->RestoreWaterLevelsFromTempArray(rect);
        EXPECT_EQ(DepthAt(15, 15), 3.0f);
        EXPECT_EQ(DepthAt(16, 16), 4.0f);
        const bool whole = rect.x0 < 0;
        EXPECT_EQ(DepthAt(0, 16), whole ? 5.0f : 9.0f) << "outside the rectangle";
        EXPECT_EQ(DepthAt(0, 0), whole ? 6.0f : 9.0f) << "outside the rectangle";
        DepthAt(15, 15) = 3;
        DepthAt(16, 16) = 4;
        DepthAt(0, 16) = 5;
        DepthAt(0, 0) = 6;
    }
}

// The other rectangle walks keep to the grid as well: a rectangle over the far corner reads and
// recomputes only the vertices inside it.
TEST_F(HeightField, RecomputedWaterAndHeightRangesKeepToTheGrid) {
    Alt(16, 16) = 90;
    Alt(0, 16) = 5;
    DepthAt(0, 16) = 7; // a pond the recomputation must not reach
    float low = 0, high = 0;
    terrain->FindMinAndMaxHeights({15, 15, 17, 17}, low, high);
    EXPECT_EQ(low, 50.0f);
    EXPECT_EQ(high, 90.0f);
    terrain->RecomputeWaterLevel({15, 15, 17, 17});
    EXPECT_EQ(DepthAt(0, 16), 7.0f) << "outside the rectangle";
    EXPECT_EQ(DepthAt(16, 16), 0.0f) << "dry ground above the sea";
}

// The renderer's ray pick is the terrain view's: the ray goes to the view as given, without a draw
// context, and its answer comes back; a view that does not pick, or misses, gives no point.
TEST_F(HeightField, TheGridFacesRayPickIsTheViews) {
    cIVX9TerrainGrid* grid = VX9QueryTerrainGrid(static_cast<cILNDTerrain*>(terrain));
    ASSERT_NE(grid, nullptr);
    const cY3DVector3 from(40, 100, 56), down(0, -1, 0);
    cY3DVector3 hit(-1, -1, -1);

    WithView(); // the recording view has no pick
    EXPECT_FALSE(grid->RayPick(from, down, hit));
    EXPECT_EQ(hit.x, -1.0f) << "a miss leaves the point alone";

    PickingView picking;
    terrain->SetView(&picking);
    EXPECT_TRUE(grid->RayPick(from, down, hit));
    EXPECT_EQ(picking.picks, 1);
    EXPECT_FALSE(picking.hadContext);
    EXPECT_EQ(picking.origin.x, 40.0f);
    EXPECT_EQ(picking.origin.z, 56.0f);
    EXPECT_EQ(picking.direction.y, -1.0f);
    EXPECT_EQ(hit.x, 40.0f);
    EXPECT_EQ(hit.y, 40.0f);
    EXPECT_EQ(hit.z, 56.0f);

    picking.hits = false;
    hit = cY3DVector3(-1, -1, -1);
    EXPECT_FALSE(grid->RayPick(from, down, hit));
    EXPECT_EQ(hit.y, -1.0f);
    terrain->SetView(nullptr);
    EXPECT_EQ(picking.refs, 1u) << "the pick's reference on the view went back";
    grid->Release();
}

// Every call of the terrain's interface that takes a rectangle of vertices (and the erosion a click
// asks for), on an oblong city, with rectangles that hang over
// an edge, lie wholly outside, are turned inside out or reach the ends of the integers: each keeps to
// the grid (no read or write outside, no endless loop) and leaves altitudes that are numbers.
class OblongHeightField : public TerrainWorld {
protected:
    void SetUp() override {
        Start(16, 4);
        WithView();
    }
};

TEST_F(OblongHeightField, EveryRectangleCallKeepsToTheGrid) {
    cLNDTerrain& t = *terrain;
    constexpr int32 kMax = std::numeric_limits<int32>::max(), kMin = std::numeric_limits<int32>::min();
    const LNDRect rects[] = {
        {-5, -5, 3, 3},    {14, 2, 40, 40},   {10, 3, 2, 1},        {kMin, kMin, kMax, kMax},
        {100, 1, 200, 2},  {-200, -9, -100, -2}, {16, 4, 16, 4},     {0, 4, 16, 4},
        {16, 0, 16, 4},    {kMax, kMax, kMax, kMax}, {kMin, kMin, kMin, kMin}, {-1, -1, 17, 5},
    };
    for (const LNDRect& r : rects) {
        for (int32 i = 0; i < t.VertexTotal(); ++i)
            t.Vertex(i).altitude = 20.0f + float((i * 37) % 150);
        float lo = 0, hi = 0;
        t.FindMinAndMaxHeights(r, lo, hi);
        (void)t.GetAltitudeCheckSum(r);
        (void)t.AreSeaVertices(r);
        (void)t.NumberOfWaterVertices(r);
        t.LockAltitude(r, true);
        t.LockAltitude(r, false);
        const std::vector<float> before = Altitudes();
        t.SetAltitude(r, 70.0f, true, 1);
        for (int32 z = 0; z <= 4; ++z)
            for (int32 x = 0; x <= 16; ++x)
                ASSERT_EQ(Alt(x, z), r.Contains(x, z) ? 70.0f : before[size_t(t.GetVertIndex(x, z))])
                    << x << ", " << z << " in " << r.x0 << ", " << r.z0 << ", " << r.x1 << ", " << r.z1;
        t.DoWaterErosion(r, 50);
        t.DoLighting(r);
        t.RedisplayTerrain(true, true, r, 0);
        for (const tLNDVertexInfo& v : t.Vertices())
            ASSERT_TRUE(std::isfinite(v.altitude)) << r.x0 << ", " << r.z0 << ", " << r.x1 << ", " << r.z1;
    }
}

// Each triangle of a cell hides on its own and the whole cell is both; every hide tells the view to
// redo the cell, a flip only when it changes something, and nothing outside the cells is touched.
TEST_F(HeightField, TrianglesHideOneByOneOrTogetherAndTheViewRedoesTheCell) {
    WithView();
    const struct {
        const char* what;
        std::function<void()> run;
        bool even, odd;
    } steps[] = {
        {"odd", [&] { terrain->HideOddTriangle(4, 5, true); }, false, true},
        {"even too", [&] { terrain->HideEvenTriangle(4, 5, true); }, true, true},
        {"odd shown", [&] { terrain->HideOddTriangle(4, 5, false); }, true, false},
        {"cell shown", [&] { terrain->HideTerrainCell(4, 5, false); }, false, false},
        {"cell hidden", [&] { terrain->HideTerrainCell(4, 5, true); }, true, true},
        {"cell hidden again", [&] { terrain->HideTerrainCell(4, 5, true); }, true, true},
    };
    for (const auto& s : steps) {
        view.cellsRetriangulated.clear();
        s.run();
        EXPECT_EQ(terrain->IsEvenTriangleHidden(4, 5), s.even) << s.what;
        EXPECT_EQ(terrain->IsOddTriangleHidden(4, 5), s.odd) << s.what;
        EXPECT_EQ(terrain->IsWholeCellHidden(4, 5), s.even && s.odd) << s.what;
        EXPECT_EQ(view.cellsRetriangulated, (std::vector<std::pair<uint32, uint32>>{{4, 5}})) << s.what;
    }
    EXPECT_EQ(terrain->GetTerrainCellFlags(4, 5), uint32(kCellFlagEvenHidden | kCellFlagOddHidden));
    EXPECT_FALSE(terrain->IsWholeCellHidden(4, 4)) << "the neighbour keeps its triangles";

    view.cellsRetriangulated.clear();
    terrain->FlipExternalTriangulation(4, 5, true);
    terrain->FlipExternalTriangulation(4, 5, true);
    EXPECT_EQ(view.cellsRetriangulated.size(), 1u) << "a flip that changes nothing is not redone";
    view.cellsRetriangulated.clear();
    terrain->HideTerrainCell(16, 5, true);
    terrain->HideOddTriangle(4, 16, true);
    EXPECT_TRUE(view.cellsRetriangulated.empty()) << "outside the cells";
    EXPECT_FALSE(terrain->IsOddTriangleHidden(16, 5));

    // The water-surface switch is announced once per change, with its new state.
    Deliver();
    posts.seen.clear();
    const bool shown = terrain->GetWaterSurfaceDisplayState();
    terrain->SetWaterSurfaceDisplayState(!shown);
    terrain->SetWaterSurfaceDisplayState(!shown);
    terrain->SetWaterSurfaceDisplayState(shown);
    Deliver();
    const auto switched = posts.OfType(kLNDMessageWaterSurfaceDisplayChanged);
    ASSERT_EQ(switched.size(), 2u);
    EXPECT_EQ(switched[0].d1, shown ? 0u : 1u);
    EXPECT_EQ(switched[1].d1, shown ? 1u : 0u);
    EXPECT_EQ(terrain->GetWaterSurfaceDisplayState(), shown);
}

// The height range of a rectangle that an edit's redisplay asks for comes from the blocks of heights
// the edit just found again where they lie wholly inside it, and from the vertices elsewhere: always
// the range of the vertices themselves, whatever the rectangles (over the grid's edges, inside one
// block, across several, beside or apart from the edit), and never from a block the edit did not
// find again, whose kept range is old.
TEST_F(OblongHeightField, AnEditsHeightRangeIsThatOfItsVertices) {
    StopCityTerrain();
    ASSERT_TRUE(MakeCityTerrain(70, 50));
    ASSERT_TRUE(terrain->Init());
    cLNDTerrain& t = *terrain;
    uint32 seed = 0x5EED;
    const auto next = [&seed](uint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int32 i = 0; i < t.VertexTotal(); ++i)
        t.Vertex(i).altitude = 20.0f + float(next(1000)) / 8.0f;
    t.FindMinAndMaxHeights();
    const auto exact = [&](const LNDRect& r, float& lo, float& hi) {
        lo = FLT_MAX;
        hi = -FLT_MAX;
        for (int32 z = 0; z <= 50; ++z)
            for (int32 x = 0; x <= 70; ++x)
                if (r.Contains(x, z)) {
                    lo = std::min(lo, Alt(x, z));
                    hi = std::max(hi, Alt(x, z));
                }
    };
    struct Case {
        LNDRect rect, refreshed;
    };
    std::vector<Case> cases = {
        {{0, 0, 70, 50}, {0, 0, 70, 50}},     {{-3, -3, 80, 60}, {10, 10, 40, 30}}, {{17, 17, 30, 30}, {17, 17, 30, 30}},
        {{16, 16, 31, 31}, {20, 20, 21, 21}}, {{15, 15, 48, 48}, {16, 16, 47, 47}}, {{2, 2, 5, 5}, {2, 2, 5, 5}},
        {{60, 40, 70, 50}, {64, 48, 70, 50}}, {{0, 0, 40, 40}, {50, 0, 70, 10}},    {{5, 5, 60, 45}, LNDRect::Empty()},
        {{30, 20, 10, 5}, {0, 0, 70, 50}},    {{64, 48, 64, 48}, {64, 48, 64, 48}},
    };
    // And edits of every size anywhere, each redisplayed over itself and a margin of up to 20.
    for (int32 i = 0; i < 300; ++i) {
        const int32 x0 = int32(next(75)) - 2, z0 = int32(next(55)) - 2;
        const LNDRect edit{x0, z0, x0 + int32(next(40)), z0 + int32(next(30))};
        const int32 margin = int32(next(21));
        cases.push_back({{edit.x0 - margin, edit.z0 - margin, edit.x1 + margin, edit.z1 + margin}, edit});
    }
    const auto inBlocks = [](int32 v, int32 a, int32 b, int32 last) {
        return v / 16 >= std::clamp(a, 0, last) / 16 && v / 16 <= std::clamp(b, 0, last) / 16;
    };
    float peak = 400.0f, pit = 10.0f;
    for (const Case& row : cases) {
        peak += 1.0f; // each higher (and lower) than every one before it
        pit -= 1.0f;
        SCOPED_TRACE(testing::Message() << row.rect.x0 << "," << row.rect.z0 << "," << row.rect.x1 << ","
                                        << row.rect.z1 << " after " << row.refreshed.x0 << "," << row.refreshed.z0
                                        << "," << row.refreshed.x1 << "," << row.refreshed.z1);
        // An edit inside `refreshed`, with a peak and a pit somewhere in the rectangle.
        for (int32 z = std::max(row.refreshed.z0, 0); z <= std::min(row.refreshed.z1, 50); ++z)
            for (int32 x = std::max(row.refreshed.x0, 0); x <= std::min(row.refreshed.x1, 70); ++x)
                Alt(x, z) = 20.0f + float(next(1000)) / 8.0f;
        const auto somewhere = [&](int32& x, int32& z) {
            x = std::clamp(row.rect.x0 + int32(next(uint32(std::max(row.rect.x1 - row.rect.x0, 0) + 1))), 0, 70);
            z = std::clamp(row.rect.z0 + int32(next(uint32(std::max(row.rect.z1 - row.rect.z0, 0) + 1))), 0, 50);
        };
        int32 px = 0, pz = 0, qx = 0, qz = 0;
        somewhere(px, pz);
        somewhere(qx, qz);
        const auto refreshedBlock = [&](int32 x, int32 z) {
            return !row.refreshed.IsEmpty() && inBlocks(x, row.refreshed.x0, row.refreshed.x1, 70) &&
                   inBlocks(z, row.refreshed.z0, row.refreshed.z1, 50);
        };
        // Ground in a block the refresh goes over is changed before it (as an edit is), ground
        // elsewhere after it: no block has heard of that.
        for (const bool before : {true, false}) {
            if (refreshedBlock(px, pz) == before)
                Alt(px, pz) = peak;
            if (refreshedBlock(qx, qz) == before && !(qx == px && qz == pz))
                Alt(qx, qz) = pit;
            if (before && !row.refreshed.IsEmpty())
                t.RefreshMinAndMaxHeights(row.refreshed);
        }
        float lo = 0, hi = 0, wantLo = 0, wantHi = 0;
        t.FindMinAndMaxHeights(row.rect, row.refreshed, lo, hi);
        exact(row.rect, wantLo, wantHi);
        ASSERT_EQ(lo, wantLo);
        ASSERT_EQ(hi, wantHi);
        t.FindMinAndMaxHeights(row.rect, wantLo, wantHi);
        ASSERT_EQ(lo, wantLo) << "the same as the plain scan";
        ASSERT_EQ(hi, wantHi);
        t.FindMinAndMaxHeights();
    }
}
