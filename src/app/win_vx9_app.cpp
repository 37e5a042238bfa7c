#include "app/win_vx9_app.h"

#include <algorithm>
#include <cstdio>

#include "app/platform/platform_preference_keys.h"
#include "app/seams/vx9_screen_seam.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_app_interface.h"
#include "app_interface/vx9_new_city_specification.h"
#include "app_interface/vx9_preferences.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gameui/vx9_config_dialog.h"
#include "gameui/vx9_intro_video_screen.h"
#include "gameui/vx9_progress_preview.h"
#include "gameui/vx9_screen_support.h"
#include "gameui/vx9_splash_screen.h"
#include "gameui/vx9_text_line_win.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/clock.h"
#include "os/preferences_store.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "platform/desktop/display.h"
#include "platform/loop/frame_loop.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/keys/jn_win_key_accelerator_res.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "util/text/jn_cmd_line.h"

namespace {

// The system font of the frame-rate line.
constexpr uint32 kFrameRateFont = 0x68963c4c;
constexpr uint32 kFrameRateLineID = 0x6104489b;

// True when the command line has the "configure" switch.
bool ConfigurationWanted() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString("configure"));
}

// The side of a city the "NewCity" switch founds: a large city, 256 cells of 16 units.
constexpr float kVX9StandardCitySize = 4096.0f;

// True when the command line has the "NewCity" switch.
bool NewCityWanted() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString("NewCity"));
}

// True with the "progress" switch and a value: "obliterate" (any letter case) sets `obliteration`,
// every other value ("load") the loading screen. False without the switch or its value.
bool ProgressPreviewWanted(bool& obliteration) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("progress"), value, true))
        return false;
    value.MakeLower();
    obliteration = value == cJNString("obliterate");
    return true;
}

// True unless the command line's "intro" switch says "off" (in any letter case).
bool IntroWanted() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("intro"), value, true))
        return true;
    value.MakeLower();
    return !(value == cJNString("off"));
}

} // namespace

bool gbVX9ReadyToHearMusic = false;

cWinVX9App::cWinVX9App(cVX9App* app) : mpApp(app) {}

cWinVX9App::~cWinVX9App() {
    Shutdown();
    if (mpCurrentScreen != nullptr) {
        mpCurrentScreen->Release();
        mpCurrentScreen = nullptr;
    }
}

bool cWinVX9App::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
    } else if (iid == kIVX9GameWindowIID) {
        *out = static_cast<cIVX9GameWindow*>(this);
    } else {
        return cKWWin::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cWinVX9App::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    SetCaption(cJNString("WinVX9App"));
    SetID(kWinVX9AppID);
    SetFlag(kWinFlagSortable, false);
    if (cIKWWin* main = GetMainWindow(); main != nullptr && main != this)
        SetArea(0, 0, main->GetW(), main->GetH());

    // The game's accelerator table; without the table or the accelerator class there is none.
    if (QP::spRM != nullptr) {
        cJNAutoRefCount<cIKWWinKeyAcceleratorRes> table;
        const cKWPersistResourceKey key(kVX9AcceleratorType, kVX9AcceleratorGroup, kVX9AcceleratorInstance);
        if (QP::spRM->GetResource(key, kIKWWinKeyAcceleratorResIID, table.AsPPVoidParam(), 0, nullptr) && table) {
            void* made = nullptr;
            if (KWCOM()->GetClassObject(kJNWinKeyAcceleratorClassID, kIKWWinKeyAcceleratorIID, &made) && made) {
                mpGameAccelerator = static_cast<cIKWWinKeyAccelerator*>(made);
                table->RegisterResources(mpGameAccelerator);
            }
        }
    }

    ShowFrameRateLine(MacPreferences::GetBoolean(kShowFps, false));
    mFrameTimer.Start();
    mFramesAtPaint = platform::GetFrameStarts().count;

    // The keyboard starts here, so that a key reaches the accelerators while no screen is up to
    // take it (the configuration dialog and a new city come before any screen); each screen takes
    // it when it is installed.
    if (cIKWWinMgr* manager = GetWindowManager())
        manager->KWSetFocus(this);

    // With the "configure" switch the configuration dialog comes first, once the frame loop runs
    // (it needs the loop's input); the game goes on when the player confirms. So it does when the
    // display could not show the mode the preferences ask for: the game runs in the one it fell
    // back on, and the dialog says which could not be shown.
    if (ConfigurationWanted() || (mpApp != nullptr && !mpApp->StoredModeRefusal().empty())) {
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->PostMessageToTarget(this, kVX9ConfigureMessage, 0, 0, 0);
    } else {
        StartPlaying();
    }
    // The "progress" switch shows the progress screen once the first frame is up.
    bool obliteration = false;
    if (ProgressPreviewWanted(obliteration)) {
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->PostMessageToTarget(this, kVX9ProgressPreviewMessage, obliteration ? 1 : 0, 0, 0);
    }

    if (cIKWMessageServer* ms = JN::MS())
        mHearsModalEnds = ms->AddNotification(static_cast<cIKWMessageTarget*>(this), kKWModalEndMessage);
    if (QP::spMS2 != nullptr) {
        QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), kVX9CheatEntryCommand);
        QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), kVX9QuitGameCommand);
        QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), kVX9SaveCityCommand);
        QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), kVX9RegionViewCommand);
        QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), kKWCanvasMessageType);
        mSubscribed = true;
    }
    if (QP::spCCM != nullptr) {
        QP::spCCM->AddNotification(static_cast<cIKWMessageTarget*>(this), 0);
        QP::spCCM->RegisterCheatCode(kVX9CheatRealHour, cJNString(kVX9CheatCodeShowRealTimeString));
    }
    if (QP::spPreferences != nullptr && QP::spPreferences->app.timeDisplayState != 0)
        ShowTimeDisplay();
    return true;
}

bool cWinVX9App::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    if (mpGameAccelerator != nullptr) {
        mpGameAccelerator->Release();
        mpGameAccelerator = nullptr;
    }
    if (QP::spCCM != nullptr) {
        QP::spCCM->RemoveNotification(static_cast<cIKWMessageTarget*>(this), 0);
        QP::spCCM->UnregisterCheatCode(kVX9CheatRealHour);
    }
    if (mSubscribed && QP::spMS2 != nullptr) {
        QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), kVX9CheatEntryCommand);
        QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), kVX9QuitGameCommand);
        QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), kVX9SaveCityCommand);
        QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), kVX9RegionViewCommand);
        QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), kKWCanvasMessageType);
    }
    mSubscribed = false;
    if (mHearsModalEnds) {
        if (cIKWMessageServer* ms = JN::MS())
            ms->RemoveNotification(static_cast<cIKWMessageTarget*>(this), kKWModalEndMessage);
        mHearsModalEnds = false;
    }
    mFocusScreenAfterModal = false;
    mpView3D = nullptr;
    if (mpCurrentScreen != nullptr) {
        // The base shutdown below deletes the screen with the other children.
        mpCurrentScreen->Release();
        mpCurrentScreen = nullptr;
    }
    if (mpFrameRateLine != nullptr) {
        mpFrameRateLine->Release();
        mpFrameRateLine = nullptr;
    }
    return cKWWin::Shutdown();
}

void cWinVX9App::StartPlaying() {
    if (NewCityWanted()) {
        // Straight to a city: no intro or splash comes in between.
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->PostMessageToTarget(this, kVX9NewCityMessage, 0, 0, 0);
    } else {
        CreateFirstScreen();
    }
}

void cWinVX9App::CreateFirstScreen() {
    if (IntroWanted())
        CreateIntroVideoScreen();
    else
        CreateSplashScreen();
}

