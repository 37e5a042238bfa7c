#include "ui/base/manager/kw_win_mgr.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/object/ref_slot.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_cursors.h"
#include "ui/base/host/win_event_queue.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/win/kw_win.h"

namespace {

// A nested DestroyCondemnedWindows answers false at once.
int32 gDestroyCondemnedDepth = 0;
// How many posted records the current round of ProcessPostedMessages still handles; a nested call
// (from a delivered message) continues the same round.
int32 gPostedCountdown = 0;

} // namespace

cKWWinMgr::cKWWinMgr() : cJNSystemService(kKWWinMgrServiceID, kKWWinMgrPriority, kKWWinMgrTickPriority) {}

cKWWinMgr::~cKWWinMgr() {
    Shutdown();
    for (cIKWWinMessageFilter* filter : mKeyFilters)
        filter->Release();
}

bool cKWWinMgr::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinMgrIID) {
        *out = static_cast<cIKWWinMgr*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

// ---- Life cycle ----

bool cKWWinMgr::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    auto* main = new cKWWin(this, &mKeyboard);
    JNHoldInSlot(mRouting.main, main);
    SizeMainWindowToCanvas(main);
    main->Init();
    mpFramework = JNGetFramework();
    if (mpFramework != nullptr)
        mpFramework->AddToTick(this);
    mRouting.cursors = nKWWinHost::MakeCursorManager();
    ConnectCanvas();
    return true;
}

bool cKWWinMgr::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    DisconnectCanvas();
    cJNAutoRefCount<cIKWWin> capture(mpCapture), modal(mpModal), mouse(mRouting.mouse), main(mRouting.main),
        focus(mpFocus);
    JNHoldInSlot(mpCapture, nullptr);
    JNHoldInSlot(mpModal, nullptr);
    JNHoldInSlot(mRouting.mouse, nullptr);
    if (main)
        main->Shutdown();
    JNHoldInSlot(mRouting.main, nullptr);
    nKWWinHost::ReleaseCursorManager(mRouting.cursors);
    mRouting.cursors = nullptr;
    JNHoldInSlot(mpFocus, nullptr);
    if (mpFramework != nullptr)
        mpFramework->RemoveFromTick(this);
    return true;
}

bool cKWWinMgr::OnTick(uint32) {
    if (mpCanvasServer == nullptr)
        ConnectCanvas();
    ProcessPostedMessages();
    return true;
}

// ---- The main window ----

void cKWWinMgr::SizeMainWindowToCanvas(cIKWWin* window) {
    cJNRect canvas;
    if (window != nullptr && nKWWinHost::Graphics().GetCanvasArea(canvas))
        window->SetArea(0, 0, canvas.Width(), canvas.Height());
}

bool cKWWinMgr::SetMainWin(cIKWWin* window) {
    if (window == mRouting.main)
        return true;
    if (mInitialised) {
        KWSetFocus(nullptr);
        KWReleaseCapture(mpCapture);
    }
    JNHoldInSlot(mRouting.main, window);
    if (mInitialised && window != nullptr) {
        SizeMainWindowToCanvas(window);
        window->Init();
        KWSetFocus(window);
    }
    return true;
}

bool cKWWinMgr::GetMainWinAs(uint32 iid, void** out) {
    return mRouting.main != nullptr && mRouting.main->QueryInterface(iid, out);
}

cIKWCanvas* cKWWinMgr::GetCanvas() {
    return nKWWinHost::Graphics().GetCanvas();
}

// ---- Live windows ----

bool cKWWinMgr::AddWindowToValidList(cIKWWin* window) {
    if (window == nullptr || mRouting.valid.Contains(window))
        return false;
    if (window->GetInstanceID() == 0)
        window->SetInstanceID(mNextInstanceID++);
    mRouting.valid.Insert(window);
    cJNLock lock(mPostedLock);
    mPostingSerials[window] = tPostingState{mNextPostingSerial++};
    return true;
}

bool cKWWinMgr::RemoveWindowFromValidList(cIKWWin* window) {
    // A window that goes takes its waiting destruction and modal end code with it.
    auto condemned = std::find(mCondemned.begin(), mCondemned.end(), window);
    if (condemned != mCondemned.end())
        mCondemned.erase(condemned);
    mDeferredEndModal.erase(window);
    std::erase(mPlotStrategy, window);
    {
        cJNLock lock(mPostedLock);
        mPostingSerials.erase(window);
    }
    return mRouting.valid.Erase(window);
}

