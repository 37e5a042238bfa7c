#include "gfx2d/system/kw_graphic_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/color/color_spaces.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/hardware/buffer_korgl_cache.h"
#include "gfx2d/hardware/graphics_services.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_screen_buffer.h"
#include "os/alerts.h"
#include "platform/desktop/cursors.h"
#include "platform/desktop/gl_window.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

cKWDisplayMetrics cKWGraphicSystem::sDesiredMetrics{640, 480, 16, {}};
bool cKWGraphicSystem::sDesiredWindowed = false;
bool cKWGraphicSystem::sDesiredPreferFlipping = true;
bool cKWGraphicSystem::sUse3DAcceleration = true;
uint32 cKWGraphicSystem::sExtraVRAMForTextures = 0;
uint8 cKWGraphicSystem::sDesiredDriverIdentifier[32] = {};

namespace {

// The driver list used when the ini file has no section of drivers.
constexpr const char* kBuiltInDrivers[][2] = {
    {"OpenGL", "KorGLRef.dll,  C4554841"},
    {"Software", "KorGLSoft.dll, 7ACA35C6"},
    {"D3D7", "KorGLDx7.dll,  BADB6906"},
};

// The video memory figures of the display: 16 MB of each where the renderer does not tell.
constexpr uint32 kVideoMemory = 16u << 20;
constexpr uint32 kTextureMemory = 16u << 20;

// The texture-coordinate transform flags SetUIRenderingMode hands the first stage.
constexpr eGDTexMatFlags kTexMatFlagsUI = eGDTexMatFlags(1);

// A hexadecimal class id read like "%X": leading blanks, then digits; false when there are none.
bool ParseHexId(const std::string& text, uint32& id) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        at += 2;
    uint64 value = 0;
    size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const char c = text[at];
        uint32 d;
        if (c >= '0' && c <= '9')
            d = uint32(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = uint32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = uint32(c - 'A' + 10);
        else
            break;
        value = (value << 4) | d;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    if (digits == 0)
        return false;
    id = uint32(value);
    return true;
}

cJNString LineOf(const char* text, int32 index) {
    if (text == nullptr)
        return cJNString();
    const char* start = text;
    for (int32 i = 0; i < index; ++i) {
        start = std::strchr(start, '\n');
        if (start == nullptr)
            return cJNString();
        ++start;
    }
    const char* end = std::strchr(start, '\n');
    return end ? cJNString(start, uint32(end - start)) : cJNString(start);
}

} // namespace

cKWGraphicSystem::cKWGraphicSystem()
    : cJNSystemService(kKWGraphicSystemServiceID, kKWGraphicSystemPriority) {}

cKWGraphicSystem::~cKWGraphicSystem() {
    if (mInitialised)
        Shutdown();
    FreeAllDrivers();
    if (mpScreenBuffer) {
        mpScreenBuffer->Shutdown();
        mpScreenBuffer->Release();
        mpScreenBuffer = nullptr;
    }
    InstallScreenFormat(false);
    SetCursorBuffer(nullptr, 0, 0);
}

void cKWGraphicSystem::ResetPreInitSettings() {
    sDesiredMetrics = cKWDisplayMetrics{640, 480, 16, {}};
    sDesiredWindowed = false;
    sDesiredPreferFlipping = true;
    sUse3DAcceleration = true;
    sExtraVRAMForTextures = 0;
    std::memset(sDesiredDriverIdentifier, 0, sizeof sDesiredDriverIdentifier);
}

