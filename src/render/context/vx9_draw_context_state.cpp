// The draw context's state cache: life cycle, render switches, functions, texture stages, packed
// states, shade, transparency and fog. Every request is compared with the cached state before a
// driver call is made; a whole packed state is compared in one XOR and one AND. The texture bind
// and the combiner are the exceptions and always reach the driver.
#include <cfloat>

#include "props/rules/vx9_render_properties.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {

using PRS = cVX9PackedRenderState;

// Combiner bytes: colour operation, three colour arguments, alpha operation, three alpha arguments.
cGDCombiner MakeCombiner(uint8 colorOp, uint8 c0, uint8 c1, uint8 c2, uint8 alphaOp, uint8 a0, uint8 a1, uint8 a2) {
    cGDCombiner c;
    c.colorOp = colorOp;
    c.colorArg[0] = c0;
    c.colorArg[1] = c1;
    c.colorArg[2] = c2;
    c.alphaOp = alphaOp;
    c.alphaArg[0] = a0;
    c.alphaArg[1] = a1;
    c.alphaArg[2] = a2;
    c.colorScale = 0;
    c.alphaScale = 0;
    return c;
}

const cY3DVector4 kInitialHighlightColors[kVX9HighlightTypeCount] = {
    {1, 1, 1, 1},          {0, 1, 0, 1}, {1, 0, 0, 1},       {0.2f, 0.2f, 0.4f, 0.6f}, {0.66f, 0, 0, 0.7f},
    {0.66f, 0, 0, 1},      {0.5f, 0, 0, 1}, {0, 0.37f, 0, 1}, {0.5f, 0, 0, 1},         {0, 0.7f, 0.2f, 0.3f},
    {0.7f, 0, 0.2f, 0.3f},
};

constexpr uint32 kTexParamWrapS = kGDTexParamWrapS;

} // namespace

VX9DrawContext::cStageInfo::cStageInfo() {
    // The final field of the recorded combiner marks a combiner as loaded by this context.
    combiner.unused = 1;
}