bool cKWWinMgr::IsWindowValid(cIKWWin* window) {
    return mRouting.valid.Contains(window);
}

bool cKWWinMgr::CleanUpWindowReferences(cIKWWin* window) {
    const auto inside = [window](cIKWWin* held) {
        return held == window || held->IsWinInParentChain(window);
    };
    if (IsWindowValid(mpCapture) && inside(mpCapture))
        KWReleaseCapture(mpCapture);
    if (IsWindowValid(mpFocus)) {
        if (inside(mpFocus)) {
            cIKWWin* target = IsWindowValid(window) ? window->GetNotificationTarget() : nullptr;
            cIKWWin* next = IsWindowValid(target) ? target : mRouting.main;
            // While a modal window runs the keys stay in it: a window that leaves with the focus
            // and would hand it to one outside the modal window (the drag window, a child of the
            // main window, at the end of a drag made in a dialog) hands it to the modal window.
            if (IsWindowValid(mpModal) && !inside(mpModal) && next != nullptr && next != mpModal &&
                !next->IsWinInParentChain(mpModal))
                next = mpModal;
            KWSetFocus(next);
            // The target may not take the focus (a panel made to refuse it) or lie inside the
            // window itself: the main window takes it then. Where none can, nobody has it, rather
            // than the window that goes, which would take every key after it was shut down (or
            // be held past its end when it is the main window let go of).
            if (IsWindowValid(mpFocus) && inside(mpFocus))
                KWSetFocus(mRouting.main);
            if (IsWindowValid(mpFocus) && inside(mpFocus)) {
                cIKWWin* old = mpFocus;
                const bool tell = old->GetFlag(cIKWWin::kWinFlagInit);
                if (tell)
                    old->AddRef();
                JNReleaseSlot(mpFocus);
                if (tell) {
                    SendMessageToTarget(old, nKWWinMsg::kKillFocus, 0, 0, 0);
                    old->Release();
                }
            }
        }
    } else {
        KWSetFocus(mRouting.main);
    }
    if (mRouting.mouse != nullptr && (!IsWindowValid(mRouting.mouse) || inside(mRouting.mouse))) {
        // A window taken out of the tree under the pointer hears that the pointer left it, as it
        // would have at the next move: what it shows while hovered (a tip kept until stopped)
        // would stay up for good. One shut down already is past that.
        cJNAutoRefCount<cIKWWin> left(IsWindowValid(mRouting.mouse) ? mRouting.mouse : nullptr);
        JNHoldInSlot(mRouting.mouse, nullptr);
        if (left && left->GetFlag(cIKWWin::kWinFlagInit))
            SendMessageToTarget(left.get(), nKWWinMsg::kMouseExit, 0, 0, 0);
    }
    for (cGoneWatch* watch = mpGoneWatches; watch != nullptr; watch = watch->mOuter) {
        if (watch->window != nullptr && inside(watch->window))
            watch->window = nullptr;
    }
    return true;
}

// ---- Destruction ----

bool cKWWinMgr::DestroyWindow(cIKWWin* window) {
    // The pointer of a window that went (named by a child-delete request posted before its owner
    // destroyed it, say) is not looked into, nor kept for later (a window made where it lived is not
    // the one meant): its references are dropped and the answer is false.
    if (!IsWindowValid(window))
        return DestroyWindowAbsolute(window);
    if (mBusyCount > 0 || cKWWin::IsBusyBranch(window)) {
        // One shut down already (taken out with its panel while a dispatch still holds it) is
        // closed for good though it waits: what was posted to it, and broadcasts, no longer reach it.
        if (!window->GetFlag(cIKWWin::kWinFlagInit)) {
            cJNLock lock(mPostedLock);
            ++mPostingSerials[window].destructions;
        }
        if (!IsWindowOrParentInCondemnedList(window)) {
            mCondemned.push_back(window);
            cKWWin::SetCondemnedWaiting(true);
        }
        return true;
    }
    return DestroyWindowAbsolute(window);
}

bool cKWWinMgr::DestroyWindowAbsolute(cIKWWin* window) {
    if (IsWindowValid(window)) {
        cJNLock lock(mPostedLock);
        ++mPostingSerials[window].destructions;
    }
    CleanUpWindowReferences(window);
    if (!IsWindowValid(window))
        return false;
    // A window its parent is taking out of its list (it is closed as it hears of it, or as a
    // window inside it loses the focus) still names that parent, which no longer lists it: the
    // parent would only hand it back here. It goes as a window without a parent.
    cIKWWin* parent = window->GetParentWin();
    if (IsWindowValid(parent) && parent->ChildExists(window))
        return parent->ChildDeleteAbsolute(window);
    window->AddRef();
    window->Shutdown();
    window->Release();
    return true;
}

