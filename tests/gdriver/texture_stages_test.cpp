// Texture stages on the recording GL: combiners and environment modes as the texture environment GL
// ends up with, the lazy apply before a draw, the stage's texture, coordinates and matrix, and the
// stage states of the device as GL calls.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gdriver/driver_fixture.h"
#include "gdriver/gl/gl_device.h"

namespace {

// The texture environment, GL_TEXTURE_2D and the texture parameters of each unit, replayed from
// every recorded call.
struct UnitState {
    std::map<double, double> env; // glTexEnv name -> value
    std::map<double, double> parameters;
    bool texturing = false;
};

struct GLState {
    UnitState units[2];
};

GLState Replay(const std::vector<GLCall>& calls) {
    GLState state;
    size_t unit = 0;
    for (const GLCall& call : calls) {
        if (call.name == "ActiveTexture")
            unit = size_t(call.Arg(0) - GL_TEXTURE0);
        else if (unit >= 2)
            continue;
        else if (call.name == "TexEnvi" || call.name == "TexEnvf")
            state.units[unit].env[call.Arg(1)] = call.Arg(2);
        else if (call.name == "TexParameteri")
            state.units[unit].parameters[call.Arg(1)] = call.Arg(2);
        else if ((call.name == "Enable" || call.name == "Disable") && call.Arg(0) == GL_TEXTURE_2D)
            state.units[unit].texturing = call.name == "Enable";
    }
    return state;
}

class TextureStages : public RecordedDriver {
protected:
    void SetUp() override {
        RecordedDriver::SetUp();
        texture = MakeTexture(kGDInternalRGBA8);
    }
    uint32 MakeTexture(eGDInternalTextureFormat format) {
        const uint32 texels[4] = {0xffffffff, 0xff000000, 0xff000000, 0xffffffff};
        const uint32 id = driver->CreateTexture(format, 2, 2, 1, kGDTextureHintNone);
        EXPECT_TRUE(driver->LoadTextureLevel(id, 0, 0, 0, 2, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
        return id;
    }
    // A textured triangle, drawn at once.
    void Draw() {
        const sVF_V3F_C4UB_T2F v[3] = {{0, 0, 0, 0xffffffff, 0, 0}, {1, 0, 0, 0xffffffff, 1, 0},
                                       {0, 1, 0, 0xffffffff, 0, 1}};
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, v);
        driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        driver->ColorMask(true); // an ordered state: the queue is drawn first
    }
    uint32 StageState(uint32 stage, uint32 type) {
        uint32 value = 0;
        impl()->Device()->GetTextureStageState(stage, type, &value);
        return value;
    }
    UnitState Unit(size_t unit) { return Replay(gl().history).units[unit]; }

    uint32 texture = 0;
};

TEST_F(TextureStages, CombinersBecomeTheTextureEnvironment) {
    using C = cGDCombiner;
    // Argument bytes: source in the low four bits (0 texture, 1 previous, 2 constant, 3 primary
    // colour), operand index in the high four.
    struct Case {
        const char* what;
        C combiner;
        std::map<double, double> env; // what GL must hold afterwards
    };
    auto combiner = [](uint8 colorOp, uint8 a0, uint8 a1, uint8 a2, uint8 alphaOp, uint8 b0, uint8 b1,
                       uint8 colorScale, uint8 alphaScale) {
        C c;
        c.colorOp = colorOp;
        c.colorArg[0] = a0;
        c.colorArg[1] = a1;
        c.colorArg[2] = a2;
        c.alphaOp = alphaOp;
        c.alphaArg[0] = b0;
        c.alphaArg[1] = b1;
        c.alphaArg[2] = 0;
        c.colorScale = colorScale;
        c.alphaScale = alphaScale;
        return c;
    };
    const Case cases[] = {
        {"texture times vertex colour", combiner(C::kModulate, 0, 3, 1, C::kModulate, 0, 3, 0, 0),
         {{GL_COMBINE_RGB, GL_MODULATE},
          {GL_SOURCE0_RGB, GL_TEXTURE},
          {GL_SOURCE1_RGB, GL_PRIMARY_COLOR},
          {GL_RGB_SCALE, 1.0},
          {GL_COMBINE_ALPHA, GL_MODULATE},
          {GL_SOURCE0_ALPHA, GL_TEXTURE},
          {GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR},
          {GL_ALPHA_SCALE, 1.0}}},
        {"modulate 2x by the previous stage", combiner(C::kModulate, 0, 1, 1, C::kSelectArg1, 1, 1, 1, 0),
         {{GL_COMBINE_RGB, GL_MODULATE},
          {GL_SOURCE1_RGB, GL_PREVIOUS},
          {GL_RGB_SCALE, 2.0},
          {GL_COMBINE_ALPHA, GL_REPLACE},
          {GL_SOURCE0_ALPHA, GL_PREVIOUS}}},
        {"modulate 4x, alpha 2x", combiner(C::kModulate, 0, 3, 1, C::kModulate, 0, 3, 2, 1),
         {{GL_RGB_SCALE, 4.0}, {GL_ALPHA_SCALE, 2.0}}},
        {"add the constant", combiner(C::kAdd, 0, 2, 1, C::kAdd, 0, 2, 0, 0),
         {{GL_COMBINE_RGB, GL_ADD}, {GL_SOURCE1_RGB, GL_CONSTANT}, {GL_COMBINE_ALPHA, GL_ADD}, {GL_RGB_SCALE, 1.0}}},
        {"add signed 2x", combiner(C::kAddSigned, 0, 3, 1, C::kAddSigned, 0, 3, 1, 0),
         {{GL_COMBINE_RGB, GL_ADD_SIGNED}, {GL_RGB_SCALE, 2.0}, {GL_COMBINE_ALPHA, GL_ADD_SIGNED}}},
        {"blend by the texture's alpha", combiner(C::kBlendAlpha, 0, 1, 0, C::kSelectArg1, 3, 3, 0, 0),
         {{GL_COMBINE_RGB, GL_INTERPOLATE}, {GL_SOURCE2_RGB, GL_TEXTURE}, {GL_OPERAND2_RGB, GL_SRC_ALPHA}}},
        // Each blend names its own weight, whatever the blend before it used.
        {"blend by the previous alpha", combiner(C::kBlendAlpha, 2, 0, 1, C::kSelectArg1, 3, 3, 0, 0),
         {{GL_COMBINE_RGB, GL_INTERPOLATE},
          {GL_SOURCE0_RGB, GL_CONSTANT},
          {GL_SOURCE1_RGB, GL_TEXTURE},
          {GL_SOURCE2_RGB, GL_PREVIOUS},
          {GL_OPERAND2_RGB, GL_SRC_ALPHA}}},
        // (the helper names the texture as the alpha blend's weight)
        {"blend by the vertex alpha", combiner(C::kBlendAlpha, 0, 1, 3, C::kBlendAlpha, 0, 1, 0, 0),
         {{GL_SOURCE2_RGB, GL_PRIMARY_COLOR}, {GL_COMBINE_ALPHA, GL_INTERPOLATE}, {GL_SOURCE2_ALPHA, GL_TEXTURE},
          {GL_OPERAND2_ALPHA, GL_SRC_ALPHA}}},
        {"blend by the constant's alpha", combiner(C::kBlendAlpha, 0, 1, 2, C::kSelectArg1, 0, 0, 0, 0),
         {{GL_SOURCE2_RGB, GL_CONSTANT}, {GL_OPERAND0_RGB, GL_SRC_COLOR}, {GL_OPERAND1_RGB, GL_SRC_COLOR}}},
        {"dot product", combiner(C::kDot3, 0, 3, 1, C::kSelectArg1, 0, 0, 0, 0),
         {{GL_COMBINE_RGB, GL_DOT3_RGB}, {GL_COMBINE_ALPHA, GL_REPLACE}, {GL_SOURCE0_ALPHA, GL_TEXTURE}}},
        {"the constant alone", combiner(C::kSelectArg1, 2, 0, 0, C::kSelectArg1, 2, 0, 0, 0),
         {{GL_COMBINE_RGB, GL_REPLACE}, {GL_SOURCE0_RGB, GL_CONSTANT}, {GL_SOURCE0_ALPHA, GL_CONSTANT}}},
    };
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, texture);
    driver->Enable(kGDStateTexturing);
    for (const Case& c : cases) {
        driver->SetCombiner(c.combiner, 0);
        Draw();
        const UnitState unit = Unit(0);
        EXPECT_TRUE(unit.texturing) << c.what;
        for (const auto& [name, value] : c.env) {
            const auto found = unit.env.find(name);
            ASSERT_NE(found, unit.env.end()) << c.what << ": 0x" << std::hex << name << " never set";
            EXPECT_EQ(found->second, value) << c.what << ": 0x" << std::hex << name;
        }
    }
    // Complement and alpha-replicate bits of an argument reach the device's arguments and become
    // GL operands: operand 1 is one minus the colour, 2 the alpha, 3 one minus the alpha.
    driver->SetCombiner(combiner(C::kModulate, 0x10, 0x23, 1, C::kModulate, 0x30, 3, 0, 0), 0);
    Draw();
    EXPECT_EQ(StageState(0, kTSSColorArg1), kD3DTATexture | 0x10);
    EXPECT_EQ(StageState(0, kTSSColorArg2), kD3DTADiffuse | 0x20);
    EXPECT_EQ(StageState(0, kTSSAlphaArg1), kD3DTATexture | 0x10);
    UnitState unit = Unit(0);
    EXPECT_EQ(unit.env[GL_OPERAND0_RGB], GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(unit.env[GL_OPERAND1_RGB], GL_SRC_ALPHA);
    EXPECT_EQ(unit.env[GL_OPERAND0_ALPHA], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(unit.env[GL_OPERAND1_ALPHA], GL_SRC_ALPHA);
    driver->SetCombiner(combiner(C::kModulate, 0x30, 0x03, 1, C::kModulate, 0, 3, 0, 0), 0);
    Draw();
    unit = Unit(0);
    EXPECT_EQ(unit.env[GL_OPERAND0_RGB], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(unit.env[GL_OPERAND1_RGB], GL_SRC_COLOR);
    EXPECT_EQ(unit.env[GL_OPERAND0_ALPHA], GL_SRC_ALPHA);
}

TEST_F(TextureStages, StagesReachTheDeviceOnlyBeforeADrawAndLastOneFrame) {
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, texture);
    driver->Enable(kGDStateTexturing);
    driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvModulate);
    EXPECT_EQ(gl().CountWith("Enable", GL_TEXTURE_2D), 0u) << "nothing before a draw";
    Draw();
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_MODULATE);
    EXPECT_TRUE(Unit(0).texturing);

