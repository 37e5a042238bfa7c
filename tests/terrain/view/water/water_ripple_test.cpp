// Shore ripples: which shores get ribbons, how a ribbon follows, ends and splits, its fades, the
// edits and sea-level changes that rebuild it, its tuning lists, and what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <cmath>

#include "framework/messages/jn_message2_standard.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "terrain/view/land_world.h"
#include "terrain/view/water/lnd_water_ripple.h"
#include "terrain/view/water/ripple_test_tuning.h"

namespace {

tLNDRippleTuning Tuning() { return landtest::RippleTestTuning(); }

class Ripples : public landtest::LandWorld {
protected:
    Ripples() : LandWorld(32) { factory.Add(kLNDRippleTexture, 64, 64, 4); }
    ~Ripples() override {
        ripple->Shutdown();
        ripple->Release();
    }
    // Starts the ripples on the chains given as lists of (x, z) vertices.
    cLNDWaterRipple& Start(std::vector<std::vector<std::pair<int32, int32>>> shores,
                           tLNDRippleTuning t = Tuning()) {
        chains.clear();
        for (const auto& s : shores) {
            std::vector<int32> c;
            for (auto [x, z] : s)
                c.push_back(x + z * 33);
            chains.push_back(c);
        }
        ripple->SetSeed(3);
        EXPECT_TRUE(ripple->Init(
            &terrain, t, [this](std::vector<std::vector<int32>>& out) { out = chains; }, 0));
        ripple->Update(&dc); // the first frame finds the shores and lays the ribbons
        return *ripple;
    }
    static std::vector<std::pair<int32, int32>> Row(int32 z, int32 x0, int32 x1) {
        std::vector<std::pair<int32, int32>> v;
        for (int32 x = x0; x <= x1; ++x)
            v.emplace_back(x, z);
        return v;
    }
    cLNDWaterRipple* ripple = Make();
    std::vector<std::vector<int32>> chains;

private:
    static cLNDWaterRipple* Make() {
        auto* r = new cLNDWaterRipple;
        r->AddRef();
        return r;
    }
};

TEST_F(Ripples, AShoreNeedsMoreVerticesThanTheMinimum) {
    Start({Row(5, 1, 10), Row(12, 1, 11)}); // ten vertices, then eleven
    ASSERT_EQ(ripple->Shores().size(), 1u);
    EXPECT_EQ(ripple->Shores()[0].points.size(), 11u);
    EXPECT_EQ(ripple->Shores()[0].points[0], (std::pair<float, float>(16.0f, 192.0f)));
}

TEST_F(Ripples, AStraightShoreGetsOneRibbonAcrossTheWaterline) {
    terrain.sea = 3.0f;
    Start({Row(5, 1, 20)});
    ASSERT_EQ(ripple->Shores()[0].ripples.size(), 1u);
    const auto& v = ripple->Shores()[0].ripples[0].vertices;
    ASSERT_GE(v.size(), 8u);
    EXPECT_EQ(v.size() % 2, 0u);
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_NEAR(v[i].z, 72.0f, 1e-3) << i;     // the water side, 8 towards -z
        EXPECT_NEAR(v[i + 1].z, 88.0f, 1e-3) << i; // the land side
        EXPECT_EQ(v[i].y, 3.0f);
        EXPECT_EQ(v[i + 1].y, 5.0f);
        EXPECT_EQ(v[i].v, 1.0f);
        EXPECT_EQ(v[i + 1].v, 0.0f);
        if (i >= 2)
            EXPECT_NEAR(v[i].x - v[i - 2].x, 16.0f, 0.5f) << i;
    }
    // Ends fade in (water from 10, land from 20, by 18 and 36 a pair); the middle keeps the full alphas.
    EXPECT_EQ(v[0].a, 10);
    EXPECT_EQ(v[1].a, 20);
    EXPECT_EQ(v[2].a, 28);
    EXPECT_EQ(v[3].a, 56);
    EXPECT_EQ(v[v.size() - 2].a, 10);
    EXPECT_EQ(v[v.size() - 1].a, 20);
    EXPECT_EQ(v[v.size() / 2 & ~size_t(1)].a, 100);
    const auto& r = ripple->Shores()[0].ripples[0];
    EXPECT_EQ(r.subRects.size(), (v.size() + 19) / 20);
    EXPECT_EQ(r.bound.z0, 4);
    EXPECT_EQ(r.bound.z1, 6);
}

