// The draw context's state cache against a recording driver: which requests reach the driver, in
// which order, and which are filtered out because the driver already has them.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "ground/auto_ref_count.h"
#include "occupants/neutral_lighting.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"

namespace {

using rendertest::RecordingGDriver;

class DrawContextState : public ::testing::Test {
protected:
    DrawContextState() {
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        driver.Forget();
    }

    RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    VX9DrawContext dc;
};

class GreyLight final : public occtest::NeutralLighting {
public:
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool QueryInterface(uint32, void**) override { return false; }
    void GetGlobalLight(cY3DVector3* out) override { *out = cY3DVector3(0.5f, 0.25f, 1.0f); }
};

} // namespace

TEST(DrawContextLifeCycle, InitReadsTheStagesAndIssuesNothingUntilTheFirstFrame) {
    RecordingGDriver driver;
    driver.stages = 4;
    VX9DrawContext dc;
    dc.driver = &driver;
    EXPECT_EQ(dc.GetDriverStageCount(), 1u);
    dc.Init();
    EXPECT_EQ(dc.GetDriverStageCount(), 4u);
    EXPECT_EQ(dc.GetStagesInUse(), 4u);
    EXPECT_TRUE(driver.calls.empty());
    // A fresh stage record matches no real setting, so the first request always reaches the driver.
    const VX9DrawContext::cStageInfo* s = dc.GetStageInfo(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture, 0xFFFFFFFFu);
    EXPECT_EQ(s->wrapS, 0xFFFFFFFFu);
    EXPECT_EQ(s->minFilter, 0xFFFFFFFFu);
    EXPECT_EQ(s->combiner.unused, 1u);
    EXPECT_EQ(dc.GetStageInfo(4), nullptr);

    // The first frame issues every setting of the default state, whatever was cached.
    dc.SetDefaultRenderStateUnilaterally();
    EXPECT_EQ(driver.Text(),
              "TexStage(0) TexStageMatrixNull(3,2,1) TexStageCoord(0) TexStage(1) TexStageMatrixNull(3,2,1) "
              "TexStageCoord(0) TexStage(2) TexStageMatrixNull(3,2,1) TexStageCoord(0) TexStage(3) "
              "TexStageMatrixNull(3,2,1) TexStageCoord(0) "
              "TexStage(0) ColorMask(1) DepthMask(1) Enable(1) Disable(0) Disable(4) Disable(5) Disable(3) "
              "DepthFunc(3) AlphaFunc(1,0.533333) BlendFunc(4,5) TexEnv(0,0,1) "
              "TexStage(1) Disable(5) TexEnv(0,0,1) TexStage(0) "
              "TexStage(0) TexParameter(0,2,3) TexParameter(0,3,3) TexStage(0) TexParameter(0,0,1) "
              "TexParameter(0,1,7)");
    EXPECT_EQ(dc.GetIssuedState(), dc.GetDefaultState().value);
}

