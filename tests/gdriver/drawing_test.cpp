// The driver drawing for real: Mesa's OpenGL through SDL's offscreen video driver (EGL, no display),
// a scene of lit, coloured, textured and depth-tested primitives read back with glReadPixels and
// compared with its expected picture, and colour and depth copies of the frame buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "at_scope_end.h"
#include "framework/core/kw_framework.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/config/vx9_config_rule_manager.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/texel_conversion.h"
#include "gdriver/driver_fixture.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/gl_surface.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/mac_opengl.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/texture/dxt_block_decoder.h"
#include "ground/auto_ref_count.h"
#include "live_heap.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"
#include "platform/desktop/gl_window.h"
#include "platform/desktop/main_sdl_window.h"
#include "props/rules/vx9_register_rules_classes.h"

using namespace nKGLDX7;

namespace {

constexpr uint32 kSide = 64;

// Colours as the vertices hold them: bytes red, green, blue, alpha.
constexpr uint32 RGBA(uint32 r, uint32 g, uint32 b, uint32 a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

class OffscreenDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("gdriver_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
    }
    void TearDown() override {
        StopOffscreenDrawing(driver);
        MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughMemory);
    }

    // Pixel space of a 64 x 64 viewport in the bottom left corner: x right, y down, depth = z.
    void Prepare() {
        static constexpr float kOrtho[16] = {2.0f / kSide, 0, 0, 0, 0, -2.0f / kSide, 0, 0, 0, 0, 2, 0, -1, 1, -1, 1};
        driver->SetViewport(0, 0, kSide, kSide);
        driver->MatrixMode(kGDMatrixProjection);
        driver->LoadMatrix(kOrtho);
        driver->MatrixMode(kGDMatrixModelView);
        driver->LoadIdentity();
    }

    void Quad(float x0, float y0, float x1, float y1, float z, uint32 color) {
        const sVF_V3F_C4UB v[4] = {{x0, y0, z, color}, {x1, y0, z, color}, {x1, y1, z, color}, {x0, y1, z, color}};
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v);
        driver->DrawArrays(kGDPrimQuads, 0, 4);
        driver->ColorMask(true); // draws the queue while the vertices are alive
    }

    void DrawScene() {
        Prepare();
        driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        driver->Enable(kGDStateDepthTest);
        driver->DepthFunc(kGDTestLessEqual);
        driver->DepthMask(true);

        // A grey wall at the back.
        Quad(4, 4, 60, 60, 0.8f, RGBA(128, 128, 128));
        // A smooth-shaded triangle in front of it.
        const sVF_V3F_C4UB triangle[3] = {
            {8, 56, 0.5f, RGBA(255, 0, 0)}, {32, 8, 0.5f, RGBA(0, 255, 0)}, {56, 56, 0.5f, RGBA(0, 0, 255)}};
        driver->ShadeModel(kGDShadeSmooth);
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, triangle);
        driver->DrawArrays(kGDPrimTriangleList, 0, 3);

        // A textured quad, nearer still, with a 4 x 4 checker modulated by white.
        const uint32 texels[16] = {0xffffffff, 0xffff8000, 0xffffffff, 0xffff8000, 0xffff8000, 0xffffffff,
                                   0xffff8000, 0xffffffff, 0xffffffff, 0xffff8000, 0xffffffff, 0xffff8000,
                                   0xffff8000, 0xffffffff, 0xffff8000, 0xffffffff};
        const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 4, 4, 1, kGDTextureHintNone);
        ASSERT_TRUE(driver->LoadTextureLevel(texture, 0, 0, 0, 4, 4, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
        driver->TexStage(0);
        driver->BindTexture(kGDTexture2D, texture);
        driver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, kGDTexNearest);
        driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexNearest);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvModulate);
        driver->Enable(kGDStateTexturing);
        const uint32 white = RGBA(255, 255, 255);
        const sVF_V3F_C4UB_T2F textured[4] = {{36, 30, 0.3f, white, 0, 0},
                                              {60, 30, 0.3f, white, 1, 0},
                                              {60, 54, 0.3f, white, 1, 1},
                                              {36, 54, 0.3f, white, 0, 1}};
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, textured);
        driver->DrawArrays(kGDPrimQuads, 0, 4);
        driver->Disable(kGDStateTexturing);

        // A lit quad: lighting through the ambient term scales white to (0.5, 0.5, 1).
        driver->ColorMultiplier(0.5f, 0.5f, 1.0f);
        Quad(6, 6, 22, 22, 0.2f, white);
        cIKWGDriverLightingExtension* lighting = nullptr;
        ASSERT_TRUE(driver->QueryInterface(kIKWGDriverLightingExtensionIID, reinterpret_cast<void**>(&lighting)));
        lighting->EnableLighting(false);
        lighting->Release();

        // A yellow quad far back, drawn last: it shows only where nothing nearer was drawn.
        Quad(0, 40, 24, 64, 0.9f, RGBA(255, 255, 0));
        driver->ColorMask(true);
        driver->DeleteTextures(1, &texture);
    }

    // Draws one small triangle sampling the texture on stage 0: the driver hands a changed texture
    // to the GL at the first draw that samples it.
    void SampleOnce(uint32 texture) {
        driver->TexStage(0);
        driver->BindTexture(kGDTexture2D, texture);
        driver->Enable(kGDStateTexturing);
        const sVF_V3F_C4UB_T2F triangle[3] = {{0, 0, 0.5f, RGBA(255, 255, 255), 0, 0},
                                              {8, 0, 0.5f, RGBA(255, 255, 255), 1, 0},
                                              {0, 8, 0.5f, RGBA(255, 255, 255), 0, 1}};
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, triangle);
        driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        driver->ColorMask(true);
        driver->Disable(kGDStateTexturing);
    }

    // The 64 x 64 viewport, rows top first.
    RGBAImage ReadBack() { return ReadDrawnPixels(0, 0, kSide, kSide); }

    cIKWGDriver* driver = nullptr;
};

