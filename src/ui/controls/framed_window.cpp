#include "ui/controls/framed_window.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_cursors.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/tools/kw_win_utils.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/title_bar.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kGenBackground = 0xe2b14588;
constexpr uint32 kGenBarFill = 0xbb5b2ec6;
constexpr uint32 kGenBarOutline = 0xbb5b2ec7;
constexpr uint32 kGenLayoutBroadcast = 0xa2bf8ad8;
constexpr uint32 kGenKeyEscape = 0x1b;
constexpr uint32 kGenKeyF4 = 0x73;

// Title-bar flags for the framed window's button flags, in the order they are applied.
constexpr std::pair<uint32, uint32> kButtonFlags[] = {
    {cKWWinGen::kWinGenFlagCloseVisible, cKWWinGenTitleBar::kCloseVisible},
    {cKWWinGen::kWinGenFlagMinMaxVisible, cKWWinGenTitleBar::kMinMaxVisible},
    {cKWWinGen::kWinGenFlagGoBackVisible, cKWWinGenTitleBar::kGoBackVisible},
    {cKWWinGen::kWinGenFlagCloseDisabled, cKWWinGenTitleBar::kCloseDisabled},
    {cKWWinGen::kWinGenFlagMinMaxDisabled, cKWWinGenTitleBar::kMinMaxDisabled},
    {cKWWinGen::kWinGenFlagGoBackDisabled, cKWWinGenTitleBar::kGoBackDisabled},
};

} // namespace

cKWWinGen::cKWWinGen() = default;

cKWWinGen::~cKWWinGen() {
    cKWWinGen::Shutdown();
    for (auto& [key, object] : mKeyedUserData)
        object->Release();
    mKeyedUserData.clear();
    nKWControls::DropRef(mpBackground);
}

