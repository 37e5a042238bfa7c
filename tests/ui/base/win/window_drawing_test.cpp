// Windows drawn for real: the graphic system with its canvas and the OpenGL driver on Mesa through
// SDL's offscreen video driver (EGL, no display), the window manager plotting a tree of plain
// windows with fills (one keeping its picture in a private buffer, one half way through a fade-in)
// when the canvas asks for a paint; the frame is read back with glReadPixels and compared with its
// expected picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gdriver_classes.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "gfx2d/system/kw_canvas.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/fakes/fake_clock.h"
#include "ui/fakes/probe_win.h"

namespace {

using namespace uitest;

constexpr uint32 kWidth = 800;
constexpr uint32 kHeight = 600;
// The part of the frame the picture covers.
constexpr uint32 kPictureWidth = 160;
constexpr uint32 kPictureHeight = 96;

// Fills the window's rectangle, and `spill` pixels beyond it on every side.
void FillWindowRect(ProbeWin& self, int32 spill = 0) {
    cIKWDrawContext* context = self.GetDrawContext();
    if (context == nullptr)
        return;
    context->SetColor(0xff000000u | self.GetFillColorRGB());
    const cJNRect r = *self.GetAreaToDrawTo();
    context->Fill(cJNRect(r.left - spill, r.top - spill, r.right + spill, r.bottom + spill));
}

class WindowDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("window_drawing.conf"));
        cKWGraphicSystem::ResetPreInitSettings();

        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        ms2 = new cKWMessageServer2;
        fw->AddSystemService(ms2);
        ms2->Init();
        ms = new cKWMessageServer;
        fw->AddSystemService(ms);
        ms->Init();
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        JNGetCOMDllDirector()->AddDirector(GetVX9GDriversCOMDirector());
        KWRegisterDrawClasses();
        VX9RegisterGDriverClasses();
        void* found = nullptr;
        ASSERT_TRUE(fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &found));
        draw = static_cast<cIKWSystemService*>(found);
        draw->Init();
        gs = new cKWGraphicSystem;
        fw->AddSystemService(gs);
        canvas = new cKWCanvas;
        fw->AddSystemService(canvas);
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{kWidth, kHeight, 32, {}});
        gs->PreInitSetWindowedMode(true);
        ASSERT_TRUE(gs->Init()) << "the graphic system did not start";
        ASSERT_TRUE(canvas->Init()) << "the canvas did not start";
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
        ASSERT_TRUE(manager->ConnectCanvas());
    }
    void TearDown() override {
        if (manager != nullptr) {
            manager->Shutdown();
            fw->RemoveSystemService(manager);
        }
        if (canvas != nullptr)
            canvas->Shutdown();
        if (gs != nullptr)
            gs->Shutdown();
        if (draw != nullptr) {
            draw->Shutdown();
            draw->Release();
        }
        if (ms != nullptr)
            ms->Shutdown();
        if (ms2 != nullptr)
            ms2->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        JNDropServiceCaches();
        cKWGraphicSystem::ResetPreInitSettings();
        StopOffscreenDrawing();
    }

    ProbeWin* Filled(const std::string& name, cJNRect area, uint32 rgb, cIKWWin* parent = nullptr) {
        auto* w = new ProbeWin(journal, name);
        w->SetArea(area);
        w->SetFillColorRGB(rgb);
        w->onPaint = [](ProbeWin& self) { FillWindowRect(self); };
        EXPECT_TRUE((parent != nullptr ? parent : manager->GetMainWindow())->ChildAdd(w));
        return w;
    }

    // The top-left part of the frame drawn so far, rows top first.
    RGBAImage ReadBack() {
        cIKWGDriver* driver = gs->GetGDriver();
        driver->ColorMask(true); // draws what the driver still queues
        RGBAImage image;
        image.width = kPictureWidth;
        image.height = kPictureHeight;
        image.pixels.resize(size_t(kPictureWidth) * kPictureHeight * 4);
        std::vector<uint8> rows(image.pixels.size());
        GL().ReadPixels(0, GLint(kHeight - kPictureHeight), kPictureWidth, kPictureHeight, GL_RGBA,
                        GL_UNSIGNED_BYTE, rows.data());
        for (uint32 y = 0; y < kPictureHeight; ++y)
            std::copy_n(rows.data() + size_t(kPictureHeight - 1 - y) * kPictureWidth * 4, kPictureWidth * 4,
                        image.pixels.data() + size_t(y) * kPictureWidth * 4);
        return image;
    }

    WinJournal journal;
    FakeClock clock;
    cKWFramework* fw = nullptr;
    cKWMessageServer2* ms2 = nullptr;
    cKWMessageServer* ms = nullptr;
    cIKWSystemService* draw = nullptr;
    cKWGraphicSystem* gs = nullptr;
    cKWCanvas* canvas = nullptr;
    cKWWinMgr* manager = nullptr;
};

TEST_F(WindowDrawing, ATreeOfFilledWindowsAndAFadeDrawThroughTheGraphicSystem) {
    ASSERT_EQ(*manager->GetMainWindow()->GetArea(), cJNRect(0, 0, int32(kWidth), int32(kHeight)))
        << "the main window takes the canvas's size";
    ProbeWin* panel = Filled("panel", {8, 8, 72, 88}, 0x2040c0);
    Filled("inner", {8, 8, 40, 32}, 0xe03020, panel);
    ProbeWin* spilling = Filled("spilling", {40, 52, 56, 72}, 0xf0f0f0, panel);
    spilling->onPaint = [](ProbeWin& self) { FillWindowRect(self, 50); }; // cut to its own rectangle
    ProbeWin* kept = Filled("kept", {80, 8, 120, 48}, 0x30c050);
    kept->SetFlag(cIKWWin::kWinFlagPBuff, true);
    Filled("keptchild", {10, 10, 30, 30}, 0xffe000, kept);
    ProbeWin* fading = Filled("fading", {80, 56, 152, 88}, 0xffffff);
    fading->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    fading->SetFlag(cIKWWin::kWinFlagPBuff, true);
    fading->HideWindow();
    fading->SetFlag(cIKWWin::kWinFlagFade, true);
    fading->SetFadeEffectPeriod(400, 400);
    fading->ShowWindow();
    clock.Advance(200); // half way in

    gs->SetUIRenderingMode();
    canvas->Paint(); // the canvas's paint event: the window manager plots the tree
    const RGBAImage picture = ReadBack();
    auto at = [&](uint32 x, uint32 y) {
        const uint8* p = picture.At(x, y);
        return (uint32(p[0]) << 16) | (uint32(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(at(10, 10), 0x2040c0u) << "the panel";
    EXPECT_EQ(at(20, 20), 0xe03020u) << "the panel's child";
    EXPECT_EQ(at(48, 60), 0xf0f0f0u) << "the window that paints beyond itself";
    EXPECT_EQ(at(47, 59), 0x2040c0u) << "is cut to its own rectangle";
    EXPECT_EQ(at(4, 4), 0x000000u) << "nothing outside the windows";
    EXPECT_EQ(at(85, 12), 0x30c050u) << "the window with a private buffer";
    EXPECT_EQ(at(95, 22), 0xffe000u) << "its child, through the buffer";
    const uint32 half = at(100, 70);
    EXPECT_NEAR(int(half & 0xff), 127, 3) << "the fade, half way";
    const std::string mismatch = MatchExpectedPicture("ui/window_tree", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace
