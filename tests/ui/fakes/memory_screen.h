// The graphic system as the window toolkit sees it, with the screen in memory: a 32-bit buffer
// drawn into through a real draw context (the software engine), colour conversion of the 8888
// format, a canvas area and a cursor switch. Installing one replaces the toolkit's graphics until
// it goes away. Pixels read back as 0xAARRGGBB.
#pragma once

#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_graphics.h"

namespace uitest {

class MemoryScreen : public cIKWWinGraphics {
public:
    MemoryScreen(int32 width, int32 height) : canvas(0, 0, width, height) {
        // Buffers whose colour type follows the screen's are 32-bit, as the game's screen is.
        gfx2d::tScreenFormatSource source;
        source.screenColorType = [](cKWBufferColorType& type) {
            type = MakeColorType(cKWBufferColorType::kColorTypeARGB8888);
            return true;
        };
        gfx2d::SetScreenFormatSource(source);
        pixels = new cKWBuffer;
        pixels->Init(uint32(width), uint32(height), MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        Clear(0xff000000);
        context = new cKWDrawContext;
        screen = new cKWDrawContextAsBuffer;
        screen->Init(context, pixels);
        nKWWinHost::SetGraphics(this);
    }
    ~MemoryScreen() override {
        nKWWinHost::SetGraphics(nullptr);
        gfx2d::SetScreenFormatSource({});
    }
    MemoryScreen(const MemoryScreen&) = delete;
    MemoryScreen& operator=(const MemoryScreen&) = delete;

    cIKWBuffer* ActiveDrawBuffer() override { return present ? screen->AsIKWBuffer() : nullptr; }
    bool CreateBuffer(cIKWBuffer** out) override {
        *out = new cKWBuffer;
        (*out)->AddRef();
        if (keepMade)
            made.emplace_back(*out);
        return true;
    }
    bool ConvertRGBValueToNative(uint32& native, uint8 r, uint8 g, uint8 b) override {
        if (!present)
            return false;
        native = 0xff000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
        return true;
    }
    bool ConvertNativeValueToRGB(uint32 native, uint8& r, uint8& g, uint8& b) override {
        if (!present)
            return false;
        r = uint8(native >> 16);
        g = uint8(native >> 8);
        b = uint8(native);
        return true;
    }
    bool ShowCursor(bool show) override {
        cursorShown = show;
        return present;
    }
    cIKWCanvas* GetCanvas() override { return canvasObject; }
    bool GetCanvasArea(cJNRect& area) override {
        area = canvasObject != nullptr ? canvasObject->GetArea() : canvas;
        return present;
    }
    void RequestFrame() override { ++framesAsked; }
    bool ScreenKeepsPicture() override { return keepsPicture; }
    bool IsDrawPaused() override { return drawPaused; }

    void Clear(uint32 color) { pixels->Fill(color, nullptr); }
    uint32 Pixel(int32 x, int32 y) { return pixels->GetPixel(x, y); }

    cJNRect canvas;
    cIKWCanvas* canvasObject = nullptr; // a test's canvas, when it needs one
    bool present = true;
    bool cursorShown = true;
    int framesAsked = 0; // how often the windows asked for a new frame
    // Whether plots may redraw only what changed; a test that clears the screen between plots
    // needs whole plots.
    bool keepsPicture = true;
    bool drawPaused = false; // the game's drawing paused: no frame is drawn
    // While keepMade is set, every buffer handed out is kept here too, to be looked at afterwards.
    bool keepMade = false;
    std::vector<cJNAutoRefCount<cIKWBuffer>> made;
    cJNAutoRefCount<cKWBuffer> pixels;
    cJNAutoRefCount<cKWDrawContext> context;
    cJNAutoRefCount<cKWDrawContextAsBuffer> screen;
};

} // namespace uitest
