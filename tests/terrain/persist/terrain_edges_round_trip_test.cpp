// The terrain at its limits: edits at the city's corners, on its last row and column and at one
// vertex, altitudes far below the sea and at the ends of what ground can be, the smallest and largest
// cities, a dry city and one under water; each saved and loaded again must come back bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "terrain/lnd_terrain.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class TerrainAtItsLimits : public TerrainWorld {
protected:
    cJNString Path(const char* name) const { return cJNString((folder.Path() + name).c_str()); }
    bool SaveFile(const char* name) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(name), temporary);
        if (!segment)
            return false;
        const bool ok = terrain->Save(segment);
        return VX9CommitSaveGame(segment, temporary, Path(name)) && ok;
    }
    // Loads the file into a new terrain of this city and starts it; false unless it was taken.
    bool LoadFile(const char* name) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(name), false, true);
        if (!segment)
            return false;
        cJNAutoRefCount<cLNDTerrain> fresh(new cLNDTerrain);
        const bool read = fresh->Load(segment);
        VX9CloseSaveGame(segment);
        terrain->Shutdown();
        terrain->Release();
        water->Shutdown();
        water->Release();
        terrain = fresh.get();
        terrain->AddRef();
        water = new cLNDSurfaceWater;
        water->AddRef();
        terrain->AttachSurfaceWater(water);
        QP::spTerrain = terrain;
        return terrain->Init() && read && terrain->CameFromSave();
    }
    std::vector<uint16> Flags() const {
        std::vector<uint16> out;
        for (const tLNDVertexInfo& v : terrain->Vertices())
            out.push_back(v.flags);
        return out;
    }
    // Saves, loads and compares altitudes and flags bit for bit.
    void ExpectRoundTrip(const char* what) {
        const std::vector<float> altitudes = Altitudes();
        const std::vector<uint16> flags = Flags();
        ASSERT_TRUE(SaveFile("limits.vx9")) << what;
        ASSERT_TRUE(LoadFile("limits.vx9")) << what;
        ASSERT_EQ(Altitudes().size(), altitudes.size()) << what;
        EXPECT_EQ(std::memcmp(Altitudes().data(), altitudes.data(), altitudes.size() * 4), 0) << what;
        EXPECT_EQ(Flags(), flags) << what;
    }

    PersistTestFolder folder;
};

} // namespace

// Each edge and corner vertex, the last cell's flags and a locked vertex survive a save; the edge
// lists a neighbour reads hold the corner values at both of their ends.
TEST_F(TerrainAtItsLimits, CornersEdgesAndTheLastCellComeBack) {
    Start(16, 16);
    WithView();
    const int32 n = 16;
    const struct {
        int32 x, z;
        float h;
    } corners[] = {{0, 0, 11}, {n, 0, 12}, {0, n, 13}, {n, n, 14}, {7, 0, 21}, {n, 7, 22}, {7, n, 23}, {0, 7, 24}};
    for (const auto& c : corners)
        terrain->SetAltitude({c.x, c.z, c.x, c.z}, c.h, true, 0);
    EXPECT_EQ(terrain->GetAltitude(256.0f, 256.0f), 14.0f) << "the far corner";
    EXPECT_EQ(terrain->GetAltitude(256.0f, 0.0f), 12.0f);
    EXPECT_EQ(terrain->GetAltitude(0.0f, 256.0f), 13.0f);
    EXPECT_TRUE(terrain->SetTerrainCellFlags(n - 1, n - 1, 1 | 4 | 8));
    EXPECT_EQ(terrain->GetTerrainCellFlags(n - 1, n - 1), 1u | 4u | 8u);
    EXPECT_FALSE(terrain->SetTerrainCellFlags(n, n - 1, 1)) << "no cell past the last";
    terrain->LockAltitude({n, n, n, n}, true);
    ExpectRoundTrip("corners");
    EXPECT_EQ(terrain->GetTerrainCellFlags(n - 1, n - 1), 1u | 4u | 8u);
    EXPECT_TRUE(terrain->IsTriangulationFlipped(n - 1, n - 1));
    terrain->SetAltitudeAtVertex(n, n, 100.0f);
    EXPECT_EQ(Alt(n, n), 14.0f) << "the lock came back with the flags";

    cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path("limits.vx9"), false, true);
    ASSERT_TRUE(segment);
    const float ends[4][2] = {{11, 13}, {11, 12}, {12, 14}, {13, 14}};
    for (int32 e = 0; e < 4; ++e) {
        std::vector<float> edge;
        ASSERT_TRUE(cLNDTerrain::LoadEdgeAltitudes(e, segment, edge, 17)) << e;
        EXPECT_EQ(edge.front(), ends[e][0]) << e;
        EXPECT_EQ(edge.back(), ends[e][1]) << e;
        EXPECT_EQ(edge[7], corners[4 + ((e + 3) % 4)].h) << e;
    }
    VX9CloseSaveGame(segment);
}

