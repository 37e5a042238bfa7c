// The application's side of the graphic system: the settings it gets before the services start
// (cursor mode, page flipping, the game's resolution, the display from the video preferences, the
// driver to prefer), the check that its canvas opened the game's window, the keeping in step of the
// stored driver choice with the driver that started, and the video options handed to the graphics
// configuration rules.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/platform/driver_reconcile.h"
#include "app/platform/platform_preference_keys.h"
#include "app/platform/start_up.h"
#include "app/settings/command_line_switches.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/vx9_message2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/preferences_store.h"
#include "props/rules/vx9_config_rule_manager_interface.h"
#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "util/text/jn_cmd_line.h"

namespace {

// Sent through message server 2 once the video preferences have been handed to the rules.
constexpr uint32 kMsgVX9VideoPreferencesApplied = 0xc9f775bb;

// The smallest window or screen the game's screens are laid out for: the display's smallest mode.
constexpr uint32 kSmallestScreenWidth = uint32(MacDisplay::kSmallestModeWidth);
constexpr uint32 kSmallestScreenHeight = uint32(MacDisplay::kSmallestModeHeight);

template <class T> cJNAutoRefCount<T> Service(uint32 serviceId, uint32 iid) {
    cJNAutoRefCount<T> found;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(serviceId, iid, found.AsPPVoidParam());
    return found;
}

// The graphic system's drivers as the driver reconcile step sees them.
class cGraphicSystemDrivers : public cIVX9DriverList {
public:
    explicit cGraphicSystemDrivers(cIKWGraphicSystem2& gs2) : mGS2(gs2) {}
    int32 GetDriverCount() override { return int32(mGS2.GetGDriverCount()); }
    int32 GetCurrentDriver() override {
        for (uint32 i = 0; i < mGS2.GetGDriverCount(); ++i)
            if (mGS2.GetGDriverByIndex(i) == mGS2.GetGDriver())
                return int32(i);
        return -1;
    }
    bool IsHardwareAccelerated(int32 index) override {
        cIKWGDriver* driver = index >= 0 ? mGS2.GetGDriverByIndex(uint32(index)) : nullptr;
        sGDMode mode;
        return driver && driver->GetVideoModeInfo(mode) && mode.hardwareAccelerated != 0;
    }
    bool MakeCurrent(int32 index) override {
        cIKWGDriver* driver = index >= 0 ? mGS2.GetGDriverByIndex(uint32(index)) : nullptr;
        if (driver == nullptr || !mGS2.SetGDriver(driver))
            return false;
        QP::spGDriver = mGS2.GetGDriver();
        return true;
    }

private:
    cIKWGraphicSystem2& mGS2;
};

} // namespace

cIVX9ConfigRuleManager* cVX9App::ConfigRules() {
    // Asked once: the object model says on the console when it has no such class.
    if (!mConfigRulesAsked) {
        mConfigRulesAsked = true;
        cIKWCOM* com = KWCOM();
        void* made = nullptr;
        if (com && com->GetClassObject(kVX9ConfigRuleManagerCLSID, kIVX9ConfigRuleManagerIID, &made))
            mpConfigRules = static_cast<cIVX9ConfigRuleManager*>(made);
    }
    return mpConfigRules;
}

void cVX9App::SetUpGraphicSystem() {
    auto gs = Service<cIKWGraphicSystem>(kKWGraphicSystemServiceID, kIKWGraphicSystemIID);
    auto gs2 = Service<cIKWGraphicSystem2>(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID);
    if (gs2) {
        gs2->DisableScreenBuffer();
        // "cursormode": on, yes, enabled or empty: the game draws the cursor; blit: it does not, and
        // the frame is not flipped; anything else: the platform shows it.
        bool emulate = false;
        cJNString value;
        cIKWFrameWork* fw = JNGetFramework();
        cIKWCmdLine* cmd = fw ? fw->CommandLine() : nullptr;
        if (cmd && cmd->IsSwitchPresent(cJNString("cursormode"), value, true)) {
            const char* text = value.ToChar();
            if (value.empty() || value == cJNString("on") || text[0] == 'y' || text[0] == 'e')
                emulate = true;
            else if (value == cJNString("blit") || text[0] == 'b') {
                if (gs2->IsPageFlippingEnabled())
                    gs2->EnablePageFlipping(false);
            }
        }
        gs2->EnableCursorEmulation(emulate);
    }
    if (gs) {
        const cKWDisplayMetrics screen = gs->GetScreenMetrics();
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{1024, 768, screen.bitsPerPixel, {}});
    }
}