bool cWinVX9App::DoMessage(cKWMessage& message) {
    using namespace nKWWinMsg;
    switch (message.type) {
    case kVX9ConfigureMessage: {
        bool shown = false;
        const bool confirmed =
            VX9DoConfiguration(&shown, mpApp != nullptr ? mpApp->StoredModeRefusal() : std::string());
        // The dialog's panel takes the keyboard as its script builds it, before the dialog's loop
        // notes where the keyboard was, so nothing gives it back when the dialog goes: the game
        // window takes it again, as at its start, and a key reaches the accelerators before a
        // screen takes it (the new city installs none).
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->KWSetFocus(this);
        if (confirmed) {
            StartPlaying();
        } else if (!shown && !ConfigurationWanted()) {
            // Opened only because the display could not show the mode asked for: without the dialog
            // the game goes on in the mode the display gave, as the console has said.
            MacDebug::MessageToConsole("The configuration dialog cannot be shown; the game goes on.");
            StartPlaying();
        } else {
            // Quit, or no dialog to ask with: the game ends as when the player closes the window.
            MacDebug::MessageToConsole(shown ? "The configuration dialog was quit; the game ends."
                                             : "The configuration dialog cannot be shown; the game ends.");
            if (cIKWFrameWork* fw = JNGetFramework())
                fw->Quit(0);
        }
        return true;
    }
    case kVX9NewCityMessage:
        // The window was closed (or the game asked to end) as it started: the quit is heard first,
        // and the city comes only if the player then stays.
        if (platform::QuitRequestPending()) {
            if (cIKWWinMgr* manager = GetWindowManager();
                manager != nullptr && manager->PostMessageToTarget(this, kVX9NewCityMessage, 0, 0, 0))
                return true;
        }
        if (QP::spVX9 != nullptr && QP::spVX9->GetNewCitySpecification() != nullptr)
            QP::spVX9->GetNewCitySpecification()->citySize = kVX9StandardCitySize;
        if (QP::spVX9 == nullptr || !QP::spVX9->RequestNewCity(nullptr)) {
            // A quit that has started founds no city (or closes the one just founded): that is the
            // player's wish, not a failure.
            const cKWFramework* fw = cKWFramework::FrameWork();
            if (fw == nullptr || !fw->IsQuitRequested())
                MacDebug::MessageToConsole("No new city could be founded.");
        }
        return true;
    case kVX9ProgressPreviewMessage:
        if (!nVX9GameUI::RunProgressScreenPreview(message.data1 != 0))
            MacDebug::MessageToConsole("The progress screen cannot be shown: its fonts or pictures are missing.");
        return true;
    case kKWModalEndMessage:
        if (mFocusScreenAfterModal) {
            cIKWWinMgr* manager = GetWindowManager();
            if (manager != nullptr && !manager->IsModal()) {
                mFocusScreenAfterModal = false;
                if (mpCurrentScreen != nullptr)
                    manager->KWSetFocus(mpCurrentScreen);
            }
        }
        return false;
    case kVX9CheatMessage:
        if (uint32(message.data1) == kVX9CheatRealHour) {
            ShowTimeDisplay();
            return true;
        }
        break;
    case kKeyNotHandled:
        if ((message.data2 == kKeyDown || message.data2 == kKeyUp) && message.data3 != 0) {
            if (mpGameAccelerator == nullptr)
                break;
            const auto* key = reinterpret_cast<const cKWMessage*>(message.data3);
            uint32 command = 0;
            if (!mpGameAccelerator->TestForAccelerator(uint32(key->data1), uint32(key->data2),
                                                       message.data2 == kKeyDown, command))
                return false;
            if (QP::spCommandServer != nullptr)
                QP::spCommandServer->ExecuteCommand(command, nullptr, nullptr);
            return true;
        }
        break;
    case kActivation: {
        const bool active = message.data1 != 0;
        if (mpApp != nullptr)
            mpApp->GainLoseFocus(active);
        if (QP::spMS2 != nullptr) {
            cJNAutoRefCount<cJNMessage2Standard> note(new cJNMessage2Standard());
            note->SetType(kActivation);
            note->SetData1(uint32(message.data1));
            QP::spMS2->MessageSend(note);
        }
        break;
    }
    default:
        break;
    }
    return cKWWin::DoMessage(message);
}

bool cWinVX9App::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return true;
    if (message->GetType() == kVX9CheatEntryCommand) {
        ProcessCommand(kVX9CheatEntryCommand);
    } else if (message->GetType() == kVX9QuitGameCommand && mpView3D == nullptr && QP::spVX9 != nullptr) {
        // Outside a city there is nothing to save: the game asks no question.
        QP::spVX9->RequestQuitFromRegion(false);
    } else if (message->GetType() == kVX9SaveCityCommand && QP::spVX9 != nullptr &&
               QP::spVX9->GetCity() != nullptr) {
        // A save that fails tells the player itself; one that works says so on the console.
        if (QP::spVX9->RequestSaveCity(false, false))
            MacDebug::MessageToConsole("The city was saved.");
    } else if (message->GetType() == kVX9RegionViewCommand && QP::spVX9 != nullptr &&
               QP::spVX9->GetCity() != nullptr) {
        // The city is saved first (a save that fails tells why, and the city stays open), so the
        // way back asks nothing.
        if (QP::spVX9->GetCity()->IsSaveDisabled() || QP::spVX9->RequestSaveCity(false, false))
            QP::spVX9->RequestGoToRegionView(QP::spVX9->GetCity()->IsSaveDisabled());
    } else if (message->GetType() == kKWCanvasMessageType) {
        cJNAutoRefCount<cIKWCanvasMessage> canvas;
        if (message->QueryInterface(kIKWCanvasMessageIID, canvas.AsPPVoidParam()) && canvas &&
            canvas->EventType() == cIKWCanvasMessage::kCanvasEventSized)
            FollowCanvasSize();
    }
    return true;
}

