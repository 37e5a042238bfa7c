#include "ui/base/win/kw_win.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/object/ref_slot.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_cursors.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/keys/kw_win_key_accelerator_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/manager/routing_state.h"
#include "util/data/kw_variant.h"

cKWWin::cBusyScope* cKWWin::spInnermostBusy = nullptr;
uint64 cKWWin::sLastBranchLook = 0;
uint64 cKWWin::sBufferChanges = 0;
uint64 cKWWin::sTreeAdditions = 0;
uint64 cKWWin::sHoldChanges = 0;
uint64 cKWWin::sDispatch = 0;
uint64 cKWWin::sLastDispatch = 0;
cKWWin::cEventLoopLevel* cKWWin::spLoops = nullptr;
std::vector<cKWWin*>* cKWWin::spWaitingRelease = nullptr;
uint8 cKWWin::sWaitingForEnd = 0;
uint64 cKWWin::sHitLayout = 1;
cKWWin::cWayDelivery* cKWWin::spWayDeliveries = nullptr;
bool cKWWin::sHitByArea = false;

// ---- Plain dispatch ----

namespace {

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
// Whether a window's class keeps cKWWin's DoMessage is read from its table of virtual functions,
// in the C++ ABI of this system's compilers on x86-64 (Itanium): a pointer to a virtual member
// function holds 1 + the byte offset of the function's entry in the table.
constexpr bool kReadsDispatchTables = true;
const void* DoMessageOf(const cIKWMessageTarget* target) {
    const auto member = &cIKWMessageTarget::DoMessage;
    struct {
        uintptr_t entryPlusOne;
        ptrdiff_t adjustment;
    } pointer;
    static_assert(sizeof(member) == sizeof(pointer));
    std::memcpy(&pointer, &member, sizeof pointer);
    const void* const* table = *reinterpret_cast<const void* const* const*>(target);
    return table[(pointer.entryPlusOne - 1) / sizeof(void*)];
}
#else
// Elsewhere every window takes the way through DoMessage.
constexpr bool kReadsDispatchTables = false;
const void* DoMessageOf(const cIKWMessageTarget*) {
    return nullptr;
}
#endif

// cKWWin's own DoMessage, read from the table of a window while its cKWWin part is being made.
const void* gPlainDoMessage = nullptr;

} // namespace

// ---- Life cycle ----

cKWWin::cKWWin() : mpWinMgr(JN::WM()), mpChildren(new cKWWinChildList) {
    RegisterWithManager();
    if (mpWinMgr != nullptr)
        mpKeyboard = mpWinMgr->GetKeyboard();
}

cKWWin::cKWWin(cIKWWinMgr* manager, cIKWKeyboard* keyboard)
    : mpWinMgr(manager), mpChildren(new cKWWinChildList), mpKeyboard(keyboard) {
    RegisterWithManager();
}

void cKWWin::RegisterWithManager() {
    if (kReadsDispatchTables && gPlainDoMessage == nullptr)
        gPlainDoMessage = DoMessageOf(this);
    if (mpWinMgr == nullptr)
        return;
    if (const cKWWinRoutingState* routing = mpWinMgr->GetRoutingState())
        mpRouting = routing;
    mpWinMgr->AddWindowToValidList(this);
}

cKWWin::~cKWWin() {
    // A window whose release waited for a dispatch can still go before that dispatch's end has
    // dealt with it (a window that goes there may take it along): it leaves the list as it goes.
    if (mReleaseWaits) [[unlikely]]
        forget_waiting_release();
    HitLayoutChanged();
    ChildDeleteAll();
    // Children whose destruction waited (a broadcast was running) still go with their parent.
    while (!mpChildren->children.empty()) {
        cIKWWin* child = mpChildren->children.front();
        if (!ChildDeleteAbsolute(child) && !ChildRemove(child))
            break;
    }
    cKWWin::Shutdown();
    if (mpWinMgr != nullptr) {
        mpWinMgr->CleanUpWindowReferences(this);
        mpWinMgr->RemoveWindowFromValidList(this);
    }
    // Whatever is left (a child the loop above could not detach) is released with the record.
    cKWWinChildList* list = mpChildren;
    list->retired = true;
    if (list->readers == 0) {
        for (cIKWWin* child : list->children)
            child->Release();
        delete list;
    }
    for (cIKWWinMessageFilter* filter : mFilters)
        filter->Release();
    for (auto& [id, value] : mParams)
        value->Release();
    if (mpAccelerator != nullptr)
        mpAccelerator->Release();
    if (mpPrivateBuffer != nullptr)
        mpPrivateBuffer->Release();
}