bool cKWWinMgr::DestroyCondemnedWindows() {
    if (gDestroyCondemnedDepth > 0)
        return false;
    ++gDestroyCondemnedDepth;
    // Each window goes once nothing inside it is busy, whatever else is: a modal loop runs inside
    // the dispatch that opened it, and the windows closed during the loop (a panel of the dialog
    // closed by its own button) must go as each of its events ends, not when the loop's dispatch
    // does. Those still busy wait for a later end. Destructions made while these run (a window's
    // shutdown may close others) are taken too.
    bool destroyed = true;
    while (destroyed && mBusyCount < 1 && !mCondemned.empty()) {
        destroyed = false;
        std::vector<cIKWWin*> condemned, waiting;
        condemned.swap(mCondemned);
        for (cIKWWin* window : condemned) {
            if (!IsWindowValid(window))
                continue;
            if (cKWWin::IsBusyBranch(window)) {
                waiting.push_back(window);
                continue;
            }
            DestroyWindowAbsolute(window);
            destroyed = true;
        }
        mCondemned.insert(mCondemned.begin(), waiting.begin(), waiting.end());
    }
    cKWWin::SetCondemnedWaiting(!mCondemned.empty());
    --gDestroyCondemnedDepth;
    return true;
}

bool cKWWinMgr::IsWindowOrParentInCondemnedList(cIKWWin* window) {
    for (cIKWWin* condemned : mCondemned) {
        if (condemned == window || (IsWindowValid(window) && window->IsWinInParentChain(condemned)))
            return true;
    }
    return false;
}

int32 cKWWinMgr::IncrementBusyCount() {
    return ++mBusyCount;
}

int32 cKWWinMgr::DecrementBusyCount() {
    if (mBusyCount <= 0) {
        mBusyCount = 0;
        return 0;
    }
    if (--mBusyCount == 0)
        DestroyCondemnedWindows();
    return mBusyCount;
}

// ---- Sending and posting ----

bool cKWWinMgr::SendMessageToTarget(cIKWWin* window, cKWMessage& message) {
    return IsWindowValid(window) && window->DoMessage(message);
}

bool cKWWinMgr::SendMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) {
    cKWMessage message{kind, d1, d2, d3};
    return SendMessageToTarget(window, message);
}

bool cKWWinMgr::PostMessageToTarget(cIKWWin* window, const cKWMessage& message) {
    const uint64 childSerial =
        message.type == nKWWinMsg::kChildDelete ? PostingSerialOf(reinterpret_cast<cIKWWin*>(message.data1)) : 0;
    cJNLock lock(mPostedLock);
    tPostingState target{0};
    if (window != nullptr) {
        if (const auto live = mPostingSerials.find(window); live != mPostingSerials.end())
            target = live->second;
    }
    mPosted.push_back({window, target.serial, message, childSerial, target.destructions});
    return true;
}

bool cKWWinMgr::PostMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) {
    return PostMessageToTarget(window, cKWMessage{kind, d1, d2, d3});
}

size_t cKWWinMgr::GetPostedMessageCount() {
    cJNLock lock(mPostedLock);
    return mPosted.size();
}

void cKWWinMgr::Broadcast(const cKWMessage& message) {
    // Every live window once, in the order they were made; windows made by a handler meanwhile
    // wait for the next broadcast, and windows destroyed meanwhile are passed over. A window is
    // known by its instance id as well, never given twice: one made where a window that went
    // lived is another window.
    std::vector<std::pair<uint32, cIKWWin*>> windows;
    windows.reserve(mRouting.valid.size());
    for (cIKWWin* window : mRouting.valid)
        windows.emplace_back(window->GetInstanceID(), window);
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    IncrementBusyCount();
    for (const auto& [instance, window] : windows) {
        if (!IsWindowValid(window) || window->GetInstanceID() != instance || !TakesBroadcast(window))
            continue;
        cKWMessage copy = message;
        window->DoMessage(copy);
    }
    DecrementBusyCount();
}

