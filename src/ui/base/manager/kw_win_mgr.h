// cKWWinMgr, the window manager service (ui/base/manager/kw_win_mgr_interface.h): the main window,
// the set of live windows, focus, capture, the window under the mouse, the modal window, the
// posted-message queue, deferred destruction, key filters and the plot strategy.
//
// Its members are spread over kw_win_mgr.cpp (life cycle, windows, destruction, messages, focus,
// capture, painting, canvas events), kw_win_mgr_input.cpp (mouse and key routing, key filters,
// synthetic input) and kw_win_mgr_modal.cpp (modal loops and the message box).
//
// Destruction waits while the window, or a window inside it, is handling a message or being walked
// (cKWWin::IsBusyBranch), and while a broadcast runs (the busy count, which a modal loop sets aside
// while it runs): such windows are condemned, and each goes at the end of a later dispatch (an event
// of a modal loop among them) once nothing inside it is busy. Platform work goes through the seams
// of ui/base/host/ (the graphic system and canvas, the event queue, the clock).
#pragma once

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/manager/routing_state.h"
#include "ui/base/win/kw_win_interface.h"
#include "util/system/jn_keyboard.h"
#include "util/system/threads/jn_critical_section.h"

class cIKWBuffer;
class cIKWCanvas;
class cIKWFrameWork;
class cIKWMessage2;
class cIKWMessageServer2;

class cKWWinMgr : public cJNSystemService, public cIKWWinMgr {
public:
    // The event numbers of canvas messages (cIKWCanvasMessage::EventType).
    enum eCanvasEvent : uint32 {
        kCanvasSized = 0,
        kCanvasActivated = 2,
        kCanvasDeactivated = 3,
        kCanvasPaint = 4,
        kCanvasSized2 = 5,
        kCanvasRestored = 7,
    };
    // The platform message number that carries the end of a modal loop.
    static constexpr uint32 kEndModalMessageNumber = 0x700;

    cKWWinMgr();
    ~cKWWinMgr() override;
    cKWWinMgr(const cKWWinMgr&) = delete;
    cKWWinMgr& operator=(const cKWWinMgr&) = delete;