// An edit of the far corner alone is redisplayed with that corner in its rectangle: the two-point
// form grows the far corner by one and holds it to the grid, it does not lose the last row.
TEST_F(TerrainAtItsLimits, AnEditOfTheFarCornerIsRedisplayedThere) {
    Start(16, 16);
    WithView();
    for (auto [x, z] : {std::pair{16, 16}, std::pair{16, 3}, std::pair{3, 16}}) {
        Deliver();
        posts.seen.clear();
        Alt(x, z) = 90.0f;
        terrain->RedisplayTerrain(true, false, x, z, x, z, 5);
        Deliver();
        const auto height = posts.OfType(kLNDMessageTerrainHeightChanged);
        ASSERT_EQ(height.size(), 1u);
        EXPECT_EQ(height[0].d1, (uint32(x) << 16) + uint32(std::min(x + 1, 16))) << x << "," << z;
        EXPECT_EQ(height[0].d2, (uint32(z) << 16) + uint32(std::min(z + 1, 16))) << x << "," << z;
        tLNDVector3 normal;
        terrain->GetVertexNormal(uint32(x), uint32(z), normal);
        EXPECT_LT(normal.y, 0.99f) << "the normal at the edited vertex was recomputed";
        const auto redisplay = posts.OfType(kLNDMessageTerrainRedisplay);
        ASSERT_EQ(redisplay.size(), 1u);
        // The edited vertex, the ring whose normals follow it, and the cells with a corner on that ring.
        EXPECT_EQ(redisplay[0].d1 & 0xFFFF, uint32(std::min(x + 3, 16))) << std::hex << redisplay[0].d1 << " " << redisplay[0].d2;
        EXPECT_GE(redisplay[0].d3 & 0xFFFF, 90u) << "the redrawn range reaches the new height";
    }
}

// Altitudes that only a direct SetAltitude can give (it does not clamp): far below the sea and at the
// ends of what ground can be, 65535 either way. They are saved and loaded as they are, and the
// queries stay numbers where the ground is ordinary. Ground past that (at the largest floats, drawn
// in torn pieces and measured as infinities) is nothing the game makes now, but a build that let a
// plug-in's height limits go further may have saved it: it is held at the limit when read.
TEST_F(TerrainAtItsLimits, AltitudesAtTheirLimitsComeBackAsTheyWereAndGroundPastThemIsHeldThere) {
    Start(8, 8);
    terrain->SetSeaLevel(20.0f);
    const float values[] = {-65535.0f, -1.0e4f, 65535.0f, FLT_MIN, -0.0f, 5.0f, 200.0f};
    for (int32 i = 0; i < int32(std::size(values)); ++i)
        terrain->SetAltitude(terrain->GetVertIndex(i, 8), values[i]);
    EXPECT_TRUE(terrain->IsSeaVertex(0u, 8u));
    EXPECT_GT(terrain->GetWaterDepthAtVertex(0, 8), 6.0e4f) << "sunk below the sea, it fills up to the sea";
    ExpectRoundTrip("limits");
    EXPECT_TRUE(std::signbit(Alt(4, 8))) << "minus zero stays minus zero";
    EXPECT_EQ(terrain->GetAltitude(16.0f, 16.0f), 50.0f);

    // Ground past the limits (a city saved by a build that let a plug-in's height limits go
    // further) keeps the rest of its ground, the vertex held at the limit.
    for (const float past : {65536.0f, -65536.0f, FLT_MAX, -FLT_MAX}) {
        Start(8, 8);
        terrain->SetAltitude(terrain->GetVertIndex(3, 8), past);
        terrain->SetAltitude(terrain->GetVertIndex(4, 8), 123.0f);
        ASSERT_TRUE(SaveFile("past.vx9")) << past;
        EXPECT_TRUE(LoadFile("past.vx9")) << past;
        EXPECT_EQ(Alt(3, 8), std::copysign(kLNDMaxAltitude, past)) << past;
        EXPECT_EQ(Alt(4, 8), 123.0f) << past << ": the rest of the ground kept";
    }
}

