// cKWWin, the base window: the class every window, control and game panel of the toolkit derives
// from, implementing cIKWWin (ui/base/win/kw_win_interface.h). Windows are made with `new` (or by
// class id through the object model), configured, then attached with the parent's ChildAdd, which
// calls Init; the parent holds one reference to each child and the last Release destroys.
//
// The child list is a shared record with a reader count: whoever iterates the children takes a
// read lock, and a writer that finds readers copies the list first (copy-on-write), so handlers may
// add, remove and reorder the children of the window being iterated without disturbing the walk.
//
// A window that is handling a message (or being iterated for painting or for the mouse) is "busy":
// it is kept alive until the dispatch it is part of ends, and its destruction through the window
// manager waits until then (the window is condemned and destroyed after the dispatch), so a handler
// may close its own window. The outermost window of a dispatch marks itself busy for the length of
// its call (a busy scope), which opens the dispatch; every window the dispatch then reaches is held
// until the dispatch ends: it notes the dispatch's number, and a release of its last reference
// meanwhile waits for the end. Holding takes one store and nothing after the window's handler
// returns, so a message that climbs or descends a tree costs one call per level.
//
// Most window classes keep this class's DoMessage. For those (told apart by their table of virtual
// functions, once they are whole) SendMsg hands a command, and the remembered mouse way a move,
// straight to the handler inside a dispatch, as DoMessage would: a command passed up a tree from
// handler to handler then leaves nothing behind on the stack at each level.
//
// The members are spread over kw_win.cpp (life cycle, messages, flags, parameters, colours),
// kw_win_tree.cpp (children, z-order, lookups, mouse delivery), kw_win_geometry.cpp (areas and
// coordinates) and kw_win_paint.cpp (painting, private buffers, fades).
#pragma once

#include <map>
#include <vector>

#include "ui/base/manager/routing_state.h"
#include "ui/base/win/kw_win_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_string.h"

class cIKWWinMgr;

// The child list record, shared between the window and the readers iterating it. Each record holds
// one reference to every child it lists; the list order is the z-order, front-most first.
struct cKWWinChildList {
    std::vector<cIKWWin*> children;
    uint32 readers = 0;
    // The window no longer uses this record; the last reader frees it.
    bool retired = false;
};

class cKWWin : public cIKWWin {
public:
    // Parameter ids of the fade state (painting).
    static constexpr uint32 kParamFadeStartAlpha = 0xe6e998fb;
    static constexpr uint32 kParamFadeStartTime = 0xe6e998fc;
    static constexpr uint32 kParamFadePeriod = 0xe6e998fd;
    static constexpr uint32 kParamFadeWindow = 0xe6e998fe;
    // The control manager's colour id of the transparent colour of private buffers.
    static constexpr uint32 kTransparentColorID = 0x08963f6c;

    // Takes the window manager from JN::WM() and registers with it (which gives the instance id).
    cKWWin();
    // Takes both from the caller and registers with `manager` (the manager's main window).
    cKWWin(cIKWWinMgr* manager, cIKWKeyboard* keyboard);
    // Deletes the children, shuts down, has the manager drop every reference to the window and
    // leaves the manager's set of live windows.
    virtual ~cKWWin();
    cKWWin(const cKWWin&) = delete;
    cKWWin& operator=(const cKWWin&) = delete;

    // 1, kIKWWinIID and kIKWMessageTargetIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Destroys the window at a count of 0 or 1.
    uint32 Release() override;
    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;

    cIKWWinMgr* GetWindowManager() override { return mpWinMgr; }
    bool SetWindowManager(cIKWWinMgr* manager) override;
    cIKWKeyboard* GetKeyboard() override { return mpKeyboard; }
    bool SetKeyboard(cIKWKeyboard* keyboard) override;
    // No window class answers these differently, so calls through a window class (a handler asking
    // for its parent or the main window, or sending a message) compile to plain reads.
    cIKWWin* GetMainWindow() final { return mpRouting->main; }