VX9DrawContext::VX9DrawContext()
    : mHighlightColors(kVX9HighlightTypeCount, cY3DVector4(1, 1, 1, 1)),
      mFogColor{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, mFogStart(FLT_MAX), mFogEnd(FLT_MAX), mModelView{} {}

VX9DrawContext::~VX9DrawContext() = default;

void VX9DrawContext::Init() {
    if (mInitialized)
        return;
    if (driver != nullptr) {
        sGDMode mode;
        if (driver->GetVideoModeInfo(mode))
            mDriverStageCount = mode.textureCount;
    }
    mStagesInUse = mDriverStageCount > 2 ? mDriverStageCount : 2;
    mStages.assign(mStagesInUse, cStageInfo());
    for (int32 i = 0; i < kVX9HighlightTypeCount; ++i)
        mHighlightColors[static_cast<size_t>(i)] = kInitialHighlightColors[i];
    mDefaultState.PackRenderState(true, true, true, false, false, 0, false, kGDTestLessEqual, kGDBlendSrcAlpha,
                                  kGDBlendOneMinusSrcAlpha, kGDTestLess, 0.5f, kGDTexEnvModulate, kGDTexEnvModulate);
    mHighlightState.PackRenderState(true, false, true, false, true, 1, false, kGDTestLessEqual, kGDBlendSrcAlpha,
                                    kGDBlendOneMinusSrcAlpha, kGDTestLess, 0.5f, kGDTexEnvModulate, -1);
    mMaterialCombiner = MakeCombiner(2, 0, 1, 1, 0, 1, 3, 1);
    mHighlightCombiner = MakeCombiner(2, 2, 0, 1, 1, 2, 0, 1);
    mInitialized = true;
}

void VX9DrawContext::Shutdown() {
    if (!mInitialized)
        return;
    mInitialized = false;
    renderProperties = nullptr;
}

// ---- Helpers ----

bool VX9DrawContext::BoolProperty(uint32 id, bool fallback) const {
    return renderProperties != nullptr ? renderProperties->BoolValue(id) : fallback;
}

bool VX9DrawContext::SecondStageOff(int32 stage) const {
    return stage > 0 && !BoolProperty(kRPUseSecondStage, true);
}

VX9DrawContext::cStageInfo* VX9DrawContext::Stage(int32 stage) {
    if (stage < 0 || static_cast<size_t>(stage) >= mStages.size())
        return nullptr;
    return &mStages[static_cast<size_t>(stage)];
}

const VX9DrawContext::cStageInfo* VX9DrawContext::GetStageInfo(int32 stage) const {
    if (stage < 0 || static_cast<size_t>(stage) >= mStages.size())
        return nullptr;
    return &mStages[static_cast<size_t>(stage)];
}

void VX9DrawContext::SelectStage(uint32 stage) {
    driver->TexStage(stage);
}

void VX9DrawContext::Switch(eGDDriverState state, bool on) {
    if (on)
        driver->Enable(state);
    else
        driver->Disable(state);
}

// ---- Render switches ----

namespace {

bool Bit(uint32 word, uint32 bit) {
    return (word & bit) != 0;
}

} // namespace

void VX9DrawContext::EnableColorMaskFlag(bool on) {
    if (Bit(mIssued, PRS::kColorWrite) == on)
        return;
    mIssued ^= PRS::kColorWrite;
    driver->ColorMask(on);
}

void VX9DrawContext::EnableDepthMaskFlag(bool on) {
    if (Bit(mIssued, PRS::kDepthWrite) == on)
        return;
    mIssued ^= PRS::kDepthWrite;
    driver->DepthMask(on);
}

void VX9DrawContext::EnableDepthTestFlag(bool on) {
    if (Bit(mIssued, PRS::kDepthTest) == on)
        return;
    mIssued ^= PRS::kDepthTest;
    Switch(kGDStateDepthTest, on);
}

void VX9DrawContext::EnableForcedFlag(uint32 bit, eGDDriverState state, uint32 forcingProperty, bool on) {
    // While the property forces the switch off, a request to switch on counts as one to switch off.
    if (on && BoolProperty(forcingProperty, false))
        on = false;
    if (Bit(mIssued, bit) == on)
        return;
    mIssued ^= bit;
    Switch(state, on);
}

void VX9DrawContext::EnableAlphaTestFlag(bool on) {
    EnableForcedFlag(PRS::kAlphaTest, kGDStateAlphaTest, kRPForceNoAlphaTest, on);
}

void VX9DrawContext::EnableBlendStateFlag(bool on) {
    EnableForcedFlag(PRS::kBlend, kGDStateBlending, kRPForceNoAlphaBlend, on);
}

void VX9DrawContext::EnableCullFaceFlag(bool on) {
    if (Bit(mIssued, PRS::kCullFace) == on)
        return;
    mIssued ^= PRS::kCullFace;
    Switch(kGDStateCulling, on);
}

void VX9DrawContext::EnableTextureStateFlag(bool on, int32 stage) {
    if (on) {
        if (stage >= 2) {
            if (static_cast<uint32>(stage) < mStagesInUse) {
                SelectStage(static_cast<uint32>(stage));
                driver->Enable(kGDStateTexturing);
            }
            return;
        }
        if (stage < 0)
            return;
        if (!Bit(mIssued, PRS::kTexture0)) {
            mIssued |= PRS::kTexture0;
            SelectStage(0);
            driver->Enable(kGDStateTexturing);
        }
        if (stage == 1 && !Bit(mIssued, PRS::kTexture1)) {
            mIssued |= PRS::kTexture1;
            if (BoolProperty(kRPUseSecondStage, true)) {
                SelectStage(1);
                driver->Enable(kGDStateTexturing);
            }
        }
        return;
    }
    if (stage >= 2)
        return;
    if (stage <= 0 && Bit(mIssued, PRS::kTexture0)) {
        SelectStage(0);
        driver->Disable(kGDStateTexturing);
        mIssued &= ~PRS::kTexture0;
    }
    if (stage <= 1 && Bit(mIssued, PRS::kTexture1)) {
        mIssued &= ~PRS::kTexture1;
        if (BoolProperty(kRPUseSecondStage, true)) {
            SelectStage(1);
            driver->Disable(kGDStateTexturing);
        }
    }
}

// ---- Functions ----

void VX9DrawContext::SetDepthFunc(int32 func) {
    if (func == -1)
        return;
    const uint32 f = static_cast<uint32>(func) & 7u;
    if (PRS::Field(mIssued, PRS::kDepthFuncMask, PRS::kDepthFuncShift) == f)
        return;
    mIssued = (mIssued & ~PRS::kDepthFuncMask) | (f << PRS::kDepthFuncShift);
    driver->DepthFunc(static_cast<eGDTestFunc>(f));
}

void VX9DrawContext::SetBlendFunc(int32 source, int32 destination) {
    const uint32 cachedSource = PRS::Field(mIssued, PRS::kBlendSourceMask, PRS::kBlendSourceShift);
    const uint32 cachedDest = PRS::Field(mIssued, PRS::kBlendDestMask, PRS::kBlendDestShift);
    const bool sameSource = source == -1 || (static_cast<uint32>(source) & 15u) == cachedSource;
    const bool sameDest = destination == -1 || (static_cast<uint32>(destination) & 15u) == cachedDest;
    if (sameSource && sameDest)
        return;
    const uint32 s = source == -1 ? cachedSource : static_cast<uint32>(source) & 15u;
    const uint32 d = destination == -1 ? cachedDest : static_cast<uint32>(destination) & 15u;
    mIssued = (mIssued & ~(PRS::kBlendSourceMask | PRS::kBlendDestMask)) | (s << PRS::kBlendSourceShift) |
              (d << PRS::kBlendDestShift);
    driver->BlendFunc(static_cast<eGDBlend>(s), static_cast<eGDBlend>(d));
}

void VX9DrawContext::SetAlphaFunc(int32 func, float reference) {
    const uint32 cachedFunc = PRS::Field(mIssued, PRS::kAlphaFuncMask, PRS::kAlphaFuncShift);
    const uint32 cachedField = PRS::Field(mIssued, PRS::kAlphaRefMask, PRS::kAlphaRefShift);
    const float cachedRef = static_cast<float>(cachedField) * kVX9AlphaRefStep;
    const bool sameFunc = func == -1 || (static_cast<uint32>(func) & 7u) == cachedFunc;
    const bool sameRef = reference == kVX9PackedRenderStateAlphaRefDontCare || reference == cachedRef;
    if (sameFunc && sameRef)
        return;
    const uint32 f = func == -1 ? cachedFunc : static_cast<uint32>(func) & 7u;
    const float r = reference == kVX9PackedRenderStateAlphaRefDontCare ? cachedRef : reference;
    // The field is rounded as a packed state rounds it.
    const cVX9PackedRenderState rounded = VX9PackRenderState(false, false, false, false, false, 0, false, -1, -1,
                                                             -1, -1, r, -1, -1);
    mIssued = (mIssued & ~(PRS::kAlphaFuncMask | PRS::kAlphaRefMask)) | (f << PRS::kAlphaFuncShift) |
              (rounded.value & PRS::kAlphaRefMask);
    driver->AlphaFunc(static_cast<eGDTestFunc>(f), r);
}

// ---- Texture stages ----

void VX9DrawContext::SetTexture(uint32 texture, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr)
        return;
    info->texture = texture;
    if (SecondStageOff(stage))
        return;
    driver->SetTexture(texture, static_cast<uint32>(stage));
}

