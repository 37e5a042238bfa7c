// Decals, ring decals, height maps and shadows on the overlay manager: the texture matrix and the
// cell rectangle each placement gives, the ring's eight rectangles, and which shadow pass draws what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_transform.h"
#include "overlay_world.h"
#include "render/properties/vx9_render_property_setter.h"

namespace {

using landtest::OverlayWorld;
using landtest::TexCoord;
using M = cLNDOverlayManager;

class Decals : public OverlayWorld {};

TEST_F(Decals, PlacementGivesTheCellRectangle) {
    struct Case {
        const char* what;
        uint32 texture;
        M::tDecalParams params;
        cJNRect rect;
        bool tiled;
    };
    auto P = [](float x, float z, float size, float rotation, float u = 1, float v = 1) {
        M::tDecalParams p;
        p.centreX = x;
        p.centreZ = z;
        p.size = size;
        p.rotation = rotation;
        p.uScale = u;
        p.vScale = v;
        return p;
    };
    const Case cases[] = {
        {"square, unturned", 100, P(100, 100, 32, 0), {5, 5, 8, 8}, false},
        {"an eighth turn widens it", 100, P(100, 100, 32, 0.125f), {4, 4, 8, 8}, false},
        {"tiled and turned keeps it", 100, P(100, 100, 32, 0.125f, 2, 1), {5, 5, 8, 8}, true},
        {"twice as long as wide", 200, P(100, 100, 32, 0), {5, 4, 8, 9}, false},
        {"half outside is clipped", 100, P(0, 100, 32, 0), {0, 5, 1, 8}, false},
        {"wholly outside is empty", 100, P(-100, -100, 32, 0), {0, 0, 0, 0}, false},
        {"past the far edge", 100, P(300, 300, 32, 0), {0, 0, 0, 0}, false},
    };
    for (bool dynamic : {false, true}) {
        M& m = Manager(dynamic);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const uint32 id = m.AddDecal(c.texture, 0.0f, 0.0f, 10.0f, 0.0f);
            ASSERT_TRUE(m.UpdateDecalParams(id, c.params));
            EXPECT_EQ(RectOf(m, id), c.rect);
            EXPECT_EQ((m.Overlay(m.DecalOverlayIndex(id))->flags & M::kFlagTiled) != 0, c.tiled);
        }
    }
}

TEST_F(Decals, TheTextureRunsAcrossTheDecalAndScalesAndOffsetsMoveIt) {
    M& m = Manager(false);
    const uint32 id = m.AddDecal(100u, 100.0f, 100.0f, 32.0f, 0.0f);
    EXPECT_EQ(RectOf(m, id), cJNRect(5, 5, 8, 8));
    auto uv = [&](float x, float z) {
        const cY3DVector4 t = TexCoord(m.Overlay(m.DecalOverlayIndex(id))->textureMatrix, x, 37.0f, z);
        return std::pair<float, float>(t.x, t.y);
    };
    EXPECT_FLOAT_EQ(uv(84, 84).first, 0.0f);
    EXPECT_FLOAT_EQ(uv(116, 84).first, 1.0f);
    EXPECT_FLOAT_EQ(uv(84, 84).second, 0.0f);
    EXPECT_FLOAT_EQ(uv(84, 116).second, 1.0f);

    M::tDecalParams p;
    ASSERT_TRUE(m.DecalParams(id, &p));
    p.uScale = 2;
    p.textureOffset = 0.25f;
    p.ninth = 9;
    ASSERT_TRUE(m.UpdateDecalParams(id, p));
    EXPECT_FLOAT_EQ(uv(84, 84).first, 0.25f);
    EXPECT_FLOAT_EQ(uv(116, 84).first, 2.25f);
    EXPECT_FLOAT_EQ(uv(84, 84).second, 0.25f);
    EXPECT_TRUE(m.Overlay(m.DecalOverlayIndex(id))->flags & M::kFlagTiled);
    M::tDecalParams back;
    ASSERT_TRUE(m.DecalParams(id, &back));
    EXPECT_EQ(back.ninth, 9.0f);
    p.uScale = 1;
    ASSERT_TRUE(m.UpdateDecalParams(id, p));
    EXPECT_FALSE(m.Overlay(m.DecalOverlayIndex(id))->flags & M::kFlagTiled);

    // A quarter turn: the decal's own x axis now runs along world z, towards the near edge.
    cDecalInfo info;
    ASSERT_TRUE(m.DecalInfo(id, &info));
    info.rotation = 0.25f;
    ASSERT_TRUE(m.UpdateDecalInfo(id, info));
    EXPECT_NEAR(uv(100, 116).first, 0.25f, 1e-4);
    EXPECT_NEAR(uv(100, 84).first, 1.25f, 1e-4);
}