    cIKWWin* GetParentWin() final { return mpParent; }
    bool SetParentWin(cIKWWin* parent) override;
    uint32 GetChildCount() override { return uint32(mpChildren->children.size()); }
    bool ChildAdd(cIKWWin* child) override;
    bool ChildRemove(cIKWWin* child) override;
    bool ChildDelete(cIKWWin* child) override;
    bool ChildDeleteAbsolute(cIKWWin* child) override;
    bool ChildDeleteAll() override;
    bool ChildExists(cIKWWin* child) override;
    bool ChildExists(uint32 id) override;
    bool IsWinInParentChain(cIKWWin* window) override;
    bool IsWinInChildChain(cIKWWin* window) override;

    bool PullToFront() override;
    bool SendToBack() override;
    bool ChildToFront(cIKWWin* child) override;
    bool ChildToFront(uint32 id) override;
    bool ChildToBack(cIKWWin* child) override;
    bool ChildStepFront(cIKWWin* child) override;
    bool ChildStepBack(cIKWWin* child) override;
    bool MoveRelativeTo(cIKWWin* other, bool before) override;
    bool ChildMoveRelative(cIKWWin* child, cIKWWin* other, bool before) override;
    bool EnumChildren(uint32 iid, tEnumChildrenFunc callback, void* data) override;
    bool SortChildren(tLessFunc less, void* data, bool all) override;

    cIKWWin* GetChildWindowFromID(uint32 id) override;
    cIKWWin* GetChildWindowFromIDRecursive(uint32 id) override;
    bool GetChildAs(uint32 id, uint32 iid, void** out) override;
    bool GetChildAsRecursive(uint32 id, uint32 iid, void** out) override;
    cIKWWin* GetWindowFromPoint(int32 x, int32 y) override;
    cIKWWin* GetChildWindowFromPoint(int32 x, int32 y) override;
    cIKWWin* GetChildWindowFromCursorPoint(int32 x, int32 y) override;

    int32 GetW() override { return JNSaturateToInt32(int64(mArea.right) - mArea.left); }
    int32 GetH() override { return JNSaturateToInt32(int64(mArea.bottom) - mArea.top); }
    int32 GetL() override { return mArea.left; }
    int32 GetT() override { return mArea.top; }
    int32 GetR() override { return mArea.right; }
    int32 GetB() override { return mArea.bottom; }
    const cJNRect* GetArea() override { return &mArea; }
    void GetArea(cJNRect& area) override { area = mArea; }
    const cJNRect* GetAreaAbsolute() override { return &mAreaAbsolute; }
    void GetAreaAbsolute(cJNRect& area) override { area = mAreaAbsolute; }
    bool SetW(int32 width) override;
    bool SetH(int32 height) override;
    bool SetSize(int32 width, int32 height) override;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetArea(const cJNRect& area) override;
    bool KWWinMoveTo(int32 x, int32 y) override;
    bool KWWinOffset(int32 dx, int32 dy) override;
    bool FitRectToWindow(cJNRect& rect, int32 margin) override;
    void ScreenToWindowCoordinates(int32& x, int32& y) override;
    void WindowToScreenCoordinates(int32& x, int32& y) override;
    bool WindowToWindowCoordinates(cIKWWin* other, int32& x, int32& y) override;
    bool IsPointInWindowScreenCoordinates(int32 x, int32 y) override;

    uint32 GetID() override { return mID; }
    void SetID(uint32 id) override { mID = id; }
    uint32 GetInstanceID() override { return mInstanceID; }
    bool SetInstanceID(uint32 id) override;
    bool GetFlag(uint32 flag) override { return (mFlags & flag) != 0; }
    uint32 SetFlag(uint32 flag, bool on) override;
    void ShowWindow() override;
    void HideWindow() override;
    bool IsVisible() override { return (mFlags & kWinFlagVisible) != 0; }
    bool IsEnabled() override { return (mFlags & kWinFlagEnabled) != 0; }

    cIKWString* GetCaption() override { return &mCaption; }
    bool SetCaption(const cIKWString& caption) override;
    cIKWWinKeyAccelerator* GetKeyboardAccelerator() override { return mpAccelerator; }
    bool SetKeyboardAccelerator(cIKWWinKeyAccelerator* accelerator) override;
    bool AccelerateKeyboardMsg(cKWMessage& message) override;
    uint32 GetKeyEquivalent() override { return mKeyEquivalent; }
    void SetKeyEquivalent(uint32 equivalent) override { mKeyEquivalent = equivalent; }
    bool CheckKeyEquivalent(uint32 key, uint32 modifiers) override;
    uint32 MakeKeyEquivalent(uint32 key, uint32 modifiers) override;
    cIKWWin* IsChildKeyEquivalent(uint32 key, uint32 modifiers) override;

