// The graphic system: the service between the game's 2D and 3D drawing and the display. It loads
// the 3D drivers listed in its ini file and chooses one, decides the game's mode (window or full
// screen, resolution and depth, with a ladder of lower resolutions to fall back on), owns the screen
// buffer and the software cursor, draws and presents a frame every tick, and puts any pixel buffer
// on the screen through the driver. It also answers the display questions of the rest of the game.
//
// Reached as service kKWGraphicSystemServiceID with kIKWGraphicSystemIID (JN::GS()); its second
// face, kIKWGraphicSystem2IID, holds the driver and drawing operations. The slot order of both
// faces is their contract: operations are only ever added at the end. Main thread only.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWCanvas;
class cIKWGDriver;
class cIKWScreenBuffer;
class cIKWString;

inline constexpr uint32 kKWGraphicSystemServiceID = 0xc416025c;
inline constexpr uint32 kIKWGraphicSystemIID = 0x0073283c;
inline constexpr uint32 kIKWGraphicSystem2IID = 0xc47b747c;
inline constexpr uint32 kIKWGraphicSystemModeSwitchIID = 0x5ad24c36;
inline constexpr int32 kKWGraphicSystemPriority = 1500000;
// Message server 2 messages the driver sends when its device was rebuilt and its textures must be
// made again.
inline constexpr uint32 kKWGDriverRecreateTexturesMessage = 0x8acaa95f;

// A display or game resolution: width, height, bits per pixel, and four words this system leaves
// alone.
struct cKWDisplayMetrics {
    uint32 width = 0;
    uint32 height = 0;
    uint32 bitsPerPixel = 0;
    uint32 reserved[4] = {};
};

// The screen's pixel format. Word 0: its top byte holds the bits per pixel in its upper six bits
// (bits x 4), bit 1 of that byte set when the depth is not 8 and bit 0 when the mode's first channel
// mask is not 0; bit 23 set when the depth is not 8. Words 1 to 4: the channel masks (alpha, red,
// green, blue) of the mode, for depths other than 8.
struct cKWGPixelFormatDesc {
    uint32 words[8] = {0x02000000u, 0, 0, 0, 0, 0, 0, 0};
    uint32 BitsPerPixel() const { return (words[0] >> 24) >> 2; }
};

struct cKWDisplayTiming {
    float values[3] = {};
};

// What a frame shows under the windows, such as a 3D view of the game: painted through the driver
// at the start of every frame the graphic system presents, before the windows are painted over it.
// The painter sets the device state it needs; the windows' 2D state is set after it.
class cIKWGraphicSystemScene {
public:
    virtual void PaintScene() = 0;

protected:
    ~cIKWGraphicSystemScene() = default;
};