bool cKWWin::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kIKWUnknownIID:
    case kIKWWinIID:
        *out = static_cast<cIKWWin*>(this);
        break;
    case kIKWMessageTargetIID:
        *out = static_cast<cIKWMessageTarget*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

uint32 cKWWin::AddRef() {
    return ++mRefCount;
}

uint32 cKWWin::Release() {
    if (mRefCount <= 1) [[unlikely]]
        return release_last();
    return --mRefCount;
}

[[gnu::noinline]] uint32 cKWWin::release_last() {
    if (!is_held()) {
        delete this;
        return 0;
    }
    // Held by a dispatch under way: the window goes when that dispatch ends, unless somebody takes
    // a reference to it again meanwhile.
    mRefCount = 0;
    if (!mReleaseWaits) {
        mReleaseWaits = true;
        if (spWaitingRelease == nullptr) {
            spWaitingRelease = new std::vector<cKWWin*>;
            sWaitingForEnd |= kReleaseWait;
        }
        spWaitingRelease->push_back(this);
    }
    return 0;
}

[[gnu::noinline]] void cKWWin::forget_waiting_release() {
    mReleaseWaits = false;
    std::erase(*spWaitingRelease, this);
    if (spWaitingRelease->empty()) {
        delete spWaitingRelease;
        spWaitingRelease = nullptr;
        sWaitingForEnd &= uint8(~kReleaseWait);
    }
}

bool cKWWin::Init() {
    if ((mFlags & kWinFlagInit) != 0)
        return true;
    mFlags |= kWinFlagInit;
    if ((mFlags & kWinFlagPBuff) != 0 && IsVisible())
        PrivateBuffer(true);
    SetBufferToDrawToRecursive();
    return true;
}

bool cKWWin::Shutdown() {
    if ((mFlags & kWinFlagInit) == 0)
        return true;
    mFlags &= ~uint32(kWinFlagInit);
    mClosing = true;
    SetKeyboardAccelerator(nullptr);
    for (cIKWWinMessageFilter* filter : mFilters)
        filter->Release();
    mFilters.clear();
    mHasFilters = false;
    note_dispatch();
    mPendingFilterRemovals.clear();
    HideWindow();
    ChildDeleteAll();
    PrivateBuffer(false);
    mClosing = false;
    // Values are released after the map is emptied, so a value's destructor sees a consistent map.
    std::map<uint32, cIKWVariant*> params;
    params.swap(mParams);
    for (auto& [id, value] : params)
        value->Release();
    return true;
}

bool cKWWin::SetWindowManager(cIKWWinMgr* manager) {
    mpWinMgr = manager;
    const cKWWinRoutingState* routing = manager != nullptr ? manager->GetRoutingState() : nullptr;
    mpRouting = routing != nullptr ? routing : cKWWinRoutingState::None();
    return true;
}

bool cKWWin::SetKeyboard(cIKWKeyboard* keyboard) {
    mpKeyboard = keyboard;
    return keyboard != nullptr;
}


void cKWWin::note_dispatch() {
    const bool plain = kReadsDispatchTables && !mHasFilters && DoMessageOf(this) == gPlainDoMessage;
    mpPlainTable = plain ? dispatch_table() : nullptr;
}

// ---- Busy windows ----

[[gnu::noinline]] void cKWWin::cBusyScope::leave_slowly() {
    // Everyone who held the window let go of it meanwhile: it goes now, or at the end of the
    // dispatch that holds it (one nobody owned when the scope began stays where it is).
    if (mEntryCount > 0) {
        mpWindow->mRefCount = 1;
        mpWindow->release_last();
    }
}

bool cKWWin::is_held() const {
    if (mHeldBy == 0)
        return false;
    if (mHeldBy == sDispatch)
        return true;
    for (const cEventLoopLevel* loop = spLoops; loop != nullptr; loop = loop->mpOuter) {
        if (mHeldBy == loop->mDispatch)
            return true;
    }
    return false;
}

bool cKWWin::held_by_loop() const {
    if (mHeldBy == 0)
        return false;
    for (const cEventLoopLevel* loop = spLoops; loop != nullptr; loop = loop->mpOuter) {
        if (mHeldBy == loop->mDispatch)
            return true;
    }
    return false;
}