    bool ProcessCursorMessage(cKWMessage& message) override;
    bool UpdateCursor() override;
    bool SetCursor(cIKWCursor* cursor, bool now) override;
    void SetNotificationTarget(cIKWWin* target) override { mpNotificationTarget = target; }
    cIKWWin* GetNotificationTarget() override { return mpNotificationTarget; }

    bool KWPaint() override { return true; }
    bool Plot() override;
    void CalcAbsoluteArea() override;
    void InvalidateSelf() override;
    void InvalidateSelfAndParents() override;
    cIKWDrawContext* GetDrawContext() override { return mpDrawContext; }
    cIKWBuffer* GetBufferToDrawTo() override { return mpBufferToDrawTo; }
    bool SetBufferToDrawTo() override;
    bool SetBufferToDrawToRecursive() override;
    bool SetAreaToDrawTo() override;
    bool SetAreaToDrawToRecursive() override;
    const cJNRect* GetAreaToDrawTo() override { return &mAreaToDrawTo; }
    bool PrivateBuffer(bool on) override;
    cIKWBuffer* GetPrivateBuffer() override { return mpPrivateBuffer; }

    uint32 GetFillColor(uint8& r, uint8& g, uint8& b) override;
    void SetFillColor(uint8 r, uint8 g, uint8 b) override;
    uint32 GetFillColor() override;
    void SetFillColor(uint32 native) override;
    bool GetFillColor(cJNColor& color) override;
    bool SetFillColor(cJNColor color) override;
    uint32 MakeFillColor(uint8 r, uint8 g, uint8 b) override;
    void SetFadeEffectPeriod(int32 in, int32 out) override;
    void GetFadeEffectPeriod(int32& in, int32& out) override;
    void SetShadeColor(cJNColor color) override {
        if (mShadeColor.value != color.value)
            ask_for_frame();
        mShadeColor = color;
    }
    void GetShadeColor(cJNColor& color) override { color = mShadeColor; }

    bool GetParam(uint32 id, cIKWVariant** out) override;
    bool SetParam(uint32 id, cIKWVariant* value) override;
    bool EnumParams(tEnumParamsFunc callback, void* data) override;
    bool AddMessageFilter(cIKWWinMessageFilter* filter) override;
    bool RemoveMessageFilter(cIKWWinMessageFilter* filter) override;

    bool SetSize(const cJNPoint& size) override;
    bool CenterWindowInRect(const cJNRect* rect) override;
    bool CenterWindowInRect(const cJNRect& rect) override;
    bool IsPointInWindowWindowCoordinates(int32 x, int32 y) override;
    bool IsPointInWindowParentCoordinates(int32 x, int32 y) override;

    bool PlotComposite() override;
    bool PlotPresent() override;
    void SetFillColorRGB(uint32 rgb) override { mFillColor = rgb; }
    uint32 GetFillColorRGB() override { return mFillColor; }
    uint32 ConvertPackedRGBToNative(uint32 rgb) override;
    uint32 ConvertNativeToPackedRGB(uint32 native) override;

    bool KWOnCharacter(char) override { return false; }
    bool KWOnKeyDown(uint32, uint32) override { return false; }
    bool KWOnKeyUp(uint32, uint32) override { return false; }
    bool KWOnSetFocus(cIKWWin* previous) override;
    bool KWOnKillFocus(cIKWWin* next) override;
    bool KWOnMouseDownL(int32, int32, uint32) override { return false; }
    bool KWOnMouseDownR(int32, int32, uint32) override { return false; }
    bool KWOnMouseUpL(int32, int32, uint32) override { return false; }
    bool KWOnMouseUpR(int32, int32, uint32) override { return false; }
    bool KWOnMouseMove(int32, int32, uint32) override { return false; }
    bool KWOnMouseWheel(int32, int32, uint32, int32) override { return false; }
    bool KWOnCaptureChanged(cIKWWin*, cIKWWin*) override { return false; }
    bool KWOnMouseEnter(cIKWWin*) override { return false; }
    bool KWOnMouseExit(cIKWWin*) override { return false; }
    bool KWOnCommand(uint32, uintptr_t) override { return false; }

