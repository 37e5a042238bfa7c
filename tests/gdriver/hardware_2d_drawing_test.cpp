// The 2D drawing of the user interface through the 3D driver, for real: the graphic system and its
// canvas open an 800 x 600 window on Mesa (SDL's offscreen video driver), a draw context on the
// screen buffer draws a scene through the hardware engine, and the same scene drawn by the software
// engine into a pixel buffer of the same size must match it within a tight tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gdriver_classes.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/hardware_2d_fixture.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/hardware/draw_context_render_to_korgl.h"
#include "gfx2d/system/graphic_services_fixture.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"

namespace {

constexpr uint32 kScene = 64;

class Hardware2D : public gdrivertest::Hardware2DFixture {
protected:
    void SetUp() override { StartHardware2D("hardware_2d.conf"); }

    // The scene: flat fills, a triangle, a keyed image, a tiled fill and a translucent rectangle.
    void DrawScene(cIKWDrawContext& c) {
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(16, 16, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 16; ++x)
                image->SetPixel(x, y, ((x / 4 + y / 4) & 1) ? 0xFFFFFFFF : 0xFF2060C0);
        image->Fill(0xFFFF00FF, cJNRect(4, 4, 12, 12), nullptr); // the key: a hole in the middle
        ASSERT_TRUE(image->SetTransparency(0xFFFF00FF));
        cJNAutoRefCount<cKWBuffer> tile(new cKWBuffer);
        ASSERT_TRUE(tile->Init(4, 4, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
        for (int32 y = 0; y < 4; ++y)
            for (int32 x = 0; x < 4; ++x)
                tile->SetPixel(x, y, x == y ? 0xFFFFD000 : 0xFF402000);

        c.SetAlphaBlend(0);
        c.SetColor(0xFF181830);
        c.Fill(cJNRect(0, 0, kScene, kScene));
        c.SetColor(0xFFE02020);
        c.Fill(cJNRect(4, 4, 30, 20));
        c.SetColor(0xFF20C040);
        const float triangle[6] = {6, 24, 30, 24, 6, 44};
        c.Draw(cIKWDrawContext::kFillTri, triangle, 3);
        c.Blt(image, cJNRect(0, 0, 16, 16), cJNRect(40, 4, 56, 20));
        c.BltTiled(tile, cJNRect(0, 0, 4, 4), cJNRect(36, 28, 60, 44), 0, 0);
        c.SetAlphaBlend(1);
        c.SetColor(0x80FFFFFF);
        c.Fill(cJNRect(20, 36, 50, 60));
    }

    // The top left of the window, rows top first.
    RGBAImage ReadBack() { return ReadDrawnPixels(0, 600 - kScene, kScene, kScene); }
};

TEST_F(Hardware2D, TheHardwareEngineDrawsWhatTheSoftwareEngineDraws) {
    // Through the 3D driver: a draw context on the screen buffer.
    cJNAutoRefCount<cKWDrawContext> screenContext(new cKWDrawContext);
    screenContext->SetTarget(static_cast<cIKWBuffer*>(gs->ScreenBuffer()->AsIKWBuffer()));
    ASSERT_NE(dynamic_cast<cKWDrawContextRenderToKorGL*>(screenContext->GetEngine()), nullptr);
    gs->SetUIRenderingMode();
    DrawScene(*screenContext);
    screenContext->Suspend();
    gs->GetGDriver()->ColorMask(true); // draws what the driver queued
    const RGBAImage hardware = ReadBack();

    // In memory: the software engine.
    cJNAutoRefCount<cKWBuffer> memory(new cKWBuffer);
    ASSERT_TRUE(memory->Init(kScene, kScene, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    cJNAutoRefCount<cKWDrawContext> memoryContext(new cKWDrawContext);
    memoryContext->SetTarget(memory);
    ASSERT_NE(memoryContext->GetEngine(), nullptr);
    ASSERT_EQ(dynamic_cast<cKWDrawContextRenderToKorGL*>(memoryContext->GetEngine()), nullptr);
    DrawScene(*memoryContext);
    memoryContext->Flush();
    RGBAImage software;
    software.width = software.height = kScene;
    for (uint32 y = 0; y < kScene; ++y)
        for (uint32 x = 0; x < kScene; ++x) {
            const uint32 p = memory->GetPixel(int32(x), int32(y));
            software.pixels.insert(software.pixels.end(), {uint8(p >> 16), uint8(p >> 8), uint8(p), 255});
        }

    // Every channel within 2 of the other picture; the hardware picture is also kept as the
    // expected one, so a change of either engine shows.
    const ImageDifference d = CompareImages(software, hardware, 2);
    if (d.pixelsOver != 0) {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        WritePNG(std::string(tmp ? tmp : "/tmp") + "/hardware_2d.software.png", software);
        WritePNG(std::string(tmp ? tmp : "/tmp") + "/hardware_2d.hardware.png", hardware);
    }
    EXPECT_EQ(d.pixelsOver, 0u) << "largest difference " << d.largest;
    const std::string mismatch = MatchExpectedPicture("gdriver/hardware_2d_scene", hardware, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace
