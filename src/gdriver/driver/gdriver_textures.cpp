// The driver's texture objects and texture stages (see gdriver.h).
#include <cstring>

#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/primitive_manager.h"
#include "gdriver/driver/texture_manager.h"

namespace nKGLDX7 {
namespace {

constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

void cGDriver::MarkStageDirty(cTextureStageData& stage) {
    stage.dirty = true;
    mTextureStateDirty = true;
}

void cGDriver::GenTextures(int32 count, uint32* ids) {
    for (int32 i = 0; i < count && ids; ++i)
        ids[i] = mTextures->NewTexture();
}

void cGDriver::DeleteTextures(int32 count, const uint32* ids) {
    if (!mDeviceReady || !ids)
        return;
    for (int32 i = 0; i < count; ++i)
        if (ids[i] != 0)
            mTextures->FreeTexture(ids[i]);
}

bool cGDriver::IsTexture(uint32 id) {
    return mTextures->IsValid(id);
}

void cGDriver::PrioritizeTextures(int32 count, const uint32* ids, const float* priorities) {
    for (int32 i = 0; i < count && ids && priorities; ++i)
        mTextures->SetPriority(ids[i], priorities[i]);
}

bool cGDriver::AreTexturesResident(int32 count, const uint32* ids, bool* resident) {
    for (int32 i = 0; i < count && ids && resident; ++i)
        resident[i] = mTextures->IsResident(ids[i]);
    return true;
}

void cGDriver::BindTexture(eGDTextureTarget target, uint32 id) {
    if (target != kGDTexture2D) {
        SetError(kGDErrorFailed);
        return;
    }
    if (mCurrentStage >= mStages.size())
        return;
    mBoundTexture = true;
    cTextureStageData& stage = mStages[mCurrentStage];
    cTextureInfo info;
    if (!mTextures->GetTextureParams(id, &info))
        mTextures->GetTextureParams(0, &info);
    stage.magFilter = info.magFilter;
    stage.minFilter = info.minFilter;
    stage.wrapS = info.wrapS;
    stage.wrapT = info.wrapT;
    stage.texture = id;
    stage.alpha = mTextures->HasAlpha(id);
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

void cGDriver::SetTexture(uint32 id, uint32 stageIndex) {
    if (stageIndex >= mStages.size())
        return;
    cTextureStageData& stage = mStages[stageIndex];
    if (stage.texture == id)
        return;
    mBoundTexture = false;
    stage.texture = id;
    stage.alpha = mTextures->HasAlpha(id);
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

uint32 cGDriver::GetTexture(uint32 stage) {
    return stage < mStages.size() ? mStages[stage].texture : 0;
}

void cGDriver::TexParameter(eGDTextureTarget, eGDTextureParamType type, eGDTextureParam value) {
    if (mCurrentStage >= mStages.size())
        return;
    cTextureStageData& stage = mStages[mCurrentStage];
    if (mBoundTexture && !mTextures->SetTextureParam(stage.texture, type, value)) {
        SetError(kGDErrorFailed);
        return;
    }
    eGDTextureParam* field = nullptr;
    switch (type) {
    case kGDTexParamMagFilter: field = &stage.magFilter; break;
    case kGDTexParamMinFilter: field = &stage.minFilter; break;
    case kGDTexParamWrapS: field = &stage.wrapS; break;
    case kGDTexParamWrapT: field = &stage.wrapT; break;
    default: MarkStageDirty(stage); return;
    }
    if (*field != value) {
        *field = value;
        MarkStageDirty(stage);
    }
}

uint32 cGDriver::CreateTexture(eGDInternalTextureFormat format, uint32 width, uint32 height, uint32 levels,
                               eGDTextureHintFlags hints) {
    const uint32 handle = mTextures->NewTexture();
    if (!mTextures->CreateTexture(handle, hints, format, width, height, levels))
        SetError(kGDErrorResource);
    return handle;
}

bool cGDriver::LoadTextureLevel(uint32 id, uint32 level, uint32 x, uint32 y, uint32 width, uint32 height,
                                eGDTextureFormat format, eGDType type, uint32 rowLength, const void* data) {
    FlushFirst();
    const bool loaded = mTextures->LoadTextureLevel(id, level, x, y, width, height, format, type, rowLength, data);
    if (!loaded)
        SetError(kGDErrorResource);
    return loaded;
}

void cGDriver::TexImage2D(eGDTextureTarget, int32 level, eGDInternalTextureFormat internalFormat, int32 width,
                          int32 height, int32, eGDTextureFormat format, eGDType type, const void* data) {
    const uint32 texture = mCurrentStage < mStages.size() ? mStages[mCurrentStage].texture : 0;
    if (!mTextures->IsValid(texture) || texture == 0 || width < 1 || height < 1 || level < 0) {
        SetError(kGDErrorBadValue);
        return;
    }
    const uint32 rowLength = mUnpackRowLength > 0 ? uint32(mUnpackRowLength) : uint32(width);
    if (!mTextures->HasTexture(texture)) {
        const cTexHandle* handle = mTextures->TextureHandle(texture);
        if (!mTextures->CreateTexture(texture, handle->hints, internalFormat, uint32(width), uint32(height), 1)) {
            SetError(kGDErrorBadValue);
            return;
        }
    }
    if (!LoadTextureLevel(texture, uint32(level), 0, 0, uint32(width), uint32(height), format, type, rowLength, data))
        SetError(kGDErrorResource);
}

void cGDriver::PixelStore(eGDParameter parameter, int32 value) {
    if (parameter == kGDUnpackRowLength)
        mUnpackRowLength = value;
}

void cGDriver::GetInteger(eGDParameter parameter, int32* out) {
    if (parameter == kGDUnpackRowLength && out)
        *out = mUnpackRowLength;
    else if (parameter == kGDMaxTextureSize && out)
        *out = int32(mTextures->LargestSide());
}

void cGDriver::TexEnv(eGDTextureEnvTarget, eGDTextureEnvParamType, eGDTextureEnvModeParam mode) {
    if (mCurrentStage >= mStages.size())
        return;
    mStages[mCurrentStage].envMode = mode;
    MarkStageDirty(mStages[mCurrentStage]);
}

void cGDriver::TexEnv(eGDTextureEnvTarget, eGDTextureEnvParamType, const float* rgba) {
    FlushFirst();
    if (rgba)
        SetRenderState(kRSTextureFactor, PackColor(rgba[0], rgba[1], rgba[2], rgba[3]));
}

void cGDriver::TexStage(uint32 stage) {
    if (stage < mStageCount)
        mCurrentStage = stage;
    else
        SetError(kGDErrorBadValue);
}

void cGDriver::TexStageCoord(eGDTexCoordSource source) {
    const uint32 code = source;
    uint32 generation = 0;
    if (code <= 7)
        generation = 0;
    else if (code >= 16 && code <= 23)
        generation = 0x20000;
    else if (code >= 32 && code <= 39)
        generation = 0x10000;
    else if (code >= 48 && code <= 55)
        generation = 0x30000;
    else {
        SetError(kGDErrorBadValue);
        return;
    }
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->SetTextureStageState(mCurrentStage, kTSSTexCoordIndex, (code & 7) | generation));
}

void cGDriver::TexStageMatrix(const float* matrix, uint32, uint32 count, eGDTexMatFlags flags) {
    FlushFirst();
    if (!mDevice)
        return;
    if (!matrix || std::memcmp(matrix, kIdentityMatrix, sizeof kIdentityMatrix) == 0) {
        RecordResult(mDevice->SetTextureStageState(mCurrentStage, kTSSTextureTransformFlags, 0));
        return;
    }
    const uint32 value = count | ((flags & kGDTexMatProjected) ? 0x100 : 0);
    RecordResult(mDevice->SetTextureStageState(mCurrentStage, kTSSTextureTransformFlags, value));
    RecordResult(mDevice->SetTransform(kD3DTransformTexture0 + mCurrentStage, matrix));
}

void cGDriver::TexStageCombine(eGDTextureStageCombineParamType type, eGDTextureStageCombineModeParam mode) {
    if (!mCurrentMode.mode.combiners || mCurrentStage >= mStages.size()) {
        SetError(kGDErrorBadValue);
        return;
    }
    cTextureStageData& stage = mStages[mCurrentStage];
    if (type == kGDCombineColorMode)
        stage.colorMode = mode;
    else if (type == kGDCombineAlphaMode)
        stage.alphaMode = mode;
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

void cGDriver::TexStageCombine(eGDTextureStageCombineSourceParamType type, eGDTextureStageCombineSourceParam source) {
    if (mCurrentStage >= mStages.size())
        return;
    cTextureStageData& stage = mStages[mCurrentStage];
    if (type <= kGDCombineColorSource2)
        stage.colorSource[type] = source;
    else if (type >= kGDCombineAlphaSource0 && type <= kGDCombineAlphaSource2)
        stage.alphaSource[type - kGDCombineAlphaSource0] = source;
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

void cGDriver::TexStageCombine(eGDTextureStageCombineOperandParamType type, eGDBlend operand) {
    if (!mCurrentMode.mode.combiners || mCurrentStage >= mStages.size()) {
        SetError(kGDErrorBadValue);
        return;
    }
    cTextureStageData& stage = mStages[mCurrentStage];
    if (type <= kGDCombineColorOperand2)
        stage.colorOperand[type] = operand;
    else if (type >= kGDCombineAlphaOperand0 && type <= kGDCombineAlphaOperand2)
        stage.alphaOperand[type - kGDCombineAlphaOperand0] = operand;
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

void cGDriver::TexStageCombine(eGDTextureStageCombineScaleParamType type, eGDTextureStageCombineScaleParam scale) {
    if (!mCurrentMode.mode.combiners || mCurrentStage >= mStages.size()) {
        SetError(kGDErrorBadValue);
        return;
    }
    cTextureStageData& stage = mStages[mCurrentStage];
    if (type == kGDCombineColorScale)
        stage.colorScale = scale;
    else if (type == kGDCombineAlphaScale)
        stage.alphaScale = scale;
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
}

void cGDriver::SetCombiner(const cGDCombiner& combiner, uint32 stageIndex) {
    if (stageIndex >= mStages.size())
        return;
    FlushFirst();
    cTextureStageData& stage = mStages[stageIndex];
    stage.envMode = kGDTexEnvCombine;
    stage.lastEnvMode = -1;
    MarkStageDirty(stage);
    if (combiner.colorOp == cGDCombiner::kNoChange)
        return;
    // An argument byte: the source in the low four bits, the operand index in the high four.
    static constexpr eGDBlend kColorOperands[4] = {kGDBlendSrcColor, kGDBlendOneMinusSrcColor, kGDBlendSrcAlpha,
                                                   kGDBlendOneMinusSrcAlpha};
    static constexpr eGDBlend kAlphaOperands[4] = {kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha, kGDBlendSrcAlpha,
                                                   kGDBlendOneMinusSrcAlpha};
    stage.colorMode = eGDTextureStageCombineModeParam(combiner.colorOp);
    stage.alphaMode = eGDTextureStageCombineModeParam(combiner.alphaOp);
    for (int i = 0; i < 3; ++i) {
        stage.colorSource[i] = eGDTextureStageCombineSourceParam(combiner.colorArg[i] & 0xf);
        stage.colorOperand[i] = kColorOperands[(combiner.colorArg[i] >> 4) & 3];
        stage.alphaSource[i] = eGDTextureStageCombineSourceParam(combiner.alphaArg[i] & 0xf);
        stage.alphaOperand[i] = kAlphaOperands[(combiner.alphaArg[i] >> 4) & 3];
    }
    stage.colorScale = eGDTextureStageCombineScaleParam(combiner.colorScale);
    stage.alphaScale = eGDTextureStageCombineScaleParam(combiner.alphaScale);
}

} // namespace nKGLDX7