    // A command to a live window that dispatches plainly goes straight to its handler, as its
    // DoMessage would take it; everything else takes the way out of line (which asks the live set
    // in full, and calls DoMessage).
    bool SendMsg(cIKWWin* window, cKWMessage& message) final {
        if (message.type == nKWWinMsg::kCommand && mpRouting->valid.AtHome(window) &&
            static_cast<cKWWin*>(window)->dispatches_plainly())
            return static_cast<cKWWin*>(window)->plain_command(uint32(message.data1), message.data2);
        return send_message(window, message);
    }
    bool SendMsg(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) final {
        if (kind == nKWWinMsg::kCommand && mpRouting->valid.AtHome(window) &&
            static_cast<cKWWin*>(window)->dispatches_plainly())
            return static_cast<cKWWin*>(window)->plain_command(uint32(d1), d2);
        return send_message(window, kind, d1, d2, d3);
    }
    bool PostMsg(cIKWWin* window, const cKWMessage& message) override;
    bool PostMsg(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) override;

    // Tab and Shift+Tab hand the keyboard on among the windows of a ring (the window manager,
    // when no window takes the key). A Tab stop is a control that uses keys (a button, a field, a
    // list); Tab gives it the keyboard only while it accepts the focus and it and its parents show
    // and are enabled. A ring is a window whose Tab stops Tab goes round (a framed window, a
    // dialog); the modal window and each window of the main window's own are rings as well.
    virtual bool IsTabStop() { return false; }
    virtual bool IsTabRing() { return false; }
    // Whether the window holds the keyboard and should show it: Tab gave it the focus. A click or
    // the program giving the focus shows nothing, so the look of a clicked control stays as it was.
    bool ShowsKeyboardFocus();
    // Whether the window draws a frame where the keyboard is while it shows it (a button, a list):
    // it is then repainted as Tab brings the focus and as the focus leaves.
    virtual bool DrawsKeyboardFocus() { return false; }

    // Requests forwarded to the window manager.
    cIKWWin* SetFocus();
    bool SetFocusTo(cIKWWin* window);
    cIKWWin* GetFocus();
    bool KWSetCapture();
    bool KWReleaseCapture();
    bool KWAmCapturing();
    // Asks the manager's live-window set; reads nothing behind `window`, so a stale pointer is safe.
    bool IsWindowValid(cIKWWin* window) const { return mpRouting->valid.Contains(window); }
    cIKWCursorManager* GetCursorManager() const { return mpRouting->cursors; }
    bool KWOnChildDelete(cIKWWin* child, uintptr_t word);

    // Stored by windows that drag themselves.
    void set_mouse_down_offset(int32 x, int32 y) {
        mMouseDownOffsetX = x;
        mMouseDownOffsetY = y;
    }

    // An event loop run inside a dispatch (a modal loop): each event it dispatches is a dispatch of
    // its own, which lets go of the windows it held when it ends, rather than holding them until the
    // dispatch that runs the loop ends.
    class cEventLoopLevel;

    // A dispatch: the messages of one event, or one message sent from outside any dispatch. The
    // first window a message reaches opens one, unless one is open already (then this does
    // nothing); every window a message reaches meanwhile is held until it ends. When it ends, the
    // windows whose last reference went meanwhile go, then the windows condemned meanwhile, then the
    // window that opened it if nobody holds it any more.
    class cDispatch {
    public:
        // `opener`, which must be owned (a reference count above 0), is held by the dispatch.
        explicit cDispatch(cKWWin* opener) : mpOpener(opener), mOpens(sDispatch == 0) {
            if (mOpens)
                sDispatch = ++sLastDispatch;
            opener->hold();
        }
        // Where no dispatch is open.
        struct cOpensOne {};
        cDispatch(cKWWin* opener, cOpensOne) : mpOpener(opener), mOpens(true) {
            sDispatch = ++sLastDispatch;
            opener->hold();
        }
        ~cDispatch() {
            if (mOpens) {
                sDispatch = 0;
                if (sWaitingForEnd != 0) [[unlikely]]
                    end_dispatch_slowly(mpOpener);
            }
        }
        cDispatch(const cDispatch&) = delete;
        cDispatch& operator=(const cDispatch&) = delete;

