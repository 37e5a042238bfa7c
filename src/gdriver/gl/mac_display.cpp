#include "gdriver/gl/mac_display.h"

#include <algorithm>
#include <cstring>

#include "gdriver/gl/display_picker.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/screen_backend.h"
#include "os/alerts.h"
#include "os/folders.h"
#include "os/key_state.h"
#include "os/preferences_store.h"
#include "platform/system/localized_strings.h"

namespace MacDisplay {
namespace {

constexpr const char* kDisplayIndexKey = "display.index";
constexpr const char* kDisplayRectKey = "display.rect";
constexpr const char* kDisplayRememberKey = "display.remember";
constexpr const char* kDisplayFrequencyKey = "display.frequency";
constexpr const char* kUse32ZBufferKey = "32-bit-z-buffer";
constexpr uint32 kDefaultVideoMemory = 0x1000000;
// No display refreshes faster; a stored rate above it (or below 0) came from a damaged or hand-edited
// preferences file.
constexpr int32 kHighestRefreshRate = 1000;

// The sizes a window can always have when they fit on the display, whatever modes the display
// lists (a virtual or offscreen display may list only its own size, or none).
constexpr Resolution kWindowSizes[] = {{800, 600, 0}, {1024, 768, 0}, {1280, 1024, 0}, {1600, 1200, 0}};

struct State {
    int32 displayIndex = 0; // in the picker's list of usable displays
    int32 displayId = 0;    // the platform's display
    MacPreferences::Rect displayRect;
    bool rememberDisplay = false;
    bool inWindowMode = true;
    bool enableSwap = true;
    uint32 swapCount = 0;
    int32 currentDepth = 0;
    std::vector<Resolution> resolutions;
    Resolution requestedWindow; // the size the game asks for its window
    OpaqueContextRef* screenContext = nullptr;
    bool initialized = false;
    bool choicePending = false; // the player is asked once the game's window is up
    std::string lastError;
};

State gState;
// Counts every listing of the modes; never reset, so that a count once seen never comes back.
uint32 gModeListGeneration = 0;

void AddResolution(const Resolution& r) {
    for (const Resolution& listed : gState.resolutions)
        if (listed.width == r.width && listed.height == r.height && listed.bitsPerPixel == r.bitsPerPixel)
            return;
    gState.resolutions.push_back(r);
}

int32 InitDisplayInfo() {
    cIScreenBackend& screen = ScreenBackend();
    ++gModeListGeneration;
    gState.resolutions.clear();
    platform::DisplayMode desktop;
    const bool haveDesktop = screen.GetDesktopMode(gState.displayId, desktop) && desktop.width > 0;
    const int32 depth = haveDesktop && desktop.bitsPerPixel >= 16 ? desktop.bitsPerPixel : 32;
    for (const platform::DisplayMode& mode : screen.GetDisplayModes(gState.displayId)) {
        if (mode.width < kSmallestModeWidth || mode.height < kSmallestModeHeight || mode.bitsPerPixel < 16)
            continue;
        AddResolution({mode.width, mode.height, mode.bitsPerPixel});
    }
    // A standard size that a display listing its modes has no mode of is for a window only: full
    // screen at it would get the display's next larger mode, the picture filling a corner of it and
    // the mouse off by the difference. A display that lists none says nothing against any size.
    const bool listsModes = !gState.resolutions.empty();
    // A desktop smaller than the smallest size still has a window of that size: the picture is drawn
    // aside and the window shows its top left.
    const bool belowSmallest =
        haveDesktop && (desktop.width < kSmallestModeWidth || desktop.height < kSmallestModeHeight);
    for (const Resolution& size : kWindowSizes) {
        const bool smallest = size.width == kSmallestModeWidth && size.height == kSmallestModeHeight;
        const bool fits = !haveDesktop || (size.width <= desktop.width && size.height <= desktop.height);
        if (!fits && !(smallest && belowSmallest))
            continue;
        AddResolution({size.width, size.height, depth, listsModes || !fits});
    }
    const Resolution& wanted = gState.requestedWindow;
    if (wanted.width >= kSmallestModeWidth && wanted.height >= kSmallestModeHeight &&
        (!haveDesktop || (wanted.width <= desktop.width && wanted.height <= desktop.height)))
        AddResolution({wanted.width, wanted.height, depth, true});
    return gState.resolutions.empty() ? kStatusNoModes : 0;
}

} // namespace

void OpaqueContextRef::Sync() {
    if (GL().Finish)
        GL().Finish();
    if ((gState.swapCount & 1) != 0 && swapAllowed)
        SwapContext(this);
}

// A display the player chose to keep is taken without asking from then on: says how to be asked
// again (Shift held at start-up).
void TellHowToPickAgain() {
    MacTools::MessageBoxFromKey("display-picker", false);
}

// The display's current bounds become the stored rectangle, and the choice is written back.
void StoreDisplayChoice() {
    platform::DisplayBounds bounds;
    if (ScreenBackend().GetDisplayBounds(gState.displayId, bounds))
        gState.displayRect = {float(bounds.x), float(bounds.y), float(bounds.width), float(bounds.height)};
    MacPreferences::PutInteger(kDisplayIndexKey, gState.displayIndex);
    MacPreferences::PutRect(kDisplayRectKey, gState.displayRect);
    MacPreferences::PutBoolean(kDisplayRememberKey, gState.rememberDisplay);
    MacPreferences::Synchronize();
}

int32 Initialize() {
    cIScreenBackend& screen = ScreenBackend();
    gState.displayIndex = MacPreferences::GetInteger(kDisplayIndexKey, 0);
    MacPreferences::GetRect(kDisplayRectKey, gState.displayRect);
    gState.rememberDisplay = MacPreferences::GetBoolean(kDisplayRememberKey, false);
    gState.choicePending = false;
    int32 id = -1;
    const bool valid = DisplayPicker::ValidateDisplay(gState.displayIndex, &gState.displayRect, &id) == 0;
    // A remembered display that is still there is taken unless Shift is held.
    if (!(gState.rememberDisplay && valid && !platform::LiveInputState().shift)) {
        int32 index = gState.displayIndex;
        bool remember = gState.rememberDisplay;
        DisplayPicker::cIDisplayPickerDialog* late = DisplayPicker::LateDialog();
        // With the toolkit's map dialog, the game opens on the stored display (or the first) and the
        // player is asked in its window; only a machine with several displays has a choice to make.
        const bool askLater =
            DisplayPicker::BuildDisplayList().size() > 1 && late != nullptr && late->Available();
        const int32 status =
            askLater ? DisplayPicker::kStatusNoDialog : DisplayPicker::PickDisplay(&id, &index, &remember);
        if (status == DisplayPicker::kStatusCancelled)
            return status;
        if (status == 0) {
            gState.displayIndex = index;
            if (remember)
                TellHowToPickAgain();
        } else if (!valid) {
            // No choice made (no dialog, no usable display, or asked later): the stored one when it
            // is still there, else the first.
            const std::vector<DisplayPicker::DisplayInfo>& displays = DisplayPicker::BuildDisplayList();
            gState.displayIndex = 0;
            id = displays.empty() ? 0 : displays[0].id;
            if (!askLater)
                remember = false;
        }
        gState.rememberDisplay = remember;
        gState.choicePending = askLater;
    }
    gState.displayId = id >= 0 && id < screen.DisplayCount() ? id : 0;
    StoreDisplayChoice();
    if (const int32 status = InitDisplayInfo(); status != 0)
        return status;
    gState.initialized = true;
    return 0;
}

bool IsInitialized() {
    return gState.initialized;
}

bool IsDisplayChoicePending() {
    return gState.choicePending;
}

int32 RunPendingDisplayChoice() {
    if (!gState.choicePending)
        return kStatusNothingPending;
    gState.choicePending = false;
    int32 id = gState.displayId;
    int32 index = gState.displayIndex;
    bool remember = gState.rememberDisplay;
    int32 status = DisplayPicker::PickDisplayWith(DisplayPicker::LateDialog(), &id, &index, &remember);
    if (status == DisplayPicker::kStatusNoDialog) {
        // The map could not be shown in the window: the platform's box, which can be shown now.
        remember = gState.rememberDisplay;
        status = DisplayPicker::PickDisplay(&id, &index, &remember);
    }
    if (status != 0)
        return status; // cancelled or not asked: the game stays where it opened, nothing is stored
    if (id != gState.displayId && ScreenBackend().HasMainWindow() &&
        !ScreenBackend().MoveMainWindowToDisplay(id)) {
        gState.lastError = "the window could not move to display " + std::to_string(index + 1);
        return kStatusNoWindow;
    }
    const bool moved = id != gState.displayId;
    gState.displayId = id;
    gState.displayIndex = index;
    gState.rememberDisplay = remember;
    StoreDisplayChoice();
    if (remember)
        TellHowToPickAgain();
    // The modes are those of the display the game is on now. One that lists none at all (it was
    // offered for its modes) leaves the list as it was rather than none.
    if (moved) {
        const std::vector<Resolution> before = gState.resolutions;
        if (InitDisplayInfo() != 0)
            gState.resolutions = before;
    }
    return 0;
}

void Reset() {
    DisplayPicker::Reset();
    if (gState.screenContext)
        ReleaseContext(gState.screenContext);
    ScreenBackend().DestroyMainWindow();
    platform::SetAlertBoxesAllowed(true);
    gState = State{};
}

int32 SetupDisplay(bool windowMode, int32 width, int32 height) {
    if (!gState.initialized)
        return kStatusNotInitialized;
    gState.inWindowMode = windowMode;
    int32 refresh = MacPreferences::GetInteger(kDisplayFrequencyKey, 0);
    if (refresh < 0 || refresh > kHighestRefreshRate) {
        MacDebug::MessageToConsole("The refresh rate %d Hz in %s is not one a display has; the display's own "
                                   "rate is used.",
                                   refresh,
                                   platform::ConsoleName(platform::PreferencesFilePath().c_str()).c_str());
        refresh = 0;
    }
    if (!ScreenBackend().CreateMainWindow(platform::ApplicationName(), gState.displayId, width, height,
                                          !windowMode, refresh, gState.lastError)) {
        platform::SetAlertBoxesAllowed(true);
        return kStatusNoWindow;
    }
    // A box over a full-screen game would hide behind it or throw the display out of its mode.
    platform::SetAlertBoxesAllowed(windowMode);
    return 0;
}

void ReleaseDisplay() {
    if (!gState.initialized)
        return;
    gState.inWindowMode = true;
    ScreenBackend().DestroyMainWindow();
    platform::SetAlertBoxesAllowed(true);
}

bool HasMainWindow() {
    return ScreenBackend().HasMainWindow();
}

bool IsWindowMode() {
    return gState.inWindowMode;
}

int32 GetDisplayIndex() {
    return gState.displayIndex;
}

bool GetWindowRect(int32& left, int32& top, int32& right, int32& bottom) {
    platform::DisplayBounds rect;
    if (!ScreenBackend().GetMainWindowRect(rect))
        return false;
    left = rect.x;
    top = rect.y;
    right = rect.x + rect.width;
    bottom = rect.y + rect.height;
    return true;
}

bool GetClientRect(int32& width, int32& height) {
    return ScreenBackend().GetMainWindowSize(width, height);
}

const std::string& LastError() {
    return gState.lastError;
}

void GetCurrentMode(int32& width, int32& height, int32& depth) {
    cIScreenBackend& screen = ScreenBackend();
    int32 windowWidth = 0, windowHeight = 0;
    if (screen.GetMainWindowSize(windowWidth, windowHeight)) {
        width = std::max(windowWidth, kSmallestModeWidth);
        height = std::max(windowHeight, kSmallestModeHeight);
    } else {
        platform::DisplayMode desktop;
        screen.GetDesktopMode(gState.displayId, desktop);
        width = desktop.width;
        height = desktop.height;
    }
    if (gState.currentDepth == 0) {
        platform::DisplayMode desktop;
        gState.currentDepth =
            screen.GetDesktopMode(gState.displayId, desktop) && desktop.bitsPerPixel >= 16 ? desktop.bitsPerPixel : 32;
    }
    depth = gState.currentDepth;
}

void SetMode(int32 width, int32 height, int32 depth) {
    cIScreenBackend& screen = ScreenBackend();
    const bool shown = screen.IsMainWindowShown();
    int32 windowWidth = 0, windowHeight = 0;
    if (shown && screen.GetMainWindowSize(windowWidth, windowHeight) && windowWidth == width &&
        windowHeight == height)
        return; // the depth is not compared
    screen.SetMainWindowSize(width, height);
    gState.currentDepth = depth;
    // Full screen too: here the full-screen picture is the window's.
    screen.ShowMainWindow();
}

bool FollowWindowSize(int32 width, int32 height) {
    cIScreenBackend& screen = ScreenBackend();
    if (!gState.inWindowMode || !screen.HasMainWindow() || width <= 0 || height <= 0)
        return false;
    screen.SetMainWindowPictureSize(width, height);
    return true;
}

void SetRequestedWindowSize(int32 width, int32 height) {
    gState.requestedWindow = {width, height, 0};
    if (gState.initialized)
        InitDisplayInfo();
}

uint32 ModeListGeneration() {
    return gModeListGeneration;
}

bool IsWindowOnlyMode(int32 n) {
    return n >= 0 && n < GetNumModes() && gState.resolutions[size_t(n)].windowOnly;
}

int32 GetNumModes() {
    return int32(gState.resolutions.size());
}

bool GetNthMode(int32 n, int32& width, int32& height, int32& depth) {
    if (n < 0 || n >= GetNumModes())
        return false;
    const Resolution& r = gState.resolutions[size_t(n)];
    width = r.width;
    height = r.height;
    depth = r.bitsPerPixel;
    return true;
}

OpaqueContextRef* CreateScreenContext(int32 depthBits, bool& hasAuxBuffer) {
    // Without an auxiliary buffer (never offered here) the deepest depth buffer is asked for.
    const int32 depth = MacPreferences::GetBoolean(kUse32ZBufferKey, false) ? 32 : std::max(depthBits, 32);
    platform::GLContextInfo info;
    if (!ScreenBackend().CreateGLContext(depth, info, gState.lastError)) {
        hasAuxBuffer = false;
        return nullptr;
    }
    auto* context = new OpaqueContextRef;
    context->swapAllowed = 1;
    context->hasAuxBuffer = info.auxBuffers > 0;
    context->depthBits = info.depthBits;
    context->stencilBits = info.stencilBits;
    hasAuxBuffer = context->hasAuxBuffer;
    gState.screenContext = context;
    return context;
}

void ReleaseContext(OpaqueContextRef*& context) {
    if (!context)
        return;
    if (context == gState.screenContext)
        gState.screenContext = nullptr;
    ScreenBackend().DestroyGLContext();
    delete context;
    context = nullptr;
}

void SwapContext(OpaqueContextRef* context) {
    if (!context || !gState.enableSwap)
        return;
    ScreenBackend().SwapGLBuffers();
    ++gState.swapCount;
}

void SetSwapEnable(bool enable) {
    gState.enableSwap = enable;
}

uint32 SwapCount() {
    return gState.swapCount;
}

void GetVideoMemoryInfo(uint32& total, uint32& free) {
    total = kDefaultVideoMemory;
    free = kDefaultVideoMemory;
    const sGLFunctions& gl = GL();
    if (!gState.screenContext || !gl.GetString || !gl.GetIntegerv)
        return;
    const auto* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    if (!extensions)
        return;
    // Kilobytes, from the two vendor queries that report memory.
    if (std::strstr(extensions, "GL_NVX_gpu_memory_info")) {
        GLint dedicated = 0;
        GLint available = 0;
        gl.GetIntegerv(0x9047, &dedicated);
        gl.GetIntegerv(0x9049, &available);
        if (dedicated > 0) {
            total = uint32(std::min<int64>(int64(dedicated) * 1024, 0xffffffff));
            free = uint32(std::min<int64>(int64(available) * 1024, 0xffffffff));
        }
    } else if (std::strstr(extensions, "GL_ATI_meminfo")) {
        GLint texture[4] = {};
        gl.GetIntegerv(0x87fc, texture);
        if (texture[0] > 0)
            total = free = uint32(std::min<int64>(int64(texture[0]) * 1024, 0xffffffff));
    }
}

} // namespace MacDisplay