bool cKWGraphicSystem::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    switch (iid) {
    case kIKWGraphicSystemIID:
        *out = static_cast<cIKWGraphicSystem*>(this);
        break;
    case kIKWGraphicSystem2IID:
        *out = static_cast<cIKWGraphicSystem2*>(this);
        break;
    case kIKWGraphicSystemModeSwitchIID:
        *out = static_cast<cIKWGraphicSystemModeSwitch*>(this);
        break;
    case kIKWFrameWorkHooksIID:
        *out = static_cast<cIKWFrameWorkHooks*>(this);
        break;
    case kIKWMessageTargetIID:
        *out = static_cast<cIKWMessageTarget*>(this);
        break;
    case kIKWMessageTarget2IID:
        *out = static_cast<cIKWMessageTarget2*>(this);
        break;
    case kIKWSystemServiceIID:
        *out = static_cast<cIKWSystemService*>(this);
        break;
    default:
        return cJNSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// ---- The screen format the buffers ask for ----

namespace {
cKWGraphicSystem* gFormatSource = nullptr;
} // namespace

void cKWGraphicSystem::InstallScreenFormat(bool install) {
    if (install) {
        gFormatSource = this;
        gfx2d::tScreenFormatSource source;
        source.pixelFormatWord = [](uint32& word) {
            if (gFormatSource == nullptr)
                return false;
            cKWGPixelFormatDesc format;
            gFormatSource->GetScreenPixelFormat(format);
            word = format.words[0];
            return true;
        };
        gfx2d::SetScreenFormatSource(source);
    } else if (gFormatSource == this) {
        gFormatSource = nullptr;
        gfx2d::SetScreenFormatSource({});
    }
}

// ---- Start and stop ----

bool cKWGraphicSystem::Init() {
    if (mInitialised)
        return true;
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return false;
    mpFramework = fw;
    mFullScreen = !sDesiredWindowed;
    if (cIKWCmdLine* cmd = fw->CommandLine()) {
        cJNString value;
        if (cmd->IsSwitchPresent(cJNString("flipping"), value, true) && !value.empty()) {
            value.MakeLower();
            if (std::strncmp(value.ToChar(), "off", 3) == 0)
                sDesiredPreferFlipping = false;
        }
    }

    if (mpDriver == nullptr) {
        if (!LoadAllDrivers())
            return false;
    } else if (mDrivers.count(mpDriver->GetKWCLSID()) == 0) {
        mpDriver->AddRef();
        mDrivers[mpDriver->GetKWCLSID()] = mpDriver;
    }

    // A window needs a desktop as deep and at least as large; a desktop that cannot be read leaves
    // the choice as it was.
    mDesktopMetrics = GetScreenMetrics();
    if (!mFullScreen && mDesktopMetrics.width != 0 &&
        (IsCompatibleScreenBPP(mDesktopMetrics.bitsPerPixel, sDesiredMetrics.bitsPerPixel) < 4 ||
         mDesktopMetrics.width < sDesiredMetrics.width || mDesktopMetrics.height < sDesiredMetrics.height))
        mFullScreen = true;

    const uint32 driverId = mpDriver ? mpDriver->GetKWCLSID() : 0;
    if (mFullScreen && !IsScreenSettingAvailable(sDesiredMetrics, driverId)) {
        const cKWDisplayMetrics asked = sDesiredMetrics;
        bool found = DowngradeToAvailableScreenSetting(sDesiredMetrics, driverId);
        // A window of the size is the fallback only when it fits on the desktop; otherwise the
        // search goes on at the desktop's own depth (at a depth the display has no mode of, no size
        // is found at all).
        const bool windowFits = mDesktopMetrics.width == 0 ||
                                (mDesktopMetrics.width >= asked.width && mDesktopMetrics.height >= asked.height);
        bool atDesktopDepth = false;
        if (!found && !windowFits && mDesktopMetrics.bitsPerPixel != 0 &&
            mDesktopMetrics.bitsPerPixel != asked.bitsPerPixel) {
            sDesiredMetrics.bitsPerPixel = mDesktopMetrics.bitsPerPixel;
            found = atDesktopDepth = DowngradeToAvailableScreenSetting(sDesiredMetrics, driverId);
            if (!found)
                sDesiredMetrics = asked;
        }
        if (atDesktopDepth) {
            MacDebug::MessageToConsole("The display has no full-screen mode of %u x %u at %u bits or smaller, and "
                                       "no window of that size fits on it; the game runs full screen at %u x %u, "
                                       "%u bits.",
                                       asked.width, asked.height, asked.bitsPerPixel, sDesiredMetrics.width,
                                       sDesiredMetrics.height, sDesiredMetrics.bitsPerPixel);
        } else if (found) {
            MacDebug::MessageToConsole("The display has no full-screen mode of %u x %u at %u bits; the game "
                                       "runs full screen at %u x %u, %u bits.",
                                       asked.width, asked.height, asked.bitsPerPixel, sDesiredMetrics.width,
                                       sDesiredMetrics.height, sDesiredMetrics.bitsPerPixel);
        } else {
            mFullScreen = false;
            // A window of the size asked for does not fit on the desktop: one that does (or the
            // smallest there is) rather than none at all.
            if (!windowFits && FitWindowToDesktop(sDesiredMetrics, driverId)) {
                // On a display smaller than the smallest window there is, that window is larger
                // than the display too: said so, not left to read as one that fits.
                const bool larger = sDesiredMetrics.width > mDesktopMetrics.width ||
                                    sDesiredMetrics.height > mDesktopMetrics.height;
                MacDebug::MessageToConsole("The display has no full-screen mode of %u x %u at %u bits or smaller, "
                                           "and no window of that size fits on it (%u x %u); the game runs in a "
                                           "window of %u x %u%s.",
                                           asked.width, asked.height, asked.bitsPerPixel, mDesktopMetrics.width,
                                           mDesktopMetrics.height, sDesiredMetrics.width, sDesiredMetrics.height,
                                           larger ? ", larger than the display" : "");
            } else
                MacDebug::MessageToConsole("The display has no full-screen mode of %u x %u at %u bits or smaller; "
                                           "the game runs in a window.",
                                           asked.width, asked.height, asked.bitsPerPixel);
        }
    }

    mCanvasRect = cJNRect(0, 0, int32(std::min<uint32>(sDesiredMetrics.width, INT32_MAX)),
                          int32(std::min<uint32>(sDesiredMetrics.height, INT32_MAX)));
    if (!DeterminePixelFormat(sDesiredMetrics, driverId))
        return false;
    InstallScreenFormat(true);

    if (mpScreenBuffer == nullptr) {
        mpScreenBuffer = new cKWScreenBuffer;
        mpScreenBuffer->AddRef();
    }
    mpScreenBuffer->SetGraphicSystem(this);
    mpScreenBuffer->Init(sDesiredMetrics.width, sDesiredMetrics.height, sDesiredPreferFlipping,
                         cKWBufferColorType(cKWBufferColorType::kColorTypeUnspecified, 0));

    fw->AddToTick(this);
    fw->AddHook(this);
    mHooked = true;
    if (mpMessageServer == nullptr) {
        void* out = nullptr;
        if (fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, &out))
            mpMessageServer = static_cast<cIKWMessageServer2*>(out);
    }
    if (mpMessageServer)
        mpMessageServer->AddNotification(this, kKWGDriverRecreateTexturesMessage);

    void* out = nullptr;
    if (!fw->GetSystemService(kKWCanvasServiceID, kIKWCanvasIID, &out) || out == nullptr) {
        // The framework stops only the services whose start succeeded: what this start hooked up
        // goes again, so that nothing ticks, calls or messages a service that is not running. The
        // drivers stay loaded, as after any other failed start, for the next start to use.
        LetGoOfMessagesAndScreen();
        Unhook();
        return false;
    }
    mpCanvas = static_cast<cIKWCanvas*>(out);
    out = nullptr;
    if (mpCanvas->QueryInterface(kIKWCanvasMessagingIID, &out)) {
        auto* messaging = static_cast<cIKWCanvasMessaging*>(out);
        mpCanvasMessageServer = messaging->MessageServer();
        messaging->Release();
    }
    // The canvas takes its message server when it starts, after this service: the one it will use
    // is message server 2.
    if (mpCanvasMessageServer == nullptr)
        mpCanvasMessageServer = mpMessageServer;
    if (mpCanvasMessageServer) {
        mpCanvasMessageServer->AddRef();
        mpCanvasMessageServer->AddNotification(&mCanvasTarget, kKWCanvasMessageType);
    }
    mInitialised = true;
    return true;
}

// Message server 2 and the screen buffer, let go of.
void cKWGraphicSystem::LetGoOfMessagesAndScreen() {
    if (mpMessageServer) {
        mpMessageServer->RemoveNotification(this, kKWGDriverRecreateTexturesMessage);
        mpMessageServer->Release();
        mpMessageServer = nullptr;
    }
    if (mpScreenBuffer) {
        mpScreenBuffer->Shutdown();
        mpScreenBuffer->Release();
        mpScreenBuffer = nullptr;
    }
}

// The screen format taken back, and the service off the framework's ticks and hooks.
void cKWGraphicSystem::Unhook() {
    InstallScreenFormat(false);
    if (mpFramework && mHooked) {
        mpFramework->RemoveFromTick(this);
        mpFramework->RemoveHook(this);
        mHooked = false;
    }
}

bool cKWGraphicSystem::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (mpCanvas) {
        mpCanvas->Release();
        mpCanvas = nullptr;
    }
    if (mpCanvasMessageServer) {
        mpCanvasMessageServer->RemoveNotification(&mCanvasTarget, kKWCanvasMessageType);
        mpCanvasMessageServer->Release();
        mpCanvasMessageServer = nullptr;
    }
    LetGoOfMessagesAndScreen();
    mpScene = nullptr;
    // The cursor's picture goes while a driver can still free its textures.
    SetCursorBuffer(nullptr, 0, 0);
    FreeAllDrivers();
    Unhook();
    return true;
}

bool cKWGraphicSystem::OnTick(uint32) {
    Draw();
    return true;
}

// ---- Drivers ----

bool cKWGraphicSystem::LoadAllDrivers() {
    if (mIniPath.empty() || !cJNFile::FileExists(cJNString(mIniPath.c_str()))) {
        cJNString folder;
        JN::ADir(folder);
        mIniPath = folder.str() + kKWGraphicIniFileName;
    }
    cJNIniFile ini{cJNString(mIniPath.c_str())};
    if (ini.SectionExists(cJNString("Graphics Drivers"))) {
        ini.EnumEntries(
            cJNString("Graphics Drivers"),
            [](const cJNString&, const cJNString& value, void* self) {
                static_cast<cKWGraphicSystem*>(self)->LoadDriver(value.str());
            },
            this);
    } else {
        for (const auto& entry : kBuiltInDrivers)
            LoadDriver(entry[1]);
    }

    uint32 chosen = 0;
    if (mDefaultDriverID != 0 && mDrivers.count(mDefaultDriverID))
        chosen = mDefaultDriverID;
    if (chosen == 0) {
        uint32 id = kKWHardwareDriverID;
        cJNString value;
        if (ini.ReadEntry(cJNString("Current Graphics Driver"), cJNString("Driver"), value)) {
            uint32 named = 0;
            if (ParseHexId(value.str(), named))
                id = named;
        }
        if (mDrivers.count(id))
            chosen = id;
        else if (mDrivers.count(kKWSoftwareDriverID))
            chosen = kKWSoftwareDriverID;
        // A driver the ini or the defaults do not name is still better than none.
        else if (!mDrivers.empty())
            chosen = mDrivers.begin()->first;
    }
    mDefaultDriverID = chosen;
    if (chosen == 0)
        return false;
    SetGDriver(mDrivers[chosen]);
    return mpDriver != nullptr;
}

void cKWGraphicSystem::LoadDriver(const std::string& value) {
    const size_t comma = value.find(',');
    uint32 classId = 0;
    if (comma == std::string::npos || !ParseHexId(value.substr(comma + 1), classId))
        return;
    if (mDrivers.count(classId))
        return;
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    if (com == nullptr || !com->GetClassObject(classId, kIKWGDriverIID, &out) || out == nullptr)
        return;
    auto* driver = static_cast<cIKWGDriver*>(out);
    driver->Init();
    if (driver->GetError() != kGDErrorNone) {
        driver->Shutdown();
        driver->Release();
        return;
    }
    mDrivers[classId] = driver;
}

void cKWGraphicSystem::FreeAllDrivers() {
    SetGDriver(nullptr);
    for (auto& [id, driver] : mDrivers) {
        driver->Shutdown();
        driver->Release();
    }
    mDrivers.clear();
}

cIKWGDriver* cKWGraphicSystem::FindDriver(uint32 classId) {
    if (classId == 0)
        return mpDriver;
    const auto it = mDrivers.find(classId);
    return it == mDrivers.end() ? nullptr : it->second;
}

cIKWGDriver* cKWGraphicSystem::GetGDriverByIndex(uint32 index) {
    if (index >= mDrivers.size())
        return nullptr;
    auto it = mDrivers.begin();
    std::advance(it, index);
    return it->second;
}

cIKWGDriver* cKWGraphicSystem::GetGDriverByID(uint32 classId) {
    const auto it = mDrivers.find(classId);
    return it == mDrivers.end() ? nullptr : it->second;
}

bool cKWGraphicSystem::SetGDriver(cIKWGDriver* driver) {
    if (driver == mpDriver)
        return true;
    if (mpDriver && mpCanvas)
        mpCanvas->Uninitialize();
    if (mpDriver) {
        // The texture copies belong to the driver that made them.
        if (auto drawSystem = gfx2d::FindDrawSystem())
            drawSystem->FlushBufferCaches();
        mpDriver->Release();
    }
    mpDriver = nullptr;
    mStretchedDirectBlit = mDirectBlit = false;
    mOrthoMade = false;
    if (driver) {
        driver->AddRef();
        mpDriver = driver;
        if (driver->CountVideoModes() == 0)
            driver->Init();
        if (mpCanvas)
            mpCanvas->Restore();
    }
    return true;
}

bool cKWGraphicSystem::GetVideoDriverVersionInformation(uint32& major, uint32& minor) {
    major = minor = 0;
    return true;
}

bool cKWGraphicSystem::GetVideoDriverInfo(cIKWString& first, cIKWString& second, uint32 index) {
    cIKWGDriver* driver = GetGDriverByIndex(index);
    if (driver == nullptr)
        return false;
    const char* info = driver->GetDriverInfo();
    first = LineOf(info, 1);
    second = LineOf(info, 2);
    return true;
}

bool cKWGraphicSystem::GetVideoDriverInfoCurrent(cIKWString& first, cIKWString& second) {
    if (mpDriver == nullptr)
        return false;
    const char* info = mpDriver->GetDriverInfo();
    first = LineOf(info, 1);
    second = LineOf(info, 2);
    return true;
}

bool cKWGraphicSystem::GetDriverSignature(uint32 index, cIKWString& out) {
    cIKWGDriver* driver = GetGDriverByIndex(index);
    if (driver == nullptr)
        return false;
    const char* info = driver->GetDriverInfo();
    out = cJNString(info ? info : "");
    return true;
}

bool cKWGraphicSystem::IsModeAvailable(uint32 driverIndex, uint32, uint32, uint32) {
    return GetGDriverByIndex(driverIndex) != nullptr;
}

// The driver is taken out and put back at the mode the index names: its size, its depth and its
// window or full screen, which the canvas then opens. The game's size follows, so that the screen
// buffer made again for the canvas has the mode's size.
bool cKWGraphicSystem::SwitchToMode(uint32 driverIndex, uint32 modeIndex) {
    cIKWGDriver* driver = GetGDriverByIndex(driverIndex);
    sGDMode named;
    if (driver == nullptr || modeIndex >= driver->CountVideoModes() || !driver->GetVideoModeInfo(modeIndex, named) ||
        named.width == 0 || named.height == 0)
        return false;
    driver->AddRef(); // kept alive while it is taken out and put back
    SetGDriver(nullptr);
    {
        std::lock_guard<std::recursive_mutex> hold(mModeLock);
        mFullScreen = named.fullScreen != 0;
        sDesiredMetrics.width = named.width;
        sDesiredMetrics.height = named.height;
        sDesiredMetrics.bitsPerPixel = named.bitsPerPixel;
        const cJNRect area(0, 0, int32(std::min<uint32>(named.width, INT32_MAX)),
                           int32(std::min<uint32>(named.height, INT32_MAX)));
        if (area != mCanvasRect && mpScreenBuffer && mpScreenBuffer->IsInitialized())
            mpScreenBuffer->ModifyAppWindow(area);
        mCanvasRect = area;
        // The canvas opens the mode of the screen's depth: the named mode's from now on.
        DeterminePixelFormat(sDesiredMetrics, driver->GetKWCLSID());
    }
    SetGDriver(driver);
    driver->Release();
    mRepaint = true;
    return mpCanvas != nullptr && mpCanvas->IsInitialized();
}

bool cKWGraphicSystem::FollowWindowSize(int32 width, int32 height) {
    if (mFullScreen || mpDriver == nullptr || !mpDriver->IsDeviceReady() || width <= 0 || height <= 0)
        return false;
    cJNAutoRefCount<cIKWGWindowModeSizeExtension> sizer;
    if (!mpDriver->QueryInterface(kIKWGWindowModeSizeExtensionIID, sizer.AsPPVoidParam()) || !sizer)
        return false;
    std::lock_guard<std::recursive_mutex> hold(mModeLock);
    if (!sizer->ResizeWindowMode(uint32(width), uint32(height)))
        return false;
    // The mode may be larger than the window (it has a smallest size).
    sGDMode mode;
    if (!mpDriver->GetVideoModeInfo(mode) || mode.width == 0 || mode.height == 0)
        return false;
    const cJNRect area(0, 0, int32(std::min<uint32>(mode.width, INT32_MAX)),
                       int32(std::min<uint32>(mode.height, INT32_MAX)));
    if (area == mCanvasRect) {
        // The picture keeps its size, but the window it is shown in has another: the driver may
        // now draw it into another frame (aside, for a window below the smallest mode, or the
        // window's own again), which holds nothing yet.
        mRepaint = true;
        mFramesAfterResize = 2;
        return false;
    }
    mCanvasRect = area;
    if (mpScreenBuffer && mpScreenBuffer->IsInitialized())
        mpScreenBuffer->ModifyAppWindow(area);
    // The pixel matrix is the new size's, and the whole picture is drawn again for it, twice: a GL
    // may take the drawable's new size only as it presents a frame, the first of which it then
    // shows at the old size.
    mOrthoMade = false;
    mRepaint = true;
    mFramesAfterResize = 2;
    return true;
}

// ---- Display settings ----

int32 cKWGraphicSystem::IsCompatibleScreenBPP(uint32 a, uint32 b) {
    if (a == b)
        return 5;
    const uint32 lo = std::min(a, b), hi = std::max(a, b);
    if (lo == 24 && hi == 32)
        return 4;
    if (lo == 16 && hi == 32)
        return 2;
    if (lo == 16 && hi == 24)
        return 1;
    return 0;
}

bool cKWGraphicSystem::IsScreenSettingAvailable(const cKWDisplayMetrics& metrics, uint32 driverId) {
    cIKWGDriver* driver = FindDriver(driverId);
    if (driver == nullptr)
        return false;
    const uint32 count = driver->CountVideoModes();
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        if (!driver->GetVideoModeInfo(i, mode) || (mode.fullScreen != 0) != mFullScreen)
            continue;
        // 24 and 32 bits are one depth here: the desktop's 24-bit visuals are 32-bit frame buffers.
        if (mode.width == metrics.width && mode.height == metrics.height &&
            IsCompatibleScreenBPP(mode.bitsPerPixel, metrics.bitsPerPixel) >= 4)
            return true;
    }
    return false;
}

bool cKWGraphicSystem::DowngradeToAvailableScreenSetting(cKWDisplayMetrics& metrics, uint32 driverId) {
    const cKWDisplayMetrics original = metrics;
    // Each resolution is tried at the wanted depth and then at 16 bits, before the next lower one:
    // a driver with only deep modes still finds a smaller screen.
    for (;;) {
        if (IsScreenSettingAvailable(metrics, driverId))
            return true;
        if (metrics.bitsPerPixel >= 17) {
            metrics.bitsPerPixel = 16;
            continue;
        }
        const uint64 area = uint64(metrics.width) * metrics.height;
        static constexpr struct {
            uint64 above;
            uint32 width, height;
        } kSteps[] = {{3145728, 2048, 1536}, {1920000, 1600, 1200}, {1310720, 1280, 1024},
                      {786432, 1024, 768},   {480000, 800, 600},    {307200, 640, 480},
                      {76800, 320, 240}};
        bool stepped = false;
        for (const auto& step : kSteps) {
            if (area > step.above) {
                metrics.width = step.width;
                metrics.height = step.height;
                metrics.bitsPerPixel = original.bitsPerPixel;
                stepped = true;
                break;
            }
        }
        if (!stepped) {
            // Nothing fits: the caller keeps the resolution it asked for.
            metrics = original;
            return false;
        }
    }
}

bool cKWGraphicSystem::FitWindowToDesktop(cKWDisplayMetrics& metrics, uint32 driverId) {
    cIKWGDriver* driver = FindDriver(driverId);
    if (driver == nullptr)
        return false;
    const uint32 widest = std::min(metrics.width, mDesktopMetrics.width);
    const uint32 highest = std::min(metrics.height, mDesktopMetrics.height);
    const uint32 count = driver->CountVideoModes();
    bool fits = false, found = false;
    sGDMode best;
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        // Only the modes the pixel format can then be taken from.
        if (!driver->GetVideoModeInfo(i, mode) || mode.fullScreen != 0 ||
            IsCompatibleScreenBPP(mode.bitsPerPixel, metrics.bitsPerPixel) <= 0)
            continue;
        const bool within = mode.width <= widest && mode.height <= highest;
        const uint64 area = uint64(mode.width) * mode.height, bestArea = uint64(best.width) * best.height;
        if (!found || (within && (!fits || area > bestArea)) || (!within && !fits && area < bestArea)) {
            best = mode;
            fits = within;
            found = true;
        }
    }
    if (!found)
        return false;
    metrics.width = best.width;
    metrics.height = best.height;
    return true;
}

bool cKWGraphicSystem::DeterminePixelFormat(const cKWDisplayMetrics& metrics, uint32 driverId) {
    cIKWGDriver* driver = FindDriver(driverId);
    if (driver == nullptr)
        return false;
    const uint32 count = driver->CountVideoModes();
    int32 bestScore = 0;
    sGDMode best;
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        if (!driver->GetVideoModeInfo(i, mode) || (mode.fullScreen != 0) != mFullScreen)
            continue;
        if (mode.width != metrics.width || mode.height != metrics.height)
            continue;
        const int32 score = IsCompatibleScreenBPP(mode.bitsPerPixel, metrics.bitsPerPixel);
        if (score > bestScore) {
            bestScore = score;
            best = mode;
        }
    }
    if (bestScore <= 0)
        return false;
    const uint32 bits = best.bitsPerPixel;
    uint32 top = (bits << 2) & 0xFC;
    if (bits != 8)
        top |= 0x02;
    if (best.alphaMask != 0)
        top |= 0x01;
    mPixelFormat.words[0] = (top << 24) | (bits != 8 ? 0x00800000u : 0u);
    if (bits != 8) {
        mPixelFormat.words[1] = best.alphaMask;
        mPixelFormat.words[2] = best.redMask;
        mPixelFormat.words[3] = best.greenMask;
        mPixelFormat.words[4] = best.blueMask;
    }
    return true;
}

cKWDisplayMetrics cKWGraphicSystem::GetScreenMetrics() {
    cKWDisplayMetrics metrics;
    platform::DisplayMode desktop;
    if (platform::GetDesktopMode(0, desktop) && desktop.width > 0) {
        metrics.width = uint32(desktop.width);
        metrics.height = uint32(desktop.height);
        metrics.bitsPerPixel = uint32(std::max(desktop.bitsPerPixel, 0));
    }
    return metrics;
}

uint32 cKWGraphicSystem::VideoMemory(uint32 type, bool) {
    if (type == 0)
        return kTextureMemory;
    if (type == 2)
        return kVideoMemory;
    return 0;
}

void cKWGraphicSystem::PreInitSetDesiredVideoDriverIdentifier(const uint8* identifier32) {
    if (identifier32)
        std::memcpy(sDesiredDriverIdentifier, identifier32, sizeof sDesiredDriverIdentifier);
}

void cKWGraphicSystem::SetForceNoTranslucency(bool force, float threshold) {
    mForceNoTranslucency = force;
    mTranslucencyThreshold = threshold;
}

void cKWGraphicSystem::DisableScreenBuffer() {
    if (!mInitialised)
        mScreenBufferEnabled = false;
}

// ---- Buffers, canvas, colours ----

bool cKWGraphicSystem::CreateBuffer(uint32 iid, void** out) {
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    const bool answered = buffer->QueryInterface(iid, out);
    buffer->Release();
    return answered;
}

bool cKWGraphicSystem::CreateBuffer(cIKWBuffer** out) {
    if (out == nullptr)
        return false;
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    *out = buffer;
    return true;
}

cIKWScreenBuffer* cKWGraphicSystem::ScreenBuffer() {
    return mpScreenBuffer;
}

cIKWBuffer* cKWGraphicSystem::ActiveDrawBuffer() {
    return mpScreenBuffer ? mpScreenBuffer->ActiveDrawBuffer() : nullptr;
}

cKWBufferColorType cKWGraphicSystem::GetScreenColorType() {
    if (mpScreenBuffer)
        return mpScreenBuffer->GetColorType();
    return cKWBufferColorType(cKWBufferColorType::kColorTypeUnspecified, 16);
}

bool cKWGraphicSystem::GetCanvas(uint32 iid, void** out) {
    return mpCanvas != nullptr && mpCanvas->QueryInterface(iid, out);
}

bool cKWGraphicSystem::ConvertRGBValueToNative(uint32& out, uint8 r, uint8 g, uint8 b) {
    if (mpScreenBuffer == nullptr)
        return false;
    out = mpScreenBuffer->ConvertRGBValueToNative(r, g, b);
    return true;
}

uint32 cKWGraphicSystem::ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) {
    return mpScreenBuffer ? mpScreenBuffer->ConvertRGBValueToNative(r, g, b) : 0;
}

bool cKWGraphicSystem::ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) {
    return mpScreenBuffer != nullptr && mpScreenBuffer->ConvertNativeValueToRGB(value, r, g, b);
}

void cKWGraphicSystem::RGBToHSB(uint8 r, uint8 g, uint8 b, uint8& h, uint8& s, uint8& v) {
    gfx2d::RGBToHSB(r, g, b, h, s, v);
}
void cKWGraphicSystem::RGBToHSB(uint8 r, uint8 g, uint8 b, float& h, float& s, float& v) {
    gfx2d::RGBToHSB(r, g, b, h, s, v);
}
void cKWGraphicSystem::HSBToRGB(uint8 h, uint8 s, uint8 v, uint8& r, uint8& g, uint8& b) {
    gfx2d::HSBToRGB(h, s, v, r, g, b);
}
void cKWGraphicSystem::HSBToRGB(float h, float s, float v, uint8& r, uint8& g, uint8& b) {
    gfx2d::HSBToRGB(h, s, v, r, g, b);
}
void cKWGraphicSystem::RGBToHLS(uint8 r, uint8 g, uint8 b, uint8& h, uint8& l, uint8& s) {
    gfx2d::RGBToHLS(r, g, b, h, l, s);
}
void cKWGraphicSystem::RGBToHLS(uint8 r, uint8 g, uint8 b, float& h, float& l, float& s) {
    gfx2d::RGBToHLS(r, g, b, h, l, s);
}
void cKWGraphicSystem::HLSToRGB(uint8 h, uint8 l, uint8 s, uint8& r, uint8& g, uint8& b) {
    gfx2d::HLSToRGB(h, l, s, r, g, b);
}
void cKWGraphicSystem::HLSToRGB(float h, float l, float s, uint8& r, uint8& g, uint8& b) {
    gfx2d::HLSToRGB(h, l, s, r, g, b);
}
void cKWGraphicSystem::RGBToCYM(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m) {
    gfx2d::RGBToCYM(r, g, b, c, y, m);
}
void cKWGraphicSystem::CYMToRGB(uint8 c, uint8 y, uint8 m, uint8& r, uint8& g, uint8& b) {
    gfx2d::CYMToRGB(c, y, m, r, g, b);
}
void cKWGraphicSystem::RGBToCYMK(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m, uint8& k) {
    gfx2d::RGBToCYMK(r, g, b, c, y, m, k);
}
void cKWGraphicSystem::CYMKToRGB(uint8 c, uint8 y, uint8 m, uint8 k, uint8& r, uint8& g, uint8& b) {
    gfx2d::CYMKToRGB(c, y, m, k, r, g, b);
}

// ---- Cursor ----

int32 cKWGraphicSystem::ShowCursor(bool show) {
    mCursorHideCount += show ? -1 : 1;
    mCursorChanged = true;
    return mCursorHideCount;
}

void cKWGraphicSystem::SetCursorBuffer(cIKWBuffer* buffer, uint32 clickX, uint32 clickY) {
    // The picture is held while it is drawn: a cursor released while shown (its set replaced, the
    // cursor manager shut down) would otherwise leave the next frame drawing freed memory.
    if (buffer != mpCursorBuffer) {
        mCursorChanged = true;
        if (buffer)
            buffer->AddRef();
        if (mpCursorBuffer)
            mpCursorBuffer->Release();
    }
    mpCursorBuffer = buffer;
    if (buffer) {
        mCursorWidth = uint16(std::min<uint32>(buffer->Width(), 0xFFFF));
        mCursorHeight = uint16(std::min<uint32>(buffer->Height(), 0xFFFF));
        mCursorClickX = uint16(clickX);
        mCursorClickY = uint16(clickY);
    }
}

bool cKWGraphicSystem::GetCursorPosition(int32& x, int32& y) {
    x = y = 0;
    platform::GetMousePosition(x, y);
    return true;
}

// ---- Canvas life ----

bool cKWGraphicSystem::cCanvasMessageTarget::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWMessageTarget2*>(this);
    return true;
}

bool cKWGraphicSystem::cCanvasMessageTarget::DoMessage(cIKWMessage2* message) {
    if (mpOwner == nullptr || message == nullptr || message->GetType() != kKWCanvasMessageType)
        return true;
    void* out = nullptr;
    if (message->QueryInterface(kIKWCanvasMessageIID, &out) && out) {
        auto* canvasMessage = static_cast<cIKWCanvasMessage*>(out);
        const uint32 event = canvasMessage->EventType();
        canvasMessage->Release();
        mpOwner->OnCanvasMessage(event);
    }
    return true;
}

void cKWGraphicSystem::OnCanvasMessage(uint32 event) {
    switch (event) {
    case cIKWCanvasMessage::kCanvasEventInit:
        OnCanvasInit();
        break;
    case cIKWCanvasMessage::kCanvasEventShutdown:
        OnCanvasShutdown();
        break;
    case cIKWCanvasMessage::kCanvasEventRestore:
        OnCanvasReInit();
        break;
    // The window must be shown again: exposed by the platform, (de)activated.
    case cIKWCanvasMessage::kCanvasEventPaint:
        if (!mInDraw)
            mRepaint = true;
        break;
    case cIKWCanvasMessage::kCanvasEventActivate:
    case cIKWCanvasMessage::kCanvasEventDeactivate:
    case cIKWCanvasMessage::kCanvasEventWindowCreated:
        mRepaint = true;
        break;
    default:
        break;
    }
}

void cKWGraphicSystem::OnCanvasInit() {
    if (mpCanvas == nullptr || mpFramework == nullptr)
        return;
    void* out = nullptr;
    if (!mpCanvas->QueryInterface(kIKWCanvasW32IID, &out) || out == nullptr)
        return;
    static_cast<cIKWUnknown*>(out)->Release();
    out = nullptr;
    if (!mpFramework->QueryInterface(kIKWFrameWorkW32IID, &out) || out == nullptr)
        return;
    static_cast<cIKWUnknown*>(out)->Release();

    // The mode the driver opened decides between a window and full screen, not the one asked for:
    // a full screen the display refuses comes back as a window of its size, and a canvas brought
    // back after a shutdown (which left the flag cleared) may have opened full screen again.
    sGDMode mode;
    const bool haveMode = mpDriver && mpDriver->GetVideoModeInfo(mode);
    if (haveMode && mode.index >= 0)
        mFullScreen = mode.fullScreen != 0;
    if (!mFullScreen) {
        sDesiredPreferFlipping = false;
    } else {
        mFullScreen = false;
        SetFullScreenMode(true);
    }
    uint32 depth = 32;
    if (haveMode) {
        mStretchedDirectBlit = mode.stretchedDirectBlit != 0;
        mDirectBlit = mode.directBlit != 0;
        mPixelFormat.words[1] = mode.alphaMask;
        mPixelFormat.words[2] = mode.redMask;
        mPixelFormat.words[3] = mode.greenMask;
        mPixelFormat.words[4] = mode.blueMask;
        depth = mode.bitsPerPixel;
    }
    if (mScreenBufferEnabled && mpScreenBuffer) {
        const bool deep = depth > 16;
        mpScreenBuffer->Init(sDesiredMetrics.width, sDesiredMetrics.height, sDesiredPreferFlipping,
                             deep ? cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)
                                  : cKWBufferColorType(cKWBufferColorType::kColorTypeARGB4444, 16));
    }
    mCanvasState = 0;
    mRepaint = true;
    mOrthoMade = false;
    // The first frame starts from the background colour.
    if (mpDriver && mpDriver->IsDeviceReady()) {
        mpDriver->SetViewport();
        mpDriver->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        mpDriver->ClearDepth(1.0);
        mpDriver->Clear(kGDClearColor | kGDClearDepth);
    }
}

void cKWGraphicSystem::OnCanvasShutdown() {
    mCanvasState = 2;
    SetFullScreenMode(false);
    if (auto drawSystem = gfx2d::FindDrawSystem())
        drawSystem->FlushBufferCaches();
}

void cKWGraphicSystem::OnCanvasReInit() {
    OnCanvasShutdown();
    OnCanvasInit();
}

void cKWGraphicSystem::SetFullScreenMode(bool fullScreen) {
    if (mFullScreen == fullScreen)
        return;
    std::lock_guard<std::recursive_mutex> hold(mModeLock);
    if (mCanvasState != 1 && mpScreenBuffer)
        mpScreenBuffer->Uninitialize();
    mFullScreen = fullScreen;
    if (mCanvasState != 2 && mpScreenBuffer) {
        mpScreenBuffer->RefreshVRAMPreferenceSetting();
        mpScreenBuffer->Restore();
    }
}

bool cKWGraphicSystem::DoMessage(cIKWMessage2* message) {
    if (message && message->GetType() == kKWGDriverRecreateTexturesMessage) {
        if (auto drawSystem = gfx2d::FindDrawSystem())
            drawSystem->FlushBufferCaches();
        mRepaint = true;
    }
    return true;
}

// ---- Drawing ----

void cKWGraphicSystem::SetUIRenderingMode() {
    if (mpDriver == nullptr || !mpDriver->IsDeviceReady())
        return;
    cIKWGDriver& d = *mpDriver;
    d.TexStage(1);
    d.Disable(kGDStateTexturing);
    d.TexStage(0);
    d.Enable(kGDStateTexturing);
    d.TexStageMatrix(nullptr, 3, 2, kTexMatFlagsUI);
    d.TexStageCoord(kGDTexCoordSet0);
    d.Disable(kGDStateStencilTest);
    d.Disable(kGDStateDepthTest);
    d.Disable(kGDStateAlphaTest);
    d.Disable(kGDStateBlending);
    d.Disable(kGDStateCulling);
    d.Disable(kGDStateFog);
    d.AlphaMultiplier(1.0f);
    d.ColorMultiplier(1.0f, 1.0f, 1.0f);
    d.DepthMask(false);
    d.ColorMask(true);
    d.EnableVertexColors(true, true);
    d.PolygonOffset(0);
    d.SetViewport();
    if (!mOrthoMade) {
        // Window x to 2x / width - 1, window y to 1 - 2y / height; built once for the mode.
        const sGDRect viewport = d.GetViewport();
        const float w = float(std::max(viewport.Width(), 1)), h = float(std::max(viewport.Height(), 1));
        std::fill(std::begin(mOrtho), std::end(mOrtho), 0.0f);
        mOrtho[0] = 2.0f / w;
        mOrtho[5] = -2.0f / h;
        mOrtho[12] = -1.0f;
        mOrtho[13] = 1.0f;
        mOrtho[14] = 0.5f;
        mOrtho[15] = 1.0f;
        mOrthoMade = true;
    }
    d.MatrixMode(kGDMatrixProjection);
    d.LoadMatrix(mOrtho);
    d.MatrixMode(kGDMatrixModelView);
    d.LoadIdentity();
}

void cKWGraphicSystem::DrawSoftwareCursor(bool throughScreen) {
    if (mpCursorBuffer == nullptr || mCursorHideCount != 0 || mpCanvas == nullptr || mSystemCursor)
        return;
    const int32 x = mpCanvas->LastCursorPositionX() - int32(mCursorClickX);
    const int32 y = mpCanvas->LastCursorPositionY() - int32(mCursorClickY);
    const cJNRect source(0, 0, mCursorWidth, mCursorHeight);
    if (throughScreen) {
        RenderBufferToScreen(mpCursorBuffer, source, cJNRect(x, y, x + mCursorWidth, y + mCursorHeight));
    } else if (cIKWBuffer* target = ActiveDrawBuffer(); target && target->IsReady()) {
        // Drawn through the context of the draw buffer, which hands the device back afterwards.
        cJNAutoRefCount<cIKWDrawContextAsBuffer> asBuffer;
        if (target->QueryInterface(kIKWDrawContextAsBufferIID, asBuffer.AsPPVoidParam())) {
            cIKWDrawContext* context = asBuffer->GetContext();
            if (context) {
                context->Resume();
                asBuffer->SetBltShader(mpCursorBuffer);
                context->Blt(mpCursorBuffer, source, cJNRect(x, y, x + mCursorWidth, y + mCursorHeight));
                context->Suspend();
            }
        } else {
            target->Blt(mpCursorBuffer, source, cJNRect(x, y, x + mCursorWidth, y + mCursorHeight), nullptr);
        }
    }
    mCursorDrawnX = x;
    mCursorDrawnY = y;
}

void cKWGraphicSystem::PaintSceneAndWindows() {
    // The scene first, the windows over it.
    if (mpScene)
        mpScene->PaintScene();
    SetUIRenderingMode();
    if (mpCanvas)
        mpCanvas->ForceFullSystemRedraw();
}

bool cKWGraphicSystem::PaintFrameForCopy() {
    if (mInDraw)
        return true; // the frame under way is there
    if (mPauseCount != 0 || mpDriver == nullptr || !mpDriver->IsDeviceReady())
        return false;
    // As a frame is drawn, without the cursor and without presenting; what asks for a frame still
    // has it asked for. The next frame is asked for too: the scene took in, unseen, whatever changed
    // since the last frame, and a scene that asks for frames only when it changes would not ask
    // again.
    mInDraw = true;
    PaintSceneAndWindows();
    mInDraw = false;
    mFrameRequested = true;
    return true;
}

bool cKWGraphicSystem::Draw() {
    if (mPauseCount != 0)
        return false;
    // A frame is drawn and presented only when something asks for one: the windows changed,
    // something drew outside the windows, the window was exposed or (de)activated, or the cursor the
    // game draws itself moved or changed. An unchanged screen draws nothing, uploads nothing and
    // keeps the picture it has.
    bool cursorMoved = false;
    if (mpCursorBuffer && mCursorHideCount == 0 && !mSystemCursor && mpCanvas)
        cursorMoved = mpCanvas->LastCursorPositionX() - int32(mCursorClickX) != mCursorDrawnX ||
                      mpCanvas->LastCursorPositionY() - int32(mCursorClickY) != mCursorDrawnY;
    if (!(mLazyFlush || mRepaint || mFrameRequested || cursorMoved || mCursorChanged))
        return true;
    if (mpDriver == nullptr || !mpDriver->IsDeviceReady())
        return true; // the frame stays due until the device is back

    // The whole picture is painted again: after a present the back buffer holds nothing that can be
    // kept. A window that asks for a frame while it paints asks for the next one.
    mFrameRequested = false;
    mInDraw = true;
    PaintSceneAndWindows();
    if (mScreenBufferEnabled && mpScreenBuffer) {
        DrawSoftwareCursor(false);
        mpScreenBuffer->Swap();
    } else {
        DrawSoftwareCursor(true);
    }
    mInDraw = false;

    mpDriver->Flush();
    // The next frame starts from the background colour.
    mpDriver->SetViewport();
    mpDriver->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    mpDriver->ClearDepth(1.0);
    mpDriver->Clear(kGDClearColor | kGDClearDepth);
    mLazyFlush = false;
    mRepaint = false;
    mCursorChanged = false;
    if (mFramesAfterResize > 0 && --mFramesAfterResize > 0)
        mFrameRequested = true;
    return true;
}

