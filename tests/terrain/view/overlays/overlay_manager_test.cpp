// The overlay manager: slot reuse, id rules, the static manager's redisplay requests and alpha
// threshold, the cell index that lists an overlay once per frame, and what a frame's decal pass
// hands the driver and the surface.
#include <gtest/gtest.h>

#include <algorithm>

#include "overlay_world.h"

namespace {

using landtest::OverlayWorld;
using M = cLNDOverlayManager;

struct Item {
    uint32 slot = kLNDSlotInUse;
    int value = 0;
};

TEST(SlotArray, FreedSlotsAreReusedOldestFirstAndFreeingTwiceChangesNothing) {
    cLNDSlotArray<Item> a;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.AddSlot({0, i}), uint32(i));
    a.RemoveSlot(2);
    a.RemoveSlot(0);
    a.RemoveSlot(2); // already free: the list stays 2, 0
    EXPECT_FALSE(a.IsInUse(2));
    EXPECT_EQ(a.AddSlot({0, 10}), 2u);
    EXPECT_EQ(a.AddSlot({0, 11}), 0u);
    EXPECT_EQ(a.AddSlot({0, 12}), 4u); // list empty again: appended
    EXPECT_EQ(a.FreeHead(), kLNDSlotInUse);
    EXPECT_EQ(a[2].value, 10);
    EXPECT_TRUE(a.IsInUse(2));
    EXPECT_FALSE(a.IsInUse(99));
    a.RemoveSlot(99); // past the end: ignored
    EXPECT_EQ(a.Size(), 5u);
    EXPECT_EQ(a.InUseCount(), 5u) << "2 and 0 were freed and taken again";
    a.RemoveSlot(4);
    a.RemoveSlot(4);
    EXPECT_EQ(a.InUseCount(), 4u);
    a.Clear();
    EXPECT_EQ(a.InUseCount(), 0u);
}

class Overlays : public OverlayWorld {};

TEST_F(Overlays, OverlaysTakeTheirTexturesReferencesAndReuseSlots) {
    M& m = Manager(false);
    const uint32 a = m.AddOverlay(100u, cJNRect(1, 1, 3, 3), cY3DMatrix4::Identity(), 0);
    const uint32 b = m.AddOverlay(100u, cJNRect(2, 2, 4, 4), cY3DMatrix4::Identity(), 0);
    EXPECT_EQ(factory.Outstanding(100), 2);
    EXPECT_EQ(m.AddOverlay(999u, cJNRect(0, 0, 1, 1), cY3DMatrix4::Identity(), 0), kLNDNoOverlay);
    EXPECT_TRUE(m.RemoveOverlay(a));
    EXPECT_FALSE(m.RemoveOverlay(a));
    EXPECT_EQ(m.AddOverlay(100u, cJNRect(0, 0, 1, 1), cY3DMatrix4::Identity(), 0), a);
    EXPECT_NE(b, a);
    m.Shutdown();
    EXPECT_EQ(factory.Outstanding(100), 0);
    EXPECT_EQ(factory.Outstanding(kLNDShadowMaskTexture), 1); // the mask stays till the manager goes
}

TEST_F(Overlays, TheManagerAnswersThePublicInterfaceId) {
    // Other subsystems ask for the manager by the id of its public interface.
    M& m = Manager(false);
    void* out = nullptr;
    ASSERT_TRUE(m.QueryInterface(0x895D6544, &out));
    EXPECT_EQ(out, static_cast<cILNDOverlayManager*>(&m));
    static_cast<cILNDOverlayManager*>(out)->Release();
}

