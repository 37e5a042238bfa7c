// Brushes: descriptions read from exemplars (and refused when incomplete), the footprint and its
// falloff texture, the brush functions, the scrub bracket with its sounds, and strokes that give the
// same terrain again from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/services/vx9_aura_simulator_interface.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

constexpr uint32 kRaise = 0x100, kLevel = 0x101, kSmooth = 0x102, kPaint = 0x103, kTwoSlots = 0x104,
                 kBroken = 0x105, kTurning = 0x106;

struct Sounds final : cILNDSoundEvents {
    void PostEvent(uint32 e, uint32 a, uint32 b, uint32, uint32) override { events.push_back({e, a, b}); }
    std::vector<std::vector<uint32>> events;
};

struct Decals final : cILNDOverlayManager {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    using cILNDOverlayManager::AddDecal;
    uint32 AddDecal(const cKWPersistResourceKey& key, const float centre[2], float size, float) override {
        added.push_back({key.mInstance, centre[0], centre[1], size});
        return uint32(added.size());
    }
    bool DecalInfo(uint32, cDecalInfo*) const override { return false; }
    bool UpdateDecalInfo(uint32, const cDecalInfo&) override { return false; }
    bool SetOverlayEnabled(uint32, bool) override { return false; }
    bool SetOverlayAlpha(uint32, float) override { return false; }
    bool RemoveOverlay(uint32) override { return false; }
    struct Decal {
        uint32 texture;
        float x, z, size;
    };
    std::vector<Decal> added;
};

// Flora types 1 to 3, of which only type 1 may be planted by the brush (bit 6 set, bit 7 clear); the
// plants asked for are written down.
struct Flora final : cIVX9FloraSimulator {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cVX9StaticFloraData* GetStaticFloraData(uint32) const override { return nullptr; }
    bool SaveObliterated(cIKWPersistDBSegment*) override { return false; }
    bool AddNewFloraOccupant(uint32 type, const float position[3], bool) override {
        planted.push_back({type, position[0], position[1], position[2]});
        return true;
    }
    void GetAllFloraTypes(uint32* types, uint32& count) const override {
        if (types)
            for (uint32 i = 0; i < count && i < 3; ++i)
                types[i] = i + 1;
        count = 3;
    }
    uint8 GetFloraBrushFlags(uint32 type) const override { return type == 1 ? 0x40 : type == 2 ? 0xC0 : 0; }
    struct Plant {
        uint32 type;
        float x, y, z;
    };
    std::vector<Plant> planted;
};

struct Aura final : cIVX9AuraSimulator {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void AddTransientEffect(float x, float z, int32 kind) override { effects.push_back({x, z, float(kind)}); }
    std::vector<std::vector<float>> effects;
};

class Brushes : public TerrainWorld {
protected:
    Brushes() { LNDSetFalloffTextures(&textures); }

    // A brush exemplar of one component in slot `slot`.
    void Brush(uint32 id, uint32 function, const std::string& extra = "", uint32 extraCount = 0,
               float step = 0.0f, uint32 slot = 0, const char* sizes = "5:{64,64,64,64,64}") {
        const uint32 o = 0x100 * slot;
        std::string props = "0x8A020102:{\"Step\"}=Float32:0:{" + std::to_string(step) + "}\n";
        props += "0x" + Hex(0x8A020200 + o) + ":{\"Texture\"}=Uint32:0:{0x77}\n";
        props += "0x" + Hex(0x8A020202 + o) + ":{\"Sizes\"}=Float32:" + sizes + "\n";
        props += "0x" + Hex(0x8A020203 + o) + ":{\"Strengths\"}=Float32:5:{0.5,0.5,0.5,0.5,0.5}\n";
        props += "0x" + Hex(0x8A020204 + o) + ":{\"Reference\"}=Uint8:0:{100}\n";
        props += "0x" + Hex(0x8A020205 + o) + ":{\"Function\"}=Uint32:0:{" + std::to_string(function) + "}\n";
        StoreExemplar({0x6534284A, kLNDBrushGroup, id}, props + extra, 6 + extraCount);
    }
    tLNDBrushParameters At(float x, float z) {
        tLNDBrushParameters p;
        p.previousX = p.currentX = x;
        p.previousZ = p.currentZ = z;
        p.zoom = 0;
        p.targetAltitude = 70.0f;
        return p;
    }

    std::vector<float> Depths() const {
        std::vector<float> out;
        for (const auto& r : water->Records())
            out.push_back(r.depth);
        return out;
    }

    FakeFalloffTextures textures;
};

} // namespace