TEST_F(Decals, SizesAndTexturesThatCannotPlaceADecalAreRefused) {
    M& m = Manager(false);
    EXPECT_EQ(m.AddDecal(100u, 100.0f, 100.0f, 0.0f, 0.0f), kLNDNoOverlay);
    EXPECT_EQ(m.AddDecal(100u, 100.0f, 100.0f, -3.0f, 0.0f), kLNDNoOverlay);
    EXPECT_EQ(m.AddDecal(100u, 100.0f, 100.0f, std::nanf(""), 0.0f), kLNDNoOverlay);
    EXPECT_EQ(m.AddDecal(555u, 100.0f, 100.0f, 32.0f, 0.0f), kLNDNoOverlay);
    EXPECT_EQ(m.AddDecal(static_cast<cY3DTextureBinding*>(nullptr), 1.0f, 1.0f, 32.0f, 0.0f), kLNDNoOverlay);
    const float centre[2] = {100, 100};
    EXPECT_EQ(m.AddDecal(cKWPersistResourceKey(kLNDTextureResourceType, 0, 555), centre, 32.0f, 0.0f),
              kLNDNoOverlay);
    const uint32 id = m.AddDecal(cKWPersistResourceKey(kLNDTextureResourceType, 0, 100), centre, 32.0f, 0.0f);
    ASSERT_NE(id, kLNDNoOverlay);
    M::tDecalParams p;
    m.DecalParams(id, &p);
    p.size = 0;
    EXPECT_FALSE(m.UpdateDecalParams(id, p));
    p.size = 32;
    p.lengthScale = 0;
    EXPECT_FALSE(m.UpdateDecalParams(id, p));
    EXPECT_EQ(RectOf(m, id), cJNRect(5, 5, 8, 8));

    // A place or a turn that is not a number, or a place beyond any cell number, lies on no cell.
    const float nan = std::nanf("");
    const struct {
        float x, z, size, rotation;
    } nowhere[] = {{nan, 100, 32, 0},
                   {100, 100, 32, nan},
                   {1e20f, 100, 32, 0},
                   {100, -1e20f, 32, 0.3f},
                   {100, 100, 1e30f, 0.1f}};
    for (const auto& k : nowhere) {
        const uint32 decal = m.AddDecal(100u, k.x, k.z, k.size, k.rotation);
        if (decal != kLNDNoOverlay && k.size < 1e6f)
            EXPECT_EQ(RectOf(m, decal), cJNRect(0, 0, 0, 0)) << k.x << " " << k.z << " " << k.rotation;
        const uint32 ring = m.AddRingDecal(100u, k.x, k.z, k.size, k.rotation);
        m.RemoveOverlay(ring);
        m.RemoveOverlay(decal);
    }
    m.MoveDecal(id, nan, 1e20f);
    EXPECT_EQ(RectOf(m, id), cJNRect(0, 0, 0, 0));
}

TEST_F(Decals, ARingLeavesItsMiddleOutAndGoesAsOne) {
    M& m = Manager(false);
    const uint32 id = m.AddRingDecal(100u, 128.0f, 128.0f, 160.0f, 0.0f);
    const M::cRingDecal* ring = m.RingDecal(id);
    ASSERT_NE(ring, nullptr);
    const cJNRect expected[8] = {{5, 3, 11, 4}, {5, 12, 11, 13}, {3, 5, 5, 11},  {11, 5, 13, 11},
                                 {4, 4, 6, 5},  {4, 11, 6, 12},  {10, 4, 12, 5}, {10, 11, 12, 12}};
    std::vector<uint32> overlays(std::begin(ring->overlays), std::end(ring->overlays));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.Overlay(overlays[size_t(i)])->rect, expected[i]) << i;
    // No rectangle reaches the cells well inside the inner circle.
    for (auto [x, z] : {std::pair{8, 8}, {6, 6}, {9, 7}, {7, 10}})
        for (uint32 o : overlays) {
            const cJNRect& r = m.Overlay(o)->rect;
            EXPECT_FALSE(x >= r.left && x < r.right && z >= r.top && z < r.bottom) << x << "," << z;
        }
    EXPECT_TRUE(m.OverlayIsEnabled(id));
    m.SetOverlayEnabled(id, false);
    for (uint32 o : overlays)
        EXPECT_FALSE(m.Overlay(o)->flags & M::kFlagEnabled);
    EXPECT_EQ(factory.Outstanding(100), 8);
    EXPECT_TRUE(m.RemoveOverlay(id));
    for (uint32 o : overlays)
        EXPECT_EQ(m.Overlay(o), nullptr);
    EXPECT_EQ(m.RingDecal(id), nullptr);
}

TEST_F(Decals, AHeightMapFollowsTheAltitude) {
    M& m = Manager(false);
    const uint32 id = m.AddHeightMap(100u);
    ASSERT_NE(id, kLNDNoOverlay);
    const M::cOverlay* o = m.Overlay(id);
    EXPECT_EQ(o->rect, cJNRect(0, 0, 16, 16));
    EXPECT_EQ(o->flags, 0x13u);
    EXPECT_FLOAT_EQ(TexCoord(o->textureMatrix, 5, 40, 7).y, 40 * 2.0f / 16);
    m.SetHeightMapParams(id, 10.0f, 100.0f);
    EXPECT_TRUE(o->flags & M::kFlagHeightMap);
    EXPECT_FLOAT_EQ(TexCoord(o->textureMatrix, 3, 100, 4).y, 1.0f); // the base
    EXPECT_FLOAT_EQ(TexCoord(o->textureMatrix, 3, 110, 4).y, 0.0f); // one interval up
    EXPECT_FLOAT_EQ(TexCoord(o->textureMatrix, 3, 110, 4).x, 0.7f);
}

class Shadows : public OverlayWorld {
protected:
    void Quality(int32 q, bool secondStage = true, int32 debug = 0) {
        properties->SetIntValue(kRPShadowQuality, q);
        properties->SetIntValue(kRPShadowDebug, debug);
        properties->SetBoolValue(kRPUseSecondStage, secondStage);
        for (M* m : managers)
            m->ReadRenderProperties();
    }
    const cY3DVector2 uvs[2] = {{0, 0}, {1, 1}};
    const cY3DVector3 points[2] = {{0, 0, 0}, {1, 1, 1}};
};

TEST_F(Shadows, QualityZeroAddsNoShadow) {
    M& m = Manager(false);
    Quality(0);
    cY3DTransform t;
    const cY3DBoundingBox box(0, 0, 0, 32, 48, 32);
    EXPECT_EQ(m.AddShadowDecal(100u, 100, 100, 32, 0, false), kLNDNoOverlay);
    EXPECT_EQ(
        m.AddShadowDecal(cKWPersistResourceKey(kLNDTextureResourceType, 0, 100), 100, 100, 32, 0, false),
        kLNDNoOverlay);
    EXPECT_EQ(m.AddShadow(factory.textures[100], 2, points, uvs, box, t), kLNDNoOverlay);
    EXPECT_EQ(factory.Outstanding(100), 0);
}

// The player's change of shadow quality (the video options, or a console command) is announced
// through message server 2; a running manager reads it again then, and no longer once shut down.
TEST_F(Shadows, AnAnnouncedQualityChangeReachesARunningManager) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    server->Init();
    // The server is global for as long as the test runs, and only so long: a failed check must not
    // leave the next test a pointer to a server gone.
    struct Restore {
        cIKWMessageServer2* before;
        cKWMessageServer2* server;
        ~Restore() {
            QP::spMS2 = before;
            server->Shutdown();
        }
    } restore{QP::spMS2, server};
    QP::spMS2 = server;
    Quality(2);
    M& m = Manager(false);
    ASSERT_EQ(m.ShadowQuality(), 2);
    ASSERT_TRUE(VX9SetRenderPropertyAndAnnounce(properties, "ShadowQuality", "0", server));
    EXPECT_EQ(m.ShadowQuality(), 2) << "posted, not yet delivered";
    server->OnTick(0);
    EXPECT_EQ(m.ShadowQuality(), 0);
    EXPECT_EQ(m.AddShadowDecal(100u, 100, 100, 32, 0, false), kLNDNoOverlay);

    m.Shutdown();
    ASSERT_TRUE(VX9SetRenderPropertyAndAnnounce(properties, "ShadowQuality", "3", server));
    server->OnTick(0);
    EXPECT_EQ(m.ShadowQuality(), 0) << "a manager shut down is no longer told";
}