    // kIKWWinMgrIID; everything else as a system service.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // The service: Init makes the main window (sized to the canvas when there is one) and puts the
    // manager on the framework's tick list; OnTick delivers the posted messages.
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32 tick) override;

    cIKWWin* GetMainWindow() override { return mRouting.main; }
    bool SetMainWin(cIKWWin* window) override;
    bool GetMainWinAs(uint32 iid, void** out) override;

    bool Plot() override;
    bool AppendToPlotStrategy(cIKWWin* window) override;
    bool ExecutePlotStrategy() override;

    bool KWWinMsgPost(uint32 kind, uintptr_t d1, uintptr_t d2) override;
    bool KWWinMsgPost_Mouse(uint32 kind, int32 x, int32 y, uint32 flags) override;
    bool KWWinMsgPost_Keyboard(uint32 kind, uint32 key, uint32 flags) override;

    bool SendMessageToTarget(cIKWWin* window, cKWMessage& message) override;
    bool SendMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) override;
    // Any thread.
    bool PostMessageToTarget(cIKWWin* window, const cKWMessage& message) override;
    bool PostMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) override;
    bool ProcessPostedMessages() override;

    bool ProcessMouseMessage(cKWMessage& message) override;
    bool ProcessKeyboardMessage(cKWMessage& message) override;
    bool FlushInputMessageQueue() override;

    bool AddWindowToValidList(cIKWWin* window) override;
    bool RemoveWindowFromValidList(cIKWWin* window) override;
    bool CleanUpWindowReferences(cIKWWin* window) override;
    bool DestroyWindow(cIKWWin* window) override;
    bool IsWindowValid(cIKWWin* window) override;
    cIKWWin* GetWindowFromPoint(int32 x, int32 y) override;
    bool SetCurrentMouseWin(cIKWWin* window) override;
    void AddDamage(const cJNRect* area) override;
    bool GetPlotClip(cJNRect& clip) override;
    const cKWWinRoutingState* GetRoutingState() override { return &mRouting; }
    bool IsFocusFromKeyboard() override { return mFocusFromKeyboard; }
    cIKWCanvas* GetCanvas() override;

    cIKWWin* KWGetCapture() override { return mpCapture; }
    bool KWSetCapture(cIKWWin* window) override;
    bool KWReleaseCapture(cIKWWin* window) override;
    bool KWShowCursor(bool show) override;
    cIKWCursorManager* GetCursorManager() override { return mRouting.cursors; }
    bool GetCursorScreenPosition(int32& x, int32& y) override;
    bool GetCursorRelativePosition(cIKWWin* window, int32& x, int32& y) override;
    bool SetCursorPosition(int32 x, int32 y) override;

    cIKWWin* KWGetFocus() override { return mpFocus; }
    cIKWWin* KWSetFocus(cIKWWin* window) override;
    cIKWKeyboard* GetKeyboard() override { return &mKeyboard; }
    bool KWRegisterKeyFilter(cIKWWinMessageFilter* filter) override;
    bool KWUnregisterKeyFilter(cIKWWinMessageFilter* filter) override;

    uint32 DoModalWin(cIKWWin* window) override;
    bool IsModal() override { return mModalNestCount != 0; }
    uint32 GetModalNestCount() override { return mModalNestCount; }
    uint32 KWMsgBox(const cIKWString& text, const cIKWString& caption, uint32 style, bool, uint32) override;
    bool SetKWMsgBoxCMDID(uint32, uint32, bool) override { return false; }
    bool GetKWMsgBoxCMDID(uint32&, uint32&, bool&) override { return false; }

    bool DebugIsFocusGadgetVisible() override { return false; }
    void DebugSetFocusGadgetVisible(bool) override {}
    bool DebugIsCaptureGadgetVisible() override { return false; }
    void DebugSetCaptureGadgetVisible(bool) override {}
    bool DebugIsInvalidateGadgetVisible() override { return false; }
    void DebugSetInvalidateGadgetVisible(bool) override {}
    void DebugDumpWindowList() override {}

    bool EndModal(cIKWWin* window, uint32 code) override;
    bool DestroyCondemnedWindows() override;

    bool InvalidateAllWindows();
    bool DestroyWindowAbsolute(cIKWWin* window);
    bool IsWindowOrParentInCondemnedList(cIKWWin* window);
    int32 IncrementBusyCount();
    int32 DecrementBusyCount();
    bool RunKeyFilters(cKWMessage& message);
    void AddDeferredEndModal(cIKWWin* window, uint32 code);
    // Takes the first end kept for the window; false when none is kept.
    bool TakeDeferredEndModal(cIKWWin* window, uint32& code);
    // One modal window's event loop: waits (1 ms at a time) and dispatches platform events until
    // the end of `window`'s loop arrives, and runs the framework's idle pass after each wait.
    uint32 ModalMessageLoop(cIKWWin* window, cIKWFrameWork* framework);

    // A canvas event (eCanvasEvent): size changes resize the main window, activation is posted to
    // every window, a paint plots the tree. True.
    bool OnCanvasEvent(uint32 event);

    // Connects the manager to the canvas's messages (canvas events, mouse and key input) once a
    // canvas exists; true while connected. Init and each tick try it.
    bool ConnectCanvas();
    void DisconnectCanvas();

    size_t GetPostedMessageCount();
    size_t GetCondemnedCount() const { return mCondemned.size(); }
    size_t GetValidWindowCount() const { return mRouting.valid.size(); }