TEST_F(Ripples, ARibbonEndsAtTheCityInsetAndSplitsAtASharpTurn) {
    // Down the column x = 5 to the city edge, then along the edge where half the ribbon would lie
    // outside the city.
    std::vector<std::pair<int32, int32>> corner;
    for (int32 z = 20; z >= 0; --z)
        corner.emplace_back(5, z);
    for (int32 x = 6; x <= 20; ++x)
        corner.emplace_back(x, 0);
    Start({corner});
    for (const auto& r : ripple->Shores()[0].ripples)
        for (const auto& p : r.vertices) {
            EXPECT_GE(p.z, 0.2f);
            EXPECT_LE(p.x, 6 * 16.0f + 16.0f);
        }
    ASSERT_FALSE(ripple->Shores()[0].ripples.empty());

    // A right-angled corner in open water: the ribbon is cut where it turns.
    std::vector<std::pair<int32, int32>> bend = Row(10, 2, 15);
    for (int32 z = 11; z <= 24; ++z)
        bend.emplace_back(15, z);
    cLNDWaterRipple* second = new cLNDWaterRipple;
    second->AddRef();
    std::vector<std::vector<int32>> bendChain(1);
    for (auto [x, z] : bend)
        bendChain[0].push_back(x + z * 33);
    second->Init(
        &terrain, Tuning(), [&](std::vector<std::vector<int32>>& out) { out = bendChain; }, 0);
    second->Update(&dc);
    EXPECT_GE(second->Shores()[0].ripples.size(), 2u);
    second->Shutdown();
    second->Release();
}

TEST_F(Ripples, LargeEditsDropTheRibbonsTheyTouchAndSmallOnesGatherBeforeARebuild) {
    Start({Row(5, 1, 20)});
    ASSERT_EQ(ripple->Shores()[0].ripples.size(), 1u);
    ripple->TerrainEdited(LNDRect(3, 0, 3, 40));    // no area
    ripple->TerrainEdited(LNDRect(20, 20, 40, 60)); // 800 cells: below the threshold
    EXPECT_FALSE(ripple->IsReEvalPending());
    ripple->TerrainEdited(LNDRect(25, 25, 26, 76)); // the gathered area passes 850, away from the ribbon
    EXPECT_FALSE(ripple->IsReEvalPending());
    EXPECT_EQ(ripple->PendingEditRect(), LNDRect(25, 25, 26, 76));
    ripple->TerrainEdited(LNDRect(0, 20, 30, 60)); // 1200 away from the ribbon: the pending area passes 400
    EXPECT_TRUE(ripple->IsReEvalPending());
    EXPECT_TRUE(ripple->PendingEditRect().IsEmpty()); // and starts again
    EXPECT_EQ(ripple->Shores()[0].ripples.size(), 1u);

    ripple->TerrainEdited(LNDRect(0, 0, 30, 30)); // 900 over the ribbon: dropped at once
    EXPECT_TRUE(ripple->Shores()[0].ripples.empty());
}

TEST_F(Ripples, ARebuildWaitsTwoSecondsAndASeaLevelChangeRebuildsAtOnce) {
    Start({Row(5, 1, 20)});
    ripple->MarkReEvalNeeded();
    chains.push_back({});
    for (int32 x = 1; x <= 20; ++x)
        chains.back().push_back(x + 15 * 33);
    ripple->Tick(1000000);
    EXPECT_EQ(ripple->Shores().size(), 1u);
    ripple->Tick(1000001);
    EXPECT_FALSE(ripple->IsReEvalPending());
    EXPECT_EQ(ripple->Shores().size(), 2u);
    chains.pop_back();
    terrain.sea = 7.0f;
    ripple->SeaLevelChanged();
    ASSERT_EQ(ripple->Shores().size(), 1u);
    EXPECT_EQ(ripple->Shores()[0].ripples[0].vertices[0].y, 7.0f);
}

