// The input side of the window manager: mouse messages go to the capture window, else into the
// modal window, else down the tree from the main window; a key message goes to the focus window
// (or the main window) alone, with a key-about-to-be-delivered notification (kind 26) before it
// and a key-not-handled notification (kind 27) after an unhandled key, which the key filters and
// the target's ancestors see. A Tab key that nobody handles moves the focus to the next control
// of the window that holds it (tab_order.h). Synthetic input goes to the platform's event queue.
#include <algorithm>
#include <utility>

#include "ground/auto_ref_count.h"
#include "ui/base/host/win_event_queue.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/manager/tab_order.h"

namespace {

constexpr uintptr_t kTabKey = 0x09;

// The platform message number of a toolkit kind; 0 for a kind without one.
uint32 PlatformMessageNumber(uint32 kind) {
    switch (kind) {
    case nKWWinMsg::kKeyDown: return 0x100;
    case nKWWinMsg::kKeyUp: return 0x101;
    case nKWWinMsg::kMouseDownL: return 0x201;
    case nKWWinMsg::kMouseDownR: return 0x204;
    case nKWWinMsg::kMouseUpL: return 0x202;
    case nKWWinMsg::kMouseUpR: return 0x205;
    case nKWWinMsg::kMouseMove: return 0x200;
    case nKWWinMsg::kMouseWheel: return 0x20a;
    case nKWWinMsg::kEndModal: return cKWWinMgr::kEndModalMessageNumber;
    case nKWWinMsg::kActivation: return 0x1c;
    default: return 0;
    }
}

// Key flags of the toolkit as the platform's mouse-message flags.
uint32 PlatformMouseFlags(uint32 flags) {
    uint32 out = 0;
    if (flags & nKWWinMsg::kFlagShift)
        out |= 0x4;
    if (flags & nKWWinMsg::kFlagControl)
        out |= 0x8;
    if (flags & nKWWinMsg::kFlagLeftButton)
        out |= 0x1;
    if (flags & nKWWinMsg::kFlagRightButton)
        out |= 0x2;
    if (flags & nKWWinMsg::kFlagMiddleButton)
        out |= 0x10;
    return out;
}

void ToWindowCoordinates(cIKWWin* window, cKWMessage& message) {
    int32 x = int32(message.data1);
    int32 y = int32(message.data2);
    window->ScreenToWindowCoordinates(x, y);
    message.data1 = nKWWinMsg::Word(x);
    message.data2 = nKWWinMsg::Word(y);
}

} // namespace

// Once between two paints is enough: a burst of mouse moves asks for one frame.
void cKWWinMgr::AskForFrameOnInput() {
    if (!mFrameAskedByInput)
        ask_for_frame_on_input_now();
}

[[gnu::noinline]] void cKWWinMgr::ask_for_frame_on_input_now() {
    mFrameAskedByInput = true;
    // A control may change its look on input without invalidating: the next plot is whole.
    AddDamage(nullptr);
    nKWWinHost::Graphics().RequestFrame();
}

bool cKWWinMgr::ProcessMouseMessage(cKWMessage& message) {
    using namespace nKWWinMsg;
    const int32 x = int32(message.data1);
    const int32 y = int32(message.data2);
    mLastMouseX = x;
    mLastMouseY = y;
    mLastMouseFlags = MouseFlags(message);
    // Input is what changes an idle screen: its frame is painted even when the control it reached
    // changed its look without saying so.
    AskForFrameOnInput();
    // The capture and the modal window are rare: their ways are out of line, so that the way of
    // nearly every message, straight into the main window, saves and restores little.
    if (mpCapture != nullptr || mpModal != nullptr)
        return route_to_capture_or_modal(message);
    // The root keeps itself alive while a message goes down it.
    return mRouting.main != nullptr && mRouting.main->ProcessCursorMessage(message);
}

