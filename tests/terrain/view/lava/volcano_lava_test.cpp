// The volcano's lava: which way it runs, how it drains over the edge and solidifies, what it sets on
// fire and when, the burn pass around the crater, steam and decals, its tuning, and what reaches
// the driver when it is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "framework/messages/jn_message2_standard.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "terrain/terrain_world.h"
#include "terrain/view/land_world.h"
#include "terrain/view/lava/lnd_volcano_lava.h"

namespace {

// Writes down everything the lava does to its surroundings; every cell is flammable unless listed.
class Surroundings final : public cILNDLavaSurroundings {
public:
    bool IsCellFlammable(int32 x, int32 z) override { return !fireproof.count({x, z}); }
    void IgniteCell(int32 x, int32 z) override { Note("ignite", x, z); }
    void QuickBurnCell(int32 x, int32 z) override { Note("fry", x, z); }
    void SetFireCause(uint32 cause) override { log.push_back("cause" + std::to_string(cause)); }
    uint32 StartSteam(float x, float, float z, uint32 block) override {
        Note("steam", int32(x), int32(z));
        return ++made;
    }
    void StopSteam(uint32 steam, uint32 mode) override { Note("stopsteam", int32(steam), int32(mode)); }
    uint32 AddScorchDecal(float x, float, float z, float size, float) override {
        Note("decal", int32(x), int32(z));
        return ++made;
    }
    void FadeScorchDecal(uint32 decal, float, uint32 action, float, float) override {
        Note("fade", int32(decal), int32(action));
    }
    void Note(const char* what, int32 a, int32 b) {
        log.push_back(std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }

    std::set<std::pair<int32, int32>> fireproof;
    std::vector<std::string> log;
    uint32 made = 0;
};

class Lava : public landtest::LandWorld {
protected:
    Lava() : LandWorld(16) {}
    ~Lava() override {
        lava->Shutdown();
        lava->Release();
    }
    cLNDVolcanoLava& Ready(tLNDLavaTuning tuning = {}) {
        EXPECT_TRUE(lava->Init(&terrain, &world, tuning));
        lava->SetLavaProductionRate(0.0f);
        return *lava;
    }
    float Total() const {
        float sum = 0;
        for (int32 z = 0; z <= 16; ++z)
            for (int32 x = 0; x <= 16; ++x)
                sum += lava->GetLavaHeightByCityCell(x, z);
        return sum;
    }
    cLNDVolcanoLava* lava = Make();
    Surroundings world;

private:
    static cLNDVolcanoLava* Make() {
        auto* l = new cLNDVolcanoLava;
        l->AddRef();
        return l;
    }
};

TEST_F(Lava, ItRunsToTheSteepestNeighbourAndADiagonalMustFallFurther) {
    Ready();
    struct Case {
        float edge, diagonal;
        int32 direction;
    };
    // Vertex (8, 8) at 10; the west neighbour (direction 0) at 10 - edge, the north-west (1) at
    // 10 - diagonal, every other neighbour level.
    const Case cases[] = {
        {1.0f, 1.4f, 0}, {1.0f, 1.5f, 1}, {0.0f, 0.1f, 1}, {0.0f, 0.0f, -1}, {-1.0f, -1.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diagonal);
        std::fill(terrain.heights.begin(), terrain.heights.end(), 10.0f);
        terrain.Height(7, 8) = 10.0f - c.edge;
        terrain.Height(7, 7) = 10.0f - c.diagonal;
        EXPECT_EQ(lava->GetNeighborWithLowestLavaLevel(terrain.GetVertIndex(8, 8)), c.direction);
    }
}

TEST_F(Lava, LavaOnTheEdgeDrainsAwayWithoutGoingNegativeOrBurning) {
    Ready();
    lava->SetLava(0, 5, 1.0f);
    lava->SetLava(16, 9, 1.0f);
    lava->DoLavaFlow(1000000); // 1 s: a tenth leaves
    EXPECT_FLOAT_EQ(lava->GetLavaHeightByCityCell(0, 5), 0.9f);
    lava->DoLavaFlow(60000000); // a minute's pause: everything leaves, nothing more
    EXPECT_EQ(lava->GetLavaHeightByCityCell(0, 5), 0.0f);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(16, 9), 0.0f);
    EXPECT_TRUE(world.log.empty());
}

TEST_F(Lava, FlowIsConservedAndRunsDownhill) {
    Ready();
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            terrain.Height(x, z) = 100.0f - float(x) * 2.0f; // falls towards +x
    lava->SetLava(5, 8, 4.0f);
    const float before = Total();
    for (int i = 0; i < 50; ++i)
        lava->DoLavaFlow(200000);
    EXPECT_NEAR(Total(), before, 1e-4);
    EXPECT_LT(lava->GetLavaHeightByCityCell(5, 8), 4.0f);
    EXPECT_GT(lava->GetLavaHeightByCityCell(6, 8), 0.0f);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(4, 8), 0.0f);
}