TEST_F(Brushes, DescriptionsAreReadOnceAndRefusedWhenIncomplete) {
    Brush(kRaise, 0);
    Brush(kTwoSlots, 0, "0x8A020405:{\"F\"}=Uint32:0:{0}\n0x8A020402:{\"S\"}=Float32:5:{8,8,8,8,80}\n"
                        "0x8A020403:{\"T\"}=Float32:5:{1,1,1,1,1}\n0x8A020400:{\"X\"}=Uint32:0:{0x77}\n"
                        "0x8A020404:{\"R\"}=Uint8:0:{0}\n",
          5);
    Brush(kBroken, 0, "0x8A020305:{\"F\"}=Uint32:0:{0}\n", 1); // slot 2 without sizes
    Brush(kBroken + 1, 12);                                     // no such function
    Brush(kBroken + 2, 0, "", 0, 0.0f, 0, "5:{64,0,64,64,64}");    // a size of 0
    Brush(kBroken + 3, 0, "", 0, 0.0f, 0, "3:{64,64,64}");         // fewer than five
    Start(16, 16);
    const auto& map = LNDBrushDescriptions();
    EXPECT_TRUE(map.count(kRaise));
    ASSERT_TRUE(map.count(kTwoSlots)) << "slots 0 and 2, 1 and 3 empty";
    EXPECT_EQ(map.at(kTwoSlots).components.size(), 2u);
    EXPECT_EQ(map.at(kTwoSlots).footprintSize[4], 80.0f) << "the largest component size by zoom";
    for (uint32 id : {kBroken, kBroken + 1, kBroken + 2, kBroken + 3})
        EXPECT_FALSE(map.count(id)) << std::hex << id;
    EXPECT_EQ(terrain->BrushRadius(kRaise), 64.0f);
    EXPECT_EQ(terrain->BrushRadius(0xDEAD), 32.0f);
    EXPECT_EQ(terrain->GetCostPerBrushApplication(0xDEAD), 32u);
    tLNDBrushUIElements ui;
    EXPECT_TRUE(terrain->GetUIElementsForBrush(kRaise, ui));
    EXPECT_EQ(ui.elements[0][0], 0xEA3169E6u);
    EXPECT_EQ(ui.ids[1], 0x071E5705u);
    EXPECT_FALSE(terrain->GetUIElementsForBrush(0xDEAD, ui));
    uint32 id = 0;
    EXPECT_TRUE(terrain->GetBrushExemplarID(kBrushSmooth, id));
    EXPECT_EQ(id, 0xEA312F77u);
}

TEST_F(Brushes, RaiseLowerFollowsTheTexelAgainstTheReference) {
    Brush(kRaise, 0);
    textures.Flat(0x77, 4, 4, 120);
    Start(16, 16);
    tLNDBrushParameters p = At(128, 128);
    ASSERT_TRUE(terrain->ApplyBrush(kRaise, p));
    EXPECT_EQ(Alt(8, 8), 50.0f + 0.5f * 20.0f);
    // The 4 x 4 texture spreads over the 64-unit footprint, one texel a cell: vertices 6 to 9.
    EXPECT_EQ(Alt(9, 8), 60.0f);
    EXPECT_EQ(Alt(6, 9), 60.0f);
    EXPECT_EQ(Alt(10, 8), 50.0f);
    EXPECT_EQ(p.changed, (LNDRect{6, 6, 9, 9}));

    textures.textures[0x77].texels.assign(16, 100);
    LNDBrushDescriptions()[kRaise].components[0].texture.reset();
    p = At(128, 128);
    terrain->ApplyBrush(kRaise, p);
    EXPECT_EQ(Alt(8, 8), 60.0f) << "texel = reference changes nothing";
    EXPECT_TRUE(p.changed.IsEmpty()) << "and the changed rectangle stays empty";
    EXPECT_FALSE(terrain->ApplyBrush(0xDEAD, p));
    p = At(-50, 128);
    EXPECT_TRUE(terrain->ApplyBrush(kRaise, p));
    EXPECT_TRUE(p.changed.IsEmpty()) << "a brush cell outside the grid applies nothing";
}

TEST_F(Brushes, LevelAndSmoothen) {
    Brush(kLevel, 5);
    Brush(kSmooth, 2);
    textures.Flat(0x77, 4, 4, 128);
    Start(16, 16);
    // Level: step = strength 0.5 x 128 / 256 = 0.25 per application.
    Alt(8, 8) = 70.1f;
    Alt(9, 8) = 70.0f;
    Alt(9, 9) = 80.0f;
    tLNDBrushParameters p = At(128, 128);
    terrain->ApplyBrush(kLevel, p);
    EXPECT_EQ(Alt(8, 8), 70.0f) << "within a step: set exactly";
    EXPECT_EQ(Alt(9, 8), 70.0f);
    EXPECT_EQ(Alt(9, 9), 79.75f);
    EXPECT_EQ(Alt(6, 6), 50.25f);

    // Smoothen moves nothing at or below the talus threshold (16 across, 22.6 diagonally).
    Flat(50.0f);
    Alt(8, 8) = 66.0f;
    p = At(128, 128);
    terrain->ApplyBrush(kSmooth, p);
    EXPECT_EQ(Alt(8, 8), 66.0f);
    EXPECT_TRUE(p.changed.IsEmpty());
    Alt(8, 8) = 90.0f;
    p = At(128, 128);
    terrain->ApplyBrush(kSmooth, p);
    EXPECT_LT(Alt(8, 8), 90.0f);
    EXPECT_GT(Alt(7, 8), 50.0f);
    EXPECT_EQ(p.changed, (LNDRect{7, 7, 9, 9})) << "the one vertex that moved, padded by one";
}