TEST_F(OffscreenDriver, DrawsALitColouredTexturedDepthTestedScene) {
    DrawScene();
    const RGBAImage picture = ReadBack();
    // A few pixels whose colour the arithmetic fixes, then the whole picture within a tight tolerance.
    auto at = [&](uint32 x, uint32 y) {
        const uint8* p = picture.At(x, y);
        return RGBA(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(at(1, 1), RGBA(26, 26, 77)) << "clear colour";
    EXPECT_EQ(at(30, 5), RGBA(128, 128, 128)) << "the wall";
    EXPECT_EQ(at(10, 10), RGBA(128, 128, 255)) << "the lit quad";
    EXPECT_EQ(at(37, 31), RGBA(255, 255, 255)) << "the checker's white texel";
    EXPECT_EQ(at(43, 31), RGBA(255, 128, 0)) << "the checker's orange texel";
    EXPECT_EQ(at(1, 63), RGBA(255, 255, 0)) << "the far quad where nothing is nearer";
    EXPECT_EQ(at(10, 50), RGBA(128, 128, 128)) << "the far quad hidden behind the wall";
    const std::string mismatch = MatchExpectedPicture("gdriver/driver_scene", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// The copy method is timed at the device's first copy, in the middle of a frame: the timing's own
// copies of the whole depth buffer and of a corner of the colour buffer put back what they took,
// so the frame is as drawn, to the last bit of depth, when the copy asked for is made.
TEST_F(OffscreenDriver, TheFirstCopyTimesTheMethodsAndLeavesTheFrameAsDrawn) {
    DrawScene();
    driver->Flush();
    auto depthBuffer = [] {
        std::vector<GLuint> depth(size_t(800) * 600);
        GL().ReadPixels(0, 0, 800, 600, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
        return depth;
    };
    const RGBAImage colour = ReadDrawnPixels(0, 0, 800, 600);
    const std::vector<GLuint> depth = depthBuffer();

    cIKWGBufferRegionExtension* regions = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
    ASSERT_NE(region, 0u);
    const int32 top = 600 - int32(kSide);
    EXPECT_TRUE(regions->ReadBufferRegion(region, 0, top, kSide, kSide, 0, top));
    const uint32 method = MacOpenGL::GetFrameBufferBltTransferMethod();
    EXPECT_TRUE(method == MacOpenGL::kCopyThroughMemory || method == MacOpenGL::kCopyThroughFramebuffers) << method;
    EXPECT_EQ(CompareImages(colour, ReadDrawnPixels(0, 0, 800, 600), 0).pixelsOver, 0u);
    EXPECT_TRUE(depthBuffer() == depth) << "the depth buffer changed";

    // Put back over a cleared depth buffer, the region the first copy saved holds the scene's depth.
    driver->ClearDepth(1.0);
    driver->Clear(kGDClearDepth);
    EXPECT_TRUE(regions->DrawBufferRegion(region, 0, top, kSide, kSide, 0, top));
    driver->Flush();
    const std::vector<GLuint> restored = depthBuffer();
    for (uint32 y = 0; y < kSide; ++y)
        for (uint32 x = 0; x < kSide; ++x)
            ASSERT_EQ(restored[y * 800 + x], depth[y * 800 + x]) << "depth at " << x << ", " << y;
    EXPECT_EQ(MacOpenGL::GetFrameBufferBltTransferMethod(), method) << "timed once, at the first copy";
    EXPECT_TRUE(regions->DeleteBufferRegion(region));
    regions->Release();
}

TEST_F(OffscreenDriver, ColourAndDepthCopiesRoundTripByEitherMethod) {
    for (const uint32 method : {MacOpenGL::kCopyThroughMemory, MacOpenGL::kCopyThroughFramebuffers}) {
        SCOPED_TRACE(method);
        MacOpenGL::SetFrameBufferBltTransferMethod(method);
        DrawScene();
        const RGBAImage before = ReadBack();
        cIKWGBufferRegionExtension* regions = nullptr;
        ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
        const uint32 color = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
        const uint32 depth = regions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
        ASSERT_NE(color, 0u);
        ASSERT_NE(depth, 0u);
        // The viewport sits in the bottom left corner of 800 x 600: rows 536 to 599 counted from the top.
        const int32 top = 600 - int32(kSide);
        ASSERT_TRUE(regions->ReadBufferRegion(color, 0, top, kSide, kSide, 0, top));
        ASSERT_TRUE(regions->ReadBufferRegion(depth, 0, top, kSide, kSide, 0, top));

        driver->ClearColor(0, 0, 0, 1);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        EXPECT_NE(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "the clear changed the picture";

        ASSERT_TRUE(regions->DrawBufferRegion(color, 0, top, kSide, kSide, 0, top));
        ASSERT_TRUE(regions->DrawBufferRegion(depth, 0, top, kSide, kSide, 0, top));
        EXPECT_EQ(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "colour comes back exactly";

        // A red quad at depth 0.6 over everything: it shows where the restored depth is farther (the
        // wall at 0.8) and not where it is nearer (the triangle at 0.5).
        Prepare();
        driver->Enable(kGDStateDepthTest);
        driver->DepthFunc(kGDTestLess);
        Quad(0, 0, 64, 64, 0.6f, RGBA(255, 0, 0));
        const RGBAImage after = ReadBack();
        const uint8* wall = after.At(30, 5);
        const uint8* triangle = after.At(32, 40);
        EXPECT_EQ(RGBA(wall[0], wall[1], wall[2]), RGBA(255, 0, 0));
        EXPECT_EQ(RGBA(triangle[0], triangle[1], triangle[2]), RGBA(before.At(32, 40)[0], before.At(32, 40)[1],
                                                                     before.At(32, 40)[2]));
        EXPECT_TRUE(regions->DeleteBufferRegion(color));
        EXPECT_TRUE(regions->DeleteBufferRegion(depth));
        regions->Release();
        driver->Flush();
    }
}

// A view keeps its picture and puts it back on every redraw for as long as the game runs: saving
// and restoring a colour or depth copy again and again leaves nothing alive behind, whichever way
// it copies. Each restore is finished, as a window's swap waits for the frame: the offscreen display's does not, and
// the GL holds the pixels of every copy until it has drawn them.
TEST_F(OffscreenDriver, SavingAndRestoringCopiesOverAndOverKeepsNoMemory) {
    cIKWGBufferRegionExtension* regions = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    DrawScene();
    const int32 top = 600 - int32(kSide);
    for (const uint32 method : {MacOpenGL::kCopyThroughMemory, MacOpenGL::kCopyThroughFramebuffers})
        for (const auto kind : {cIKWGBufferRegionExtension::kColor, cIKWGBufferRegionExtension::kDepth}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", kind " << kind);
            MacOpenGL::SetFrameBufferBltTransferMethod(method);
            const uint32 region = regions->NewBufferRegion(kind);
            ASSERT_NE(region, 0u);
            const int times = 200;
            const int64_t growth = LiveBlocksAddedBy(
                [&] {
                    EXPECT_TRUE(regions->ReadBufferRegion(region, 0, top, kSide, kSide, 0, top));
                    EXPECT_TRUE(regions->DrawBufferRegion(region, 0, top, kSide, kSide, 0, top));
                    GL().Finish();
                },
                20, times);
            if (growth >= 0)
                EXPECT_LT(growth, times / 4);
            EXPECT_TRUE(regions->DeleteBufferRegion(region));
        }
    regions->Release();
}

// A 24-bit frame's colour copy in memory holds three bytes a pixel and brings the picture back
// exactly; a copy that cannot be made (a rectangle beyond the copy) says so.
TEST_F(OffscreenDriver, A24BitColourCopyInMemoryRoundTrips) {
    MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughMemory);
    DrawScene();
    driver->Flush();
    const RGBAImage before = ReadBack();
    auto* frame =
        new CDirectDrawSurface7(RGBSurfaceDesc(800, 600, 24, kDDSCaps3DDevice | kDDSCapsBackBuffer));
    auto* copy =
        new CDirectDrawSurface7(RGBSurfaceDesc(800, 600, 24, kDDSCapsOffscreenPlain | kDDSCapsSystemMemory));
    const sGDRect viewport(0, 600 - int32(kSide), kSide, 600); // rows counted from the top
    EXPECT_EQ(copy->Blt(&viewport, frame, &viewport, 0), kD3DOk);
    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kGDClearColor);
    driver->Flush();
    EXPECT_NE(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "the clear changed the picture";
    EXPECT_EQ(frame->Blt(&viewport, copy, &viewport, 0), kD3DOk);
    EXPECT_EQ(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "colour comes back exactly";
    const sGDRect beyond(790, 0, 810, 10);
    EXPECT_NE(copy->Blt(&beyond, frame, &beyond, 0), kD3DOk);
    EXPECT_NE(frame->Blt(&beyond, copy, &beyond, 0), kD3DOk);
    copy->Release();
    frame->Release();
}

// A region keeps its rectangle where the caller puts it, not where it lay in the frame: the frame's
// viewport saved into the region's far corner (and a depth region's), and put back from there.
TEST_F(OffscreenDriver, ACopyLandsAtTheRegionsCornerAndComesBackFromIt) {
    for (const uint32 method : {MacOpenGL::kCopyThroughMemory, MacOpenGL::kCopyThroughFramebuffers}) {
        SCOPED_TRACE(method);
        MacOpenGL::SetFrameBufferBltTransferMethod(method);
        DrawScene();
        const RGBAImage before = ReadBack();
        cIKWGBufferRegionExtension* regions = nullptr;
        ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
        const uint32 color = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
        const uint32 depth = regions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
        ASSERT_NE(color, 0u);
        ASSERT_NE(depth, 0u);
        const int32 top = 600 - int32(kSide);
        const int32 farX = 800 - int32(kSide);
        ASSERT_TRUE(regions->ReadBufferRegion(color, farX, 0, kSide, kSide, 0, top));
        ASSERT_TRUE(regions->ReadBufferRegion(depth, farX, 0, kSide, kSide, 0, top));
        driver->ClearColor(0, 0, 0, 1);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        ASSERT_TRUE(regions->DrawBufferRegion(color, farX, 0, kSide, kSide, 0, top));
        ASSERT_TRUE(regions->DrawBufferRegion(depth, farX, 0, kSide, kSide, 0, top));
        EXPECT_EQ(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "colour comes back from the corner";
        // Put elsewhere in the whole frame, the same picture.
        driver->SetViewport();
        ASSERT_TRUE(regions->DrawBufferRegion(color, farX, 0, kSide, kSide, 300, 200));
        EXPECT_EQ(CompareImages(before, ReadDrawnPixels(300, 600 - 200 - int32(kSide), kSide, kSide), 0).pixelsOver,
                  0u)
            << "the same picture at another place of the frame";
        // The restored depth: the wall (0.8) lies behind a quad at 0.6, the triangle (0.5) before it.
        Prepare();
        driver->Enable(kGDStateDepthTest);
        driver->DepthFunc(kGDTestLess);
        Quad(0, 0, 64, 64, 0.6f, RGBA(255, 0, 0));
        const RGBAImage after = ReadBack();
        EXPECT_EQ(RGBA(after.At(30, 5)[0], after.At(30, 5)[1], after.At(30, 5)[2]), RGBA(255, 0, 0));
        EXPECT_EQ(RGBA(after.At(32, 40)[0], after.At(32, 40)[1], after.At(32, 40)[2]),
                  RGBA(before.At(32, 40)[0], before.At(32, 40)[1], before.At(32, 40)[2]));
        EXPECT_TRUE(regions->DeleteBufferRegion(color));
        EXPECT_TRUE(regions->DeleteBufferRegion(depth));
        regions->Release();
        driver->Flush();
    }
}

// A display that goes away takes the GL context with it; a region kept through the loss (as the
// renderer keeps its backing store) must still save and restore the frame in the new context.
TEST_F(OffscreenDriver, ARegionKeptThroughALostDisplayStillCopies) {
    MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughFramebuffers);
    cIKWGBufferRegionExtension* regions = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    const int32 top = 600 - int32(kSide);
    const uint32 kept = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(kept, 0u);
    DrawScene();
    ASSERT_TRUE(regions->ReadBufferRegion(kept, 0, top, kSide, kSide, 0, top)); // its GL objects are made

    uint32 level = kDDErrSurfaceLost;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    const AtScopeEnd undoCooperativeLevelProbe([] { CDirectDraw7::SetCooperativeLevelProbe(nullptr); });
    driver->Flush();
    level = kD3DOk;
    driver->Flush();
    CDirectDraw7::SetCooperativeLevelProbe(nullptr);
    ASSERT_TRUE(driver->IsDeviceReady());
    // The new context timed the two copy methods again: the copies on the GPU are the ones tested.
    MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughFramebuffers);
    // What the kept region held went with the old context: putting it back fails (its owner draws
    // the frame anew) rather than drawing GL objects that hold nothing and answering that it worked.
    EXPECT_FALSE(regions->DrawBufferRegion(kept, 0, top, kSide, kSide, 0, top));

    // A region made in the new context, then the kept one saves and restores the frame.
    const uint32 fresh = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(fresh, 0u);
    DrawScene();
    const RGBAImage before = ReadBack();
    ASSERT_TRUE(regions->ReadBufferRegion(fresh, 0, top, kSide, kSide, 0, top));
    ASSERT_TRUE(regions->ReadBufferRegion(kept, 0, top, kSide, kSide, 0, top));
    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kGDClearColor);
    ASSERT_TRUE(regions->DrawBufferRegion(kept, 0, top, kSide, kSide, 0, top));
    EXPECT_EQ(CompareImages(before, ReadBack(), 0).pixelsOver, 0u) << "the kept region restores the frame";
    // Letting the kept region go leaves the fresh one working.
    EXPECT_TRUE(regions->DeleteBufferRegion(kept));
    driver->Clear(kGDClearColor);
    ASSERT_TRUE(regions->DrawBufferRegion(fresh, 0, top, kSide, kSide, 0, top));
    const RGBAImage restored = ReadBack();
    EXPECT_EQ(CompareImages(before, restored, 0).pixelsOver, 0u) << "the fresh region restores the frame";
    if (CompareImages(before, restored, 0).pixelsOver != 0) {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        WritePNG(std::string(tmp ? tmp : ".") + "/region_after_lost_display.actual.png", restored);
    }
    EXPECT_TRUE(regions->DeleteBufferRegion(fresh));
    regions->Release();
}

TEST_F(OffscreenDriver, TheSnapshotCopiesTheColourBufferIntoA32BitBuffer) {
    DrawScene();
    const RGBAImage frame = ReadBack();
    cIKWGSnapshotExtension* snapshot = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    // Ten columns left of the frame: the buffer is the rectangle's size, the frame's columns 0 to 89
    // land in its first 90 columns, and the rest stays opaque black. The viewport is the frame's
    // bottom left 64 x 64 (rows 536 to 599 from the top).
    const int32 top = 600 - int32(kSide);
    cIKWBuffer* buffer = snapshot->CopyColorBuffer(-10, top, 100, 50, nullptr);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->Width(), 100u);
    ASSERT_EQ(buffer->Height(), 50u);
    ASSERT_EQ(buffer->GetBitsPerPixel(), 32u);
    for (int32 y = 0; y < 50; ++y) {
        for (int32 x = 0; x < 100; ++x) {
            uint32 want = 0xff000000;
            if (x < int32(kSide)) {
                const uint8* p = frame.At(uint32(x), uint32(y));
                want = 0xff000000u | uint32(p[0]) << 16 | uint32(p[1]) << 8 | p[2];
            } else if (x < 90) {
                continue; // the frame outside the viewport holds whatever was there
            }
            ASSERT_EQ(buffer->GetPixel(x, y), want) << x << "," << y;
        }
    }
    // A buffer of the caller's, larger than the rectangle: the rectangle grows to it.
    EXPECT_EQ(snapshot->CopyColorBuffer(0, top, 10, 10, buffer), buffer);
    EXPECT_EQ(buffer->GetPixel(30, 5), 0xff808080u) << "the wall";
    EXPECT_EQ(buffer->GetPixel(10, 10), 0xff8080ffu) << "the lit quad";
    buffer->Release();
    snapshot->Release();
}

// Snapshot rectangles of odd sizes: empty or negative ones give no picture, one far larger than any
// buffer is refused rather than allocated, one wholly off the frame is opaque black, and a caller's
// buffer smaller than the rectangle is filled only as far as it reaches.
TEST_F(OffscreenDriver, SnapshotRectanglesOfOddSizes) {
    DrawScene();
    cIKWGSnapshotExtension* snapshot = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    struct Case {
        int32 x, y, w, h;
        const char* what;
    };
    const Case refused[] = {
        {0, 0, 0, 10, "no columns"},
        {0, 0, 10, -4, "negative rows"},
        {0, 0, INT32_MAX, INT32_MAX, "larger than any buffer"},
    };
    for (const Case& c : refused) {
        cIKWBuffer* buffer = snapshot->CopyColorBuffer(c.x, c.y, c.w, c.h, nullptr);
        EXPECT_TRUE(buffer == nullptr || !buffer->IsReady()) << c.what;
        if (buffer)
            buffer->Release();
    }
    for (const Case& c : {Case{5000, -300, 8, 8, "below and right of the frame"},
                          Case{INT32_MAX - 2, 0, 8, 4, "a right edge past any int"}}) {
        cIKWBuffer* off = snapshot->CopyColorBuffer(c.x, c.y, c.w, c.h, nullptr);
        ASSERT_NE(off, nullptr) << c.what;
        ASSERT_TRUE(off->IsReady()) << c.what;
        for (int32 y = 0; y < c.h; ++y)
            for (int32 x = 0; x < c.w; ++x)
                ASSERT_EQ(off->GetPixel(x, y), 0xff000000u) << c.what << " " << x << "," << y;
        off->Release();
    }
    cIKWBuffer* small = snapshot->CopyColorBuffer(0, 600 - int32(kSide), 4, 4, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(snapshot->CopyColorBuffer(0, 0, 800, 600, small), small) << "cut to the buffer";
    EXPECT_EQ(small->Width(), 4u);
    small->Release();
    snapshot->Release();
}

// Two textures on two stages, the alpha test, linear fog and coordinates generated from positions,
// each in its own part of the viewport:
//   top left      a 4 x 4 checker (white, orange) on stage 0 times a 2 x 2 light map (grey left,
//                 white right) on stage 1;
//   top right     a 2 x 2 texture of opaque red and transparent green, alpha test "greater than 0.5";
//   middle band   white, fogged linearly towards blue from the left edge (distance 0) to the right (1);
//   bottom band   the checker placed by the vertices' positions through a texture matrix of 1/16.
// A list draw whose count ends inside a triangle or a line is followed by a whole red draw of the
// same kind: the stray vertices draw nothing, and the red draw (merged into the same batch) is drawn
// as given, not shifted by the stray ones into other triangles or lines.
// Render states, texture stage settings and combiners set to values outside their ranges, stages
// past the last, and draws of too few vertices for their kind: none leaves a GL error behind, and a
// textured draw after each still draws.
TEST_F(OffscreenDriver, ValuesOutOfRangeLeaveNoGLErrorAndTheNextDrawDraws) {
    const uint32 texels[4] = {0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000};
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 2, 2, 1, kGDTextureHintNone);
    ASSERT_TRUE(
        driver->LoadTextureLevel(texture, 0, 0, 0, 2, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float doubled[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const sVF_V3F_C4UB few[2] = {{0, 0, 0.5f, RGBA(0, 255, 0)}, {64, 0, 0.5f, RGBA(0, 255, 0)}};
    const uint16 fewIndices[2] = {0, 1};
    const struct {
        const char* what;
        std::function<void(uint32)> set;
    } cases[] = {
        {"Enable", [&](uint32 v) { driver->Enable(eGDDriverState(v)); }},
        {"Disable", [&](uint32 v) { driver->Disable(eGDDriverState(v)); }},
        {"DepthFunc", [&](uint32 v) { driver->DepthFunc(eGDTestFunc(v)); }},
        {"AlphaFunc", [&](uint32 v) { driver->AlphaFunc(eGDTestFunc(v), 0.5f); }},
        {"StencilFunc and StencilOp",
         [&](uint32 v) {
             driver->StencilFunc(eGDTestFunc(v), int32(v), v);
             driver->StencilOp(eGDStencilOp(v), eGDStencilOp(v), eGDStencilOp(v));
         }},
        {"BlendFunc", [&](uint32 v) { driver->BlendFunc(kGDBlendOne, eGDBlend(v)); }},
        {"ShadeModel", [&](uint32 v) { driver->ShadeModel(eGDShade(v)); }},
        {"Fog",
         [&](uint32 v) {
             driver->Fog(kGDFogMode, eGDFogParam(v));
             driver->Fog(eGDFogParamType(v), colour);
         }},
        {"Clear", [&](uint32 v) { driver->Clear(v); }},
        {"TexEnv",
         [&](uint32 v) { driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, eGDTextureEnvModeParam(v)); }},
        {"TexParameter",
         [&](uint32 v) {
             for (uint32 type = 0; type < 4; ++type)
                 driver->TexParameter(kGDTexture2D, eGDTextureParamType(type), eGDTextureParam(v));
         }},
        {"TexStageCoord", [&](uint32 v) { driver->TexStageCoord(eGDTexCoordSource(v)); }},
        {"TexStageMatrix",
         [&](uint32 v) {
             driver->TexStageMatrix(doubled, 0, v, eGDTexMatFlags(v));
             driver->TexStageMatrix(identity, 0, v, eGDTexMatFlags(v));
         }},
        {"TexStageCombine",
         [&](uint32 v) {
             driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvCombine);
             driver->TexStageCombine(kGDCombineColorMode, eGDTextureStageCombineModeParam(v));
             driver->TexStageCombine(kGDCombineAlphaMode, eGDTextureStageCombineModeParam(v));
             driver->TexStageCombine(kGDCombineColorSource2, eGDTextureStageCombineSourceParam(v));
             driver->TexStageCombine(kGDCombineColorOperand0, eGDBlend(v));
             driver->TexStageCombine(kGDCombineAlphaScale, eGDTextureStageCombineScaleParam(v));
         }},
        {"SetCombiner",
         [&](uint32 v) {
             for (uint8 mode = 0; mode < 7; ++mode) {
                 cGDCombiner combiner;
                 combiner.colorOp = combiner.alphaOp = mode;
                 for (int k = 0; k < 3; ++k)
                     combiner.colorArg[k] = combiner.alphaArg[k] = uint8(v);
                 combiner.colorScale = combiner.alphaScale = uint8(v);
                 driver->SetCombiner(combiner, 0);
                 driver->SetCombiner(combiner, v);
             }
         }},
        {"a stage past the last",
         [&](uint32 v) {
             driver->TexStage(v);
             driver->SetTexture(texture, v);
         }},
        {"too few vertices for each kind",
         [&](uint32) {
             driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, few);
             for (uint32 type = 0; type < 8; ++type)
                 for (int32 count = 0; count <= 2; ++count) {
                     driver->DrawArrays(eGDPrimType(type), 0, count);
                     driver->DrawElements(eGDPrimType(type), count, kGDTypeUnsignedShort, fewIndices);
                 }
         }},
    };
    for (const uint32 v : {8u, 11u, 64u, 255u, 0x80000000u, 0xffffffffu}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " with " << v);
            Prepare();
            driver->ClearColor(0, 0, 0, 1);
            driver->Clear(kGDClearColor | kGDClearDepth);
            for (uint32 stage = 0; stage < 2; ++stage) {
                driver->TexStage(stage);
                driver->BindTexture(kGDTexture2D, texture);
                driver->Enable(kGDStateTexturing);
                c.set(v);
            }
            // Stage 0 replaces the colour with the red texture's; stage 1 is off.
            driver->TexStage(0);
            driver->BindTexture(kGDTexture2D, texture);
            driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvReplace);
            driver->Enable(kGDStateTexturing);
            driver->TexStageCoord(eGDTexCoordSource(0));
            driver->TexStageMatrix(nullptr, 0, 0, eGDTexMatFlags(0));
            driver->TexStage(1);
            driver->Disable(kGDStateTexturing);
            driver->Disable(kGDStateAlphaTest);
            driver->Disable(kGDStateBlending);
            driver->Disable(kGDStateFog);
            driver->Disable(kGDStateDepthTest);
            driver->Disable(kGDStateCulling);
            const uint32 white = RGBA(255, 255, 255);
            const sVF_V3F_C4UB_T2F quad[4] = {{0, 0, 0.5f, white, 0, 0},
                                              {64, 0, 0.5f, white, 1, 0},
                                              {64, 64, 0.5f, white, 1, 1},
                                              {0, 64, 0.5f, white, 0, 1}};
            driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, quad);
            driver->DrawArrays(kGDPrimQuads, 0, 4);
            driver->ColorMask(true);
            EXPECT_EQ(GL().GetError(), GLenum(GL_NO_ERROR));
            const RGBAImage picture = ReadBack();
            const uint8* p = picture.At(32, 32);
            EXPECT_EQ(RGBA(p[0], p[1], p[2], p[3]), RGBA(255, 0, 0));
            driver->Flush();
            driver->GetError();
        }
    }
    driver->DeleteTextures(1, &texture);
}