// A sea level set before the first frame (a city being set up) finds the shores once; the first
// frame then lays them again in place of the ones found, not beside them, or every ribbon would be
// drawn twice over itself.
TEST_F(Ripples, ASeaLevelChangeBeforeTheFirstFrameLeavesEachShoreOnce) {
    chains = {{}};
    for (int32 x = 1; x <= 20; ++x)
        chains[0].push_back(x + 5 * 33);
    ASSERT_TRUE(ripple->Init(
        &terrain, Tuning(), [this](std::vector<std::vector<int32>>& out) { out = chains; }, 0));
    cJNAutoRefCount<cJNMessage2Standard> sea(new cJNMessage2Standard);
    sea->SetType(kLNDMsgSeaLevelChanged);
    ripple->DoMessage(sea);
    driver.Forget();
    ripple->Update(&dc);
    EXPECT_EQ(ripple->Shores().size(), 1u);
    EXPECT_EQ(Calls("DrawArrays(1,").size(), 1u);
}

TEST_F(Ripples, WithoutFivePerZoomValuesThereAreNoRibbons) {
    tLNDRippleTuning t = Tuning();
    t.waterAlpha.assign(3, 100);
    Start({Row(5, 1, 20)}, t);
    ASSERT_EQ(ripple->Shores().size(), 1u);
    EXPECT_TRUE(ripple->Shores()[0].ripples.empty());
    driver.Forget();
    ripple->Update(&dc);
    EXPECT_TRUE(Calls("DrawArrays").empty());
}

TEST_F(Ripples, EachRibbonIsOneStripWithTheRippleTexture) {
    Start({Row(5, 1, 20), Row(20, 3, 25)});
    driver.Forget();
    ripple->Update(&dc);
    const auto strips = Calls("DrawArrays(1,");
    EXPECT_EQ(strips.size(), 2u);
    // Each ribbon shows its own frame of the four-frame ripple texture (driver textures id + frame),
    // bound only when it changes from one ribbon to the next.
    const auto bound = Calls("SetTexture(");
    ASSERT_FALSE(bound.empty());
    EXPECT_LE(bound.size(), strips.size());
    std::set<std::string> frames;
    for (uint32 f = 0; f < 4; ++f)
        frames.insert("SetTexture(" + std::to_string(3919858312u + f) + ",0)");
    for (const std::string& call : bound)
        EXPECT_EQ(frames.count(call), 1u) << call;
    for (size_t i = 1; i < bound.size(); ++i)
        EXPECT_NE(bound[i], bound[i - 1]) << "bound again without a change";
    // Seeded, the ribbons start past their first frame: the first frame alone would be the old fault.
    EXPECT_TRUE(std::any_of(bound.begin(), bound.end(),
                            [](const std::string& c) { return c != "SetTexture(3919858312,0)"; }));
    properties->SetBoolValue(kRPRenderWaterEffects, false);
    driver.Forget();
    ripple->Update(&dc);
    EXPECT_TRUE(Calls("DrawArrays").empty());
}

// Without its texture the ribbons are laid but nothing is drawn, and the console says why, once.
TEST_F(Ripples, AMissingTextureDrawsNothingAndIsNamedOnTheConsoleOnce) {
    factory.textures.at(kLNDRippleTexture)->Release();
    factory.textures.erase(kLNDRippleTexture);
    testing::internal::CaptureStderr();
    Start({Row(5, 1, 20), Row(20, 3, 25)});
    driver.Forget();
    ripple->Update(&dc);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Calls("DrawArrays").empty());
    const std::string line = "the ripple texture 0x7AB50E44,0x891B0E1A,0xE9A44A88 cannot be bound";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once, not for every ribbon: " << log;
}

