// cVX9WinSplashScreen, the splash screen: the game's splash picture (a window of its UI script,
// centred) over black, shown for three seconds from its first paint, then the region screen. A click
// moves on at once. Keys are handed to the game window, whose accelerators may run a command with
// them (the quit key among them).
//
// While the region view cannot be made the splash stays where it is: the game window keeps the
// current screen, and the window close and the quit key still end the game.
#pragma once

#include "framework/messages/kw_message2.h"
#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_callback_timer.h"

inline constexpr uint32 kIVX9WinSplashScreenIID = 0xaa38326e;
// Posted to the screen when its time is up (and at once on a click).
inline constexpr uint32 kVX9SplashTimeUpMessage = 0x09dc338f;
inline constexpr uint32 kVX9SplashMilliseconds = 3000;

class cVX9WinSplashScreen : public cKWWin, public cIKWMessageTarget2 {
public:
    cVX9WinSplashScreen();
    ~cVX9WinSplashScreen() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool Init() override;
    // Another size keeps the screen's windows centred in it.
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    // kVX9SplashTimeUpMessage: on to the region screen. Every other type: false.
    bool DoMessage(cIKWMessage2* message) override;
    using cKWWin::DoMessage;

    // The picture's window (no reference added); null when its script could not be run.
    cIKWWin* ScriptWindow() const { return mpScriptWindow; }
    bool IsStarted() const { return mStarted; }
    bool IsTimerRunning() const { return mTimer.IsRunning(); }
    // What the timer calls: posts the time-up message to the screen through message server 2.
    static void TransitionTimerCallback(void* screen);

private:
    void SetupScriptWindow();

    cIKWWin* mpScriptWindow = nullptr;
    cJNCallbackTimer mTimer;
    bool mStarted = false;
    uint32 mRepaintCounter = 0;
};
