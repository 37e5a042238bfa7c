#include "ui/controls/tips/tool_tip_manager.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/pointer_word_kinds.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/tips/tool_tip.h"
#include "ui/controls/tool_tip_info.h"

namespace {

constexpr uint32 kTipManagerMessages[] = {
    nKWToolTips::kStartTip,
    nKWToolTips::kUpdateTip,
    nKWToolTips::kStopTip,
    nKWToolTips::kTextColourOfTip,
    nKWToolTips::kBackgroundColourOfTip,
    nKWToolTips::kHideAnyTip,
    nKWToolTips::kTick,
};

// Each run of a manager's timer has a number of its own, carried by the ticks it posts, so that a
// tick of an earlier run still in the queue when a tip starts does not count for that tip. One
// counter for every manager: the ticks of two managers reach both.
uint32 gLastTimerRun = 0;

} // namespace

cIKWUnknown* cKWWinToolTipMgr::CreateNewObject() {
    return static_cast<cIKWWinToolTipMgr*>(new cKWWinToolTipMgr);
}

cKWWinToolTipMgr::~cKWWinToolTipMgr() {
    Shutdown();
}

bool cKWWinToolTipMgr::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWWinToolTipMgrIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWWinToolTipMgr*>(this);
    AddRef();
    return true;
}

uint32 cKWWinToolTipMgr::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return uint32(--mRefCount);
}

bool cKWWinToolTipMgr::Init(cIKWFont* font, int8 gutterX, int8 gutterY) {
    if (mInitialised)
        return true;
    cIKWWinMgr* wm = JN::WM();
    cIKWWin* main = wm != nullptr ? wm->GetMainWindow() : nullptr;
    if (main == nullptr)
        return true; // nothing to show tips in yet
    // A tip to start or update comes as the address of its record.
    nKWPointerWordKinds::Mark(nKWToolTips::kStartTip);
    nKWPointerWordKinds::Mark(nKWToolTips::kUpdateTip);
    if (cIKWMessageServer* server = JN::MS())
        for (uint32 type : kTipManagerMessages)
            server->AddNotification(this, type);
    auto* tip = new cKWWinToolTip;
    tip->SetFont(font, gutterX, gutterY);
    tip->SetID(nKWToolTips::kTipWindowID);
    tip->HideWindow();
    if (!main->ChildAdd(tip)) {
        tip->AddRef();
        tip->Release();
        mInitialised = true; // so that Shutdown undoes the registrations
        Shutdown();
        return false;
    }
    mTimer.SetResolution(nKWToolTips::kTickPeriod);
    mTimer.SetPeriod(nKWToolTips::kTickPeriod);
    mTimer.SetCallbackFunction(&cKWWinToolTipMgr::tick, static_cast<void*>(this));
    mInitialised = true;
    return true;
}

bool cKWWinToolTipMgr::Shutdown() {
    if (!mInitialised)
        return true;
    mTimer.Stop();
    if (cIKWMessageServer* server = JN::MS())
        for (uint32 type : kTipManagerMessages)
            server->RemoveNotification(this, type);
    if (cIKWWinMgr* wm = JN::WM())
        if (cIKWWin* main = wm->GetMainWindow())
            if (cIKWWin* tip = main->GetChildWindowFromID(nKWToolTips::kTipWindowID))
                main->ChildDelete(tip);
    mInitialised = false;
    mShown = false;
    mCurrent = nKWToolTips::kNoTip;
    return true;
}

cKWWinToolTip* cKWWinToolTipMgr::tip_window() {
    cIKWWinMgr* wm = JN::WM();
    cIKWWin* main = wm != nullptr ? wm->GetMainWindow() : nullptr;
    cIKWWin* child = main != nullptr ? main->GetChildWindowFromID(nKWToolTips::kTipWindowID) : nullptr;
    if (child == nullptr || !wm->IsWindowValid(child))
        return nullptr;
    void* face = nullptr;
    if (!child->QueryInterface(kIKWWinToolTipIID, &face))
        return nullptr;
    auto* tip = static_cast<cKWWinToolTip*>(static_cast<cIKWWinToolTip*>(face));
    tip->Release(); // the main window's reference keeps it
    return tip;
}

void cKWWinToolTipMgr::post(uint32 type, uintptr_t d1) {
    if (cIKWMessageServer* server = JN::MS())
        server->MessagePost(cKWMessage{type, d1, 0, 0}, false);
}

void cKWWinToolTipMgr::post_to_tip(uint32 kind, uintptr_t d1) {
    cKWWinToolTip* tip = tip_window();
    if (cIKWWinMgr* wm = JN::WM(); wm != nullptr && tip != nullptr)
        wm->PostMessageToTarget(tip, kind, d1, 0, 0);
}

bool cKWWinToolTipMgr::show_tip(uint32 id) {
    post_to_tip(nKWToolTips::kShow, 0);
    mShown = true;
    mCurrent = id;
    return true;
}

bool cKWWinToolTipMgr::hide_tip(uint32 id) {
    if (id != nKWToolTips::kAnyTip && id != mCurrent)
        return false;
    mCurrent = nKWToolTips::kNoTip;
    mTimer.Stop();
    mShown = false;
    post_to_tip(nKWToolTips::kHide, 0);
    return true;
}

void cKWWinToolTipMgr::tick(void* manager) {
    auto* self = static_cast<cKWWinToolTipMgr*>(manager);
    self->post(nKWToolTips::kTick, self->mTimerRun);
}

bool cKWWinToolTipMgr::DoMessage(cKWMessage& message) {
    using namespace nKWToolTips;
    auto* info = reinterpret_cast<tKWTipInfo*>(message.data1);
    switch (message.type) {
    case kStartTip: {
        cKWWinToolTip* tip = tip_window();
        if (info == nullptr || tip == nullptr)
            return true;
        hide_tip(mCurrent);
        tip->CopyTipInfo(*info);
        info->tipID = ++mLastId;
        mCurrent = mLastId;
        if ((info->flags & kShowAtOnce) != 0)
            show_tip(mCurrent);
        if ((info->flags & kNoTimeout) != 0) {
            if (!mShown)
                show_tip(mCurrent);
            mTimer.Stop();
        } else {
            mTicks = 0;
            mDelayTicks = 1;
            mTimeoutTicks = 3;
            mTimer.Stop();
            mTimerRun = ++gLastTimerRun;
            mTimer.StartPeriodic(0, nullptr);
        }
        return true;
    }
    case kUpdateTip:
        if (info != nullptr && mShown)
            if (cKWWinToolTip* tip = tip_window()) {
                tip->CopyTipInfo(*info);
                show_tip(info->tipID);
            }
        return true;
    case kStopTip:
        hide_tip(uint32(message.data1));
        return true;
    case kHideAnyTip:
        hide_tip(kAnyTip);
        return true;
    case kTextColourOfTip:
    case kBackgroundColourOfTip:
        if (uint32(message.data1) == mCurrent && mCurrent != kNoTip)
            post_to_tip(message.type == kTextColourOfTip ? kTextColour : kBackgroundColour, message.data2);
        return true;
    case kTick: {
        if (uint32(message.data1) != mTimerRun || !mTimer.IsRunning())
            return true; // posted by a run that has ended since
        ++mTicks;
        const uint32 id = mCurrent;
        if (mShown && mTicks >= mTimeoutTicks) {
            hide_tip(id);
            post(kTipTimedOut, id);
        } else if (!mShown && mTicks >= mDelayTicks && id != kNoTip) {
            show_tip(id);
            post(kTipShown, id);
        }
        return true;
    }
    default:
        return false;
    }
}
