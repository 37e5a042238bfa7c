// The registration of the render properties: one entry per key, in id order within its kind (the
// position in a table is the id), and the name preparation and lookups of the store.
#include "render/properties/vx9_render_properties.h"

#include <iterator>

#include "util/text/jn_string.h"

namespace {

template <class T> struct sRegistration {
    const char* name;
    T value;
    T minimum;
    T maximum;
};

// clang-format off
const sRegistration<bool> kBoolRegistrations[] = {
    {"kForceSoftwareDriver", false, false, false},
    {"kRenderDynamicView", true, false, false},
    {"kRenderStaticView", true, false, false},
    {"kRenderWaterEffects", true, false, false},
    {"kRenderCloudsAndFog", true, false, false},
    {"kForcePointSampling", false, false, false},
    {"kForceBilinear", false, false, false},
    {"kForceNoAlphaBlend", false, false, false},
    {"kForceNoAlphaTest", false, false, false},
    {"kRenderShadows", true, false, false},
    {"kRenderDecals", true, false, false},
    {"kUseSecondStage", true, false, false},
    {"kForceDebugTexture", false, false, false},
    {"kRenderParticleEffects", true, false, false},
    {"kRenderFloraShadows", true, false, false},
    {"kRenderTerrain", true, false, false},
    {"kShowUpdateRegions", false, false, false},
    {"kUseCursorEffects", true, false, false},
    {"kDrawLotTextures", true, false, false},
    {"kDrawLotFoundations", true, false, false},
    {"kDrawLotWalls", true, false, false},
    {"kForceTextureRepeat", false, false, false},
    {"kUseScreenShake", true, false, false},
    {"kRenderUI", true, false, false},
    {"kUseUpdateRectClipping", true, false, false},
    {"kUseVertexBuffers", true, false, false},
    {"kShowBoundingBoxes", false, false, false},
    {"kUseOverlayCulling", true, false, false},
    {"kRenderSnapshot", false, false, false},
    {"kNoAddSigned", false, false, false},
    {"kNoPartialBackingStoreCopies", false, false, false},
    {"kUseScreenFlash", true, false, false},
    {"kRenderAutomata", true, false, false},
    {"kPreferOpaque", false, false, false},
    {"kDisplayAlertBorders", true, false, false},
    {"kDrawLotOpaqueTextures", true, false, false},
    {"kUseViewCleanup", false, false, false},
    {"kDoAutoZoomAndRotationChanges", true, false, false},
};
const sRegistration<int32> kIntRegistrations[] = {
    {"kViewOffsetY", 0, 0, 0},
    {"kViewOffsetX", 0, 0, 0},
    {"kTextureBits", 32, 0, 0},
    {"kLODOffset", 0, 0, 0},
    {"kShadowDebug", 0, 0, 0},
    {"kMaxParticlesTarget", 10000, 0, 0},
    {"kParticleLODOffset", 0, 0, 0},
    {"kEffectPriorityLevel", 5, 1, 5},
    {"kBackingStoreMaxZoomAll", 5, 0, 5},
    {"kBackingStoreMaxZoomBuildingsProps", 5, 0, 5},
    {"kBackingStoreMaxZoomTerrain", 5, 0, 5},
    {"kBackingStoreMaxZoomFlora", 5, 0, 5},
    {"kShadowQuality", 2, 0, 0},
    {"kMinVehicleZoom", 3, 0, 0},
    {"kMinPedZoom", 4, 0, 0},
    {"kCursorType", 1, 0, 0},
    {"kDepthOffset", 2, 0, 0},
    {"kDebugTexture", 0, 0, 0},
    {"kDirtyRectMergeFrames", 4, 0, 0},
    {"kSoundDetail", 2, 0, 0},
    {"kBuildingVariety", 2, 0, 0},
    {"kBuildingLoaderSpeed", 1, 0, 0},
    {"kModelLODOffset", 0, 0, 0},
    {"kStringTextureCacheSize", 1024, 0, 0},
};
const sRegistration<float> kFloatRegistrations[] = {
    {"kParticleEffectsLOD", 5.0f, 1.0f, 10.0f},
    {"kSplatTextureScale", 50.0f, 1.0f, 128.0f},
    {"kTexBindMaxFree", 2.0f, 0.0f, 32.0f},
    {"kParticleDensity", 1.0f, 0.0f, 0.0f},
    {"kParticleDamping", 0.0f, 0.0f, 0.0f},
    {"kParticleScale", 1.0f, 0.0f, 0.0f},
    {"kLightingUpdateDelta", 0.0001f, 0.0f, 0.0f},
    {"kShadowModelThreshold", 12.0f, 0.0f, 0.0f},
    {"kDemolishModelThreshold", 12.0f, 0.0f, 0.0f},
    {"kRenderModelThreshold", 6.0f, 0.0f, 0.0f},
    {"kRenderModelThresholdScroll", 40.0f, 0.0f, 0.0f},
    {"kParticleSizeThreshold", 300.0f, 0.0f, 0.0f},
    {"kMaxVehiclePct", 1.0f, 0.0f, 0.0f},
    {"kMaxPedPct", 1.0f, 0.0f, 0.0f},
    {"kOpaqueUIAlphaValue", 0.55f, 0.0f, 0.0f},
};
// clang-format on

static_assert(std::size(kBoolRegistrations) == kRPBoolCount);
static_assert(std::size(kIntRegistrations) == kRPIntCount);
static_assert(std::size(kFloatRegistrations) == kRPFloatCount);

// Removes the leading "k", builds the shortcut from the upper-case letters that remain, then turns
// the name to upper case.
template <class T> void Prepare(cVX9RenderProperty<T>& record) {
    if (!record.name.empty())
        record.name.erase(0, 1);
    record.shortcut.clear();
    for (char& c : record.name) {
        if (c >= 'A' && c <= 'Z')
            record.shortcut += c;
        c = static_cast<char>(JNToupperWImp(static_cast<unsigned char>(c)));
    }
}

template <class T, size_t N>
void Register(std::vector<cVX9RenderProperty<T>>& records, const sRegistration<T> (&table)[N]) {
    records.resize(N);
    for (size_t i = 0; i < N; ++i) {
        cVX9RenderProperty<T>& r = records[i];
        r.id = static_cast<uint32>(i);
        r.name = table[i].name;
        r.value = table[i].value;
        r.minimum = table[i].minimum;
        r.maximum = table[i].maximum;
        Prepare(r);
    }
}

} // namespace