    // Two combiners on one stage within one frame both reach the device.
    cGDCombiner add;
    add.colorOp = cGDCombiner::kAdd;
    driver->SetCombiner(add, 0);
    Draw();
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_ADD);
    cGDCombiner modulate;
    driver->SetCombiner(modulate, 0);
    Draw();
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_MODULATE);

    // The next frame starts from the stage defaults: texturing off.
    driver->Flush();
    Draw();
    EXPECT_FALSE(Unit(0).texturing);
}

TEST_F(TextureStages, EnvironmentModesFollowTheTexturesAlpha) {
    const uint32 opaque = MakeTexture(kGDInternalRGB24);
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, opaque);
    driver->Enable(kGDStateTexturing);
    driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvModulate);
    Draw();
    // Without alpha: alpha = the previous stage's, unmodulated.
    EXPECT_EQ(StageState(0, kTSSAlphaOp), kD3DTOPSelectArg1);
    EXPECT_EQ(StageState(0, kTSSAlphaArg1), kD3DTACurrent);
    EXPECT_EQ(Unit(0).env[GL_COMBINE_ALPHA], GL_REPLACE);
    EXPECT_EQ(Unit(0).env[GL_SOURCE0_ALPHA], GL_PREVIOUS);

    driver->BindTexture(kGDTexture2D, texture); // has alpha: modulated
    Draw();
    EXPECT_EQ(StageState(0, kTSSAlphaOp), kD3DTOPModulate);
    EXPECT_EQ(Unit(0).env[GL_COMBINE_ALPHA], GL_MODULATE);

    // Decal with alpha blends by the texture's alpha; replace takes the texture.
    driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvDecal);
    Draw();
    EXPECT_EQ(StageState(0, kTSSColorOp), kD3DTOPBlendTextureAlpha);
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_INTERPOLATE);
    driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvReplace);
    Draw();
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_REPLACE);
    EXPECT_EQ(Unit(0).env[GL_SOURCE0_RGB], GL_TEXTURE);
}