[[gnu::noinline]] bool cKWWinMgr::route_to_capture_or_modal(cKWMessage& message) {
    using namespace nKWWinMsg;
    const int32 x = int32(message.data1);
    const int32 y = int32(message.data2);
    if (mpCapture != nullptr) {
        cJNAutoRefCount<cIKWWin> capture(mpCapture);
        if (message.type == kMouseMove) {
            ToWindowCoordinates(capture, message);
            if (!SetCurrentMouseWin(capture) && mRouting.mouse != capture)
                return false; // it went as the mouse windows heard of the change
            return capture->DoMessage(message);
        }
        if (!capture->IsEnabled()) {
            SetCurrentMouseWin(mRouting.main != nullptr ? mRouting.main->GetChildWindowFromPoint(x, y) : nullptr);
            return false;
        }
        ToWindowCoordinates(capture, message);
        cGoneWatch pressed(*this, capture);
        if (message.type == kMouseDownL || message.type == kMouseDownR) {
            capture->PullToFront();
            // The old focus window hears of it first, and may close the capture window.
            KWSetFocus(capture);
        }
        if (pressed.Went() || (!SetCurrentMouseWin(capture) && mRouting.mouse != capture))
            return false;
        return capture->DoMessage(message);
    }

    if (mpModal != nullptr) {
        cJNAutoRefCount<cIKWWin> modal(mpModal);
        const bool inside = modal->IsVisible() && modal->IsPointInWindowScreenCoordinates(x, y);
        if (inside && (message.type == kMouseMove || modal->IsEnabled()))
            return modal->ProcessCursorMessage(message);
        if (mTrackMouseOutsideModal && mRouting.main != nullptr)
            SetCurrentMouseWin(mRouting.main->GetChildWindowFromPoint(x, y));
        return false;
    }
    return false;
}

bool cKWWinMgr::ProcessKeyNotification(cKWMessage& note, const std::vector<cIKWWin*>& chain) {
    for (cIKWWin* window : chain) {
        if (IsWindowValid(window) && window->DoMessage(note))
            return true;
    }
    return false;
}

bool cKWWinMgr::ProcessKeyboardMessage(cKWMessage& message) {
    const bool handled = route_key(message);
    // What the controls posted as the key reached them (a box ticked with Space posts its command,
    // which switches the next control on) is delivered before the next key: the keys of one frame
    // come before the frame's delivery, and a Tab right after the Space passed over that control.
    ProcessPostedMessages();
    return handled;
}

bool cKWWinMgr::route_key(cKWMessage& message) {
    using namespace nKWWinMsg;
    if (message.type == kKeyDown)
        mKeyboard.ProcessKeyDown(uint32(message.data1));
    else if (message.type == kKeyUp)
        mKeyboard.ProcessKeyUp(uint32(message.data1));
    AskForFrameOnInput();
    // The Tab character that follows a Tab key is that key's, and is not typed once the key moved
    // the focus. A Tab character that follows no Tab key while the key is down is a repeat of the
    // held key (the canvas sends repeats as characters alone): it is a press of the key again.
    if (message.type == kCharacter || message.type == kKeyDown) {
        const bool tabCharacter = message.type == kCharacter && message.data1 == kTabKey;
        const bool pending = mTabCharacterPending;
        const bool ofKey = mTabCharacterOfKey;
        mTabCharacterPending = false;
        mTabCharacterOfKey = message.type == kKeyDown && message.data1 == kTabKey;
        if (pending && tabCharacter)
            return true;
        if (tabCharacter && !ofKey && mKeyboard.IsKeyDown(kTabKey)) {
            cKWMessage again{kKeyDown, kTabKey, message.data2, message.data3};
            route_key(again);
            mTabCharacterOfKey = false;
            // Where the key stayed (a control that uses Tab took it), its character goes on.
            if (std::exchange(mTabCharacterPending, false))
                return true;
        }
    }

    cIKWWin* target = nullptr;
    if (IsWindowValid(mpFocus) && mpFocus->IsEnabled())
        target = mpFocus;
    else if (IsWindowValid(mRouting.main) && mRouting.main->IsEnabled())
        target = mRouting.main;
    if (target == nullptr)
        return false;

    // The target and its ancestors are held for the whole climb: a handler may close any of them.
    std::vector<cJNAutoRefCount<cIKWWin>> held;
    std::vector<cIKWWin*> chain;
    for (cIKWWin* w = target; w != nullptr; w = w->GetParentWin()) {
        held.emplace_back(w);
        chain.push_back(w);
    }
    cKWMessage note{kKeyPreview, Word(target), message.type, Word(&message)};
    if (RunKeyFilters(note))
        return true;
    if (ProcessKeyNotification(note, chain))
        return true;
    // The handlers may close windows of the chain (a dialog that closes on the key before its field
    // sees it, or as its field handles it): those that left the tree, and the windows inside them,
    // hear nothing more.
    const auto dropWindowsThatLeft = [&chain] {
        for (size_t i = chain.size() - 1; i > 0; --i) {
            if (chain[i - 1]->GetParentWin() != chain[i]) {
                chain.erase(chain.begin(), chain.begin() + ptrdiff_t(i));
                break;
            }
        }
    };
    dropWindowsThatLeft();
    if (chain.front() == target && IsWindowValid(target) && target->DoMessage(message))
        return true;
    dropWindowsThatLeft();

    // The unhandled key climbs to the modal window when the target lies inside it, else to the root.
    note.type = kKeyNotHandled;
    if (mpModal != nullptr) {
        auto modal = std::find(chain.begin(), chain.end(), mpModal);
        if (modal != chain.end())
            chain.erase(modal + 1, chain.end());
    }
    if (ProcessKeyNotification(note, chain))
        return true;
    if (RunKeyFilters(note))
        return true;
    // Tab that no window took hands the keyboard on, Shift+Tab back (with Control or Alt it is
    // some other command's, as Alt+Tab is the desktop's).
    const uint32 modifiers = uint32(message.data2);
    if (message.type == kKeyDown && message.data1 == kTabKey &&
        (modifiers & (kFlagControl | kFlagAlt)) == 0 && move_focus_by_tab((modifiers & kFlagShift) != 0)) {
        mTabCharacterPending = true;
        return true;
    }
    return false;
}