[[gnu::noinline]] void cKWWin::end_dispatch_slowly(cKWWin* opener, cIKWWinMgr* manager) {
    // The opener stays until the rest has gone, whatever they do to it.
    if (opener != nullptr) {
        manager = opener->mpWinMgr;
        ++opener->mRefCount;
    }
    // Windows that go may release others, which join the list; those still held by an outer
    // dispatch (an event loop runs inside it) wait for that one.
    for (size_t i = 0; spWaitingRelease != nullptr && i < spWaitingRelease->size();) {
        cKWWin* window = (*spWaitingRelease)[i];
        if (window == opener || (window->mRefCount == 0 && window->is_held())) {
            ++i;
            continue;
        }
        spWaitingRelease->erase(spWaitingRelease->begin() + ptrdiff_t(i));
        window->mReleaseWaits = false;
        // A window somebody took a reference to again stays theirs.
        if (window->mRefCount == 0) {
            window->mRefCount = 1;
            delete window;
        }
    }
    // The manager destroys those of the condemned windows that nothing busy is inside.
    if ((sWaitingForEnd & kCondemnedWait) != 0 && manager != nullptr)
        manager->DestroyCondemnedWindows();
    if (opener != nullptr && opener->mReleaseWaits) {
        opener->mReleaseWaits = false;
        spWaitingRelease->erase(std::find(spWaitingRelease->begin(), spWaitingRelease->end(), opener));
    }
    if (spWaitingRelease != nullptr && spWaitingRelease->empty()) {
        delete spWaitingRelease;
        spWaitingRelease = nullptr;
        sWaitingForEnd &= uint8(~kReleaseWait);
    }
    // The hold taken above; the last one when the opener's own release waited.
    if (opener != nullptr)
        opener->Release();
}

bool cKWWin::IsBusyBranch(cIKWWin* window) {
    if (window == nullptr)
        return false;
    auto* const branch = static_cast<cKWWin*>(window);
    // A window alone in its branch (a window taken out of its parent once its children went, as
    // each window of a closing chain is) is busy when a scope is open on it or a dispatch holds it.
    if (branch->mpChildren->children.empty())
        return branch->mBusyScopes > 0 || branch->is_held();
    // A busy window lies in the branch when the window is on its way up the tree. The windows
    // known to lie outside the branch stop a walk: the window's parents, and the windows a walk
    // passed on its way out, marked with this look's number. The window's parents are marked as
    // far up as the scopes need them: a scope on one of them, and the run of scopes out from it
    // each on a parent of the one inside (see cBusyScope), lie outside the branch. In a chain of
    // windows closing, each inside the one before, every window above is busy, and looking at
    // each scope, or walking the whole way up, cost the square of the depth.
    const uint64 look = ++sLastBranchLook;
    cIKWWin* unmarked = window->GetParentWin();
    const auto isParent = [&](cKWWin* w) {
        if (w->mAncestorLook == look)
            return true;
        while (unmarked != nullptr) {
            auto* p = static_cast<cKWWin*>(unmarked);
            p->mAncestorLook = look;
            p->mBranchLook = look;
            unmarked = unmarked->GetParentWin();
            if (p == w)
                return true;
        }
        return false;
    };
    const auto busyBelow = [&](cKWWin* busy) {
        for (cIKWWin* p = busy; p != nullptr; p = p->GetParentWin()) {
            if (p == window)
                return true;
            auto* w = static_cast<cKWWin*>(p);
            if (w->mBranchLook == look)
                return false;
            w->mBranchLook = look;
        }
        return false;
    };
    for (cBusyScope* scope = spInnermostBusy; scope != nullptr;) {
        cKWWin* busy = scope->mpWindow;
        if (busy == window)
            return true;
        if (isParent(busy)) {
            scope = (scope->mRunStamp == sTreeAdditions ? scope->mpRunEnd : scope)->mpOuter;
            continue;
        }
        if (busyBelow(busy))
            return true;
        scope = scope->mpOuter;
    }
    // Windows held by a dispatch under way: the window's own branch is looked through. A branch
    // found holding none stays so until a dispatch holds another window or a window is put under
    // another: closing a chain looked through the rest of the chain for each window.
    const uint64 quiet = sHoldChanges + sTreeAdditions;
    const auto heldInBranch = [quiet](const auto& self, cKWWin* w) -> bool {
        if (w->mUnheldAt == quiet)
            return false;
        if (w->is_held())
            return true;
        for (cIKWWin* child : w->mpChildren->children) {
            if (self(self, static_cast<cKWWin*>(child)))
                return true;
        }
        w->mUnheldAt = quiet;
        return false;
    };
    return heldInBranch(heldInBranch, branch);
}

// ---- Messages ----

[[gnu::noinline]] bool cKWWin::run_message_filters(cKWMessage& message) {
    const bool wasRunning = mFilterPassRunning;
    mFilterPassRunning = true;
    bool consumed = false;
    // By index: a filter may add filters (appended, and offered the message too); removals during
    // the pass wait, so every entry stays where it is. An entry whose removal waits is offered
    // nothing more, in this pass or a later one: its removal was answered as done, and a window
    // that is not plotted (hidden) would otherwise keep handing it every message.
    for (size_t i = 0; i < mFilters.size() && !consumed; ++i) {
        if (!mPendingFilterRemovals.empty() && removal_waits(i))
            continue;
        consumed = mFilters[i]->DoMessage(this, message);
    }
    mFilterPassRunning = wasRunning;
    return consumed;
}

bool cKWWin::removal_waits(size_t index) const {
    // The removals take a filter's entries from the front, so of a filter added n times and
    // removed k times meanwhile, the first k entries are the ones that go.
    cIKWWinMessageFilter* filter = mFilters[index];
    const auto removed = std::count(mPendingFilterRemovals.begin(), mPendingFilterRemovals.end(), filter);
    const auto before = std::count(mFilters.begin(), mFilters.begin() + ptrdiff_t(index) + 1, filter);
    return before <= removed;
}

void cKWWin::apply_pending_filter_removals() {
    std::vector<cIKWWinMessageFilter*> pending;
    pending.swap(mPendingFilterRemovals);
    for (cIKWWinMessageFilter* filter : pending) {
        for (auto it = mFilters.begin(); it != mFilters.end(); ++it) {
            if (*it == filter) {
                mFilters.erase(it);
                filter->Release();
                break;
            }
        }
    }
    mHasFilters = !mFilters.empty();
    note_dispatch();
}

// Inlined into DoMessage: the kinds that travel through whole trees (commands up, moves down) jump
// straight to their handler; the rest take one more call, to the switch below.
[[gnu::always_inline]] inline bool cKWWin::dispatch_message(cKWMessage& m) {
    using namespace nKWWinMsg;
    if (m.type == kCommand) [[likely]]
        return KWOnCommand(uint32(m.data1), m.data2);
    if (m.type == kMouseMove)
        return KWOnMouseMove(MouseX(m), MouseY(m), MouseFlags(m));
    return dispatch_other(m);
}

[[gnu::noinline]] bool cKWWin::dispatch_other(cKWMessage& m) {
    using namespace nKWWinMsg;
    switch (m.type) {
    case kChildDelete:
        return KWOnChildDelete(reinterpret_cast<cIKWWin*>(m.data1), m.data2);
    case kCharacter:
        return KWOnCharacter(char(m.data1 & 0xff));
    case kKeyDown:
    case kKeyUp: {
        const bool handled = m.type == kKeyDown ? KWOnKeyDown(uint32(m.data1), uint32(m.data2))
                                                : KWOnKeyUp(uint32(m.data1), uint32(m.data2));
        if (handled || mpAccelerator == nullptr)
            return handled;
        return AccelerateKeyboardMsg(m);
    }
    case kMouseDownL:
        return KWOnMouseDownL(MouseX(m), MouseY(m), MouseFlags(m));
    case kMouseDownR:
        return KWOnMouseDownR(MouseX(m), MouseY(m), MouseFlags(m));
    case kMouseUpL:
        return KWOnMouseUpL(MouseX(m), MouseY(m), MouseFlags(m));
    case kMouseUpR:
        return KWOnMouseUpR(MouseX(m), MouseY(m), MouseFlags(m));
    case kMouseWheel:
        return KWOnMouseWheel(int32(m.data1), int32(m.data2), MouseFlags(m), int16(uint16(m.data3 & 0xffff)));
    case kKillFocus:
        return KWOnKillFocus(reinterpret_cast<cIKWWin*>(m.data1));
    case kSetFocus:
        return KWOnSetFocus(reinterpret_cast<cIKWWin*>(m.data1));
    case kCaptureChanged:
        return KWOnCaptureChanged(reinterpret_cast<cIKWWin*>(m.data1), reinterpret_cast<cIKWWin*>(m.data2));
    case kMouseEnter:
        return KWOnMouseEnter(reinterpret_cast<cIKWWin*>(m.data1));
    case kMouseExit:
        return KWOnMouseExit(reinterpret_cast<cIKWWin*>(m.data1));
    default:
        return false;
    }
}