TEST_F(Shadows, AProjectedShadowReachesAlongTheLight) {
    M& m = Manager(false);
    Quality(2);
    const cY3DBoundingBox box(0, 0, 0, 32, 48, 32);
    EXPECT_EQ(m.CalcShadowTerrainRect(cY3DVector3(1, -1, -1), box), cJNRect(0, 0, 5, 2));
    EXPECT_EQ(m.CalcShadowTerrainRect(cY3DVector3(-1, -1, 1), cY3DBoundingBox(64, 0, 64, 96, 16, 96)),
              cJNRect(3, 4, 6, 7));
    // A model box that is not made of numbers, or lies beyond any cell number, shades no cell.
    const float nan = std::nanf("");
    for (const cY3DBoundingBox& far :
         {cY3DBoundingBox(nan, 0, 0, 32, 48, 32), cY3DBoundingBox(0, 0, 0, 32, nan, 32),
          cY3DBoundingBox(1e20f, 0, 1e20f, 2e20f, 48, 2e20f), cY3DBoundingBox(-2e20f, 0, 0, -1e20f, 48, 32)})
        EXPECT_EQ(m.CalcShadowTerrainRect(cY3DVector3(1, -1, -1), far), cJNRect(0, 0, 0, 0));
    // One reaching far up still shades only cells of the terrain.
    const cJNRect tall =
        m.CalcShadowTerrainRect(cY3DVector3(1, -1, -1), cY3DBoundingBox(0, 0, 0, 32, 1e30f, 32));
    EXPECT_GE(tall.left, 0);
    EXPECT_GT(tall.right, 5);
    cY3DTransform t;
    const uint32 id = m.AddShadow(factory.textures[100], 2, points, uvs, box, t);
    ASSERT_NE(id, kLNDNoOverlay);
    const M::cOverlay* o = m.Overlay(id);
    EXPECT_EQ(o->rect, cJNRect(0, 0, 5, 2));
    EXPECT_EQ(o->flags, unsigned(M::kFlagEnabled | M::kFlagShadow));
    // The lighting's projection is the identity here, so the mask maps the uv square on its middle.
    EXPECT_FLOAT_EQ(TexCoord(o->maskMatrix, 0, 0, 0).x, 0.25f);
    EXPECT_FLOAT_EQ(TexCoord(o->maskMatrix, 1, 1, 0).y, 0.75f);

    const cY3DVector2 flat[2] = {{0.5f, 0}, {0.5f, 1}};
    EXPECT_EQ(m.AddShadow(factory.textures[100], 2, points, flat, box, t), kLNDNoOverlay);
    lighting.projects = false;
    EXPECT_EQ(m.AddShadow(factory.textures[100], 2, points, uvs, box, t), kLNDNoOverlay);
}

TEST_F(Shadows, AFlippedShadowDecalRunsBackwardsAndItsMaskFollows) {
    M& m = Manager(false);
    const uint32 plain = m.AddShadowDecal(100u, 100, 100, 32, 0, false);
    const uint32 flipped = m.AddShadowDecal(100u, 100, 100, 32, 0, true);
    const M::cOverlay* a = m.Overlay(m.DecalOverlayIndex(plain));
    const M::cOverlay* b = m.Overlay(m.DecalOverlayIndex(flipped));
    EXPECT_FLOAT_EQ(TexCoord(a->textureMatrix, 90, 0, 84).y, 0.0f);
    EXPECT_FLOAT_EQ(TexCoord(b->textureMatrix, 90, 0, 84).y, 1.0f);
    EXPECT_FLOAT_EQ(TexCoord(b->textureMatrix, 90, 0, 116).y, 0.0f);
    EXPECT_FLOAT_EQ(TexCoord(b->maskMatrix, 90, 0, 84).y, 0.75f);
    EXPECT_FLOAT_EQ(TexCoord(b->maskMatrix, 116, 0, 116).x, 0.75f);
    EXPECT_EQ(b->flags, unsigned(M::kFlagEnabled | M::kFlagShadow));
}