TEST_F(DrawContextState, RedundantRequestsNeverReachTheDriver) {
    struct Step {
        std::function<void()> call;
        const char* reaches;
    };
    const float fog[3] = {0.5f, 0.5f, 1.0f};
    const Step steps[] = {
        {[&] { dc.SetDefaultRenderState(); }, ""},
        {[&] { dc.EnableBlendStateFlag(true); }, "Enable(4)"},
        {[&] { dc.EnableBlendStateFlag(true); }, ""},
        {[&] { dc.SetBlendFunc(4, 5); }, ""},
        {[&] { dc.SetBlendFunc(1, -1); }, "BlendFunc(1,5)"},
        {[&] { dc.SetBlendFunc(-1, -1); }, ""},
        {[&] { dc.SetDepthFunc(3); }, ""},
        {[&] { dc.SetDepthFunc(-1); }, ""},
        {[&] { dc.SetDepthFunc(4); }, "DepthFunc(4)"},
        // A reference that is not a multiple of 1/15 never equals the cached one.
        {[&] { dc.SetAlphaFunc(4, 0.5f); }, "AlphaFunc(4,0.5)"},
        {[&] { dc.SetAlphaFunc(4, 0.5f); }, "AlphaFunc(4,0.5)"},
        {[&] { dc.SetAlphaFunc(4, 0.6f); }, "AlphaFunc(4,0.6)"},
        {[&] { dc.SetAlphaFunc(-1, kVX9PackedRenderStateAlphaRefDontCare); }, ""},
        {[&] { dc.EnableColorMaskFlag(true); }, ""},
        {[&] { dc.EnableDepthMaskFlag(false); }, "DepthMask(0)"},
        {[&] { dc.EnableCullFaceFlag(true); }, "Enable(3)"},
        {[&] { dc.EnableCullFaceFlag(true); }, ""},
        // Stage 1 on switches stage 0 on first; stage 0 off switches stage 1 off too.
        {[&] { dc.EnableTextureStateFlag(true, 1); }, "TexStage(0) Enable(5) TexStage(1) Enable(5)"},
        {[&] { dc.EnableTextureStateFlag(true, 0); }, ""},
        {[&] { dc.EnableTextureStateFlag(false, 0); }, "TexStage(0) Disable(5) TexStage(1) Disable(5)"},
        {[&] { dc.EnableTextureStateFlag(false, 1); }, ""},
        // The texture bind always reaches the driver; the parameters only when they change.
        {[&] { dc.SetTexture(7, 0); }, "SetTexture(7,0)"},
        {[&] { dc.SetTexture(7, 0); }, "SetTexture(7,0)"},
        {[&] { dc.SetTexWrapModes(3, 3, 0); }, ""},
        {[&] { dc.SetTexWrapModes(2, 3, 0); }, "TexStage(0) TexParameter(0,2,2) TexParameter(0,3,3)"},
        {[&] { dc.SetTexFiltering(1, 7, 0); }, ""},
        {[&] { dc.SetTexFiltering(0, 4, 1); }, "TexStage(1) TexParameter(0,0,0) TexParameter(0,1,4)"},
        {[&] { dc.SetTexCoord(0, 0); }, ""},
        {[&] { dc.SetTexCoord(16, 0); }, "TexStage(0) TexStageCoord(16)"},
        {[&] { dc.SetTexEnvMode(1, 0); }, ""},
        {[&] { dc.SetTexEnvMode(0, 0); }, "TexStage(0) TexEnv(0,0,0)"},
        {[&] { dc.SetTexEnvMode(-1, 1); }, ""},
        // Fog: only changes, each part on its own.
        {[&] { dc.SetFog(false, nullptr, FLT_MAX, FLT_MAX); }, ""},
        {[&] { dc.SetFog(true, fog, 10.0f, 20.0f); },
         "Enable(6) Fog(0,2) FogColor(0.5,0.5,1) FogValue(3,10) FogValue(4,20)"},
        {[&] { dc.SetFog(true, fog, 10.0f, FLT_MAX); }, ""},
        {[&] { dc.SetFog(true, nullptr, FLT_MAX, 30.0f); }, "FogValue(4,30)"},
        {[&] { dc.SetFog(false, nullptr, FLT_MAX, FLT_MAX); }, "Disable(6)"},
    };
    int i = 0;
    for (const Step& s : steps) {
        driver.Forget();
        s.call();
        EXPECT_EQ(driver.Text(), s.reaches) << "step " << i;
        ++i;
    }
}

TEST_F(DrawContextState, PackedStatesIssueOnlyTheChangedSettingsTheyCareFor) {
    // Blending on with other factors, the alpha pair left out.
    const cVX9PackedRenderState blended =
        VX9PackRenderState(true, false, true, false, true, 1, false, 3, 1, 1, -1, -1.0f, 1, 1);
    dc.SetAlphaFunc(6, 0.4f);
    driver.Forget();
    dc.SetRenderState(blended);
    EXPECT_EQ(driver.Text(), "TexStage(0) DepthMask(0) Enable(4) Enable(5) BlendFunc(1,1)");
    // The alpha pair given before stays as it was issued.
    EXPECT_EQ(cVX9PackedRenderState::Field(dc.GetIssuedState(), cVX9PackedRenderState::kAlphaFuncMask,
                                           cVX9PackedRenderState::kAlphaFuncShift),
              6u);
    EXPECT_EQ(cVX9PackedRenderState::Field(dc.GetIssuedState(), cVX9PackedRenderState::kAlphaRefMask,
                                           cVX9PackedRenderState::kAlphaRefShift),
              6u);
    // The same state again: nothing, the trailing stage-0 requests being suppressed by its record.
    driver.Forget();
    dc.SetRenderState(blended);
    EXPECT_EQ(driver.Text(), "");
    // Unless a texture matrix was set in between, which any packed state removes again.
    dc.SetTexTransform4(cY3DMatrix4::Identity(), 0);
    driver.Forget();
    dc.SetRenderState(blended);
    EXPECT_EQ(driver.Text(), "TexStage(0) TexStageCoord(0) TexStage(0) TexStageMatrixNull(3,2,1)");
    // And back to the default: only the settings that differ, the alpha pair among them.
    driver.Forget();
    dc.SetDefaultRenderState();
    EXPECT_EQ(driver.Text(), "TexStage(0) DepthMask(1) Disable(4) Disable(5) AlphaFunc(1,0.533333) BlendFunc(4,5)");
}

TEST_F(DrawContextState, ForcedOffSwitchesKeepTheRequestInTheCacheAndTheDriverOff) {
    properties->SetBoolValue(kRPForceNoAlphaBlend, true);
    properties->SetBoolValue(kRPForceNoAlphaTest, true);
    const cVX9PackedRenderState blended =
        VX9PackRenderState(true, true, true, true, true, 0, false, -1, -1, -1, -1, -1.0f, -1, -1);
    dc.SetRenderState(blended);
    EXPECT_EQ(driver.Text(), "TexStage(0) Disable(0) Disable(4)");
    EXPECT_TRUE(dc.GetIssuedState() & cVX9PackedRenderState::kBlend);
    driver.Forget();
    dc.EnableBlendStateFlag(true);
    EXPECT_EQ(driver.Text(), "Disable(4)");
    EXPECT_FALSE(dc.GetIssuedState() & cVX9PackedRenderState::kBlend);
    driver.Forget();
    dc.EnableBlendStateFlag(true);
    EXPECT_EQ(driver.Text(), "");
}

