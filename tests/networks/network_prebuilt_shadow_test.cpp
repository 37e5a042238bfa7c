// The prebuilt piece's shadow decal: cast while placed, visible, by day and with shadows on, on the
// water where the cell has water, turned with the piece; not cast by a low bridge of a ground type;
// taken away again when the piece goes.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "occupants/neutral_lighting.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "props/rules/vx9_render_properties.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace {

class Decals final : public cILNDOverlayManager {
public:
    struct Decal {
        uint32 instance;
        float x, z, size, rotation;
        bool flip;
    };
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    uint32 AddDecal(const cKWPersistResourceKey&, const float*, float, float) override { return kLNDNoOverlay; }
    uint32 AddShadowDecal(const cKWPersistResourceKey& key, const cY3DVector2& c, float size, float rotation,
                          bool flip) override {
        EXPECT_EQ(key.mType, 0x7AB50E44u);
        EXPECT_EQ(key.mGroup, 0x2BC2759Au);
        decals[next] = {key.mInstance, c.x, c.y, size, rotation, flip};
        return next++;
    }
    bool DecalInfo(uint32, cDecalInfo*) const override { return false; }
    bool UpdateDecalInfo(uint32, const cDecalInfo&) override { return false; }
    bool SetOverlayEnabled(uint32, bool) override { return false; }
    bool SetOverlayAlpha(uint32, float) override { return false; }
    bool RemoveOverlay(uint32 id) override { return decals.erase(id) == 1; }
    std::map<uint32, Decal> decals;
    uint32 next = 7;
};

class ShadowTerrain final : public cILNDTerrain, public cILNDTerrainView {
public:
    ShadowTerrain() { QP::spTerrain = this; }
    ~ShadowTerrain() { QP::spTerrain = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return ground; }
    float GetAltitudeAtVertex(int32, int32) const override { return ground; }
    float GetWaterLevel(float, float) const override { return 0; }
    bool CellHasWater(uint32, uint32) const override { return water; }
    cILNDTerrainView* GetView() const override { return const_cast<ShadowTerrain*>(this); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type == 0 ? &land : type == 1 ? &sea : nullptr;
    }
    float ground = 0;
    bool water = false;
    mutable Decals land, sea;
};