TEST_F(TextureStages, AStageWithoutAUsableTextureIsSwitchedOff) {
    uint32 id = MakeTexture(kGDInternalRGBA8);
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, id);
    driver->Enable(kGDStateTexturing);
    Draw();
    ASSERT_TRUE(Unit(0).texturing);
    driver->DeleteTextures(1, &id);
    driver->BindTexture(kGDTexture2D, id); // the freed handle
    Draw();
    EXPECT_FALSE(Unit(0).texturing);
    EXPECT_EQ(StageState(0, kTSSColorOp), kD3DTOPDisable);
    EXPECT_EQ(StageState(0, kTSSAlphaOp), kD3DTOPDisable);
}

TEST_F(TextureStages, CoordinatesMatricesAndFilters) {
    driver->TexStage(0);
    // Camera-space normals from coordinate set 3.
    driver->TexStageCoord(eGDTexCoordSource(35));
    EXPECT_EQ(StageState(0, kTSSTexCoordIndex), 0x10003u);
    driver->TexStageCoord(eGDTexCoordSource(17)); // positions
    EXPECT_EQ(StageState(0, kTSSTexCoordIndex), 0x20001u);
    for (const uint32 refused : {8u, 31u, 47u, 56u}) {
        driver->TexStageCoord(eGDTexCoordSource(refused));
        EXPECT_EQ(driver->GetError(), kGDErrorBadValue) << refused;
        EXPECT_EQ(StageState(0, kTSSTexCoordIndex), 0x20001u) << refused;
    }

    // A texture matrix turns the transform on; the identity turns it off.
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    driver->TexStageMatrix(scale, 0, 2, kGDTexMatProjected);
    EXPECT_EQ(StageState(0, kTSSTextureTransformFlags), 0x102u);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    driver->TexStageMatrix(identity, 0, 2, kGDTexMatProjected);
    EXPECT_EQ(StageState(0, kTSSTextureTransformFlags), 0u);

    // Filters: a wrap code as the minification filter leaves the device's filters alone.
    driver->BindTexture(kGDTexture2D, texture);
    driver->Enable(kGDStateTexturing);
    driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexLinearMipmapNearest);
    Draw();
    EXPECT_EQ(StageState(0, kTSSMinFilter), kD3DTFGLinear);
    EXPECT_EQ(StageState(0, kTSSMipFilter), kD3DTFPPoint);
    EXPECT_EQ(Unit(0).parameters[GL_TEXTURE_MIN_FILTER], GL_LINEAR_MIPMAP_NEAREST);
    driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexRepeat);
    Draw();
    EXPECT_EQ(StageState(0, kTSSMinFilter), kD3DTFGLinear);
    EXPECT_EQ(StageState(0, kTSSMipFilter), kD3DTFPPoint);
}

