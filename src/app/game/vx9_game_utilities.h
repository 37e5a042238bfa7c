// Game-wide helpers: pop-up permission, input flush and game-pause guards, money text, string
// cutting and file-name cleaning, resource-as-file, messages on message server 2, and the alert
// shown when the game data cannot be found. They keep no state of their own beyond the guards.
// The game delay (app/game/game_delay_window.h) and the pop-up list menu (app/game/popup_string_list_menu.h)
// run windows of their own modally.
#pragma once

#include <list>

// Helpers that other layers already provide, gathered here: the alerts (app/game/resource_error_alert.h),
// messages on message server 2 (framework), the game pause, delay, snapshot and windows from scripts
// (the platform's game-shell calls) and resource ids from text (script resources).
#include "app/game/resource_error_alert.h"
#include "framework/messages/vx9_message2.h"
#include "ground/types.h"
#include "os/game_shell_calls.h"
#include "script/resources/vx_lua_resource_scripts.h"
#include "util/system/time/jn_timer.h"

class cIKWBuffer;
class cIKWFile;
class cIKWString;
class cIKWUnknown;
class cIKWVariant;
class cIKWWin;
class cJNString;
class cKWPersistResourceKey;

void VX9SetupFPU();
void VX9DisableOSMessageBoxAlerts();

bool VX9GetPopupModalDialogsEnabled();
void VX9SetPopupModalDialogsEnabled(bool enabled);
// Whether a modal pop-up may be shown now: no mouse button held, no modal loop running and a city
// whose interface is not locked. False while the window manager or the city is absent.
bool VX9GetPopupModalDialogsSafe();

void VX9FlushInputMessageQueue();

// Discards queued input when the guarded operation took at least `interval` milliseconds.
class cVX9AutoFlushInputMessageQueue {
public:
    explicit cVX9AutoFlushInputMessageQueue(uint32 intervalMs);
    ~cVX9AutoFlushInputMessageQueue();
    cVX9AutoFlushInputMessageQueue(const cVX9AutoFlushInputMessageQueue&) = delete;
    cVX9AutoFlushInputMessageQueue& operator=(const cVX9AutoFlushInputMessageQueue&) = delete;
    // True when the queue was flushed.
    bool Flush();

private:
    uint32 mInterval;
    cJNTimer mTimer{cJNTimer::kMilliseconds};
};

// The game pause of the application: for each part whose flag is set, in the order graphics,
// animation, simulation, clock, the part's service is fetched from the framework and paused or
// resumed when it exists: the graphic system's drawing, the animation tick manager (while a city
// view runs), the scheduler's hidden pause, and the open city's 24-hour clock's hidden pause.
// Pauses are not counted here.
void VX9AppGamePause(bool pause, bool graphics, bool animation, bool simulation, bool clock);
// Makes VX9AppGamePause the game's VX9GamePause and VX9RunGameDelay its VX9GameDelay (the application
// does it when it is made).
void VX9InstallAppGameShellCalls();

// Pauses the parts in its constructor and resumes exactly those in its destructor.
class cVX9AutoGamePause {
public:
    cVX9AutoGamePause(bool graphics, bool animation, bool simulation, bool clock);
    ~cVX9AutoGamePause();
    cVX9AutoGamePause(const cVX9AutoGamePause&) = delete;
    cVX9AutoGamePause& operator=(const cVX9AutoGamePause&) = delete;

private:
    bool mGraphics;
    bool mAnimation;
    bool mSimulation;
    bool mClock;
};

void VX9EnableAppSwitching(bool enable);
class cVX9AutoDisableAppSwitching {
public:
    cVX9AutoDisableAppSwitching() = default;
};

// The amount as money text in the current language, currency symbol "§". False without a language
// manager.
bool VX9MakeMoneyString(int64 amount, cIKWString& out);
bool VX9MakeFormattedMoneyString(double amount, cIKWString& out, const cIKWString& format);

// Cuts the text to at most `maxBytes` bytes without splitting a character; true when it was cut.
bool VX9LimitStringLength(cIKWString& text, uint32 maxBytes);
void VX9LimitStringLength(const cIKWString& source, cIKWString& destination, uint32 maxBytes);
// A name a file can have: invalid characters dropped, blank runs made single, ends trimmed.
void VX9SanitizeFileName(const cIKWString& in, cIKWString& out);
bool VX9GetSystemFontsDirectory(cIKWString& out);
inline int32 VX9ZoomAndRotationToIndex(int32 zoom, int32 rotation) {
    return zoom * 4 + rotation;
}

// The pop-up list menu at (x, y) of `parent` (null: the main window), run modally: the index of
// the chosen string, whose text `chosen` receives, or -1 with `chosen` emptied (a dismissed menu,
// or no window manager, main window or menu font).
int32 VX9DoPopupStringListMenu(cIKWWin* parent, int32 x, int32 y, const std::list<cJNString>& strings,
                               cJNString* chosen, uint32 windowId);
// The window `id` of the UI script `key` built under `parent`, asked for its interface `iid`: one
// reference for the caller in `out`. False, and a null `out`, without the UI script service or the
// window. The window of a UI script of the game's group (type 0, group 0x96A006B0) by its instance.
bool VX9CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id, uint32 iid,
                               void** out);
bool VX9CreateWindowFromScript(uint32 scriptInstance, cIKWWin* parent, uint32 id, uint32 iid, void** out);
// The value of property `propertyId` of the exemplar (group, instance); null when the exemplar or the
// property is missing. No reference is added: the value lives as long as the exemplar stays cached.
cIKWVariant* VX9GetExemplarProperty(uint32 group, uint32 instance, uint32 propertyId);
// A snapshot of the picture on the screen (the city view with the windows over it): a new buffer
// with one reference for the caller; null without a 3D driver.
cIKWBuffer* VX9TakeSnapshot(int32 x, int32 y, uint32 width, uint32 height);

// Opens the resource's record as a file (one reference for the caller in `out`); the file keeps
// the record open until it is released. False, and a null `out`, when the record is missing.
bool VX9GetResourceAsFile(const cKWPersistResourceKey& key, cIKWFile** out, bool forWriting);
bool VX9GetInstalledLanguageAndCountryIDs(uint32& language, uint32& country);
int32 VX9SetCPUUsageCount(int32 count);

inline constexpr uint32 kMsgVX9Progress = 0x4a44667f;
bool VX9SendProgressMessage(uint32 value, const cIKWString& text);