TEST_F(Lava, ArrivingLavaIgnitesOrBurnsOutTheCellsAroundIt) {
    Ready();
    world.fireproof.insert({4, 4});
    struct Case {
        float before, added;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {0.005f, 0.015f, {"ignite(3,3)", "ignite(4,3)", "ignite(3,4)", "cause3"}},
        {1.9f, 0.2f, {"fry(3,3)", "fry(4,3)", "fry(3,4)", "cause3"}},
        {0.5f, 0.5f, {}},
        {0.02f, 0.1f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        world.log.clear();
        lava->SetThingsOnFire(terrain.GetVertIndex(4, 4), c.before, c.added);
        EXPECT_EQ(world.log, c.log);
    }
    world.log.clear();
    lava->SetThingsOnFire(terrain.GetVertIndex(0, 0), 0.0f, 1.0f); // only cell (0, 0) lies in the city
    EXPECT_EQ(world.log, (std::vector<std::string>{"ignite(0,0)", "cause3"}));
}

TEST_F(Lava, SolidifyingRaisesTheGroundAndThinLavaDwindles) {
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f; // nothing flows: each vertex keeps its lava
    Ready(still);
    lava->SetSolidificationRate(1e-7f); // 0.1 over a second, 0.5 under water
    terrain.Depth(10, 10) = 5.0f;
    const std::pair<int32, int32> at[] = {{3, 3}, {5, 5}, {7, 7}, {10, 10}};
    const float amounts[] = {0.09f, 0.5f, 4.0f, 4.0f};
    for (int i = 0; i < 4; ++i)
        lava->SetLava(at[i].first, at[i].second, amounts[i]);
    lava->DoLavaFlow(1000000);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(3, 3), 0.0f);
    EXPECT_FLOAT_EQ(lava->GetLavaHeightByCityCell(5, 5), 0.45f);
    EXPECT_FLOAT_EQ(lava->GetLavaHeightByCityCell(7, 7), 3.6f);
    EXPECT_FLOAT_EQ(terrain.Height(7, 7), 0.4f * 0.8f);
    EXPECT_FLOAT_EQ(lava->GetLavaHeightByCityCell(10, 10), 2.0f);
    EXPECT_FLOAT_EQ(terrain.Height(10, 10), 2.0f * 0.8f);
    EXPECT_EQ(terrain.redisplays, (std::vector<std::string>{"11(7,7,10,10)#3"}));
    EXPECT_EQ(lava->DecalCount(), 2u);
    EXPECT_EQ(terrain.accumulating, 0); // the first redisplay flushed and started again
}

TEST_F(Lava, ScorchDecalsFadeOutAtTheEndOfTheirLife) {
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    Ready(still);
    lava->SetSolidificationRate(1e-9f);
    lava->SetLava(5, 5, 3.0f);
    lava->SetLava(6, 6, 3.0f); // the same 4 x 4 block: one decal
    lava->DoLavaFlow(1000);
    EXPECT_EQ(world.log, (std::vector<std::string>{"decal(80,80)"}));
    lava->Tick(19000000);
    EXPECT_EQ(lava->DecalCount(), 1u);
    lava->Tick(1000000);
    EXPECT_EQ(lava->DecalCount(), 0u);
    EXPECT_EQ(world.log.back(), "fade(1,1)");
}

TEST_F(Lava, SteamRisesWhereLavaMeetsShallowWater) {
    Ready();
    lava->SetColorGradient({0x00FF0000});
    terrain.Depth(8, 8) = 3.5f; // water 3.5 over the ground, lava 2.5: 1.0 of water above it
    lava->SetLava(8, 8, 2.5f);
    lava->SetSolidificationRate(0.0f);
    lava->DoLavaFlow(1); // prepares the surface
    EXPECT_EQ(lava->SteamCount(), 1u);
    EXPECT_EQ(world.log.front(), "steam(128,128)");
    lava->SetLava(8, 8, 1.0f); // too little lava now
    lava->DoLavaFlow(1);
    EXPECT_EQ(lava->SteamCount(), 0u);
    EXPECT_EQ(world.log.back(), "stopsteam(1,0)");
}