[[gnu::noinline]] bool cKWWin::send_message(cIKWWin* window, cKWMessage& message) {
    return IsWindowValid(window) && window->DoMessage(message);
}

[[gnu::noinline]] bool cKWWin::send_message(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2,
                                            uintptr_t d3) {
    cKWMessage message{kind, d1, d2, d3};
    return IsWindowValid(window) && window->DoMessage(message);
}

// Inside a dispatch most windows have no filters and are owned: the window is held until the
// dispatch ends and its handler is jumped to, with nothing left to do when it returns.
bool cKWWin::DoMessage(cKWMessage& message) {
    if (mHasFilters || mRefCount == 0) [[unlikely]]
        return do_message_slowly(message);
    if (sDispatch == 0) [[unlikely]]
        return do_message_opening(message);
    hold();
    return dispatch_message(message);
}

[[gnu::noinline]] bool cKWWin::do_message_slowly(cKWMessage& message) {
    if (mHasFilters)
        return do_message_filtered(message);
    // Nobody owns the window (it may not even live on the heap): it is kept from going by a scope
    // of its own, which never deletes it.
    cBusyScope busy(this);
    return dispatch_message(message);
}

// The first window of a dispatch opens it, and is held as every window the dispatch reaches.
[[gnu::noinline]] bool cKWWin::do_message_opening(cKWMessage& message) {
    cDispatch dispatch(this, cDispatch::cOpensOne{});
    return dispatch_message(message);
}

[[gnu::noinline]] bool cKWWin::do_message_filtered(cKWMessage& message) {
    cBusyScope busy(this);
    if (run_message_filters(message))
        return true;
    return dispatch_message(message);
}

bool cKWWin::KWOnSetFocus(cIKWWin*) {
    repaint_keyboard_focus();
    if (IsVisible())
        return false;
    // Hidden windows whose notification targets lead back round to one that is handing the focus
    // on already keep it there rather than pass it round for ever.
    static std::vector<cIKWWin*> handingOn;
    if (std::find(handingOn.begin(), handingOn.end(), mpNotificationTarget) != handingOn.end())
        return false;
    handingOn.push_back(this);
    SetFocusTo(mpNotificationTarget);
    handingOn.pop_back();
    return false;
}

bool cKWWin::KWOnChildDelete(cIKWWin* child, uintptr_t) {
    return ChildDelete(child);
}

bool cKWWin::PostMsg(cIKWWin* window, const cKWMessage& message) {
    return mpWinMgr != nullptr && mpWinMgr->PostMessageToTarget(window, message);
}

bool cKWWin::PostMsg(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) {
    return PostMsg(window, cKWMessage{kind, d1, d2, d3});
}

// ---- Requests to the window manager ----

cIKWWin* cKWWin::SetFocus() {
    return mpWinMgr != nullptr ? mpWinMgr->KWSetFocus(this) : nullptr;
}

bool cKWWin::SetFocusTo(cIKWWin* window) {
    if (!IsWindowValid(window))
        return false;
    mpWinMgr->KWSetFocus(window);
    return true;
}

cIKWWin* cKWWin::GetFocus() {
    return mpWinMgr != nullptr ? mpWinMgr->KWGetFocus() : nullptr;
}

bool cKWWin::ShowsKeyboardFocus() {
    return mpWinMgr != nullptr && mpWinMgr->KWGetFocus() == this && mpWinMgr->IsFocusFromKeyboard();
}

bool cKWWin::KWOnKillFocus(cIKWWin*) {
    repaint_keyboard_focus();
    return false;
}

bool cKWWin::KWSetCapture() {
    return mpWinMgr != nullptr && mpWinMgr->KWSetCapture(this);
}