    private:
        cKWWin* mpOpener;
        bool mOpens;
    };
    // Whether `window` or one of its descendants is busy.
    static bool IsBusyBranch(cIKWWin* window);
    // Set by the window manager while windows wait in its condemned list.
    static void SetCondemnedWaiting(bool waiting) {
        sWaitingForEnd = uint8((sWaitingForEnd & ~kCondemnedWait) | (waiting ? kCondemnedWait : 0));
    }

    // The child list's read lock (see the file comment).
    cKWWinChildList* lock_child_list_read();
    static void unlock_child_list_read(cKWWinChildList* list);
    cKWWinChildList* lock_child_list_write();

    // Mouse moves remember the way down to the window they reached, with the screen area around
    // the point from which the same way would be found again; the next move inside that area goes
    // straight down it. Whatever could change a way found (a child list changing, an area, a flag
    // that hit tests read, a window going) counts a new hit layout, which forgets the way. A window
    // whose own hit test depends on state of its own calls HitLayoutChanged when that state changes.
    static void HitLayoutChanged() {
        ++sHitLayout;
        if (spWayDeliveries != nullptr)
            lock_way_deliveries();
    }

protected:
    // Keeps a window alive and marked busy for a scope, inside a dispatch (its own, unless one is
    // open). Scopes link into a stack on the call stack; the window holds one more count while it
    // is in one. Leaving a scope takes its slow way only when the scope held the window's last count.
    class cBusyScope {
    public:
        explicit cBusyScope(cKWWin* window)
            : mpWindow(window), mpOuter(spInnermostBusy), mEntryCount(window->mRefCount),
              mRunStamp(sTreeAdditions), mOpens(sDispatch == 0) {
            window->mRefCount = mEntryCount + 1;
            ++window->mBusyScopes;
            // A scope inside one on the window's parent (or on the window itself) joins that one's
            // run, while no window has been put under another since the run began.
            mpRunEnd = this;
            if (mpOuter != nullptr && (mpOuter->mpWindow == window || window->mpParent == mpOuter->mpWindow))
                mpRunEnd = mpOuter->mRunStamp == mRunStamp ? mpOuter->mpRunEnd : mpOuter;
            spInnermostBusy = this;
            if (mOpens)
                sDispatch = ++sLastDispatch;
        }
        ~cBusyScope() {
            spInnermostBusy = mpOuter;
            --mpWindow->mBusyScopes;
            // The window's own count still keeps it through what waited for the dispatch.
            if (mOpens) {
                sDispatch = 0;
                if (sWaitingForEnd != 0) [[unlikely]]
                    end_dispatch_slowly(nullptr, mpWindow->mpWinMgr);
            }
            if (--mpWindow->mRefCount == 0) [[unlikely]]
                leave_slowly();
        }
        cBusyScope(const cBusyScope&) = delete;
        cBusyScope& operator=(const cBusyScope&) = delete;

    private:
        friend class cKWWin;
        void leave_slowly();
        cKWWin* mpWindow;
        cBusyScope* mpOuter;
        uint32 mEntryCount;
        // The scopes from this one out to mpRunEnd are on windows each the parent of (or the same
        // as) the window of the scope inside it, as they were made; mRunStamp is sTreeAdditions
        // then. While no window has been put under another since, a window below this scope's
        // window has none of the run's windows in its branch (see IsBusyBranch).
        cBusyScope* mpRunEnd;
        uint64 mRunStamp;
        // Whether the scope opened the dispatch it is part of.
        bool mOpens;
    };

