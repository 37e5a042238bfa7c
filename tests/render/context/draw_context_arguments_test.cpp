// The draw context's setters with arguments that keep part of the cached state, the stages beyond
// the first two (which are not cached), and what Init and Shutdown leave behind.
#include <gtest/gtest.h>

#include <functional>

#include "ground/auto_ref_count.h"
#include "occupants/neutral_lighting.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"

namespace {

using rendertest::RecordingGDriver;

class DrawContextArguments : public ::testing::Test {
protected:
    DrawContextArguments() {
        driver.stages = 4;
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        driver.Forget();
    }

    uint32 Field(uint32 mask, uint32 shift) const { return cVX9PackedRenderState::Field(dc.GetIssuedState(), mask, shift); }

    RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    VX9DrawContext dc;
};

// Lights a model in a chosen colour, or answers that it has no light for it.
class ModelLight final : public occtest::NeutralLighting {
public:
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool QueryInterface(uint32, void**) override { return false; }
    void GetGlobalLight(cY3DVector3* out) override { *out = cY3DVector3(0.5f, 0.5f, 0.5f); }
    bool GetModelLight(cIY3DModelInstance*, cY3DVector3* out) override {
        if (!answers)
            return false;
        *out = cY3DVector3(0.25f, 0.5f, 1.0f);
        return true;
    }
    bool answers = true;
};

} // namespace

TEST_F(DrawContextArguments, LeftOutArgumentsKeepTheCachedValue) {
    using PRS = cVX9PackedRenderState;
    cGDCombiner combiner;
    combiner.unused = 0;
    struct Step {
        std::function<void()> call;
        const char* reaches;
    };
    const Step steps[] = {
        // Blend factors: a left-out factor is the cached one (default 4 and 5).
        {[&] { dc.SetBlendFunc(-1, 7); }, "BlendFunc(4,7)"},
        {[&] { dc.SetBlendFunc(4, -1); }, ""},
        {[&] { dc.SetBlendFunc(2, -1); }, "BlendFunc(2,7)"},
        // Alpha pair: the cached reference goes out as the field times 1/15 (default 8/15).
        {[&] { dc.SetAlphaFunc(5, kVX9PackedRenderStateAlphaRefDontCare); }, "AlphaFunc(5,0.533333)"},
        {[&] { dc.SetAlphaFunc(-1, 0.0f); }, "AlphaFunc(5,0)"},
        {[&] { dc.SetAlphaFunc(5, 0.0f); }, ""},
        // 1.0 is a whole number of fifteenths, so the second request is found in the cache.
        {[&] { dc.SetAlphaFunc(-1, 1.0f); }, "AlphaFunc(5,1)"},
        {[&] { dc.SetAlphaFunc(5, 1.0f); }, ""},
        {[&] { dc.SetAlphaFunc(2, kVX9PackedRenderStateAlphaRefDontCare); }, "AlphaFunc(2,1)"},
        // A combiner makes the stage's cached mode 4, so a request for 4 is then redundant, and
        // another mode reaches the driver.
        {[&] { dc.SetTexCombiner(combiner, 1); }, "SetCombiner(1,0,3,1,0,3,1)"},
        {[&] { dc.SetTexEnvMode(4, 1); }, ""},
        {[&] { dc.SetTexEnvMode(1, 1); }, "TexStage(1) TexEnv(0,0,1)"},
    };
    int i = 0;
    for (const Step& s : steps) {
        driver.Forget();
        s.call();
        EXPECT_EQ(driver.Text(), s.reaches) << "step " << i;
        ++i;
    }
    EXPECT_EQ(Field(PRS::kBlendSourceMask, PRS::kBlendSourceShift), 2u);
    EXPECT_EQ(Field(PRS::kBlendDestMask, PRS::kBlendDestShift), 7u);
    EXPECT_EQ(Field(PRS::kAlphaFuncMask, PRS::kAlphaFuncShift), 2u);
    EXPECT_EQ(Field(PRS::kAlphaRefMask, PRS::kAlphaRefShift), 15u);
    EXPECT_EQ(Field(PRS::kEnvMode1Mask, PRS::kEnvMode1Shift), 1u);

    // The combiner is recorded for its stage; an environment mode marks the record's last field.
    dc.SetTexCombiner(combiner, 0);
    EXPECT_EQ(dc.GetStageInfo(0)->combiner.unused, 0u);
    dc.SetTexEnvMode(-1, 0);
    EXPECT_EQ(dc.GetStageInfo(0)->combiner.unused, 0u);
    driver.Forget();
    dc.SetTexEnvMode(1, 0);
    EXPECT_EQ(driver.Text(), "TexStage(0) TexEnv(0,0,1)");
    EXPECT_EQ(dc.GetStageInfo(0)->combiner.unused, 1u);
}

TEST_F(DrawContextArguments, StagesBeyondTheSecondAreNotCached) {
    ASSERT_EQ(dc.GetStagesInUse(), 4u);
    for (int round = 0; round < 2; ++round) {
        driver.Forget();
        dc.EnableTextureStateFlag(true, 2);
        dc.SetTexEnvMode(1, 3);
        EXPECT_EQ(driver.Text(), "TexStage(2) Enable(5) TexStage(3) TexEnv(0,0,1)") << round;
    }
    // Switching a higher stage off is not cached and not issued; it touches neither cached bit.
    const uint32 before = dc.GetIssuedState();
    driver.Forget();
    dc.EnableTextureStateFlag(false, 2);
    EXPECT_EQ(driver.Text(), "");
    EXPECT_EQ(dc.GetIssuedState(), before);
    // A higher stage's texture parameters are compared with its own record.
    driver.Forget();
    dc.SetTexWrapModes(2, 2, 3);
    dc.SetTexWrapModes(2, 2, 3);
    EXPECT_EQ(driver.Text(), "TexStage(3) TexParameter(0,2,2) TexParameter(0,3,2)");
}