bool cKWWin::KWReleaseCapture() {
    return mpWinMgr != nullptr && mpWinMgr->KWReleaseCapture(this);
}

bool cKWWin::KWAmCapturing() {
    return mpWinMgr != nullptr && mpWinMgr->KWGetCapture() == this;
}

// ---- Flags ----

bool cKWWin::SetInstanceID(uint32 id) {
    mInstanceID = id;
    return true;
}

uint32 cKWWin::SetFlag(uint32 flag, bool on) {
    // Flags that only steer behaviour or record painting's own progress change nothing on screen.
    constexpr uint32 kUnseenFlags = kWinFlagMoveable | kWinFlagSizeable | kWinFlagSortable | kWinFlagModal |
                                    kWinFlagInit | kWinFlagAcceptFocus | kWinFlagMouseTrans |
                                    kWinFlagIgnoreMouse | kWinFlagPBuffPainted | kWinFlagPlotQueued;
    // Flags that hit tests read: a way down the tree remembered for the mouse may no longer hold.
    constexpr uint32 kHitFlags = kWinFlagVisible | kWinFlagEnabled | kWinFlagIgnoreMouse | kWinFlagMouseTrans;
    // Hiding or disabling gives up the focus and the capture, and the windows told of it may close
    // this one (a field whose edit ends by closing it): it stays until the change is made, and goes
    // afterwards. A window being shut down is past that.
    std::optional<cBusyScope> holding;
    if (!on && (flag == kWinFlagVisible || flag == kWinFlagEnabled) && (mFlags & kWinFlagInit) != 0)
        holding.emplace(this);
    const bool seenChange = (flag & ~kUnseenFlags) != 0 && ((mFlags & flag) != 0) != on;
    const bool showedBefore = shows_on_screen();
    if (seenChange)
        ask_for_frame();
    const uint32 before = mFlags;
    if (on)
        mFlags |= flag;
    else
        mFlags &= ~flag;
    // A window just shown changes the screen where it now stands, which need not lie inside its
    // parent.
    if (seenChange && !showedBefore)
        ask_for_frame();
    if (((before ^ mFlags) & kHitFlags) != 0)
        HitLayoutChanged();
    switch (flag) {
    case kWinFlagVisible:
        // Below a hidden window no window shows, and none has a buffer to let go of: hiding one of
        // them changes nothing there. (Closing a chain of windows hides each in turn, below the
        // first: going through its branch each time cost the square of the depth again.) A window
        // hidden as it closes leaves what its branch may still hold to its shutdown, which shuts
        // the branch down and lets go of the buffers left.
        if (on || !AnyAncestorHidden() || (!mClosing && branch_holds_private_buffer())) {
            if ((mFlags & kWinFlagPBuff) != 0)
                PrivateBuffer(on);
            else
                child_private_buffers(on);
        }
        if (!on) {
            // A hidden window is given no keys and no mouse input, nor are the windows inside it
            // (a field of a panel hidden under it): the focus and the capture leave them.
            give_up_input_inside();
            const auto inside = [this](cIKWWin* held) {
                return held == this || (IsWindowValid(held) && held->IsWinInParentChain(this));
            };
            // The window under the pointer (this one, or one inside it) hears now that the pointer
            // left it, as it would at the next move: what it shows while hovered (a tip kept until
            // stopped) would stay up over a panel that is gone from the screen. Windows being shut
            // down are past that.
            cIKWWin* hovered = mpRouting->mouse;
            if (mpWinMgr != nullptr && (before & kWinFlagVisible) != 0 && (mFlags & kWinFlagInit) != 0 &&
                inside(hovered) && hovered->GetFlag(kWinFlagInit))
                mpWinMgr->SetCurrentMouseWin(nullptr);
        }
        // A window closing that did not show (inside one hidden before it, as each window of a
        // closing chain below the first is) takes nothing off the screen: its parents were
        // invalidated as the outer window was hidden, and walking up to them from every window of
        // the chain cost the square of its depth.
        if (mpParent != nullptr && (on || !mClosing || showedBefore))
            mpParent->InvalidateSelfAndParents();
        mFlags &= ~uint32(kWinFlagPBuffPainted);
        break;
    case kWinFlagEnabled:
        // A disabled panel's windows take no more input than the panel: a field inside it that
        // kept the focus took every key, a slider that kept the capture every press.
        if (!on)
            give_up_input_inside();
        break;
    case kWinFlagFade:
        if (on) {
            start_fade_in();
        } else {
            // A fade that is switched off ends opaque; left alone, the buffer would keep the alpha
            // of the moment and the window would stay half drawn.
            mFlags |= kWinFlagFade;
            set_fade_state(255, 0);
            mFlags &= ~uint32(kWinFlagFade);
        }
        break;
    case kWinFlagPBuff:
        PrivateBuffer(on && IsVisible());
        break;
    case kWinFlagPBuffTrans:
        if ((mFlags & kWinFlagPBuff) != 0) {
            set_private_buffer_transparency(on);
            InvalidateSelfAndParents();
        }
        break;
    case kWinFlagDelayedPlot:
        SetBufferToDrawToRecursive();
        SetAreaToDrawToRecursive();
        break;
    default:
        break;
    }
    return mFlags;
}