    // A read lock released at the end of a scope.
    class cChildReadLock {
    public:
        explicit cChildReadLock(cKWWin* window) : mpList(window->lock_child_list_read()) {}
        ~cChildReadLock() { unlock_child_list_read(mpList); }
        cChildReadLock(const cChildReadLock&) = delete;
        cChildReadLock& operator=(const cChildReadLock&) = delete;
        const std::vector<cIKWWin*>& Children() const { return mpList->children; }

    private:
        cKWWinChildList* mpList;
    };

    // ProcessCursorMessage's walk down the tree, hit testing every level, and the delivery to the
    // window it ends at.
    bool walk_cursor_message(cKWMessage& message);
    bool deliver_cursor_message(cKWMessage& message, int32 x, int32 y);
    bool deliver_move(cKWMessage& message, int32 x, int32 y);

    bool child_add_absolute(cIKWWin* child);
    bool child_remove_absolute(cIKWWin* child);
    // Offers the message to the filters in list order; true when one consumed it.
    bool run_message_filters(cKWMessage& message);
    // DoMessage for a window with filters.
    bool do_message_filtered(cKWMessage& message);
    // DoMessage for a window with filters or one nobody owns, and for the first window of a dispatch.
    bool do_message_slowly(cKWMessage& message);
    bool do_message_opening(cKWMessage& message);
    // Whether DoMessage would take a message straight to its handler: the window's class keeps
    // this class's DoMessage, the window has no filters and is owned, and a dispatch is open. Such
    // a window may be given commands and moves by calling the handler, held as DoMessage holds it.
    bool dispatches_plainly() const {
        return dispatch_table() == mpPlainTable && mRefCount != 0 && sDispatch != 0;
    }
    // The window's table of virtual functions (which changes while it is made and unmade).
    const void* dispatch_table() const { return *reinterpret_cast<const void* const*>(this); }
    bool plain_command(uint32 id, uintptr_t argument) {
        hold();
        return KWOnCommand(id, argument);
    }
    // SendMsg's ways out of line.
    bool send_message(cIKWWin* window, cKWMessage& message);
    bool send_message(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3);
    // Works out mpPlainTable.
    void note_dispatch();
    // Whether the window is held by a dispatch under way (this event loop's or an outer one's).
    bool is_held() const;
    // Holds the window until the dispatch under way ends. One held by the dispatch that an event
    // loop runs inside (the button whose handler runs a dialog) stays held by that one, which ends
    // after this: an event of the loop that reaches it again (a report from the dialog) must not
    // let it go before its handler has returned.
    void hold() {
        if ((spLoops == nullptr || !held_by_loop()) && mHeldBy != sDispatch) [[likely]] {
            mHeldBy = sDispatch;
            ++sHoldChanges;
        }
    }
    bool held_by_loop() const;
    // Release of the last reference.
    uint32 release_last();
    // Takes the window off the list of those whose release waits (it is going).
    void forget_waiting_release();
    // The end of a dispatch when windows wait for it (see cDispatch): `opener` is the window that
    // opened it, if the dispatch holds it; the condemned that nothing busy is inside go through
    // `manager` (the opener's when null).
    static void end_dispatch_slowly(cKWWin* opener, cIKWWinMgr* manager = nullptr);
    // The dispatch of the kinds other than commands and mouse moves.
    bool dispatch_other(cKWMessage& message);
    void apply_pending_filter_removals();
    // Whether the filter entry at `index` waits to be removed.
    bool removal_waits(size_t index) const;
    bool dispatch_message(cKWMessage& message);
    // Hidden or disabled: the focus and the capture leave this window and the windows inside it.
    void give_up_input_inside();

