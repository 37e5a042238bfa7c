#include "gameui/vx9_splash_screen.h"

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/messages/jn_message2_standard.h"
#include "gameui/gameui_ids.h"
#include "gameui/vx9_game_window.h"
#include "gameui/vx9_screen_support.h"
#include "ground/auto_ref_count.h"

cVX9WinSplashScreen::cVX9WinSplashScreen() {
    mTimer.SetCallbackFunction(&cVX9WinSplashScreen::TransitionTimerCallback, this);
}

cVX9WinSplashScreen::~cVX9WinSplashScreen() {
    Shutdown();
}

bool cVX9WinSplashScreen::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
    } else if (iid == kIVX9WinSplashScreenIID) {
        *out = static_cast<cIKWWin*>(this);
    } else {
        return cKWWin::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cVX9WinSplashScreen::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    return nVX9GameUI::SetAreaKeepingChildrenCentred(*this, left, top, right, bottom);
}

bool cVX9WinSplashScreen::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    if (cIKWWin* parent = GetParentWin())
        SetArea(0, 0, parent->GetW(), parent->GetH());
    SetupScriptWindow();
    return true;
}

void cVX9WinSplashScreen::SetupScriptWindow() {
    cIKWWin* window =
        nVX9GameUI::CreateCentredScriptWindow(this, nVX9GameUI::kSplashScript, nVX9GameUI::kScreenScriptWindowID);
    if (window == nullptr)
        return;
    window->SetFlag(kWinFlagSortable, false);
    // The screen's children hold the window; the screen only names it.
    mpScriptWindow = window;
    window->Release();
}

bool cVX9WinSplashScreen::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    mTimer.Stop();
    nJNSysServ::tMessageServer2 ms2;
    if (ms2)
        ms2->CancelGeneralMessagePostsToTarget(static_cast<cIKWMessageTarget2*>(this));
    mpScriptWindow = nullptr;
    ChildDeleteAll();
    return cKWWin::Shutdown();
}

bool cVX9WinSplashScreen::KWPaint() {
    if (!mStarted) {
        mStarted = true;
        mTimer.StartOneShot(kVX9SplashMilliseconds, nullptr);
    }
    nVX9GameUI::ClearScreen(0.0f, 0.0f, 0.0f);
    // Two more paints after any paint, then the screen rests until something changes.
    if (mRepaintCounter == 0)
        mRepaintCounter = 2;
    if (--mRepaintCounter != 0)
        InvalidateSelf();
    return true;
}

void cVX9WinSplashScreen::TransitionTimerCallback(void* screen) {
    nJNSysServ::tMessageServer2 ms2;
    if (!ms2 || screen == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(kVX9SplashTimeUpMessage);
    ms2->GeneralMessagePostToTarget(message, static_cast<cVX9WinSplashScreen*>(screen));
}

bool cVX9WinSplashScreen::DoMessage(cIKWMessage2* message) {
    if (message == nullptr || message->GetType() != kVX9SplashTimeUpMessage)
        return false;
    cJNAutoRefCount<cIVX9GameWindow> game;
    if (cIKWWin* parent = GetParentWin())
        parent->QueryInterface(kIVX9GameWindowIID, game.AsPPVoidParam());
    // Without a region view the game window keeps this screen.
    if (game)
        game->ShowRegionScreen();
    return true;
}

bool cVX9WinSplashScreen::KWOnMouseDownL(int32, int32, uint32) {
    mTimer.Stop();
    TransitionTimerCallback(this);
    return false;
}

bool cVX9WinSplashScreen::KWOnKeyDown(uint32 key, uint32 modifiers) {
    cIKWWin* parent = GetParentWin();
    if (parent == nullptr)
        return false;
    // The parent's answer is the screen's: a key nobody takes is reported unhandled, so that it
    // climbs to the game window's accelerators.
    return SendMsg(parent, nKWWinMsg::kKeyDown, key, modifiers, 0);
}