void cKWWin::give_up_input_inside() {
    const auto inside = [this](cIKWWin* held) {
        return held == this || (IsWindowValid(held) && held->IsWinInParentChain(this));
    };
    if (inside(GetFocus())) {
        SetFocusTo(mpNotificationTarget);
        // The target may not take the focus (a dialog made to refuse it) or lie inside this
        // window: the main window takes it then.
        if (mpWinMgr != nullptr && inside(GetFocus()))
            SetFocusTo(mpWinMgr->GetMainWindow());
    }
    if (mpWinMgr != nullptr && inside(mpWinMgr->KWGetCapture()))
        mpWinMgr->KWReleaseCapture(mpWinMgr->KWGetCapture());
}

void cKWWin::ShowWindow() {
    if (IsVisible())
        return;
    SetFlag(kWinFlagVisible, true);
    if ((mFlags & kWinFlagFade) != 0)
        start_fade_in();
}

void cKWWin::HideWindow() {
    if (!IsVisible())
        return;
    // Kept through the fade state below should the loss of the focus or the capture close it.
    std::optional<cBusyScope> holding;
    if ((mFlags & kWinFlagInit) != 0)
        holding.emplace(this);
    SetFlag(kWinFlagVisible, false);
    if ((mFlags & kWinFlagFade) != 0)
        set_fade_state(255, 0);
}

// ---- Caption and keys ----

bool cKWWin::SetCaption(const cIKWString& caption) {
    mCaption = caption;
    return true;
}

bool cKWWin::SetKeyboardAccelerator(cIKWWinKeyAccelerator* accelerator) {
    if (accelerator != mpAccelerator)
        JNHoldInSlot(mpAccelerator, accelerator);
    return true;
}

bool cKWWin::AccelerateKeyboardMsg(cKWMessage& message) {
    return mpAccelerator != nullptr && mpAccelerator->ProcessAccelerator(message);
}

uint32 cKWWin::MakeKeyEquivalent(uint32 key, uint32 modifiers) {
    return (modifiers << 16) | (key & 0xffff);
}

bool cKWWin::CheckKeyEquivalent(uint32 key, uint32 modifiers) {
    return MakeKeyEquivalent(key, modifiers) == mKeyEquivalent;
}

// ---- Cursor ----

bool cKWWin::SetCursor(cIKWCursor* cursor, bool now) {
    mpCursor = cursor;
    if (now)
        UpdateCursor();
    return true;
}

bool cKWWin::UpdateCursor() {
    cIKWCursorManager* manager = GetCursorManager();
    if (mpCursor == nullptr)
        mpCursor = nKWWinHost::GetCursor(manager, nKWWinHost::kArrowCursorID);
    return mpCursor != nullptr && nKWWinHost::SetCursor(manager, mpCursor);
}

// ---- Parameters and filters ----

bool cKWWin::GetParam(uint32 id, cIKWVariant** out) {
    auto it = mParams.find(id);
    if (it == mParams.end())
        return false;
    it->second->AddRef();
    *out = it->second;
    return true;
}

bool cKWWin::SetParam(uint32 id, cIKWVariant* value) {
    auto it = mParams.find(id);
    if (it != mParams.end()) {
        cIKWVariant* old = it->second;
        if (value != nullptr) {
            value->AddRef();
            it->second = value;
        } else {
            mParams.erase(it);
        }
        old->Release();
        return true;
    }
    // A new entry that finds no memory leaves the parameters as they were, and the value unheld.
    if (value != nullptr) {
        mParams.emplace(id, value);
        value->AddRef();
    }
    return true;
}

