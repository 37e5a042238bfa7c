#include "ui/base/host/win_graphics.h"

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"

namespace {

// The graphic system service, when there is one; without it every question gets its failure value.
class cSystemGraphics : public cIKWWinGraphics {
public:
    cIKWBuffer* ActiveDrawBuffer() override {
        cIKWGraphicSystem* gs = JN::GS();
        return gs != nullptr ? gs->ActiveDrawBuffer() : nullptr;
    }
    bool CreateBuffer(cIKWBuffer** out) override {
        *out = nullptr;
        cIKWGraphicSystem* gs = JN::GS();
        return gs != nullptr && gs->CreateBuffer(out) && *out != nullptr;
    }
    bool ConvertRGBValueToNative(uint32& native, uint8 r, uint8 g, uint8 b) override {
        cIKWGraphicSystem* gs = JN::GS();
        return gs != nullptr && gs->ConvertRGBValueToNative(native, r, g, b);
    }
    bool ConvertNativeValueToRGB(uint32 native, uint8& r, uint8& g, uint8& b) override {
        cIKWGraphicSystem* gs = JN::GS();
        return gs != nullptr && gs->ConvertNativeValueToRGB(native, r, g, b);
    }
    bool ShowCursor(bool show) override {
        cIKWGraphicSystem* gs = JN::GS();
        if (gs == nullptr)
            return false;
        gs->ShowCursor(show);
        return true;
    }
    cIKWCanvas* GetCanvas() override {
        cIKWGraphicSystem* gs = JN::GS();
        return gs != nullptr ? gs->GetCanvas() : nullptr;
    }
    bool GetCanvasArea(cJNRect& area) override {
        cIKWCanvas* canvas = GetCanvas();
        if (canvas == nullptr)
            return false;
        area = canvas->GetArea();
        return true;
    }
    bool IsDrawPaused() override {
        cIKWGraphicSystem* gs = JN::GS();
        return gs == nullptr || gs->IsDrawPaused();
    }
    void RequestFrame() override {
        cIKWGraphicSystem* gs = JN::GS();
        cJNAutoRefCount<cIKWGraphicSystem2> gs2;
        if (gs != nullptr && gs->QueryInterface(kIKWGraphicSystem2IID, gs2.AsPPVoidParam()))
            gs2->RequestFrame();
    }
};

cSystemGraphics gSystemGraphics;
cIKWWinGraphics* gInstalledGraphics = nullptr;

} // namespace

namespace nKWWinHost {

cIKWWinGraphics& Graphics() {
    return gInstalledGraphics != nullptr ? *gInstalledGraphics : gSystemGraphics;
}

void SetGraphics(cIKWWinGraphics* graphics) {
    gInstalledGraphics = graphics;
}

} // namespace nKWWinHost
