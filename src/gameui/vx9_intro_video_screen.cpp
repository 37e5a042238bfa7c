#include "gameui/vx9_intro_video_screen.h"

#include "gameui/gameui_ids.h"
#include "gameui/vx9_game_window.h"
#include "gameui/vx9_movie_player_win.h"
#include "gameui/vx9_screen_support.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/base/manager/kw_win_mgr_interface.h"

namespace {

using namespace nVX9IntroMessages;

constexpr uint32 kEscapeKey = 27;
constexpr int32 kPlayerWidth = 768;
constexpr int32 kPlayerHeight = 384;
// The logo hides after five seconds and goes after six; the splash shows for two.
constexpr uint32 kLogoHideMs = 5000;
constexpr uint32 kLogoGoneMs = 6000;
constexpr uint32 kSplashMs = 2000;

cKWPersistResourceKey MovieKey(uint32 instance) {
    return cKWPersistResourceKey(kVX9MovieResourceType, 1, instance);
}

} // namespace

cVX9WinIntroVideoScreen::cVX9WinIntroVideoScreen() = default;

cVX9WinIntroVideoScreen::~cVX9WinIntroVideoScreen() {
    Shutdown();
}

bool cVX9WinIntroVideoScreen::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9WinIntroVideoScreenIID)
        return cKWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWin*>(this);
    AddRef();
    return true;
}

void cVX9WinIntroVideoScreen::PostToSelf(uint32 message) {
    if (cIKWWinMgr* manager = GetWindowManager())
        manager->PostMessageToTarget(this, message, 0, 0, 0);
}

bool cVX9WinIntroVideoScreen::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    return nVX9GameUI::SetAreaKeepingChildrenCentred(*this, left, top, right, bottom);
}

bool cVX9WinIntroVideoScreen::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    if (cIKWWin* parent = GetParentWin())
        SetArea(0, 0, parent->GetW(), parent->GetH());
    mpPlayer = new cVX9BrindlePlayerWin();
    mpPlayer->AddRef();
    mpPlayer->SetArea(0, 0, kPlayerWidth, kPlayerHeight);
    mpPlayer->KWWinMoveTo((GetW() - kPlayerWidth) / 2, (GetH() - kPlayerHeight) / 2);
    ChildAdd(mpPlayer);
    mpPlayer->ShowWindow();
    mpPlayer->QueueMovie(MovieKey(2), kVX9MovieUnstoppable);
    mpPlayer->SetDoneNotification(this, kPublisherLogoDone);
    return true;
}

bool cVX9WinIntroVideoScreen::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    for (cIKWWin** slot : {&mpLogo, &mpSplash}) {
        if (*slot != nullptr) {
            ChildDelete(*slot);
            (*slot)->Release();
            *slot = nullptr;
        }
    }
    if (mpPlayer != nullptr) {
        ChildDelete(mpPlayer);
        mpPlayer->Release();
        mpPlayer = nullptr;
    }
    return cKWWin::Shutdown();
}

cIKWWin* cVX9WinIntroVideoScreen::MakeScriptWindow(uint32 script, int32 fadeIn, int32 fadeOut) {
    cIKWWin* window = nVX9GameUI::CreateCentredScriptWindow(this, script, nVX9GameUI::kScreenScriptWindowID);
    if (window == nullptr)
        return nullptr;
    window->HideWindow();
    // A window fades through its own buffer, blended by the fade's alpha: without them it would
    // come and go at once.
    window->SetFlag(kWinFlagPBuff, true);
    window->SetFlag(kWinFlagAlphaBlend, true);
    window->SetFlag(kWinFlagFade, true);
    window->SetFadeEffectPeriod(fadeIn, fadeOut);
    return window;
}

void cVX9WinIntroVideoScreen::SetupOstrelLogoScreen() {
    if (mpLogo == nullptr)
        mpLogo = MakeScriptWindow(nVX9GameUI::kLogoScript, 1000, 1000);
}

