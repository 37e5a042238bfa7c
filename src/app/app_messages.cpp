// What the application does while the game runs: its messages, the idle work (application timer
// message, periodic preference save, forced collection of cached resources), the whole-game pause
// on focus loss, the message pumps, the shutdown callbacks and the fatal-error uploader.
#include <algorithm>
#include <new>

#include "app/city_life/city_message_pumps.h"
#include "app/commands/app_command_services.h"
#include "app/game/vx9_game_utilities.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_preferences.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/spare_message2.h"
#include "ground/auto_ref_count.h"
#include "os/frame_log.h"
#include "os/jn_process.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "util/io/jn_file.h"
#include "util/system/threads/jn_thread.h"
#include "util/text/jn_cmd_line.h"
#include "os/jn_process.h"
#include "view/vx9_view3d_win.h"

namespace {

constexpr uint32 kMsgCheatCode = 0x230e27ac;
constexpr uint32 kMsgFolderChanged = 0x87163754;

bool PostTimerMessage(uint32 seconds) {
    cIKWMessageServer2* ms2 = QP::spMS2;
    if (ms2 == nullptr)
        return false;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(kMsgVX9AppTimer);
    message->SetData1(seconds);
    return ms2->MessagePost(message, false);
}

} // namespace

bool cVX9App::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return true;
    switch (message->GetType()) {
    case 0xfa0c6390:
    case 0x7a104750:
        mUserIdleTimer.Restart();
        break;
    case kMsgVX9AppTimer:
        VX9ForceResourceCollection();
        break;
    case 0x49a780b2:
    case 0x0b627ad3:
        DoFatalExceptionProcessing();
        break;
    case 0xcbb5bb45:
        mAppState = kVX9AppStateRegion;
        break;
    case 0x8bb5bb46:
    case 0x26d31ec2:
        mAppState = kVX9AppStateNoGame;
        break;
    case 0xea8ae29a:
        mAppState = kVX9AppStateCity;
        break;
    case kMsgVX9QuitRequest:
        if (mHoldQuitRequests && QP::spMS2 != nullptr &&
            QP::spMS2->GeneralMessagePostToTarget(message, static_cast<cIKWMessageTarget2*>(this)))
            break;
        Quit();
        break;
    case kMsgVX9ObliterateCity:
        DoCityObliteration();
        break;
    case kMsgVX9PreferencesChanged:
        DoPreferencesChanged(false);
        break;
    default:
        break;
    }
    return true;
}

bool cVX9App::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case kMsgVX9LegacyQuit:
        // The old way of asking to quit: nothing of the game sends it, but a key or a button of the
        // data may. It quits as the window's close box does (asked, when the game may ask, and with
        // the open city saved), never without a word, which would lose the player's unsaved city.
        RequestQuitFromRegion(true);
        return true;
    case kMsgFolderChanged:
        // Folder watchers do not report changes on this platform; plug-ins load at start-up only.
        return true;
    case kMsgCheatCode:
        break;
    default:
        return true;
    }

    const uint32 cheat = static_cast<uint32>(message.data1);
    if (cheat == kVX9CheatBackgroundPause) {
        bool enable = !mPauseOnFocusLoss;
        if (const auto* text = reinterpret_cast<const cIKWString*>(message.data2)) {
            const cJNCmdLine words(text->ToChar());
            if (words.argc() > 1) {
                cJNString second(words.argv(1));
                second.MakeLower();
                if (second == cJNString("on"))
                    enable = true;
                else if (second == cJNString("off"))
                    enable = false;
            }
        }
        if (enable != mPauseOnFocusLoss)
            EnableFullGamePauseOnAppFocusLoss(enable);
        return true;
    }
    if (cheat == kVX9CheatFaultReport)
        return true;
    if (cheat == kVX9CheatForcedIdle) {
        PostTimerMessage(60);
        return true;
    }
    return false;
}

bool cVX9App::OnIdle(uint32) {
    ++mIdleCalls;
    if (mIdleCheckTimer.GetElapsedTime() > 1000) {
        mIdleCheckTimer.Restart();

        bool due = false;
        uint32 seconds = 0;
        if (mAppTimerMessageTimer.GetElapsedTime() < 300) {
            const uint32 idle = mUserIdleTimer.GetElapsedTime();
            if (idle > mUserIdleThreshold) {
                due = true;
                seconds = idle;
                mUserIdleTimer.SetElapsedTime(static_cast<uint64>(mUserIdleThreshold - mUserIdleRepeatStep));
            }
        } else {
            due = true;
            seconds = 60;
            mUserIdleTimer.Restart();
        }
        if (due) {
            mAppTimerMessageTimer.Restart();
            PostTimerMessage(seconds);
        }

        if (mPreferenceSaveTimer.GetElapsedTime() > mPreferenceSavePeriod) {
            mPreferenceSaveTimer.Restart();
            const platform::FrameWorkTimer logged("save-preferences");
            SavePreferences();
        }
        if (mResourceCollectionTimer.GetElapsedTime() > mResourceCollectionPeriod) {
            mResourceCollectionTimer.Restart();
            VX9ForceResourceCollection();
        }
    }
    if (mFullPause) {
        cJNThread::SleepCurrentThread(250000);
    } else if (mpCityView) {
        const platform::FrameWorkTimer logged("city-view");
        DrawCityView();
    }
    return false;
}

// The city view runs while a city is open, over whatever screen is up; without a city the screens
// (the splash, the region) keep the window.
void cVX9App::DrawCityView() {
    if (QP::spCity == nullptr) {
        mpCityView->Stop();
        return;
    }
    const bool wasRunning = mpCityView->IsRunning();
    if (!mpCityView->Start())
        return;
    // A view that comes up after the city brings the camera the text commands use.
    if (!wasRunning && mpCommandServices && mpCity != nullptr)
        mpCommandServices->SetCity(mpCity);
    mpCityView->Draw();
}

namespace {

template <class tServer>
bool RunPump(tServer* server, uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) {
    if (server == nullptr)
        return false;
    cJNTimer timer(cJNTimer::kMilliseconds);
    timer.Start();
    for (uint32 pass = 0; pass < maxRounds; ++pass) {
        if (server->GetMessageQueueSize() == 0)
            break;
        server->OnTick(0);
        if (pass > minRounds && timer.GetElapsedTime() > maxMilliseconds)
            break;
    }
    return true;
}

} // namespace

bool cVX9App::RunMessageServerPump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) {
    return RunPump(QP::spMS, minRounds, maxRounds, maxMilliseconds);
}

bool cVX9App::RunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) {
    return RunPump(QP::spMS2, minRounds, maxRounds, maxMilliseconds);
}

bool cVX9App::EnableFullGamePauseOnAppFocusLoss(bool enable) {
    mpPreferences->app.pauseOnFocusLoss = enable ? 1 : 0;
    mPauseOnFocusLoss = enable;
    return true;
}

void cVX9App::GainLoseFocus(bool gained) {
    if (mPauseOnFocusLoss && mFullPause != !gained)
        FullGamePause(!gained);
}

void cVX9App::FullGamePause(bool pause) {
    if (mFullPause == pause)
        return;
    mFullPause = pause;
    VX9GamePause(pause, true, true, true, true);
}

void cVX9App::DoFatalExceptionProcessing() {
    LaunchExceptionReportUploader();
}

bool cVX9App::LaunchExceptionReportUploader() {
    // Only the game's own folder is searched: no program is started from a folder the player (or a
    // download) can write to.
    if (mAppDirectory.empty())
        return false;
    cJNString path = mAppDirectory;
    path += "Exception Report Uploader";
    if (!cJNFile::FileExists(path))
        return false;
    return JNSpawnWait(path.ToChar(), path.ToChar(), static_cast<const char*>(nullptr)) >= 0;
}

bool cVX9App::PostVX9AppMessage(uint32 type, bool post) {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWMessageServer2> ms2;
    if (fw == nullptr ||
        !fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, ms2.AsPPVoidParam()))
        return false;
    const auto fill = [&](cJNMessage2Standard& message) {
        message.SetType(type);
        message.SetVoid1(static_cast<cIVX9App*>(this));
        message.SetIKWUnknown(static_cast<cIVX9App*>(this));
    };
    // A notice sent at once reaches its listeners also when no memory is left to make it (the
    // game's own "shutting down" and "shut down" among them): on the message kept for that.
    JNKeepSpareMessage2();
    cJNAutoRefCount<cJNMessage2Standard> message;
    try {
        message = new cJNMessage2Standard();
    } catch (const std::bad_alloc&) {
        if (post)
            throw;
        return JNSendOnSpareMessage2(ms2, fill);
    }
    fill(*message);
    return post ? ms2->MessagePost(message, false) : ms2->MessageSend(message);
}

bool cVX9App::RegisterShutdownCallbackFunction(bool (*function)(void*), void* data) {
    mShutdownCallbacks.emplace_back(function, data);
    return true;
}

bool cVX9App::UnregisterShutdownCallbackFunction(bool (*function)(void*), void* data) {
    auto it =
        std::find(mShutdownCallbacks.begin(), mShutdownCallbacks.end(), tShutdownCallback(function, data));
    if (it == mShutdownCallbacks.end())
        return false;
    mShutdownCallbacks.erase(it);
    return true;
}
