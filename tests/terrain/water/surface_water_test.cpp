// The surface water: depths per vertex and per cell, draft clearance and bodies of navigable water,
// the rain brush filling a basin, springs, and what is never saved.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>
#include <memory>

#include "city/grid/vx9_sim_grid_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class SurfaceWater : public TerrainWorld {
protected:
    void SetUp() override {
        Start(8, 8);
        terrain->SetSeaLevel(20.0f);
        ASSERT_TRUE(water->Init());
    }
    // A brush over vertex (4, 4) whose falloff is full over its whole square, `size` across and
    // turned by `angle`; the fixture holds its component.
    cLNDTerrain::tBrushContext FullBrush(float size, float angle = 0.0f) {
        component.texture =
            std::make_shared<tLNDFalloffTexture>(tLNDFalloffTexture{8, 8, std::vector<uint8>(64, 255)});
        component.referenceValue = 0;
        cLNDTerrain::tBrushContext context;
        context.component = &component;
        context.size = size;
        context.angle = angle;
        context.brushCellX = context.brushCellZ = 4;
        return context;
    }
    tLNDBrushComponent component;
};

} // namespace

TEST_F(SurfaceWater, DepthsAndDraftClearance) {
    Flat(14.99f);
    EXPECT_NEAR(water->GetWaterDepthAtVertex(terrain->GetVertIndex(2, 2)), 5.01f, 1e-4f);
    EXPECT_TRUE(water->HasDraftClearance(2, 2)) << "5.01 units under every corner";
    Alt(3, 3) = 15.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    EXPECT_FALSE(water->HasDraftClearance(2, 2)) << "exactly 5.0 under the shallowest corner";
    Alt(3, 3) = 30.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    EXPECT_EQ(water->GetWaterDepthAtVertex(terrain->GetVertIndex(3, 3)), -10.0f) << "negative on dry ground";
    EXPECT_EQ(water->GetWaterDepthForCell(2, 2), 0.0f) << "never below 0 for a cell";
    EXPECT_EQ(water->GetWaterType(3, 3), kLNDWaterNone);
    EXPECT_EQ(water->GetWaterType(1, 1), kLNDWaterSea);
    EXPECT_EQ(water->GetWaterDepthForCell(8, 0), 0.0f) << "outside the cells";
    EXPECT_EQ(water->GetWaterVelocity(99, 99), tLNDVector3()) << "outside the grid: still";
    void* face = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(water->QueryInterface(kIKWSerializableIID, &face)) << "the terrain saves the water, not the object";
    EXPECT_EQ(face, reinterpret_cast<void*>(0x1));
}

TEST_F(SurfaceWater, DiagonallyTouchingWaterMakesTwoBodies) {
    Flat(40.0f);
    // Two deep cells touching only at a corner: cells (1, 1) and (2, 2).
    for (int32 c : {1, 2})
        for (int32 z = c; z <= c + 1; ++z)
            for (int32 x = c; x <= c + 1; ++x)
                Alt(x, z) = 5.0f;
    Alt(2, 2) = 5.0f;
    // Cell (2, 1) and (1, 2) share the vertex (2, 2) but keep a dry corner each.
    water->ResetWaterToSeaLevel(terrain->CityRect());
    water->UpdateBodiesOfWater();
    cIVX9SimGrid<uint16>* bodies = water->GetBodyOfWaterMap();
    ASSERT_NE(bodies, nullptr);
    EXPECT_EQ(bodies->GetTractValue(1, 1), 1);
    EXPECT_EQ(bodies->GetTractValue(2, 2), 2);
    EXPECT_EQ(bodies->GetTractValue(2, 1), 0);
    EXPECT_TRUE(water->IsNavigable(1, 1, 0, nullptr));
    EXPECT_FALSE(water->IsNavigable(1, 1, 1, nullptr)) << "with a radius every cell around must be water";
    EXPECT_FALSE(water->IsNavigable(-1, 0, 0, nullptr));
}