uint64 cKWWinMgr::PostingSerialOf(const cIKWWin* window) {
    cJNLock lock(mPostedLock);
    const auto live = mPostingSerials.find(window);
    return live != mPostingSerials.end() ? live->second.serial : 0;
}

bool cKWWinMgr::TakesPosted(const tPostedMessage& posted) {
    if (posted.serial == 0 || !IsWindowValid(posted.target))
        return false;
    uint32 destructions = 0;
    {
        cJNLock lock(mPostedLock);
        const auto live = mPostingSerials.find(posted.target);
        if (live == mPostingSerials.end() || live->second.serial != posted.serial)
            return false;
        destructions = live->second.destructions;
    }
    return destructions == posted.destructions &&
           (destructions == 0 || posted.target->GetFlag(cIKWWin::kWinFlagInit));
}

bool cKWWinMgr::TakesBroadcast(cIKWWin* window) {
    uint32 destructions = 0;
    {
        cJNLock lock(mPostedLock);
        const auto live = mPostingSerials.find(window);
        if (live != mPostingSerials.end())
            destructions = live->second.destructions;
    }
    return destructions == 0 || window->GetFlag(cIKWWin::kWinFlagInit);
}

bool cKWWinMgr::ProcessPostedMessages() {
    if (gPostedCountdown <= 0) {
        cJNLock lock(mPostedLock);
        gPostedCountdown = int32(mPosted.size());
    }
    while (gPostedCountdown-- > 0) {
        tPostedMessage posted;
        {
            cJNLock lock(mPostedLock);
            if (mPosted.empty()) {
                // A nested call took the rest: the next tick starts a round of its own.
                gPostedCountdown = 0;
                break;
            }
            posted = mPosted.front();
            mPosted.pop_front();
        }
        // A child-delete request whose child went (its owner destroyed it first) is dropped, even
        // when a window was made at the same address since: that one was never asked to go.
        if (posted.message.type == nKWWinMsg::kChildDelete &&
            (posted.childSerial == 0 ||
             PostingSerialOf(reinterpret_cast<cIKWWin*>(posted.message.data1)) != posted.childSerial))
            continue;
        if (posted.target == nullptr) {
            Broadcast(posted.message);
        } else if (TakesPosted(posted)) {
            posted.target->DoMessage(posted.message);
        }
    }
    return true;
}

// ---- Focus, capture and the mouse window ----

cIKWWin* cKWWinMgr::KWSetFocus(cIKWWin* window) {
    // A window that is not open (shut down as it closes, and only still held) takes no keys: a
    // field hiding itself inside a panel that is closing would hand the keyboard to that panel.
    if (window == mpFocus || !IsWindowValid(window) || !window->GetFlag(cIKWWin::kWinFlagAcceptFocus) ||
        !window->GetFlag(cIKWWin::kWinFlagInit))
        return mpFocus;
    cJNAutoRefCount<cIKWWin> old(mpFocus);
    if (old) {
        // The window losing the focus may close windows as it hears of it, this one among them (or
        // a panel holding it), or move the focus itself: then this window is not given it.
        cJNAutoRefCount<cIKWWin> next(window);
        const bool wasInitialised = window->GetFlag(cIKWWin::kWinFlagInit);
        cGoneWatch gaining(*this, window);
        SendMessageToTarget(old, nKWWinMsg::kKillFocus, nKWWinMsg::Word(window), 0, 0);
        if (mpFocus != old.get() || gaining.Went() ||
            (wasInitialised && !window->GetFlag(cIKWWin::kWinFlagInit)))
            return mpFocus;
    }
    JNHoldInSlot(mpFocus, window);
    // Set before the window hears of it: the window repaints as it hears, and asks.
    mFocusFromKeyboard = mGivingFocusByTab;
    SendMessageToTarget(window, nKWWinMsg::kSetFocus, nKWWinMsg::Word(old.get()), 0, 0);
    return mpFocus;
}

bool cKWWinMgr::KWSetCapture(cIKWWin* window) {
    if (window == mpCapture || (mpCapture != nullptr && !mCaptureTakeOver))
        return true;
    // The pointer of a window that went takes nothing (it would be held and called later).
    if (window != nullptr && !IsWindowValid(window))
        return true;
    cJNAutoRefCount<cIKWWin> old(mpCapture);
    JNHoldInSlot(mpCapture, window);
    cJNAutoRefCount<cIKWWin> next(window);
    const uintptr_t oldWord = nKWWinMsg::Word(old.get());
    const uintptr_t newWord = nKWWinMsg::Word(window);
    if (old)
        SendMessageToTarget(old, nKWWinMsg::kCaptureChanged, oldWord, newWord, 0);
    // The old window may have moved the capture again as it heard of it (taken it back, say): the
    // window asking for it has been told of that change already, and holds nothing.
    if (window != nullptr && mpCapture == window)
        SendMessageToTarget(window, nKWWinMsg::kCaptureChanged, oldWord, newWord, 0);
    return true;
}