TEST_F(DrawContextState, WithoutTheSecondStageItsRequestsAreOnlyRecorded) {
    properties->SetBoolValue(kRPUseSecondStage, false);
    dc.SetTexture(9, 1);
    dc.SetTexWrapModes(2, 2, 1);
    dc.SetTexFiltering(0, 0, 1);
    dc.SetTexCoord(16, 1);
    dc.SetTexEnvMode(2, 1);
    dc.EnableTextureStateFlag(true, 1);
    EXPECT_EQ(driver.Text(), "TexStage(0) Enable(5)");
    const VX9DrawContext::cStageInfo* s = dc.GetStageInfo(1);
    EXPECT_EQ(s->texture, 9u);
    EXPECT_EQ(s->wrapS, 2u);
    EXPECT_EQ(s->magFilter, 0u);
    EXPECT_EQ(s->coordSource, 16u);
    // A stage beyond those in use is ignored.
    driver.Forget();
    dc.SetTexture(5, 2);
    dc.EnableTextureStateFlag(true, 7);
    dc.SetTexColor(cY3DVector4(1, 1, 1, 1), 3);
    EXPECT_EQ(driver.Text(), "");
}

TEST_F(DrawContextState, ForcedTextureSettingsReachTheDriverButTheRequestIsRecorded) {
    properties->SetBoolValue(kRPForceTextureRepeat, true);
    properties->SetBoolValue(kRPForceBilinear, true);
    dc.SetTexWrapModes(2, 2, 0);
    dc.SetTexFiltering(0, 0, 0);
    EXPECT_EQ(driver.Text(), "TexStage(0) TexParameter(0,2,3) TexParameter(0,3,3) TexStage(0) "
                             "TexParameter(0,0,1) TexParameter(0,1,7)");
    EXPECT_EQ(dc.GetStageInfo(0)->wrapS, 2u);
    properties->SetBoolValue(kRPForcePointSampling, true);
    driver.Forget();
    dc.SetTexFiltering(1, 1, 0);
    EXPECT_EQ(driver.Text(), "TexStage(0) TexParameter(0,0,0) TexParameter(0,1,0)");
}

TEST_F(DrawContextState, TheHighlightColourGoesToStageZero) {
    // A texture matrix on stage 1 only: applying a packed state removes it last, leaving stage 1
    // active in the driver.
    dc.SetTexTransform4(cY3DMatrix4::Identity(), 1);
    dc.SetHighlightColor(3, cY3DVector4(0.25f, 0.5f, 0.75f, 1.0f));
    driver.Forget();
    dc.SetRenderStateHighlight(3);
    const std::vector<std::string>& c = driver.calls;
    size_t colour = 0;
    while (colour < c.size() && c[colour].rfind("TexEnvColor", 0) != 0)
        ++colour;
    ASSERT_LT(colour, c.size());
    ASSERT_GT(colour, 0u);
    EXPECT_EQ(c[colour - 1], "TexStage(0)");
    EXPECT_EQ(c[colour], "TexEnvColor(0,1,0.25,0.5,0.75,1)");
    EXPECT_EQ(c.back(), "SetCombiner(2,2,0,1,2,0,0)");
    // The combiner made stage 0's cached mode 4.
    EXPECT_EQ(cVX9PackedRenderState::Field(dc.GetIssuedState(), cVX9PackedRenderState::kEnvMode0Mask,
                                           cVX9PackedRenderState::kEnvMode0Shift),
              4u);
    // Highlight types beyond 10 are ignored.
    dc.SetHighlightColor(11, cY3DVector4(0, 0, 0, 0));
    EXPECT_EQ(dc.GetHighlightColor(10).x, 0.7f);
}

TEST_F(DrawContextState, LightingAndShade) {
    // Without a lighting manager the shade factors left from before (white) apply.
    dc.SetLighting(true);
    EXPECT_EQ(driver.Text(), "ColorMultiplier(1,1,1)");
    dc.SetLighting(false);
    GreyLight light;
    dc.lightingManager = &light;
    driver.Forget();
    dc.SetLighting(true);
    dc.SetLighting(true);
    dc.ResetShade(); // no shade was set
    dc.SetShade(cY3DVector3(0.5f, 1.0f, 0.5f));
    dc.ResetShade();
    dc.ResetShade();
    dc.SetSelfLitShade(cY3DVector3(0.1f, 0.2f, 0.3f));
    dc.ResetShade();
    dc.SetTransparency(0.5f);
    dc.ResetTransparency();
    EXPECT_EQ(driver.Text(), "ColorMultiplier(0.5,0.25,1) ColorMultiplier(0.25,0.25,0.5) "
                             "ColorMultiplier(0.5,0.25,1) ColorMultiplier(0.1,0.2,0.3) ColorMultiplier(0.5,0.25,1) "
                             "AlphaMultiplier(0.5) AlphaMultiplier(1)");
}
