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

TEST(PackedRenderState, EveryFieldComesBackAsPacked) {
    // A spread of values for each code, -1 (left out) among them, packed in many combinations:
    // each field reads back as its low bits, and the mask leaves out exactly the fields given -1.
    struct Code {
        uint32 mask, shift, width;
    };
    const Code depth{PRS::kDepthFuncMask, PRS::kDepthFuncShift, 3}, alpha{PRS::kAlphaFuncMask, PRS::kAlphaFuncShift, 3},
        source{PRS::kBlendSourceMask, PRS::kBlendSourceShift, 4}, dest{PRS::kBlendDestMask, PRS::kBlendDestShift, 4},
        env0{PRS::kEnvMode0Mask, PRS::kEnvMode0Shift, 3}, env1{PRS::kEnvMode1Mask, PRS::kEnvMode1Shift, 3};
    uint32 seed = 12345;
    const auto next = [&](int32 n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32>((seed >> 16) % uint32(n));
    };
    for (int round = 0; round < 500; ++round) {
        const int32 codes[6] = {next(18) - 1, next(18) - 1, next(18) - 1, next(18) - 1, next(18) - 1, next(18) - 1};
        const int32 refStep = next(17) - 1; // -1: left out; else 0 to 15 fifteenths
        const float ref = refStep < 0 ? kNoRef : refStep / 15.0f;
        const bool sw[6] = {next(2) == 1, next(2) == 1, next(2) == 1, next(2) == 1, next(2) == 1, next(2) == 1};
        const int32 texturing = next(5) - 2;
        const cVX9PackedRenderState s = VX9PackRenderState(sw[0], sw[1], sw[2], sw[3], sw[4], texturing, sw[5], codes[0],
                                                           codes[1], codes[2], codes[3], ref, codes[4], codes[5]);
        const Code* fields[6] = {&depth, &source, &dest, &alpha, &env0, &env1};
        for (int f = 0; f < 6; ++f) {
            const Code& c = *fields[f];
            if (codes[f] == -1) {
                EXPECT_EQ(s.mask & c.mask, 0u) << round << " field " << f;
                EXPECT_EQ(s.value & c.mask, 0u) << round << " field " << f;
            } else {
                EXPECT_EQ(s.mask & c.mask, c.mask) << round << " field " << f;
                EXPECT_EQ(PRS::Field(s.value, c.mask, c.shift), uint32(codes[f]) & ((1u << c.width) - 1))
                    << round << " field " << f;
            }
        }
        if (refStep < 0) {
            EXPECT_EQ(s.mask & PRS::kAlphaRefMask, 0u) << round;
        } else {
            const uint32 stored = PRS::Field(s.value, PRS::kAlphaRefMask, PRS::kAlphaRefShift);
            EXPECT_EQ(stored, uint32(refStep)) << round;
            EXPECT_NEAR(stored * 0.06666667f, ref, 1e-6) << round;
        }
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ((s.value >> b) & 1u, sw[b] ? 1u : 0u) << round << " switch " << b;
        EXPECT_EQ((s.value >> 6) & 1u, sw[5] ? 1u : 0u) << round;
        EXPECT_EQ((s.value >> 5) & 1u, texturing != 0 ? 1u : 0u) << round;
        EXPECT_EQ((s.value >> 28) & 1u, texturing >= 2 ? 1u : 0u) << round;
        EXPECT_EQ(s.mask & kSwitchesOnly, kSwitchesOnly) << round;
    }
}
