// Modal windows: DoModalWin runs a window with an event loop of its own until EndModal gives its
// result, while the game keeps running (events are dispatched as they come and the framework idles
// once a frame, as in the frame loop) and mouse input reaches only the modal window. Loops nest:
// the end of an outer loop posted while an inner one runs is kept and posted again as soon as the
// inner loop returns, so nested loops end inside out.
#include <algorithm>
#include <functional>
#include <utility>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/ref_slot.h"
#include "ground/auto_ref_count.h"
#include "os/system_lock.h"
#include "ui/base/controls/kw_win_msg_box_interface.h"
#include "ui/base/host/win_event_queue.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"

namespace {

bool QuitRequested(cIKWFrameWork* framework) {
    cKWFramework* fw = cKWFramework::FrameWork();
    return framework != nullptr && fw != nullptr && static_cast<cIKWFrameWork*>(fw) == framework &&
           fw->IsQuitRequested();
}

} // namespace

bool cKWWinMgr::EndModal(cIKWWin* window, uint32 code) {
    return KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(window), code);
}

bool cKWWinMgr::TakeEndInFlight(cIKWWin* window, uint32 code, uint32 tag) {
    const uint64 live = IsWindowValid(window) ? PostingSerialOf(window) : 0;
    if (tag != 0) {
        const auto tagged =
            std::find_if(mEndsInFlight.begin(), mEndsInFlight.end(), [&](const tEndInFlight& end) {
                return end.tag == tag && end.window == window && end.code == code;
            });
        // Without its record (one posted past the records kept) it names its window by address alone.
        if (tagged == mEndsInFlight.end())
            return live != 0;
        const bool forThisWindow = live != 0 && tagged->serial == live;
        mEndsInFlight.erase(tagged);
        return forThisWindow;
    }
    const auto ofThisEnd = [&](const tEndInFlight& end) { return end.window == window && end.code == code; };
    // The live window's own end first: a record left by a window that went before its end arrived
    // (the frame loop drops ends that no loop waits for) must not stand in for it.
    auto sent = std::find_if(mEndsInFlight.begin(), mEndsInFlight.end(), [&](const tEndInFlight& end) {
        return ofThisEnd(end) && live != 0 && end.serial == live;
    });
    if (sent != mEndsInFlight.end()) {
        mEndsInFlight.erase(sent);
        return true;
    }
    sent = std::find_if(mEndsInFlight.begin(), mEndsInFlight.end(), ofThisEnd);
    // An end that came into the queue by another way than the manager names its window by address
    // alone.
    if (sent == mEndsInFlight.end())
        return live != 0;
    // The end of a window that went.
    mEndsInFlight.erase(sent);
    return false;
}

void cKWWinMgr::AddDeferredEndModal(cIKWWin* window, uint32 code) {
    std::deque<uint32>& kept = mDeferredEndModal[window];
    const auto runs = mModalRuns.find(window);
    const size_t room = runs != mModalRuns.end() && runs->second > 1 ? size_t(runs->second) : 1;
    if (kept.size() < room)
        kept.push_back(code);
    else
        kept.back() = code;
}

bool cKWWinMgr::TakeDeferredEndModal(cIKWWin* window, uint32& code) {
    auto kept = mDeferredEndModal.find(window);
    if (kept == mDeferredEndModal.end())
        return false;
    code = kept->second.front();
    kept->second.pop_front();
    if (kept->second.empty())
        mDeferredEndModal.erase(kept);
    return true;
}

