#include "app/game/game_delay_window.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"

namespace {

uint32 gNextSerial = 1;

} // namespace

cVX9WinGameDelay::cVX9WinGameDelay(bool countsFrames, uint32 count)
    : mCountsFrames(countsFrames), mDelay(count), mRemaining(count), mSerial(gNextSerial++) {}

cVX9WinGameDelay::~cVX9WinGameDelay() {
    Shutdown();
}

bool cVX9WinGameDelay::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    mLastMs = nKWWinHost::NowMilliseconds();
    mElapsedMs = 0;
    CountFrame();
    if (!mEnded) {
        if (mCountsFrames)
            InvalidateSelfAndParents();
        PostPass();
    }
    return true;
}

bool cVX9WinGameDelay::KWPaint() {
    if (mEnded)
        return true;
    if (mCountsFrames) {
        CountFrame();
        // The next frame paints this window again.
        if (!mEnded)
            InvalidateSelfAndParents();
    } else {
        CheckTime();
    }
    return true;
}

bool cVX9WinGameDelay::DoMessage(cKWMessage& message) {
    if (message.type != kPassMessage)
        return cKWWin::DoMessage(message);
    if (message.data1 != mSerial || mEnded)
        return true;
    if (!mCountsFrames)
        CheckTime();
    else if (nKWWinHost::Graphics().IsDrawPaused())
        CountFrame(); // no frame can come: the pass stands for one
    else
        InvalidateSelfAndParents();
    if (!mEnded)
        PostPass();
    return true;
}

void cVX9WinGameDelay::CountFrame() {
    if (mRemaining > 0)
        --mRemaining;
    if (mRemaining == 0)
        EndRun();
}

void cVX9WinGameDelay::CheckTime() {
    const uint32 now = nKWWinHost::NowMilliseconds();
    mElapsedMs += uint32(now - mLastMs);
    mLastMs = now;
    if (mElapsedMs >= mDelay)
        EndRun();
}

// A refused end is tried again at the next paint or pass.
void cVX9WinGameDelay::EndRun() {
    if (!mEnded && mpWinMgr != nullptr)
        mEnded = mpWinMgr->EndModal(this, 0);
}

void cVX9WinGameDelay::PostPass() {
    PostMsg(this, kPassMessage, mSerial, 0, 0);
}

void VX9RunGameDelay(uint32 count, bool inTime) {
    cIKWWinMgr* manager = JN::WM();
    if (manager == nullptr)
        return;
    cJNAutoRefCount<cVX9WinGameDelay> window(new cVX9WinGameDelay(!inTime, count));
    manager->DoModalWin(window);
    window->Shutdown();
}