bool cKWWinGen::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIGen) {
        *out = static_cast<cIKWWinGenControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinGen::send_proc(uint32 type, uintptr_t d1, uintptr_t d2, uintptr_t d3) {
    if (mpWinProc == nullptr)
        return false;
    cJNAutoRefCount<cIKWWinProc> proc(mpWinProc);
    cKWMessage m{type, d1, d2, d3};
    if (proc->DoWinProcMessage(this, m))
        return true;
    return proc->DoWinMsg(this, type, d1, d2, d3);
}

// ---- Flags, win proc, user data ----

bool cKWWinGen::SetWinGenFlag(uint32 flag, bool on) {
    mGenFlags = on ? (mGenFlags | flag) : (mGenFlags & ~flag);
    if (mpTitleBar != nullptr)
        for (const auto& [gen, bar] : kButtonFlags)
            if ((flag & gen) != 0)
                mpTitleBar->SetTitleBarFlag(bar, on);
    if (!GetFlag(kWinFlagInit))
        return true;
    bool relayout = false;
    if ((flag & kWinGenFlagNoTitleBar) != 0) {
        if (on)
            destroy_title_bar();
        else
            create_title_bar();
        relayout = true;
    }
    if ((flag & kWinGenFlagSideBar) != 0) {
        if (on)
            create_side_bar();
        else if (cIKWWin* bar = GetChildWindowFromID(kSideBarID))
            ChildDelete(bar);
        relayout = true;
    }
    if (relayout) {
        mUserArea = calc_user_area(GetW(), GetH());
        on_layout();
    }
    return true;
}

bool cKWWinGen::SetWinProc(cIKWWinProc* proc) {
    if (proc == mpWinProc)
        return true;
    if (mpWinProc != nullptr) {
        send_proc(cIKWWinProc::kWinProcMsgDetach, 0, 0);
        nKWControls::DropRef(mpWinProc);
    }
    if (proc != nullptr) {
        nKWControls::ExchangeRef(mpWinProc, proc);
        send_proc(cIKWWinProc::kWinProcMsgAttach, 0, 0);
        send_proc(cIKWWinProc::kWinProcMsgLayout, 0, 0);
    }
    return true;
}

bool cKWWinGen::SetBackgroundBitmap(BGBltType type, cIKWBuffer* bitmap) {
    if (type == mBltType && bitmap == mpBackground)
        return true;
    nKWControls::ExchangeRef(mpBackground, bitmap);
    mBltType = type;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinGen::GetBackgroundBitmap(BGBltType& type, cIKWBuffer*& bitmap) const {
    type = mBltType;
    bitmap = mpBackground;
    return true;
}

bool cKWWinGen::GetBackgroundBitmap(cIKWBuffer** out) const {
    if (out == nullptr)
        return true;
    *out = mpBackground;
    if (mpBackground != nullptr)
        mpBackground->AddRef();
    return true;
}

bool cKWWinGen::SetGutters(int8 left, int8 top, int8, int8) {
    return SetGutters(uint8(left), uint8(top));
}

bool cKWWinGen::SetUserData(uint32 key, uint32 value) {
    if (key != 0)
        return false;
    mUserData = value;
    return true;
}

bool cKWWinGen::GetUserData(uint32 key, uint32& value) const {
    if (key != 0)
        return false;
    value = mUserData;
    return true;
}

bool cKWWinGen::SetUserData(uint32 key, cIKWUnknown* object) {
    RemoveUserData(key);
    if (object != nullptr) {
        object->AddRef();
        mKeyedUserData[key] = object;
    }
    return true;
}

bool cKWWinGen::GetUserData(uint32 key, uint32 iid, void** out) {
    auto it = mKeyedUserData.find(key);
    return it != mKeyedUserData.end() && it->second->QueryInterface(iid, out);
}

bool cKWWinGen::RemoveUserData(uint32 key) {
    auto it = mKeyedUserData.find(key);
    if (it == mKeyedUserData.end())
        return true;
    cIKWUnknown* object = it->second;
    mKeyedUserData.erase(it);
    object->Release();
    return true;
}

bool cKWWinGen::SetGutters(uint8 x, uint8 y) {
    mGutterX = x;
    mGutterY = y;
    return true;
}

// ---- Bars ----

bool cKWWinGen::AddColorBar(uint32 id, int32 sizeMode, int32 outlineFlags, const cJNRect& area) {
    if (ChildExists(id))
        return false;
    auto* bar = new cKWWinFlatRect;
    bar->AddRef();
    bar->SetID(id);
    bar->SetArea(area);
    bar->cKWWin::SetFlag(kWinFlagSortable, false);
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        bar->SetFillColor(wcm->DefaultColor(kGenBarFill));
        // The whole native colour: on a 32-bit screen its low 16 bits alone are another colour.
        bar->SetOutlineColor(wcm->DefaultColor(kGenBarOutline));
    }
    bar->SetSizeMode(sizeMode & 0xff);
    bar->SetOutlineFlags(outlineFlags & 0xff);
    const bool added = ChildAdd(bar);
    bar->Release();
    return added;
}

bool cKWWinGen::AddDividerH(uint32 id, int32 y) {
    const int32 left = (mGenFlags & kWinGenFlagSideBar) != 0 ? mGutterX + 7 : mGutterX - 1;
    // The place comes from a script: the bar's far edges stay in the int32 range.
    return AddColorBar(
        id, 3, 14,
        cJNRect(left, y, JNSaturateToInt32(int64(GetW()) - mGutterX), JNSaturateToInt32(int64(y) + 8)));
}

bool cKWWinGen::RemoveColorBar(uint32 id) {
    cIKWWin* bar = GetChildWindowFromID(id);
    return bar != nullptr && ChildDelete(bar);
}

void cKWWinGen::create_side_bar() {
    if (ChildExists(kSideBarID))
        return;
    const int32 top = mpTitleBar != nullptr ? mpTitleBar->GetB() - 1 : mGutterY;
    AddColorBar(kSideBarID, 4, 13, cJNRect(mGutterX, top, mGutterX + 8, GetH() - mGutterY));
    for (cIKWWin* w : {GetChildWindowFromID(kSideBarID), static_cast<cIKWWin*>(mpTitleBar)}) {
        if (w == nullptr)
            continue;
        w->SetFlag(kWinFlagSortable, true);
        ChildToBack(w);
        w->SetFlag(kWinFlagSortable, false);
    }
}

bool cKWWinGen::create_title_bar() {
    if (mpTitleBar != nullptr)
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    auto* bar = new cKWWinGenTitleBar;
    bar->AddRef();
    bar->SetID(kTitleBarID);
    bar->KWWinMoveTo(mGutterX, mGutterY);
    bar->cKWWin::SetFlag(kWinFlagSortable, false);
    for (const auto& [gen, flag] : kButtonFlags)
        bar->SetTitleBarFlag(flag, (mGenFlags & gen) != 0);
    bar->SetOutlineFlags(15);
    bar->SetSizeMode(5);
    if (wcm != nullptr) {
        bar->SetFillColor(wcm->DefaultColor(kGenBarFill));
        bar->SetOutlineColor(wcm->DefaultColor(kGenBarOutline));
    }
    if (!ChildAdd(bar)) {
        bar->Release();
        return false;
    }
    mpTitleBar = bar;
    // The buttons exist now: give them their flags.
    for (const auto& [gen, flag] : kButtonFlags)
        bar->SetTitleBarFlag(flag, (mGenFlags & gen) != 0);
    bar->SetCaption(mCaption);
    bar->AutoSize(cJNRect(mGutterX, mGutterY, GetW() - mGutterX, GetH() - mGutterY));
    int32 w = 0, h = 0;
    bar->GetMinSize(w, h);
    mMinWidth = w + 2 * mGutterX;
    mMinHeight = h + 2 * mGutterY;
    if (GetW() < mMinWidth || GetH() < mMinHeight)
        SetArea(GetL(), GetT(), JNSaturateToInt32(int64(GetL()) + std::max(GetW(), mMinWidth)),
                JNSaturateToInt32(int64(GetT()) + std::max(GetH(), mMinHeight)));
    if (cIKWWin* side = GetChildWindowFromID(kSideBarID)) {
        side->SetFlag(kWinFlagSortable, true);
        ChildToFront(side);
        side->SetFlag(kWinFlagSortable, false);
        side->SetArea(mGutterX, bar->GetB() - 1, mGutterX + 8, GetH() - mGutterY);
    }
    return true;
}

void cKWWinGen::destroy_title_bar() {
    if (mpTitleBar == nullptr)
        return;
    cKWWinGenTitleBar* bar = mpTitleBar;
    mpTitleBar = nullptr;
    ChildRemove(bar);
    bar->Release();
    mMinWidth = 2 * mGutterX;
    mMinHeight = 2 * mGutterY;
    if (cIKWWin* side = GetChildWindowFromID(kSideBarID))
        side->SetArea(mGutterX, mGutterY, mGutterX + 8, GetH() - mGutterY);
}

// ---- Layout ----

cJNRect cKWWinGen::calc_user_area(int32 w, int32 h) {
    cJNRect u;
    u.left = (mGenFlags & kWinGenFlagSideBar) != 0 ? 2 * mGutterX + 8 : mGutterX;
    u.right = w - mGutterX;
    u.top = mpTitleBar != nullptr ? mpTitleBar->GetB() + mGutterY : mGutterY;
    u.bottom = std::max(h - mGutterY, u.top);
    return u;
}

cJNRect cKWWinGen::calc_win_area(const cJNRect& user) {
    cJNRect a;
    a.left = user.left - mGutterX - ((mGenFlags & kWinGenFlagSideBar) != 0 ? mGutterX + 8 : 0);
    a.right = user.right + mGutterX;
    a.top = mpTitleBar != nullptr ? user.top - (2 * mGutterY + mpTitleBar->GetH()) : user.top - mGutterY;
    a.bottom = user.bottom + mGutterY;
    return a;
}

void cKWWinGen::place_controls() {
    const cJNRect inside(mGutterX, mGutterY, GetW() - mGutterX, GetH() - mGutterY);
    std::vector<cIKWWin*> children;
    {
        cChildReadLock lock(this);
        children = lock.Children();
    }
    for (cIKWWin* child : children) {
        cJNAutoRefCount<cIKWWinFlatRect> bar;
        if (child->QueryInterface(kIKWWinFlatRectIID, bar.AsPPVoidParam()))
            bar->AutoSize(inside);
    }
}

bool cKWWinGen::SetArea(int32 l, int32 t, int32 r, int32 b) {
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    int32 w = std::max(JNSaturateToInt32(int64(r) - l), mMinWidth);
    int32 h = std::max(JNSaturateToInt32(int64(b) - t), mMinHeight);
    auto farCorner = [&](int32 from, int32 size) { return JNSaturateToInt32(int64(from) + size); };
    if (w == GetW() && h == GetH() && GetFlag(kWinFlagInit)) {
        cKWWin::SetArea(l, t, farCorner(l, w), farCorner(t, h));
        cJNRect area = *GetArea();
        send_proc(cIKWWinProc::kWinProcMsgUserAreaChanged, nKWWinMsg::Word(&mUserArea), nKWWinMsg::Word(&area));
        return true;
    }
    if (mpWinProc != nullptr) {
        cJNRect u = calc_user_area(w, h);
        if (fit_user_area(u)) {
            const cJNRect a = calc_win_area(u);
            w = a.Width();
            h = a.Height();
        }
    }
    cKWWin::SetArea(l, t, farCorner(l, w), farCorner(t, h));
    place_controls();
    mUserArea = calc_user_area(w, h);
    cJNRect area = *GetArea();
    send_proc(cIKWWinProc::kWinProcMsgUserAreaChanged, nKWWinMsg::Word(&mUserArea), nKWWinMsg::Word(&area));
    return true;
}

bool cKWWinGen::fit_user_area(cJNRect& u) {
    cIKWWinProc::tMinMaxInfo info;
    if (!send_proc(cIKWWinProc::kWinProcMsgGetMinMaxInfo, nKWWinMsg::Word(&info), nKWWinMsg::Word(&u)))
        return false;
    if (u.Width() < info.minWidth)
        u.right = u.left + info.minWidth;
    else if (u.Width() > info.maxWidth)
        u.right = u.left + info.maxWidth;
    if (u.Height() < info.minHeight)
        u.bottom = u.top + info.minHeight;
    else if (u.Height() > info.maxHeight)
        u.bottom = u.top + info.maxHeight;
    return true;
}

void cKWWinGen::on_layout() {
    if (mpWinProc == nullptr)
        return;
    cJNRect u = mUserArea;
    if (fit_user_area(u)) {
        const cJNRect a = calc_win_area(u);
        if (a.Width() != GetW() || a.Height() != GetH()) {
            SetArea(GetL(), GetT(), GetL() + a.Width(), GetT() + a.Height());
            return;
        }
    }
    cJNRect area = *GetArea();
    send_proc(cIKWWinProc::kWinProcMsgUserAreaChanged, nKWWinMsg::Word(&mUserArea), nKWWinMsg::Word(&area));
}

cKWWinGen::kWinGenSizeMode cKWWinGen::calc_size_mode(int32 x, int32 y) {
    if (x >= mUserArea.left && x <= mUserArea.right && y >= mUserArea.top && y <= mUserArea.bottom)
        return 0;
    int32 mode = 0;
    if ((mGenFlags & kWinGenFlagSizeable) != 0) {
        const int32 column = x < mGutterX ? 0 : x > GetW() - mGutterX ? 2 : 1;
        const int32 row = y < mGutterY ? 0 : y > GetH() - mGutterY ? 2 : 1;
        static const int32 modes[3][3] = {{6, 2, 8}, {4, 0, 5}, {7, 3, 9}};
        mode = modes[column][row];
    }
    if ((mGenFlags & kWinGenFlagMoveable) != 0) {
        if (mpTitleBar == nullptr)
            return 1;
        const cJNRect* t = mpTitleBar->GetArea();
        if (x >= t->left && x <= t->right && y >= t->top && y <= t->bottom)
            return 1;
    }
    return mode;
}

// ---- Mouse, keys, commands ----

void cKWWinGen::set_hover_cursor(int32 mode) {
    cIKWCursorManager* cursors = GetCursorManager();
    uint32 id = 1;
    switch (mode) {
    case 0:
        if (mpGenCursor != nullptr) {
            cKWWin::SetCursor(mpGenCursor, true);
            return;
        }
        break;
    case 2:
    case 3:
        id = 10;
        break;
    case 4:
    case 5:
        id = 8;
        break;
    case 6:
    case 9:
        id = 9;
        break;
    case 7:
    case 8:
        id = 7;
        break;
    default:
        break;
    }
    cIKWCursor* cursor = nKWWinHost::GetCursor(cursors, id);
    if (cursor == nullptr && mode >= 2)
        cursor = nKWWinHost::GetCursor(cursors, 17);
    if (cursor != nullptr)
        cKWWin::SetCursor(cursor, true);
}

bool cKWWinGen::KWOnMouseDownL(int32 x, int32 y, uint32) {
    // A press passed on by the title bar, which takes no focus: the window comes to the keyboard
    // unless the focus is in it already.
    if (cIKWWin* focus = mpWinMgr != nullptr ? mpWinMgr->KWGetFocus() : nullptr;
        focus != static_cast<cIKWWin*>(this) && (focus == nullptr || !focus->IsWinInParentChain(this)))
        SetFocus();
    mDragMode = calc_size_mode(x, y);
    if (mDragMode != 0) {
        KWSetCapture();
        if (KWAmCapturing())
            set_mouse_down_offset(x, y);
        else
            mDragMode = 0;
    }
    return true;
}

bool cKWWinGen::KWOnMouseUpL(int32, int32, uint32) {
    if (mDragMode == 0)
        return false;
    mDragMode = 0;
    KWReleaseCapture();
    return true;
}

bool cKWWinGen::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next != static_cast<cIKWWin*>(this))
        mDragMode = 0;
    return false;
}