TEST_F(TextureStages, CameraSpaceCoordinatesFollowEachDrawsModelView) {
    // Coordinates from the camera-space position: GL is handed the object-space position, so the
    // texture matrix GL uses is the stage's matrix times the model-view of the draw. Two models drawn
    // with one texture matrix, each under its own model-view, each get their own.
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, texture);
    driver->Enable(kGDStateTexturing);
    driver->TexStageCoord(eGDTexCoordSource(16));
    const float scale[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float first[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, -10, 1};
    const float second[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -7, 2, -10, 1};
    driver->MatrixMode(kGDMatrixModelView);
    for (const float* modelView : {first, second, first}) {
        driver->LoadMatrix(modelView);
        driver->TexStageMatrix(scale, 0, 2, eGDTexMatFlags(0));
        gl().Clear();
        Draw();
        const std::vector<GLCall> products = gl().Named("MultMatrixf");
        ASSERT_FALSE(products.empty()) << "the draw under model-view " << modelView[12] << " kept the last product";
        EXPECT_EQ(products.back().floats, std::vector<float>(modelView, modelView + 16));
    }
}

// A mip chain that stops before 1 x 1 (16, 8, 4, as chains of DXT blocks do): every level goes
// to GL and the top level is set, so a mip-mapping filter finds the texture complete.
TEST_F(TextureStages, AMipChainGoesToGLWholeWithItsTopLevel) {
    const uint32 id = driver->CreateTexture(kGDInternalRGBA8, 16, 16, 3, kGDTextureHintNone);
    const std::vector<uint32> texels(16 * 16, 0xff808080);
    for (uint32 level = 0; level < 3; ++level)
        ASSERT_TRUE(driver->LoadTextureLevel(id, level, 0, 0, 16 >> level, 16 >> level, kGDTexFormatBGRA,
                                             kGDTypeUnsignedByte, 0, texels.data()));
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, id);
    driver->Enable(kGDStateTexturing);
    driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexLinearMipmapLinear);
    Draw();
    std::vector<int> levels;
    for (const GLCall& call : gl().Named("TexImage2D"))
        levels.push_back(int(call.Arg(1)));
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Unit(0).parameters[GL_TEXTURE_MAX_LEVEL], 2);
}