void cWinVX9App::FollowCanvasSize() {
    if (QP::spGS == nullptr || !GetFlag(kWinFlagInit))
        return;
    // The canvas's own area: the window manager may size the main window after this hears of it.
    const cJNRect canvas = QP::spGS->CanvasRect();
    if (canvas.Width() <= 0 || canvas.Height() <= 0)
        return;
    cJNAutoRefCount<cIKWWin> self(this);
    // The size before, of this window and of the main window it covered (the window manager may
    // have sized that one already).
    const int32 oldWidth = GetW(), oldHeight = GetH();
    SetArea(0, 0, canvas.Width(), canvas.Height());
    // The screen covers the window and lays itself out for it; the other windows (the frame-rate
    // line, mini windows, dialogs here and beside this window) stay where they are, moved in where
    // they would stick out; one that covered the whole window (the set-up dialog's backdrop) covers
    // it again.
    if (mpCurrentScreen != nullptr)
        mpCurrentScreen->SetArea(0, 0, canvas.Width(), canvas.Height());
    nVX9GameUI::KeepChildrenInside(this, mpCurrentScreen, oldWidth, oldHeight);
    if (cIKWWin* main = GetMainWindow(); main != nullptr && main != this) {
        main->SetArea(0, 0, canvas.Width(), canvas.Height());
        nVX9GameUI::KeepChildrenInside(main, this, oldWidth, oldHeight);
    }
    InvalidateSelf();
}

bool cWinVX9App::ProcessCommand(uint32 command) {
    if (command != kVX9CheatEntryCommand)
        return false;
    cIKWWin* dialog = nVX9Screens::CreateCheatCodeEntryDialog();
    if (dialog == nullptr) {
        MacDebug::MessageToConsole("The cheat-code entry dialog is not available in this build.");
        return false;
    }
    if (cIKWWinMgr* manager = GetWindowManager()) {
        manager->DoModalWin(dialog);
        manager->DestroyWindow(dialog);
    }
    dialog->Release();
    return false;
}

bool cWinVX9App::KWPaint() {
    ++mFrameCount;
    // In 64 bits: 32 bits of microseconds wrap after 71 minutes without a paint (the game left
    // alone with its drawing paused), and the long gap read as a short one.
    uint64 elapsed = 0;
    mFrameTimer.GetElapsedTime(elapsed);
    // The game paints only when the picture changed. When a whole frame of the loop went by since
    // the last paint, the frames between painted nothing by the game's choice (nothing asked for a
    // frame, drawing was paused, the game was in the background), and that wait is no frame time:
    // the paint is measured from the start of the frame before this one, as though that frame had
    // painted. A frame that itself ran long (a load, a busy script, a stroke
    // that stalled) is still measured whole, and so is a loop that ran no frames at all meanwhile.
    const platform::FrameStarts frames = platform::GetFrameStarts();
    if (frames.count - mFramesAtPaint >= 2 && frames.previousStart != 0) {
        const uint64 now = platform::MonotonicNanoseconds();
        if (now >= frames.previousStart)
            elapsed = std::min(elapsed, (now - frames.previousStart) / 1000);
    }
    mFramesAtPaint = frames.count;
    // Two paints within the timer's resolution measure nothing; the rate stays as it was.
    if (elapsed != 0)
        mFrameRate = 1000000.0f / float(elapsed);
    mFrameTimer.Restart();
    if (MacPreferences::GetBoolean(kShowFps, false)) {
        if (mFrameRate < 1.0f) {
            mFrameRateText = "We'll be right back...";
            // The words say the game is behind, and a game that paints only on a change may paint
            // nothing for a long while after this frame: the frame after it shows the number again.
            if (mpFrameRateLine != nullptr)
                nKWWinHost::Graphics().RequestFrame();
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "FPS: %4.1f", double(mFrameRate));
            mFrameRateText = text;
        }
        // The line, a child of this window, is drawn after this paint in the same frame.
        if (mpFrameRateLine != nullptr)
            static_cast<cVX9TextLineWin*>(mpFrameRateLine)->SetTextWhileParentPaints(mFrameRateText);
    }
    return true;
}

