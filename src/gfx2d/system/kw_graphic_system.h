// The graphic system service (class kKWGraphicSystemCLSID): driver ini and loading, the game's
// mode with its fallback ladder, the screen buffer, the frame drawn each tick and the buffers put
// on the screen through the 3D driver. Its faces are described in
// gfx2d/system/kw_graphic_system_interface.h.
//
// The display window is the 3D driver's video mode, opened by the canvas (kw_canvas.h) when it
// starts; the graphic system learns of it through the canvas's messages. A frame is presented
// only when something was drawn, the cursor moved or the window must be painted again, so an idle
// game costs nearly nothing. After each present the back buffer is cleared to the screen's
// background colour, so the next frame starts from a known picture. A scene (the city's 3D view)
// is painted at the start of each frame, under the windows.
//
// Drivers are made through the object model by class id, never linked. Main thread only.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework_hooks.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "gfx2d/system/kw_graphic_system_interface.h"

class cIKWMessageServer2;
class cKWScreenBuffer;
class cIKWFrameWork;
struct sGDMode;

// The built-in driver list used when the ini file has none, and the drivers start-up falls back to.
inline constexpr uint32 kKWHardwareDriverID = 0xbadb6906;
inline constexpr uint32 kKWSoftwareDriverID = 0x7aca35c6;
inline constexpr const char* kKWGraphicIniFileName = "KWGraphic2.ini";

