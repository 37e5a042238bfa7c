// Ground textures and cliffs: land type slots and ratios, the choice of climate, beach and sea-bed
// textures, the spread of a texture, variants, and cliffs found from steep triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "occupants/neutral_lighting.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class SurfaceCover : public TerrainWorld {
protected:
    // Texture infos: `id` spreads one vertex with weight 1 at its own vertex, or as far as `reach`
    // (world units) with its weight falling from 1 to 0.
    void TextureInfo(uint32 id, const char* reach = "16") {
        std::string props = "0x09C2AEF0:{\"Scale\"}=Float32:0:{1}\n";
        for (uint32 z = 0; z < 5; ++z)
            props += "0x" + Hex(0x09C2AEF3 + z) + ":{\"Curve\"}=Float32:4:{0,1," + reach + ",0}\n";
        StoreExemplar({0x6534284A, 0x89C2A517, id}, props, 6);
    }
    const tLNDLandType* Slots(int32 x, int32 z) { return terrain->Vertex(terrain->GetVertIndex(x, z)).landTypes; }
    std::vector<std::pair<uint16, uint16>> SlotList(int32 x, int32 z) {
        std::vector<std::pair<uint16, uint16>> out;
        for (int i = 0; i < 3; ++i)
            out.emplace_back(Slots(x, z)[i].id, Slots(x, z)[i].weight);
        return out;
    }
};

} // namespace

TEST_F(SurfaceCover, LandTypeSlotsAndRatios) {
    Start(4, 4);
    const int32 v = terrain->GetVertIndex(1, 1);
    terrain->AddLandTypeAtVertex(v, 7, 0.5f);
    terrain->AddLandTypeAtVertex(v, 7, 0.2f);
    EXPECT_EQ(Slots(1, 1)[0], (tLNDLandType{7, 128})) << "the same type twice keeps the larger weight";
    terrain->AddLandTypeAtVertex(v, 8, 0.3f);
    terrain->AddLandTypeAtVertex(v, 9, 0.1f);
    terrain->AddLandTypeAtVertex(v, 10, 0.05f);
    EXPECT_EQ(Slots(1, 1)[2], (tLNDLandType{9, 26})) << "a weaker fourth type does not get in";
    terrain->AddLandTypeAtVertex(v, 10, 0.9f);
    EXPECT_EQ(Slots(1, 1)[2], (tLNDLandType{10, 230})) << "a stronger one replaces the weakest slot";

    const int32 w = terrain->GetVertIndex(2, 2);
    terrain->Vertex(w).landTypes[0] = {1, 200};
    terrain->Vertex(w).landTypes[1] = {2, 100};
    terrain->Vertex(w).landTypes[2] = {3, 50};
    terrain->AdjustLandTypeRatios({2, 2, 2, 2});
    EXPECT_EQ(SlotList(2, 2), (std::vector<std::pair<uint16, uint16>>{{1, 142}, {2, 71}, {3, 35}}));
}

TEST_F(SurfaceCover, BeachSeaBedAndClimateAreChosenByDepthAndHeight) {
    for (uint32 id : {5u, 6u, 19u, 20u, 11u, 10u})
        TextureInfo(id);
    Ini("[TropicalTextureMapTable]\n31=5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,\n0=6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,\n"
        "[TropicalMiscTextures]\nBeach=11\nLowCliff=10\n");
    Start(16, 16);
    LNDTuning().temperatureRangeFactor = 1.0f;
    terrain->SetSeaLevel(20.0f);
    Flat(20.0f);
    // A sea to the west: depths 31, 20 and 10 at x = 0, 1, 2; dry sea-level ground beyond.
    for (int32 z = 0; z <= 16; ++z) {
        Alt(0, z) = -11.0f;
        Alt(1, z) = 0.0f;
        Alt(2, z) = 10.0f;
        Alt(16, z) = 200.0f;
    }
    water->ResetWaterToSeaLevel(terrain->CityRect());
    LNDRect all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    EXPECT_EQ(Slots(0, 8)[0].id, 0) << "under 31 units of water: no texture";
    EXPECT_EQ(Slots(1, 8)[0].id, 19) << "20 deep: the deep sea bed";
    EXPECT_EQ(Slots(2, 8)[0].id, 20) << "10 deep: the shallow one";
    EXPECT_EQ(Slots(4, 8)[0], (tLNDLandType{11, 250})) << "the beach at amount 1.0, 256 adjusted to 250";
    EXPECT_EQ(Slots(8, 8)[0].id, 5) << "land at the beach top uses row 31";
    EXPECT_EQ(Slots(16, 8)[0].id, 6) << "the highest ground uses row 0";

    // Without a temperature range (0 would divide) every land vertex takes the warmest row.
    LNDTuning().temperatureRangeFactor = 0.0f;
    all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    EXPECT_EQ(Slots(16, 8)[0].id, 5);
}