cVX9RenderProperties::cVX9RenderProperties() {
    Register(mBools, kBoolRegistrations);
    Register(mInts, kIntRegistrations);
    Register(mFloats, kFloatRegistrations);
}

void cVX9RenderProperties::SetBoolValue(uint32 id, bool value) {
    if (id < mBools.size())
        mBools[id].value = value;
}

void cVX9RenderProperties::SetIntValue(uint32 id, int32 value) {
    if (id < mInts.size())
        mInts[id].value = value;
}

void cVX9RenderProperties::SetFloatValue(uint32 id, float value) {
    if (id < mFloats.size())
        mFloats[id].value = value;
}

void cVX9RenderProperties::CopyValuesFrom(const cVX9RenderProperties& other) {
    for (size_t i = 0; i < mBools.size() && i < other.mBools.size(); ++i)
        mBools[i].value = other.mBools[i].value;
    for (size_t i = 0; i < mInts.size() && i < other.mInts.size(); ++i)
        mInts[i].value = other.mInts[i].value;
    for (size_t i = 0; i < mFloats.size() && i < other.mFloats.size(); ++i)
        mFloats[i].value = other.mFloats[i].value;
}

template <class T>
int cVX9RenderProperties::Find(const std::vector<cVX9RenderProperty<T>>& records, const char* name) {
    if (name == nullptr)
        return -1;
    // A-Z only, whatever the C library's locale: a Turkish one would keep an i as it is.
    std::string query(name);
    JNStruprAImp(query.data());
    for (const cVX9RenderProperty<T>& r : records) {
        if (r.name == query || r.shortcut == query)
            return static_cast<int>(r.id);
    }
    return -1;
}

// The look-ups by name are inline in the header, so any source may compile them in place; the
// look-up they call is compiled here, once for each kind of property.
template int cVX9RenderProperties::Find(const std::vector<cVX9RenderProperty<bool>>&, const char*);
template int cVX9RenderProperties::Find(const std::vector<cVX9RenderProperty<int32>>&, const char*);
template int cVX9RenderProperties::Find(const std::vector<cVX9RenderProperty<float>>&, const char*);