uint32 cKWWinMgr::ModalMessageLoop(cIKWWin* window, cIKWFrameWork* framework) {
    cIKWWinEventQueue& queue = nKWWinHost::EventQueue();
    // Each event is a dispatch of its own: the windows it reaches are let go of when it ends.
    cKWWin::cEventLoopLevel level;
    // So is it outside any broadcast: a dialog opened by a window as it hears one must close the
    // windows the player closes in it (and itself, which ends the loop) while it runs, not when the
    // broadcast ends after it. The broadcast's walk passes over windows that went meanwhile.
    struct cBroadcastSetAside {
        int32& count;
        const int32 kept;
        explicit cBroadcastSetAside(int32& busy) : count(busy), kept(std::exchange(busy, 0)) {}
        ~cBroadcastSetAside() { count = kept; }
    } setAside(mBusyCount);
    // An end given to the window before its loop started, which an outer loop took from the queue
    // and kept, ends this loop at once, as the end would have had it come straight from the queue;
    // kept any longer, it would end a later loop of the window.
    if (uint32 code = 0; TakeDeferredEndModal(window, code))
        return code;
    // The window went from the tree, or waits to be destroyed (see the end of a pass below).
    const auto windowGone = [&] {
        return window->GetParentWin() == nullptr ||
               std::find(mCondemned.begin(), mCondemned.end(), window) != mCondemned.end();
    };
    // A pass takes the input that waited behind its first event only while nothing has ended the
    // loop: what comes after the window went, or after a quit, is for the loop outside it.
    const std::function<bool()> loopEnds = [&] { return windowGone() || QuitRequested(framework); };
    for (;;) {
        cIKWWinEventQueue::tPosted posted;
        bool frameDue = true;
        const cIKWWinEventQueue::eWait waited = queue.WaitForFrameAndDispatch(posted, frameDue, loopEnds);
        if (waited == cIKWWinEventQueue::eWait::kPosted && posted.number == kEndModalMessageNumber) {
            auto* ended = reinterpret_cast<cIKWWin*>(posted.word1);
            const uint32 code = uint32(posted.word2);
            const auto tag = uint32(posted.word2 >> kEndTagShift);
            // The end of a window that went is dropped, whatever window lives where it lived.
            if (TakeEndInFlight(ended, code, tag)) {
                if (ended == window)
                    return code;
                AddDeferredEndModal(ended, code);
            }
        }
        // Other posted messages mean nothing to a modal loop and are dropped.
        // The game goes on at its frame rate, as in the frame loop: it idles once a frame, and not
        // at all while the system is locked (the program in the background), when the pass has
        // handed the frame to the frame loop's locked-frame call instead.
        if (framework != nullptr && frameDue && !MacGlobals::IsSystemLocked())
            framework->OnIdle();
        // A window taken out of the tree while its loop runs (destroyed by its own handler, or with
        // its parent) can be reached by nothing that would end the loop: the loop ends on the pass
        // it went, however much input keeps coming. Only an end it was given on its way out, which
        // the manager still keeps a record of, is waited for while the queue holds anything, and
        // answers its code; without a record (an end posted past the records kept, or by another
        // way) the loop ends at once. So does the loop of a window whose own destruction waits for
        // the dispatch that runs the loop (a dialog opened by a button's handler and closed by its
        // close button): it goes when that dispatch ends, after the loop. (A window whose parent's
        // destruction waits so stays up and is ended as any other.)
        if (windowGone()) {
            const uint64 live = IsWindowValid(window) ? PostingSerialOf(window) : 0;
            const bool endOnItsWay =
                live != 0 && std::any_of(mEndsInFlight.begin(), mEndsInFlight.end(), [&](const tEndInFlight& end) {
                    return end.window == window && end.serial == live;
                });
            if (!endOnItsWay || waited == cIKWWinEventQueue::eWait::kNothing)
                return kKWModalFailed;
        }
        // A quit of the program ends every modal loop, so that the program can shut down.
        if (QuitRequested(framework))
            return kKWModalFailed;
    }
}