bool cWinVX9App::ChildToFront(cIKWWin* child) {
    const bool moved = cKWWin::ChildToFront(child);
    // A screen that brings one of its own windows forward brings itself forward with it (as the
    // intro does with its splash picture), which would put it over the line.
    if (mpFrameRateLine != nullptr && child != mpFrameRateLine)
        cKWWin::ChildToFront(mpFrameRateLine);
    return moved;
}

void cWinVX9App::ShowFrameRateLine(bool show) {
    if (!show || mpFrameRateLine != nullptr)
        return;
    // The frame-rate line stands in for the real-time debug display: a line at the top left, above
    // the screens.
    auto* line = new cVX9TextLineWin(kFrameRateFont);
    line->AddRef();
    line->SetID(kFrameRateLineID);
    line->SetArea(4, 4, 124, 22);
    line->SetFillColor(0, 0, 0);
    mpFrameRateLine = line;
    ChildAdd(line);
    line->ShowWindow();
}

void cWinVX9App::ShowTimeDisplay() {
    if (nVX9Screens::ShowTimeDisplayMiniWindow() || mToldNoTimeDisplay)
        return;
    mToldNoTimeDisplay = true;
    MacDebug::MessageToConsole(
        "The time display window is not part of this build yet; the real-time clock is not shown.");
}

bool cWinVX9App::InstallScreen(cIKWWin* screen) {
    mpCurrentScreen = screen;
    ChildAdd(screen);
    if (mpFrameRateLine != nullptr)
        ChildToFront(mpFrameRateLine);
    screen->ShowWindow();
    if (cIKWWinMgr* manager = GetWindowManager()) {
        // A modal dialog keeps the keyboard while it runs (a screen can come up under it, as when
        // the splash's time runs out); the new screen takes the keyboard when the dialog ends.
        mFocusScreenAfterModal = manager->IsModal();
        if (!mFocusScreenAfterModal)
            manager->KWSetFocus(screen);
    }
    return true;
}

bool cWinVX9App::CreateIntroVideoScreen() {
    if (mpCurrentScreen != nullptr)
        return false;
    auto* screen = new cVX9WinIntroVideoScreen();
    screen->AddRef();
    return InstallScreen(screen);
}

bool cWinVX9App::CreateSplashScreen() {
    if (mpCurrentScreen != nullptr)
        return false;
    auto* screen = new cVX9WinSplashScreen();
    screen->AddRef();
    return InstallScreen(screen);
}

bool cWinVX9App::CreateRegionScreen() {
    if (mpCurrentScreen != nullptr)
        return false;
    cIKWWin* screen = nVX9Screens::CreateRegionScreen();
    if (screen == nullptr)
        return false;
    InstallScreen(screen);
    gbVX9ReadyToHearMusic = true;
    return true;
}

bool cWinVX9App::CreateCityScreen() {
    if (mpCurrentScreen != nullptr)
        return false;
    cIVX9View3DWin* view = nullptr;
    cIKWWin* screen = nVX9Screens::CreateCityScreen(view);
    if (screen == nullptr)
        return false;
    mpView3D = view;
    return InstallScreen(screen);
}

bool cWinVX9App::DestroyCurrentScreen() {
    mpView3D = nullptr;
    if (mpCurrentScreen == nullptr)
        return false;
    cIKWWin* screen = mpCurrentScreen;
    mpCurrentScreen = nullptr;
    ChildDelete(screen);
    screen->Release();
    return true;
}

bool cWinVX9App::ShowRegionScreen() {
    cIKWWin* screen = nVX9Screens::CreateRegionScreen();
    if (screen == nullptr) {
        if (!mToldNoRegion)
            MacDebug::MessageToConsole(
                "No region could be opened from the Regions folder; the screen stays as it is.");
        mToldNoRegion = true;
        return false;
    }
    DestroyCurrentScreen();
    InstallScreen(screen);
    gbVX9ReadyToHearMusic = true;
    return true;
}
