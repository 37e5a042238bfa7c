#include "gameui/vx9_movie_player_win.h"

#include <string>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_file_system.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/base/manager/kw_win_mgr_interface.h"

cVX9BrindlePlayerWin::cVX9BrindlePlayerWin() : mpPlayer(VX9MakeMoviePlayer()) {}

cVX9BrindlePlayerWin::~cVX9BrindlePlayerWin() {
    Shutdown();
    if (mpDoneTarget != nullptr) {
        mpDoneTarget->Release();
        mpDoneTarget = nullptr;
    }
}

bool cVX9BrindlePlayerWin::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWMessageTarget2IID)
        return cKWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

bool cVX9BrindlePlayerWin::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    SetFlag(kWinFlagAcceptFocus, false);
    SetFlag(kWinFlagIgnoreMouse, true);
    return cKWWin::Init();
}

bool cVX9BrindlePlayerWin::Shutdown() {
    if (mpDoneTarget != nullptr) {
        mpDoneTarget->Release();
        mpDoneTarget = nullptr;
    }
    if (mOpen && mpPlayer)
        mpPlayer->Close();
    mOpen = false;
    return cKWWin::Shutdown();
}

const char* cVX9BrindlePlayerWin::MovieFileName(const cKWPersistResourceKey& key) {
    if (key.mType != kVX9MovieResourceType || key.mGroup != 1)
        return "";
    switch (key.mInstance) {
    case 1: return "VX9Intro.mov";
    case 2: return "BV_logo.mov";
    case 3: return "Quenta.mov";
    default: return "";
    }
}

bool cVX9BrindlePlayerWin::QueueMovie(const cKWPersistResourceKey& key, uint32 flags) {
    const char* name = MovieFileName(key);
    if (name[0] == '\0' || !mpPlayer)
        return false;
    if (mOpen)
        mpPlayer->Close();
    mOpen = false;
    mStoppable = (flags & kVX9MovieUnstoppable) == 0;
    mScaleUp = (flags & kVX9MovieScaleUp) != 0;
    cIKWFileSystem* fs = JN::FS();
    if (fs == nullptr)
        return false;
    const std::string path = std::string(fs->DataDirectory()) + "Video/" + name;
    int32 width = 0;
    int32 height = 0;
    if (!mpPlayer->Open(path, width, height))
        return false;
    mOpen = true;
    int32 portW = GetW();
    int32 portH = GetH();
    if (cIKWWin* main = GetMainWindow()) {
        portW = main->GetW();
        portH = main->GetH();
    }
    mpPlayer->SetBounds(VX9MovieBounds(portW, portH, width, height, mScaleUp));
    InvalidateSelfAndParents();
    return true;
}

bool cVX9BrindlePlayerWin::StopMovie() {
    if (!mOpen || !mStoppable)
        return false;
    mpPlayer->Close();
    mOpen = false;
    return true;
}

void cVX9BrindlePlayerWin::SetDoneNotification(cIKWWin* target, uint32 message) {
    if (target != nullptr)
        target->AddRef();
    if (mpDoneTarget != nullptr)
        mpDoneTarget->Release();
    mpDoneTarget = target;
    mDoneMessage = message;
    if (!mOpen)
        PostDone();
}

void cVX9BrindlePlayerWin::PostDone() {
    cIKWWinMgr* manager = GetWindowManager();
    if (mpDoneTarget != nullptr && manager != nullptr)
        manager->PostMessageToTarget(mpDoneTarget, mDoneMessage, 0, 0, 0);
}

bool cVX9BrindlePlayerWin::KWPaint() {
    if (!mOpen)
        return true;
    if (mpPlayer->IsPlaying()) {
        mpPlayer->Update();
        if (!mpPlayer->IsPlaying()) {
            mpPlayer->Close();
            mOpen = false;
            PostDone();
        }
    } else {
        mpPlayer->Play();
        // A movie that will not start (a file cut short after its header) has ended: the intro
        // goes on as it does for a missing one instead of waiting for it, unstoppable, for ever.
        if (!mpPlayer->IsPlaying()) {
            mpPlayer->Close();
            mOpen = false;
            PostDone();
            return true;
        }
    }
    InvalidateSelf();
    return true;
}
