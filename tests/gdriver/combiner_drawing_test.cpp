// The texture combiners drawing for real on Mesa: one quad per combiner setting, sampling a
// one-texel texture under a vertex colour and the texture factor, each read back and compared with
// what its mode, sources, operands and scale compute, for the colour and for alpha. Each setting
// is made twice, once by the separate combine calls and once by a combiner record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "gdriver/offscreen_drawing.h"

namespace combinerdrawing {

constexpr uint32 kSide = 64;
constexpr uint32 kCell = 8;

struct Colour {
    float r, g, b, a; // 0..1
};

// The three inputs: the texel, the vertex (primary) colour and the texture factor.
constexpr uint8 kTexel[4] = {200, 100, 40, 96};   // red, green, blue, alpha
constexpr uint8 kVertex[4] = {80, 160, 240, 200}; // red, green, blue, alpha
constexpr float kFactor[4] = {0.25f, 0.5f, 0.75f, 0.625f};

Colour Input(uint32 source) {
    switch (source) {
    case kGDCombineSourceTexture: return {kTexel[0] / 255.0f, kTexel[1] / 255.0f, kTexel[2] / 255.0f, kTexel[3] / 255.0f};
    case kGDCombineSourceConstant: return {kFactor[0], kFactor[1], kFactor[2], kFactor[3]};
    default: // the previous stage of stage 0 is the vertex colour, as is the primary colour
        return {kVertex[0] / 255.0f, kVertex[1] / 255.0f, kVertex[2] / 255.0f, kVertex[3] / 255.0f};
    }
}

// An argument's value for a colour channel c (0-2) or for alpha (c = 3), after its operand.
float Operand(uint32 source, uint32 operand, int c) {
    const Colour in = Input(source);
    const float channel[4] = {in.r, in.g, in.b, in.a};
    switch (operand) {
    case kGDBlendOneMinusSrcColor: return 1.0f - channel[c];
    case kGDBlendSrcAlpha: return in.a;
    case kGDBlendOneMinusSrcAlpha: return 1.0f - in.a;
    default: return channel[c];
    }
}

struct Setting {
    const char* what;
    uint32 mode, scale;
    uint32 source[3];
    uint32 operand[2];
};

// What a mode computes from its arguments, before clamping.
float Combine(const Setting& s, int c) {
    const float a0 = Operand(s.source[0], s.operand[0], c);
    const float a1 = Operand(s.source[1], s.operand[1], c);
    const float scale = s.scale == kGDCombineScale4 ? 4.0f : s.scale == kGDCombineScale2 ? 2.0f : 1.0f;
    float v = 0;
    switch (s.mode) {
    case kGDCombineReplace: v = a0; break;
    case kGDCombineModulate: v = a0 * a1 * scale; break;
    case kGDCombineAdd: v = a0 + a1; break;
    case kGDCombineAddSigned: v = (a0 + a1 - 0.5f) * (s.scale == kGDCombineScale1 ? 1.0f : 2.0f); break;
    case kGDCombineInterpolate: {
        const float t = Input(s.source[2]).a;
        v = a0 * t + a1 * (1.0f - t);
        break;
    }
    case kGDCombineDot3: {
        v = 0;
        for (int k = 0; k < 3; ++k)
            v += (Operand(s.source[0], s.operand[0], k) - 0.5f) * (Operand(s.source[1], s.operand[1], k) - 0.5f);
        v *= 4.0f;
        break;
    }
    }
    return std::clamp(v, 0.0f, 1.0f);
}

class CombinerDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("gdriver_combiners.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
    }
    void TearDown() override { StopOffscreenDrawing(driver); }

    void Prepare() {
        static constexpr float kOrtho[16] = {2.0f / kSide, 0, 0, 0, 0, -2.0f / kSide, 0, 0, 0, 0, 2, 0, -1, 1, -1, 1};
        driver->SetViewport(0, 0, kSide, kSide);
        driver->MatrixMode(kGDMatrixProjection);
        driver->LoadMatrix(kOrtho);
        driver->MatrixMode(kGDMatrixModelView);
        driver->LoadIdentity();
        driver->ClearColor(0, 0, 0, 0);
        driver->Clear(kGDClearColor);
        driver->Disable(kGDStateDepthTest);
        driver->Disable(kGDStateBlending);
    }