// The smallest city the city accepts (one cell) and the largest: queries at every corner and a
// save and load that keeps all vertices.
TEST_F(TerrainAtItsLimits, TheSmallestAndTheLargestCities) {
    for (int32 n : {1, 256}) {
        Start(n, n);
        ASSERT_EQ(terrain->VertexTotal(), (n + 1) * (n + 1)) << n;
        const float far = 16.0f * float(n);
        Alt(n, n) = 120.0f;
        Alt(0, n) = 80.0f;
        EXPECT_EQ(terrain->GetAltitude(far, far), 120.0f) << n;
        EXPECT_EQ(terrain->GetAltitude(0.0f, far), 80.0f) << n;
        EXPECT_EQ(terrain->GetAltitude(far + 0.01f, far), 0.0f) << n;
        EXPECT_EQ(terrain->GetNeighbors(n, n), 0x07) << n;
        EXPECT_EQ(terrain->GetNeighbors(0, 0), 0x70) << n;
        EXPECT_EQ(terrain->GetAltitudeCheckSum(terrain->CityRect()),
                  float((n + 1) * (n + 1) - 2) * 50.0f + 200.0f) << n;
        terrain->FindMinAndMaxHeights();
        terrain->DoWaterErosion(terrain->CityRect(), 3);
        ExpectRoundTrip(n == 1 ? "one cell" : "256 cells");
    }
}

// A dry city: nothing is water, and the surface queries say so. Under water: every
// vertex is water down to the ground and the surface stands at the sea.
TEST_F(TerrainAtItsLimits, ADryCityAndACityUnderWater) {
    Start(8, 8);
    ASSERT_TRUE(terrain->SetSeaLevel(-10.1f));
    const LNDRect all = terrain->CityRect();
    EXPECT_EQ(terrain->NumberOfWaterVertices(all), 0u);
    EXPECT_FALSE(terrain->AreSeaVertices(all));
    for (uint32 c : {0u, 7u}) {
        EXPECT_FALSE(terrain->CellHasWater(c, c)) << c;
        EXPECT_TRUE(terrain->CellHasLand(c, c)) << c;
        EXPECT_EQ(terrain->GetMaxSurfaceLevel(c, c), 50.0f) << "the ground, not the negative depth";
        EXPECT_EQ(water->GetWaterDepthForCell(int32(c), int32(c)), 0.0f);
        EXPECT_EQ(water->GetWaterType(int32(c), int32(c)), 0);
        EXPECT_FLOAT_EQ(water->AltitudeAtWhichFloodingWillOccur(int32(c), int32(c)), -10.1f);
    }
    EXPECT_FALSE(water->IsNavigable(0, 0, 0, nullptr));
    EXPECT_FLOAT_EQ(terrain->GetLerpedWaterLevel(128.0f, 128.0f), -10.1f) << "the ground and its negative depth";

    ASSERT_TRUE(terrain->SetSeaLevel(200.1f));
    EXPECT_EQ(terrain->NumberOfWaterVertices(all), 81u);
    EXPECT_TRUE(terrain->AreSeaVertices(all));
    for (uint32 c : {0u, 7u}) {
        EXPECT_TRUE(terrain->CellHasWater(c, c));
        EXPECT_FALSE(terrain->CellHasLand(c, c));
        EXPECT_FLOAT_EQ(terrain->GetMaxSurfaceLevel(c, c), 200.1f);
        EXPECT_FLOAT_EQ(water->GetWaterDepthForCell(int32(c), int32(c)), 150.1f);
        EXPECT_EQ(water->GetWaterType(int32(c), int32(c)), 3);
        EXPECT_TRUE(water->HasDraftClearance(int32(c), int32(c)));
    }
    EXPECT_FLOAT_EQ(terrain->GetLerpedWaterLevel(128.0f, 128.0f), 200.1f);
    EXPECT_FLOAT_EQ(terrain->GetWaterLevel(128.0f, 128.0f), 200.1f);
    terrain->CreateShoreCliffs(false);
    for (const tLNDVertexInfo& v : terrain->Vertices())
        ASSERT_EQ(v.flags & (kVertexFlagShore | kVertexFlagCliff), 0) << "no shore where all is sea";
    ExpectRoundTrip("under water");
}