TEST_F(SurfaceWater, RainRunsDownhillAndFillsTheBasinWithinTheBrush) {
    // A bowl: the rim at 60, sloping to a hollow at (4, 4); it is all above the sea.
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 8; ++x)
            Alt(x, z) = 30.0f + 5.0f * float(std::max(std::abs(x - 4), std::abs(z - 4)));
    water->ResetWaterToSeaLevel(terrain->CityRect());
    cLNDTerrain::tBrushContext context = FullBrush(512.0f); // the whole city
    LNDRect changed;
    water->Rain(terrain->GetVertIndex(6, 5), context, changed, 6.0f);
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(4, 4)), 36.0f) << "the hollow fills by 6";
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(5, 4)), 36.0f) << "and its ring at 35";
    EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(6, 4)), 0.0f) << "40 stays dry";

    // With a ridge at ring 2 (the ground beyond it falls again) and a brush that covers only the
    // hollow, the basin's rim leaves the brush: it is filled only up to its present level.
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 8; ++x)
            if (std::max(std::abs(x - 4), std::abs(z - 4)) == 3)
                Alt(x, z) = 35.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    context.size = 16.0f;
    water->Rain(terrain->GetVertIndex(4, 4), context, changed, 6.0f);
    EXPECT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(4, 4)), 30.0f);
    EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(5, 4)), 0.0f);
    EXPECT_EQ(changed, (LNDRect{3, 3, 5, 5})) << "the basin's vertices, none of them wetter than before";

    water->CreateSpring(terrain->GetVertIndex(2, 2));
    water->CreateSpring(terrain->GetVertIndex(2, 2));
    EXPECT_EQ(water->Records()[size_t(terrain->GetVertIndex(2, 2))].springFlow, 2.0f);
}

// Rain on ground whose basin spreads far past the brush, a plain or the sea: the brush fills only
// what it holds, so the plain stays dry (its surface the sea level under ground, as before) and the
// sea stays at the sea level.
TEST_F(SurfaceWater, RainOnAPlainOrTheSeaFloodsNothingPastTheBrush) {
    cLNDTerrain::tBrushContext context = FullBrush(48.0f); // three cells across, around the middle
    for (const float ground : {50.0f, 5.0f}) {
        SCOPED_TRACE(ground);
        Flat(ground);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        LNDRect changed;
        water->Rain(terrain->GetVertIndex(4, 4), context, changed, 6.0f);
        for (int32 z = 0; z <= 8; ++z)
            for (int32 x = 0; x <= 8; ++x)
                ASSERT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(x, z)), 20.0f) << x << "," << z;
        EXPECT_TRUE(changed.IsEmpty());
    }
    // A pit in the plain as wide as the brush's footprint, past its round shape: it still fills.
    Flat(50.0f);
    for (int32 z = 3; z <= 5; ++z)
        for (int32 x = 3; x <= 5; ++x)
            Alt(x, z) = 40.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    context.size = 32.0f;
    LNDRect changed;
    water->Rain(terrain->GetVertIndex(4, 4), context, changed, 6.0f);
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(3, 5)), 46.0f);
    EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(2, 2)), 0.0f) << "the plain around stays dry";
}

// A turned brush covers ground further along the grid's axes than half its side: a pit inside a
// footprint turned by an eighth of a turn, reaching to its corners, fills as it does unturned.
TEST_F(SurfaceWater, RainFillsAPitReachingTheCornersOfATurnedBrush) {
    cLNDTerrain::tBrushContext context = FullBrush(96.0f, 0.78539816f); // six cells across
    Flat(50.0f);
    // A diamond four vertices from the middle along each axis: inside the turned square, and wider
    // along the axes than the three cells of half its side.
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 8; ++x)
            if (std::abs(x - 4) + std::abs(z - 4) <= 4)
                Alt(x, z) = 40.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    LNDRect changed;
    water->Rain(terrain->GetVertIndex(4, 4), context, changed, 6.0f);
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(4, 4)), 46.0f);
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(8, 4)), 46.0f) << "a corner of the turned brush";
    EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(7, 7)), 0.0f) << "the plain around stays dry";
}