class cKWGraphicSystem : public cJNSystemService,
                         public cIKWGraphicSystem,
                         public cIKWGraphicSystem2,
                         public cIKWGraphicSystemModeSwitch,
                         public cIKWFrameWorkHooks,
                         public cIKWMessageTarget,
                         public cIKWMessageTarget2 {
public:
    cKWGraphicSystem();
    ~cKWGraphicSystem() override;
    cKWGraphicSystem(const cKWGraphicSystem&) = delete;
    cKWGraphicSystem& operator=(const cKWGraphicSystem&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // cIKWSystemService
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32) override;

    // cIKWGraphicSystem
    bool CreateBuffer(uint32 iid, void** out) override;
    bool CreateBuffer(cIKWBuffer** out) override;
    bool IsForceSystemRAMSurfaces() override { return mForceSystemSurfaces; }
    void SetForceSystemRAMSurfaces(bool force) override { mForceSystemSurfaces = force; }
    cIKWScreenBuffer* ScreenBuffer() override;
    cIKWBuffer* ActiveDrawBuffer() override;
    cKWBufferColorType GetScreenColorType() override;
    cKWDisplayMetrics GetScreenMetrics() override;
    cKWDisplayMetrics GetGameMetrics() override { return sDesiredMetrics; }
    bool IsFullScreenMode() override { return mFullScreen; }
    bool IsScreenPaletted() override { return false; }
    bool GetCanvas(uint32 iid, void** out) override;
    cIKWCanvas* GetCanvas() override { return mpCanvas; }
    cJNRect CanvasRect() override { return mCanvasRect; }
    bool Draw() override;
    int32 PauseDraw() override { return ++mPauseCount; }
    // A resume with no pause to end leaves the count at 0: below it, drawing would stay off while
    // nothing is left to resume it.
    int32 UnpauseDraw() override { return mPauseCount > 0 ? --mPauseCount : mPauseCount; }
    bool IsDrawPaused() override { return mPauseCount != 0; }
    int32 MessageBoxA(const char*, const char*, uint32) override { return 0; }
    uint32 VideoMemoryFree(uint32 type) override { return VideoMemory(type, true); }
    uint32 VideoMemoryTotal(uint32 type) override { return VideoMemory(type, false); }
    uint32 VideoMemory(uint32 type, bool free) override;
    void TraceDriverInformation() override {}
    bool GetVideoDriverVersionInformation(uint32& major, uint32& minor) override;
    uint32 GetVideoDriverInfoCount() override { return uint32(mDrivers.size()); }
    bool GetVideoDriverInfo(cIKWString& first, cIKWString& second, uint32 index) override;
    bool GetVideoDriverInfoCurrent(cIKWString& first, cIKWString& second) override;
    int32 ShowCursor(bool show) override;
    void SetCursorBuffer(cIKWBuffer* buffer, uint32 clickX, uint32 clickY) override;
    bool DoesSystemHaveCursorSupport() override { return mSystemCursor; }
    bool GetCursorPosition(int32& x, int32& y) override;
    bool ConvertRGBValueToNative(uint32& out, uint8 r, uint8 g, uint8 b) override;
    uint32 ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) override;
    bool ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) override;
    void RGBToHSB(uint8 r, uint8 g, uint8 b, uint8& h, uint8& s, uint8& v) override;
    void RGBToHSB(uint8 r, uint8 g, uint8 b, float& h, float& s, float& v) override;
    void HSBToRGB(uint8 h, uint8 s, uint8 v, uint8& r, uint8& g, uint8& b) override;
    void HSBToRGB(float h, float s, float v, uint8& r, uint8& g, uint8& b) override;
    void RGBToHLS(uint8 r, uint8 g, uint8 b, uint8& h, uint8& l, uint8& s) override;
    void RGBToHLS(uint8 r, uint8 g, uint8 b, float& h, float& l, float& s) override;
    void HLSToRGB(uint8 h, uint8 l, uint8 s, uint8& r, uint8& g, uint8& b) override;
    void HLSToRGB(float h, float l, float s, uint8& r, uint8& g, uint8& b) override;
    void RGBToCYM(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m) override;
    void CYMToRGB(uint8 c, uint8 y, uint8 m, uint8& r, uint8& g, uint8& b) override;
    void RGBToCYMK(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m, uint8& k) override;
    void CYMKToRGB(uint8 c, uint8 y, uint8 m, uint8 k, uint8& r, uint8& g, uint8& b) override;
    void GetScreenTiming(cKWDisplayTiming& out) override { out = mTiming; }
    void GetRefreshRate(float& out) override { out = 0.0f; }
    void GetRefreshRateAvg(float& out) override { out = 0.0f; }
    void GetRefreshRateAvgLong(float& out) override { out = 0.0f; }
    void PreInitSetDesiredGameResolution(const cKWDisplayMetrics& metrics) override {
        sDesiredMetrics = metrics;
    }
    void PreInitSetHardware3DAccellerationUse(bool use) override { sUse3DAcceleration = use; }
    void PreInitSetWindowedMode(bool windowed) override { sDesiredWindowed = windowed; }
    void PreInitSetDesiredVRAMForTextures(uint32 bytes) override { sExtraVRAMForTextures = bytes; }
    void PreInitSetDesiredVideoDriverIdentifier(const uint8* identifier32) override;
    uint32 GetTotalSurfaceMemory() override { return 0; }
    uint32 GetTotalSystemSurfaceMemory() override { return 0; }
    uint32 GetTotalVideoSurfaceMemory() override { return 0; }
    void IncrementTotalSystemSurfaceMemory(uint32) override {}
    void DecrementTotalSystemSurfaceMemory(uint32) override {}
    void IncrementTotalVideoSurfaceMemory(uint32) override {}
    void DecrementTotalVideoSurfaceMemory(uint32) override {}
    void MakeMemoryUsageString(cIKWString&) override {}
    void OnCanvasInit() override;
    void OnCanvasShutdown() override;
    void OnCanvasReInit() override;

    // cIKWGraphicSystem2
    cIKWGDriver* GetGDriver() override { return mpDriver; }
    uint32 GetGDriverCount() override { return uint32(mDrivers.size()); }
    cIKWGDriver* GetGDriverByIndex(uint32 index) override;
    cIKWGDriver* GetGDriverByID(uint32 classId) override;
    bool SetGDriver(cIKWGDriver* driver) override;
    void SetDefaultDriverClassID(uint32 classId) override { mDefaultDriverID = classId; }
    void SetDriverSettingsIniFilePath(const char* path) override { mIniPath = path ? path : ""; }
    bool IsScreenSettingAvailable(const cKWDisplayMetrics& metrics, uint32 driverId) override;
    bool DowngradeToAvailableScreenSetting(cKWDisplayMetrics& metrics, uint32 driverId) override;
    void SetUIRenderingMode() override;
    bool RenderBufferToScreen(cIKWBuffer* buffer, const cJNRect& sourceRect,
                              const cJNRect& destRect) override;
    void DisableScreenBuffer() override;
    void GetScreenPixelFormat(cKWGPixelFormatDesc& out) override { out = mPixelFormat; }
    void LazyFlush() override {
        if (!mInDraw)
            mLazyFlush = true;
    }
    void RequestFrame() override { mFrameRequested = true; }
    void SetEnableRenderToScreen(bool) override {}
    void SetForceNoTranslucency(bool force, float threshold) override;
    bool IsTranslucencyEnabled() override { return !mForceNoTranslucency; }
    float GetTranslucencyThreshold() override { return mTranslucencyThreshold; }
    void EnableCursorEmulation(bool on) override { mSystemCursor = !on; }
    void EnablePageFlipping(bool on) override { sDesiredPreferFlipping = on; }
    bool IsPageFlippingEnabled() override { return sDesiredPreferFlipping; }
    void SetScene(cIKWGraphicSystemScene* scene) override { mpScene = scene; }
    cIKWGraphicSystemScene* GetScene() override { return mpScene; }
    bool PaintFrameForCopy() override;
    bool FollowWindowSize(int32 width, int32 height) override;

    // cIKWGraphicSystemModeSwitch
    uint32 GetDriverCount() override { return uint32(mDrivers.size()); }
    bool GetDriverSignature(uint32 index, cIKWString& out) override;
    bool IsModeAvailable(uint32 driverIndex, uint32, uint32, uint32) override;
    bool SwitchToMode(uint32 driverIndex, uint32 modeIndex) override;

    // cIKWFrameWorkHooks: nothing to do at any of these moments.
    bool PreFrameWorkInit() override { return true; }
    bool PreAppInit() override { return true; }
    bool PostAppInit() override { return true; }
    bool PreAppShutdown() override { return true; }
    bool PostAppShutdown() override { return true; }
    bool PostSystemServiceShutdown() override { return true; }
    bool AbortiveQuit() override { return true; }
    bool OnInstall() override { return true; }

    // Messages: the driver's device-restored message empties the texture caches.
    bool DoMessage(cKWMessage&) override { return true; }
    bool DoMessage(cIKWMessage2* message) override;

    // How well a mode's depth serves a wanted depth: 5 equal, 4 for 32 and 24, 2 for 32 and 16, 1 for
    // 24 and 16, 0 otherwise.
    static int32 IsCompatibleScreenBPP(uint32 a, uint32 b);
    // The settings for the next start, and their defaults (640 x 480 x 16 in full screen, page
    // flipping preferred).
    static void ResetPreInitSettings();
    static bool DesiredWindowedMode() { return sDesiredWindowed; }

    // Read by tests.
    bool IsInitialised() const { return mInitialised; }
    int32 CanvasState() const { return mCanvasState; }
    int32 CursorHideCount() const { return mCursorHideCount; }
    bool IsFramePending() const { return mLazyFlush || mRepaint || mFrameRequested; }

