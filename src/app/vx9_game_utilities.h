// Game-wide helpers: pop-up permission, input flush and game-pause guards, money text, string
// cutting and file-name cleaning, resource-as-file, messages on message server 2, and the alert
// shown when the game data cannot be found. They keep no state of their own beyond the guards.
// Helpers that open windows reach the window toolkit, which is not part of this program yet; until
// it is, they answer "nothing shown" (null, -1 or false).
#pragma once

#include <list>

#include "util/base/types.h"
#include "util/system/jn_timer.h"

class cIKWFile;
class cIKWString;
class cIKWUnknown;
class cIKWWin;
class cJNString;
class cKWPersistResourceKey;

void VX9SetupFPU();
void VX9DisableOSMessageBoxAlerts();
// Shows `message` in the platform alert with `caption` as its title; the alert's result.
int32 VX9OSMessageBoxAlert(const cIKWString& message, const cIKWString& caption);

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

// Pauses (or resumes) the named parts of the game, each through its service when that exists:
// graphics, animation, simulation and the city's clock.
void VX9GamePause(bool pause, bool graphics, bool animation, bool simulation, bool clock);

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

// Waits `count` painted frames (or milliseconds with `useTime`) in a modal run; returns at once
// without a window manager.
void VX9GameDelay(uint32 count, bool useTime);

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

// The pop-up list menu: the index of the chosen string, or -1 (always -1 without a window manager).
int32 VX9DoPopupStringListMenu(cIKWWin* parent, int32 x, int32 y, const std::list<cJNString>& strings,
                               cJNString* chosen, uint32 windowId);
// A snapshot of the view; null without a 3D driver.
cIKWUnknown* VX9TakeSnapshot(int32 x, int32 y, uint32 width, uint32 height);
bool VX9TakeSnapshot(const cIKWString& path, int32 x, int32 y, uint32 width, uint32 height);

// Opens the resource's record as a file (one reference for the caller in `out`); the file keeps
// the record open until it is released. False, and a null `out`, when the record is missing.
bool VX9GetResourceAsFile(const cKWPersistResourceKey& key, cIKWFile** out, bool forWriting);
// A resource id from text (VX9GetResourceIDFromString) lives with the resource scripts:
// script/resources/vx_lua_resource_scripts.h.
bool VX9GetInstalledLanguageAndCountryIDs(uint32& language, uint32& country);
int32 VX9SetCPUUsageCount(int32 count);

// Posts (delivered at the server's next tick) or sends (delivered before the call returns) a
// standard message on message server 2; false without the server.
bool VX9PostMessage2(uint32 type, uint32 data1, uint32 data2, uint32 data3, uint32 data4,
                     cIKWUnknown* object);
bool VX9SendMessage2(uint32 type, uint32 data1, uint32 data2, uint32 data3, uint32 data4,
                     cIKWUnknown* object);
inline constexpr uint32 kMsgVX9Progress = 0x4a44667f;
bool VX9SendProgressMessage(uint32 value, const cIKWString& text);

// The missing-game-data message in the language (English for any id without its own text), as
// UTF-8.
const char* VX9ResourceErrorText(uint32 languageId);
// Shows that message in an alert titled "Veldrane 4".
void VX9DisplayResourceError(uint32 languageId);