bool cKWWinMgr::KWReleaseCapture(cIKWWin* window) {
    if (window == nullptr || window != mpCapture)
        return false;
    KWSetCapture(nullptr);
    // The window under the pointer hears of the change with the next real move: the platform queue
    // does not take synthetic input.
    KWWinMsgPost_Mouse(nKWWinMsg::kMouseMove, mLastMouseX, mLastMouseY, mLastMouseFlags);
    return true;
}

bool cKWWinMgr::SetCurrentMouseWin(cIKWWin* window) {
    if (window == mRouting.mouse)
        return false;
    cIKWWin* next = IsWindowValid(window) ? window : nullptr;
    cJNAutoRefCount<cIKWWin> held(next);
    if (mRouting.mouse != nullptr && !IsWindowValid(mRouting.mouse))
        JNHoldInSlot(mRouting.mouse, nullptr);
    cJNAutoRefCount<cIKWWin> previous(mRouting.mouse);
    // No window is under the mouse while the two hear of the change: one that hides itself, or
    // leaves the tree, as the mouse leaves it (a pop-up that closes then) is not told a second time
    // that the mouse left it.
    JNHoldInSlot(mRouting.mouse, nullptr);
    // The handlers of the leave and enter messages may destroy the window the mouse enters (a
    // pop-up closed as the mouse leaves its owner for it): such a window is not kept as the mouse
    // window, nor told of anything more.
    cGoneWatch entering(*this, next);
    if (previous)
        SendMessageToTarget(previous, nKWWinMsg::kMouseExit, nKWWinMsg::Word(next), 0, 0);
    if (next != nullptr && !entering.Went())
        SendMessageToTarget(next, nKWWinMsg::kMouseEnter, nKWWinMsg::Word(previous.get()), 0, 0);
    const bool went = next != nullptr && entering.Went();
    JNHoldInSlot(mRouting.mouse, went ? nullptr : next);
    return !went;
}

// ---- Cursor ----

bool cKWWinMgr::KWShowCursor(bool show) {
    return nKWWinHost::Graphics().ShowCursor(show);
}

bool cKWWinMgr::GetCursorScreenPosition(int32& x, int32& y) {
    x = mLastMouseX;
    y = mLastMouseY;
    return true;
}

bool cKWWinMgr::GetCursorRelativePosition(cIKWWin* window, int32& x, int32& y) {
    x = mLastMouseX;
    y = mLastMouseY;
    if (!IsWindowValid(window))
        return false;
    window->ScreenToWindowCoordinates(x, y);
    return true;
}

bool cKWWinMgr::SetCursorPosition(int32 x, int32 y) {
    mLastMouseX = x;
    mLastMouseY = y;
    return nKWWinHost::EventQueue().WarpCursor(x, y);
}

// ---- Painting and canvas events ----