// The sign that makes the raise brush lower makes no difference to levelling and smoothing: a
// negative strength works as its size does, rather than carving a moat round a hill or driving the
// ground away from the level it is brought to.
TEST_F(Brushes, LevelAndSmoothenWorkTheSameWayWithANegativeStrength) {
    Brush(kLevel, 5);
    Brush(kSmooth, 2);
    textures.Flat(0x77, 4, 4, 128);
    Start(16, 16);
    for (uint32 brush : {kLevel, kSmooth}) {
        std::vector<float> result[2];
        for (int sign = 0; sign < 2; ++sign) {
            Flat(50.0f);
            Alt(8, 8) = 90.0f;
            Alt(9, 9) = 80.0f;
            for (int i = 0; i < 20; ++i) {
                tLNDBrushParameters p = At(128, 128);
                p.strength = sign == 0 ? 1.0f : -1.0f;
                terrain->ApplyBrush(brush, p);
            }
            for (const tLNDVertexInfo& v : terrain->Vertices())
                result[sign].push_back(v.altitude);
        }
        EXPECT_EQ(result[1], result[0]) << std::hex << brush;
    }
    // And what they do is what the brushes are for: the hill comes down towards the level and
    // towards its neighbours, and no vertex drops below the ground it stood on.
    EXPECT_LT(Alt(8, 8), 90.0f);
    EXPECT_GT(Alt(7, 8), 50.0f);
    for (const tLNDVertexInfo& v : terrain->Vertices())
        EXPECT_GE(v.altitude, 50.0f);
}

TEST_F(Brushes, AFootprintTooLargeForAnyNumberAppliesNothing) {
    // The exemplar's size is a float that fits; the tool's size multiplier takes it past every number.
    Brush(kRaise, 0, "", 0, 0.0f, 0, "5:{3e38,3e38,3e38,3e38,3e38}");
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    const std::vector<float> before = Altitudes();
    tLNDBrushParameters p = At(128, 128);
    p.size = 16.0f;
    EXPECT_TRUE(terrain->ApplyBrush(kRaise, p));
    EXPECT_TRUE(p.changed.IsEmpty());
    EXPECT_EQ(Altitudes(), before);
    p = At(128, 128);
    terrain->ApplyBrush(kRaise, p);
    EXPECT_EQ(p.changed, (LNDRect{0, 0, 16, 16})) << "the same brush at its own size covers the whole city";
}

TEST_F(Brushes, TheWaterErosionBrushRunsAtMostTenThousandFlowStepsAnApplication) {
    Brush(kRaise, 6, "", 0, 0.0f, 0, "5:{32,32,32,32,32}");
    Start(2, 2);
    LNDTuning().numFlowStepsPerWaterErosionBrushApplication.assign(5, 10000);
    Hills();
    terrain->DoWaterErosion(terrain->CityRect(), 10000);
    const std::vector<float> once = Altitudes();
    Hills();
    tLNDBrushParameters p = At(16, 16);
    p.strength = 200.0f; // 100 whole units of strength: 64 repeats of 10,000 steps without the limit
    ASSERT_TRUE(terrain->ApplyBrush(kRaise, p));
    EXPECT_EQ(p.changed, terrain->CityRect());
    EXPECT_EQ(Altitudes(), once);
}

TEST_F(Brushes, PaintStopsAtTheMaximumPerVertexForOneScrub) {
    Brush(kPaint, 3,
          "0x8A020206:{\"Decal\"}=Uint32:0:{0x99}\n0x8A020207:{\"Rot\"}=Float32:0:{90}\n"
          "0x8A020208:{\"Max\"}=Uint32:0:{2}\n",
          3, 0.0f, 0, "5:{8,8,8,8,8}");
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    Decals decals;
    view.overlays = &decals;
    WithView();
    terrain->BeginBrushScrub(kPaint, 0);
    for (int i = 0; i < 4; ++i) {
        tLNDBrushParameters p = At(80, 80);
        terrain->ApplyBrush(kPaint, p);
    }
    EXPECT_EQ(decals.added.size(), 2u) << "two per vertex, not three";
    ASSERT_FALSE(decals.added.empty());
    EXPECT_EQ(decals.added[0].texture, 0x99u);
    EXPECT_GE(decals.added[0].x, 80.0f);
    EXPECT_LT(decals.added[0].x, 96.0f) << "somewhere in the cell";
    EXPECT_EQ(decals.added[0].size, 0.5f) << "the strength is the decal's size";
    terrain->EndBrushScrub(kPaint, 0);
    terrain->BeginBrushScrub(kPaint, 0);
    tLNDBrushParameters p = At(80, 80);
    terrain->ApplyBrush(kPaint, p);
    EXPECT_EQ(decals.added.size(), 3u) << "a new scrub starts counting again";
}