// A texture whose curve reaches across the city (a plug-in's texture info) spreads as far as the
// cover's own bound and no farther: every vertex that takes it visits the square of its spread, so a
// spread of the whole map cost the square of the map's vertices, for minutes at a city's creation.
TEST_F(SurfaceCover, ASpreadStopsAtItsBoundHoweverFarTheCurveReaches) {
    TextureInfo(5);
    TextureInfo(6, "100000");
    Ini("[TropicalTextureMapTable]\n31=5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,\n0=6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,\n");
    Start(40, 4);
    LNDTuning().temperatureRangeFactor = 1.0f;
    terrain->SetSeaLevel(20.0f);
    Flat(20.0f);
    for (int32 z = 0; z <= 4; ++z)
        Alt(0, z) = 200.0f;
    EXPECT_EQ(LNDTuning().maxSurfaceTextureSpread[terrain->ZoomIndex()], kLNDMaxSurfaceTextureSpread);
    LNDRect all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    auto has6 = [&](int32 x) {
        const std::vector<std::pair<uint16, uint16>> slots = SlotList(x, 2);
        return std::any_of(slots.begin(), slots.end(), [](const auto& s) { return s.first == 6; });
    };
    ASSERT_EQ(Slots(0, 2)[0].id, 6) << "the high ground takes texture 6";
    EXPECT_EQ(Slots(40, 2)[0].id, 5) << "the low ground texture 5";
    const int32 bound = static_cast<int32>(kLNDMaxSurfaceTextureSpread);
    EXPECT_TRUE(has6(bound)) << "texture 6 spreads to its bound";
    for (int32 x = bound + 1; x <= 40; ++x)
        EXPECT_FALSE(has6(x)) << "and not past it, at " << x;
}