void VX9DrawContext::SetTexCoord(uint32 source, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr)
        return;
    if (!SecondStageOff(stage) && info->coordSource != source) {
        SelectStage(static_cast<uint32>(stage));
        driver->TexStageCoord(static_cast<eGDTexCoordSource>(source));
    }
    info->coordSource = source;
}

void VX9DrawContext::SetTexWrapModes(uint32 s, uint32 t, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr || (info->wrapS == s && info->wrapT == t))
        return;
    info->wrapS = s;
    info->wrapT = t;
    if (SecondStageOff(stage))
        return;
    const bool repeat = BoolProperty(kRPForceTextureRepeat, false);
    SelectStage(static_cast<uint32>(stage));
    driver->TexParameter(kGDTexture2D, static_cast<eGDTextureParamType>(kTexParamWrapS),
                         static_cast<eGDTextureParam>(repeat ? kGDTexRepeat : s));
    driver->TexParameter(kGDTexture2D, kGDTexParamWrapT, static_cast<eGDTextureParam>(repeat ? kGDTexRepeat : t));
}

void VX9DrawContext::SetTexFiltering(uint32 magnification, uint32 minification, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr || (info->magFilter == magnification && info->minFilter == minification))
        return;
    info->magFilter = magnification;
    info->minFilter = minification;
    if (SecondStageOff(stage))
        return;
    uint32 mag = magnification, min = minification;
    if (BoolProperty(kRPForcePointSampling, false)) {
        mag = min = kGDTexNearest;
    } else if (BoolProperty(kRPForceBilinear, false)) {
        mag = kGDTexLinear;
        min = kGDTexLinearMipmapLinear;
    }
    SelectStage(static_cast<uint32>(stage));
    driver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, static_cast<eGDTextureParam>(mag));
    driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, static_cast<eGDTextureParam>(min));
}

void VX9DrawContext::SetTexCombiner(const cGDCombiner& combiner, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr)
        return;
    driver->SetCombiner(combiner, static_cast<uint32>(stage));
    if (stage == 0)
        mIssued = (mIssued & ~PRS::kEnvMode0Mask) | (uint32(kGDTexEnvCombine) << PRS::kEnvMode0Shift);
    else if (stage == 1)
        mIssued = (mIssued & ~PRS::kEnvMode1Mask) | (uint32(kGDTexEnvCombine) << PRS::kEnvMode1Shift);
    info->combiner = combiner;
}