TEST_F(Lava, TheBurnAroundTheCraterIsClippedAndLaterPassesGoInRowOrder) {
    Ready();
    lava->StartLavaFlow(8.0f, 8.0f, 32.0f, false); // vertex (0, 0), the city corner
    EXPECT_EQ(lava->BurnRect(), LNDRect(0, 0, 7, 7));
    EXPECT_EQ(lava->SourceRect(), LNDRect(0, 0, 2, 2));
    EXPECT_EQ(lava->BurnCells().size(), 64u);
    lava->StartLavaFlow(-500.0f, -500.0f, 32.0f, false); // wholly outside: nothing burns
    EXPECT_TRUE(lava->BurnCells().empty());
    world.log.clear();
    lava->BurnSurroundingStuff();
    EXPECT_TRUE(world.log.empty());

    lava->SetSeed(7);
    lava->StartLavaFlow(128.0f, 128.0f, 16.0f, false);
    ASSERT_EQ(lava->BurnCells().size(), 225u);
    world.log.clear();
    for (int i = 0; i < 29; ++i) // 29 x 8 steps: the shuffled pass (225) and the restart
        lava->BurnSurroundingStuff();
    std::vector<std::string> first(world.log.begin(), world.log.begin() + 225);
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(first, sorted); // shuffled
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 225u);
    // After the restart the cells come x outer, z inner.
    EXPECT_EQ(std::vector<std::string>(world.log.begin() + 225, world.log.begin() + 231),
              (std::vector<std::string>{"ignite(1,1)", "ignite(1,2)", "ignite(1,3)", "ignite(1,4)",
                                        "ignite(1,5)", "ignite(1,6)"}));
}

TEST_F(Lava, ColourAndAlphaFollowTheDepth) {
    Ready();
    std::vector<uint32> rows(20);
    for (uint32 i = 0; i < rows.size(); ++i)
        rows[i] = (i * 10) << 16 | (255 - i) << 8 | 7;
    lava->SetColorGradient(rows);
    struct Case {
        float depth;
        uint8 alpha;
        uint32 colour;
    };
    const Case cases[] = {{0.0f, 0, rows[0]},   {0.3f, 20, rows[1]},   {0.6f, 20, rows[3]},
                          {1.3f, 137, rows[8]}, {2.0f, 255, rows[12]}, {50.0f, 255, rows[19]},
                          {-1.0f, 0, rows[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(lava->AlphaForDepth(c.depth), c.alpha);
        EXPECT_EQ(lava->ColorForDepth(c.depth), c.colour);
    }
    // Alpha depths at the ends of the floats still give an alpha in the ramp, never NaN.
    lava->Shutdown();
    tLNDLavaTuning wide;
    wide.minAlphaDepth = -3.0e38f;
    wide.maxAlphaDepth = 3.0e38f;
    Ready(wide);
    EXPECT_EQ(lava->AlphaForDepth(1.0f), wide.minAlpha + (255 - wide.minAlpha) / 2);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(17 * 17, 0), 0.0f);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(0, 17), 0.0f);
    EXPECT_EQ(lava->GetLavaHeightByCityCell(-1, 0), 0.0f);
}

TEST_F(Lava, TicksStepTheSurfaceFramesAndTheCityClosingEndsTheLava) {
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    Ready(still);
    cJNAutoRefCount<landtest::Binding> surface(new landtest::Binding(7, 64, 64, 3));
    lava->SetSurfaceTexture(surface.get(), 3);
    lava->SetLava(5, 5, 1.0f);
    cJNAutoRefCount<cJNMessage2Standard> tick(new cJNMessage2Standard);
    tick->SetType(kVX9MessageAnimationTick);
    // A frame lasts longer than 80 ms; the third frame wraps to the first.
    const struct {
        uint32 t, frame;
    } steps[] = {{80000, 0}, {1, 1}, {40000, 1}, {40001, 2}, {90000, 0}};
    for (const auto& step : steps) {
        tick->SetData2(step.t);
        EXPECT_TRUE(lava->DoMessage(tick));
        EXPECT_EQ(lava->AnimationFrame(), step.frame) << "after " << step.t;
    }
    EXPECT_FLOAT_EQ(lava->GetLavaHeightByCityCell(5 + 5 * 17, 0), 1.0f) << "nothing flows at rate 0";

    cJNAutoRefCount<cJNMessage2Standard> closing(new cJNMessage2Standard);
    closing->SetType(kLNDMsgCityClosing);
    EXPECT_TRUE(lava->DoMessage(closing));
    EXPECT_FALSE(lava->IsInitialized());
    EXPECT_EQ(lava->GetLavaHeightByCityCell(5 + 5 * 17, 0), 0.0f);
    // Once ended, ticks and flows are ignored.
    tick->SetData2(100000);
    EXPECT_TRUE(lava->DoMessage(tick));
    lava->StartLavaFlow(80.0f, 80.0f, 32.0f, false);
    EXPECT_TRUE(lava->SourceRect().IsEmpty());
}