TEST_F(OffscreenDriver, AListDrawOfNoWholePrimitivesLeavesTheNextDrawWhole) {
    const uint32 green = RGBA(0, 255, 0), red = RGBA(255, 0, 0);
    const sVF_V3F_C4UB strays[5] = {{1, 1, 0.5f, green},
                                    {30, 1, 0.5f, green},
                                    {1, 30, 0.5f, green},
                                    {50, 50, 0.5f, green},
                                    {60, 60, 0.5f, green}};
    const uint16 strayIndices[5] = {0, 1, 2, 3, 4};
    // Two red triangles over the viewport, and red lines along rows 10 and 20.
    const sVF_V3F_C4UB fill[6] = {{0, 0, 0.5f, red}, {64, 0, 0.5f, red},  {64, 64, 0.5f, red},
                                  {0, 0, 0.5f, red}, {64, 64, 0.5f, red}, {0, 64, 0.5f, red}};
    const sVF_V3F_C4UB lines[4] = {
        {0, 10.5f, 0.5f, red}, {64, 10.5f, 0.5f, red}, {0, 20.5f, 0.5f, red}, {64, 20.5f, 0.5f, red}};
    const uint16 wholeIndices[6] = {0, 1, 2, 3, 4, 5};
    const struct {
        eGDPrimType type;
        int32 strays;
        bool indexed;
    } cases[] = {
        {kGDPrimTriangleList, 1, false}, {kGDPrimTriangleList, 2, false}, {kGDPrimTriangleList, 4, false},
        {kGDPrimTriangleList, 5, false}, {kGDPrimTriangleList, 2, true},  {kGDPrimTriangleList, 4, true},
        {kGDPrimLines, 1, false},        {kGDPrimLines, 3, false},        {kGDPrimLines, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.strays << " stray vertices"
                                        << (c.indexed ? ", indexed" : ""));
        Prepare();
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kGDClearColor | kGDClearDepth);
        driver->Disable(kGDStateDepthTest);
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, strays);
        if (c.indexed)
            driver->DrawElements(c.type, c.strays, kGDTypeUnsignedShort, strayIndices);
        else
            driver->DrawArrays(c.type, 0, c.strays);
        const bool triangles = c.type == kGDPrimTriangleList;
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, triangles ? fill : lines);
        if (c.indexed)
            driver->DrawElements(c.type, triangles ? 6 : 4, kGDTypeUnsignedShort, wholeIndices);
        else
            driver->DrawArrays(c.type, 0, triangles ? 6 : 4);
        driver->ColorMask(true);
        EXPECT_EQ(driver->GetError(), kGDErrorNone);
        const RGBAImage picture = ReadBack();
        uint32 wrong = 0;
        for (uint32 y = 0; y < kSide; ++y)
            for (uint32 x = 0; x < kSide; ++x) {
                const uint8* p = picture.At(x, y);
                const bool wanted = triangles || y == 10 || y == 20;
                wrong += (RGBA(p[0], p[1], p[2], p[3]) == red) != wanted;
            }
        EXPECT_EQ(wrong, 0u);
        driver->Flush();
    }
}

