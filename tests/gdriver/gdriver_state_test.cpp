// The driver's state calls as they reach GL, on the recording GL.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gdriver/driver_fixture.h"
#include "gdriver/gl/gl_device.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"

namespace {

using DriverState = RecordedDriver;

TEST_F(DriverState, ARepeatedStateReachesGLOnce) {
    driver->DepthFunc(kGDTestLess);
    driver->DepthFunc(kGDTestLess);
    driver->DepthFunc(kGDTestLess);
    EXPECT_EQ(gl().Count("DepthFunc"), 1u);
    EXPECT_EQ(gl().Named("DepthFunc")[0].Arg(0), GL_LESS);
    driver->Enable(kGDStateBlending);
    driver->Enable(kGDStateBlending);
    EXPECT_EQ(gl().CountWith("Enable", GL_BLEND), 1u);
    driver->Disable(kGDStateBlending);
    EXPECT_EQ(gl().CountWith("Disable", GL_BLEND), 1u);
    driver->BlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    driver->BlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    ASSERT_EQ(gl().Count("BlendFunc"), 2u) << "source and destination, each once";
    EXPECT_EQ(gl().Named("BlendFunc")[1].Arg(0), GL_SRC_ALPHA);
    EXPECT_EQ(gl().Named("BlendFunc")[1].Arg(1), GL_ONE_MINUS_SRC_ALPHA);
}

// Which material the vertex colours feed, by the two material-source states.
TEST_F(DriverState, VertexColoursFeedTheMaterialsTheyAreSwitchedOnFor) {
    struct Case {
        bool ambient, diffuse;
        double mode; // the last glColorMaterial mode, or 0 for none
        bool enabled;
    };
    const Case cases[] = {
        {false, true, GL_DIFFUSE, true},
        {true, false, GL_AMBIENT, true},
        {true, true, GL_AMBIENT_AND_DIFFUSE, true},
        {false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ambient << c.diffuse);
        driver->EnableVertexColors(!c.ambient, !c.diffuse); // both change from here
        gl().Clear();
        driver->EnableVertexColors(c.ambient, c.diffuse);
        const auto modes = gl().Named("ColorMaterial");
        if (c.mode != 0) {
            ASSERT_FALSE(modes.empty());
            EXPECT_EQ(modes.back().Arg(1), c.mode);
        }
        // The last switch of colour-material tracking.
        bool enabled = false;
        for (const GLCall& call : gl().calls)
            if ((call.name == "Enable" || call.name == "Disable") && call.Arg(0) == GL_COLOR_MATERIAL)
                enabled = call.name == "Enable";
        EXPECT_EQ(enabled, c.enabled);
    }
    // An alpha multiplier of 1 gives the diffuse material back to the vertex colours.
    driver->EnableVertexColors(true, true);
    driver->AlphaMultiplier(0.5f);
    gl().Clear();
    driver->AlphaMultiplier(1.0f);
    ASSERT_FALSE(gl().Named("ColorMaterial").empty());
    EXPECT_EQ(gl().Named("ColorMaterial").back().Arg(1), GL_AMBIENT_AND_DIFFUSE);
}

// The multipliers ride on lighting with no light on, so the ambient light is the colour multiplier.
// An alpha multiplier that switches lighting on must put that colour (white unless set) in place
// first: with the device's default ambient everything drawn afterwards is black.
TEST_F(DriverState, AnAlphaMultiplierSwitchingLightingOnKeepsTheColourMultiplier) {
    struct Case {
        bool colourFirst; // a colour multiplier of (0.5, 0.25, 1) set, then lighting switched off
        float ambient[3];
    };
    const Case cases[] = {{false, {1.0f, 1.0f, 1.0f}}, {true, {0.5f, 0.25f, 1.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourFirst);
        if (c.colourFirst) {
            driver->ColorMultiplier(0.5f, 0.25f, 1.0f);
            void* found = nullptr;
            ASSERT_TRUE(driver->QueryInterface(kIKWGDriverLightingExtensionIID, &found));
            auto* lighting = static_cast<cIKWGDriverLightingExtension*>(found);
            lighting->EnableLighting(false);
            lighting->Release();
        }
        gl().Clear();
        driver->AlphaMultiplier(1.0f);
        ASSERT_EQ(gl().CountWith("Enable", GL_LIGHTING), 1u);
        // The ambient in force when lighting went on: the last one sent before, this call or earlier.
        const std::vector<GLCall>& h = gl().history;
        size_t on = h.size();
        while (on-- > 0 && !(h[on].name == "Enable" && h[on].Arg(0) == GL_LIGHTING)) {
        }
        const GLCall* ambient = nullptr;
        for (size_t i = 0; i < on && on < h.size(); ++i)
            if (h[i].name == "LightModelfv" && h[i].Arg(0) == GL_LIGHT_MODEL_AMBIENT)
                ambient = &h[i];
        ASSERT_NE(ambient, nullptr);
        ASSERT_EQ(ambient->floats.size(), 4u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ambient->floats[size_t(k)], c.ambient[k], 1.0f / 255) << k;
    }
}

// The material's colours reach GL one by one or all at once; a null colour keeps the one before,
// and a colour slot, light or pointer that does not exist is refused.
TEST_F(DriverState, MaterialColoursReachGLAndBadSlotsAreRefused) {
    void* found = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverLightingExtensionIID, &found));
    auto* lighting = static_cast<cIKWGDriverLightingExtension*>(found);
    const auto last = [&](GLenum which) {
        std::vector<float> values;
        for (const GLCall& call : gl().calls)
            if (call.name == "Materialfv" && call.Arg(1) == which)
                values = call.floats;
        return values;
    };
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    lighting->MaterialColor(1, diffuse);
    EXPECT_EQ(last(GL_DIFFUSE), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    gl().Clear();
    lighting->MaterialColor(ambient, nullptr, nullptr, nullptr, -1.0f);
    EXPECT_EQ(last(GL_AMBIENT), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(last(GL_DIFFUSE).empty()) << "the diffuse colour is unchanged";
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    const float colour[4] = {1, 1, 1, 1};
    struct Refused {
        const char* call;
        std::function<void()> run;
    };
    const Refused refused[] = {
        {"material slot 5", [&] { lighting->MaterialColor(5, colour); }},
        {"material null", [&] { lighting->MaterialColor(0, nullptr); }},
        {"light colour slot 3", [&] { lighting->LightColor(0, 3, colour); }},
        {"light past the last", [&] { lighting->LightColor(1u << 20, 0, colour); }},
        {"lights past the last", [&] { lighting->LightColor(1u << 20, colour, colour, colour); }},
    };
    for (const Refused& r : refused) {
        gl().Clear();
        r.run();
        EXPECT_EQ(driver->GetError(), kGDErrorBadValue) << r.call;
        EXPECT_EQ(gl().Count("Materialfv"), 0u) << r.call;
    }
    lighting->Release();
}

TEST_F(DriverState, ClearsStayInsideTheViewportAndScissor) {
    driver->SetViewport(10, 20, 30, 40);
    driver->ClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    driver->Clear(kGDClearColor | kGDClearDepth);
    const size_t scissor = gl().Find("Scissor");
    const size_t clear = gl().Find("Clear");
    ASSERT_NE(scissor, std::string::npos);
    ASSERT_NE(clear, std::string::npos);
    EXPECT_LT(scissor, clear);
    const GLCall& box = gl().calls[scissor];
    EXPECT_EQ(box.args, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(gl().CountWith("Enable", GL_SCISSOR_TEST), 1u);
    EXPECT_EQ(gl().CountWith("Disable", GL_SCISSOR_TEST), 0u) << "the clear keeps the scissor";
    EXPECT_EQ(gl().calls[clear].Arg(0), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear's own masks are put back by the attribute pop; 1, 0.5, 0 is stored as 0xFFFF8000.
    EXPECT_LT(gl().Find("PushAttrib"), clear);
    EXPECT_GT(gl().Find("PopAttrib"), clear);
    const GLCall color = gl().Named("ClearColor").back();
    EXPECT_FLOAT_EQ(float(color.Arg(1)), 128.0f / 255.0f);

    // The whole target again, without the scissor.
    gl().Clear();
    driver->SetViewport();
    EXPECT_EQ(gl().Named("Viewport").back().args, (std::vector<double>{0, 0, 1024, 768}));
    EXPECT_EQ(gl().CountWith("Disable", GL_SCISSOR_TEST), 1u);
    EXPECT_EQ(driver->GetViewport(), sGDRect(0, 0, 1024, 768));
}

TEST_F(DriverState, ColourChannelsBecomeBytesRoundedAndClamped) {
    struct Case {
        float value;
        uint32 byte;
    };
    const Case cases[] = {{0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {0.25f, 64}, {1.5f, 255}, {-0.1f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(nKGLDX7::ColorToByte(c.value), c.byte) << c.value;
    EXPECT_EQ(nKGLDX7::PackColor(1.0f, 0.5f, 0.0f, 1.0f), 0xffff8000u);
}

TEST_F(DriverState, RefusedCallsSetTheirErrorOnceAndChangeNoState) {
    driver->StencilFunc(kGDTestLess, 1, 0xff); // this device has no stencil buffer
    EXPECT_EQ(gl().Count("StencilFunc"), 0u);
    EXPECT_EQ(driver->GetError(), kGDErrorResource);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->TexStage(5);
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);
    driver->BindTexture(eGDTextureTarget(1), 0);
    EXPECT_EQ(driver->GetError(), kGDErrorFailed);
    driver->TexStageCoord(eGDTexCoordSource(9));
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);
    EXPECT_FALSE(driver->BitBlt(0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, nullptr, false, nullptr));
    EXPECT_EQ(driver->GetError(), kGDErrorResource);
    // A refusal is not wiped by a later successful call before GetError reads it.
    driver->TexStage(9);
    driver->Disable(kGDStateBlending);
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);
    // A matrix mode other than model-view or projection loads nothing.
    driver->MatrixMode(eGDMatrixTarget(2));
    driver->LoadIdentity();
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, nullptr);
    EXPECT_EQ(gl().Count("LoadMatrixf"), 0u);
}

TEST_F(DriverState, FogModesAndZBiasReachGL) {
    driver->Fog(kGDFogMode, kGDFogExp2);
    EXPECT_EQ(gl().Named("Fogi").back().Arg(1), GL_EXP2);
    const float color[4] = {1, 0, 0, 1};
    driver->Fog(kGDFogColor, color);
    EXPECT_EQ(gl().Named("Fogfv").back().floats, (std::vector<float>{1, 0, 0, 1}));
    driver->PolygonOffset(4);
    EXPECT_EQ(gl().CountWith("Enable", GL_POLYGON_OFFSET_FILL), 1u);
    ASSERT_EQ(gl().Count("PolygonOffset"), 1u);
    EXPECT_LT(gl().Named("PolygonOffset")[0].Arg(1), 0.0) << "towards the viewer";
    driver->PolygonOffset(0);
    EXPECT_EQ(gl().CountWith("Disable", GL_POLYGON_OFFSET_FILL), 1u);
}

// The device's depth and alpha comparisons take the eight functions never .. always (1 to 8). Any
// other value is refused without reaching GL, which would keep an error pending for the next
// caller that asks it; the state keeps its function.
TEST_F(DriverState, ComparisonsOutsideNeverToAlwaysAreRefusedBeforeGL) {
    IDirect3DDevice7* device = impl()->Device();
    const struct {
        uint32 state;
        const char* call;
    } states[] = {{kRSZFunc, "DepthFunc"}, {kRSAlphaFunc, "AlphaFunc"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.call);
        ASSERT_EQ(device->SetRenderState(s.state, 5), kD3DOk);
        gl().Clear();
        for (const uint32 bad : {0u, 9u, 10u, 1000u, 0xffffffffu})
            EXPECT_NE(device->SetRenderState(s.state, bad), kD3DOk) << bad;
        EXPECT_EQ(gl().Count(s.call), 0u);
        EXPECT_EQ(device->SetRenderState(s.state, 5), kD3DOk);
        EXPECT_EQ(gl().Count(s.call), 0u) << "the function it had is the one it keeps";
        for (uint32 good = 1; good <= 8; ++good)
            EXPECT_EQ(device->SetRenderState(s.state, good), kD3DOk);
        EXPECT_EQ(gl().Count(s.call), 8u);
    }
    // The alpha reference takes the kept function with it.
    ASSERT_EQ(device->SetRenderState(kRSAlphaFunc, 3), kD3DOk);
    device->SetRenderState(kRSAlphaFunc, 0);
    device->SetRenderState(kRSAlphaRef, 64);
    ASSERT_FALSE(gl().Named("AlphaFunc").empty());
    EXPECT_EQ(gl().Named("AlphaFunc").back().Arg(0), GL_EQUAL);
}

TEST_F(DriverState, TextureFiltersMapToTheirGLFilters) {
    // Direct3D minification and mip filters as the texture stage sends them.
    IDirect3DDevice7* device = impl()->Device();
    struct Case {
        uint32 min, mip;
        double gl;
    };
    // Each case changes at least one of the two from the one before (the device starts at point, none).
    const Case cases[] = {
        {kD3DTFGLinear, kD3DTFPNone, GL_LINEAR},
        {kD3DTFGLinear, kD3DTFPPoint, GL_LINEAR_MIPMAP_NEAREST},
        {kD3DTFGPoint, kD3DTFPLinear, GL_NEAREST_MIPMAP_LINEAR},
        {kD3DTFGLinear, kD3DTFPLinear, GL_LINEAR_MIPMAP_LINEAR},
        {kD3DTFGPoint, kD3DTFPPoint, GL_NEAREST_MIPMAP_NEAREST},
        {kD3DTFGPoint, kD3DTFPNone, GL_NEAREST},
    };
    for (const Case& c : cases) {
        device->SetTextureStageState(0, kTSSMinFilter, c.min);
        device->SetTextureStageState(0, kTSSMipFilter, c.mip);
        ASSERT_FALSE(gl().Named("TexParameteri").empty());
        EXPECT_EQ(gl().Named("TexParameteri").back().Arg(2), c.gl) << c.min << " " << c.mip;
    }
    // Clamping is to the edge texels; wrapping repeats.
    device->SetTextureStageState(0, kTSSAddress, kD3DTADDRESSClamp);
    EXPECT_EQ(gl().Named("TexParameteri").back().Arg(2), GL_CLAMP_TO_EDGE);
    device->SetTextureStageState(0, kTSSAddress, kD3DTADDRESSWrap);
    EXPECT_EQ(gl().Named("TexParameteri").back().Arg(2), GL_REPEAT);
}

} // namespace

namespace {

// What a caller switched on reads back as on, and what it switched off as off, for every state the
// device keeps (the stencil test needs a mode with a stencil buffer, which this one has not).
TEST_F(DriverState, SwitchedStatesReadBackAsSwitched) {
    const struct {
        eGDDriverState state;
        const char* name;
    } states[] = {{kGDStateAlphaTest, "alpha test"}, {kGDStateDepthTest, "depth test"},
                  {kGDStateCulling, "culling"},      {kGDStateBlending, "blending"},
                  {kGDStateTexturing, "texturing"},  {kGDStateFog, "fog"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        driver->Enable(s.state);
        EXPECT_TRUE(driver->IsEnabled(s.state));
        driver->Disable(s.state);
        EXPECT_FALSE(driver->IsEnabled(s.state));
        driver->Enable(s.state);
        EXPECT_TRUE(driver->IsEnabled(s.state));
        EXPECT_EQ(driver->GetError(), kGDErrorNone);
    }
    EXPECT_TRUE(driver->IsEnabled(kGDStateAlwaysOn));
}

// The driver's faces by interface id: each answer is a counted reference to the face asked for, the
// vertex-buffer face is the primitive manager's, and an unknown id answers nothing.
TEST_F(DriverState, FacesByInterfaceId) {
    const struct {
        uint32 iid;
        void* face;
    } faces[] = {
        {kIKWUnknownIID, static_cast<cIKWGDriver*>(impl())},
        {kIKWGDriverIID, static_cast<cIKWGDriver*>(impl())},
        {kIKWGDriverLightingExtensionIID, static_cast<cIKWGDriverLightingExtension*>(impl())},
        {kIKWGSnapshotExtensionIID, static_cast<cIKWGSnapshotExtension*>(impl())},
        {kIKWGBufferRegionExtensionIID, static_cast<cIKWGBufferRegionExtension*>(impl())},
    };
    for (const auto& f : faces) {
        void* found = nullptr;
        ASSERT_TRUE(driver->QueryInterface(f.iid, &found)) << std::hex << f.iid;
        EXPECT_EQ(found, f.face) << std::hex << f.iid;
        EXPECT_EQ(driver->Release(), 1u) << "one reference added, " << std::hex << f.iid;
    }
    void* buffers = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, &buffers));
    EXPECT_NE(buffers, nullptr);
    EXPECT_NE(buffers, static_cast<cIKWGDriver*>(impl()));
    static_cast<cIKWGDriverVertexBufferExtension*>(buffers)->Release();
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(driver->QueryInterface(0x12345678, &none));
    EXPECT_EQ(driver->GetKWCLSID(), 0xBADB6906u);
    EXPECT_EQ(driver->Punt(7, nullptr), 0u);

    // The unpack row length is kept for the texture uploads and read back; other parameters leave the
    // caller's value alone.
    driver->PixelStore(kGDUnpackRowLength, 96);
    int32 length = -1;
    driver->GetInteger(kGDUnpackRowLength, &length);
    EXPECT_EQ(length, 96);
    int32 untouched = 12345;
    driver->GetInteger(eGDParameter(7), &untouched);
    EXPECT_EQ(untouched, 12345);
}

} // namespace