TEST_F(Brushes, ScrubSoundsAndAMissingTextureLeaveTheComponentOut) {
    Brush(kRaise, 0, "0x8A020103:{\"Scrub\"}=Uint32:0:{0x51}\n0x8A020104:{\"End\"}=Uint32:0:{0x52}\n", 2);
    Start(16, 16);
    Sounds sounds;
    LNDSetSoundEvents(&sounds);
    terrain->BeginBrushScrub(kRaise, 7);
    tLNDBrushParameters p = At(128, 128);
    EXPECT_FALSE(terrain->ApplyBrush(kRaise, p)) << "no falloff texture: nothing applied, and said so";
    EXPECT_EQ(Alt(8, 8), 50.0f);
    EXPECT_TRUE(p.changed.IsEmpty());
    terrain->EndBrushScrub(kRaise, 7);
    EXPECT_EQ(sounds.events, (std::vector<std::vector<uint32>>{
                                 {0xEA451903, 0x51, kRaise}, {0x6A451908, kRaise, 0}, {0xEA451903, 0x52, kRaise + 1}}));
}

// The components before one whose texture cannot be loaded are applied and redisplayed; the
// application still fails, and every later one too (the texture is not tried again). A stroke off
// the map applies nothing and is no failure.
TEST_F(Brushes, AMissingTextureAfterAComponentFailsTheApplicationButKeepsWhatItDid) {
    Brush(kRaise, 0);
    Brush(kTwoSlots, 0, "0x8A020400:{\"X\"}=Uint32:0:{0x78}\n0x8A020402:{\"S\"}=Float32:5:{64,64,64,64,64}\n"
                        "0x8A020403:{\"T\"}=Float32:5:{1,1,1,1,1}\n0x8A020404:{\"R\"}=Uint8:0:{100}\n"
                        "0x8A020405:{\"F\"}=Uint32:0:{0}\n",
          5);
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    WithView();
    Flat(50.0f);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const float before = Alt(8, 8);
        view.lightingAsked = LNDRect::Empty();
        tLNDBrushParameters p = At(128, 128);
        p.redisplay = true;
        EXPECT_FALSE(terrain->ApplyBrush(kTwoSlots, p));
        EXPECT_GT(Alt(8, 8), before) << "the first component raised the ground";
        EXPECT_FALSE(p.changed.IsEmpty());
        EXPECT_FALSE(view.lightingAsked.IsEmpty()) << "what changed is drawn again";
    }
    tLNDBrushParameters off = At(1e6f, 1e6f);
    EXPECT_TRUE(terrain->ApplyBrush(kRaise, off));
    EXPECT_TRUE(off.changed.IsEmpty());
}

TEST_F(Brushes, TheSameSeedAndStrokesGiveTheSameTerrainBitForBit) {
    Brush(kTurning, 0, "", 0, 30.0f, 0, "5:{96,96,96,96,96}");
    // A falloff that is not round, so that the brush's turning shows in the ground.
    tLNDFalloffTexture ramp{8, 8, {}};
    for (uint32 i = 0; i < 64; ++i)
        ramp.texels.push_back(uint8(100 + (i % 8) * 10 + (i / 8)));
    textures.textures[0x77] = ramp;
    const auto stroke = [&] {
        Start(32, 32);
        terrain->BeginBrushScrub(kTurning, 0);
        for (int i = 0; i < 40; ++i) {
            tLNDBrushParameters p = At(100.0f + 5.0f * i, 200.0f + 2.0f * (i % 7));
            p.previousX = p.currentX - 5.0f;
            terrain->ApplyBrush(kTurning, p);
        }
        terrain->EndBrushScrub(kTurning, 0);
        return Altitudes();
    };
    cLNDTerrain::StaticShutdown();
    LNDSetTerrainSeed(42);
    const std::vector<float> first = stroke();
    cLNDTerrain::StaticShutdown();
    LNDSetTerrainSeed(42);
    const std::vector<float> second = stroke();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * 4), 0);
    cLNDTerrain::StaticShutdown();
    LNDSetTerrainSeed(43);
    EXPECT_NE(stroke(), first) << "another seed turns the brush otherwise";
}