// Rain into a hollow in a corner of the city: the basin is bounded by the grid's edges, the corner
// and its neighbours fill to the same level, and the changed rectangle stays on the grid.
TEST_F(SurfaceWater, RainFillsAHollowInEachCornerOfTheCity) {
    cLNDTerrain::tBrushContext context = FullBrush(512.0f); // the whole city
    for (auto [cx, cz] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{0, 8}, std::pair{8, 8}}) {
        // The ground falls towards the corner: 30 there, 35 on the ring around it, and so on.
        for (int32 z = 0; z <= 8; ++z)
            for (int32 x = 0; x <= 8; ++x)
                Alt(x, z) = 30.0f + 5.0f * float(std::max(std::abs(x - cx), std::abs(z - cz)));
        water->ResetWaterToSeaLevel(terrain->CityRect());
        LNDRect changed;
        water->Rain(terrain->GetVertIndex(4, 4), context, changed, 6.0f);
        const int32 nx = cx == 0 ? 1 : 7, nz = cz == 0 ? 1 : 7;
        EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(cx, cz)), 36.0f) << cx << "," << cz;
        EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(nx, nz)), 36.0f) << cx << "," << cz;
        EXPECT_FLOAT_EQ(terrain->GetWaterLevel(terrain->GetVertIndex(nx, cz)), 36.0f) << cx << "," << cz;
        EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(4, 4)), 0.0f) << cx << "," << cz;
        // The basin reaches the ring at 40, whose surface (ground and its negative depth) is raised
        // towards the new level but stays dry.
        const int32 fx = cx == 0 ? 2 : 6, fz = cz == 0 ? 2 : 6;
        EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(fx, fz)), 0.0f) << cx << "," << cz;
        EXPECT_EQ(changed, (LNDRect{std::min(cx, fx), std::min(cz, fz), std::max(cx, fx), std::max(cz, fz)}))
            << cx << "," << cz;
    }
}

namespace {

// Records the water connections the surface water asks for, by the side of the city they lie on.
struct Neighbours final : cIVX9NeighborsSimulator {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool CreateConnection(int32 type, int32 x, int32 z, bool) override {
        created.push_back({type, x, z});
        return true;
    }
    bool HasConnection(int32 type, int32 x, int32 z, bool) const override {
        return type == kVX9NeighborConnectionWater && connected;
    }
    int Side(int32 cellsX, int32 cellsZ, int32 side) const {
        int n = 0;
        for (const auto& c : created)
            n += c[0] == kVX9NeighborConnectionWater &&
                 (side == 0 ? c[2] == -1 : side == 1 ? c[1] == cellsX : side == 2 ? c[2] == cellsZ : c[1] == -1);
        return n;
    }
    std::vector<std::array<int32, 3>> created;
    bool connected = false; // every outward cell has a water connection already
};

} // namespace

// A city under the sea: each edge of flat water is one run up to every 64th vertex, and each run
// gets one connection just outside the city. A long side of a city that is not square is walked
// over its own length.
TEST_F(SurfaceWater, EdgesOfFlatWaterGetAConnectionEverySixtyFourVertices) {
    Neighbours neighbours;
    QP::spNeighborsSim = &neighbours;
    const struct {
        int32 cx, cz;
        int perX, perZ; // connections on each side along x, along z
    } table[] = {{64, 64, 1, 1}, {256, 256, 4, 4}, {64, 128, 1, 2}};
    for (const auto& row : table) {
        Start(row.cx, row.cz);
        terrain->SetSeaLevel(20.0f);
        ASSERT_TRUE(water->Init());
        Flat(0.0f);
        neighbours.created.clear();
        water->UpdateNeighborConnections();
        EXPECT_EQ(neighbours.Side(row.cx, row.cz, 0), row.perX) << row.cx << " x " << row.cz << ", z = -1";
        EXPECT_EQ(neighbours.Side(row.cx, row.cz, 2), row.perX) << row.cx << " x " << row.cz << ", far z";
        EXPECT_EQ(neighbours.Side(row.cx, row.cz, 1), row.perZ) << row.cx << " x " << row.cz << ", far x";
        EXPECT_EQ(neighbours.Side(row.cx, row.cz, 3), row.perZ) << row.cx << " x " << row.cz << ", x = -1";
        EXPECT_EQ(neighbours.created.size(), size_t(2 * (row.perX + row.perZ)));
    }
    // Dry land has none.
    Flat(40.0f);
    neighbours.created.clear();
    water->UpdateNeighborConnections();
    EXPECT_TRUE(neighbours.created.empty());
    QP::spNeighborsSim = nullptr;
}

