// Packing render states: where each setting lands in the value word, what the mask leaves out, and
// how the alpha reference is rounded.
#include <gtest/gtest.h>

#include "render/context/vx9_packed_render_state.h"

namespace {

using PRS = cVX9PackedRenderState;

struct LayoutCase {
    const char* what;
    cVX9PackedRenderState state;
    uint32 value;
    uint32 mask;
};

// A state with every switch off and every code left out, so that one setting stands alone.
cVX9PackedRenderState Only(bool c, bool dw, bool dt, bool at, bool b, int32 tex, bool cull, int32 df, int32 bs,
                           int32 bd, int32 af, float ar, int32 e0, int32 e1) {
    return VX9PackRenderState(c, dw, dt, at, b, tex, cull, df, bs, bd, af, ar, e0, e1);
}

constexpr float kNoRef = kVX9PackedRenderStateAlphaRefDontCare;
constexpr uint32 kSwitchesOnly = 0x1000007Fu; // bits 0-6 and 28

} // namespace

TEST(PackedRenderState, BitLayout) {
    const LayoutCase cases[] = {
        {"nothing cared for", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0, kSwitchesOnly},
        {"colour writes", Only(1, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x1, kSwitchesOnly},
        {"depth writes", Only(0, 1, 0, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x2, kSwitchesOnly},
        {"depth test", Only(0, 0, 1, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x4, kSwitchesOnly},
        {"alpha test", Only(0, 0, 0, 1, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x8, kSwitchesOnly},
        {"blending", Only(0, 0, 0, 0, 1, 0, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x10, kSwitchesOnly},
        {"texturing 1", Only(0, 0, 0, 0, 0, 1, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x20, kSwitchesOnly},
        {"texturing -3 as 1", Only(0, 0, 0, 0, 0, -3, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x20, kSwitchesOnly},
        {"texturing 2", Only(0, 0, 0, 0, 0, 2, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x10000020, kSwitchesOnly},
        {"texturing 7 as 2", Only(0, 0, 0, 0, 0, 7, 0, -1, -1, -1, -1, kNoRef, -1, -1), 0x10000020, kSwitchesOnly},
        {"culling", Only(0, 0, 0, 0, 0, 0, 1, -1, -1, -1, -1, kNoRef, -1, -1), 0x40, kSwitchesOnly},
        {"depth function 7", Only(0, 0, 0, 0, 0, 0, 0, 7, -1, -1, -1, kNoRef, -1, -1), 7u << 7, kSwitchesOnly | PRS::kDepthFuncMask},
        {"depth function 9 as 1", Only(0, 0, 0, 0, 0, 0, 0, 9, -1, -1, -1, kNoRef, -1, -1), 1u << 7, kSwitchesOnly | PRS::kDepthFuncMask},
        {"alpha function 6", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 6, kNoRef, -1, -1), 6u << 10, kSwitchesOnly | PRS::kAlphaFuncMask},
        {"blend source 10", Only(0, 0, 0, 0, 0, 0, 0, -1, 10, -1, -1, kNoRef, -1, -1), 10u << 13, kSwitchesOnly | PRS::kBlendSourceMask},
        {"blend destination 9", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, 9, -1, kNoRef, -1, -1), 9u << 17, kSwitchesOnly | PRS::kBlendDestMask},
        {"alpha reference 1.0", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 1.0f, -1, -1), 15u << 21, kSwitchesOnly | PRS::kAlphaRefMask},
        {"alpha reference 0.0", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 0.0f, -1, -1), 0, kSwitchesOnly | PRS::kAlphaRefMask},
        {"alpha reference 0.5 as 8", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 0.5f, -1, -1), 8u << 21, kSwitchesOnly | PRS::kAlphaRefMask},
        {"stage 0 mode 4", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, 4, -1), 4u << 25, kSwitchesOnly | PRS::kEnvMode0Mask},
        {"stage 1 mode 5", Only(0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, kNoRef, -1, 5), 5u << 29, kSwitchesOnly | PRS::kEnvMode1Mask},
        {"everything", Only(1, 1, 1, 1, 1, 2, 1, 3, 4, 5, 1, 0.5f, 1, 1), 0x330A85FF, 0xFFFFFFFF},
    };
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(c.state.value, c.value) << c.what;
        EXPECT_EQ(c.state.mask, c.mask) << c.what;
    }
}

TEST(PackedRenderState, RepackingStartsAfresh) {
    cVX9PackedRenderState s;
    s.PackRenderState(true, true, true, true, true, 2, true, 7, 10, 9, 7, 1.0f, 7, 7);
    s.PackRenderState(false, false, false, false, false, 0, false, -1, -1, -1, -1, kNoRef, -1, -1);
    EXPECT_EQ(s.value, 0u);
    EXPECT_EQ(s.mask, kSwitchesOnly);
}