// A place or radius beyond any city (a broken disaster tuning, a script's call) wells up at most over
// the whole city, and a place that is not a number nowhere; none of them may overflow the vertex
// numbers on the way.
TEST_F(Lava, PlacesAndRadiiBeyondTheCityKeepTheSourceInsideIt) {
    Ready();
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const LNDRect none = LNDRect::Empty(), city(0, 0, 16, 16);
    const struct {
        float x, z, radius;
        LNDRect source;
        bool burns;
    } cases[] = {{1e20f, 0, 32, none, false},
                 {0, 0, 1e20f, city, true},
                 {nan, 64, 32, none, false},
                 {64, 64, -1e20f, none, true},
                 {64, 64, inf, city, true},
                 {64, 64, nan, LNDRect(4, 4, 4, 4), true},
                 {-1e20f, -1e20f, 1e20f, LNDRect(0, 0, 0, 0), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " r " << c.radius);
        lava->StartLavaFlow(c.x, c.z, c.radius, false);
        if (c.source.IsEmpty())
            EXPECT_TRUE(lava->SourceRect().IsEmpty());
        else
            EXPECT_EQ(lava->SourceRect(), c.source);
        EXPECT_EQ(!lava->BurnCells().empty(), c.burns);
        lava->DoLavaFlow(1000);
    }
}

// A second eruption elsewhere adds its source to the lava already out: that lava keeps flowing and
// stays in the drawn area rather than freezing where it lay, unseen yet still counted.
TEST_F(Lava, ASecondSourceLeavesTheLavaAlreadyOutFlowing) {
    Ready();
    lava->SetColorGradient({0x00FF4000});
    lava->SetLava(3, 3, 4.0f);
    lava->DoLavaFlow(100000);
    lava->StartLavaFlow(200.0f, 200.0f, 16.0f, false); // vertex (12, 12)
    const float before = lava->GetLavaHeightByCityCell(3 + 3 * 17, 0);
    for (int i = 0; i < 20; ++i)
        lava->DoLavaFlow(100000);
    EXPECT_TRUE(lava->ActiveRect().Contains(3, 3));
    EXPECT_LT(lava->GetLavaHeightByCityCell(3 + 3 * 17, 0), before) << "still spreading";
    EXPECT_GT(lava->Point(3, 3).a, 0) << "still drawn";
}

// A lava ended with its city and begun again on a smaller one keeps nothing of the first: its
// source, flow and burn area belonged to cells the new city does not have.
TEST_F(Lava, EndedAndBegunAgainOnASmallerCityItKeepsNothingOfTheFirst) {
    landtest::Terrain big(64, 64);
    ASSERT_TRUE(lava->Init(&big, &world, {}));
    lava->SetLavaProductionRate(1e-6f);
    lava->StartLavaFlow(800.0f, 800.0f, 64.0f, false); // vertex (50, 50), far outside a 16-cell city
    cJNAutoRefCount<cJNMessage2Standard> tick(new cJNMessage2Standard);
    tick->SetType(kVX9MessageAnimationTick);
    tick->SetData2(100000);
    lava->DoMessage(tick);
    ASSERT_FALSE(lava->ActiveRect().IsEmpty());
    lava->Shutdown();

    Ready(); // the 16-cell terrain
    lava->SetLavaProductionRate(1e-6f);
    world.log.clear();
    for (int i = 0; i < 3; ++i)
        lava->DoMessage(tick);
    EXPECT_TRUE(lava->SourceRect().IsEmpty());
    EXPECT_TRUE(lava->ActiveRect().IsEmpty());
    EXPECT_TRUE(lava->BurnCells().empty());
    EXPECT_TRUE(world.log.empty()) << world.log.front();
    EXPECT_EQ(Total(), 0.0f);
    lava->Update(&dc);
    EXPECT_TRUE(Calls("Draw").empty());
}

