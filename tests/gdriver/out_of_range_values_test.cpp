// Every setter of the driver handed values outside its enumerations and stages outside the device:
// each is refused or ignored without reading or writing outside the driver's tables, and a draw
// afterwards still reaches GL.
#include <gtest/gtest.h>

#include <limits>

#include "gdriver/driver_fixture.h"
#include "gdriver/kw_gdriver_extensions.h"

namespace {

using OutOfRangeValues = RecordedDriver;

TEST_F(OutOfRangeValues, AreRefusedWithoutTouchingMemoryOutsideTheTables) {
    const uint32 values[] = {8, 11, 31, 64, 255, 256, 1000, 0x7fffffff, 0x80000000, 0xffffffff};
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    cIKWGDriverLightingExtension* lighting = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverLightingExtensionIID, reinterpret_cast<void**>(&lighting)));
    for (const uint32 v : values) {
        SCOPED_TRACE(testing::Message() << "value " << v);
        driver->Enable(eGDDriverState(v));
        driver->Disable(eGDDriverState(v));
        EXPECT_FALSE(driver->IsEnabled(eGDDriverState(v)));
        bool b = false;
        int32 i = 0;
        float f[16] = {};
        driver->GetBoolean(eGDParameter(v), &b);
        driver->GetInteger(eGDParameter(v), &i);
        driver->GetFloat(eGDParameter(v), f);
        driver->DepthFunc(eGDTestFunc(v));
        driver->StencilOp(eGDStencilOp(v), eGDStencilOp(v), eGDStencilOp(v));
        driver->BlendFunc(eGDBlend(v), eGDBlend(v));
        driver->AlphaFunc(eGDTestFunc(v), 0.5f);
        driver->ShadeModel(eGDShade(v));
        driver->Fog(eGDFogParamType(v), eGDFogParam(v));
        driver->Fog(kGDFogMode, eGDFogParam(v));
        driver->Fog(eGDFogParamType(v), colour);
        driver->MatrixMode(eGDMatrixTarget(v));
        driver->LoadMatrix(matrix);
        driver->LoadIdentity();
        driver->MatrixMode(kGDMatrixModelView);
        driver->PixelStore(eGDParameter(v), 3);
        driver->PolygonOffset(v);

        driver->TexStage(0);
        driver->TexEnv(eGDTextureEnvTarget(v), kGDTextureEnvMode, kGDTexEnvModulate);
        driver->TexEnv(kGDTextureEnv, eGDTextureEnvParamType(v), eGDTextureEnvModeParam(v));
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, eGDTextureEnvModeParam(v));
        driver->TexEnv(kGDTextureEnv, eGDTextureEnvParamType(v), colour);
        driver->TexParameter(kGDTexture2D, eGDTextureParamType(v), kGDTexLinear);
        driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, eGDTextureParam(v));
        driver->TexParameter(kGDTexture2D, kGDTexParamWrapS, eGDTextureParam(v));
        driver->TexStageCoord(eGDTexCoordSource(v));
        driver->TexStageMatrix(matrix, 0, v, eGDTexMatFlags(v));
        driver->TexStageCombine(eGDTextureStageCombineParamType(v), kGDCombineModulate);
        driver->TexStageCombine(kGDCombineColorMode, eGDTextureStageCombineModeParam(v));
        driver->TexStageCombine(eGDTextureStageCombineSourceParamType(v), kGDCombineSourceTexture);
        driver->TexStageCombine(kGDCombineColorSource0, eGDTextureStageCombineSourceParam(v));
        driver->TexStageCombine(eGDTextureStageCombineOperandParamType(v), kGDBlendSrcColor);
        driver->TexStageCombine(kGDCombineColorOperand0, eGDBlend(v));
        driver->TexStageCombine(eGDTextureStageCombineScaleParamType(v), kGDCombineScale1);
        driver->TexStageCombine(kGDCombineColorScale, eGDTextureStageCombineScaleParam(v));
        cGDCombiner combiner;
        combiner.colorOp = uint8(v);
        combiner.alphaOp = uint8(v);
        combiner.colorArg[0] = combiner.colorArg[1] = combiner.colorArg[2] = uint8(v);
        combiner.alphaArg[0] = combiner.alphaArg[1] = combiner.alphaArg[2] = uint8(v);
        combiner.colorScale = combiner.alphaScale = uint8(v);
        driver->SetCombiner(combiner, 0);
        // Stages the device does not have.
        driver->TexStage(v);
        driver->SetTexture(0, v);
        EXPECT_EQ(driver->GetTexture(v), 0u);
        driver->SetCombiner(cGDCombiner{}, v);
        EXPECT_FALSE(driver->IsTexture(v));

        // Textures of formats that do not exist.
        const uint32 t = driver->CreateTexture(eGDInternalTextureFormat(v), 4, 4, 1, eGDTextureHintFlags(v));
        const uint32 texel[16] = {};
        EXPECT_FALSE(driver->LoadTextureLevel(t, 0, 0, 0, 1, 1, eGDTextureFormat(v), eGDType(v), 0, texel));
        driver->DeleteTextures(1, &t);

        lighting->EnableLight(v, true);
        lighting->LightColor(v, 1, colour);
        lighting->LightColor(0, v, colour);
        lighting->LightColor(v, colour, colour, colour);
        lighting->LightPosition(v, colour);
        lighting->LightDirection(v, colour);
        lighting->MaterialColor(v, colour);
        lighting->EnableLight(v, false);

        // Vertex formats and draws of kinds that do not exist.
        EXPECT_EQ(driver->VertexFormatNumElements(kGDVertexFormatV3F_C4UB_2T2F, eGDElementType(v)), 0u);
        driver->VertexFormatElementOffset(kGDVertexFormatV3F_C4UB_2T2F, eGDElementType(v), v);
        driver->VertexFormatStride(eGDVertexFormat(v));
        const sVF_V3F tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
        driver->DrawArrays(eGDPrimType(v), 0, 3);
        const uint16 indices[3] = {0, 1, 2};
        driver->DrawElements(kGDPrimTriangleList, 3, eGDType(v), indices);
        driver->DrawElements(eGDPrimType(v), 3, kGDTypeUnsignedShort, indices);
        driver->Flush();
        driver->GetError();
    }
    // Numbers outside 0 to 1, infinite or not numbers at all, wherever the driver takes a float.
    const float odd[] = {-1.0f, 2.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float f : odd) {
        SCOPED_TRACE(testing::Message() << "float " << f);
        const float four[4] = {f, f, f, f};
        const float sixteen[16] = {f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f};
        driver->AlphaFunc(kGDTestGreater, f);
        driver->ClearColor(f, f, f, f);
        driver->ClearDepth(double(f) * 1e10);
        driver->Clear(kGDClearColor | kGDClearDepth);
        driver->ColorMultiplier(f, f, f);
        driver->AlphaMultiplier(f);
        driver->Fog(kGDFogColor, four);
        driver->Fog(kGDFogDensity, four);
        driver->Fog(kGDFogStart, four);
        driver->Fog(kGDFogEnd, four);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvColor, four);
        driver->LoadMatrix(sixteen);
        driver->TexStageMatrix(sixteen, 0, 2, eGDTexMatFlags(0));
        lighting->LightModelAmbient(f, f, f, f);
        lighting->LightColor(0, 1, four);
        lighting->LightPosition(0, four);
        lighting->LightDirection(0, four);
        lighting->MaterialColor(0, four);
        lighting->MaterialColor(4, four);
        lighting->MaterialColor(four, four, four, four, f);
        const float priority = f;
        const uint32 t = 0;
        driver->PrioritizeTextures(1, &t, &priority);
        const sVF_V3F tri[3] = {{f, f, f}, {1, 0, 0}, {0, 1, 0}};
        driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
        driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        driver->Flush();
        driver->GetError();
    }
    driver->LoadIdentity();
    lighting->Release();

    // The driver still draws.
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, 0);
    driver->DepthFunc(kGDTestLess);
    const sVF_V3F tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
}

} // namespace