TEST_F(OffscreenDriver, DrawsTwoStagesAlphaTestFogAndGeneratedCoordinates) {
    Prepare();
    driver->ClearColor(0, 0, 0, 1);
    driver->ClearDepth(1.0);
    driver->Clear(kGDClearColor | kGDClearDepth);
    driver->Disable(kGDStateDepthTest);
    const uint32 white = RGBA(255, 255, 255);
    auto texture = [&](uint32 side, const uint32* texels) {
        const uint32 id = driver->CreateTexture(kGDInternalRGBA8, side, side, 1, kGDTextureHintNone);
        EXPECT_TRUE(driver->LoadTextureLevel(id, 0, 0, 0, side, side, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
        return id;
    };
    auto bind = [&](uint32 stage, uint32 id, eGDTextureEnvModeParam mode) {
        driver->TexStage(stage);
        driver->BindTexture(kGDTexture2D, id);
        driver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, kGDTexNearest);
        driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexNearest);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, mode);
        driver->Enable(kGDStateTexturing);
    };
    const uint32 W = 0xffffffff, O = 0xffff8000;
    const uint32 checkerTexels[16] = {W, O, W, O, O, W, O, W, W, O, W, O, O, W, O, W};
    const uint32 checker = texture(4, checkerTexels);
    const uint32 lightTexels[4] = {0xff808080, 0xffffffff, 0xff808080, 0xffffffff};
    const uint32 light = texture(2, lightTexels);
    const uint32 cutTexels[4] = {0xffff0000, 0x0000ff00, 0x0000ff00, 0xffff0000};
    const uint32 cut = texture(2, cutTexels);

    // Two stages.
    bind(0, checker, kGDTexEnvModulate);
    bind(1, light, kGDTexEnvModulate);
    const sVF_V3F_C4UB_2T2F two[4] = {{0, 0, 0.5f, white, 0, 0, 0, 0},
                                      {32, 0, 0.5f, white, 1, 0, 1, 0},
                                      {32, 32, 0.5f, white, 1, 1, 1, 1},
                                      {0, 32, 0.5f, white, 0, 1, 0, 1}};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_2T2F, 0, two);
    driver->DrawArrays(kGDPrimQuads, 0, 4);
    driver->ColorMask(true);
    driver->TexStage(1);
    driver->Disable(kGDStateTexturing);

    // The alpha test.
    bind(0, cut, kGDTexEnvReplace);
    driver->AlphaFunc(kGDTestGreater, 0.5f);
    driver->Enable(kGDStateAlphaTest);
    const sVF_V3F_C4UB_T2F cutQuad[4] = {
        {32, 0, 0.5f, white, 0, 0}, {64, 0, 0.5f, white, 1, 0}, {64, 32, 0.5f, white, 1, 1}, {32, 32, 0.5f, white, 0, 1}};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, cutQuad);
    driver->DrawArrays(kGDPrimQuads, 0, 4);
    driver->ColorMask(true);
    driver->Disable(kGDStateAlphaTest);
    driver->Disable(kGDStateTexturing);

    // Fog: the band lies at eye depths 0 (left) to 1 (right), in front of the viewer (z below 0), so
    // its projection maps z from 0 to -1 onto the depth range.
    static constexpr float kOrthoFacingAway[16] = {2.0f / kSide, 0, 0, 0, 0, -2.0f / kSide, 0, 0, 0, 0, -2, 0, -1, 1, -1, 1};
    driver->MatrixMode(kGDMatrixProjection);
    driver->LoadMatrix(kOrthoFacingAway);
    driver->MatrixMode(kGDMatrixModelView);
    const float fogStart = 0.0f, fogEnd = 1.0f, blue[4] = {0, 0, 1, 1};
    driver->Fog(kGDFogMode, kGDFogLinear);
    driver->Fog(kGDFogStart, &fogStart);
    driver->Fog(kGDFogEnd, &fogEnd);
    driver->Fog(kGDFogColor, blue);
    driver->Enable(kGDStateFog);
    const sVF_V3F_C4UB fogQuad[4] = {{0, 32, 0, white}, {64, 32, -1, white}, {64, 48, -1, white}, {0, 48, 0, white}};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, fogQuad);
    driver->DrawArrays(kGDPrimQuads, 0, 4);
    driver->ColorMask(true);
    driver->Disable(kGDStateFog);
    Prepare();

    // Coordinates from the camera-space position: s = x / 16, t = y / 16.
    bind(0, checker, kGDTexEnvReplace);
    driver->TexStageCoord(eGDTexCoordSource(16));
    const float sixteenth[16] = {1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    driver->TexStageMatrix(sixteenth, 0, 2, eGDTexMatFlags(0));
    Quad(0, 48, 64, 64, 0.5f, white);
    driver->TexStageCoord(eGDTexCoordSource(0));
    driver->TexStageMatrix(nullptr, 0, 2, eGDTexMatFlags(0));
    driver->Disable(kGDStateTexturing);
    driver->ColorMask(true);

    const RGBAImage picture = ReadBack();
    auto at = [&](uint32 x, uint32 y) {
        const uint8* p = picture.At(x, y);
        return RGBA(p[0], p[1], p[2], p[3]);
    };
    // Two stages: the checker's texels are 8 pixels, the light map's 16.
    EXPECT_EQ(at(4, 4), RGBA(128, 128, 128)) << "white under grey";
    EXPECT_EQ(at(12, 4), RGBA(128, 64, 0)) << "orange under grey";
    EXPECT_EQ(at(20, 4), RGBA(255, 255, 255)) << "white under white";
    EXPECT_EQ(at(28, 4), RGBA(255, 128, 0)) << "orange under white";
    EXPECT_EQ(at(12, 12), RGBA(128, 128, 128));
    // The alpha test keeps the opaque red texels only.
    EXPECT_EQ(at(40, 8), RGBA(255, 0, 0));
    EXPECT_EQ(at(56, 8), RGBA(0, 0, 0)) << "transparent: the clear colour";
    EXPECT_EQ(at(40, 24), RGBA(0, 0, 0));
    EXPECT_EQ(at(56, 24), RGBA(255, 0, 0));
    // Fog: the fog factor falls from 1 to 0 across the band.
    for (const uint32 x : {2u, 16u, 32u, 48u, 61u}) {
        const float f = 1.0f - (float(x) + 0.5f) / float(kSide);
        const uint8* p = picture.At(x, 40);
        EXPECT_NEAR(p[0], 255.0f * f, 3.0f) << "fogged red at " << x;
        EXPECT_NEAR(p[1], 255.0f * f, 3.0f) << "fogged green at " << x;
        EXPECT_EQ(p[2], 255) << x;
    }
    // Generated coordinates: texel (x / 4 mod 4, y / 4 mod 4), white where their sum is even.
    for (uint32 y = 48; y < 64; y += 3)
        for (uint32 x = 0; x < 64; x += 5) {
            const bool even = ((x / 4) + (y / 4)) % 2 == 0;
            EXPECT_EQ(at(x, y), even ? RGBA(255, 255, 255) : RGBA(255, 128, 0)) << x << "," << y;
        }
    const std::string mismatch = MatchExpectedPicture("gdriver/driver_stages_scene", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
    const uint32 textures[3] = {checker, light, cut};
    driver->DeleteTextures(3, textures);
}

// The configuration rules on the machine the test runs on, with the game's own rule file: the facts
// come from the driver on Mesa, and the log names the card and the rules chosen for it.
TEST_F(OffscreenDriver, TheConfigurationLogNamesTheRulesChosenForThisRenderer) {
    std::unique_ptr<cKWFramework> framework;
    if (!JNGetFramework()) {
        framework = std::make_unique<cKWFramework>();
        cKWFramework::sSetFrameWork(framework.get());
    }
    JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
    ASSERT_TRUE(VX9RegisterRulesClasses());
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string user = std::string(tmp ? tmp : "/tmp") + "/";
    auto* rules = static_cast<cVX9ConfigRuleManager*>(
        static_cast<cIVX9ConfigRuleManager*>(KWCOM_CreatecVX9ConfigRuleManager()));
    rules->AddRef();
    rules->SetDriver(driver);
    rules->SetFolders(std::string(VELDRANE_TEST_DATA) + "/../../data/data_folder", user);
    rules->SetFirstRun(false);
    rules->SetWriteLogSwitch(nullptr);
    EXPECT_TRUE(rules->Init(nullptr));
    EXPECT_TRUE(rules->SetOptionsFromConfiguration());
    EXPECT_FALSE(rules->UsingFallbackRules());
    EXPECT_TRUE(rules->SkippedLines().empty()) << rules->SkippedLines().front();
    const std::string card = rules->Facts().strings[kVX9ConfigCardName].str();
    std::ifstream in(rules->LogPath());
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("cardName = " + card + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("applying Any adapter\n"), std::string::npos) << log;
    if (card.find("llvmpipe") != std::string::npos || card.find("softpipe") != std::string::npos) {
        EXPECT_NE(log.find("applying Software renderer\n"), std::string::npos) << log;
        EXPECT_EQ(rules->GetOptionGroupAutoSetting(2), 0u) << "no shadows on the processor";
        EXPECT_EQ(rules->GetOptionGroupAutoSetting(11), 0u) << "800 x 600";
    }
    rules->Release();
    if (framework)
        cKWFramework::sSetFrameWork(nullptr);
}

// DXT textures on Mesa. Where the context takes S3TC, DXT blocks go to the GL as they are and the GL
// keeps them compressed; its decoding of them may round the two middle colours (and the DXT5 alpha
// steps) the other way from the game's decoder, so each channel may differ by 1. DXT texels uploaded
// into a plain 32-bit texture are decoded by the driver and arrive exactly as the decoder gives them.
TEST_F(OffscreenDriver, DxtTexturesReadBackAsTheDecoderDecodesThem) {
    const sGLFunctions& gl = GL();
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    // Whole names, as the device asks: "GL_ARB_texture_compression" also begins
    // "GL_ARB_texture_compression_rgtc", which a driver may offer without it.
    const bool s3tc = MacOpenGL::IsExtensionSupported(extensions, "GL_ARB_texture_compression") &&
                      MacOpenGL::IsExtensionSupported(extensions, "GL_EXT_texture_compression_s3tc");
    using tGetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    using tGetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
    const auto getTexImage = reinterpret_cast<tGetTexImage>(ScreenBackend().GLProcAddress("glGetTexImage"));
    const auto getLevelParameter =
        reinterpret_cast<tGetTexLevelParameteriv>(ScreenBackend().GLProcAddress("glGetTexLevelParameteriv"));
    ASSERT_TRUE(getTexImage && getLevelParameter);
    Prepare();

    constexpr uint32 kTexSide = 16;
    constexpr uint32 kBlocks = (kTexSide / 4) * (kTexSide / 4);
    // DXT1 stored as opaque colour: its transparent texels read back black and opaque.
    const GLenum dxt1 = MacOpenGL::IsATICard() ? GLenum(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
                                               : GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    struct Case {
        const char* name;
        eGDTextureFormat format;
        eGDInternalTextureFormat internal;
        GLenum stored; // the GL's internal format where the context takes S3TC
        int tolerance;
    };
    const Case cases[] = {
        {"DXT1 as blocks", kGDTexFormatDXT1, kGDInternalDXT1, dxt1, 1},
        {"DXT3 as blocks", kGDTexFormatDXT3, kGDInternalDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 1},
        {"DXT5 as blocks", kGDTexFormatDXT5, kGDInternalDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1},
        {"DXT1 decoded", kGDTexFormatDXT1, kGDInternalRGBA8, GL_RGBA, 0},
        {"DXT5 decoded", kGDTexFormatDXT5, kGDInternalRGBA8, GL_RGBA, 0},
    };
    std::mt19937 random(45);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dxt1Blocks = c.format == kGDTexFormatDXT1;
        std::vector<uint8> blocks(kBlocks * (dxt1Blocks ? 8 : 16));
        for (uint8& b : blocks)
            b = uint8(random());
        // The reference picture from the game's decoder.
        std::vector<uint32> expected(kTexSide * kTexSide);
        for (uint32 i = 0; i < kBlocks; ++i) {
            uint8* at = reinterpret_cast<uint8*>(expected.data() + (i / 4) * 4 * kTexSide + (i % 4) * 4);
            if (c.format == kGDTexFormatDXT1)
                DxtDecodeDxt1Block(blocks.data() + i * 8, kDxtThreeColourMode, at, kTexSide * 4);
            else if (c.format == kGDTexFormatDXT3)
                DxtDecodeDxt3Block(blocks.data() + i * 16, 0, at, kTexSide * 4);
            else
                DxtDecodeDxt5Block(blocks.data() + i * 16, 0, at, kTexSide * 4);
        }
        if (c.stored == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
            for (uint32& texel : expected)
                texel = (texel >> 24) == 0 ? 0xff000000u : texel;

        const uint32 texture = driver->CreateTexture(c.internal, kTexSide, kTexSide, 1, kGDTextureHintNone);
        ASSERT_TRUE(driver->LoadTextureLevel(texture, 0, 0, 0, kTexSide, kTexSide, c.format, kGDTypeUnsignedByte, 0,
                                             blocks.data()));
        SampleOnce(texture);

        gl.ActiveTexture(GL_TEXTURE0);
        GLint stored = 0;
        getLevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &stored);
        if (c.internal == kGDInternalRGBA8 || s3tc)
            EXPECT_EQ(GLenum(stored), c.stored);
        else
            EXPECT_TRUE(stored == GL_RGB5_A1 || stored == GL_RGBA4) << "decoded into 16 bits without S3TC: " << stored;
        std::vector<uint32> got(kTexSide * kTexSide, 0x12345678u);
        getTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
        driver->DeleteTextures(1, &texture);
        if (c.internal != kGDInternalRGBA8 && !s3tc)
            continue; // narrowed to 16 bits: the conversion tests hold those texels
        for (uint32 i = 0; i < got.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = std::abs(int((got[i] >> shift) & 0xff) - int((expected[i] >> shift) & 0xff));
                ASSERT_LE(difference, c.tolerance)
                    << "texel " << i % kTexSide << "," << i / kTexSide << std::hex << ": got " << got[i] << ", want "
                    << expected[i];
            }
    }
}

// DXT mip chains down to 1 x 1, of square, wide and odd-sided textures, kept as blocks or decoded:
// each level reaches the GL with its own blocks, the levels below 4 x 4 taking one whole block.
TEST_F(OffscreenDriver, DxtMipChainsReachTheGLDownToOnePixel) {
    const sGLFunctions& gl = GL();
    using tGetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    using tGetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
    const auto getTexImage = reinterpret_cast<tGetTexImage>(ScreenBackend().GLProcAddress("glGetTexImage"));
    const auto getLevelParameter =
        reinterpret_cast<tGetTexLevelParameteriv>(ScreenBackend().GLProcAddress("glGetTexLevelParameteriv"));
    ASSERT_TRUE(getTexImage && getLevelParameter);
    Prepare();
    // A flat 5-6-5 colour per level, opaque, in a block of each kind.
    auto colour565 = [](uint32 level) { return uint16(((level * 6 + 3) << 11) | ((60 - level * 9) << 5) | (4 + level * 5)); };
    auto block = [](eGDTextureFormat format, uint16 c, std::vector<uint8>& out) {
        if (format == kGDTexFormatDXT3)
            out.insert(out.end(), 8, 0xff);
        else if (format == kGDTexFormatDXT5)
            out.insert(out.end(), {0xff, 0x00, 0, 0, 0, 0, 0, 0});
        out.insert(out.end(), {uint8(c), uint8(c >> 8), 0, 0, 0, 0, 0, 0});
    };
    auto expand = [](uint16 c) {
        const uint32 r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        return 0xff000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    };
    struct Case {
        eGDTextureFormat format;
        eGDInternalTextureFormat internal;
    };
    const Case cases[] = {{kGDTexFormatDXT1, kGDInternalDXT1}, {kGDTexFormatDXT3, kGDInternalDXT3},
                          {kGDTexFormatDXT5, kGDInternalDXT5}, {kGDTexFormatDXT1, kGDInternalRGBA8},
                          {kGDTexFormatDXT5, kGDInternalRGBA8}};
    struct Side {
        uint32 w, h;
    };
    for (const Case& c : cases)
        for (const Side s : {Side{16, 16}, Side{8, 2}, Side{1, 1}, Side{32, 4}}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " into " << c.internal << ", " << s.w << " x "
                                            << s.h);
            const uint32 levels = uint32(std::bit_width(std::max(s.w, s.h)));
            const uint32 texture = driver->CreateTexture(c.internal, s.w, s.h, levels, kGDTextureHintNone);
            for (uint32 l = 0; l < levels; ++l) {
                const uint32 w = std::max(s.w >> l, 1u), h = std::max(s.h >> l, 1u);
                std::vector<uint8> blocks;
                for (uint32 i = 0; i < ((w + 3) / 4) * ((h + 3) / 4); ++i)
                    block(c.format, colour565(l), blocks);
                ASSERT_TRUE(driver->LoadTextureLevel(texture, l, 0, 0, w, h, c.format, kGDTypeUnsignedByte, 0,
                                                     blocks.data()))
                    << "level " << l;
            }
            SampleOnce(texture);
            gl.ActiveTexture(GL_TEXTURE0);
            for (uint32 l = 0; l < levels; ++l) {
                const uint32 w = std::max(s.w >> l, 1u), h = std::max(s.h >> l, 1u);
                GLint gotW = 0, gotH = 0;
                getLevelParameter(GL_TEXTURE_2D, GLint(l), GL_TEXTURE_WIDTH, &gotW);
                getLevelParameter(GL_TEXTURE_2D, GLint(l), GL_TEXTURE_HEIGHT, &gotH);
                ASSERT_EQ(uint32(gotW), w) << "level " << l;
                ASSERT_EQ(uint32(gotH), h) << "level " << l;
                std::vector<uint32> got(size_t(w) * h, 0x12345678u);
                getTexImage(GL_TEXTURE_2D, GLint(l), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
                const uint32 want = expand(colour565(l));
                for (uint32 i = 0; i < got.size(); ++i)
                    for (int shift = 0; shift < 32; shift += 8) {
                        const int d = std::abs(int((got[i] >> shift) & 0xff) - int((want >> shift) & 0xff));
                        // Narrowed to 16 bits without S3TC: within a 4-bit step.
                        ASSERT_LE(d, 17) << "level " << l << ", texel " << i << std::hex << ": got " << got[i]
                                         << ", want " << want;
                    }
            }
            EXPECT_EQ(driver->GetError(), kGDErrorNone);
            driver->DeleteTextures(1, &texture);
        }
}

// Plain texels on Mesa: each source layout is converted into the texture's format by the driver
// and reaches the GL unchanged, first when the levels are made and again when a later upload
// replaces them. A 32-bit texture is kept at 8 bits a channel in whatever layout the GL chose; a
// 16-bit one reads back in its own 16-bit layout exactly as the converter wrote it.
TEST_F(OffscreenDriver, PlainTexturesReadBackAsTheConverterWritesThem) {
    const sGLFunctions& gl = GL();
    using tGetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    using tGetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
    const auto getTexImage = reinterpret_cast<tGetTexImage>(ScreenBackend().GLProcAddress("glGetTexImage"));
    const auto getLevelParameter =
        reinterpret_cast<tGetTexLevelParameteriv>(ScreenBackend().GLProcAddress("glGetTexLevelParameteriv"));
    ASSERT_TRUE(getTexImage && getLevelParameter);
    Prepare();

    constexpr uint32 kTexSide = 32;
    struct Case {
        const char* name;
        eGDTextureFormat format;
        eGDType type;
        eSupportedSourceFormat source;
        eGDInternalTextureFormat internal;
        uint32 dest;      // the converter's destination
        GLenum readType;  // read back as GL_BGRA of this type
        GLint channelBits;
    };
    const Case cases[] = {
        {"ARGB8888", kGDTexFormatBGRA, kGDTypeUnsignedByte, kSource8888ARGB, kGDInternalRGBA8, kDestARGB8,
         GL_UNSIGNED_INT_8_8_8_8_REV, 8},
        {"ABGR8888", kGDTexFormatRGBA, kGDTypeUnsignedByte, kSource8888ABGR, kGDInternalRGBA8, kDestARGB8,
         GL_UNSIGNED_INT_8_8_8_8_REV, 8},
        {"RGB888", kGDTexFormatBGR, kGDTypeUnsignedByte, kSource888RGB, kGDInternalRGBA8, kDestARGB8,
         GL_UNSIGNED_INT_8_8_8_8_REV, 8},
        {"ARGB4444 widened", kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev, kSource4444ARGB, kGDInternalRGBA8,
         kDestARGB8, GL_UNSIGNED_INT_8_8_8_8_REV, 8},
        {"BGR565 widened", kGDTexFormatRGB, kGDTypeUnsignedShort565Rev, kSource565BGR, kGDInternalRGBA8, kDestARGB8,
         GL_UNSIGNED_INT_8_8_8_8_REV, 8},
        {"ABGR1555 into 1-5-5-5", kGDTexFormatRGBA, kGDTypeUnsignedShort1555Rev, kSource1555ABGR, kGDInternalRGB5A1,
         kDestARGB1555, GL_UNSIGNED_SHORT_1_5_5_5_REV, 0},
        {"ARGB8888 into 4-4-4-4", kGDTexFormatBGRA, kGDTypeUnsignedByte, kSource8888ARGB, kGDInternalRGBA4,
         kDestARGB4444, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0},
    };
    std::mt19937 random(451);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32 sourceBytes = GetSourceFormatNumBits(c.source) / 8;
        const uint32 destBytes = c.dest == kDestARGB8 ? 4 : 2;
        const tTexelConverter reference = Init_FindTextureConverter(c.source, c.dest);
        ASSERT_NE(reference, nullptr);
        const uint32 texture = driver->CreateTexture(c.internal, kTexSide, kTexSide, 1, kGDTextureHintNone);
        for (int upload = 0; upload < 2; ++upload) {
            SCOPED_TRACE(upload == 0 ? "first upload" : "replacing upload");
            std::vector<uint8> source(kTexSide * kTexSide * sourceBytes);
            for (uint8& b : source)
                b = uint8(random());
            std::vector<uint8> expected(kTexSide * kTexSide * destBytes);
            reference(expected.data(), source.data(), int32(kTexSide * destBytes), int32(kTexSide * sourceBytes),
                      int32(kTexSide), int32(kTexSide));
            ASSERT_TRUE(driver->LoadTextureLevel(texture, 0, 0, 0, kTexSide, kTexSide, c.format, c.type, 0,
                                                 source.data()));
            SampleOnce(texture);

            gl.ActiveTexture(GL_TEXTURE0);
            if (c.channelBits != 0)
                for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                       GL_TEXTURE_ALPHA_SIZE}) {
                    GLint bits = 0;
                    getLevelParameter(GL_TEXTURE_2D, 0, channel, &bits);
                    EXPECT_EQ(bits, c.channelBits) << "channel size query " << std::hex << channel;
                }
            std::vector<uint8> got(expected.size(), 0x5a);
            getTexImage(GL_TEXTURE_2D, 0, GL_BGRA, c.readType, got.data());
            for (uint32 i = 0; i < kTexSide * kTexSide; ++i)
                ASSERT_EQ(std::memcmp(got.data() + i * destBytes, expected.data() + i * destBytes, destBytes), 0)
                    << "texel " << i % kTexSide << "," << i / kTexSide;
        }
        driver->DeleteTextures(1, &texture);
    }
}

} // namespace

