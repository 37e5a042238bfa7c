// What the window toolkit asks of the graphic system and its canvas, declared once: the buffer that
// windows draw into when no private buffer is involved, new buffers, colour conversion between
// 8-bit components and the screen's native pixel values, the cursor's visibility, the canvas, and
// the word that the windows changed and the screen needs a new frame.
//
// The default answers through the graphic system service (JN::GS()); while there is none it gives
// the failure values (no buffer, false, conversions that fail). Tests install their own. Main
// thread only.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWCanvas;

class cIKWWinGraphics {
public:
    virtual ~cIKWWinGraphics() = default;
    // The screen's draw buffer (no reference added); null without a graphic system.
    virtual cIKWBuffer* ActiveDrawBuffer() = 0;
    // A new, uninitialised pixel buffer with one reference for the caller.
    virtual bool CreateBuffer(cIKWBuffer** out) = 0;
    // 8-bit components to the screen's native pixel value and back; false without a graphic system.
    virtual bool ConvertRGBValueToNative(uint32& native, uint8 r, uint8 g, uint8 b) = 0;
    virtual bool ConvertNativeValueToRGB(uint32 native, uint8& r, uint8& g, uint8& b) = 0;
    virtual bool ShowCursor(bool show) = 0;
    // The canvas (no reference added) and its area; null and false while there is none.
    virtual cIKWCanvas* GetCanvas() = 0;
    virtual bool GetCanvasArea(cJNRect& area) = 0;
    // A shown window changed how it looks (or where it lies): the screen is painted again at the
    // next frame. The screen draws nothing while nobody asks. A stand-in that paints when its
    // caller says can leave it alone.
    virtual void RequestFrame() {}
    // True when the screen's draw buffer keeps what was drawn into it from one plot to the next, so
    // that a plot may redraw only what changed. A screen whose back buffer is lost at each present
    // answers false and is painted whole.
    virtual bool ScreenKeepsPicture() { return false; }
    // True while the screen draws no frames at all, however often they are asked for: the game's
    // drawing is paused (or there is no graphic system), so no window is painted meanwhile.
    virtual bool IsDrawPaused() { return false; }
};

namespace nKWWinHost {

// The installed graphics, or the default.
cIKWWinGraphics& Graphics();
// Installs `graphics` (kept, not owned); null puts the default back.
void SetGraphics(cIKWWinGraphics* graphics);

} // namespace nKWWinHost
