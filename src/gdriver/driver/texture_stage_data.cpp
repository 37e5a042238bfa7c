#include "gdriver/driver/texture_stage_data.h"

#include "gdriver/driver/texture_manager.h"

namespace nKGLDX7 {
namespace {

// A combiner source as a Direct3D texture argument: texture, current, texture factor, diffuse.
constexpr uint32 kLookupCombineSource[4] = {kD3DTATexture, kD3DTACurrent, kD3DTATFactor, kD3DTADiffuse};

uint32 CombineSource(uint32 source) {
    return source < 4 ? kLookupCombineSource[source] : kD3DTADiffuse;
}

// Complement (0x10) and alpha-replicate (0x20) modifiers of an operand.
uint32 ColorModifier(eGDBlend operand) {
    switch (operand) {
    case kGDBlendOneMinusSrcColor: return 0x10;
    case kGDBlendSrcAlpha: return 0x20;
    case kGDBlendOneMinusSrcAlpha: return 0x30;
    default: return 0;
    }
}

// The operation of a combine mode; `scale` and `source2` pick among the variants.
uint32 CombineOperation(eGDTextureStageCombineModeParam mode, uint32 scale, uint32 source2) {
    switch (mode) {
    case kGDCombineReplace: return kD3DTOPSelectArg1;
    case kGDCombineModulate:
        return scale == 0 ? kD3DTOPModulate : scale == 1 ? kD3DTOPModulate2X : scale == 2 ? kD3DTOPModulate4X : kD3DTOPDisable;
    case kGDCombineAdd: return kD3DTOPAdd;
    case kGDCombineAddSigned: return scale == 0 ? kD3DTOPAddSigned : kD3DTOPAddSigned2X;
    case kGDCombineInterpolate:
        switch (source2) {
        case kGDCombineSourceTexture: return kD3DTOPBlendTextureAlpha;
        case kGDCombineSourcePrevious: return kD3DTOPBlendCurrentAlpha;
        case kGDCombineSourceConstant: return kD3DTOPBlendFactorAlpha;
        case kGDCombineSourcePrimaryColor: return kD3DTOPBlendDiffuseAlpha;
        default: return kD3DTOPDisable;
        }
    case kGDCombineDot3: return kD3DTOPDotProduct3;
    default: return kD3DTOPDisable;
    }
}

} // namespace

void cTextureStageData::ApplyState(uint32 stage, IDirect3DDevice7* device, cTextureManager* textures) {
    dirty = false;
    if (ApplyTextureState(stage, device, textures) && int32(envMode) != lastEnvMode) {
        lastEnvMode = int32(envMode);
        ApplyEnvModeState(stage, device);
    }
}

bool cTextureStageData::ApplyTextureState(uint32 stage, IDirect3DDevice7* device, cTextureManager* textures) {
    const cTexHandle* handle = enabled && textures ? textures->TextureHandle(texture) : nullptr;
    if (!handle || !handle->surface) {
        lastEnvMode = -1;
        device->SetTextureStageState(stage, kTSSColorOp, kD3DTOPDisable);
        device->SetTextureStageState(stage, kTSSAlphaOp, kD3DTOPDisable);
        return false;
    }
    device->SetTexture(stage, handle->surface);
    if (magFilter == kGDTexNearest || magFilter == kGDTexLinear)
        device->SetTextureStageState(stage, kTSSMagFilter, magFilter == kGDTexNearest ? kD3DTFGPoint : kD3DTFGLinear);
    uint32 minification = 0;
    uint32 mip = 0;
    switch (minFilter) {
    case kGDTexNearest: minification = kD3DTFGPoint, mip = kD3DTFPNone; break;
    case kGDTexLinear: minification = kD3DTFGLinear, mip = kD3DTFPNone; break;
    case kGDTexNearestMipmapNearest: minification = kD3DTFGPoint, mip = kD3DTFPPoint; break;
    case kGDTexLinearMipmapNearest: minification = kD3DTFGLinear, mip = kD3DTFPPoint; break;
    case kGDTexNearestMipmapLinear: minification = kD3DTFGPoint, mip = kD3DTFPLinear; break;
    case kGDTexLinearMipmapLinear: minification = kD3DTFGLinear, mip = kD3DTFPLinear; break;
    default: break; // wrap codes leave the filters as they were
    }
    if (minification != 0) {
        device->SetTextureStageState(stage, kTSSMinFilter, minification);
        device->SetTextureStageState(stage, kTSSMipFilter, mip);
    }
    auto address = [](eGDTextureParam wrap) {
        return wrap == kGDTexRepeat ? kD3DTADDRESSWrap : wrap == kGDTexClamp ? kD3DTADDRESSClamp : 0u;
    };
    if (const uint32 u = address(wrapS))
        device->SetTextureStageState(stage, kTSSAddressU, u);
    if (const uint32 v = address(wrapT))
        device->SetTextureStageState(stage, kTSSAddressV, v);
    return true;
}

void cTextureStageData::ApplyEnvModeState(uint32 stage, IDirect3DDevice7* device) {
    auto set = [device, stage](uint32 type, uint32 value) { device->SetTextureStageState(stage, type, value); };
    switch (envMode) {
    case kGDTexEnvReplace:
        set(kTSSColorArg1, kD3DTATexture);
        set(kTSSColorOp, kD3DTOPSelectArg1);
        set(kTSSAlphaArg1, kD3DTATexture);
        set(kTSSAlphaOp, kD3DTOPSelectArg1);
        break;
    case kGDTexEnvModulate:
        set(kTSSColorOp, kD3DTOPModulate);
        set(kTSSColorArg1, kD3DTATexture);
        set(kTSSColorArg2, kD3DTACurrent);
        if (alpha) {
            set(kTSSAlphaOp, kD3DTOPModulate);
            set(kTSSAlphaArg1, kD3DTATexture);
            set(kTSSAlphaArg2, kD3DTACurrent);
        } else {
            set(kTSSAlphaOp, kD3DTOPSelectArg1);
            set(kTSSAlphaArg1, kD3DTACurrent);
        }
        break;
    case kGDTexEnvDecal:
        if (alpha) {
            set(kTSSColorArg1, kD3DTATexture);
            set(kTSSColorOp, kD3DTOPBlendTextureAlpha);
            set(kTSSColorArg2, kD3DTACurrent);
        } else {
            set(kTSSColorOp, kD3DTOPSelectArg1);
            set(kTSSColorArg1, kD3DTATexture);
        }
        set(kTSSAlphaOp, kD3DTOPSelectArg1);
        set(kTSSAlphaArg1, kD3DTACurrent);
        break;
    case kGDTexEnvOff:
        set(kTSSColorOp, kD3DTOPDisable);
        set(kTSSAlphaOp, kD3DTOPDisable);
        break;
    case kGDTexEnvCombine:
    case kGDTexEnvCombine2:
        ApplyColorCombinerState(stage, device);
        ApplyAlphaCombinerState(stage, device);
        break;
    default: break;
    }
}

void cTextureStageData::ApplyColorCombinerState(uint32 stage, IDirect3DDevice7* device) {
    device->SetTextureStageState(stage, kTSSColorArg1, CombineSource(colorSource[0]) | ColorModifier(colorOperand[0]));
    device->SetTextureStageState(stage, kTSSColorArg2, CombineSource(colorSource[1]) | ColorModifier(colorOperand[1]));
    device->SetTextureStageState(stage, kTSSColorOp, CombineOperation(colorMode, colorScale, colorSource[2]));
}

void cTextureStageData::ApplyAlphaCombinerState(uint32 stage, IDirect3DDevice7* device) {
    auto modifier = [](eGDBlend operand) { return operand == kGDBlendOneMinusSrcAlpha ? 0x10u : 0u; };
    device->SetTextureStageState(stage, kTSSAlphaArg1, CombineSource(alphaSource[0]) | modifier(alphaOperand[0]));
    device->SetTextureStageState(stage, kTSSAlphaArg2, CombineSource(alphaSource[1]) | modifier(alphaOperand[1]));
    device->SetTextureStageState(stage, kTSSAlphaOp, CombineOperation(alphaMode, alphaScale, alphaSource[2]));
}

} // namespace nKGLDX7
