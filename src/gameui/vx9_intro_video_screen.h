// cVX9WinIntroVideoScreen, the intro: the publisher's logo movie (it cannot be stopped), the maker's
// logo window for five seconds with its fades, the edition's movie and the main intro movie (both
// stoppable, the second enlarged), then the splash picture for two seconds and the region screen.
// Escape or a click during a stoppable movie jumps to the splash screen.
//
// The steps move on by messages the screen posts to itself. A movie that cannot be opened reports
// its end at once, and a logo script that is missing is passed over at once, so the sequence never
// waits on something that is not there. No movies ship with the game: the intro shows the splash
// picture, fading in. While the region view cannot be made the splash picture stays.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_timer.h"

class cVX9BrindlePlayerWin;

inline constexpr uint32 kIVX9WinIntroVideoScreenIID = 0x2a3832aa;

// The intro's own messages (window messages posted to the screen).
namespace nVX9IntroMessages {
inline constexpr uint32 kPublisherLogoDone = 0x8aaafd43;
inline constexpr uint32 kLogoDone = 0xeaac1a96;
inline constexpr uint32 kEditionMovieDone = 0xeaac1a97;
inline constexpr uint32 kIntroMovieDone = 0x4a384f52;
inline constexpr uint32 kSplashDone = 0xcaac6a52;
inline constexpr uint32 kUserStop = 0xeaad620a;
} // namespace nVX9IntroMessages

class cVX9WinIntroVideoScreen : public cKWWin {
public:
    cVX9WinIntroVideoScreen();
    ~cVX9WinIntroVideoScreen() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool Init() override;
    // Another size keeps the screen's windows centred in it.
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;

    void SetupOstrelLogoScreen();
    void SetupSplashScreen();
    // Stops a stoppable movie (only while no logo shows) and asks for the splash screen.
    void DoUserStop();

    cVX9BrindlePlayerWin* Player() const { return mpPlayer; }
    cIKWWin* LogoWindow() const { return mpLogo; }
    cIKWWin* SplashWindow() const { return mpSplash; }
    // The stopwatch of the logo and splash steps, for tests that set the time.
    cJNTimer& Stopwatch() { return mStopwatch; }

private:
    cIKWWin* MakeScriptWindow(uint32 script, int32 fadeIn, int32 fadeOut);
    void PostToSelf(uint32 message);

    cVX9BrindlePlayerWin* mpPlayer = nullptr;
    cIKWWin* mpLogo = nullptr;
    cIKWWin* mpSplash = nullptr;
    cJNTimer mStopwatch{cJNTimer::kMilliseconds};
    uint32 mRepaintCounter = 0;
    bool mSplashDonePosted = false;
};