bool cKWWinGen::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (mDragMode == 0) {
        if ((mGenFlags & kWinGenFlagSizeable) != 0 && (mGenFlags & kWinGenFlagMoveable) != 0) {
            const int32 mode = calc_size_mode(x, y);
            if (mode != mHoverMode) {
                mHoverMode = mode;
                set_hover_cursor(mode);
            }
        }
        return false;
    }
    cJNRect a = *GetArea();
    // The pointer counts as far as the parent's area reaches: past it the window would be taken
    // where the parent no longer shows it, with its title bar out of the player's reach. (The
    // screen holds the pointer inside itself, so that a window on the screen itself goes as far
    // as the pointer does.)
    nsKWWinUtils::HoldPointerInParent(GetParentWin(), a, x, y);
    // In 64 bits: a window a script made as wide as the coordinate range, or placed at its end, is
    // moved no further than the range goes (keeping its size) and sized no further than its end.
    int64 dx = int64(x) - mMouseDownOffsetX;
    int64 dy = int64(y) - mMouseDownOffsetY;
    if (mDragMode == 1) {
        dx = std::clamp<int64>(dx, int64(INT32_MIN) - std::min(a.left, a.right),
                               int64(INT32_MAX) - std::max(a.left, a.right));
        dy = std::clamp<int64>(dy, int64(INT32_MIN) - std::min(a.top, a.bottom),
                               int64(INT32_MAX) - std::max(a.top, a.bottom));
    }
    auto moved = [](int32& edge, int64 by) { edge = JNSaturateToInt32(int64(edge) + by); };
    auto follow = [](int32& offset, int64 by) { offset = JNSaturateToInt32(int64(offset) + by); };
    switch (mDragMode) {
    case 1:
        moved(a.left, dx);
        moved(a.right, dx);
        moved(a.top, dy);
        moved(a.bottom, dy);
        break;
    case 2:
        moved(a.left, dx);
        break;
    case 3:
        moved(a.right, dx);
        follow(mMouseDownOffsetX, dx);
        break;
    case 4:
        moved(a.top, dy);
        break;
    case 5:
        moved(a.bottom, dy);
        follow(mMouseDownOffsetY, dy);
        break;
    case 6:
        moved(a.left, dx);
        moved(a.top, dy);
        break;
    case 7:
        moved(a.top, dy);
        moved(a.right, dx);
        follow(mMouseDownOffsetX, dx);
        break;
    case 8:
        moved(a.left, dx);
        moved(a.bottom, dy);
        follow(mMouseDownOffsetY, dy);
        break;
    case 9:
        moved(a.right, dx);
        moved(a.bottom, dy);
        follow(mMouseDownOffsetX, dx);
        follow(mMouseDownOffsetY, dy);
        break;
    default:
        break;
    }
    const cJNRect before = *GetArea();
    SetArea(a.left, a.top, a.right, a.bottom);
    // The size limits keep the left and top edges where they are asked to go and move the right and
    // bottom ones instead; a drag of the left or top edge stops at the limit with the opposite edge
    // in its place, rather than pushing the whole window along.
    const bool leftEdge = mDragMode == 2 || mDragMode == 6 || mDragMode == 8;
    const bool topEdge = mDragMode == 4 || mDragMode == 6 || mDragMode == 7;
    if ((leftEdge && GetR() != a.right) || (topEdge && GetB() != a.bottom)) {
        const int32 w = GetW(), h = GetH();
        const int32 left = leftEdge ? JNSaturateToInt32(int64(a.right) - w) : GetL();
        const int32 top = topEdge ? JNSaturateToInt32(int64(a.bottom) - h) : GetT();
        SetArea(left, top, JNSaturateToInt32(int64(left) + w), JNSaturateToInt32(int64(top) + h));
    }
    // A resize that stopped at the minimum keeps the press point on the edge.
    if (mDragMode == 3 || mDragMode == 7 || mDragMode == 9)
        follow(mMouseDownOffsetX, -((int64(a.right) - a.left) - GetW()));
    if (mDragMode == 5 || mDragMode == 8 || mDragMode == 9)
        follow(mMouseDownOffsetY, -((int64(a.bottom) - a.top) - GetH()));
    if (mDragMode == 1)
        InvalidateAllParents();
    else if (before != *GetArea())
        InvalidateSelfAndParents();
    return true;
}

