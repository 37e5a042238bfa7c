#include "render/context/vx9_packed_render_state.h"

#include <cmath>

namespace {

// Stores code (masked to the field) or, for -1, takes the field out of the mask.
void PackField(uint32& value, uint32& mask, int32 code, uint32 fieldMask, uint32 shift) {
    value &= ~fieldMask;
    if (code == -1) {
        mask &= ~fieldMask;
        return;
    }
    value |= (static_cast<uint32>(code) << shift) & fieldMask;
}

void SetBit(uint32& value, uint32 bit, bool on) {
    if (on)
        value |= bit;
    else
        value &= ~bit;
}

} // namespace

cVX9PackedRenderState& cVX9PackedRenderState::PackRenderState(bool colorWrite, bool depthWrite, bool depthTest,
                                                              bool alphaTest, bool blend, int32 texturing,
                                                              bool cullFace, int32 depthFunc, int32 blendSource,
                                                              int32 blendDestination, int32 alphaFunc,
                                                              float alphaRef, int32 stage0EnvMode,
                                                              int32 stage1EnvMode) {
    value = 0;
    mask = 0xFFFFFFFFu;
    SetBit(value, kColorWrite, colorWrite);
    SetBit(value, kDepthWrite, depthWrite);
    SetBit(value, kDepthTest, depthTest);
    SetBit(value, kAlphaTest, alphaTest);
    SetBit(value, kBlend, blend);
    SetBit(value, kCullFace, cullFace);
    SetBit(value, kTexture0, texturing != 0);
    SetBit(value, kTexture1, texturing >= 2);

    PackField(value, mask, depthFunc, kDepthFuncMask, kDepthFuncShift);
    PackField(value, mask, blendSource, kBlendSourceMask, kBlendSourceShift);
    PackField(value, mask, blendDestination, kBlendDestMask, kBlendDestShift);
    PackField(value, mask, alphaFunc, kAlphaFuncMask, kAlphaFuncShift);
    PackField(value, mask, stage0EnvMode, kEnvMode0Mask, kEnvMode0Shift);
    PackField(value, mask, stage1EnvMode, kEnvMode1Mask, kEnvMode1Shift);

    if (alphaRef == kVX9PackedRenderStateAlphaRefDontCare) {
        mask &= ~kAlphaRefMask;
    } else {
        // Single precision, rounded to nearest with ties to even (the default rounding mode).
        // A reference far outside 0..1 (or NaN) is a caller's error; it is kept to a range that
        // converts without overflow and then masked like any other.
        float scaled = 15.0f * alphaRef;
        if (!(scaled > -1024.0f && scaled < 1024.0f))
            scaled = 0.0f;
        const long r = std::lrintf(scaled);
        value |= (static_cast<uint32>(r) << kAlphaRefShift) & kAlphaRefMask;
    }
    return *this;
}