TEST_F(Shadows, QualityAndTheSecondStageChooseThePass) {
    M& m = Manager(true);
    m.AddShadowDecal(100u, 100, 100, 32, 0, false);
    struct Case {
        int32 quality;
        bool secondStage;
        int32 debug;
        bool shadowTextureBound; // the fine pass binds the shadow's own texture
        bool maskOnStage1;
    };
    const Case cases[] = {{2, true, 0, false, false},
                          {3, true, 0, true, true},
                          {3, false, 0, false, false},
                          {3, true, 4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality * 100 + int(c.secondStage) * 10 + c.debug);
        Quality(c.quality, c.secondStage, c.debug);
        driver.Forget();
        surface.draws.clear();
        m.Update(&dc);
        const auto textures = Calls("SetTexture(");
        auto has = [&](const char* call) {
            return std::find(textures.begin(), textures.end(), call) != textures.end();
        };
        EXPECT_EQ(has("SetTexture(100,0)"), c.shadowTextureBound);
        EXPECT_EQ(has("SetTexture(2857970551,1)"), c.maskOnStage1);
        EXPECT_EQ(surface.draws, (std::vector<std::string>{"land+view(5,5,9,9)"}));
        EXPECT_EQ(m.ShadowsDrawn(), 1);
    }
}

// Each shadow pass sets texture transforms on the stages it uses; the texture state of both stages,
// as the context keeps it and as the driver was last told, is the same after the overlays are drawn
// as before.
TEST_F(Shadows, ThePassesLeaveTheTextureStagesAsTheyFoundThem) {
    M& m = Manager(true);
    m.AddShadowDecal(100u, 100, 100, 32, 0, false);
    m.AddShadowDecal(100u, 180, 60, 32, 0, true);
    struct Case {
        const char* what;
        int32 quality;
        int32 debug;
    };
    const Case cases[] = {{"fine", 3, 0}, {"fine, mask only", 3, 4}, {"rough", 2, 0}};
    struct StageState {
        bool hasMatrix;
        uint32 coordSource;
        bool operator==(const StageState&) const = default;
    };
    auto stages = [&] {
        std::vector<StageState> out;
        for (int32 s = 0; s < 2; ++s)
            out.push_back({dc.GetStageInfo(s)->hasTexMatrix, dc.GetStageInfo(s)->coordSource});
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quality(c.quality, true, c.debug);
        const std::vector<StageState> before = stages();
        ASSERT_FALSE(before[0].hasMatrix);
        driver.Forget();
        m.Update(&dc);
        ASSERT_EQ(m.ShadowsDrawn(), 2);
        EXPECT_EQ(stages(), before);
        // What the driver was last told for each stage: its matrix turned off again, and its
        // coordinates taken from the set they came from before.
        int stage = 0;
        std::string matrix[2], coords[2];
        for (const std::string& call : driver.calls) {
            if (call.rfind("TexStage(", 0) == 0)
                stage = std::stoi(call.substr(9));
            else if (call.rfind("TexStageMatrix", 0) == 0 && stage < 2)
                matrix[stage] = call.substr(0, call.find('('));
            else if (call.rfind("TexStageCoord(", 0) == 0 && stage < 2)
                coords[stage] = call;
        }
        for (int32 s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            EXPECT_TRUE(matrix[s].empty() || matrix[s] == "TexStageMatrixNull") << matrix[s];
            if (!coords[s].empty())
                EXPECT_EQ(coords[s], "TexStageCoord(" + std::to_string(before[size_t(s)].coordSource) + ")");
        }
        EXPECT_FALSE(matrix[0].empty()) << "the pass set a transform on stage 0";
    }
}

TEST_F(Shadows, TheFinePassSkipsShadowsWhereTheLightIsTooWeak) {
    M& m = Manager(true);
    Quality(3);
    m.AddShadowDecal(100u, 40, 40, 32, 0, false);
    m.AddShadowDecal(100u, 200, 200, 32, 0, false);
    lighting.placeStrength = [](const cY3DVector2& p) {
        return p.x < 100 ? 0.05f : 1.0f;
    }; // 0.8 x 0.05 < 0.05
    m.Update(&dc);
    EXPECT_EQ(surface.draws, (std::vector<std::string>{"land+view(11,11,15,15)"}));
    EXPECT_EQ(m.ShadowsDrawn(), 1);
}

TEST_F(Shadows, OnTheWaterPartlyWetCellsUseTheMixedMesh) {
    M& m = Manager(true, true);
    Quality(3);
    terrain.Depth(6, 6) = 2.0f;
    for (int z = 10; z <= 14; ++z)
        for (int x = 10; x <= 14; ++x)
            terrain.Depth(x, z) = 1.0f;
    m.AddShadowDecal(100u, 100, 100, 32, 0, false); // cells 5..8, one wet vertex
    m.AddShadowDecal(100u, 192, 192, 32, 0, false); // cells 11..13: wet throughout
    m.Update(&dc);
    EXPECT_EQ(surface.draws, (std::vector<std::string>{"mixed+view(5,5,9,9)", "water+view(11,11,14,14)"}));
}

} // namespace