namespace {

class BrushesAtTheEdges : public TerrainAtItsLimits {
protected:
    BrushesAtTheEdges() { LNDSetFalloffTextures(&textures); }
    // A brush of one component with a 64-unit footprint under the 4 x 4 texture 0x77.
    void Brush(uint32 id, uint32 function, float step = 0.0f) {
        std::string props = "0x8A020102:{\"Step\"}=Float32:0:{" + std::to_string(step) + "}\n";
        props += "0x8A020200:{\"Texture\"}=Uint32:0:{0x77}\n";
        props += "0x8A020202:{\"Sizes\"}=Float32:5:{64,64,64,64,64}\n";
        props += "0x8A020203:{\"Strengths\"}=Float32:5:{0.5,0.5,0.5,0.5,0.5}\n";
        props += "0x8A020204:{\"Reference\"}=Uint8:0:{100}\n";
        props += "0x8A020205:{\"Function\"}=Uint32:0:{" + std::to_string(function) + "}\n";
        StoreExemplar({0x6534284A, kLNDBrushGroup, id}, props, 6);
    }
    static tLNDBrushParameters At(float x, float z) {
        tLNDBrushParameters p;
        p.previousX = p.currentX = x;
        p.previousZ = p.currentZ = z;
        p.zoom = 0;
        p.targetAltitude = 70.0f;
        return p;
    }
    FakeFalloffTextures textures;
};

} // namespace

// Raising, smoothing and levelling at each of the four corners reach the corner vertex itself,
// keep their changed rectangle on the grid, redisplay it, and the shaped ground saves and loads bit
// for bit.
TEST_F(BrushesAtTheEdges, StrokesAtTheFourCornersReachTheCornerAndComeBack) {
    constexpr uint32 kRaise = 0x200, kSmooth = 0x201, kLevel = 0x202, kTurning = 0x203;
    Brush(kRaise, 0);
    Brush(kSmooth, 2);
    Brush(kLevel, 5);
    Brush(kTurning, 0, 30.0f);
    textures.Flat(0x77, 4, 4, 120);
    Start(16, 16);
    WithView();
    const int32 n = 16;
    const struct {
        int32 x, z;
    } corners[] = {{0, 0}, {n, 0}, {0, n}, {n, n}};
    for (const auto& c : corners) {
        const float wx = 16.0f * float(c.x), wz = 16.0f * float(c.z);
        tLNDBrushParameters p = At(wx, wz);
        Deliver();
        posts.seen.clear();
        ASSERT_TRUE(terrain->ApplyBrush(kRaise, p));
        Deliver();
        EXPECT_EQ(Alt(c.x, c.z), 60.0f) << c.x << "," << c.z;
        EXPECT_TRUE(p.changed.x0 <= c.x && c.x <= p.changed.x1 && p.changed.z0 <= c.z && c.z <= p.changed.z1);
        EXPECT_TRUE(p.changed.x0 >= 0 && p.changed.z0 >= 0 && p.changed.x1 <= n && p.changed.z1 <= n);
        const auto height = posts.OfType(kLNDMessageTerrainHeightChanged);
        ASSERT_EQ(height.size(), 1u);
        EXPECT_EQ(height[0].d1, (uint32(p.changed.x0) << 16) + uint32(p.changed.x1));
        EXPECT_EQ(height[0].d2, (uint32(p.changed.z0) << 16) + uint32(p.changed.z1));

        // A spike on the corner is carried into its three neighbours.
        Alt(c.x, c.z) = 120.0f;
        p = At(wx, wz);
        terrain->ApplyBrush(kSmooth, p);
        EXPECT_LT(Alt(c.x, c.z), 120.0f) << c.x << "," << c.z;
        EXPECT_GT(Alt(c.x == 0 ? 1 : n - 1, c.z), 60.0f) << c.x << "," << c.z;
        EXPECT_TRUE(p.changed.x0 >= 0 && p.changed.z0 >= 0 && p.changed.x1 <= n && p.changed.z1 <= n);

        p = At(wx, wz);
        terrain->ApplyBrush(kLevel, p);
        for (int i = 0; i < 4; ++i) {
            p = At(wx, wz);
            p.previousX = wx + 5.0f;
            terrain->ApplyBrush(kTurning, p);
            EXPECT_TRUE(p.changed.IsEmpty() ||
                        (p.changed.x0 >= 0 && p.changed.z0 >= 0 && p.changed.x1 <= n && p.changed.z1 <= n));
        }
    }
    for (const tLNDVertexInfo& v : terrain->Vertices())
        ASSERT_TRUE(v.altitude >= 5.0f && v.altitude <= 200.0f) << v.altitude;
    ExpectRoundTrip("brushed corners");
}
