// The packed render state: the fixed-function switches a piece of the city view needs, described
// once as two 32-bit words. The value holds fourteen settings; the mask has a bit for every bit of
// the value and says which settings the state cares about. Draw code packs its states once and hands
// them to the draw context, which compares the value with the state it has already issued (one XOR
// and one AND) and talks to the driver only for the settings that differ and that the mask covers.
//
// Value bits (bit 0 the least significant):
//   0 colour writes, 1 depth writes, 2 depth test, 3 alpha test, 4 blending, 5 texturing of stage 0,
//   6 back-face culling, 7-9 depth function, 10-12 alpha function, 13-16 blend source factor,
//   17-20 blend destination factor, 21-24 alpha reference in fifteenths, 25-27 environment mode of
//   stage 0, 28 texturing of stage 1, 29-31 environment mode of stage 1.
// The alpha function and reference (10-12 with 21-24) are one setting, and so are the two blend
// factors (13-20). The codes are the driver's (eGDTestFunc, eGDBlend, eGDTextureEnvModeParam).
#pragma once

#include "ground/types.h"

// Passed as the alpha reference, leaves the reference out of the mask.
inline constexpr float kVX9PackedRenderStateAlphaRefDontCare = -1.0f;
// A fifteenth of the reference range, in single precision: the reference a field stands for is the
// field times this.
inline constexpr float kVX9AlphaRefStep = 0.06666667f;

class cVX9PackedRenderState {
public:
    enum : uint32 {
        kColorWrite = 1u << 0,
        kDepthWrite = 1u << 1,
        kDepthTest = 1u << 2,
        kAlphaTest = 1u << 3,
        kBlend = 1u << 4,
        kTexture0 = 1u << 5,
        kCullFace = 1u << 6,
        kDepthFuncShift = 7,
        kDepthFuncMask = 7u << kDepthFuncShift,
        kAlphaFuncShift = 10,
        kAlphaFuncMask = 7u << kAlphaFuncShift,
        kBlendSourceShift = 13,
        kBlendSourceMask = 15u << kBlendSourceShift,
        kBlendDestShift = 17,
        kBlendDestMask = 15u << kBlendDestShift,
        kAlphaRefShift = 21,
        kAlphaRefMask = 15u << kAlphaRefShift,
        kEnvMode0Shift = 25,
        kEnvMode0Mask = 7u << kEnvMode0Shift,
        kTexture1 = 1u << 28,
        kEnvMode1Shift = 29,
        kEnvMode1Mask = 7u << kEnvMode1Shift,
        kStage1Mask = kTexture1 | kEnvMode1Mask,
    };

    constexpr cVX9PackedRenderState() = default;
    constexpr cVX9PackedRenderState(uint32 value_, uint32 mask_) : value(value_), mask(mask_) {}

    // Fills the state in place and returns it. Texturing 0 switches both stages off, 1 (or any other
    // value below 2 but not 0) stage 0 only, 2 or more both. Any code given as -1, and an alpha
    // reference of kVX9PackedRenderStateAlphaRefDontCare, leaves its setting out of the mask; other
    // codes are stored masked to their field's width. The reference is stored as 15 x ref rounded to
    // nearest, ties to even.
    cVX9PackedRenderState& PackRenderState(bool colorWrite, bool depthWrite, bool depthTest, bool alphaTest,
                                           bool blend, int32 texturing, bool cullFace, int32 depthFunc,
                                           int32 blendSource, int32 blendDestination, int32 alphaFunc,
                                           float alphaRef, int32 stage0EnvMode, int32 stage1EnvMode);

    // The field that `fieldMask` (one of the masks above) selects, shifted down.
    static constexpr uint32 Field(uint32 word, uint32 fieldMask, uint32 shift) { return (word & fieldMask) >> shift; }

    friend constexpr bool operator==(const cVX9PackedRenderState&, const cVX9PackedRenderState&) = default;

    uint32 value = 0;
    uint32 mask = 0xFFFFFFFFu;
};

// A state packed from its fourteen settings in one expression (for function-level statics).
inline cVX9PackedRenderState VX9PackRenderState(bool colorWrite, bool depthWrite, bool depthTest, bool alphaTest,
                                                bool blend, int32 texturing, bool cullFace, int32 depthFunc,
                                                int32 blendSource, int32 blendDestination, int32 alphaFunc,
                                                float alphaRef, int32 stage0EnvMode, int32 stage1EnvMode) {
    cVX9PackedRenderState s;
    return s.PackRenderState(colorWrite, depthWrite, depthTest, alphaTest, blend, texturing, cullFace, depthFunc,
                             blendSource, blendDestination, alphaFunc, alphaRef, stage0EnvMode, stage1EnvMode);
}