TEST(DrawContextLifeCycle, InitLoadsTheHighlightTableOnceAndShutdownLetsGoOfTheProperties) {
    RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties(new cVX9RenderProperties);
    VX9DrawContext dc;
    dc.driver = &driver;
    dc.renderProperties = properties;
    // Before Init every highlight colour is white.
    for (int32 type = 0; type <= 10; ++type)
        EXPECT_EQ(dc.GetHighlightColor(type), cY3DVector4(1, 1, 1, 1)) << type;
    dc.Init();
    struct Row {
        int32 type;
        cY3DVector4 colour;
    };
    const Row rows[] = {{0, {1, 1, 1, 1}},         {1, {0, 1, 0, 1}},       {2, {1, 0, 0, 1}},
                        {3, {0.2f, 0.2f, 0.4f, 0.6f}}, {4, {0.66f, 0, 0, 0.7f}}, {5, {0.66f, 0, 0, 1}},
                        {6, {0.5f, 0, 0, 1}},      {7, {0, 0.37f, 0, 1}},   {8, {0.5f, 0, 0, 1}},
                        {9, {0, 0.7f, 0.2f, 0.3f}}, {10, {0.7f, 0, 0.2f, 0.3f}}};
    for (const Row& r : rows)
        EXPECT_EQ(dc.GetHighlightColor(r.type), r.colour) << r.type;
    // A colour replaced after Init survives a second Init, which does nothing.
    dc.SetHighlightColor(4, cY3DVector4(0.1f, 0.2f, 0.3f, 0.4f));
    dc.Init();
    EXPECT_EQ(dc.GetHighlightColor(4), cY3DVector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(driver.calls.empty());
    // The default state of Init.
    const cVX9PackedRenderState expected =
        VX9PackRenderState(true, true, true, false, false, 0, false, 3, 4, 5, 1, 0.5f, 1, 1);
    EXPECT_EQ(dc.GetDefaultState().value, expected.value);
    EXPECT_EQ(dc.GetDefaultState().mask, expected.mask);
    dc.Shutdown();
    EXPECT_FALSE(dc.IsInitialized());
    EXPECT_EQ(dc.renderProperties, nullptr);
}

TEST_F(DrawContextArguments, AnAppliedStateKeepsWhatItsMaskLeavesOut) {
    // Packed states with fields left out, one after the other: the issued word is always the new
    // value where the mask covers it and what was issued before elsewhere, and applying the same
    // state again changes nothing the driver has.
    uint32 seed = 777;
    const auto next = [&](int32 n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32>((seed >> 16) % uint32(n));
    };
    for (int round = 0; round < 300; ++round) {
        const auto code = [&](int32 n) { return next(3) == 0 ? -1 : next(n); };
        const int32 refStep = next(3) == 0 ? -1 : next(16);
        const cVX9PackedRenderState s = VX9PackRenderState(
            next(2), next(2), next(2), next(2), next(2), next(3), next(2), code(8), code(11), code(11), code(8),
            refStep < 0 ? kVX9PackedRenderStateAlphaRefDontCare : refStep / 15.0f, code(5), code(5));
        const uint32 before = dc.GetIssuedState();
        dc.SetRenderState(s);
        EXPECT_EQ(dc.GetIssuedState(), s.value | (before & ~s.mask)) << round;
        driver.Forget();
        dc.SetRenderState(s);
        for (const std::string& call : driver.calls)
            EXPECT_TRUE(call.rfind("TexStage", 0) == 0 || call.rfind("TexParameter", 0) == 0 ||
                        call.rfind("TexStageCoord", 0) == 0)
                << round << ": " << call;
    }
}

TEST_F(DrawContextArguments, AModelIsShadedByItsOwnLightTimesItsColour) {
    const cY3DVector3 colour(0.5f, 1.0f, 0.5f);
    // Without a lighting manager: the shade factors (white), times the colour when there is one.
    dc.SetModelShade(nullptr, &colour);
    dc.SetModelShade(nullptr, nullptr);
    EXPECT_EQ(driver.Text(), "ColorMultiplier(0.5,1,0.5) ColorMultiplier(1,1,1)");
    ModelLight light;
    dc.lightingManager = &light;
    dc.SetLighting(true); // shade factors: the global light
    driver.Forget();
    dc.SetModelShade(nullptr, &colour);
    dc.SetModelShade(nullptr, nullptr);
    dc.ResetShade();
    // A manager without a light for the model: the shade factors.
    light.answers = false;
    dc.SetModelShade(nullptr, &colour);
    EXPECT_EQ(driver.Text(), "ColorMultiplier(0.125,0.5,0.5) ColorMultiplier(0.25,0.5,1) ColorMultiplier(0.5,0.5,0.5) "
                             "ColorMultiplier(0.25,0.5,0.25)");
    dc.lightingManager = nullptr;
}