bool cKWGraphicSystem::RenderBufferToScreen(cIKWBuffer* buffer, const cJNRect& sourceRect,
                                            const cJNRect& destRect) {
    if (mpDriver == nullptr || buffer == nullptr || !mpDriver->IsDeviceReady())
        return false;
    bool blended;
    switch (buffer->GetColorType().type) {
    case cKWBufferColorType::kColorTypeARGB1555:
    case cKWBufferColorType::kColorTypeARGB4444:
    case cKWBufferColorType::kColorTypeARGB8888:
        blended = true;
        break;
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeRGB565:
    case cKWBufferColorType::kColorTypeXRGB8888:
        blended = false;
        break;
    default:
        return false;
    }
    if (sourceRect.left >= sourceRect.right || sourceRect.top >= sourceRect.bottom ||
        destRect.left >= destRect.right || destRect.top >= destRect.bottom)
        return true; // nothing to draw

    uint32 color = 0xFFFFFFFFu;
    bool shaded = false;
    {
        void* out = nullptr;
        if (buffer->QueryInterface(kIKWBufferShaderIID, &out) && out) {
            auto* shader = static_cast<cIKWBufferShader*>(out);
            uint8 r, g, b, a;
            if (shader->GetShadeColor(r, g, b, a)) {
                const uint8 bytes[4] = {r, g, b, a};
                std::memcpy(&color, bytes, 4);
                shaded = true;
            }
            shader->Release();
        }
    }

    cJNAutoRefCount<cIKWBufferHardwareCache> cache = buffer->GetHardwareCache();
    if (!cache) {
        cJNAutoRefCount<cKWBufferKorGLCache> made(new cKWBufferKorGLCache);
        if (buffer->SetHardwareCache(made))
            cache = static_cast<cIKWBufferHardwareCache*>(made.get());
    }
    cJNAutoRefCount<cIKWBufferKorGLCache> korgl;
    if (!cache || !cache->QueryInterface(kIKWBufferKorGLCacheIID, korgl.AsPPVoidParam()))
        return false;

    cIKWGDriver& d = *mpDriver;
    d.TexStage(1);
    d.Disable(kGDStateTexturing);
    d.TexStage(0);
    d.Enable(kGDStateTexturing);
    d.TexStageMatrix(nullptr, 3, 2, kTexMatFlagsUI);
    d.TexEnv(kGDTextureEnv, kGDTextureEnvMode, shaded ? kGDTexEnvModulate : kGDTexEnvReplace);
    d.DepthMask(false);
    d.DepthFunc(kGDTestAlways);
    if (blended) {
        d.Enable(kGDStateAlphaTest);
        d.AlphaFunc(kGDTestGreater, mTranslucencyThreshold);
    } else {
        d.Disable(kGDStateAlphaTest);
    }
    if (blended && !mForceNoTranslucency) {
        d.Enable(kGDStateBlending);
        d.BlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    } else {
        d.Disable(kGDStateBlending);
    }
    // Sizes and offsets in 64 bits: the rectangles may span the whole 32-bit range.
    const int64 sourceW = int64(sourceRect.right) - sourceRect.left, sourceH = int64(sourceRect.bottom) - sourceRect.top;
    const int64 destW = int64(destRect.right) - destRect.left, destH = int64(destRect.bottom) - destRect.top;
    const bool stretched = sourceW != destW || sourceH != destH;

    uint32 clock = 0;
    if (auto drawSystem = gfx2d::FindDrawSystem())
        clock = drawSystem->GetBufferCacheClock();
    korgl->Refresh(clock);
    const uint32 tiles = korgl->GetTileCount();

    std::vector<sVF_V3F_C4UB_T2F> vertices;
    std::vector<uint16> indices;
    const double scaleX = double(destW) / double(sourceW);
    const double scaleY = double(destH) / double(sourceH);
    for (uint32 t = 0; t < tiles; ++t) {
        uint32 handle = 0, count = 0;
        cJNSize size;
        const cJNSubTile* pieces = nullptr;
        if (!korgl->GetTile(t, handle, size, pieces, count) || size.width <= 0 || size.height <= 0)
            continue;
        vertices.clear();
        indices.clear();
        const float kU = 1.0f / float(size.width), kV = 1.0f / float(size.height);
        for (uint32 k = 0; k < count; ++k) {
            const cJNSubTile& s = pieces[k];
            const int32 x0 = std::max(s.imageX, sourceRect.left), y0 = std::max(s.imageY, sourceRect.top);
            const int32 x1 = std::min(s.imageX + s.width, sourceRect.right);
            const int32 y1 = std::min(s.imageY + s.height, sourceRect.bottom);
            if (x0 >= x1 || y0 >= y1)
                continue;
            float u0 = float(s.textureX + (x0 - s.imageX)), v0 = float(s.textureY + (y0 - s.imageY));
            float u1 = float(s.textureX + (x1 - s.imageX)), v1 = float(s.textureY + (y1 - s.imageY));
            float px0, py0, px1, py1;
            if (!stretched) {
                px0 = float(int64(destRect.left) + (int64(x0) - sourceRect.left));
                py0 = float(int64(destRect.top) + (int64(y0) - sourceRect.top));
                px1 = float(int64(destRect.left) + (int64(x1) - sourceRect.left));
                py1 = float(int64(destRect.top) + (int64(y1) - sourceRect.top));
            } else {
                px0 = float(destRect.left + double(int64(x0) - sourceRect.left) * scaleX);
                py0 = float(destRect.top + double(int64(y0) - sourceRect.top) * scaleY);
                px1 = float(destRect.left + double(int64(x1) - sourceRect.left) * scaleX);
                py1 = float(destRect.top + double(int64(y1) - sourceRect.top) * scaleY);
                u0 += 0.5f;
                v0 += 0.5f;
                u1 -= 0.5f;
                v1 -= 0.5f;
            }
            if (vertices.size() + 4 > 65536)
                break;
            const uint16 base = uint16(vertices.size());
            vertices.push_back({px0, py0, 0.0f, color, u0 * kU, v0 * kV});
            vertices.push_back({px0, py1, 0.0f, color, u0 * kU, v1 * kV});
            vertices.push_back({px1, py1, 0.0f, color, u1 * kU, v1 * kV});
            vertices.push_back({px1, py0, 0.0f, color, u1 * kU, v0 * kV});
            for (const uint16 i : {uint16(0), uint16(1), uint16(2), uint16(0), uint16(2), uint16(3)})
                indices.push_back(uint16(base + i));
        }
        if (indices.empty())
            continue;
        d.SetTexture(handle, 0);
        const eGDTextureParam filter = stretched ? kGDTexLinear : kGDTexNearest;
        d.TexParameter(kGDTexture2D, kGDTexParamMinFilter, filter);
        d.TexParameter(kGDTexture2D, kGDTexParamMagFilter, filter);
        d.TexParameter(kGDTexture2D, kGDTexParamWrapS, kGDTexClamp);
        d.TexParameter(kGDTexture2D, kGDTexParamWrapT, kGDTexClamp);
        d.InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, vertices.data());
        d.DrawElements(kGDPrimTriangleList, int32(indices.size()), kGDTypeUnsignedShort, indices.data());
    }
    d.Disable(kGDStateAlphaTest);
    if (shaded)
        d.TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvReplace);
    return d.GetError() == kGDErrorNone;
}

cIKWUnknown* KWCOM_CreatecKWGraphicSystem() {
    return static_cast<cIKWSystemService*>(new cKWGraphicSystem);
}