void cKWWinGen::kill_self(uint32 code) {
    if (GetFlag(kWinFlagModal) && mpWinMgr != nullptr)
        mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), code);
    else if (mpParent != nullptr)
        PostMsg(mpParent, nKWWinMsg::kChildDelete, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), 0, 0);
}

bool cKWWinGen::KWOnKeyDown(uint32 key, uint32 flags) {
    if ((mGenFlags & kWinGenFlagDefaultKeys) != 0 &&
        (key == kGenKeyEscape || (key == kGenKeyF4 && (flags & nKWWinMsg::kFlagAlt) != 0))) {
        kill_self(kCloseBtnID);
        return true;
    }
    if (GetFlag(kWinFlagModal))
        return false;
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinGen::KWOnKeyUp(uint32 key, uint32 flags) {
    if (GetFlag(kWinFlagModal))
        return false;
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}

bool cKWWinGen::KWOnCommand(uint32 id, uintptr_t argument) {
    if (id == kButtonClicked && (uint32(argument) == kCloseBtnID || uint32(argument) == kEndBtnID)) {
        kill_self(uint32(argument));
        return true;
    }
    return false;
}

bool cKWWinGen::DoMessage(cKWMessage& message) {
    if (message.type == kGenLayoutBroadcast) {
        if (uint32(message.data1) != GetID())
            return false;
        on_layout();
        return true;
    }
    cBusyScope busy(this);
    if (message.type >= nKWWinMsg::kMouseDownL && message.type <= nKWWinMsg::kMouseWheel) {
        if (mpWinProc != nullptr)
            send_proc(message.type, message.data1, message.data2, message.data3);
        return cKWWin::DoMessage(message);
    }
    if (mpWinProc != nullptr && send_proc(message.type, message.data1, message.data2, message.data3))
        return true;
    return cKWWin::DoMessage(message);
}

bool cKWWinGen::SetCaption(const cIKWString& caption) {
    cKWWin::SetCaption(caption);
    if (mpTitleBar != nullptr)
        mpTitleBar->SetCaption(caption);
    return true;
}

bool cKWWinGen::IsPointInWindowScreenCoordinates(int32 x, int32 y) {
    ScreenToWindowCoordinates(x, y);
    return IsPointInWindowWindowCoordinates(x, y);
}

bool cKWWinGen::IsPointInWindowWindowCoordinates(int32 x, int32 y) {
    bool inside = false;
    const uintptr_t point = (uintptr_t(uint16(x)) << 16) | uint16(y);
    if (send_proc(cIKWWinProc::kWinProcMsgPointInWindow, point, nKWWinMsg::Word(&inside)))
        return inside;
    return cKWWin::IsPointInWindowWindowCoordinates(x, y);
}

bool cKWWinGen::SetCursor(cIKWCursor* cursor, bool now) {
    mpGenCursor = cursor;
    if (mHoverMode == 0)
        return cKWWin::SetCursor(cursor, now);
    return true;
}

// ---- Painting ----

bool cKWWinGen::KWPaint() {
    if ((mGenFlags & kWinGenFlagNoPaint) != 0)
        return true;
    cJNRect a = *GetAreaToDrawTo();
    const bool handled = send_proc(cIKWWinProc::kWinProcMsgPaintBackground, nKWWinMsg::Word(&a), 0);
    cIKWDrawContext* context = GetDrawContext();
    if (!handled && context != nullptr) {
        const bool noFill = (mGenFlags & kWinGenFlagNoFill) != 0;
        const bool noOutline = (mGenFlags & kWinGenFlagNoOutline) != 0;
        const uint32 fill = 0xff000000u | GetFillColorRGB();
        if (mpBackground != nullptr) {
            if (!noFill) {
                cJNRect whole;
                mpBackground->GetBufferArea(whole);
                if (mBltType == kBltTiled) {
                    context->BltTiled(mpBackground, whole, a, 0, 0);
                } else if (mBltType == kBltPlain) {
                    context->Blt(mpBackground, whole, cJNRect(a.left, a.top, a.left + whole.Width(), a.top + whole.Height()));
                } else {
                    const cJNRect cell(0, 0, whole.Width() / 3, whole.Height() / 3);
                    gfx2d::JNDrawBltEdge(context, mpBackground, cell, a, true);
                }
            }
            if (!noOutline)
                gfx2d::JNDraw3DRectangleOutline(context, a, 0xffffffffu, 0xff000000u);
        } else if (noOutline && !noFill) {
            context->SetColor(fill);
            context->Fill(a);
        } else if (noFill && !noOutline) {
            gfx2d::JNDraw3DRectangleOutline(context, a, 0xffffffffu, 0xff000000u);
        } else if (!noFill && !noOutline) {
            gfx2d::JNDrawRaisedRect(context, a, GetFillColorRGB() & 0x00ffffffu, true, true);
        }
    }
    send_proc(cIKWWinProc::kWinProcMsgPaint, nKWWinMsg::Word(&a), 0);
    send_proc(cIKWWinProc::kWinProcMsgPostPaint, nKWWinMsg::Word(&a), 0);
    return true;
}

// ---- Life cycle ----

bool cKWWinGen::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpBackground == nullptr && wcm != nullptr)
        if (cIKWBuffer* tile = wcm->SystemBMP(kGenBackground))
            SetBackgroundBitmap(kBltTiled, tile);
    mMinWidth = 2 * mGutterX;
    mMinHeight = 2 * mGutterY;
    if ((mGenFlags & kWinGenFlagNoTitleBar) == 0)
        create_title_bar();
    if ((mGenFlags & kWinGenFlagSideBar) != 0)
        create_side_bar();
    place_controls();
    mUserArea = calc_user_area(GetW(), GetH());
    if (cIKWMessageServer* ms = JN::MS())
        mRegistered = ms->AddNotification(this, kGenLayoutBroadcast);
    if (mpWinMgr != nullptr)
        mpWinMgr->KWSetCapture(nullptr);
    SetFocus();
    if (mpWinProc != nullptr && !send_proc(cIKWWinProc::kWinProcMsgInit, 0, 0))
        return false;
    on_layout();
    return true;
}

bool cKWWinGen::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    AddRef();
    HideWindow();
    if (mRegistered)
        if (cIKWMessageServer* ms = JN::MS())
            ms->RemoveNotification(this, kGenLayoutBroadcast);
    mRegistered = false;
    if (mpTitleBar != nullptr) {
        cKWWinGenTitleBar* bar = mpTitleBar;
        mpTitleBar = nullptr;
        ChildRemove(bar);
        bar->Shutdown();
        bar->Release();
    }
    nKWControls::DropRef(mpBackground);
    send_proc(cIKWWinProc::kWinProcMsgShutdown, 0, 0);
    SetWinProc(nullptr);
    for (auto& [key, object] : mKeyedUserData)
        object->Release();
    mKeyedUserData.clear();
    const bool done = cKWWin::Shutdown();
    // The window's own reference for the shutdown; not the last one while a caller still holds it.
    if (mRefCount > 1)
        --mRefCount;
    return done;
}
