// The world a toolkit benchmark draws in: the framework with its message server, the 2D draw
// system, the control and window managers, a 640 x 480 32-bit screen in memory through the software
// engine, and DejaVu Sans at 11 points. Each control benchmark builds one for its run.
#pragma once

#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/controls/control_classes.h"
#include "ui/dejavu_sans.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"

namespace benchtoolkit {

// The screen in memory, as the toolkit's graphics. One that keeps its picture lets a plot after a
// small change draw only the box around it.
class BenchScreen : public cIKWWinGraphics {
public:
    BenchScreen(int32 w, int32 h, bool keepsPicture = false) : mArea(0, 0, w, h), mKeepsPicture(keepsPicture) {
        gfx2d::tScreenFormatSource source;
        source.screenColorType = [](cKWBufferColorType& type) {
            type = MakeColorType(cKWBufferColorType::kColorTypeARGB8888);
            return true;
        };
        gfx2d::SetScreenFormatSource(source);
        mPixels = new cKWBuffer;
        mPixels->AddRef();
        mPixels->Init(uint32(w), uint32(h), MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        mContext = new cKWDrawContext;
        mContext->AddRef();
        mScreen = new cKWDrawContextAsBuffer;
        mScreen->AddRef();
        mScreen->Init(mContext, mPixels);
        nKWWinHost::SetGraphics(this);
    }
    ~BenchScreen() override {
        nKWWinHost::SetGraphics(nullptr);
        gfx2d::SetScreenFormatSource({});
        mScreen->Release();
        mContext->Release();
        mPixels->Release();
    }
    cIKWBuffer* ActiveDrawBuffer() override { return mScreen->AsIKWBuffer(); }
    bool CreateBuffer(cIKWBuffer** out) override {
        *out = new cKWBuffer;
        (*out)->AddRef();
        return true;
    }
    bool ConvertRGBValueToNative(uint32& native, uint8 r, uint8 g, uint8 b) override {
        native = 0xff000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
        return true;
    }
    bool ConvertNativeValueToRGB(uint32 native, uint8& r, uint8& g, uint8& b) override {
        r = uint8(native >> 16);
        g = uint8(native >> 8);
        b = uint8(native);
        return true;
    }
    bool ShowCursor(bool) override { return true; }
    cIKWCanvas* GetCanvas() override { return nullptr; }
    bool GetCanvasArea(cJNRect& area) override {
        area = mArea;
        return true;
    }
    void RequestFrame() override { ++framesAsked; }
    bool ScreenKeepsPicture() override { return mKeepsPicture; }
    uint64 framesAsked = 0; // the windows' asks for a frame: the benchmarks draw when they choose

private:
    cJNRect mArea;
    bool mKeepsPicture;
    cKWBuffer* mPixels;
    cKWDrawContext* mContext;
    cKWDrawContextAsBuffer* mScreen;
};

class BenchWorld {
public:
    BenchWorld() : mScreen(640, 480) {
        mFw = fwtest::StartFrameworkWithMessages(mMessages);
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterControlClasses();
        void* draw = nullptr;
        if (mFw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &draw)) {
            mDraw = static_cast<cIKWSystemService*>(draw);
            mDraw->Init();
        }
        mControls = new cKWWinCtrlMgr;
        mFw->AddSystemService(mControls);
        mControls->Init();
        manager = new cKWWinMgr;
        mFw->AddSystemService(manager);
        manager->Init();
        font = new cKWFont;
        font->AddRef();
        LoadDejaVuSans(*font, 11, cIKWFont::kAntialiasBlend);
        auto* renderer = new cKWDrawFontRenderer;
        renderer->AddRef();
        font->SetRenderer(renderer);
        renderer->Release();
    }
    ~BenchWorld() {
        manager->Shutdown();
        mFw->RemoveSystemService(manager);
        mControls->Shutdown();
        mFw->RemoveSystemService(mControls);
        if (mDraw != nullptr) {
            mDraw->Shutdown();
            mDraw->Release();
        }
        font->Release();
        fwtest::StopFrameworkWithMessages(mFw, mMessages);
    }

    cKWWinMgr* manager = nullptr;
    cKWFont* font = nullptr;

private:
    BenchScreen mScreen;
    cKWFramework* mFw = nullptr;
    cKWMessageServer* mMessages = nullptr;
    cKWWinCtrlMgr* mControls = nullptr;
    cIKWSystemService* mDraw = nullptr;
};

} // namespace benchtoolkit