void cVX9App::SetUpDisplay(VX9Preferences& prefs) {
    auto gs = Service<cIKWGraphicSystem>(kKWGraphicSystemServiceID, kIKWGraphicSystemIID);
    if (!gs)
        return;
    VX9VideoPreferences& video = prefs.video;
    mAskedMode = tAskedMode{video.width, video.height, video.fullScreen != 0, true};
    const cKWDisplayMetrics screen = gs->GetScreenMetrics();
    if (screen.bitsPerPixel != 16 && screen.bitsPerPixel != 32 && screen.bitsPerPixel != 24)
        video.fullScreen = 1;
    // A depth no screen has (a damaged file or a switch may give any) is the display's, as 0 asks.
    if (video.depth != 0 && video.depth != 16 && video.depth != 24 && video.depth != 32) {
        MacDebug::MessageToConsole("A colour depth of %u bits is not one a screen can have; the display's is used.",
                                   video.depth);
        video.depth = 0;
    }
    // A size smaller than the game's screens are laid out for (a custom size may be any) becomes
    // the smallest they fit; no display mode is smaller either.
    if (video.width < kSmallestScreenWidth || video.height < kSmallestScreenHeight) {
        const uint32 width = std::max(video.width, kSmallestScreenWidth);
        const uint32 height = std::max(video.height, kSmallestScreenHeight);
        MacDebug::MessageToConsole("A %s of %u x %u is too small for the game's screens; it becomes %u x %u.",
                                   video.fullScreen == 0 ? "window" : "screen", video.width, video.height, width,
                                   height);
        video.width = width;
        video.height = height;
    }
    if (video.fullScreen == 0 && (screen.width < video.width || screen.height < video.height)) {
        if (screen.width != 0)
            // Only asked for: the display may have no full-screen mode of the size either, and
            // the graphic system then says what the game runs in.
            MacDebug::MessageToConsole("A window of %u x %u does not fit on the display (%u x %u); the game "
                                       "asks the display for full screen.",
                                       video.width, video.height, screen.width, screen.height);
        video.fullScreen = 1;
    }
    const uint32 depth = video.fullScreen != 0 && video.depth != 0 ? video.depth : screen.bitsPerPixel;
    gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{video.width, video.height, depth, {}});
    gs->PreInitSetWindowedMode(video.fullScreen == 0);
    // A window may have any size that fits on the display, not only the sizes of its modes; so may
    // the window a full-screen game falls back to when the display has no full-screen mode for it,
    // which on a display too small for the size asked is as large as the display (down to the
    // smallest size, which the display lists for a window when it is smaller still).
    uint32 windowWidth = video.width, windowHeight = video.height;
    if (screen.width != 0) {
        windowWidth = std::max(std::min(windowWidth, screen.width), kSmallestScreenWidth);
        windowHeight = std::max(std::min(windowHeight, screen.height), kSmallestScreenHeight);
    }
    MacDisplay::SetRequestedWindowSize(int32(std::min<uint32>(windowWidth, INT32_MAX)),
                                       int32(std::min<uint32>(windowHeight, INT32_MAX)));

    auto gs2 = Service<cIKWGraphicSystem2>(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID);
    if (!gs2)
        return;
    if (mDriverOverride != 0)
        gs2->SetDefaultDriverClassID(mDriverOverride);
    else if (video.softwareHardware == kVX9DriverSoftware)
        gs2->SetDefaultDriverClassID(kVX9SoftwareDriverCLSID);
    else if (video.softwareHardware == kVX9DriverHardware)
        gs2->SetDefaultDriverClassID(kVX9HardwareDriverCLSID);
}

