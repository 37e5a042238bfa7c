// cKWWinToolTipMgr, the tool-tip manager: it takes tip requests from controls on the legacy message
// server, keeps the one tip window (a child of the main window), counts the show delay (one tick)
// and the time-out (three ticks) on a 750 ms callback timer that only posts a tick message, and
// posts show, hide and colour messages to the tip window. One tip exists at a time: starting one
// hides the one before.
#pragma once

#include "framework/messages/kw_message.h"
#include "framework/object/game_class_ids.h"
#include "util/system/time/jn_callback_timer.h"

class cIKWFont;
class cIKWWin;
class cKWWinToolTip;

inline constexpr uint32 kIKWWinToolTipMgrIID = 0x22c010cd;

namespace nKWToolTips {
inline constexpr uint32 kTextColourOfTip = 0x22c010d5;
inline constexpr uint32 kBackgroundColourOfTip = 0x22c010d6;
inline constexpr uint32 kTick = 0x533cca1e;
inline constexpr uint32 kTipShown = 0x22c010d3;
inline constexpr uint32 kTipTimedOut = 0x22c010d4;
inline constexpr uint32 kTickPeriod = 750;
inline constexpr uint32 kAnyTip = 0xdeadbeef;
inline constexpr uint32 kNoTip = 0xffffffff;
} // namespace nKWToolTips

class cIKWWinToolTipMgr : public cIKWMessageTarget {
public:
    virtual bool Init(cIKWFont* font, int8 gutterX, int8 gutterY) = 0;
    virtual bool Shutdown() = 0;

protected:
    ~cIKWWinToolTipMgr() = default;
};

class cKWWinToolTipMgr : public cIKWWinToolTipMgr {
public:
    cKWWinToolTipMgr() = default;
    virtual ~cKWWinToolTipMgr();
    // A new manager, its count still 0, as the class registry makes it.
    static cIKWUnknown* CreateNewObject();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return uint32(++mRefCount); }
    uint32 Release() override;
    bool DoMessage(cKWMessage& message) override;
    bool Init(cIKWFont* font, int8 gutterX, int8 gutterY) override;
    bool Shutdown() override;

    bool IsInitialised() const { return mInitialised; }
    bool IsShown() const { return mShown; }
    uint32 CurrentTip() const { return mCurrent; }
    bool TimerRunning() const { return mTimer.IsRunning(); }

private:
    cKWWinToolTip* tip_window();
    bool show_tip(uint32 id);
    bool hide_tip(uint32 id);
    void post(uint32 type, uintptr_t d1);
    void post_to_tip(uint32 kind, uintptr_t d1);
    static void tick(void* manager);

    int32 mRefCount = 0;
    bool mInitialised = false;
    cJNCallbackTimer mTimer;
    uint32 mDelayTicks = 1;
    uint32 mTimeoutTicks = 3;
    uint32 mTicks = 0;
    uint32 mTimerRun = 0; // the number of the timer's run its ticks carry
    bool mShown = false;
    uint32 mLastId = 0;
    uint32 mCurrent = nKWToolTips::kNoTip;
};