TEST_F(SurfaceCover, VariantsComeFromTheGridOnlyWhereTheViewHasThem) {
    TextureInfo(5);
    StoreExemplar({0x6534284A, 0x88CD66E9, 1}, "0x89A312C2:{\"Grid\"}=Uint32:5:{2,2,2,2,2}\n", 1);
    Ini("[TropicalTextureMapTable]\n31=5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,\n");
    Start(16, 16);
    LNDRect all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    EXPECT_EQ(Slots(7, 7)[0].id, 5) << "no view: no variants";
    WithView();
    view.variants = 4;
    all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    std::set<uint16> seen;
    for (int32 z = 0; z <= 16; z += 2)
        for (int32 x = 0; x <= 16; x += 2) {
            const uint16 id = Slots(x, z)[0].id;
            EXPECT_EQ(id & 0xFFF, 5);
            EXPECT_LT(id >> 12, 4);
            seen.insert(id);
            EXPECT_EQ(Slots(x + (x < 16), z)[0].id, id) << "one variant per grid cell of 2 vertices";
        }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(SurfaceCover, SteepCellsAreCliffsOrFlippedWhereTheOtherDiagonalIsFlat) {
    Start(8, 8);
    // Cell (3, 3) with A low and B, C, D high: both A-D triangles lean; across the B-C diagonal A, B, C
    // leans and B, D, C is flat.
    Flat(100.0f);
    Alt(3, 3) = 0;
    terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    EXPECT_TRUE(terrain->IsTriangulationFlipped(3, 3));
    EXPECT_TRUE(FlagsAt(3, 3) & kVertexFlagCliffFlip);
    EXPECT_TRUE(FlagsAt(4, 3) & kVertexFlagCliff);
    EXPECT_FALSE(FlagsAt(4, 4) & kVertexFlagCliff) << "only the corners of what stays steep";
    tLNDVector3 n;
    terrain->GetVertexNormal(6, 6, n);
    EXPECT_EQ(n, (tLNDVector3{0, 1, 0})) << "flat ground";
    // Flattened again, the cell returns to its own diagonal.
    Alt(3, 3) = 100;
    terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    EXPECT_FALSE(terrain->IsTriangulationFlipped(3, 3));
    EXPECT_FALSE(FlagsAt(4, 3) & kVertexFlagCliff);
}

namespace {

// Lights each vertex with colours that tell where it is and which normal it was lit with.
struct RowLighting final : occtest::NeutralLighting {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetTerrainVertexColors(int32 z, int32 x, int32 count, const cY3DVector3* normals, int32 normalStride,
                                uint8* out, int32 outStride) override {
        rows.push_back({z, x, count});
        for (int32 i = 0; i < count; ++i) {
            const auto* n = reinterpret_cast<const cY3DVector3*>(reinterpret_cast<const uint8*>(normals) +
                                                                 i * normalStride);
            uint8* c = out + i * outStride;
            c[0] = uint8(x + i);
            c[1] = uint8(z);
            c[2] = uint8(n->y * 100.0f);
            c[3] = uint8(n->x * 100.0f + 100.0f);
            c[4] = 7;
            c[5] = 9;
        }
    }
    std::vector<std::array<int32, 3>> rows;
};

} // namespace

// Lighting asks the renderer's lighting for one row at a time and keeps the six colour bytes of
// each vertex; vertices outside the rectangle keep theirs.
TEST_F(SurfaceCover, LightingTakesTheRenderersColoursRowByRow) {
    Start(8, 8);
    RowLighting lighting;
    QP::spLightingManager = &lighting;
    Alt(3, 3) = 66.0f; // leans the normals around it
    terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    terrain->DoLighting({2, 3, 5, 4});
    QP::spLightingManager = nullptr;
    ASSERT_EQ(lighting.rows.size(), 2u);
    EXPECT_EQ(lighting.rows[0], (std::array<int32, 3>{3, 2, 4}));
    EXPECT_EQ(lighting.rows[1], (std::array<int32, 3>{4, 2, 4}));
    for (int32 z : {3, 4})
        for (int32 x = 2; x <= 5; ++x) {
            const tLNDVertexInfo& v = terrain->Vertex(terrain->GetVertIndex(x, z));
            EXPECT_EQ(v.litColor[0], x);
            EXPECT_EQ(v.litColor[1], z);
            EXPECT_EQ(v.litColor[2], uint8(v.normal.y * 100.0f)) << x << "," << z;
            EXPECT_EQ(v.litColor[3], uint8(v.normal.x * 100.0f + 100.0f)) << x << "," << z;
            EXPECT_EQ(v.litColor[5], 9);
        }
    EXPECT_NE(terrain->Vertex(terrain->GetVertIndex(4, 3)).litColor[3], 100) << "a leaning normal was passed";
    EXPECT_EQ(terrain->Vertex(terrain->GetVertIndex(1, 3)).litColor[4], 0) << "outside the rectangle";
    EXPECT_EQ(terrain->Vertex(terrain->GetVertIndex(2, 5)).litColor[4], 0);
}

// A height change leans the normals of the vertices next to it as well, and the view relights only
// what the terrain asks of it: a slope lowered a row at a time (as a start-up script or a player's
// strokes make it) must end lit as the slope it is, not each row as the cliff it was before the row
// after it came down.
TEST_F(SurfaceCover, EditsAskToRelightEveryVertexWhoseNormalTheyLeaned) {
    Start(8, 8);
    WithView();
    RowLighting lighting;
    QP::spLightingManager = &lighting;
    Flat(100.0f);
    const LNDRect all = terrain->CityRect();
    terrain->CalculateNormalsAndAssignCliffTextures(all);
    terrain->DoLighting(all);
    for (int32 z = 3; z <= 8; ++z) {
        for (int32 x = 0; x <= 8; ++x)
            Alt(x, z) = 100.0f - 10.0f * float(z - 2);
        view.lightingAsked = LNDRect::Empty();
        terrain->RedisplayTerrain(true, false, LNDRect{0, z, 8, z}, 0);
        ASSERT_FALSE(view.lightingAsked.IsEmpty());
        terrain->DoLighting(view.lightingAsked);
    }
    std::vector<std::array<uint8, 6>> edited;
    for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
        std::array<uint8, 6> c;
        std::memcpy(c.data(), terrain->Vertex(i).litColor, 6);
        edited.push_back(c);
    }
    terrain->DoLighting(all);
    QP::spLightingManager = nullptr;
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 8; ++x) {
            const int32 i = terrain->GetVertIndex(x, z);
            EXPECT_EQ(0, std::memcmp(edited[size_t(i)].data(), terrain->Vertex(i).litColor, 6))
                << "vertex " << x << "," << z << " keeps the light of a normal it no longer has";
        }
}