namespace {

// Plain textures of odd and extreme sizes with every mip level, each level filled with its own
// colour: at every internal format each level reaches the GL whole and in its own colour, with
// rows of an odd number of 16-bit texels read as they are packed, not padded to four bytes.
TEST_F(OffscreenDriver, OddSizedMipChainsReachTheGLWholeAtEveryLevel) {
    const sGLFunctions& gl = GL();
    using tGetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    const auto getTexImage = reinterpret_cast<tGetTexImage>(ScreenBackend().GLProcAddress("glGetTexImage"));
    ASSERT_TRUE(getTexImage);
    Prepare();
    struct Size {
        uint32 w, h;
    };
    const Size sizes[] = {{1, 1}, {3, 5}, {5, 3}, {7, 1}, {1, 9}, {1024, 3}, {3, 1024}, {4096, 1}};
    for (uint32 internal = 0; internal <= kGDInternalRGBA8; ++internal)
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << "internal " << internal << " " << s.w << "x" << s.h);
            uint32 levels = 1;
            while (((s.w >> levels) | (s.h >> levels)) != 0)
                ++levels;
            const uint32 texture = driver->CreateTexture(eGDInternalTextureFormat(internal), s.w, s.h, levels,
                                                         kGDTextureHintNone);
            ASSERT_EQ(driver->GetError(), kGDErrorNone);
            std::vector<uint32> colours;
            for (uint32 level = 0; level < levels; ++level) {
                const uint32 w = std::max<uint32>(s.w >> level, 1), h = std::max<uint32>(s.h >> level, 1);
                // Channels with their low four bits clear survive every 16-bit format.
                const uint32 colour =
                    0xff000000 | ((level * 0x30 + 0x10) & 0xf0) << 16 | 0x8000 | (0xf0 - level * 0x10);
                colours.push_back(colour);
                std::vector<uint32> texels(size_t(w) * h, colour);
                ASSERT_TRUE(driver->LoadTextureLevel(texture, level, 0, 0, w, h, kGDTexFormatBGRA,
                                                     kGDTypeUnsignedByte, 0, texels.data()));
            }
            SampleOnce(texture);
            gl.ActiveTexture(GL_TEXTURE0);
            for (uint32 level = 0; level < levels; ++level) {
                const uint32 w = std::max<uint32>(s.w >> level, 1), h = std::max<uint32>(s.h >> level, 1);
                std::vector<uint32> got(size_t(w) * h + 8, 0x5a5a5a5a);
                getTexImage(GL_TEXTURE_2D, GLint(level), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
                uint32 wrong = 0;
                for (size_t i = 0; i < size_t(w) * h; ++i)
                    if ((got[i] & 0x00f0f0f0) != (colours[level] & 0x00f0f0f0))
                        ++wrong;
                EXPECT_EQ(wrong, 0u) << "level " << level << ": first texel " << std::hex << got[0]
                                     << ", expected " << colours[level];
                EXPECT_EQ(got[size_t(w) * h], 0x5a5a5a5au) << "level " << level << " read back past its end";
            }
            driver->DeleteTextures(1, &texture);
        }
}

} // namespace