class cIKWGraphicSystem : public cIKWUnknown {
public:
    // A new, not initialised pixel buffer asked for `iid`.
    virtual bool CreateBuffer(uint32 iid, void** out) = 0;
    virtual bool CreateBuffer(cIKWBuffer** out) = 0;
    virtual bool IsForceSystemRAMSurfaces() = 0;
    virtual void SetForceSystemRAMSurfaces(bool force) = 0;
    virtual cIKWScreenBuffer* ScreenBuffer() = 0;
    // The buffer the next frame is drawn into (the screen buffer's).
    virtual cIKWBuffer* ActiveDrawBuffer() = 0;
    virtual cKWBufferColorType GetScreenColorType() = 0;
    // The desktop's mode.
    virtual cKWDisplayMetrics GetScreenMetrics() = 0;
    // The game's resolution.
    virtual cKWDisplayMetrics GetGameMetrics() = 0;
    virtual bool IsFullScreenMode() = 0;
    virtual bool IsScreenPaletted() = 0;
    virtual bool GetCanvas(uint32 iid, void** out) = 0;
    // No reference added.
    virtual cIKWCanvas* GetCanvas() = 0;
    virtual cJNRect CanvasRect() = 0;
    // One frame: device state for 2D, a paint through the canvas, the software cursor, the present.
    virtual bool Draw() = 0;
    // Counted; each answers the new count.
    virtual int32 PauseDraw() = 0;
    virtual int32 UnpauseDraw() = 0;
    virtual bool IsDrawPaused() = 0;
    virtual int32 MessageBoxA(const char* text, const char* caption, uint32 flags) = 0;
    virtual uint32 VideoMemoryFree(uint32 type) = 0;
    virtual uint32 VideoMemoryTotal(uint32 type) = 0;
    virtual uint32 VideoMemory(uint32 type, bool free) = 0;
    virtual void TraceDriverInformation() = 0;
    virtual bool GetVideoDriverVersionInformation(uint32& major, uint32& minor) = 0;
    virtual uint32 GetVideoDriverInfoCount() = 0;
    // The second and third lines of the driver's information text.
    virtual bool GetVideoDriverInfo(cIKWString& first, cIKWString& second, uint32 index) = 0;
    virtual bool GetVideoDriverInfoCurrent(cIKWString& first, cIKWString& second) = 0;
    // Lowers (show) or raises (hide) the hide count; answers the new count. Drawn while 0.
    virtual int32 ShowCursor(bool show) = 0;
    // The software cursor's picture (no reference held) and click point; null: none.
    virtual void SetCursorBuffer(cIKWBuffer* buffer, uint32 clickX, uint32 clickY) = 0;
    // True while the platform shows the cursor, false while the graphic system draws it.
    virtual bool DoesSystemHaveCursorSupport() = 0;
    virtual bool GetCursorPosition(int32& x, int32& y) = 0;
    virtual bool ConvertRGBValueToNative(uint32& out, uint8 r, uint8 g, uint8 b) = 0;
    virtual uint32 ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) = 0;
    virtual bool ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) = 0;
    virtual void RGBToHSB(uint8 r, uint8 g, uint8 b, uint8& h, uint8& s, uint8& v) = 0;
    virtual void RGBToHSB(uint8 r, uint8 g, uint8 b, float& h, float& s, float& v) = 0;
    virtual void HSBToRGB(uint8 h, uint8 s, uint8 v, uint8& r, uint8& g, uint8& b) = 0;
    virtual void HSBToRGB(float h, float s, float v, uint8& r, uint8& g, uint8& b) = 0;
    virtual void RGBToHLS(uint8 r, uint8 g, uint8 b, uint8& h, uint8& l, uint8& s) = 0;
    virtual void RGBToHLS(uint8 r, uint8 g, uint8 b, float& h, float& l, float& s) = 0;
    virtual void HLSToRGB(uint8 h, uint8 l, uint8 s, uint8& r, uint8& g, uint8& b) = 0;
    virtual void HLSToRGB(float h, float l, float s, uint8& r, uint8& g, uint8& b) = 0;
    virtual void RGBToCYM(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m) = 0;
    virtual void CYMToRGB(uint8 c, uint8 y, uint8 m, uint8& r, uint8& g, uint8& b) = 0;
    virtual void RGBToCYMK(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m, uint8& k) = 0;
    virtual void CYMKToRGB(uint8 c, uint8 y, uint8 m, uint8 k, uint8& r, uint8& g, uint8& b) = 0;
    virtual void GetScreenTiming(cKWDisplayTiming& out) = 0;
    virtual void GetRefreshRate(float& out) = 0;
    virtual void GetRefreshRateAvg(float& out) = 0;
    virtual void GetRefreshRateAvgLong(float& out) = 0;
    // Settings for the next start of the service.
    virtual void PreInitSetDesiredGameResolution(const cKWDisplayMetrics& metrics) = 0;
    virtual void PreInitSetHardware3DAccellerationUse(bool use) = 0;
    virtual void PreInitSetWindowedMode(bool windowed) = 0;
    virtual void PreInitSetDesiredVRAMForTextures(uint32 bytes) = 0;
    virtual void PreInitSetDesiredVideoDriverIdentifier(const uint8* identifier32) = 0;
    virtual uint32 GetTotalSurfaceMemory() = 0;
    virtual uint32 GetTotalSystemSurfaceMemory() = 0;
    virtual uint32 GetTotalVideoSurfaceMemory() = 0;
    virtual void IncrementTotalSystemSurfaceMemory(uint32 bytes) = 0;
    virtual void DecrementTotalSystemSurfaceMemory(uint32 bytes) = 0;
    virtual void IncrementTotalVideoSurfaceMemory(uint32 bytes) = 0;
    virtual void DecrementTotalVideoSurfaceMemory(uint32 bytes) = 0;
    virtual void MakeMemoryUsageString(cIKWString& out) = 0;
    // The canvas's life: its window is up, going, set up again.
    virtual void OnCanvasInit() = 0;
    virtual void OnCanvasShutdown() = 0;
    virtual void OnCanvasReInit() = 0;