// The occupants hold only the public interface: every kind of decal is made, placed and read back
// through it, with the centre as a 2-D vector (x, z).
TEST_F(Overlays, ThePublicInterfaceMakesAndPlacesEveryKindOfDecal) {
    M& m = Manager(false);
    cILNDOverlayManager& face = m;
    const auto centre = [&](uint32 id) {
        cDecalInfo info;
        EXPECT_TRUE(face.DecalInfo(id, &info));
        return std::make_pair(info.centre[0], info.centre[1]);
    };
    const uint32 byId = face.AddDecal(100u, cY3DVector2(100.0f, 120.0f), 32.0f, 0.25f);
    ASSERT_NE(byId, kLNDNoOverlay);
    cDecalInfo info;
    ASSERT_TRUE(face.DecalInfo(byId, &info));
    EXPECT_EQ(std::make_pair(info.size, info.rotation), std::make_pair(32.0f, 0.25f));
    EXPECT_EQ(centre(byId), std::make_pair(100.0f, 120.0f));
    face.MoveDecal(byId, cY3DVector2(50.0f, 60.0f));
    EXPECT_EQ(centre(byId), std::make_pair(50.0f, 60.0f));
    EXPECT_EQ(RectOf(m, byId), RectOf(m, m.AddDecal(100u, 50.0f, 60.0f, 32.0f, 0.25f)))
        << "the same cells as the decal made from two floats";

    const uint32 byKey = face.AddDecal(cKWPersistResourceKey(kLNDTextureResourceType, 0, 100),
                                       cY3DVector2(70.0f, 80.0f), 16.0f, 0.0f);
    ASSERT_NE(byKey, kLNDNoOverlay);
    EXPECT_EQ(centre(byKey), std::make_pair(70.0f, 80.0f));
    EXPECT_EQ(face.AddDecal(cKWPersistResourceKey(kLNDTextureResourceType, 0, 555), cY3DVector2(1, 1), 16, 0),
              kLNDNoOverlay)
        << "no such texture";

    const cY3DTextureBinding* binding = factory.textures[200];
    const int32 before = factory.Outstanding(200);
    const uint32 byBinding = face.AddDecal(binding, cY3DVector2(90.0f, 90.0f), 16.0f, 0.0f);
    ASSERT_NE(byBinding, kLNDNoOverlay);
    EXPECT_EQ(factory.Outstanding(200), before + 1) << "the manager keeps a reference";
    EXPECT_EQ(centre(byBinding), std::make_pair(90.0f, 90.0f));
    EXPECT_EQ(face.AddDecal(static_cast<const cY3DTextureBinding*>(nullptr), cY3DVector2(1, 1), 16, 0),
              kLNDNoOverlay);

    const uint32 ring = face.AddRingDecal(100u, cY3DVector2(128.0f, 128.0f), 160.0f, 0.0f);
    ASSERT_NE(ring, kLNDNoOverlay);
    EXPECT_EQ(centre(ring), std::make_pair(128.0f, 128.0f));
    face.SetOverlayDrawMode(ring, cILNDOverlayManager::kMultiply);
    EXPECT_EQ(face.OverlayDrawMode(ring), cILNDOverlayManager::kMultiply);
    face.SetOverlayColor(byId, cY3DVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(face.OverlayColor(byId).y, 1.0f);
    EXPECT_TRUE(face.OverlayIsEnabled(byId));
    face.SetOverlayFlags(byId, 1);
    EXPECT_EQ(face.OverlayFlags(byId), 1u);
    EXPECT_NE(face.AddHeightMap(100u), kLNDNoOverlay);

    const uint32 shadow = face.AddShadowDecal(100u, cY3DVector2(100.0f, 100.0f), 32.0f, 0.0f, true);
    ASSERT_NE(shadow, kLNDNoOverlay);
    EXPECT_EQ(centre(shadow), std::make_pair(100.0f, 100.0f));

    cJNString stats;
    face.GetStatsString(stats);
    EXPECT_STREQ(stats.Data(), "0 decals, 0 shadows");
}

TEST_F(Overlays, InvalidAndRemovedIdsAreIgnoredByEveryOperation) {
    M& m = Manager(false);
    const uint32 d = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    ASSERT_NE(d, kLNDNoOverlay);
    m.RemoveOverlay(d);
    terrain.redisplays.clear();
    for (uint32 id : {kLNDNoOverlay, d, 57u, 0x80000009u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m.SetOverlayEnabled(id, false));
        EXPECT_FALSE(m.SetOverlayAlpha(id, 0.0f));
        m.SetOverlayColor(id, cY3DVector3(1, 0, 0));
        m.SetOverlayFlags(id, 1);
        m.MoveDecal(id, 5, 5);
        EXPECT_FALSE(m.OverlayIsEnabled(id));
        EXPECT_EQ(m.OverlayAlpha(id), 0.0f);
        EXPECT_EQ(m.OverlayColor(id).x, 0.0f);
        EXPECT_EQ(m.OverlayFlags(id), 0u);
        cDecalInfo info;
        info.size = 77;
        EXPECT_FALSE(m.DecalInfo(id, &info));
        EXPECT_EQ(info.size, 77.0f);
        EXPECT_FALSE(m.RemoveOverlay(id));
    }
    EXPECT_TRUE(terrain.redisplays.empty());
}

TEST_F(Overlays, StaticAlphaChangesRedrawOnlyForVisibleSteps) {
    M& m = Manager(false);
    const uint32 id = m.AddOverlay(100u, cJNRect(1, 2, 3, 4), cY3DMatrix4::Identity(), 0);
    struct Step {
        float to;
        float stored;
        bool redisplayed;
    };
    const Step steps[] = {{0.5f, 0.5f, true},    {0.53f, 0.5f, false}, {0.56f, 0.56f, true},
                          {0.56f, 0.56f, false}, {0.99f, 0.99f, true}, {1.0f, 1.0f, true},
                          {0.97f, 1.0f, false},  {0.0f, 0.0f, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to);
        terrain.redisplays.clear();
        m.SetOverlayAlpha(id, s.to);
        EXPECT_FLOAT_EQ(m.OverlayAlpha(id), s.stored);
        const std::vector<std::string> expected =
            s.redisplayed ? std::vector<std::string>{"00(1,2,3,4)#0"} : std::vector<std::string>{};
        EXPECT_EQ(terrain.redisplays, expected);
    }
}

TEST_F(Overlays, ADynamicManagerNeverAsksForARedisplay) {
    M& m = Manager(true);
    const uint32 id = m.AddOverlay(100u, cJNRect(1, 2, 3, 4), cY3DMatrix4::Identity(), 0);
    const uint32 d = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    const uint32 r = m.AddRingDecal(100u, 128.0f, 128.0f, 160.0f, 0.0f);
    m.SetOverlayAlpha(id, 0.51f);
    EXPECT_FLOAT_EQ(m.OverlayAlpha(id), 0.51f);
    m.SetOverlayEnabled(id, false);
    m.SetOverlayColor(d, cY3DVector3(1, 0, 0));
    m.SetOverlayDrawMode(r, M::kAdditive);
    m.MoveDecal(d, 50, 50);
    m.RemoveOverlay(r);
    m.RemoveOverlay(id);
    EXPECT_TRUE(terrain.redisplays.empty());
}

// Drawn every frame, a dynamic manager tells the renderer its picture stays only while it has nothing
// to draw; with overlays it cannot tell, and every frame is drawn.
TEST_F(Overlays, ADynamicManagerWithoutOverlaysSaysItsPictureStays) {
    M& m = Manager(true);
    uint32 stamp = 1;
    ASSERT_TRUE(m.GetPictureStamp(stamp));
    EXPECT_EQ(stamp, 0u);
    const uint32 id = m.AddOverlay(100u, cJNRect(1, 2, 3, 4), cY3DMatrix4::Identity(), 0);
    const uint32 d = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    const uint32 r = m.AddRingDecal(100u, 128.0f, 128.0f, 160.0f, 0.0f);
    EXPECT_FALSE(m.GetPictureStamp(stamp));
    m.RemoveOverlay(id);
    m.RemoveOverlay(d);
    EXPECT_FALSE(m.GetPictureStamp(stamp)) << "the ring is still drawn";
    m.RemoveOverlay(r);
    EXPECT_TRUE(m.GetPictureStamp(stamp));
    EXPECT_EQ(stamp, 0u);
}

TEST_F(Overlays, StaticChangesRedisplayTheOldAndTheNewArea) {
    M& m = Manager(false);
    const uint32 d = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    EXPECT_EQ(terrain.redisplays, (std::vector<std::string>{"00(5,5,8,8)#0"}));
    terrain.redisplays.clear();
    m.MoveDecal(d, 100.00005f, 100.0f); // below the move threshold
    EXPECT_TRUE(terrain.redisplays.empty());
    m.MoveDecal(d, 132.0f, 100.0f);
    EXPECT_EQ(terrain.redisplays, (std::vector<std::string>{"00(5,5,8,8)#0", "00(7,5,10,8)#0"}));
    M& water = Manager(false, true);
    terrain.redisplays.clear();
    water.AddOverlay(100u, cJNRect(1, 1, 2, 2), cY3DMatrix4::Identity(), 0);
    EXPECT_EQ(terrain.redisplays, (std::vector<std::string>{"01(1,1,2,2)#0"}));
}

TEST_F(Overlays, FlagsDrawModesAndTheSelfLitBit) {
    M& m = Manager(false);
    const uint32 id = m.AddOverlay(100u, cJNRect(1, 1, 2, 2), cY3DMatrix4::Identity(), 0);
    m.SetOverlayFlags(id, 0);
    EXPECT_EQ(m.OverlayFlags(id), 0u);
    m.SetOverlayFlags(id, 1);
    EXPECT_EQ(m.OverlayFlags(id), 1u);
    m.SetOverlayFlags(id, 0); // nothing clears it
    EXPECT_EQ(m.OverlayFlags(id), 1u);
    m.SetOverlayDrawMode(id, M::kMultiply);
    m.SetOverlayDrawMode(id, static_cast<M::tDrawMode>(9)); // no such draw state: refused
    EXPECT_EQ(m.OverlayDrawMode(id), M::kMultiply);
    m.SetOverlayEnabled(id, false);
    EXPECT_FALSE(m.OverlayIsEnabled(id));
}

TEST_F(Overlays, AnOverlayInManyVisibleCellsIsListedOnceAFrameEvenAfterTheStampWraps) {
    M& m = Manager(false);
    const uint32 big = m.AddOverlay(100u, cJNRect(0, 0, 10, 10), cY3DMatrix4::Identity(), 0);
    const uint32 small = m.AddOverlay(100u, cJNRect(12, 1, 13, 2), cY3DMatrix4::Identity(), 0);
    const uint32 hidden = m.AddOverlay(100u, cJNRect(3, 14, 5, 16), cY3DMatrix4::Identity(), 0);
    SeeAll();
    surface.bound = 13; // rows 0 .. 11
    std::vector<uint32> list;
    m.FindOverlaysToDraw(list);
    EXPECT_EQ(list, (std::vector<uint32>{big, small}));
    (void)hidden;
    for (int frame = 0; frame < 70000; ++frame)
        m.FindOverlaysToDraw(list);
    EXPECT_EQ(list, (std::vector<uint32>{big, small}));
    m.RemoveOverlay(big);
    m.FindOverlaysToDraw(list);
    EXPECT_EQ(list, (std::vector<uint32>{small}));
}

TEST_F(Overlays, TheDecalPassDrawsEachListedDecalUnderItsRectangle) {
    M& m = Manager(false);
    SeeAll();
    const uint32 a = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    m.AddDecal(200u, 40.0f, 40.0f, 16.0f, 0.0f);
    const uint32 c = m.AddDecal(100u, 200.0f, 60.0f, 32.0f, 0.0f);
    m.SetOverlayFlags(c, 1);
    m.SetOverlayAlpha(a, 0.25f);
    m.AddOverlay(100u, cJNRect(0, 0, 3, 3), cY3DMatrix4::Identity(), 0); // neither decal nor shadow
    dc.SetDepthOffset(6);
    driver.Forget();
    EXPECT_TRUE(m.Update(&dc));
    EXPECT_EQ(surface.draws, (std::vector<std::string>{"land(2,1,4,5)", "land(11,2,15,6)", "land(5,5,9,9)"}));
    // The rough shadow pass binds its mask though no shadow is listed.
    EXPECT_EQ(Calls("SetTexture("),
              (std::vector<std::string>{"SetTexture(200,0)", "SetTexture(100,0)", "SetTexture(100,0)",
                                        "SetTexture(2857970551,0)"}));
    EXPECT_EQ(Calls("EnableVertexColors"),
              (std::vector<std::string>{"EnableVertexColors(1,0)", "EnableVertexColors(0,0)",
                                        "EnableVertexColors(1,0)", "EnableVertexColors(1,1)"}));
    EXPECT_EQ(dc.GetDepthOffset(), 6);
    std::string stats;
    m.GetStatsString(stats);
    EXPECT_EQ(stats, "3 decals, 0 shadows");

    // Switched off, the pass leaves the counter as it was.
    properties->SetBoolValue(kRPRenderDecals, false);
    surface.draws.clear();
    m.Update(&dc);
    EXPECT_TRUE(surface.draws.empty());
    EXPECT_EQ(m.DecalsDrawn(), 3);
}

TEST_F(Overlays, InASnapshotDynamicManagersAndRingsAndHeightMapsStayOut) {
    M& still = Manager(false);
    M& moving = Manager(true);
    SeeAll();
    still.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    still.AddRingDecal(100u, 128.0f, 128.0f, 160.0f, 0.0f);
    still.AddHeightMap(100u);
    moving.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    properties->SetBoolValue(kRPRenderSnapshot, true);
    still.Update(&dc);
    moving.Update(&dc);
    EXPECT_EQ(surface.draws, (std::vector<std::string>{"land(5,5,9,9)"}));
    properties->SetBoolValue(kRPRenderSnapshot, false);
    surface.draws.clear();
    moving.Update(&dc);
    EXPECT_EQ(surface.draws, (std::vector<std::string>{"land+view(5,5,9,9)"}));
}

TEST_F(Overlays, WithoutASurfaceNothingIsDrawnAndNothingCounted) {
    auto* m = new M;
    m->AddRef();
    m->Init(&terrain, nullptr, true, false);
    m->AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    driver.Forget();
    EXPECT_TRUE(m->Update(&dc));
    EXPECT_EQ(m->DecalsDrawn(), 0);
    EXPECT_TRUE(Calls("SetTexture").empty());
    m->Shutdown();
    m->Release();
}

} // namespace