TEST(LavaTuning, TheFlowRateIsReadPerSecondAndBadValuesAreRefused) {
    tLNDLavaTuning t;
    cVXPropertyHolder missing;
    LNDReadLavaTuning(&missing, t);
    EXPECT_FLOAT_EQ(t.maxFlowRate, 8e-07f); // the built-in rate is per microsecond already
    cVXPropertyHolder holder;
    cVXPropertyHelp::SetPropertyValue(&holder, 0x69987e61, 0.5f);
    cVXPropertyHelp::SetPropertyValue(&holder, 0x69987e62, 0.0f);          // divided by: refused
    cVXPropertyHelp::SetPropertyValue(&holder, 0x69987e60, std::nanf("")); // refused
    cVXPropertyHelp::SetPropertyValue(&holder, 0x69987e6b, 0u);            // frame time 0: refused
    cVXPropertyHelp::SetPropertyValue(&holder, 0x69987e6c, 3.0f);
    LNDReadLavaTuning(&holder, t);
    EXPECT_FLOAT_EQ(t.maxFlowRate, 5e-07f);
    EXPECT_FLOAT_EQ(t.htDiffForMaxFlowRate, 12.0f);
    EXPECT_FLOAT_EQ(t.colorGradientMapFactor, 6.4f);
    EXPECT_EQ(t.animationFrameDuration, 80000u);
    EXPECT_FLOAT_EQ(t.minAmountForDeposit, 3.0f);
}

TEST_F(Lava, DrawingCoversOnlyTheLitRunsAndWallsTheEdge) {
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    Ready(still);
    lava->SetColorGradient({0x00FF4000});
    lava->SetLava(5, 3, 1.0f);
    lava->SetLava(12, 3, 1.0f);
    lava->SetLava(0, 10, 1.0f); // on the west edge
    lava->DoLavaFlow(1);
    EXPECT_EQ(lava->ActiveRect(), LNDRect(0, 3, 12, 10));
    driver.Forget();
    lava->Update(&dc);
    // A lava vertex lights the cells on both sides of it in the rows above and below; each run
    // reaches one cell further each way. Rows 2 and 3: cells 4..6 and 11..13; rows 9 and 10: 0..1.
    EXPECT_EQ(
        Calls("DrawElements"),
        (std::vector<std::string>{"DrawElements(0,18,3)", "DrawElements(0,18,3)", "DrawElements(0,18,3)",
                                  "DrawElements(0,18,3)", "DrawElements(0,12,3)", "DrawElements(0,12,3)"}));
    // The wall along the west edge: the two segments touching the lava vertex.
    EXPECT_EQ(Calls("DrawArrays(2,").size(), 2u);
}

// The lava binds its own textures: at each zoom the surface shows that zoom's animated texture at
// the frame the ticks have reached, and the walls at the city's edge their texture. Without them it
// is drawn untextured.
TEST_F(Lava, TheSurfaceShowsItsZoomsTextureAtTheCurrentFrameAndTheWallsTheirs) {
    for (uint32 zoom = 0; zoom < 5; ++zoom)
        factory.Add(kLNDLavaSurfaceTexture + zoom, 64, 64, 4, 1000 + 100 * zoom);
    factory.Add(kLNDLavaSideTexture, 64, 64, 1, 77);
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    Ready(still);
    lava->SetColorGradient({0x00FF4000});
    lava->SetLava(0, 10, 1.0f); // on the west edge: a wall is drawn
    lava->DoLavaFlow(1);
    auto drawnAt = [&](int32 zoom) {
        dc.zoom = zoom;
        driver.Forget();
        lava->Update(&dc);
        return Calls("SetTexture(");
    };
    using Calls_ = std::vector<std::string>;
    EXPECT_EQ(drawnAt(0), (Calls_{"SetTexture(1000,0)", "SetTexture(77,0)"}));
    EXPECT_EQ(drawnAt(3), (Calls_{"SetTexture(1300,0)", "SetTexture(77,0)"}));
    cJNAutoRefCount<cJNMessage2Standard> tick(new cJNMessage2Standard);
    tick->SetType(kVX9MessageAnimationTick);
    tick->SetData2(80001);
    EXPECT_TRUE(lava->DoMessage(tick));
    EXPECT_EQ(drawnAt(3), (Calls_{"SetTexture(1301,0)", "SetTexture(77,0)"})) << "the next frame";
    for (uint32 zoom = 0; zoom < 5; ++zoom)
        EXPECT_EQ(factory.Outstanding(kLNDLavaSurfaceTexture + zoom), 1) << "held once, zoom " << zoom;
    lava->Shutdown();
    lava->Release();
    lava = new cLNDVolcanoLava;
    lava->AddRef();
    for (uint32 zoom = 0; zoom < 5; ++zoom)
        EXPECT_EQ(factory.Outstanding(kLNDLavaSurfaceTexture + zoom), 0) << "let go, zoom " << zoom;
}