TEST_F(TextureStages, DeviceStageStatesAsGLCalls) {
    IDirect3DDevice7* device = impl()->Device();
    // Disabling the colour operation switches the unit off and puts the scale back to 1; modulate 2x
    // switches it on with scale 2.
    device->SetTextureStageState(0, kTSSColorOp, kD3DTOPModulate4X);
    device->SetTextureStageState(0, kTSSColorOp, kD3DTOPDisable);
    EXPECT_FALSE(Unit(0).texturing);
    EXPECT_EQ(Unit(0).env[GL_RGB_SCALE], 1.0);
    device->SetTextureStageState(0, kTSSColorOp, kD3DTOPModulate2X);
    EXPECT_TRUE(Unit(0).texturing);
    EXPECT_EQ(Unit(0).env[GL_RGB_SCALE], 2.0);
    EXPECT_EQ(Unit(0).env[GL_COMBINE_RGB], GL_MODULATE);

    // Disabling the alpha operation changes neither texturing nor the alpha function; the alpha
    // scale goes back to 1.
    device->SetTextureStageState(0, kTSSAlphaOp, kD3DTOPModulate2X);
    device->SetTextureStageState(0, kTSSAlphaOp, kD3DTOPDisable);
    EXPECT_TRUE(Unit(0).texturing);
    EXPECT_EQ(Unit(0).env[GL_COMBINE_ALPHA], GL_MODULATE);
    EXPECT_EQ(Unit(0).env[GL_ALPHA_SCALE], 1.0);

    // Addressing: wrap repeats on both axes; mirror, clamp and border clamp to the edge texels.
    for (const uint32 mode : {2u, 3u, 4u}) {
        device->SetTextureStageState(1, kTSSAddress, kD3DTADDRESSWrap);
        device->SetTextureStageState(1, kTSSAddress, mode);
        EXPECT_EQ(Unit(1).parameters[GL_TEXTURE_WRAP_S], GL_CLAMP_TO_EDGE) << mode;
        EXPECT_EQ(Unit(1).parameters[GL_TEXTURE_WRAP_T], GL_CLAMP_TO_EDGE) << mode;
    }
    device->SetTextureStageState(1, kTSSAddress, kD3DTADDRESSWrap);
    EXPECT_EQ(Unit(1).parameters[GL_TEXTURE_WRAP_S], GL_REPEAT);
    EXPECT_EQ(Unit(1).parameters[GL_TEXTURE_WRAP_T], GL_REPEAT);

    // Units 2 and above do not exist.
    const size_t before = gl().history.size();
    device->SetTextureStageState(2, kTSSColorOp, kD3DTOPModulate);
    device->SetTexture(2, nullptr);
    EXPECT_EQ(gl().history.size(), before);

    // No surface: texturing off on the unit.
    device->SetTexture(0, nullptr);
    EXPECT_FALSE(Unit(0).texturing);
}

TEST_F(TextureStages, ATextureDeletedWhileBothStagesSampleItGoesOnceTheyLetGo) {
    // The device's two units hold the texture's surface. Deleted, the texture is switched off on
    // its stages when they are applied again (a stage is re-applied only once changed), and its GL
    // texture goes once, when the last unit takes another texture.
    for (const uint32 stage : {0u, 1u}) {
        driver->TexStage(stage);
        driver->BindTexture(kGDTexture2D, texture);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvModulate);
        driver->Enable(kGDStateTexturing);
    }
    Draw();
    ASSERT_TRUE(Unit(0).texturing && Unit(1).texturing);
    gl().Clear();
    driver->DeleteTextures(1, &texture);
    for (const uint32 stage : {0u, 1u}) {
        driver->TexStage(stage);
        driver->Enable(kGDStateTexturing);
    }
    Draw();
    EXPECT_FALSE(Unit(0).texturing);
    EXPECT_FALSE(Unit(1).texturing);
    // A stage switched off keeps its unit's surface; a new texture (perhaps under the same handle)
    // on one stage, then on the other, takes it from the units one after the other.
    const uint32 next = MakeTexture(kGDInternalRGBA8);
    for (const uint32 stage : {1u, 0u}) {
        driver->TexStage(stage);
        driver->BindTexture(kGDTexture2D, next);
        driver->Enable(kGDStateTexturing);
        Draw();
        EXPECT_TRUE(Unit(stage).texturing);
        EXPECT_EQ(gl().Count("DeleteTextures"), stage == 1 ? 0u : 1u) << "the deleted texture's GL texture";
    }
    driver->DeleteTextures(1, &next);
    Draw();
}

} // namespace