// Brush strokes at the edges and corners, redrawn at once or gathered until the stroke ends, leave
// every vertex with the cover, normal and cliff marks that texturing the whole map afresh gives: no
// strip along an edge or around the footprint keeps what the ground had before.
TEST_F(SurfaceCover, StrokesAtTheEdgesLeaveTheCoverTheWholeMapWouldGet) {
    for (uint32 id : {5u, 6u, 7u, 8u, 10u})
        TextureInfo(id);
    Ini("[TropicalTextureMapTable]\n31=5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,\n20=6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,\n"
        "10=7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,\n0=8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,\n[TropicalMiscTextures]\nLowCliff=10\n");
    FakeFalloffTextures textures;
    LNDSetFalloffTextures(&textures);
    textures.Flat(0x77, 4, 4, 255);
    constexpr uint32 kRaise = 0x100;
    StoreExemplar({0x6534284A, kLNDBrushGroup, kRaise},
                  "0x8A020102:{\"Step\"}=Float32:0:{0}\n0x8A020200:{\"Texture\"}=Uint32:0:{0x77}\n"
                  "0x8A020202:{\"Sizes\"}=Float32:5:{48,48,48,48,48}\n"
                  "0x8A020203:{\"Strengths\"}=Float32:5:{1,1,1,1,1}\n0x8A020204:{\"Reference\"}=Uint8:0:{100}\n"
                  "0x8A020205:{\"Function\"}=Uint32:0:{0}\n",
                  6);
    Start(16, 12);
    WithView();
    LNDTuning().temperatureRangeFactor = 1.0f;
    terrain->SetSeaLevel(5.0f);
    const std::vector<std::vector<float>> strokes = {
        {0, 0, 8, 0, 16, 0}, {256, 192, 256, 180, 250, 192}, {0, 192, 16, 180}, {256, 0, 240, 16, 256, 96}};
    for (bool gathered : {false, true}) {
        Flat(40.0f);
        LNDRect all = terrain->CityRect();
        terrain->CalculateNormalsAndAssignCliffTextures(all);
        terrain->AssignSurfaceTexturesAndColors(all);
        for (const std::vector<float>& stroke : strokes) {
            if (gathered)
                terrain->StartAccumulatingTextureUpdates();
            terrain->BeginBrushScrub(kRaise, 0);
            for (size_t k = 0; k + 1 < stroke.size(); k += 2)
                for (int held = 0; held < 3; ++held) {
                    tLNDBrushParameters p;
                    p.previousX = p.currentX = stroke[k];
                    p.previousZ = p.currentZ = stroke[k + 1];
                    p.zoom = 0;
                    p.redisplay = true;
                    ASSERT_TRUE(terrain->ApplyBrush(kRaise, p));
                }
            terrain->EndBrushScrub(kRaise, 0);
            if (gathered)
                terrain->StopAccumulatingTextureUpdates();
        }
        std::vector<tLNDVertexInfo> got(terrain->Vertices().begin(), terrain->Vertices().end());
        all = terrain->CityRect();
        terrain->CalculateNormalsAndAssignCliffTextures(all);
        all = terrain->CityRect();
        terrain->AssignSurfaceTexturesAndColors(all);
        for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
            int32 x = 0, z = 0;
            terrain->GetVertex(i, x, z);
            const tLNDVertexInfo& want = terrain->Vertex(i);
            const std::string where = std::string(gathered ? "gathered" : "at once") + " at " + std::to_string(x) +
                                      "," + std::to_string(z);
            EXPECT_EQ(got[i].flags, want.flags) << where;
            EXPECT_EQ(got[i].normal, want.normal) << where;
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(got[i].landTypes[s], want.landTypes[s]) << where << " slot " << s;
        }
    }
    EXPECT_GT(Alt(0, 0), 40.0f) << "the strokes reached the corners";
    EXPECT_GT(Alt(16, 12), 40.0f);
}
