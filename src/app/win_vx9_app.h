// cWinVX9App, the game window: the one window the application puts under the window manager's main
// window. It covers the main window (again whenever the canvas takes another size, its screen and
// windows laid out for it) and holds exactly one child, the current screen, which it swaps
// as the game moves between the intro, the splash picture, the region view and the city view. It
// also owns three duties of the whole game: the game's key accelerators (a key that nobody handled
// climbs to this window and may run a command), the cheat-code entry dialog with the real-time clock
// cheat, and the frame counter with the optional frame-rate line ("show-fps").
//
// Screens that later subsystems make (region, city) come through the screen maker seam; while it
// answers "not available" the current screen stays. Main thread only.
#pragma once

#include "framework/messages/kw_message2.h"
#include "gameui/vx9_game_window.h"
#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_timer.h"
#include "util/text/jn_string.h"

class cVX9App;
class cIKWWinKeyAccelerator;
class cIVX9View3DWin;

inline constexpr uint32 kWinVX9AppID = 0x6104489a;
// Message server 2 type of the command that opens the cheat-code entry dialog.
inline constexpr uint32 kVX9CheatEntryCommand = 0x2a9496c9;
// The game's quit command ("QuitGame"): the city view carries it out while it exists; before there is
// a city view the game window does.
inline constexpr uint32 kVX9QuitGameCommand = 0x6a935e3c;
// The game's keys for saving the open city and for going back to the region screen with it saved.
inline constexpr uint32 kVX9SaveCityCommand = 0x6a935e40;
inline constexpr uint32 kVX9RegionViewCommand = 0x6a935e41;
// The real-time clock cheat: its id and the text the player types; it opens the time display.
inline constexpr uint32 kVX9CheatRealHour = 0xea5edb88;
inline constexpr const char* kVX9CheatCodeShowRealTimeString = "RealHour";
// Posted to the game window at Init with the "configure" switch: runs the configuration dialog.
inline constexpr uint32 kVX9ConfigureMessage = 0x4a7d20b0;
// Posted to the game window at Init with the "NewCity" switch: founds a city of the standard size
// at once (the way to a city view while no region screen exists).
inline constexpr uint32 kVX9NewCityMessage = 0x4a7d20b1;
// Posted to the game window at Init with the "progress" switch (data 1: 1 for the obliteration
// variant): runs the progress screen's rehearsal.
inline constexpr uint32 kVX9ProgressPreviewMessage = 0x4a7d20b3;
// The cheat-code manager's legacy message: first data word the cheat id.
inline constexpr uint32 kVX9CheatMessage = 0x230e27ac;
// The game's key accelerator table.
inline constexpr uint32 kVX9AcceleratorType = 0xa2e3d533;
inline constexpr uint32 kVX9AcceleratorGroup = 0x6a231eaa;
inline constexpr uint32 kVX9AcceleratorInstance = 0x6a9362f1;

// Set once the region screen has been shown: the radio starts the outside music player's playlist
// only from then on.
extern bool gbVX9ReadyToHearMusic;

class cWinVX9App : public cKWWin, public cIKWMessageTarget2, public cIVX9GameWindow {
public:
    // `app` may be null (no focus changes are passed on then); it is not referenced.
    explicit cWinVX9App(cVX9App* app);
    ~cWinVX9App() override;

    // kIKWMessageTarget2IID and kIVX9GameWindowIID, then the window's own.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    // Message server 2: the cheat-entry command, the quit command while there is no city view, and the
    // canvas taking another size.
    bool DoMessage(cIKWMessage2* message) override;
    bool KWPaint() override;
    // The frame-rate line stays in front of whichever screen comes forward.
    using cKWWin::ChildToFront;
    bool ChildToFront(cIKWWin* child) override;
    bool KWOnKeyDown(uint32, uint32) override { return false; }
    bool KWOnKeyUp(uint32, uint32) override { return false; }
    bool KWOnCommand(uint32, uintptr_t) override { return true; }

    // Opens the cheat-code entry dialog for the cheat-entry command; false for every command.
    bool ProcessCommand(uint32 command);

    float GetFrameRate() const { return mFrameRate; }
    uint32 GetFrameCount() const { return mFrameCount; }
    const cJNString& GetFrameRateText() const { return mFrameRateText; }
    cIVX9View3DWin* View3D() const { return mpView3D; }
    cIKWWin* CurrentScreen() const { return mpCurrentScreen; }

    bool CreateIntroVideoScreen();
    bool CreateSplashScreen() override;
    bool CreateRegionScreen() override;
    bool CreateCityScreen();
    bool DestroyCurrentScreen() override;
    bool ShowRegionScreen() override;

    // The frame timer, for tests that need to set the time between two paints.
    cJNTimer& FrameTimer() { return mFrameTimer; }

private:
    // Adds `screen` (whose reference the window takes over) as the current screen, shows it and
    // gives it the keyboard focus.
    bool InstallScreen(cIKWWin* screen);
    // What the game shows first, at start or once the configuration dialog is confirmed: a new
    // city with the "NewCity" switch, else the first screen.
    void StartPlaying();
    // The intro, or the splash when the "intro" switch says off.
    void CreateFirstScreen();
    void ShowFrameRateLine(bool show);
    // Opens the time display mini window; where this build has none, says so on the console once.
    void ShowTimeDisplay();
    // The canvas took another size (the window kept one given from outside): this window, the main
    // window and the screen cover it again, and the other windows are kept inside it.
    void FollowCanvasSize();

    cVX9App* mpApp;
    cIKWWin* mpCurrentScreen = nullptr;
    cIVX9View3DWin* mpView3D = nullptr;
    // The game's accelerator table, one reference. It is only looked up when a key nobody took
    // climbs to this window, and is not the window's own keyboard accelerator (which stays null):
    // that one the base window would run on every key sent to this window.
    cIKWWinKeyAccelerator* mpGameAccelerator = nullptr;
    // The frame-rate line: a child window drawing the text while "show-fps" is on.
    cIKWWin* mpFrameRateLine = nullptr;
    cJNTimer mFrameTimer{cJNTimer::kMicroseconds};
    float mFrameRate = 1.0f;
    cJNString mFrameRateText;
    uint32 mFrameCount = 0;
    // The frame loop's frame count at the last paint (at Init before any).
    uint64 mFramesAtPaint = 0;
    bool mSubscribed = false;
    bool mToldNoRegion = false;
    bool mToldNoTimeDisplay = false;
    // Listening for the ends of modal runs on the legacy message server.
    bool mHearsModalEnds = false;
    // A screen came up while a modal dialog ran: it takes the keyboard once the last one ends.
    bool mFocusScreenAfterModal = false;
};