bool cKWWinMgr::move_focus_by_tab(bool backward) {
    if (!IsWindowValid(mpFocus))
        return false;
    cIKWWin* modal = IsWindowValid(mpModal) ? mpModal : nullptr;
    cIKWWin* next = nKWTabOrder::NextTabStop(mpFocus, mRouting.main, modal, backward);
    if (next == nullptr)
        return false;
    cJNAutoRefCount<cIKWWin> held(next);
    const cIKWWin* before = mpFocus;
    mGivingFocusByTab = true;
    KWSetFocus(next);
    mGivingFocusByTab = false;
    return mpFocus != before;
}

bool cKWWinMgr::KWRegisterKeyFilter(cIKWWinMessageFilter* filter) {
    if (filter == nullptr || std::find(mKeyFilters.begin(), mKeyFilters.end(), filter) != mKeyFilters.end())
        return false;
    filter->AddRef();
    mKeyFilters.push_back(filter);
    return true;
}

bool cKWWinMgr::KWUnregisterKeyFilter(cIKWWinMessageFilter* filter) {
    auto it = std::find(mKeyFilters.begin(), mKeyFilters.end(), filter);
    if (it == mKeyFilters.end())
        return false;
    mKeyFilters.erase(it);
    filter->Release();
    return true;
}

bool cKWWinMgr::RunKeyFilters(cKWMessage& message) {
    // A filter may unregister itself or others while it runs: the pass walks a held copy.
    std::vector<cJNAutoRefCount<cIKWWinMessageFilter>> filters(mKeyFilters.begin(), mKeyFilters.end());
    for (auto& filter : filters) {
        if (filter->DoMessage(nullptr, message))
            return true;
    }
    return false;
}

bool cKWWinMgr::KWWinMsgPost(uint32 kind, uintptr_t d1, uintptr_t d2) {
    uintptr_t word1 = d1;
    if (kind >= nKWWinMsg::kMouseDownL && kind <= nKWWinMsg::kMouseWheel)
        word1 = PlatformMouseFlags(uint32(d1));
    if (kind != nKWWinMsg::kEndModal)
        return nKWWinHost::EventQueue().PostSystemMessage(PlatformMessageNumber(kind), word1, d2);
    // The end of a modal loop travels with the window's address alone: which window that was is
    // noted here, so that a window made at the same address before the end arrives does not take it.
    // A note goes when a loop takes its end; ends that no loop takes (the frame loop drops them)
    // leave theirs, so only the latest are kept.
    const uint32 tag = mNextEndTag;
    if (++mNextEndTag == 0) // 0 is no tag
        mNextEndTag = 1;
    const uint32 code = uint32(d2);
    if (!nKWWinHost::EventQueue().PostSystemMessage(PlatformMessageNumber(kind), word1,
                                                    uintptr_t(code) | (uintptr_t(tag) << kEndTagShift)))
        return false;
    auto* window = reinterpret_cast<cIKWWin*>(d1);
    if (mEndsInFlight.size() >= kMaxEndsInFlight)
        mEndsInFlight.erase(mEndsInFlight.begin());
    mEndsInFlight.push_back({window, PostingSerialOf(window), code, tag});
    return true;
}

bool cKWWinMgr::KWWinMsgPost_Mouse(uint32 kind, int32 x, int32 y, uint32 flags) {
    return KWWinMsgPost(kind, flags, (uint32(y) << 16) | (uint32(x) & 0xffff));
}

bool cKWWinMgr::KWWinMsgPost_Keyboard(uint32 kind, uint32 key, uint32 flags) {
    return KWWinMsgPost(kind, key, flags);
}

bool cKWWinMgr::FlushInputMessageQueue() {
    return nKWWinHost::EventQueue().FlushInputMessageQueue();
}