bool cVX9App::InitGraphics() {
    auto gs = Service<cIKWGraphicSystem>(kKWGraphicSystemServiceID, kIKWGraphicSystemIID);
    cIKWCanvas* canvas = gs ? gs->GetCanvas() : nullptr;
    VX9Preferences& prefs = *mpPreferences;
    if (canvas == nullptr || !canvas->IsInitialized()) {
        auto gs2 = Service<cIKWGraphicSystem2>(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID);
        std::string missing;
        bool noDisplayMode = false;
        const uint32 screenBits = gs ? gs->GetScreenMetrics().bitsPerPixel : 0;
        if (!gs || !gs2 || gs2->GetGDriver() == nullptr)
            missing = "the 3D driver";
        else if (screenBits != 0 && screenBits < 16)
            // The game draws in 16 bits a pixel or more: no mode of such a screen, nor a window on
            // it, can show its picture, and no size tried would change that.
            missing = "a screen of 16-bit colour or more; this one shows " + std::to_string(screenBits) +
                      "-bit colour";
        else if (!MacDisplay::LastError().empty())
            missing = "a window with an OpenGL 2.1 compatibility context: " + MacDisplay::LastError();
        else {
            const cKWDisplayMetrics game = gs->GetGameMetrics();
            missing = "a display mode of " + std::to_string(game.width) + " x " + std::to_string(game.height);
            noDisplayMode = true;
        }
        // The next start tries again with the recommended settings. A size the display could not
        // open (a damaged preferences file may hold any) is not tried again: the standard size is.
        prefs.video.softwareHardware = kVX9DriverSoftware;
        prefs.video.autoConfigPending = 1;
        if (noDisplayMode) {
            const VX9VideoPreferences standard;
            prefs.video.width = standard.width;
            prefs.video.height = standard.height;
            prefs.video.depth = standard.depth;
            // A custom size in the platform's preferences comes back as the size switch at every
            // start, over the size saved here: it is the standard size from now on too, or the game
            // would never start again, nor show the set-up dialog that could change it.
            if (MacPreferences::GetBoolean(kCustomResolutionKey, false)) {
                MacPreferences::PutInteger(kCustomWidthKey, int32(standard.width));
                MacPreferences::PutInteger(kCustomHeightKey, int32(standard.height));
                MacPreferences::Synchronize();
            }
        }
        // The next start's driver is promised only when the preferences that hold it were saved.
        const bool saved = SavePreferences();
        ReportStartUpFailure("no-window", missing, saved ? "software-driver-next" : nullptr);
        return false;
    }

    auto gs2 = Service<cIKWGraphicSystem2>(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID);
    if (gs2) {
        cGraphicSystemDrivers drivers(*gs2);
        VX9DriverSetting setting{prefs.video.softwareHardware, false};
        UpdateSelectedDriver(&drivers, setting);
        prefs.video.softwareHardware = setting.driver;
        if (setting.applyRecommendedSettings)
            prefs.video.autoConfigPending = 1;
        QP::spGDriver = gs2->GetGDriver();
    }

    cIVX9ConfigRuleManager* rules = ConfigRules();
    if (rules) {
        rules->Init(GetRenderProperties());
        rules->SetOptionsFromConfiguration();
        // The rules may ask for the software driver.
        cIVX9RenderProperties* properties = GetRenderProperties();
        if (gs2 && properties && properties->BoolValue(kRPForceSoftwareDriver)) {
            cGraphicSystemDrivers drivers(*gs2);
            if (ForceSoftwareDriver(&drivers))
                QP::spGDriver = gs2->GetGDriver();
        }
    }
    if (prefs.video.autoConfigPending != 0) {
        // The recommendations are for the rendering options and the size; the display mode stays
        // the one the game opened with, which the player chose (the window switch, the set-up
        // dialog) or the screen forced. The size, likewise, is the one the game opened at.
        const uint8 fullScreen = prefs.video.fullScreen;
        GetAutoVideoPreferences(&prefs.video);
        prefs.video.fullScreen = fullScreen;
        const cKWDisplayMetrics game = gs->GetGameMetrics();
        prefs.video.width = game.width;
        prefs.video.height = game.height;
        prefs.video.depth = gs->GetScreenMetrics().bitsPerPixel;
        prefs.view.dayNightMode = rules && rules->GetOptionGroupAutoSetting(13) == 1 ? 0 : 1;
        prefs.video.autoConfigPending = 0;
        SavePreferences();
    }
    ApplyVideoPreferences(prefs.video);
    NoteStoredModeRefusal();
    // The windows lose their translucency when the render properties prefer opaque drawing, with
    // the opaque-UI alpha as the threshold; without render properties they stay translucent.
    if (gs2) {
        cIVX9RenderProperties* properties = GetRenderProperties();
        const bool opaque = properties != nullptr && properties->BoolValue(kRPPreferOpaque);
        gs2->SetForceNoTranslucency(opaque, opaque ? properties->FloatValue(kRPOpaqueUIAlphaValue) : 0.0f);
    }
    return true;
}

