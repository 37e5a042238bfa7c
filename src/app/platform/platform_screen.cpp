#include "app/platform/platform_screen.h"

#include "app/vx9_preferences.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/kw_gdriver.h"
#include "platform/desktop/alerts.h"

namespace {

// A frame every quarter second keeps the window's picture without drawing it a thousand times a second.
constexpr auto kFramePeriod = std::chrono::milliseconds(250);

// The mode the preferences ask for: their size in a window or full screen; else their size in a
// window; else the largest window that is not larger. -1 when the driver has none at all.
int32 ChooseMode(cIKWGDriver& driver, uint32 width, uint32 height, bool fullScreen) {
    const uint32 count = driver.CountVideoModes();
    int32 sameSize = -1;
    int32 fits = -1;
    uint32 fitsArea = 0;
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        if (!driver.GetVideoModeInfo(i, mode))
            continue;
        const bool window = mode.fullScreen == 0;
        if (mode.width == width && mode.height == height) {
            if ((mode.fullScreen != 0) == fullScreen)
                return int32(i);
            if (window && sameSize < 0)
                sameSize = int32(i);
        }
        if (window && mode.width <= width && mode.height <= height && mode.width * mode.height > fitsArea) {
            fits = int32(i);
            fitsArea = mode.width * mode.height;
        }
    }
    if (sameSize >= 0)
        return sameSize;
    if (fits >= 0)
        return fits;
    return count > 1 ? 1 : -1;
}

} // namespace

cVX9PlatformScreen::~cVX9PlatformScreen() {
    Close();
}

bool cVX9PlatformScreen::Open(std::string& missing) {
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    if (!com || !com->GetClassObject(kKGLDriverDX7CLSID, kIKWGDriverIID, &out) || !out) {
        missing = "the 3D driver";
        return false;
    }
    mDriver = static_cast<cIKWGDriver*>(out);
    mDriver->Init();
    const VX9Preferences* prefs = QP::spPreferences;
    const uint32 width = prefs ? prefs->video.width : 1024;
    const uint32 height = prefs ? prefs->video.height : 768;
    const bool fullScreen = prefs ? prefs->video.fullScreen != 0 : false;
    const int32 mode = ChooseMode(*mDriver, width, height, fullScreen);
    if (mode < 0) {
        missing = "a display mode of at least 800 x 600";
        Close();
        return false;
    }
    sGDMode chosen;
    mDriver->GetVideoModeInfo(uint32(mode), chosen);
    if (chosen.width != width || chosen.height != height || (chosen.fullScreen != 0) != fullScreen)
        MacDebug::MessageToConsole("No %s mode of %u x %u: the game opens %s of %u x %u", fullScreen ? "full-screen" : "window",
                                   width, height, chosen.fullScreen ? "full screen" : "a window", chosen.width,
                                   chosen.height);
    if (!mDriver->SetVideoMode(mode, nullptr, false, true) || mDriver->GetError() != kGDErrorNone) {
        missing = "a window with an OpenGL 2.1 compatibility context";
        if (!MacDisplay::LastError().empty())
            missing += ": " + MacDisplay::LastError();
        Close();
        return false;
    }
    QP::spGDriver = mDriver;
    mNextFrame = std::chrono::steady_clock::now();
    return true;
}

void cVX9PlatformScreen::Tick() {
    if (!mDriver)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < mNextFrame)
        return;
    mNextFrame = now + kFramePeriod;
    mDriver->SetViewport();
    mDriver->ClearColor(0.08f, 0.10f, 0.16f, 1.0f);
    mDriver->ClearDepth(1.0);
    mDriver->Clear(kGDClearColor | kGDClearDepth);
    mDriver->Flush();
}

void cVX9PlatformScreen::Close() {
    if (!mDriver)
        return;
    if (QP::spGDriver == mDriver)
        QP::spGDriver = nullptr;
    mDriver->SetVideoMode(-1, nullptr, false, true);
    mDriver->Shutdown();
    mDriver->Release();
    mDriver = nullptr;
}