// The renderer draws no frame whose picture cannot differ: the ripples' stamp moves on exactly when
// a ribbon shows its next frame of the texture or the ribbons are laid again.
TEST_F(Ripples, ThePictureStampMovesOnWithEachNewFrameOfARibbonAndEachRebuild) {
    uint32 stamp = 0;
    EXPECT_TRUE(ripple->GetPictureStamp(stamp)) << "not started: nothing is drawn";
    chains = {{}};
    for (int32 x = 1; x <= 20; ++x)
        chains[0].push_back(x + 5 * 33);
    ripple->SetSeed(3);
    ASSERT_TRUE(ripple->Init(
        &terrain, Tuning(), [this](std::vector<std::vector<int32>>& out) { out = chains; }, 0));
    EXPECT_FALSE(ripple->GetPictureStamp(stamp)) << "before the first frame has found the shores";
    ripple->Update(&dc);
    ASSERT_EQ(ripple->Shores()[0].ripples.size(), 1u);
    ASSERT_TRUE(ripple->GetPictureStamp(stamp));
    auto frameOf = [this] { return ripple->Shores()[0].ripples[0].frame; };
    // Ticks shorter than a frame's time (0.7 to 1.3 s of the tuning) change nothing.
    const uint32 frame = frameOf();
    ripple->Tick(100000);
    uint32 now = 0;
    ASSERT_TRUE(ripple->GetPictureStamp(now));
    EXPECT_EQ(now, stamp);
    EXPECT_EQ(frameOf(), frame);
    // A tick past the frame's time shows the next frame.
    ripple->Tick(2000000);
    EXPECT_NE(frameOf(), frame);
    ASSERT_TRUE(ripple->GetPictureStamp(now));
    EXPECT_NE(now, stamp);
    stamp = now;
    terrain.sea = 5.0f;
    ripple->SeaLevelChanged();
    ASSERT_TRUE(ripple->GetPictureStamp(now));
    EXPECT_NE(now, stamp);
}

TEST(RippleTuning, ListsAreConvertedAndAWidthOfNothingIsRefused) {
    cVXPropertyHolder holder;
    cVXPropertyHelp::SetPropertyValue(&holder, 0x491c9c02, std::vector<float>{32, 32, 16, 8, 4});
    cVXPropertyHelp::SetPropertyValue(&holder, 0x491c9c0b, std::vector<float>{90, 90, 90, 90, 90});
    cVXPropertyHelp::SetPropertyValue(&holder, 0x491c9c01, 1u);
    tLNDRippleTuning t;
    LNDReadRippleTuning(&holder, t);
    EXPECT_EQ(t.quadWidthSquared[0], 1024.0f);
    EXPECT_EQ(t.splineInterval[4], 4.0f / 64.0f);
    EXPECT_NEAR(t.concavity[2], 1.5707963f, 1e-6);
    EXPECT_EQ(t.minShoreSize, 2u);
    // A width of nothing, or of next to nothing (the walk would lay quads almost without end), or
    // beyond any city refuses the list.
    for (float bad : {0.0f, 1e-30f, 0.5f, -8.0f, 1e9f}) {
        LNDReadRippleTuning(&holder, t);
        ASSERT_FALSE(t.splineInterval.empty());
        cVXPropertyHelp::SetPropertyValue(&holder, 0x491c9c02, std::vector<float>{32, bad, 16, 8, 4});
        LNDReadRippleTuning(&holder, t);
        EXPECT_TRUE(t.splineInterval.empty()) << bad;
        EXPECT_TRUE(t.quadWidthSquared.empty()) << bad;
        EXPECT_FALSE(t.HasZoomLists()) << bad;
        cVXPropertyHelp::SetPropertyValue(&holder, 0x491c9c02, std::vector<float>{32, 32, 16, 8, 4});
    }
}

} // namespace