void cVX9App::NoteStoredModeRefusal() {
    mStoredModeRefusal.clear();
    // A first start asks for the default mode, which nobody chose: the display's answer to it is no
    // refusal (the graphic system has said what the game runs in). A custom size in the platform's
    // preferences is the player's, first start or not.
    const bool stored = !mFirstRun || MacPreferences::GetBoolean(kCustomResolutionKey, false);
    sGDMode mode;
    if (!stored || !mAskedMode.known || QP::spGDriver == nullptr || !QP::spGDriver->GetVideoModeInfo(mode) ||
        mode.index < 0)
        return;
    const bool fullScreen = mode.fullScreen != 0;
    if (mode.width == mAskedMode.width && mode.height == mAskedMode.height && fullScreen == mAskedMode.fullScreen)
        return;
    const auto how = [](bool full) { return full ? "full screen" : "in a window"; };
    char text[160];
    std::snprintf(text, sizeof text, "This display cannot show %u x %u %s.", mAskedMode.width,
                  mAskedMode.height, how(mAskedMode.fullScreen));
    mStoredModeRefusal = text;
    MacDebug::MessageToConsole("The display cannot show the mode the preferences ask for, %u x %u %s; the game "
                               "runs %s at %u x %u, and the configuration dialog opens to choose another.",
                               mAskedMode.width, mAskedMode.height, how(mAskedMode.fullScreen), how(fullScreen),
                               mode.width, mode.height);
}

bool cVX9App::ApplyVideoPreferences(const VX9VideoPreferences& video) {
    cIVX9ConfigRuleManager* rules = ConfigRules();
    if (rules) {
        const struct {
            uint32 group;
            uint8 setting;
        } settings[] = {{0, video.visualEffects},
                        {1, video.carsVells},
                        {2, video.shadows},
                        {3, video.textureQuality},
                        {6, video.softwareHardware},
                        {4, video.atmosphericEffects},
                        {5, video.waterEffects},
                        {8, video.translucentUI},
                        {7, video.cursor},
                        {9, video.graphicDetail},
                        {10, video.variableSpeedAutomata},
                        {15, video.buildingLoadSpeed}};
        for (const auto& s : settings)
            rules->ApplyOptionGroupSetting(s.group, s.setting);
    }
    VX9SendMessage2(kMsgVX9VideoPreferencesApplied, 0, 0, 0, 0, nullptr);
    return rules != nullptr;
}

bool cVX9App::GetAutoVideoPreferences(VX9VideoPreferences* video) {
    cIVX9ConfigRuleManager* rules = ConfigRules();
    if (video == nullptr || !rules)
        return false;
    // The preferences keep each setting in one byte: a recommendation past 255 (which the rules
    // files allow) would be kept as another setting, so it leaves the field as it was.
    const auto take = [&](uint8& field, uint32 group) {
        const uint32 setting = rules->GetOptionGroupAutoSetting(group);
        if (setting <= 0xFF)
            field = uint8(setting);
    };
    take(video->visualEffects, 0);
    take(video->carsVells, 1);
    take(video->shadows, 2);
    take(video->textureQuality, 3);
    take(video->atmosphericEffects, 4);
    take(video->waterEffects, 5);
    take(video->softwareHardware, 6);
    take(video->cursor, 7);
    take(video->translucentUI, 8);
    take(video->graphicDetail, 9);
    take(video->variableSpeedAutomata, 10);
    take(video->buildingLoadSpeed, 15);
    video->fullScreen = 1;
    static constexpr uint32 kSizes[4][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    if (const uint32 size = rules->GetOptionGroupAutoSetting(11); size < 4) {
        video->width = kSizes[size][0];
        video->height = kSizes[size][1];
    }
    if (const uint32 depth = rules->GetOptionGroupAutoSetting(12); depth < 2)
        video->depth = depth == 0 ? 16 : 32;
    return true;
}