// The lake bed moves each vertex a sixteenth of the way's size towards target + (texel - reference)
// x the component's strength (the tool's strength is not applied), never raises ground under water,
// and sets a vertex within one step exactly. The ash brush marks every vertex under a non-zero texel.
TEST_F(Brushes, LakeBedStepsTowardsItsDepthAndAshMarksTheGround) {
    constexpr uint32 kLake = 0x107, kAsh = 0x108;
    Brush(kLake, 8);
    Brush(kAsh, 7);
    textures.Flat(0x77, 4, 4, 120);
    Start(16, 16);
    // delta = (120 - 100) x 0.5 = 10: target 70 + 10 = 80, step 10 / 16 = 0.625.
    struct Case {
        int32 x, z;
        float before, depth, after;
    };
    const Case cases[] = {
        {8, 8, 50.0f, -1.0f, 50.625f}, // below: raised by a step
        {9, 8, 79.8f, -1.0f, 80.0f},   // within a step below: set
        {6, 9, 90.0f, -1.0f, 89.375f}, // above: lowered by a step
        {9, 9, 80.3f, -1.0f, 80.0f},   // within a step above: set
        {7, 7, 50.0f, 2.0f, 50.0f},    // under water: never raised
        {6, 6, 80.0f, -1.0f, 80.0f},   // at the target
    };
    for (const Case& c : cases) {
        Alt(c.x, c.z) = c.before;
        DepthAt(c.x, c.z) = c.depth;
    }
    tLNDBrushParameters p = At(128, 128);
    p.strength = 3.0f;
    terrain->ApplyBrush(kLake, p);
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Alt(c.x, c.z), c.after) << c.x << ", " << c.z;

    p = At(128, 128);
    terrain->ApplyBrush(kAsh, p);
    EXPECT_TRUE(FlagsAt(8, 8) & kVertexFlagVolcanicAsh);
    EXPECT_TRUE(FlagsAt(6, 9) & kVertexFlagVolcanicAsh);
    EXPECT_FALSE(FlagsAt(10, 8) & kVertexFlagVolcanicAsh) << "outside the footprint";
    textures.textures[0x77].texels.assign(16, 0);
    LNDBrushDescriptions()[kAsh].components[0].texture.reset();
    FlagsAt(8, 8) = 0;
    p = At(128, 128);
    terrain->ApplyBrush(kAsh, p);
    EXPECT_FALSE(FlagsAt(8, 8) & kVertexFlagVolcanicAsh) << "a texel of 0 marks nothing";
}

TEST_F(Brushes, BrushesThatSetTheirTargetKeepToTheTerrainHeights) {
    // A target past the lowest or highest height ends at that height, as a step there would:
    // levelling within a step of it, and a lake bed dug within a step of it.
    constexpr uint32 kLake = 0x107;
    Brush(kLevel, 5);
    Brush(kLake, 8);
    const tLNDTerrainTuning& t = LNDTuning();
    textures.Flat(0x77, 4, 4, 128);
    Start(16, 16);
    tLNDBrushParameters p = At(128, 128);
    Alt(8, 8) = t.minTerrainHeight + 0.1f;
    p.targetAltitude = t.minTerrainHeight - 0.1f;
    terrain->ApplyBrush(kLevel, p);
    EXPECT_EQ(Alt(8, 8), t.minTerrainHeight);
    p = At(128, 128);
    Alt(8, 8) = t.maxTerrainHeight - 0.1f;
    p.targetAltitude = t.maxTerrainHeight + 0.1f;
    terrain->ApplyBrush(kLevel, p);
    EXPECT_EQ(Alt(8, 8), t.maxTerrainHeight);

    // delta = (80 - 100) x 0.5 = -10, step 0.625: the bed aims 0.2 below the lowest height.
    textures.Flat(0x77, 4, 4, 80);
    p = At(128, 128);
    p.strength = 3.0f;
    p.targetAltitude = t.minTerrainHeight + 9.8f;
    Alt(8, 8) = t.minTerrainHeight + 0.2f;
    DepthAt(8, 8) = -1.0f;
    terrain->ApplyBrush(kLake, p);
    EXPECT_EQ(Alt(8, 8), t.minTerrainHeight);
}