// On the city's own terrain: the ground that lava leaves behind is raised the way every raise of the
// terrain is, no higher than the highest altitude it allows and with the water taken from the sea.
class LavaOnTheCityTerrain : public terraintest::TerrainWorld {};

TEST_F(LavaOnTheCityTerrain, SolidifiedLavaRaisesTheGroundNoHigherThanTheTerrainAllows) {
    Start(16, 16);
    Flat(199.0f);
    Alt(3, 3) = 100.0f;
    auto* lava = new cLNDVolcanoLava;
    lava->AddRef();
    Surroundings world;
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    ASSERT_TRUE(lava->Init(terrain, &world, still));
    lava->SetLavaProductionRate(0.0f);
    lava->SetSolidificationRate(1e-7f); // a tenth of the lava a second
    lava->SetLava(7, 7, 40.0f);         // 4.0 solidifies: 3.2 more ground
    lava->SetLava(3, 3, 40.0f);
    lava->DoLavaFlow(1000000);
    EXPECT_EQ(Alt(7, 7), LNDTuning().maxTerrainHeight);
    EXPECT_EQ(DepthAt(7, 7), terrain->GetSeaLevel() - LNDTuning().maxTerrainHeight);
    EXPECT_FLOAT_EQ(Alt(3, 3), 103.2f) << "lower ground rises by all of it";
    lava->Shutdown();
    lava->Release();
}

// The lava holds the terrain's texture updates while it keeps changing the ground; once a tick
// changes nothing it lets them go, so that ground edited meanwhile (by the player too) is textured
// rather than left stale until the lava ends.
TEST_F(LavaOnTheCityTerrain, TextureUpdatesHeldForTheLavaAreLetGoWhenItStopsChangingTheGround) {
    Start(16, 16);
    Flat(50.0f);
    auto* lava = new cLNDVolcanoLava;
    lava->AddRef();
    Surroundings world;
    tLNDLavaTuning still;
    still.maxFlowRate = 0.0f;
    ASSERT_TRUE(lava->Init(terrain, &world, still));
    lava->SetLavaProductionRate(0.0f);
    lava->SetSolidificationRate(1e-7f);
    lava->SetLava(7, 7, 40.0f);
    lava->DoLavaFlow(1000000);
    EXPECT_TRUE(terrain->IsAccumulatingTextureUpdates()) << "held while the ground changes";
    lava->SetSolidificationRate(0.0f); // the lava stops setting
    lava->DoLavaFlow(1000000);
    EXPECT_FALSE(terrain->IsAccumulatingTextureUpdates());
    lava->Shutdown();
    lava->Release();
}

// The city shutting down ends a running lava through the message server: the lava holds the terrain
// without a reference, so a tick after the city went would reach a terrain that is gone. Once ended
// it hears nothing more.
TEST_F(LavaOnTheCityTerrain, TheCityShuttingDownEndsARunningLava) {
    Start(16, 16);
    auto* lava = new cLNDVolcanoLava;
    lava->AddRef();
    Surroundings world;
    ASSERT_TRUE(lava->Init(terrain, &world, {}));
    lava->StartLavaFlow(128.0f, 128.0f, 32.0f, false);
    cJNAutoRefCount<cJNMessage2Standard> closing(new cJNMessage2Standard);
    closing->SetType(kLNDMsgCityClosing);
    server->MessageSend(closing);
    EXPECT_FALSE(lava->IsInitialized());
    ASSERT_TRUE(lava->Init(terrain, &world, {}));
    lava->Shutdown();
    lava->Release(); // a message sent now must find no lava listening
    server->MessageSend(closing);
}

} // namespace