protected:
    ~cIKWGraphicSystem() = default;
};

class cIKWGraphicSystem2 : public cIKWUnknown {
public:
    // The current driver; no reference added.
    virtual cIKWGDriver* GetGDriver() = 0;
    virtual uint32 GetGDriverCount() = 0;
    // In class id order; null past the end.
    virtual cIKWGDriver* GetGDriverByIndex(uint32 index) = 0;
    virtual cIKWGDriver* GetGDriverByID(uint32 classId) = 0;
    virtual bool SetGDriver(cIKWGDriver* driver) = 0;
    // Before the service starts: the driver the next start prefers, and the driver ini file.
    virtual void SetDefaultDriverClassID(uint32 classId) = 0;
    virtual void SetDriverSettingsIniFilePath(const char* path) = 0;
    virtual bool IsScreenSettingAvailable(const cKWDisplayMetrics& metrics, uint32 driverId) = 0;
    // Lowers the metrics step by step until the driver has such a mode; false when none is left.
    virtual bool DowngradeToAvailableScreenSetting(cKWDisplayMetrics& metrics, uint32 driverId) = 0;
    // Device state for 2D drawing in window pixels.
    virtual void SetUIRenderingMode() = 0;
    // Draws sourceRect of the buffer at destRect (stretched when the sizes differ).
    virtual bool RenderBufferToScreen(cIKWBuffer* buffer, const cJNRect& sourceRect,
                                      const cJNRect& destRect) = 0;
    // Before the service starts: no screen buffer and no software cursor.
    virtual void DisableScreenBuffer() = 0;
    virtual void GetScreenPixelFormat(cKWGPixelFormatDesc& out) = 0;
    // Asks for the frame to be presented (with the cursor) at the next Draw.
    virtual void LazyFlush() = 0;
    // The windows changed: the next Draw paints them and presents the frame. Asked while a frame is
    // being drawn (a window that animates asks again from its paint), it holds for the frame after.
    virtual void RequestFrame() = 0;
    virtual void SetEnableRenderToScreen(bool enable) = 0;
    virtual void SetForceNoTranslucency(bool force, float threshold) = 0;
    virtual bool IsTranslucencyEnabled() = 0;
    virtual float GetTranslucencyThreshold() = 0;
    virtual void EnableCursorEmulation(bool on) = 0;
    virtual void EnablePageFlipping(bool on) = 0;
    virtual bool IsPageFlippingEnabled() = 0;
    // The scene under the windows (no reference held; its owner takes it away before it goes), or
    // null for none. A scene alone asks for no frame: whoever draws one asks with RequestFrame.
    virtual void SetScene(cIKWGraphicSystemScene* scene) = 0;
    virtual cIKWGraphicSystemScene* GetScene() = 0;
    // Paints the frame (the scene, the windows over it, no cursor) into the driver's colour buffer
    // and presents nothing, so that the picture on the screen can be copied: between two frames the
    // colour buffer holds only the background the last frame left behind. The next frame is asked
    // for, so that the screen too shows what the painting took in. True when the colour buffer holds
    // the frame (within a frame: the frame under way, painted no further); false, with nothing
    // painted, while drawing is paused or without a ready device.
    virtual bool PaintFrameForCopy() = 0;
    // The game's window, in a window, keeps a size it was given from outside (`width` x `height`):
    // the mode in use takes that size in place (the driver's viewport and read-backs, the mode list)
    // and the canvas area, the screen buffer and the next frame follow it; the canvas tells the
    // windows. True when the canvas area changed; false, with everything as it was, in full screen
    // or without a driver that can resize its mode, and false when the mode already had the size
    // (a window below the smallest mode keeps that mode), the whole picture then drawn again for
    // the window as it now stands.
    virtual bool FollowWindowSize(int32 width, int32 height) = 0;

protected:
    ~cIKWGraphicSystem2() = default;
};

// Switching between the drivers' video modes.
class cIKWGraphicSystemModeSwitch : public cIKWUnknown {
public:
    virtual uint32 GetDriverCount() = 0;
    virtual bool GetDriverSignature(uint32 index, cIKWString& out) = 0;
    virtual bool IsModeAvailable(uint32 driverIndex, uint32 width, uint32 height, uint32 bitsPerPixel) = 0;
    virtual bool SwitchToMode(uint32 driverIndex, uint32 modeIndex) = 0;

protected:
    ~cIKWGraphicSystemModeSwitch() = default;
};