void VX9DrawContext::SetTexEnvMode(int32 mode, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (mode == -1 || info == nullptr)
        return;
    info->combiner.unused = 1;
    const uint32 m = static_cast<uint32>(mode) & 7u;
    if (stage == 0) {
        if (PRS::Field(mIssued, PRS::kEnvMode0Mask, PRS::kEnvMode0Shift) == m)
            return;
        mIssued = (mIssued & ~PRS::kEnvMode0Mask) | (m << PRS::kEnvMode0Shift);
        SelectStage(0);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, static_cast<eGDTextureEnvModeParam>(m));
    } else if (stage == 1) {
        if (PRS::Field(mIssued, PRS::kEnvMode1Mask, PRS::kEnvMode1Shift) == m)
            return;
        mIssued = (mIssued & ~PRS::kEnvMode1Mask) | (m << PRS::kEnvMode1Shift);
        if (BoolProperty(kRPUseSecondStage, true)) {
            SelectStage(1);
            driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, static_cast<eGDTextureEnvModeParam>(m));
        }
    } else {
        SelectStage(static_cast<uint32>(stage));
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, static_cast<eGDTextureEnvModeParam>(mode));
    }
}

void VX9DrawContext::SetTexColor(const cY3DVector4& colour, int32 stage) {
    if (stage < 0 || static_cast<uint32>(stage) >= mStagesInUse || SecondStageOff(stage))
        return;
    // Selected every time: the driver's active stage is whatever the last stage call left, which
    // after a packed state can be stage 1.
    SelectStage(static_cast<uint32>(stage));
    const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
    driver->TexEnv(kGDTextureEnv, kGDTextureEnvColor, rgba);
}

// ---- Packed states ----

void VX9DrawContext::SetRenderState(const cVX9PackedRenderState& state) {
    const uint32 changed = state.mask & (mIssued ^ state.value);
    if (changed != 0) {
        mIssued = state.value | (mIssued & ~state.mask);
        const uint32 v = mIssued;
        SelectStage(0);
        if (changed & PRS::kColorWrite)
            driver->ColorMask(Bit(v, PRS::kColorWrite));
        if (changed & PRS::kDepthWrite)
            driver->DepthMask(Bit(v, PRS::kDepthWrite));
        if (changed & PRS::kDepthTest)
            Switch(kGDStateDepthTest, Bit(v, PRS::kDepthTest));
        if (changed & PRS::kAlphaTest)
            Switch(kGDStateAlphaTest, Bit(v, PRS::kAlphaTest) && !BoolProperty(kRPForceNoAlphaTest, false));
        if (changed & PRS::kBlend)
            Switch(kGDStateBlending, Bit(v, PRS::kBlend) && !BoolProperty(kRPForceNoAlphaBlend, false));
        if (changed & PRS::kTexture0)
            Switch(kGDStateTexturing, Bit(v, PRS::kTexture0));
        if (changed & PRS::kCullFace)
            Switch(kGDStateCulling, Bit(v, PRS::kCullFace));
        if (changed & PRS::kDepthFuncMask)
            driver->DepthFunc(static_cast<eGDTestFunc>(PRS::Field(v, PRS::kDepthFuncMask, PRS::kDepthFuncShift)));
        if (changed & (PRS::kAlphaFuncMask | PRS::kAlphaRefMask))
            driver->AlphaFunc(
                static_cast<eGDTestFunc>(PRS::Field(v, PRS::kAlphaFuncMask, PRS::kAlphaFuncShift)),
                static_cast<float>(PRS::Field(v, PRS::kAlphaRefMask, PRS::kAlphaRefShift)) * kVX9AlphaRefStep);
        if (changed & (PRS::kBlendSourceMask | PRS::kBlendDestMask))
            driver->BlendFunc(static_cast<eGDBlend>(PRS::Field(v, PRS::kBlendSourceMask, PRS::kBlendSourceShift)),
                              static_cast<eGDBlend>(PRS::Field(v, PRS::kBlendDestMask, PRS::kBlendDestShift)));
        if (changed & PRS::kEnvMode0Mask)
            driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode,
                           static_cast<eGDTextureEnvModeParam>(PRS::Field(v, PRS::kEnvMode0Mask, PRS::kEnvMode0Shift)));
        if ((changed & PRS::kStage1Mask) && BoolProperty(kRPUseSecondStage, true)) {
            SelectStage(1);
            if (changed & PRS::kTexture1)
                Switch(kGDStateTexturing, Bit(v, PRS::kTexture1));
            if (changed & PRS::kEnvMode1Mask)
                driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode,
                               static_cast<eGDTextureEnvModeParam>(
                                   PRS::Field(v, PRS::kEnvMode1Mask, PRS::kEnvMode1Shift)));
            SelectStage(0);
        }
    }
    SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
    SetTexFiltering(kGDTexLinear, kGDTexLinearMipmapLinear, 0);
    ClearTexTransform(1);
    ClearTexTransform(0);
}