// The flora brush plants, on about three in ten dry footprint vertices, a plant of the type the
// simulator picks (type 0) somewhere in the vertex's cell on the ground there, with a passing aura
// effect once the city is established; on water it only splashes.
TEST_F(Brushes, FloraPlantsOnDryGroundInTheCellAndSplashesOnWater) {
    constexpr uint32 kFlora = 0x109;
    Brush(kFlora, 1);
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    Flora flora;
    Aura aura;
    Sounds sounds;
    QP::spFloraSim = &flora;
    QP::spAuraSim = &aura;
    LNDSetSoundEvents(&sounds);
    city->SetEstablished(true);
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            Alt(x, z) = 50.0f + float(x);
    for (int i = 0; i < 8; ++i) {
        tLNDBrushParameters p = At(128, 128);
        terrain->ApplyBrush(kFlora, p);
    }
    EXPECT_FALSE(flora.planted.empty());
    EXPECT_LT(flora.planted.size(), 8u * 25u) << "not on every vertex of every application";
    EXPECT_EQ(aura.effects.size(), flora.planted.size());
    for (const Flora::Plant& plant : flora.planted) {
        EXPECT_EQ(plant.type, 0u);
        EXPECT_GE(plant.x, 96.0f);
        EXPECT_LT(plant.x, 160.0f) << "in a cell of the footprint";
        EXPECT_FLOAT_EQ(plant.y, terrain->GetAltitude(plant.x, plant.z)) << "on the ground";
    }
    EXPECT_TRUE(sounds.events.empty());

    flora.planted.clear();
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            DepthAt(x, z) = 2.0f;
    for (int i = 0; i < 8; ++i) {
        tLNDBrushParameters p = At(128, 128);
        terrain->ApplyBrush(kFlora, p);
    }
    EXPECT_TRUE(flora.planted.empty()) << "nothing grows under water";
    EXPECT_FALSE(sounds.events.empty());
    for (const std::vector<uint32>& event : sounds.events)
        EXPECT_EQ(event, (std::vector<uint32>{1, 0xAA62C9D5, 0}));

    QP::spFloraSim = nullptr;
    QP::spAuraSim = nullptr;
}

TEST_F(Brushes, FloraUnderAFaintTexelPlantsNothing) {
    constexpr uint32 kFlora = 0x109;
    Brush(kFlora, 1);
    textures.Flat(0x77, 4, 4, 9);
    Start(16, 16);
    Flora flora;
    QP::spFloraSim = &flora;
    for (int i = 0; i < 8; ++i) {
        tLNDBrushParameters p = At(128, 128);
        terrain->ApplyBrush(kFlora, p);
    }
    QP::spFloraSim = nullptr;
    EXPECT_TRUE(flora.planted.empty()) << "texels below 10 are outside the brush";
}

// What the tool or a script hands in is not always a sensible stroke: sizes of nothing or below,
// numbers that are none, and points off the map. Each applies nothing, or stays within the map, and
// never leaves an altitude that is not a number.
TEST_F(Brushes, OddStrokesApplyNothingOrStayOnTheMap) {
    Brush(kRaise, 0);
    Brush(kLevel, 5);
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    const struct {
        const char* what;
        float x, z, px, pz, strength, size, target;
    } strokes[] = {
        {"size 0", 128, 128, 128, 128, 1, 0, 70},
        {"negative size", 128, 128, 128, 128, 1, -1, 70},
        {"size no number", 128, 128, 128, 128, 1, NAN, 70},
        {"strength no number", 128, 128, 128, 128, NAN, 1, 70},
        {"endless strength", 128, 128, 128, 128, INFINITY, 1, 70},
        {"position no number", NAN, 128, 128, 128, 1, 1, 70},
        {"previous position no number", 128, 128, NAN, NAN, 1, 1, 70},
        {"far off the map", 1e30f, -1e30f, 0, 0, 1, 1, 70},
        {"target no number", 128, 128, 128, 128, 1, 1, NAN},
    };
    for (uint32 brush : {kRaise, kLevel})
        for (const auto& s : strokes) {
            Flat(50.0f);
            tLNDBrushParameters p = At(s.x, s.z);
            p.previousX = s.px;
            p.previousZ = s.pz;
            p.strength = s.strength;
            p.size = s.size;
            p.targetAltitude = s.target;
            terrain->ApplyBrush(brush, p);
            if (!p.changed.IsEmpty()) {
                EXPECT_GE(p.changed.x0, 0) << s.what;
                EXPECT_GE(p.changed.z0, 0) << s.what;
                EXPECT_LE(p.changed.x1, 16) << s.what;
                EXPECT_LE(p.changed.z1, 16) << s.what;
            }
            for (const tLNDVertexInfo& v : terrain->Vertices())
                ASSERT_TRUE(std::isfinite(v.altitude) && v.altitude >= 5.0f && v.altitude <= 200.0f)
                    << s.what << " brush " << std::hex << brush << ": " << v.altitude;
        }
}

