// Every setter of the driver handed values outside its enumerations and stages outside the device:
// each is refused or ignored without reading or writing outside the driver's tables, and a draw
// afterwards still reaches GL.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "gdriver/driver_fixture.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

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

// Sizes, counts and positions far past anything the driver holds, through every public call that
// takes one without a caller array of that length: each is refused with its error (or answers
// nothing), none throws or takes memory for it, and a draw afterwards still reaches GL.
TEST_F(OutOfRangeValues, AbsurdSizesAreRefusedWithoutThrowing) {
    constexpr uint32 kHuge = 0xffffffffu;
    constexpr int32 kLargest = std::numeric_limits<int32>::max();
    cIKWGDriverVertexBufferExtension* vb = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    cIKWGSnapshotExtension* snapshot = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, reinterpret_cast<void**>(&vb)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    driver->Flush();
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 4, 4, 1, kGDTextureHintNone);
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    ASSERT_NE(region, 0u);
    const uint32 texels[16] = {};
    const struct {
        const char* what;
        std::function<bool()> call; // false when the call's answer is not the one expected
        uint32 error;
    } cases[] = {
        {"a texture of 2^32 - 1 on a side",
         [&] {
             return driver->IsTexture(
                 driver->CreateTexture(kGDInternalRGBA8, kHuge, kHuge, 1, kGDTextureHintNone));
         },
         kGDErrorResource},
        {"2^32 - 1 levels, cut to the chain",
         [&] {
             return driver->IsTexture(
                 driver->CreateTexture(kGDInternalRGBA8, 16, 16, kHuge, kGDTextureHintNone));
         },
         kGDErrorNone},
        {"a rectangle at 2^32 - 1",
         [&] {
             return !driver->LoadTextureLevel(texture, 0, kHuge, kHuge, kHuge, kHuge, kGDTexFormatBGRA,
                                              kGDTypeUnsignedByte, 0, texels);
         },
         kGDErrorResource},
        {"level 2^32 - 1",
         [&] {
             return !driver->LoadTextureLevel(texture, kHuge, 0, 0, 1, 1, kGDTexFormatBGRA,
                                              kGDTypeUnsignedByte, 0, texels);
         },
         kGDErrorResource},
        {"a row length of 2^32 - 1 for one row",
         [&] {
             return driver->LoadTextureLevel(texture, 0, 0, 0, 4, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte,
                                             kHuge, texels);
         },
         kGDErrorNone},
        {"an image of the largest int on a side",
         [&] {
             driver->TexStage(0);
             driver->BindTexture(kGDTexture2D,
                                 driver->CreateTexture(kGDInternalRGBA8, 0, 0, 1, kGDTextureHintNone));
             driver->GetError();
             driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, kLargest, kLargest, 0, kGDTexFormatBGRA,
                                kGDTypeUnsignedByte, texels);
             return true;
         },
         kGDErrorBadValue},
        {"2^32 - 1 vertices from the buffer", [&] { return vb->GetVertices(0, kHuge) == nullptr; },
         kGDErrorNone},
        {"2^32 - 1 more vertices in a lock",
         [&] {
             const bool locked = vb->GetVertices(0, 4) != nullptr;
             const bool refused = vb->ContinueVertices(0, kHuge) == nullptr;
             vb->ReleaseVertices(0);
             return locked && refused;
         },
         kGDErrorNone},
        {"a region copy of the largest int on a side",
         [&] {
             return !regions->ReadBufferRegion(region, 0, 0, kLargest, kLargest, 0, 0) &&
                    !regions->DrawBufferRegion(region, kLargest, kLargest, kLargest, kLargest, 0, 0);
         },
         kGDErrorNone},
        {"a snapshot of the largest int on a side",
         [&] {
             cIKWBuffer* copy = snapshot->CopyColorBuffer(0, 0, kLargest, kLargest, nullptr);
             const bool ready = copy && copy->IsReady();
             if (copy)
                 copy->Release();
             return !ready;
         },
         kGDErrorNone},
        {"a negative texture count",
         [&] {
             uint32 ids[1] = {12345};
             driver->GenTextures(std::numeric_limits<int32>::min(), ids);
             driver->DeleteTextures(std::numeric_limits<int32>::min(), ids);
             return ids[0] == 12345;
         },
         kGDErrorNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = false;
        EXPECT_NO_THROW(answered = c.call());
        EXPECT_TRUE(answered);
        EXPECT_EQ(driver->GetError(), c.error);
    }
    snapshot->Release();
    regions->Release();
    vb->Release();

    const sVF_V3F tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
}

} // namespace