namespace {

// A square of one colour in the driver's pixel space, drawn at once rather than left queued.
void DrawSquare(cIKWGDriver* driver, float x0, float y0, float x1, float y1, uint32 color) {
    const sVF_V3F_C4UB v[4] = {{x0, y0, 0, color}, {x1, y0, 0, color}, {x1, y1, 0, color}, {x0, y1, 0, color}};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v);
    driver->DrawArrays(kGDPrimQuads, 0, 4);
    driver->ColorMask(true);
}

// A mode in a window that took a smaller size in place (its window keeps the larger drawable): the
// pixel projection, the snapshot and the buffer regions all read the picture where the new size puts
// it, its bottom rows on the drawable's bottom, up to its new right and bottom edges.
TEST(OffscreenResize, ThePictureOfTheNewSizeIsDrawnCopiedAndSavedAtItsEdges) {
    ASSERT_TRUE(StartOffscreenDrawing("gdriver_resize.conf"));
    cIKWGDriver* driver = nullptr;
    const ::testing::AssertionResult opened = OpenWindowedDriver(1024, 768, driver);
    if (!opened) {
        StopOffscreenDrawing(driver);
        FAIL() << opened.message();
    }
    cIKWGWindowModeSizeExtension* sizer = nullptr;
    cIKWGSnapshotExtension* snapshot = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGWindowModeSizeExtensionIID, reinterpret_cast<void**>(&sizer)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    ASSERT_TRUE(sizer->ResizeWindowMode(900, 700));

    // The driver's own pixel space after the resize: a red square in the picture's bottom right
    // corner, green in its top left.
    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kGDClearColor | kGDClearDepth);
    driver->Disable(kGDStateDepthTest);
    const auto square = [driver](float x0, float y0, float x1, float y1, uint32 color) {
        DrawSquare(driver, x0, y0, x1, y1, color);
    };
    square(890, 690, 900, 700, RGBA(255, 0, 0));
    square(0, 0, 10, 10, RGBA(0, 255, 0));
    const RGBAImage corner = ReadDrawnPixels(888, 0, 12, 12);
    EXPECT_EQ(RGBA(corner.At(2, 2)[0], corner.At(2, 2)[1], corner.At(2, 2)[2]), RGBA(255, 0, 0));
    EXPECT_EQ(RGBA(corner.At(11, 11)[0], corner.At(11, 11)[1], corner.At(11, 11)[2]), RGBA(255, 0, 0));
    EXPECT_EQ(RGBA(corner.At(1, 1)[0], corner.At(1, 1)[1], corner.At(1, 1)[2]), RGBA(0, 0, 0));
    const RGBAImage top = ReadDrawnPixels(0, 690, 10, 10);
    EXPECT_EQ(RGBA(top.At(5, 5)[0], top.At(5, 5)[1], top.At(5, 5)[2]), RGBA(0, 255, 0));

    // Snapshots at the new edges: across the right and bottom edge only the picture's pixels land.
    cIKWBuffer* edge = snapshot->CopyColorBuffer(895, 695, 10, 10, nullptr);
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(edge->IsReady());
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 0; x < 10; ++x)
            ASSERT_EQ(edge->GetPixel(x, y), x < 5 && y < 5 ? 0xffff0000u : 0xff000000u) << x << "," << y;
    edge->Release();
    cIKWBuffer* whole = snapshot->CopyColorBuffer(0, 0, 900, 700, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetPixel(5, 5), 0xff00ff00u);
    EXPECT_EQ(whole->GetPixel(899, 699), 0xffff0000u);
    whole->Release();

    // A region of the new size saves the corner and puts it back, at either copy method.
    for (const uint32 method : {MacOpenGL::kCopyThroughMemory, MacOpenGL::kCopyThroughFramebuffers}) {
        SCOPED_TRACE(method);
        MacOpenGL::SetFrameBufferBltTransferMethod(method);
        const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
        ASSERT_NE(region, 0u);
        EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 901, 700, 0, 0)) << "past the new size";
        ASSERT_TRUE(regions->ReadBufferRegion(region, 890, 690, 10, 10, 890, 690));
        driver->Clear(kGDClearColor);
        ASSERT_TRUE(regions->DrawBufferRegion(region, 890, 690, 10, 10, 890, 690));
        const RGBAImage back = ReadDrawnPixels(890, 0, 10, 10);
        EXPECT_EQ(RGBA(back.At(0, 0)[0], back.At(0, 0)[1], back.At(0, 0)[2]), RGBA(255, 0, 0));
        EXPECT_EQ(RGBA(back.At(9, 9)[0], back.At(9, 9)[1], back.At(9, 9)[2]), RGBA(255, 0, 0));
        EXPECT_TRUE(regions->DeleteBufferRegion(region));
        square(890, 690, 900, 700, RGBA(255, 0, 0));
    }
    MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughMemory);
    regions->Release();
    snapshot->Release();
    sizer->Release();
    StopOffscreenDrawing(driver);
}