private:
    // One of the three receivers of the canvas's messages; it belongs to the manager and counts no
    // references.
    class cCanvasTarget : public cIKWMessageTarget2 {
    public:
        enum eKind { kCanvas, kMouse, kKey };
        cCanvasTarget(cKWWinMgr& manager, eKind kind) : mManager(manager), mKind(kind) {}
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage2* message) override;

    private:
        cKWWinMgr& mManager;
        eKind mKind;
    };

    // The target is known by its posting serial as well as its address: a window made where one
    // that went lived is another window, and its messages are not the gone window's (0: the target
    // was no live window when the message was posted, or there is none, a broadcast). A request to
    // delete a child names the child by address alone, so the child's serial at the post is kept
    // too: the request deletes that window or none.
    // A window destroyed while somebody still holds it lives on outside the tree, shut down: the
    // messages posted to it before it went (a command, a repeat or blink it posts itself) are not
    // its any more, so the record keeps how many times the target had been destroyed when it was
    // posted.
    struct tPostedMessage {
        cIKWWin* target;
        uint64 serial;
        cKWMessage message;
        uint64 childSerial = 0;
        uint32 destructions = 0;
    };

    // An end of a modal loop on its way through the platform queue, which carries the window's
    // address alone: the posting serial the window had when the end was posted (0: it was no live
    // window) tells it from a window made at the same address before the end arrives. The end
    // carries its record's tag above its code, so that of two ends with the same window and code
    // (one left by a window that went, one given to the window made where it lived) each arrives
    // as itself.
    struct tEndInFlight {
        cIKWWin* window;
        uint64 serial;
        uint32 code;
        uint32 tag;
    };
    static constexpr unsigned kEndTagShift = 32;
    static_assert(sizeof(uintptr_t) * 8 > kEndTagShift, "an end's tag travels above its code");
    // Takes the record of an end that arrived (`tag` 0: it came by another way than the manager);
    // whether it is for the live window at that address.
    bool TakeEndInFlight(cIKWWin* window, uint32 code, uint32 tag);
    // The serial the live window at this address was given when it was made; 0 for no live window.
    // Any thread.
    uint64 PostingSerialOf(const cIKWWin* window);
    // Whether a posted message still belongs to its target: the same live window, not destroyed
    // since the post, nor destroyed and not started again since (a window destroyed while held
    // takes nothing until it is put back in a tree).
    bool TakesPosted(const tPostedMessage& posted);
    bool TakesBroadcast(cIKWWin* window);

    // A window the manager means to hand a message, or the focus, to after other windows' handlers
    // ran (the old mouse window's leave, the old focus window's loss of the focus, a modal loop):
    // the watch notes when the window goes meanwhile (destroyed or taken out of the tree), so that
    // it is left alone. Watches nest; the caller holds the window.
    class cGoneWatch {
    public:
        cGoneWatch(cKWWinMgr& manager, cIKWWin* window)
            : mManager(manager), mOuter(manager.mpGoneWatches), window(window) {
            manager.mpGoneWatches = this;
        }
        ~cGoneWatch() { mManager.mpGoneWatches = mOuter; }
        cGoneWatch(const cGoneWatch&) = delete;
        cGoneWatch& operator=(const cGoneWatch&) = delete;
        bool Went() const { return window == nullptr; }

    private:
        friend class cKWWinMgr;
        cKWWinMgr& mManager;
        cGoneWatch* mOuter;
        cIKWWin* window;
    };

    // Replaces a held window slot, keeping one reference.
    void SizeMainWindowToCanvas(cIKWWin* window);
    void Broadcast(const cKWMessage& message);
    bool ProcessKeyNotification(cKWMessage& note, const std::vector<cIKWWin*>& chain);
    // Input asks the screen for a frame, once until the next paint.
    void AskForFrameOnInput();
    void ask_for_frame_on_input_now();
    // ProcessMouseMessage's way while a window holds the capture or a modal loop runs.
    bool route_to_capture_or_modal(cKWMessage& message);
    // A Tab key no window took hands the keyboard to the next Tab stop of the focus's ring (the
    // previous one with Shift); whether it moved.
    bool move_focus_by_tab(bool backward);
    // ProcessKeyboardMessage's routing of the key, before the delivery of what it posted.
    bool route_key(cKWMessage& message);

    cJNCriticalSection mPostedLock;
    std::deque<tPostedMessage> mPosted;
    // A serial for each live window, new for every window made (instance ids can be set by callers,
    // so they are not used), under mPostedLock: a thread that posts reads the target's serial here,
    // without touching a window that the main thread may be destroying.
    struct tPostingState {
        uint64 serial;
        // How many times the window was destroyed (it may be held, and put back in a tree, after).
        uint32 destructions = 0;
    };
    std::unordered_map<const cIKWWin*, tPostingState> mPostingSerials;
    uint64 mNextPostingSerial = 1;
    bool mInitialised = false;
    cIKWWin* mpCapture = nullptr;
    cIKWWin* mpFocus = nullptr;
    // Tab gave the focus window the keyboard (the controls then show it); set while Tab gives it.
    bool mFocusFromKeyboard = false;
    bool mGivingFocusByTab = false;
    // The Tab character the canvas sends after a Tab key that moved the focus is that key's: the
    // window that now has the keyboard is not given it.
    bool mTabCharacterPending = false;
    // The last key message was the Tab key's press: a Tab character now is that press's own.
    bool mTabCharacterOfKey = false;
    cIKWWin* mpModal = nullptr;
    // The live windows, the window under the mouse and the cursor manager.
    cKWWinRoutingState mRouting;
    // The innermost watch of a window that may go before its message reaches it.
    cGoneWatch* mpGoneWatches = nullptr;
    cIKWFrameWork* mpFramework = nullptr;
    cJNKeyboard mKeyboard;
    int32 mLastMouseX = 0;
    int32 mLastMouseY = 0;
    uint32 mLastMouseFlags = 0;
    uint32 mModalNestCount = 0;
    bool mPlottingAllowed = true;
    std::deque<cIKWWin*> mPlotStrategy;
    bool mPlotting = false;
    bool mFrameAskedByInput = false;
    // What changed since the last plot: the whole screen, or the bounding box of the areas of the
    // invalidated windows (empty: nothing said what changed, and the plot redraws everything).
    bool mDamageAll = true;
    cJNRect mDamage;
    // The plot under way redraws only mPlotClip.
    bool mPlotClipped = false;
    cJNRect mPlotClip;
    // The screen buffer the last plot drew into: a new one holds nothing of the old picture.
    cIKWBuffer* mpLastScreen = nullptr;
    int32 mBusyCount = 0;
    std::vector<cIKWWin*> mCondemned;
    uint32 mNextInstanceID = 1;
    // Ends taken by a loop for another window's loop, kept in the order they came, one for each
    // run of the window under way (a window run again from inside its own loop has a loop, and an
    // end, for each run), at least one (for a run about to start); a further end replaces the last.
    std::map<cIKWWin*, std::deque<uint32>> mDeferredEndModal;
    // The runs of each window under way, from DoModalWin's start to its return.
    std::map<cIKWWin*, int32> mModalRuns;
    std::vector<tEndInFlight> mEndsInFlight;
    static constexpr size_t kMaxEndsInFlight = 256;
    uint32 mNextEndTag = 1;
    std::vector<cIKWWinMessageFilter*> mKeyFilters;
    cCanvasTarget mCanvasTarget{*this, cCanvasTarget::kCanvas};
    cCanvasTarget mMouseTarget{*this, cCanvasTarget::kMouse};
    cCanvasTarget mKeyTarget{*this, cCanvasTarget::kKey};
    cIKWCanvas* mpCanvas = nullptr;
    cIKWMessageServer2* mpCanvasServer = nullptr;

    // Options, fixed at construction.
    bool mCaptureTakeOver = true;
    bool mTrackMouseOutsideModal = false;
    bool mModalReleasesCapture = true;
    bool mModalShows = true;
    bool mModalToFront = true;
    bool mModalAlwaysLeavesParent = false;
    bool mModalLeavesGivenParent = true;
};