    // Painting (kw_win_paint.cpp).
    virtual bool is_point_transparent(int32 x, int32 y);
    virtual bool create_private_buffer(int32 width, int32 height);
    // The buffers of the windows below (of this one and those below) made or released as they
    // now show or not, with the buffers the branch draws to chosen again; the change_ forms leave
    // that choice to their caller, which makes it once for the whole branch.
    bool child_private_buffers(bool on);
    bool change_child_private_buffers(bool on);
    bool change_private_buffers(bool on);
    bool branch_holds_private_buffer();
    bool fill_private_buffer_with_transparent_color();
    bool set_private_buffer_transparency(bool on);
    void recalc_blt_area();
    void repaint_keyboard_focus();
    // The buffer this window draws into (its own, its nearest parent's, or the screen's), without
    // working out the areas; and the same for the whole branch.
    void choose_buffer_to_draw_to();
    void choose_buffer_to_draw_to(cIKWBuffer* above);
    void choose_buffers_to_draw_to_recursive(cIKWBuffer* above);
    // What a window's areas to draw to take from its parents: the sum of their positions up to the
    // nearest with a buffer of its own, and the offset of the parent's placement (see
    // placement_offset); worked out once at the top of a branch and handed down.
    struct cAreaBase {
        int64 parentsX = 0;
        int64 parentsY = 0;
        int64 placeX = 0;
        int64 placeY = 0;
    };
    struct cHandedAreaBase {
        const cKWWin* window = nullptr;
        cAreaBase base;
        bool drawSystem = false;
    };
    static cHandedAreaBase sHandedAreaBase;
    cAreaBase area_base();
    cAreaBase child_area_base(const cAreaBase& mine);
    int64 placement_offset(int64& dy);
    void set_area_to_draw_to(const cAreaBase& base, bool drawSystem);
    void set_areas_to_draw_to_recursive(const cAreaBase& base, bool drawSystem);
    static cJNRect offset_area(const cJNRect& area, int64 dx, int64 dy);
    void fade_advance();
    void set_fade_state(uint8 alpha, int32 period);
    // Starts the fade-in of a window being shown; a fade-in period of no time shows it opaque.
    void start_fade_in();
    bool fade_in_progress();
    void InvalidateAllParents();
    // InvalidateSelf of a window known to show or not.
    void invalidate_self(bool shows);
    static bool add_delayedplot_windows(cIKWWin* parent, uint32 id, void* child, void* manager);
    bool AnyAncestorHidden();
    // A shown window changed how the screen looks: the screen is painted again at the next frame.
    void ask_for_frame();
    bool shows_on_screen();
    bool plot_clip_for(cIKWBuffer* target, cJNRect& clip);
    void ReleasePrivateBuffer();

    // The colour source for conversions: the buffer the window draws to, else the graphic system.
    bool ConvertRGBToNative(uint8 r, uint8 g, uint8 b, uint32& native);
    bool ConvertNativeToRGB(uint32 native, uint8& r, uint8& g, uint8& b);

    // What routing a mouse message reads of every window on its way (the child record, the flags
    // and the screen area) comes first, so that it shares a cache line with the object's start.
    cIKWWinMgr* mpWinMgr = nullptr;
    // What routing reads of the manager without calling it; without a manager, an empty state (no
    // live windows, no main window, no cursors), so readers need not test for one.
    const cKWWinRoutingState* mpRouting = cKWWinRoutingState::None();
    cKWWinChildList* mpChildren;
    uint32 mRefCount = 0;
    uint32 mFlags = kWinFlagsDefault;
    // Whether any message filter is installed (mFilters not empty): DoMessage's one test before it
    // takes the path without filters.
    bool mHasFilters = false;
    // The window's table of virtual functions once it is known to keep this class's DoMessage while
    // it has no filters, else null (worked out when the window joins a tree and with every filter
    // change; a window still being made or unmade has another table, so it does not match then).
    const void* mpPlainTable = nullptr;
    // The number of the last dispatch that reached the window (0: none yet), and whether a release
    // of its last reference waits for that dispatch to end.
    uint64 mHeldBy = 0;
    bool mReleaseWaits = false;
    cJNRect mAreaAbsolute;
    cIKWWin* mpParent = nullptr;
    cIKWKeyboard* mpKeyboard = nullptr;
    uint32 mID = 0;
    cJNRect mAreaToDrawTo;
    cJNRect mPlacement;
    cIKWWin* mpNotificationTarget = nullptr;
    cJNString mCaption;
    cIKWBuffer* mpPrivateBuffer = nullptr;
    cIKWBuffer* mpBufferToDrawTo = nullptr;
    cIKWDrawContext* mpDrawContext = nullptr;
    bool mInvalid = true;
    bool mDrawsIntoWindowBuffer = false;
    // Set while the window's Shutdown runs: hiding it there, under a hidden parent, changes nothing
    // on screen, and the branch's buffers go as the branch is shut down.
    bool mClosing = false;
    // Set while change_private_buffers(false) works through the window's branch, before the window
    // invalidates itself and its parents; with whether the window showed as it began. A window
    // of the branch invalidating its parents stops at it (see InvalidateAllParents).
    bool mBranchBuffersGoing = false;
    bool mBranchShows = false;
    // A walk of a window of the branch stopped at this one, leaving the rest to it.
    bool mBranchWalkStopped = false;
    cIKWCursor* mpCursor = nullptr;
    cIKWWinKeyAccelerator* mpAccelerator = nullptr;
    std::map<uint32, cIKWVariant*> mParams;
    std::vector<cIKWWinMessageFilter*> mFilters;
    std::vector<cIKWWinMessageFilter*> mPendingFilterRemovals;
    bool mFilterPassRunning = false;
    int32 mFadeInPeriod = 500;
    int32 mFadeOutPeriod = 500;
    uint32 mKeyEquivalent = 0;
    int32 mMouseDownOffsetX = 0;
    int32 mMouseDownOffsetY = 0;
    cJNRect mArea;
    cJNRect mBltArea;
    uint32 mInstanceID = 0;
    cJNColor mShadeColor{0xffffffff};
    uint32 mFillColor = 0;

private:
    void RegisterWithManager();