class ShadowSetting final : public cIVX9RenderProperties {
public:
    ShadowSetting() { QP::spRenderProperties = this; }
    ~ShadowSetting() { QP::spRenderProperties = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    uint32 NumBoolProperties() const override { return 0; }
    uint32 NumIntProperties() const override { return 24; }
    uint32 NumFloatProperties() const override { return 0; }
    bool BoolValue(uint32) const override { return false; }
    int32 IntValue(uint32 id) const override { return id == 12 ? quality : 0; }
    float FloatValue(uint32) const override { return 0; }
    void SetBoolValue(uint32, bool) override {}
    void SetIntValue(uint32, int32) override {}
    void SetFloatValue(uint32, float) override {}
    int BoolPropertyIDFromName(const char*) override { return -1; }
    int IntPropertyIDFromName(const char*) override { return -1; }
    int FloatPropertyIDFromName(const char*) override { return -1; }
    const char* NameFromBoolPropertyID(uint32) const override { return ""; }
    const char* NameFromIntPropertyID(uint32) const override { return ""; }
    const char* NameFromFloatPropertyID(uint32) const override { return ""; }
    int32 quality = 3;
};

class Daylight final : public occtest::NeutralLighting {
public:
    Daylight() { QP::spLightingManager = this; }
    ~Daylight() { QP::spLightingManager = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsNight() const override { return night; }
    bool night = false;
};

struct ShadowWorld {
    ShadowTerrain terrain;
    ShadowSetting setting;
    Daylight light;
    // A placed, visible piece over cell (2, 3), its corners `height` above the ground.
    // Corners 0 and 1 `height` above the ground, 2 and 3 `far` (the same when not given).
    cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> Piece(float height, uint8 turn, uint32 flags = 0,
                                                                float far = -1) {
        if (far < 0)
            far = height;
        cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> piece(new cVX9NetworkOccupantWithPreBuiltModel);
        const float corners[4][3] = {{32, height, 48}, {32, height, 64}, {48, far, 64}, {48, far, 48}};
        EXPECT_TRUE(piece->Init(corners));
        piece->SetQuadDraw(0x4C00, turn);
        piece->SetNetworkFlag(flags);
        piece->SetFlag(kVX9OccupantFlagInManager | kVX9OccupantFlagVisible);
        return piece;
    }
};

TEST(NetworkPrebuiltShadow, APlacedVisiblePieceCastsItsShadowTurnedWithIt) {
    const struct {
        uint8 turn;
        uint32 quarter; // of the decal's turn
        bool flip;
    } cases[] = {{0x00, 0, false}, {0x01, 3, false}, {0x02, 2, false}, {0x03, 1, false}, {0x81, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.turn));
        ShadowWorld world;
        auto piece = world.Piece(10, c.turn);
        ASSERT_EQ(world.terrain.land.decals.size(), 1u);
        const Decals::Decal& d = world.terrain.land.decals.begin()->second;
        EXPECT_EQ(d.instance, 0x4C00u) << "the piece's own texture, at zoom 0";
        EXPECT_EQ(d.x, 40.0f);
        EXPECT_EQ(d.z, 56.0f);
        EXPECT_EQ(d.size, 16.0f);
        EXPECT_FLOAT_EQ(d.rotation, float(c.quarter) * 0.25f);
        EXPECT_EQ(d.flip, c.flip);
        // Hidden: gone; shown again: back; removed from the city: gone.
        piece->SetVisibility(false, false);
        EXPECT_TRUE(world.terrain.land.decals.empty());
        piece->SetVisibility(true, false);
        EXPECT_EQ(world.terrain.land.decals.size(), 1u);
        piece->ClearFlag(kVX9OccupantFlagInManager);
        EXPECT_TRUE(world.terrain.land.decals.empty());
        EXPECT_EQ(piece->GetLandShadowDecal(), -1);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPrebuiltShadow, WaterNightSettingsAndLowBridgesDecideWhereAndWhetherOneFalls) {
    {
        ShadowWorld world;
        world.terrain.water = true;
        auto piece = world.Piece(10, 0);
        piece->SetShadow(0x5000, 0x02);
        piece->UpdateShadow(true);
        ASSERT_EQ(world.terrain.sea.decals.size(), 1u) << "on the water";
        EXPECT_TRUE(world.terrain.land.decals.empty());
        EXPECT_EQ(world.terrain.sea.decals.begin()->second.instance, 0x5000u) << "a shadow texture of its own";
        EXPECT_FLOAT_EQ(world.terrain.sea.decals.begin()->second.rotation, 0.5f);
        ASSERT_TRUE(piece->Shutdown());
        EXPECT_TRUE(world.terrain.sea.decals.empty()) << "none outlives the piece";
    }
    {
        ShadowWorld world;
        world.light.night = true;
        auto piece = world.Piece(10, 0);
        EXPECT_TRUE(world.terrain.land.decals.empty()) << "no shadow at night";
        world.light.night = false;
        world.setting.quality = 2;
        piece->UpdateShadow(true);
        EXPECT_TRUE(world.terrain.land.decals.empty()) << "shadows off";
        ASSERT_TRUE(piece->Shutdown());
    }
    // A road bridge 6 to 10 above the ground casts none; one higher, or one of a raised type, does.
    const struct {
        float near, far;
        uint32 type;
        bool cast;
    } bridges[] = {{6, 10, 0x1, false}, {20, 20, 0x1, true}, {2, 12, 0x1, true}, {6, 10, 0x4, true}};
    for (const auto& b : bridges) {
        SCOPED_TRACE(::testing::Message() << b.near << " to " << b.far << " type " << b.type);
        ShadowWorld world;
        auto piece = world.Piece(b.near, 0, kVX9NetworkPieceBridge | b.type, b.far);
        piece->UpdateShadow(true);
        EXPECT_EQ(world.terrain.land.decals.size(), b.cast ? 1u : 0u);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPrebuiltShadow, ALightChangeMakesTheShadowAgain) {
    ShadowWorld world;
    auto piece = world.Piece(10, 0);
    ASSERT_EQ(world.terrain.land.decals.size(), 1u);
    world.light.night = true;
    piece->SetLit(true);
    EXPECT_TRUE(world.terrain.land.decals.empty()) << "nightfall takes the shadow";
    world.light.night = false;
    piece->SetLit(false);
    EXPECT_EQ(world.terrain.land.decals.size(), 1u) << "morning brings it back";
    ASSERT_TRUE(piece->Shutdown());
}

} // namespace
