#include "ui/base/host/win_graphics.h"

namespace {

// Until the graphic system exists there is no screen to draw to: every question gets its failure
// value.
class cAbsentGraphics : public cIKWWinGraphics {
public:
    cIKWBuffer* ActiveDrawBuffer() override { return nullptr; }
    bool CreateBuffer(cIKWBuffer** out) override {
        *out = nullptr;
        return false;
    }
    bool ConvertRGBValueToNative(uint32&, uint8, uint8, uint8) override { return false; }
    bool ConvertNativeValueToRGB(uint32, uint8&, uint8&, uint8&) override { return false; }
    bool ShowCursor(bool) override { return false; }
    cIKWCanvas* GetCanvas() override { return nullptr; }
    bool GetCanvasArea(cJNRect&) override { return false; }
};

cAbsentGraphics gAbsentGraphics;
cIKWWinGraphics* gInstalledGraphics = nullptr;

} // namespace

namespace nKWWinHost {

cIKWWinGraphics& Graphics() {
    return gInstalledGraphics != nullptr ? *gInstalledGraphics : gAbsentGraphics;
}

void SetGraphics(cIKWWinGraphics* graphics) {
    gInstalledGraphics = graphics;
}

} // namespace nKWWinHost