    // The innermost busy scope; each links to the one it runs inside.
    static cBusyScope* spInnermostBusy;
    // IsBusyBranch marks the windows it found outside the branch it looks at with the number of
    // the look.
    static uint64 sLastBranchLook;
    uint64 mBranchLook = 0;
    // IsBusyBranch marks the parents of the window it looks at, as far up as it needs them.
    uint64 mAncestorLook = 0;
    // The busy scopes open on the window.
    uint32 mBusyScopes = 0;
    // Counts the windows put under a parent, and the windows a dispatch came to hold; a branch
    // found holding no window held by a dispatch keeps their sum (mUnheldAt) until either changes.
    static uint64 sTreeAdditions;
    static uint64 sHoldChanges;
    uint64 mUnheldAt = ~uint64(0);
    // Counts the private buffers made and let go of, so that a change can tell whether it changed
    // any.
    static uint64 sBufferChanges;
    // The number of the dispatch the innermost event loop is running, 0 between its dispatches; the
    // last number given. (Every handler that sends a message reads sDispatch: hidden, it is read
    // straight, not through the program's table of addresses.)
    [[gnu::visibility("hidden")]] static uint64 sDispatch;
    static uint64 sLastDispatch;
    // Event loops run inside dispatches, innermost first; each keeps the number of the dispatch it
    // runs inside.
    static cEventLoopLevel* spLoops;
    // Windows whose last reference went while they were held, in the order they went.
    static std::vector<cKWWin*>* spWaitingRelease;
    // What waits for the end of a dispatch: windows condemned (the window manager's list), windows
    // whose last reference went while they were held (spWaitingRelease).
    static constexpr uint8 kCondemnedWait = 1;
    static constexpr uint8 kReleaseWait = 2;
    static uint8 sWaitingForEnd;
    static uint64 sHitLayout;
    // The mouse moves now going straight down the remembered way, innermost first. They hold the
    // way's child records only once something changes (see lock_way_deliveries).
    struct cWayDelivery {
        cWayDelivery* outer;
        bool locked;
    };
    static cWayDelivery* spWayDeliveries;
    static void lock_way_deliveries();
    // Set by the area hit test when its answer came from the window's area alone.
    static bool sHitByArea;
};

class cKWWin::cEventLoopLevel {
public:
    cEventLoopLevel() : mpOuter(spLoops), mDispatch(sDispatch) {
        spLoops = this;
        sDispatch = 0;
    }
    ~cEventLoopLevel() {
        spLoops = mpOuter;
        sDispatch = mDispatch;
    }
    cEventLoopLevel(const cEventLoopLevel&) = delete;
    cEventLoopLevel& operator=(const cEventLoopLevel&) = delete;

private:
    friend class cKWWin;
    cEventLoopLevel* mpOuter;
    // The dispatch the loop runs inside.
    uint64 mDispatch;
};