void VX9DrawContext::SetDefaultRenderStateUnilaterally() {
    for (uint32 s = 0; s < mStagesInUse; ++s) {
        SelectStage(s);
        driver->TexStageMatrix(nullptr, 3, 2, static_cast<eGDTexMatFlags>(1));
        driver->TexStageCoord(kGDTexCoordSet0);
    }
    for (cStageInfo& info : mStages)
        info = cStageInfo();
    mIssued = ~mDefaultState.value;
    SetRenderState(mDefaultState);
}

void VX9DrawContext::SetRenderStateHighlight(VX9HighlightType type) {
    SetRenderState(mHighlightState);
    SetTexColor(GetHighlightColor(type), 0);
    SetTexCombiner(mHighlightCombiner, 0);
}

void VX9DrawContext::SetHighlightColor(VX9HighlightType type, const cY3DVector4& colour) {
    if (type < 0 || type >= kVX9HighlightTypeCount)
        return;
    mHighlightColors[static_cast<size_t>(type)] = colour;
}

const cY3DVector4& VX9DrawContext::GetHighlightColor(VX9HighlightType type) const {
    if (type < 0 || type >= kVX9HighlightTypeCount)
        type = 0;
    return mHighlightColors[static_cast<size_t>(type)];
}

// ---- Lighting and shade ----

void VX9DrawContext::SetLighting(bool on) {
    if (on == mLighting)
        return;
    if (on) {
        if (lightingManager != nullptr)
            lightingManager->GetGlobalLight(&mShadeFactors);
        driver->ColorMultiplier(mShadeFactors.x, mShadeFactors.y, mShadeFactors.z);
    } else {
        driver->ColorMultiplier(1.0f, 1.0f, 1.0f);
    }
    mLighting = on;
}

void VX9DrawContext::SetShade(const cY3DVector3& colour) {
    const cY3DVector3 c = colour * mShadeFactors;
    driver->ColorMultiplier(c.x, c.y, c.z);
    mShadeSet = true;
}

void VX9DrawContext::SetSelfLitShade(const cY3DVector3& colour) {
    driver->ColorMultiplier(colour.x, colour.y, colour.z);
    mShadeSet = true;
}

void VX9DrawContext::SetModelShade(cIY3DModelInstance* instance, const cY3DVector3* colour) {
    cY3DVector3 light;
    if (lightingManager == nullptr || !lightingManager->GetModelLight(instance, &light))
        light = mShadeFactors;
    if (colour != nullptr)
        light = light * *colour;
    driver->ColorMultiplier(light.x, light.y, light.z);
    mShadeSet = true;
}

void VX9DrawContext::ResetShade() {
    if (!mShadeSet)
        return;
    driver->ColorMultiplier(mShadeFactors.x, mShadeFactors.y, mShadeFactors.z);
    mShadeSet = false;
}

void VX9DrawContext::SetTransparency(float alpha) {
    driver->AlphaMultiplier(alpha);
}

void VX9DrawContext::ResetTransparency() {
    driver->AlphaMultiplier(1.0f);
}

// ---- Fog ----

void VX9DrawContext::SetFog(bool on, const float* colour, float start, float end) {
    if (on != mFog) {
        if (on) {
            driver->Enable(kGDStateFog);
            driver->Fog(kGDFogMode, kGDFogLinear);
        } else {
            driver->Disable(kGDStateFog);
        }
        mFog = on;
    }
    if (colour != nullptr && (colour[0] != mFogColor[0] || colour[1] != mFogColor[1] || colour[2] != mFogColor[2])) {
        mFogColor[0] = colour[0];
        mFogColor[1] = colour[1];
        mFogColor[2] = colour[2];
        mFogColor[3] = 1.0f;
        driver->Fog(kGDFogColor, mFogColor);
    }
    if (start != FLT_MAX && start != mFogStart) {
        mFogStart = start;
        driver->Fog(kGDFogStart, &mFogStart);
    }
    if (end != FLT_MAX && end != mFogEnd) {
        mFogEnd = end;
        driver->Fog(kGDFogEnd, &mFogEnd);
    }
}