// Every kind of brush, turning, at the corners and edges of a city that is not square, with
// footprints from a sliver to far larger than the city and zoom indices past the last: each keeps
// to the map, and the ground it leaves is a number within the terrain's heights.
TEST_F(Brushes, EveryBrushAtTheCornersAndEdgesOfAnOblongCityKeepsToTheMap) {
    const uint32 functions[] = {0, 2, 5, 6, 7, 8, 9, 10, 11};
    for (uint32 f : functions)
        Brush(0x200 + f, f, "", 0, 30.0f);
    textures.Flat(0x77, 5, 3, 200);
    Start(16, 4);
    const float xs[] = {0, 1, 128, 255.9f, 256, 256.5f}, zs[] = {0, 1, 32, 63.9f, 64, 64.5f};
    const float sizes[] = {0.01f, 1, 16, 1000, 1e7f};
    const int32 zooms[] = {-1, 0, 4, 5, 1 << 30};
    int changedCount = 0;
    for (uint32 f : functions)
        for (float x : xs)
            for (float z : zs)
                for (float size : sizes)
                    for (int32 zoom : zooms) {
                        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
                            terrain->Vertex(i).altitude = 20.0f + float((i * 37) % 150);
                        water->ResetWaterToSeaLevel(terrain->CityRect());
                        tLNDBrushParameters p = At(x, z);
                        p.previousX = x - 3;
                        p.zoom = zoom;
                        p.size = size;
                        p.strength = 4.0f;
                        p.redisplay = true;
                        p.targetAltitude = 120.0f;
                        ASSERT_TRUE(terrain->ApplyBrush(0x200 + f, p));
                        const std::string what = "function " + std::to_string(f) + " at " + std::to_string(x) +
                                                 ", " + std::to_string(z) + " size " + std::to_string(size) +
                                                 " zoom " + std::to_string(zoom);
                        if (!p.changed.IsEmpty()) {
                            ++changedCount;
                            EXPECT_GE(p.changed.x0, 0) << what;
                            EXPECT_GE(p.changed.z0, 0) << what;
                            EXPECT_LE(p.changed.x1, 16) << what;
                            EXPECT_LE(p.changed.z1, 4) << what;
                        }
                        for (const tLNDVertexInfo& v : terrain->Vertices())
                            ASSERT_TRUE(std::isfinite(v.altitude) && v.altitude >= 5.0f && v.altitude <= 200.0f)
                                << what << ": " << v.altitude;
                    }
    EXPECT_GT(changedCount, 1000) << "most strokes reach the ground";
}

// Strokes dragged as a player drags them, inside the scrub bracket: out across the far edge, over a
// corner, back over themselves, and held still on one spot for a long time, with the smallest and
// largest sizes and strengths. After every application each vertex is a number within the terrain's
// heights, the lowest and highest heights the terrain reports are those of the ground, and every
// vertex whose height or water moved lies within the changed rectangle the brush reports (the
// picture is redrawn from it).
TEST_F(Brushes, DraggedStrokesKeepToTheHeightsAndReportEveryChange) {
    const uint32 functions[] = {0, 2, 5, 8, 9};
    for (uint32 f : functions) {
        Brush(0x300 + f, f, "", 0, 30.0f);
        Brush(0x310 + f, f, "0x8A020201:{\"Drag\"}=Bool:0:{True}\n", 1, 0.0f);
    }
    // A falloff that peaks in the middle and fades to nothing at the rim, above and below the
    // reference value.
    tLNDFalloffTexture& falloff = textures.textures[0x77];
    falloff = {16, 16, std::vector<uint8>(256)};
    for (uint32 r = 0; r < 16; ++r)
        for (uint32 c = 0; c < 16; ++c)
            falloff.texels[r * 16 + c] =
                uint8(std::max(0.0f, 255.0f - 36.0f * std::hypot(float(c) - 7.5f, float(r) - 7.5f)));
    Start(16, 8);
    WithView();
    struct Point {
        float x, z;
    };
    std::vector<std::pair<const char*, std::vector<Point>>> strokes;
    std::vector<Point> out, corner, back, still;
    for (float x = 200; x <= 300; x += 5)
        out.push_back({x, 70});
    for (float t = 0; t <= 40; t += 3)
        corner.push_back({236 + t, 108 + t});
    for (float x = 40; x <= 120; x += 7)
        back.push_back({x, 40 + x / 4});
    for (float x = 120; x >= 40; x -= 7)
        back.push_back({x, 40 + x / 4});
    for (int i = 0; i < 60; ++i)
        still.push_back({256, 0});
    strokes = {{"out over the far edge", out}, {"over a corner", corner}, {"back over itself", back},
               {"held still", still}};
    const float sizes[] = {0.01f, 4.0f, 1e4f};
    const float strengths[] = {1.0f, 1e6f, -1e6f};
    for (uint32 f : functions)
        for (uint32 drag : {0u, 0x10u})
            for (const auto& [name, points] : strokes)
                for (float size : sizes)
                    for (float strength : strengths) {
                        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
                            terrain->Vertex(i).altitude = 10.0f + float((i * 37) % 185);
                        water->ResetWaterToSeaLevel(terrain->CityRect());
                        terrain->FindMinAndMaxHeights();
                        const uint32 brush = 0x300 + drag + f;
                        terrain->BeginBrushScrub(brush, 0);
                        Point previous = points.front();
                        for (size_t k = 0; k < points.size(); ++k) {
                            const std::vector<float> before = Altitudes(), wetBefore = Depths();
                            tLNDBrushParameters p = At(points[k].x, points[k].z);
                            p.previousX = previous.x;
                            p.previousZ = previous.z;
                            previous = points[k];
                            p.size = size;
                            p.strength = strength;
                            p.redisplay = true;
                            p.targetAltitude = before[size_t(terrain->GetVertIndex(8, 4))];
                            ASSERT_TRUE(terrain->ApplyBrush(brush, p));
                            const std::vector<float> after = Altitudes(), wetAfter = Depths();
                            ASSERT_EQ(terrain->MinHeight(), *std::min_element(after.begin(), after.end()))
                                << name << ", function " << f << ", application " << k;
                            ASSERT_EQ(terrain->MaxHeight(), *std::max_element(after.begin(), after.end()))
                                << name << ", function " << f << ", application " << k;
                            for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
                                int32 x = 0, z = 0;
                                terrain->GetVertex(i, x, z);
                                // Made only for a failure's message: made for every vertex, it took most of
                                // the time.
                                const auto what = [&, name = name, x = x, z = z] {
                                    return std::string(name) + ", function " + std::to_string(f) +
                                           (drag ? " along the drag" : "") + ", size " +
                                           std::to_string(size) + ", strength " + std::to_string(strength) +
                                           ", application " + std::to_string(k) + ", vertex " +
                                           std::to_string(x) + "," + std::to_string(z);
                                };
                                ASSERT_TRUE(std::isfinite(after[i]) && after[i] >= 5.0f && after[i] <= 200.0f)
                                    << what() << ": " << after[i];
                                ASSERT_TRUE(std::isfinite(wetAfter[i])) << what();
                                if (after[i] != before[i] || wetAfter[i] != wetBefore[i])
                                    ASSERT_TRUE(x >= p.changed.x0 && x <= p.changed.x1 && z >= p.changed.z0 &&
                                                z <= p.changed.z1)
                                        << what() << " moved outside the changed rectangle " << p.changed.x0
                                        << "," << p.changed.z0 << " - " << p.changed.x1 << ","
                                        << p.changed.z1;
                            }
                        }
                        terrain->EndBrushScrub(brush, 0);
                    }
}