// A decal in the far corner cell is listed when the whole city is seen; moved off the map it is
// neither listed nor redisplayed there, moved back it is listed again, and once removed it is gone.
TEST_F(Overlays, ADecalAtTheFarCornerMovedAwayAndBackAndRemoved) {
    M& m = Manager(false);
    SeeAll();
    std::vector<uint32> list;
    const uint32 corner = m.AddDecal(100u, 248.0f, 248.0f, 16.0f, 0.0f);
    const uint32 origin = m.AddDecal(100u, 0.0f, 0.0f, 16.0f, 0.0f);
    const uint32 overhang = m.AddDecal(100u, 256.0f, 256.0f, 32.0f, 0.0f);
    EXPECT_EQ(RectOf(m, corner), cJNRect(15, 15, 16, 16));
    EXPECT_EQ(RectOf(m, origin), cJNRect(0, 0, 1, 1));
    EXPECT_EQ(RectOf(m, overhang), cJNRect(15, 15, 16, 16)) << "clipped to the last cell";
    const uint32 cornerOverlay = m.DecalOverlayIndex(corner);
    m.FindOverlaysToDraw(list);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_NE(std::find(list.begin(), list.end(), cornerOverlay), list.end());

    terrain.redisplays.clear();
    m.MoveDecal(corner, 400.0f, 400.0f);
    EXPECT_EQ(RectOf(m, corner), cJNRect(0, 0, 0, 0));
    EXPECT_EQ(terrain.redisplays, (std::vector<std::string>{"00(15,15,16,16)#0"})) << "only the old area";
    m.FindOverlaysToDraw(list);
    EXPECT_EQ(std::find(list.begin(), list.end(), cornerOverlay), list.end());
    m.MoveDecal(corner, 248.0f, 248.0f);
    m.FindOverlaysToDraw(list);
    EXPECT_NE(std::find(list.begin(), list.end(), cornerOverlay), list.end());

    m.RemoveOverlay(corner);
    m.RemoveOverlay(overhang);
    m.FindOverlaysToDraw(list);
    EXPECT_EQ(list, (std::vector<uint32>{m.DecalOverlayIndex(origin)}));
}