void cVX9WinIntroVideoScreen::SetupSplashScreen() {
    if (mpSplash == nullptr)
        mpSplash = MakeScriptWindow(nVX9GameUI::kSplashScript, 2000, 0);
}

bool cVX9WinIntroVideoScreen::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case kPublisherLogoDone:
        SetupOstrelLogoScreen();
        SetupSplashScreen();
        if (mpLogo != nullptr) {
            mpLogo->ShowWindow();
            mStopwatch.Restart();
        } else {
            // No logo to show: on to the next movie at once.
            PostToSelf(kLogoDone);
        }
        InvalidateSelfAndParents();
        return true;
    case kLogoDone:
        mpPlayer->QueueMovie(MovieKey(3), 0);
        mpPlayer->SetDoneNotification(this, kEditionMovieDone);
        return true;
    case kEditionMovieDone:
        mpPlayer->QueueMovie(MovieKey(1), kVX9MovieScaleUp);
        mpPlayer->SetDoneNotification(this, kIntroMovieDone);
        return true;
    case kIntroMovieDone:
        if (mpSplash == nullptr) {
            // Without the splash picture the splash screen takes over at once.
            PostToSelf(kUserStop);
            return true;
        }
        ChildToFront(mpSplash);
        mpSplash->ShowWindow();
        mStopwatch.Restart();
        mSplashDonePosted = false;
        InvalidateSelfAndParents();
        break;
    case kSplashDone: {
        cJNAutoRefCount<cIVX9GameWindow> game;
        if (cIKWWin* parent = GetParentWin())
            parent->QueryInterface(kIVX9GameWindowIID, game.AsPPVoidParam());
        if (game)
            game->ShowRegionScreen();
        return true;
    }
    case kUserStop: {
        cJNAutoRefCount<cIVX9GameWindow> game;
        if (cIKWWin* parent = GetParentWin())
            parent->QueryInterface(kIVX9GameWindowIID, game.AsPPVoidParam());
        if (game) {
            cJNAutoRefCount<cIKWWin> self(this);
            game->DestroyCurrentScreen();
            game->CreateSplashScreen();
        }
        return true;
    }
    default:
        break;
    }
    return cKWWin::DoMessage(message);
}

bool cVX9WinIntroVideoScreen::KWPaint() {
    if (mRepaintCounter == 0)
        mRepaintCounter = 2;
    nVX9GameUI::ClearScreen(0.0f, 0.0f, 0.0f);
    const uint32 t = mStopwatch.GetElapsedTime();
    if (mpLogo != nullptr) {
        if (mpLogo->IsVisible() && t > kLogoHideMs)
            mpLogo->HideWindow();
        if (t > kLogoGoneMs) {
            ChildDelete(mpLogo);
            mpLogo->Release();
            mpLogo = nullptr;
            PostToSelf(kLogoDone);
        }
        mRepaintCounter = 2;
    }
    if (mpSplash != nullptr && mpSplash->IsVisible() && !mSplashDonePosted) {
        // The splash asks for the region screen once; while it cannot be made the splash stays.
        if (t > kSplashMs) {
            mSplashDonePosted = true;
            PostToSelf(kSplashDone);
        }
        mRepaintCounter = 2;
    }
    if (--mRepaintCounter != 0)
        InvalidateSelf();
    return true;
}

void cVX9WinIntroVideoScreen::DoUserStop() {
    if (mpLogo == nullptr && mpPlayer != nullptr && mpPlayer->StopMovie())
        PostToSelf(kUserStop);
}

bool cVX9WinIntroVideoScreen::KWOnMouseDownL(int32, int32, uint32) {
    DoUserStop();
    return false;
}

bool cVX9WinIntroVideoScreen::KWOnKeyDown(uint32 key, uint32) {
    if (key == kEscapeKey)
        DoUserStop();
    return false;
}