// A window the window manager keeps below the smallest mode: the mode keeps its picture, which is
// drawn whole aside, read back whole (rows and columns past the window too, and with the window's
// own alpha channel or none) and presented with its top left on the window's top left, where drawn
// into the window GL showed its bottom rows and the frame-rate line and every title were cut off;
// the mouse is placed on it so. Back at the picture's size the window's own frame buffer is drawn
// into again.
TEST(OffscreenResize, AWindowBelowTheSmallestModeShowsThePicturesTopLeftAndKeepsItAll) {
    ASSERT_TRUE(StartOffscreenDrawing("gdriver_small_window.conf"));
    cIKWGDriver* driver = nullptr;
    const ::testing::AssertionResult opened = OpenWindowedDriver(800, 600, driver);
    if (!opened) {
        StopOffscreenDrawing(driver);
        FAIL() << opened.message();
    }
    SDL_Window* window = MainSdlWindow();
    ASSERT_NE(window, nullptr);
    cJNAutoRefCount<cIKWGWindowModeSizeExtension> sizer;
    cJNAutoRefCount<cIKWGSnapshotExtension> snapshot;
    ASSERT_TRUE(driver->QueryInterface(kIKWGWindowModeSizeExtensionIID, sizer.AsPPVoidParam()));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, snapshot.AsPPVoidParam()));
    const sGLFunctions& gl = GL();
    // A square of a quarter alpha on a background cleared to alpha 0, read back: aside, as in the
    // window's own frame (a window without an alpha channel reads back opaque; drawn aside with one,
    // a snapshot came out transparent where the screen was cleared).
    const auto alphaShot = [&]() -> std::pair<uint32, uint32> {
        driver->ClearColor(0, 0, 0, 0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        driver->Disable(kGDStateDepthTest);
        DrawSquare(driver, 0, 0, 10, 10, RGBA(255, 0, 0, 0x40));
        cJNAutoRefCount<cIKWBuffer> corner;
        *corner.AsPPTypeParam() = snapshot->CopyColorBuffer(0, 0, 20, 20, nullptr);
        if (corner.get() == nullptr || !corner->IsReady())
            return {0, 0};
        return {corner->GetPixel(5, 5), corner->GetPixel(15, 15)};
    };
    const std::pair<uint32, uint32> inWindow = alphaShot();
    ASSERT_NE(inWindow, std::make_pair(0u, 0u)) << "a snapshot";

    SDL_SetWindowSize(window, 640, 480);
    ASSERT_TRUE(sizer->ResizeWindowMode(640, 480));
    sGDMode mode;
    ASSERT_TRUE(driver->GetVideoModeInfo(mode));
    EXPECT_EQ(std::make_pair(mode.width, mode.height), std::make_pair(800u, 600u));
    ASSERT_NE(MacOpenGL::FrameBufferName(), 0u) << "drawn aside";
    EXPECT_EQ(alphaShot(), inWindow) << "read back as the window's frame";

    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kGDClearColor | kGDClearDepth);
    driver->Disable(kGDStateDepthTest);
    const auto square = [driver](float x0, float y0, float x1, float y1, uint32 color) {
        DrawSquare(driver, x0, y0, x1, y1, color);
    };
    square(0, 0, 10, 10, RGBA(0, 255, 0));          // the picture's top left
    square(630, 470, 640, 480, RGBA(0, 0, 255));    // what the window's bottom right shows
    square(790, 590, 800, 600, RGBA(255, 0, 0));    // the picture's bottom right, past the window
    cJNAutoRefCount<cIKWBuffer> corner;
    *corner.AsPPTypeParam() = snapshot->CopyColorBuffer(790, 590, 10, 10, nullptr);
    ASSERT_NE(corner.get(), nullptr);
    ASSERT_TRUE(corner->IsReady());
    EXPECT_EQ(corner->GetPixel(0, 0), 0xffff0000u) << "rows past the window read back as drawn";
    EXPECT_EQ(corner->GetPixel(9, 9), 0xffff0000u);

    driver->Flush(); // presents the frame
    const auto windowPixel = [&gl](int32 x, int32 glRow) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const RGBAImage seen = ReadDrawnPixels(x, glRow, 1, 1);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, MacOpenGL::FrameBufferName());
        return RGBA(seen.At(0, 0)[0], seen.At(0, 0)[1], seen.At(0, 0)[2]);
    };
    // GL counts the window's rows from its bottom: its top row is row 479.
    EXPECT_EQ(windowPixel(5, 475), RGBA(0, 255, 0)) << "the window's top left shows the picture's";
    EXPECT_EQ(windowPixel(635, 5), RGBA(0, 0, 255)) << "its bottom right shows the picture's point 635, 475";
    EXPECT_EQ(windowPixel(300, 240), RGBA(0, 0, 0));
    int32 top = -1, width = 0, height = 0;
    ASSERT_TRUE(platform::GetMainWindowPicture(SDL_GetWindowID(window), top, width, height));
    EXPECT_EQ(std::make_tuple(top, width, height), std::make_tuple(0, 800, 600)) << "the mouse lands on it";

    SDL_SetWindowSize(window, 800, 600);
    ASSERT_TRUE(sizer->ResizeWindowMode(800, 600));
    EXPECT_EQ(MacOpenGL::FrameBufferName(), 0u) << "the window holds the whole picture again";
    square(0, 0, 10, 10, RGBA(255, 255, 0));
    const RGBAImage drawn = ReadDrawnPixels(0, 590, 10, 10);
    EXPECT_EQ(RGBA(drawn.At(5, 5)[0], drawn.At(5, 5)[1], drawn.At(5, 5)[2]), RGBA(255, 255, 0));
    StopOffscreenDrawing(driver);
}

} // namespace