uint32 cKWWinMgr::DoModalWin(cIKWWin* window) {
    if (!IsWindowValid(window))
        return kKWModalFailed;
    const bool validParent = IsWindowValid(window->GetParentWin());
    if (!validParent && !IsWindowValid(mRouting.main))
        return kKWModalFailed;
    cIKWMessageServer* server = JN::MS();
    if (server == nullptr)
        return kKWModalFailed;

    cJNAutoRefCount<cIKWWin> rememberedFocus(mpFocus);
    cJNAutoRefCount<cIKWWin> rememberedModal(mpModal);
    cJNAutoRefCount<cIKWWin> held(window);
    struct cRun {
        std::map<cIKWWin*, int32>& runs;
        cIKWWin* window;
        cRun(std::map<cIKWWin*, int32>& r, cIKWWin* w) : runs(r), window(w) { ++runs[window]; }
        ~cRun() {
            if (--runs[window] <= 0)
                runs.erase(window);
        }
    } run(mModalRuns, window);
    // The windows to go back to may be closed before the loop ends, from its first step on (the
    // window losing the capture to the dialog closes the field that had the focus, or a
    // confirmation's answer closes the panel that had it): those are not gone back to, though they
    // are still held.
    cGoneWatch focusToRestore(*this, rememberedFocus);
    cGoneWatch modalToRestore(*this, rememberedModal);
    const auto inside = [&](cIKWWin* w) {
        return w == window || w->IsWinInParentChain(window);
    };

    server->MessageSend(
        cKWMessage{kKWModalBeginMessage, window->GetID(), nKWWinMsg::Word(window), mModalNestCount});
    uint32 result = kKWModalFailed;
    if (window->GetParentWin() == nullptr && !mRouting.main->ChildAdd(window)) {
        server->MessageSend(
            cKWMessage{kKWModalEndMessage, window->GetID(), nKWWinMsg::Word(window), mModalNestCount});
        return result;
    }

    // Shown before it takes the focus: a hidden window hands the focus on to its notification
    // target, and the dialog would start without the keyboard. The windows told of these changes
    // may close the dialog (the window losing the capture closes the panel that holds it): a
    // dialog shut down so is neither shown, given the focus nor run. (One that closes as it takes
    // the focus runs as one closed during its loop: its loop ends at its first pass.)
    const bool open = window->GetFlag(cIKWWin::kWinFlagInit);
    const auto closed = [&] { return open && !window->GetFlag(cIKWWin::kWinFlagInit); };
    if (mModalReleasesCapture && mpCapture != nullptr && mpCapture != window)
        KWSetCapture(nullptr);
    if (mModalShows && !closed())
        window->ShowWindow();
    if (mModalToFront && !closed())
        window->PullToFront();
    if (closed()) {
        server->MessageSend(
            cKWMessage{kKWModalEndMessage, window->GetID(), nKWWinMsg::Word(window), mModalNestCount});
        return result;
    }
    KWSetFocus(window);
    JNHoldInSlot(mpModal, window);
    window->SetFlag(cIKWWin::kWinFlagModal, true);

    ++mModalNestCount;
    result = ModalMessageLoop(window, mpFramework);
    --mModalNestCount;
    // Ends still on their way when the loop returns (a second end given in the same frame) keep
    // their records: the next loop may start before the frame loop takes them from the queue, and a
    // window made where this one lived must not take them for its own.

    window->SetFlag(cIKWWin::kWinFlagModal, false);
    const bool modalStays = IsWindowValid(rememberedModal) && !modalToRestore.Went();
    JNHoldInSlot(mpModal, modalStays ? rememberedModal.get() : nullptr);
    if (uint32 code = 0; rememberedModal && TakeDeferredEndModal(rememberedModal, code))
        EndModal(rememberedModal, code);
    if (mModalAlwaysLeavesParent || (!validParent && mModalLeavesGivenParent)) {
        if (cIKWWin* parent = window->GetParentWin(); IsWindowValid(parent))
            parent->ChildRemove(window);
    }

    if (IsWindowValid(rememberedFocus) && !focusToRestore.Went() && !inside(rememberedFocus))
        KWSetFocus(rememberedFocus);
    else if (IsWindowValid(mpModal) && !inside(mpModal))
        KWSetFocus(mpModal);
    else if (IsWindowValid(mpFocus) && inside(mpFocus))
        KWSetFocus(nullptr);
    if (mpFramework != nullptr)
        mpFramework->OnIdle();

    server->MessageSend(
        cKWMessage{kKWModalEndMessage, window->GetID(), nKWWinMsg::Word(window), mModalNestCount});
    return result;
}

uint32 cKWWinMgr::KWMsgBox(const cIKWString& text, const cIKWString& caption, uint32 style, bool, uint32) {
    cJNAutoRefCount<cIKWWinMsgBox> box;
    cIKWCOM* com = KWCOM();
    if (com == nullptr || !com->GetClassObject(kKWWinMsgBoxClassID, kIKWWinMsgBoxIID, box.AsPPVoidParam()) || !box)
        return kKWMsgBoxFailed;
    if (!box->CreateDlg(text, caption, style))
        return kKWMsgBoxFailed;
    cJNAutoRefCount<cIKWWin> window(box->AsIKWWin());
    if (!window)
        return kKWMsgBoxFailed;
    const uint32 result = DoModalWin(window);
    window->Shutdown();
    return result;
}