// A brush whose turn each application is far beyond a whole turn (a plug-in's exemplar may say so)
// still turns within one turn: held on one spot for hundreds of applications, its footprint keeps a
// direction and the last application raises the ground as the first did.
TEST_F(Brushes, ABrushTurningByHugeStepsKeepsWorkingWhenHeldStill) {
    Brush(kTurning, 0, "", 0, 1e38f);
    textures.Flat(0x77, 4, 4, 200);
    Start(16, 16);
    for (int i = 0; i < 400; ++i) {
        Flat(50.0f);
        tLNDBrushParameters p = At(128, 128);
        ASSERT_TRUE(terrain->ApplyBrush(kTurning, p));
        ASSERT_FALSE(p.changed.IsEmpty()) << "application " << i;
        ASSERT_GT(Alt(8, 8), 50.0f) << "application " << i;
    }
}

// What the tool shows and charges at each zoom: the footprint of the largest component and the cost,
// in whole units, of one application. A cost past what the count holds is the most it holds, not
// nothing; a negative cost and a brush without costs charge nothing.
TEST_F(Brushes, RadiusAndCostFollowTheZoom) {
    Brush(kRaise, 0, "0x8A020101:{\"Costs\"}=Float32:5:{1.9,20,300.7,-5,1e20}\n", 1, 0.0f, 0,
          "5:{10,20,30,40,50}");
    Brush(kTwoSlots, 0, "0x8A020302:{\"Sizes\"}=Float32:5:{90,5,90,5,90}\n0x8A020303:{\"Strengths\"}=Float32:5:{1,1,1,1,1}\n"
                        "0x8A020300:{\"Texture\"}=Uint32:0:{0x77}\n0x8A020304:{\"Reference\"}=Uint8:0:{100}\n"
                        "0x8A020305:{\"Function\"}=Uint32:0:{2}\n",
          5, 0.0f, 0, "5:{10,20,30,40,50}");
    Start(16, 16);
    const uint64 costs[] = {1, 20, 300, 0, UINT64_MAX};
    const float twoSlots[] = {90, 20, 90, 40, 90};
    for (uint32 zoom = 0; zoom < 5; ++zoom) {
        terrain->SetZoomIndex(zoom);
        EXPECT_EQ(terrain->GetCostPerBrushApplication(kRaise), costs[zoom]) << "zoom " << zoom;
        EXPECT_EQ(terrain->BrushRadius(kRaise), 10.0f * float(zoom + 1)) << "zoom " << zoom;
        EXPECT_EQ(terrain->BrushRadius(kTwoSlots), twoSlots[zoom]) << "zoom " << zoom;
        EXPECT_EQ(terrain->GetCostPerBrushApplication(kTwoSlots), 0u) << "no costs given";
    }
}