bool cKWWin::EnumParams(tEnumParamsFunc callback, void* data) {
    if (callback == nullptr)
        return false;
    // A callback may change the parameters: walk a held copy.
    std::vector<std::pair<uint32, cIKWVariant*>> params(mParams.begin(), mParams.end());
    for (auto& [id, value] : params)
        value->AddRef();
    bool result = true;
    for (auto& [id, value] : params) {
        if (result && !callback(this, id, value, data))
            result = false;
        value->Release();
    }
    return result;
}

bool cKWWin::AddMessageFilter(cIKWWinMessageFilter* filter) {
    if (filter == nullptr)
        return false;
    filter->AddRef();
    mFilters.push_back(filter);
    mHasFilters = true;
    note_dispatch();
    return true;
}

bool cKWWin::RemoveMessageFilter(cIKWWinMessageFilter* filter) {
    auto it = mFilters.begin();
    while (it != mFilters.end() && *it != filter)
        ++it;
    if (it == mFilters.end())
        return false;
    if (mFilterPassRunning) {
        // Removed already, as often as it was added: there is nothing left to remove.
        if (std::count(mFilters.begin(), mFilters.end(), filter) <=
            std::count(mPendingFilterRemovals.begin(), mPendingFilterRemovals.end(), filter))
            return false;
        mPendingFilterRemovals.push_back(filter);
        return true;
    }
    mFilters.erase(it);
    mHasFilters = !mFilters.empty();
    note_dispatch();
    filter->Release();
    return true;
}

// ---- Colours ----

bool cKWWin::ConvertRGBToNative(uint8 r, uint8 g, uint8 b, uint32& native) {
    if (mpBufferToDrawTo != nullptr) {
        native = mpBufferToDrawTo->ConvertRGBValueToNative(r, g, b);
        return true;
    }
    return nKWWinHost::Graphics().ConvertRGBValueToNative(native, r, g, b);
}

bool cKWWin::ConvertNativeToRGB(uint32 native, uint8& r, uint8& g, uint8& b) {
    if (mpBufferToDrawTo != nullptr)
        return mpBufferToDrawTo->ConvertNativeValueToRGB(native, r, g, b);
    return nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b);
}

uint32 cKWWin::GetFillColor(uint8& r, uint8& g, uint8& b) {
    r = uint8(mFillColor >> 16);
    g = uint8(mFillColor >> 8);
    b = uint8(mFillColor);
    return mFillColor;
}

void cKWWin::SetFillColor(uint8 r, uint8 g, uint8 b) {
    mFillColor = (uint32(r) << 16) | (uint32(g) << 8) | b;
}

uint32 cKWWin::GetFillColor() {
    uint32 native = 0;
    if (!nKWWinHost::Graphics().ConvertRGBValueToNative(native, uint8(mFillColor >> 16),
                                                        uint8(mFillColor >> 8), uint8(mFillColor)))
        return 0;
    return native;
}

void cKWWin::SetFillColor(uint32 native) {
    uint8 r = 0;
    uint8 g = 0;
    uint8 b = 0;
    if (!nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b))
        r = g = b = 0;
    SetFillColor(r, g, b);
}

bool cKWWin::GetFillColor(cJNColor& color) {
    color = cJNColor(mFillColor);
    return true;
}

bool cKWWin::SetFillColor(cJNColor color) {
    mFillColor = color.value;
    return true;
}

uint32 cKWWin::MakeFillColor(uint8 r, uint8 g, uint8 b) {
    uint32 native = 0;
    return ConvertRGBToNative(r, g, b, native) ? native : 0;
}

uint32 cKWWin::ConvertPackedRGBToNative(uint32 rgb) {
    return MakeFillColor(uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb));
}

uint32 cKWWin::ConvertNativeToPackedRGB(uint32 native) {
    uint8 r = 0;
    uint8 g = 0;
    uint8 b = 0;
    if (!ConvertNativeToRGB(native, r, g, b))
        r = g = b = 0;
    return 0xff000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
}

void cKWWin::SetFadeEffectPeriod(int32 in, int32 out) {
    mFadeInPeriod = in;
    mFadeOutPeriod = out;
}

void cKWWin::GetFadeEffectPeriod(int32& in, int32& out) {
    in = mFadeInPeriod;
    out = mFadeOutPeriod;
}