namespace {

bool RectsOverlap(const cJNRect& a, const cJNRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

// One pass of growing a partial plot's box: a shown window that paints straight onto the screen and
// reaches into the box is drawn whole, since not every painter keeps to its draw context's clip
// (text is drawn into the buffer with the control's own clip), so the box takes in its area.
struct cDamageGrowth {
    cIKWBuffer* screen;
    cJNRect box;
    bool grew = false;
};

bool GrowDamageOver(cIKWWin*, uint32, void* object, void* data) {
    auto* window = static_cast<cIKWWin*>(object);
    auto* growth = static_cast<cDamageGrowth*>(data);
    if (!window->IsVisible())
        return true;
    const cJNRect& area = *window->GetAreaAbsolute();
    cJNRect& box = growth->box;
    if (window->GetPrivateBuffer() == nullptr && window->GetBufferToDrawTo() == growth->screen &&
        RectsOverlap(area, box) &&
        (area.left < box.left || area.top < box.top || area.right > box.right || area.bottom > box.bottom)) {
        box = cJNRect(std::min(box.left, area.left), std::min(box.top, area.top),
                      std::max(box.right, area.right), std::max(box.bottom, area.bottom));
        growth->grew = true;
    }
    window->EnumChildren(kIKWWinIID, &GrowDamageOver, data);
    return true;
}

} // namespace

// On a screen that keeps its picture, a plot after a few windows were invalidated redraws only the
// box around them: every window still composes in its order, clipped to the box, so what lands
// inside it is what a whole plot would draw there, and the rest of the screen keeps what it holds.
// The damage gathered during a plot (a window that invalidates itself while it paints) is for the
// next one.
bool cKWWinMgr::Plot() {
    if (!mPlottingAllowed)
        return false;
    cIKWWinGraphics& graphics = nKWWinHost::Graphics();
    cIKWBuffer* screen = graphics.ActiveDrawBuffer();
    const bool partial = !mDamageAll && mDamage.right > mDamage.left && mDamage.bottom > mDamage.top &&
                         screen != nullptr && screen == mpLastScreen && graphics.ScreenKeepsPicture();
    mPlotClipped = partial;
    mPlotClip = mDamage;
    if (partial && mRouting.main != nullptr) {
        // The main window is the manager's own plain window and paints nothing of its own.
        cDamageGrowth growth{screen, mDamage};
        for (size_t rounds = mRouting.valid.size() + 1; rounds > 0; --rounds) {
            growth.grew = false;
            mRouting.main->EnumChildren(kIKWWinIID, &GrowDamageOver, &growth);
            if (!growth.grew)
                break;
        }
        mPlotClip = growth.box;
        mPlotClipped = !growth.grew;
    }
    mDamageAll = false;
    mDamage = cJNRect();
    mpLastScreen = screen;
    mPlotStrategy.clear();
    mPlotting = true;
    mFrameAskedByInput = false;
    if (AppendToPlotStrategy(mRouting.main))
        ExecutePlotStrategy();
    mPlotting = false;
    mPlotClipped = false;
    return true;
}

void cKWWinMgr::AddDamage(const cJNRect* area) {
    if (mDamageAll)
        return;
    if (area == nullptr) {
        mDamageAll = true;
        return;
    }
    if (area->right <= area->left || area->bottom <= area->top)
        return;
    if (mDamage.right <= mDamage.left || mDamage.bottom <= mDamage.top) {
        mDamage = *area;
        return;
    }
    mDamage.left = std::min(mDamage.left, area->left);
    mDamage.top = std::min(mDamage.top, area->top);
    mDamage.right = std::max(mDamage.right, area->right);
    mDamage.bottom = std::max(mDamage.bottom, area->bottom);
}

bool cKWWinMgr::GetPlotClip(cJNRect& clip) {
    if (!mPlotClipped)
        return false;
    clip = mPlotClip;
    return true;
}

bool cKWWinMgr::AppendToPlotStrategy(cIKWWin* window) {
    if (window == nullptr || !mPlotting)
        return false;
    mPlotStrategy.push_back(window);
    return true;
}

bool cKWWinMgr::ExecutePlotStrategy() {
    if (!mPlotting)
        return false;
    while (!mPlotStrategy.empty()) {
        cIKWWin* window = mPlotStrategy.front();
        mPlotStrategy.pop_front();
        if (IsWindowValid(window))
            window->Plot();
    }
    return true;
}

bool cKWWinMgr::InvalidateAllWindows() {
    AddDamage(nullptr);
    for (cIKWWin* window : mRouting.valid)
        window->InvalidateSelf();
    return true;
}

cIKWWin* cKWWinMgr::GetWindowFromPoint(int32 x, int32 y) {
    return mRouting.main != nullptr ? mRouting.main->GetChildWindowFromPoint(x, y) : nullptr;
}

bool cKWWinMgr::OnCanvasEvent(uint32 event) {
    switch (event) {
    case kCanvasSized:
    case kCanvasSized2:
    case kCanvasRestored:
        SizeMainWindowToCanvas(mRouting.main);
        break;
    case kCanvasActivated:
        PostMessageToTarget(nullptr, nKWWinMsg::kActivation, 1, 0, 0);
        break;
    case kCanvasDeactivated:
        KWSetCapture(nullptr);
        PostMessageToTarget(nullptr, nKWWinMsg::kActivation, 0, 0, 0);
        break;
    case kCanvasPaint:
        // The canvas asks for its whole picture.
        AddDamage(nullptr);
        Plot();
        break;
    default:
        break;
    }
    return true;
}