private:
    // A frame's painting: the scene, then the windows over it.
    void PaintSceneAndWindows();

    class cCanvasMessageTarget : public cIKWMessageTarget2 {
    public:
        explicit cCanvasMessageTarget(cKWGraphicSystem* owner) : mpOwner(owner) {}
        bool QueryInterface(uint32 iid, void** out) override;
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage2* message) override;
        cKWGraphicSystem* mpOwner;
    };

    bool LoadAllDrivers();
    void LoadDriver(const std::string& value);
    void FreeAllDrivers();
    void LetGoOfMessagesAndScreen();
    void Unhook();
    cIKWGDriver* FindDriver(uint32 classId);
    // The window the game falls back to when the desktop has no full-screen mode for it and is too
    // small for a window of its size: the largest mode in a window within the size and the desktop,
    // or, when none is as small, the smallest there is (larger than the desktop: only its top left is
    // seen). False, and the metrics as they were, when the driver has no mode in a window at all.
    bool FitWindowToDesktop(cKWDisplayMetrics& metrics, uint32 driverId);
    bool DeterminePixelFormat(const cKWDisplayMetrics& metrics, uint32 driverId);
    void SetFullScreenMode(bool fullScreen);
    void OnCanvasMessage(uint32 event);
    void DrawSoftwareCursor(bool force);
    void InstallScreenFormat(bool install);

    static cKWDisplayMetrics sDesiredMetrics;
    static bool sDesiredWindowed;
    static bool sDesiredPreferFlipping;
    static bool sUse3DAcceleration;
    static uint32 sExtraVRAMForTextures;
    static uint8 sDesiredDriverIdentifier[32];

    bool mInitialised = false;
    int32 mCanvasState = 1; // 1 before the canvas first started, 0 while it runs, 2 after it shut down
    std::recursive_mutex mModeLock;
    bool mForceSystemSurfaces = false;
    bool mScreenBufferEnabled = true;
    bool mLazyFlush = false;
    bool mRepaint = true; // the window must be drawn again (opened, exposed, activated)
    bool mInDraw = false;
    bool mFrameRequested = false; // the windows changed since the last frame
    int32 mFramesAfterResize = 0; // frames still to draw in full after the mode took another size
    cIKWGraphicSystemScene* mpScene = nullptr; // no reference held
    int32 mCursorHideCount = 0;
    cIKWBuffer* mpCursorBuffer = nullptr; // no reference held
    uint16 mCursorWidth = 0, mCursorHeight = 0, mCursorClickX = 0, mCursorClickY = 0;
    bool mCursorChanged = false;
    int32 mCursorDrawnX = INT32_MIN, mCursorDrawnY = INT32_MIN;
    cJNRect mCanvasRect;
    int32 mPauseCount = 0;
    cIKWFrameWork* mpFramework = nullptr;
    cIKWMessageServer2* mpCanvasMessageServer = nullptr;
    cIKWMessageServer2* mpMessageServer = nullptr;
    cCanvasMessageTarget mCanvasTarget{this};
    std::map<uint32, cIKWGDriver*> mDrivers; // one reference each
    uint32 mDefaultDriverID = 0;
    std::string mIniPath;
    cIKWGDriver* mpDriver = nullptr;
    bool mStretchedDirectBlit = false;
    bool mDirectBlit = false;
    bool mFullScreen = false;
    cKWDisplayMetrics mDesktopMetrics;
    cKWGPixelFormatDesc mPixelFormat;
    bool mSystemCursor = true;
    cKWScreenBuffer* mpScreenBuffer = nullptr;
    cIKWCanvas* mpCanvas = nullptr;
    bool mForceNoTranslucency = false;
    float mTranslucencyThreshold = 0.0f;
    cKWDisplayTiming mTiming;
    float mOrtho[16] = {};
    bool mOrthoMade = false;
    bool mHooked = false;
};

cIKWUnknown* KWCOM_CreatecKWGraphicSystem();