// Each run of flat water along an edge gets its connection at its deepest vertex (the first of the
// deepest), moved at most two vertices away from the run's ends along deep water (30 and more), and
// none where the run is connected already. One run of 64 vertices along the edge z = 0.
TEST_F(SurfaceWater, AnEdgeConnectionLiesAtTheDeepestVertexOfItsRun) {
    Neighbours neighbours;
    QP::spNeighborsSim = &neighbours;
    Start(64, 64);
    terrain->SetSeaLevel(20.0f);
    ASSERT_TRUE(water->Init());
    const struct {
        const char* what;
        float ground;                              // the sea bed, 20 below the sea level at 0
        std::vector<std::pair<int32, float>> beds; // vertices of the edge lying elsewhere
        bool connected;
        std::vector<int32> at; // the connections' x, outside the edge
    } cases[] = {
        {"shallow water: the run's first vertex", 0.0f, {}, false, {1}},
        {"deep water: two vertices on from the start", -20.0f, {}, false, {3}},
        {"a deeper vertex in the middle", 0.0f, {{40, -5.0f}}, false, {40}},
        {"the deepest near the end, in shallow water", 0.0f, {{63, -5.0f}}, false, {63}},
        {"the deepest near the end, in deep water: two back", -20.0f, {{63, -30.0f}}, false, {61}},
        {"a run connected already", 0.0f, {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
            terrain->Vertex(i).altitude = c.ground;
        for (const auto& [x, bed] : c.beds)
            Alt(x, 0) = bed;
        water->ResetWaterToSeaLevel(terrain->CityRect());
        neighbours.created.clear();
        neighbours.connected = c.connected;
        water->UpdateNeighborConnections();
        std::vector<int32> at;
        for (const auto& made : neighbours.created)
            if (made[2] == -1)
                at.push_back(made[1]);
        EXPECT_EQ(at, c.at);
    }
    QP::spNeighborsSim = nullptr;
}

namespace {

// One lot, on cell (3, 3). Lots are only compared, never used, so two addresses stand for them.
struct OneLot final : cIVX9LotManager {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9Lot* GetLot(int32 x, int32 z, bool) const override { return x == 3 && z == 3 ? here : nullptr; }
    alignas(16) char storage[2][16] = {};
    cIVX9Lot* here = reinterpret_cast<cIVX9Lot*>(storage[0]);
    cIVX9Lot* other = reinterpret_cast<cIVX9Lot*>(storage[1]);
};

} // namespace

// Deep water is navigable; a lot given to the test must be the one on every cell it covers, and
// no lot given leaves lots out of it.
TEST_F(SurfaceWater, ALotOfAnotherOwnerBlocksTheWay) {
    Flat(5.0f);
    OneLot lots;
    QP::spLotManager = &lots;
    const struct {
        int32 x, z, radius;
        bool withLot, sameLot, navigable;
    } table[] = {
        {3, 3, 0, false, false, true}, {3, 3, 0, true, true, true},  {3, 3, 0, true, false, false},
        {2, 2, 0, true, false, true},  {2, 2, 1, true, false, false}, {2, 2, 1, false, false, true},
    };
    for (const auto& row : table) {
        cIVX9Lot* lot = !row.withLot ? nullptr : row.sameLot ? lots.here : lots.other;
        EXPECT_EQ(water->IsNavigable(row.x, row.z, row.radius, lot), row.navigable)
            << row.x << "," << row.z << " radius " << row.radius << (row.withLot ? " with a lot" : "");
    }
    QP::spLotManager = nullptr;
}

// The flooding altitude is the highest water surface on the vertex and its eight neighbours, never
// below the sea; a neighbour across the grid's side edge is no neighbour.
TEST_F(SurfaceWater, FloodingAltitudeIsTheHighestSurfaceAround) {
    Flat(40.0f);
    water->ResetWaterToSeaLevel(terrain->CityRect());
    water->SetWaterHeight(terrain->GetVertIndex(4, 4), 45.0f);
    water->SetWaterHeight(terrain->GetVertIndex(8, 1), 60.0f);
    EXPECT_EQ(water->GetWaterType(4, 4), kLNDWaterAboveSea);
    struct Case {
        int32 x, z;
        float level;
    };
    const Case cases[] = {{4, 4, 45.0f}, {3, 3, 45.0f}, {5, 4, 45.0f}, {6, 6, 20.0f}, {7, 1, 60.0f},
                          {0, 2, 20.0f}, {0, 1, 20.0f}, {9, 0, 20.0f}, {-1, 4, 20.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(water->AltitudeAtWhichFloodingWillOccur(c.x, c.z), c.level) << c.x << ", " << c.z;
    // A level far above the highest ground is held to the tallest water the terrain allows.
    water->SetWaterHeight(terrain->GetVertIndex(4, 4), 1.0e9f);
    EXPECT_LE(water->GetWaterDepthAtVertex(terrain->GetVertIndex(4, 4)), LNDTuning().maxTerrainHeight);
}
