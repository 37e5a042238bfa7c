#include "gdriver/gl/screen_backend.h"

namespace {

class cPlatformScreen final : public cIScreenBackend {
public:
    int32 DisplayCount() override { return platform::DisplayCount(); }
    bool GetDisplayBounds(int32 display, platform::DisplayBounds& bounds) override {
        return platform::GetDisplayBounds(display, bounds);
    }
    std::vector<platform::DisplayMode> GetDisplayModes(int32 display) override {
        return platform::GetDisplayModes(display);
    }
    bool GetDesktopMode(int32 display, platform::DisplayMode& mode) override {
        return platform::GetDesktopMode(display, mode);
    }
    bool CreateMainWindow(const std::string& title, int32 display, int32 width, int32 height, bool fullScreen,
                          int32 refreshRate, std::string& error) override {
        return platform::CreateMainWindow(title, display, width, height, fullScreen, refreshRate, error);
    }
    void DestroyMainWindow() override { platform::DestroyMainWindow(); }
    bool HasMainWindow() override { return platform::HasMainWindow(); }
    void SetMainWindowSize(int32 width, int32 height) override { platform::SetMainWindowSize(width, height); }
    bool GetMainWindowRect(platform::DisplayBounds& rect) override { return platform::GetMainWindowRect(rect); }
    bool GetMainWindowSize(int32& width, int32& height) override {
        return platform::GetMainWindowSize(width, height);
    }
    void ShowMainWindow() override { platform::ShowMainWindow(); }
    bool IsMainWindowShown() override { return platform::IsMainWindowShown(); }
    bool MoveMainWindowToDisplay(int32 display) override { return platform::MoveMainWindowToDisplay(display); }
    void SetMainWindowPictureSize(int32 width, int32 height) override {
        platform::SetMainWindowPictureSize(width, height);
    }
    void SetMainWindowPictureTopShown(bool shown) override { platform::SetMainWindowPictureTopShown(shown); }
    bool CreateGLContext(int32 depthBits, platform::GLContextInfo& info, std::string& error) override {
        return platform::CreateGLContext(depthBits, info, error);
    }
    void DestroyGLContext() override { platform::DestroyGLContext(); }
    void SwapGLBuffers() override { platform::SwapGLBuffers(); }
    void* GLProcAddress(const char* name) override { return platform::GLProcAddress(name); }
    bool ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version) override {
        return platform::ProbeGLStrings(vendor, renderer, version);
    }
};

cPlatformScreen gPlatformScreen;
cIScreenBackend* gBackend = &gPlatformScreen;

} // namespace

cIScreenBackend& ScreenBackend() {
    return *gBackend;
}

void SetScreenBackend(cIScreenBackend* backend) {
    gBackend = backend ? backend : &gPlatformScreen;
}
