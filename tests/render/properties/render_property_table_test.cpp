// Every render property by name: the id the name finds, the default, the range and the stored
// name and shortcut. Ini files, command lines, rule files and effects texts name these keys, and
// the readers address them by id, so none may move.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ground/auto_ref_count.h"
#include "render/properties/vx9_render_properties.h"

namespace {

struct BoolRow {
    const char* name;
    int id;
    bool value;
};
struct IntRow {
    const char* name;
    int id;
    int32 value, minimum, maximum;
};
struct FloatRow {
    const char* name;
    int id;
    float value, minimum, maximum;
};

std::string Upper(const std::string& s) {
    std::string u;
    for (char c : s)
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string Capitals(const std::string& s) {
    std::string u;
    for (char c : s)
        if (std::isupper(static_cast<unsigned char>(c)))
            u += c;
    return u;
}

} // namespace

TEST(RenderPropertyTable, EveryKeyByNameWithItsIdDefaultAndRange) {
    const BoolRow bools[] = {
        {"ForceSoftwareDriver", 0, false},
        {"RenderDynamicView", 1, true},
        {"RenderStaticView", 2, true},
        {"RenderWaterEffects", 3, true},
        {"RenderCloudsAndFog", 4, true},
        {"ForcePointSampling", 5, false},
        {"ForceBilinear", 6, false},
        {"ForceNoAlphaBlend", 7, false},
        {"ForceNoAlphaTest", 8, false},
        {"RenderShadows", 9, true},
        {"RenderDecals", 10, true},
        {"UseSecondStage", 11, true},
        {"ForceDebugTexture", 12, false},
        {"RenderParticleEffects", 13, true},
        {"RenderFloraShadows", 14, true},
        {"RenderTerrain", 15, true},
        {"ShowUpdateRegions", 16, false},
        {"UseCursorEffects", 17, true},
        {"DrawLotTextures", 18, true},
        {"DrawLotFoundations", 19, true},
        {"DrawLotWalls", 20, true},
        {"ForceTextureRepeat", 21, false},
        {"UseScreenShake", 22, true},
        {"RenderUI", 23, true},
        {"UseUpdateRectClipping", 24, true},
        {"UseVertexBuffers", 25, true},
        {"ShowBoundingBoxes", 26, false},
        {"UseOverlayCulling", 27, true},
        {"RenderSnapshot", 28, false},
        {"NoAddSigned", 29, false},
        {"NoPartialBackingStoreCopies", 30, false},
        {"UseScreenFlash", 31, true},
        {"RenderAutomata", 32, true},
        {"PreferOpaque", 33, false},
        {"DisplayAlertBorders", 34, true},
        {"DrawLotOpaqueTextures", 35, true},
        {"UseViewCleanup", 36, false},
        {"DoAutoZoomAndRotationChanges", 37, true},
    };
    const IntRow ints[] = {
        {"ViewOffsetY", 0, 0, 0, 0},
        {"ViewOffsetX", 1, 0, 0, 0},
        {"TextureBits", 2, 32, 0, 0},
        {"LODOffset", 3, 0, 0, 0},
        {"ShadowDebug", 4, 0, 0, 0},
        {"MaxParticlesTarget", 5, 10000, 0, 0},
        {"ParticleLODOffset", 6, 0, 0, 0},
        {"EffectPriorityLevel", 7, 5, 1, 5},
        {"BackingStoreMaxZoomAll", 8, 5, 0, 5},
        {"BackingStoreMaxZoomBuildingsProps", 9, 5, 0, 5},
        {"BackingStoreMaxZoomTerrain", 10, 5, 0, 5},
        {"BackingStoreMaxZoomFlora", 11, 5, 0, 5},
        {"ShadowQuality", 12, 2, 0, 0},
        {"MinVehicleZoom", 13, 3, 0, 0},
        {"MinPedZoom", 14, 4, 0, 0},
        {"CursorType", 15, 1, 0, 0},
        {"DepthOffset", 16, 2, 0, 0},
        {"DebugTexture", 17, 0, 0, 0},
        {"DirtyRectMergeFrames", 18, 4, 0, 0},
        {"SoundDetail", 19, 2, 0, 0},
        {"BuildingVariety", 20, 2, 0, 0},
        {"BuildingLoaderSpeed", 21, 1, 0, 0},
        {"ModelLODOffset", 22, 0, 0, 0},
        {"StringTextureCacheSize", 23, 1024, 0, 0},
    };
    const FloatRow floats[] = {
        {"ParticleEffectsLOD", 0, 5.0f, 1.0f, 10.0f},
        {"SplatTextureScale", 1, 50.0f, 1.0f, 128.0f},
        {"TexBindMaxFree", 2, 2.0f, 0.0f, 32.0f},
        {"ParticleDensity", 3, 1.0f, 0.0f, 0.0f},
        {"ParticleDamping", 4, 0.0f, 0.0f, 0.0f},
        {"ParticleScale", 5, 1.0f, 0.0f, 0.0f},
        {"LightingUpdateDelta", 6, 0.0001f, 0.0f, 0.0f},
        {"ShadowModelThreshold", 7, 12.0f, 0.0f, 0.0f},
        {"DemolishModelThreshold", 8, 12.0f, 0.0f, 0.0f},
        {"RenderModelThreshold", 9, 6.0f, 0.0f, 0.0f},
        {"RenderModelThresholdScroll", 10, 40.0f, 0.0f, 0.0f},
        {"ParticleSizeThreshold", 11, 300.0f, 0.0f, 0.0f},
        {"MaxVehiclePct", 12, 1.0f, 0.0f, 0.0f},
        {"MaxPedPct", 13, 1.0f, 0.0f, 0.0f},
        {"OpaqueUIAlphaValue", 14, 0.55f, 0.0f, 0.0f},
    };
    cJNAutoRefCount<cVX9RenderProperties> p(new cVX9RenderProperties);
    ASSERT_EQ(p->NumBoolProperties(), std::size(bools));
    ASSERT_EQ(p->NumIntProperties(), std::size(ints));
    ASSERT_EQ(p->NumFloatProperties(), std::size(floats));
    for (const BoolRow& r : bools) {
        EXPECT_EQ(p->BoolPropertyIDFromName(r.name), r.id) << r.name;
        EXPECT_EQ(p->BoolPropertyIDFromName(("k" + std::string(r.name)).c_str()), -1) << r.name;
        EXPECT_EQ(p->BoolValue(r.id), r.value) << r.name;
        EXPECT_EQ(p->NameFromBoolPropertyID(r.id), Upper(r.name)) << r.name;
        EXPECT_EQ(p->BoolRecord(r.id).shortcut, Capitals(r.name)) << r.name;
        EXPECT_EQ(p->IntPropertyIDFromName(r.name), -1) << r.name;
    }
    for (const IntRow& r : ints) {
        EXPECT_EQ(p->IntPropertyIDFromName(r.name), r.id) << r.name;
        EXPECT_EQ(p->IntValue(r.id), r.value) << r.name;
        EXPECT_EQ(p->IntRecord(r.id).minimum, r.minimum) << r.name;
        EXPECT_EQ(p->IntRecord(r.id).maximum, r.maximum) << r.name;
        EXPECT_EQ(p->NameFromIntPropertyID(r.id), Upper(r.name)) << r.name;
        EXPECT_EQ(p->IntRecord(r.id).shortcut, Capitals(r.name)) << r.name;
        EXPECT_EQ(p->FloatPropertyIDFromName(r.name), -1) << r.name;
    }
    for (const FloatRow& r : floats) {
        EXPECT_EQ(p->FloatPropertyIDFromName(r.name), r.id) << r.name;
        EXPECT_FLOAT_EQ(p->FloatValue(r.id), r.value) << r.name;
        EXPECT_FLOAT_EQ(p->FloatRecord(r.id).minimum, r.minimum) << r.name;
        EXPECT_FLOAT_EQ(p->FloatRecord(r.id).maximum, r.maximum) << r.name;
        EXPECT_EQ(p->NameFromFloatPropertyID(r.id), Upper(r.name)) << r.name;
        EXPECT_EQ(p->FloatRecord(r.id).shortcut, Capitals(r.name)) << r.name;
        EXPECT_EQ(p->BoolPropertyIDFromName(r.name), -1) << r.name;
    }
}

TEST(RenderPropertyTable, ASavedCopyGivesEveryValueBack) {
    // What the city view does around a scroll: save, switch detail off, restore.
    cJNAutoRefCount<cVX9RenderProperties> live(new cVX9RenderProperties);
    cJNAutoRefCount<cVX9RenderProperties> saved(new cVX9RenderProperties);
    live->SetBoolValue(kRPRenderShadows, false);
    live->SetIntValue(kRPShadowQuality, 3);
    live->SetFloatValue(kRPRenderModelThreshold, 9.5f);
    saved->CopyValuesFrom(*live);
    live->SetBoolValue(kRPRenderShadows, true);
    live->SetBoolValue(kRPRenderDecals, false);
    live->SetIntValue(kRPShadowQuality, 0);
    live->SetFloatValue(kRPRenderModelThreshold, live->FloatValue(kRPRenderModelThresholdScroll));
    live->CopyValuesFrom(*saved);
    for (uint32 id = 0; id < live->NumBoolProperties(); ++id)
        EXPECT_EQ(live->BoolValue(id), saved->BoolValue(id)) << id;
    EXPECT_FALSE(live->BoolValue(kRPRenderShadows));
    EXPECT_TRUE(live->BoolValue(kRPRenderDecals));
    EXPECT_EQ(live->IntValue(kRPShadowQuality), 3);
    EXPECT_FLOAT_EQ(live->FloatValue(kRPRenderModelThreshold), 9.5f);
    // Names and ranges are not values: they stay.
    EXPECT_STREQ(live->NameFromIntPropertyID(kRPShadowQuality), "SHADOWQUALITY");
}