    // A cell of the picture drawn with stage 0 sampling the texel, set up by `set`.
    void Cell(uint32 index, const std::function<void()>& set) {
        driver->TexStage(0);
        driver->BindTexture(kGDTexture2D, texture);
        driver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, kGDTexNearest);
        driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexNearest);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvColor, kFactor);
        set();
        driver->Enable(kGDStateTexturing);
        const float x = float(index % (kSide / kCell) * kCell), y = float(index / (kSide / kCell) * kCell);
        const uint32 colour = kVertex[0] | kVertex[1] << 8 | kVertex[2] << 16 | uint32(kVertex[3]) << 24;
        const sVF_V3F_C4UB_T2F quad[4] = {{x, y, 0.5f, colour, 0, 0},
                                          {x + kCell, y, 0.5f, colour, 1, 0},
                                          {x + kCell, y + kCell, 0.5f, colour, 1, 1},
                                          {x, y + kCell, 0.5f, colour, 0, 1}};
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, quad);
        driver->DrawArrays(kGDPrimQuads, 0, 4);
        driver->ColorMask(true); // draws the queue while the vertices are alive
        driver->Disable(kGDStateTexturing);
    }

    cIKWGDriver* driver = nullptr;
    uint32 texture = 0;
};

TEST_F(CombinerDrawing, EachModeDrawsWhatItsArgumentsCompute) {
    texture = driver->CreateTexture(kGDInternalRGBA8, 1, 1, 1, kGDTextureHintNone);
    const uint32 texel = kTexel[2] | kTexel[1] << 8 | kTexel[0] << 16 | uint32(kTexel[3]) << 24; // BGRA bytes
    ASSERT_TRUE(driver->LoadTextureLevel(texture, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
    const uint32 T = kGDCombineSourceTexture, P = kGDCombineSourcePrevious, K = kGDCombineSourceConstant,
                 D = kGDCombineSourcePrimaryColor;
    const uint32 C = kGDBlendSrcColor, NC = kGDBlendOneMinusSrcColor, A = kGDBlendSrcAlpha,
                 NA = kGDBlendOneMinusSrcAlpha;
    const uint32 x1 = kGDCombineScale1, x2 = kGDCombineScale2, x4 = kGDCombineScale4;
    const Setting settings[] = {
        {"texture", kGDCombineReplace, x1, {T, D, T}, {C, C}},
        {"one minus vertex", kGDCombineReplace, x1, {D, T, T}, {NC, C}},
        {"factor alpha", kGDCombineReplace, x1, {K, T, T}, {A, C}},
        {"one minus texture alpha", kGDCombineReplace, x1, {T, T, T}, {NA, C}},
        {"texture x vertex", kGDCombineModulate, x1, {T, D, T}, {C, C}},
        {"texture x vertex x 2", kGDCombineModulate, x2, {T, D, T}, {C, C}},
        {"texture x factor x 4", kGDCombineModulate, x4, {T, K, T}, {C, C}},
        {"previous x factor alpha", kGDCombineModulate, x1, {P, K, T}, {C, A}},
        {"texture + factor", kGDCombineAdd, x1, {T, K, T}, {C, C}},
        {"texture + vertex signed", kGDCombineAddSigned, x1, {T, D, T}, {C, C}},
        {"factor + one minus texture signed x 2", kGDCombineAddSigned, x2, {K, T, T}, {C, NC}},
        {"by texture alpha", kGDCombineInterpolate, x1, {T, D, T}, {C, C}},
        {"by previous alpha", kGDCombineInterpolate, x1, {T, K, P}, {C, C}},
        {"by factor alpha", kGDCombineInterpolate, x1, {D, T, K}, {C, C}},
        {"by vertex alpha", kGDCombineInterpolate, x1, {K, T, D}, {C, NC}},
        {"texture . vertex", kGDCombineDot3, x1, {T, D, T}, {C, C}},
        {"factor . one minus vertex", kGDCombineDot3, x1, {K, D, T}, {C, NC}},
    };
    // Alpha settings, drawn with the texel's colour and blended by the alpha onto black, since the
    // window keeps no alpha of its own.
    const Setting alphas[] = {
        {"texture alpha", kGDCombineReplace, x1, {T, D, T}, {A, A}},
        {"one minus factor alpha", kGDCombineReplace, x1, {K, T, T}, {NA, A}},
        {"texture x vertex alpha", kGDCombineModulate, x1, {T, D, T}, {A, A}},
        {"texture x factor alpha x 2", kGDCombineModulate, x2, {T, K, T}, {A, A}},
        {"texture + one minus vertex alpha", kGDCombineAdd, x1, {T, D, T}, {A, NA}},
        {"texture + vertex alpha signed", kGDCombineAddSigned, x1, {T, D, T}, {A, A}},
        {"texture to factor alpha by vertex alpha", kGDCombineInterpolate, x1, {T, K, D}, {A, A}},
        {"factor to vertex alpha by texture alpha", kGDCombineInterpolate, x1, {K, P, T}, {A, A}},
    };
    constexpr uint32 kCount = sizeof settings / sizeof settings[0];
    constexpr uint32 kAlphas = sizeof alphas / sizeof alphas[0];
    static_assert(2 * (kCount + kAlphas) <= (kSide / kCell) * (kSide / kCell));
    // The separate calls of a setting for the colour and one for alpha.
    auto separate = [&](const Setting& colour, const Setting& alpha) {
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvCombine);
        driver->TexStageCombine(kGDCombineColorMode, eGDTextureStageCombineModeParam(colour.mode));
        driver->TexStageCombine(kGDCombineColorScale, eGDTextureStageCombineScaleParam(colour.scale));
        driver->TexStageCombine(kGDCombineAlphaMode, eGDTextureStageCombineModeParam(alpha.mode));
        driver->TexStageCombine(kGDCombineAlphaScale, eGDTextureStageCombineScaleParam(alpha.scale));
        for (uint32 k = 0; k < 3; ++k) {
            driver->TexStageCombine(eGDTextureStageCombineSourceParamType(k),
                                    eGDTextureStageCombineSourceParam(colour.source[k]));
            driver->TexStageCombine(eGDTextureStageCombineSourceParamType(4 + k),
                                    eGDTextureStageCombineSourceParam(alpha.source[k]));
        }
        for (uint32 k = 0; k < 2; ++k) {
            driver->TexStageCombine(eGDTextureStageCombineOperandParamType(k), eGDBlend(colour.operand[k]));
            driver->TexStageCombine(eGDTextureStageCombineOperandParamType(4 + k), eGDBlend(alpha.operand[k]));
        }
    };
    // The same by a combiner record: a colour operand index n is operand code 2 + n; an alpha one
    // is 0 for the source alpha and 1 for one minus it.
    auto record = [&](const Setting& colour, const Setting& alpha) {
        cGDCombiner r;
        r.colorOp = uint8(colour.mode);
        r.colorScale = uint8(colour.scale);
        r.alphaOp = uint8(alpha.mode);
        r.alphaScale = uint8(alpha.scale);
        for (uint32 k = 0; k < 3; ++k) {
            r.colorArg[k] = uint8(colour.source[k] | (k < 2 ? (colour.operand[k] - 2) << 4 : 0));
            r.alphaArg[k] = uint8(alpha.source[k] | (k < 2 && alpha.operand[k] == NA ? 1 << 4 : 0));
        }
        driver->SetCombiner(r, 0);
    };
    const Setting& plainAlpha = alphas[2];
    const Setting& plainColour = settings[0];
    Prepare();
    uint32 cell = 0;
    for (const bool byRecord : {false, true}) {
        for (const Setting& s : settings)
            Cell(cell++, [&] { byRecord ? record(s, plainAlpha) : separate(s, plainAlpha); });
        driver->BlendFunc(kGDBlendSrcAlpha, kGDBlendZero);
        driver->Enable(kGDStateBlending);
        for (const Setting& s : alphas)
            Cell(cell++, [&] { byRecord ? record(plainColour, s) : separate(plainColour, s); });
        driver->Disable(kGDStateBlending);
    }
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    const RGBAImage picture = ReadDrawnPixels(0, 0, kSide, kSide);
    bool failed = false;
    cell = 0;
    for (const bool byRecord : {false, true})
        for (uint32 i = 0; i < kCount + kAlphas; ++i, ++cell) {
            const bool alpha = i >= kCount;
            const Setting& s = alpha ? alphas[i - kCount] : settings[i];
            const uint32 x = cell % (kSide / kCell) * kCell + kCell / 2, y = cell / (kSide / kCell) * kCell + kCell / 2;
            const uint8* p = picture.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const float want = alpha ? float(kTexel[c]) * Combine(s, 3) : 255.0f * Combine(s, c);
                EXPECT_NEAR(p[c], want, 3.0f) << s.what << (byRecord ? " (record)" : "") << ", channel " << c;
                failed |= std::abs(p[c] - want) > 3.0f;
            }
        }
    if (failed) {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        const std::string path = std::string(tmp ? tmp : "/tmp") + "/combiner_drawing.png";
        EXPECT_TRUE(WritePNG(path, picture));
        ADD_FAILURE() << "the picture drawn: " << path;
    }
    driver->DeleteTextures(1, &texture);
}

} // namespace combinerdrawing
