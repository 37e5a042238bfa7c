// The tree side of cKWWin: the child list and its read lock, adding and removing children,
// z-order and sorting, enumeration, lookups, point searches and the delivery of mouse messages
// down the tree.
#include <algorithm>

#include "ui/base/host/win_cursors.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/manager/routing_state.h"
#include "ui/base/win/kw_win.h"

namespace {

bool LessByID(cIKWWin* a, cIKWWin* b, void*) {
    return a->GetID() < b->GetID();
}

} // namespace

// ---- The child list's read lock ----

cKWWinChildList* cKWWin::lock_child_list_read() {
    ++mpChildren->readers;
    return mpChildren;
}

void cKWWin::unlock_child_list_read(cKWWinChildList* list) {
    if (--list->readers != 0 || !list->retired)
        return;
    // The last reader of a record the window has replaced: its references go with it.
    std::vector<cIKWWin*> children;
    children.swap(list->children);
    delete list;
    for (cIKWWin* child : children)
        child->Release();
}

cKWWinChildList* cKWWin::lock_child_list_write() {
    // Every change of the list (a child added, removed or moved in the order) changes the picture.
    ask_for_frame();
    HitLayoutChanged();
    if (mpChildren->readers != 0) {
        auto* copy = new cKWWinChildList;
        copy->children = mpChildren->children;
        for (cIKWWin* child : copy->children)
            child->AddRef();
        mpChildren->retired = true;
        mpChildren = copy;
    }
    return mpChildren;
}

// ---- Adding and removing ----

bool cKWWin::ChildAdd(cIKWWin* child) {
    return child_add_absolute(child);
}

bool cKWWin::child_add_absolute(cIKWWin* child) {
    if (!IsWindowValid(child) || ChildExists(child))
        return false;
    // A window taken in below itself would close the tree into a ring.
    if (child == static_cast<cIKWWin*>(this) || IsWinInParentChain(child))
        return false;
    const bool wasInUse = child->GetFlag(kWinFlagInit);
    if (!child->SetParentWin(this))
        return false;
    // Taken from its old parent, the window may have closed on the way (it closes as it loses the
    // focus): it is not started again here. Nobody may hold it any more but this call.
    if (wasInUse && !child->GetFlag(kWinFlagInit)) {
        child->AddRef();
        child->SetParentWin(nullptr);
        child->Release();
        return false;
    }
    if (!child->Init()) {
        child->Shutdown();
        child->SetParentWin(nullptr);
        return false;
    }
    cKWWinChildList* list = lock_child_list_write();
    list->children.insert(list->children.begin(), child);
    child->AddRef();
    // Made whole by now: its class's DoMessage can be told.
    static_cast<cKWWin*>(child)->note_dispatch();
    child->CalcAbsoluteArea();
    child->SetBufferToDrawToRecursive();
    return true;
}

bool cKWWin::ChildRemove(cIKWWin* child) {
    return child_remove_absolute(child);
}

bool cKWWin::child_remove_absolute(cIKWWin* child) {
    cKWWinChildList* list = lock_child_list_write();
    auto it = std::find(list->children.begin(), list->children.end(), child);
    if (it == list->children.end())
        return false;
    list->children.erase(it);
    if (IsWindowValid(child)) {
        mpWinMgr->CleanUpWindowReferences(child);
        child->SetParentWin(nullptr);
    }
    // The list's reference; a record still being read keeps its own.
    child->Release();
    return true;
}

bool cKWWin::ChildDelete(cIKWWin* child) {
    if (mpWinMgr == nullptr)
        return false;
    // Only a window of this window's branch: a delete request can reach a window that is not the
    // parent of the one it names (posted to another window, or a window moved since it asked), and
    // that window is not this one's to destroy. Further down the branch is allowed, since a plain
    // script window hands its children's requests on to its own parent. A window that went is
    // passed on as before: the manager only drops its references.
    if (IsWindowValid(child) && !child->IsWinInParentChain(this))
        return false;
    return mpWinMgr->DestroyWindow(child);
}

bool cKWWin::ChildDeleteAbsolute(cIKWWin* child) {
    if (!IsWindowValid(child))
        return false;
    // The child's shutdown moves the focus out of it, and a window that closes its dialog as it
    // loses the focus may close this window: its destruction waits until the child is dealt with.
    cBusyScope busy(this);
    child->AddRef();
    const bool shutDown = child->Shutdown();
    const bool found = ChildRemove(child);
    mpWinMgr->DestroyWindow(child);
    child->Release();
    return shutDown && found;
}

bool cKWWin::ChildDeleteAll() {
    bool all = true;
    for (;;) {
        cIKWWin* first = nullptr;
        {
            cChildReadLock lock(this);
            if (lock.Children().empty())
                break;
            first = lock.Children().front();
        }
        if (!ChildDelete(first))
            all = false;
        // A destruction that waits (a broadcast is running, or the child is handling a message)
        // still takes the child out of this window now, so the loop ends.
        if (!mpChildren->children.empty() && mpChildren->children.front() == first) {
            if (!ChildDeleteAbsolute(first) && !ChildRemove(first)) {
                all = false;
                break;
            }
        }
    }
    return all;
}

bool cKWWin::SetParentWin(cIKWWin* parent) {
    if (parent == mpParent)
        return true;
    // A window put below itself would close its parent chain into a ring, which every walk up the
    // tree (absolute areas, the parent chain tests) would follow for ever.
    if (parent != nullptr && (parent == static_cast<cIKWWin*>(this) || parent->IsWinInParentChain(this)))
        return false;
    if (mpParent != nullptr && parent != nullptr) {
        // The old parent lets go of its reference; the window must outlive the move even when
        // nobody else holds it, so it is held here without the count's usual consequences.
        ++mRefCount;
        cIKWWin* oldParent = mpParent;
        const bool removed = oldParent->ChildRemove(this);
        --mRefCount;
        if (!removed)
            return false;
        if (mpNotificationTarget == oldParent)
            mpNotificationTarget = nullptr;
    }
    if (mpNotificationTarget == nullptr)
        mpNotificationTarget = parent;
    mpParent = parent;
    if (parent != nullptr)
        ++sTreeAdditions;
    return true;
}

bool cKWWin::ChildExists(cIKWWin* child) {
    const auto& children = mpChildren->children;
    return child != nullptr && std::find(children.begin(), children.end(), child) != children.end();
}

bool cKWWin::ChildExists(uint32 id) {
    return GetChildWindowFromID(id) != nullptr;
}

bool cKWWin::IsWinInParentChain(cIKWWin* window) {
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        if (p == window)
            return true;
    }
    return false;
}

bool cKWWin::IsWinInChildChain(cIKWWin* window) {
    if (window == nullptr)
        return false;
    // Pointers are only compared, so a window that is gone is answered safely.
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children()) {
        if (child == window || child->IsWinInChildChain(window))
            return true;
    }
    return false;
}

// ---- Z-order ----

bool cKWWin::PullToFront() {
    return mpParent != nullptr && mpParent->ChildToFront(static_cast<cIKWWin*>(this));
}

bool cKWWin::SendToBack() {
    return mpParent != nullptr && mpParent->ChildToBack(static_cast<cIKWWin*>(this));
}

bool cKWWin::ChildToFront(cIKWWin* child) {
    if (!IsWindowValid(child) || !ChildExists(child))
        return false;
    // The whole branch comes forward.
    if (mpParent != nullptr)
        mpParent->ChildToFront(static_cast<cIKWWin*>(this));
    if (!child->GetFlag(kWinFlagSortable))
        return false;
    if (mpChildren->children.front() == child)
        return true;
    auto& children = lock_child_list_write()->children;
    auto it = std::find(children.begin(), children.end(), child);
    std::rotate(children.begin(), it, it + 1);
    return true;
}

bool cKWWin::ChildToFront(uint32 id) {
    return ChildToFront(GetChildWindowFromID(id));
}

bool cKWWin::ChildToBack(cIKWWin* child) {
    if (!IsWindowValid(child) || !ChildExists(child) || !child->GetFlag(kWinFlagSortable))
        return false;
    auto& children = lock_child_list_write()->children;
    auto it = std::find(children.begin(), children.end(), child);
    std::rotate(it, it + 1, children.end());
    return true;
}

bool cKWWin::ChildStepFront(cIKWWin* child) {
    if (!ChildExists(child))
        return false;
    auto& children = lock_child_list_write()->children;
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.begin())
        std::iter_swap(it, it - 1);
    return true;
}

bool cKWWin::ChildStepBack(cIKWWin* child) {
    if (!ChildExists(child))
        return false;
    auto& children = lock_child_list_write()->children;
    auto it = std::find(children.begin(), children.end(), child);
    if (it + 1 != children.end())
        std::iter_swap(it, it + 1);
    return true;
}

bool cKWWin::MoveRelativeTo(cIKWWin* other, bool before) {
    return mpParent != nullptr && mpParent->ChildMoveRelative(this, other, before);
}

bool cKWWin::ChildMoveRelative(cIKWWin* child, cIKWWin* other, bool before) {
    if (!ChildExists(child) || !ChildExists(other))
        return false;
    if (child == other)
        return true;
    auto& children = lock_child_list_write()->children;
    children.erase(std::find(children.begin(), children.end(), child));
    auto at = std::find(children.begin(), children.end(), other);
    children.insert(before ? at : at + 1, child);
    return true;
}

bool cKWWin::SortChildren(tLessFunc less, void* data, bool all) {
    if (less == nullptr)
        less = &LessByID;
    auto& children = lock_child_list_write()->children;
    const size_t n = children.size();
    if (n < 2)
        return false;
    // Each move puts one child in order among those before it; a comparator that is not a strict
    // order could move children round for ever, so the moves are bounded.
    size_t moves = n * n + n;
    bool moved = true;
    while (moved && moves-- > 0) {
        moved = false;
        for (size_t i = 1; i < children.size(); ++i) {
            cIKWWin* c = children[i];
            if (!all && c->GetFlag(kWinFlagSortable))
                continue;
            if (!less(c, children[i - 1], data))
                continue;
            children.erase(children.begin() + ptrdiff_t(i));
            size_t at = 0;
            while (at < children.size() && !less(c, children[at], data))
                ++at;
            children.insert(children.begin() + ptrdiff_t(at), c);
            moved = true;
            break;
        }
    }
    return true;
}

// ---- Enumeration and lookups ----

bool cKWWin::EnumChildren(uint32 iid, tEnumChildrenFunc callback, void* data) {
    if (callback == nullptr || mpChildren->children.empty())
        return false;
    cBusyScope busy(this);
    cChildReadLock lock(this);
    bool result = true;
    for (cIKWWin* child : lock.Children()) {
        if (iid == kIKWWinIID) {
            if (!callback(this, child->GetID(), child, data))
                result = false;
            continue;
        }
        void* face = nullptr;
        if (!child->QueryInterface(iid, &face))
            continue;
        if (!callback(this, child->GetID(), face, data))
            result = false;
        // Every interface derives from cIKWUnknown alone: its pointer is its cIKWUnknown pointer.
        static_cast<cIKWUnknown*>(face)->Release();
    }
    return result;
}

cIKWWin* cKWWin::GetChildWindowFromID(uint32 id) {
    for (cIKWWin* child : mpChildren->children) {
        if (child->GetID() == id)
            return child;
    }
    return nullptr;
}

cIKWWin* cKWWin::GetChildWindowFromIDRecursive(uint32 id) {
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children()) {
        if (cIKWWin* found = child->GetChildWindowFromIDRecursive(id))
            return found;
    }
    return mID == id ? this : nullptr;
}

bool cKWWin::GetChildAs(uint32 id, uint32 iid, void** out) {
    cIKWWin* child = GetChildWindowFromID(id);
    return child != nullptr && child->QueryInterface(iid, out);
}

bool cKWWin::GetChildAsRecursive(uint32 id, uint32 iid, void** out) {
    cIKWWin* window = GetChildWindowFromIDRecursive(id);
    return window != nullptr && window->QueryInterface(iid, out);
}

cIKWWin* cKWWin::IsChildKeyEquivalent(uint32 key, uint32 modifiers) {
    const uint32 equivalent = MakeKeyEquivalent(key, modifiers);
    for (cIKWWin* child : mpChildren->children) {
        if (child->GetKeyEquivalent() == equivalent)
            return child;
    }
    return nullptr;
}

// ---- Points and the mouse ----

cIKWWin* cKWWin::GetWindowFromPoint(int32 x, int32 y) {
    return mpWinMgr != nullptr ? mpWinMgr->GetWindowFromPoint(x, y) : nullptr;
}

cIKWWin* cKWWin::GetChildWindowFromPoint(int32 x, int32 y) {
    {
        cChildReadLock lock(this);
        for (cIKWWin* child : lock.Children()) {
            if (!child->IsVisible())
                continue;
            if (cIKWWin* found = child->GetChildWindowFromPoint(x, y))
                return found;
        }
    }
    return IsPointInWindowScreenCoordinates(x, y) ? this : nullptr;
}

cIKWWin* cKWWin::GetChildWindowFromCursorPoint(int32 x, int32 y) {
    {
        cChildReadLock lock(this);
        for (cIKWWin* child : lock.Children()) {
            if (!child->IsVisible() || child->GetFlag(kWinFlagIgnoreMouse))
                continue;
            if (cIKWWin* found = child->GetChildWindowFromCursorPoint(x, y))
                return found;
        }
    }
    return IsPointInWindowScreenCoordinates(x, y) ? this : nullptr;
}

namespace {

// The way a mouse move last went down the tree (see cKWWin::HitLayoutChanged).
struct tMouseWay {
    static constexpr int kMaxDepth = 16;
    const cKWWin* root = nullptr;
    uint64 layout = 0;
    // The screen points from which the way is the same; half-open, as window areas are.
    int64 left = 0, top = 0, right = 0, bottom = 0;
    cKWWin* target = nullptr;
    int depth = 0;
    // The child records read on the way; a move that follows the way locks them once something changes.
    cKWWinChildList* lists[kMaxDepth];
};
tMouseWay gMouseWay;

// Narrows [left, right) x [top, bottom), which holds (x, y) and not `area`, to a part that still
// holds the point and misses `area`, keeping the largest such part.
void ExcludeArea(int64& left, int64& top, int64& right, int64& bottom, const cJNRect& area, int64 x,
                 int64 y) {
    if (area.left >= area.right || area.top >= area.bottom || area.right <= left || area.left >= right ||
        area.bottom <= top || area.top >= bottom)
        return;
    double best = -1;
    int64 l = left, t = top, r = right, b = bottom;
    const auto consider = [&](int64 cl, int64 ct, int64 cr, int64 cb) {
        const double size = double(cr - cl) * double(cb - ct);
        if (size > best) {
            best = size;
            l = cl, t = ct, r = cr, b = cb;
        }
    };
    if (x < area.left)
        consider(left, top, std::min<int64>(right, area.left), bottom);
    if (x >= area.right)
        consider(std::max<int64>(left, area.right), top, right, bottom);
    if (y < area.top)
        consider(left, top, right, std::min<int64>(bottom, area.top));
    if (y >= area.bottom)
        consider(left, std::max<int64>(top, area.bottom), right, bottom);
    left = l, top = t, right = r, bottom = b;
}

// A screen coordinate less a window's edge, held to the 32-bit range (an area may span more than
// half of it); the sum that does not overflow, nearly every one, costs a subtraction and a branch.
inline int32 OffsetFrom(int32 point, int32 edge) {
    int32 offset;
    if (__builtin_sub_overflow(point, edge, &offset)) [[unlikely]]
        return edge < 0 ? INT32_MAX : INT32_MIN;
    return offset;
}

bool AreaHolds(const cJNRect& area, int32 x, int32 y) {
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

// The window at the top of the window's tree.
const cIKWWin* RootOf(cIKWWin* window) {
    while (cIKWWin* parent = window->GetParentWin())
        window = parent;
    return window;
}

} // namespace

// The window under the mouse takes the message: a press brings it forward and focuses it, a move
// sets its cursor, and it becomes the window the mouse is in.
[[gnu::always_inline]] inline bool cKWWin::deliver_cursor_message(cKWMessage& message, int32 x, int32 y) {
    using namespace nKWWinMsg;
    if (message.type == kMouseMove)
        return deliver_move(message, x, y);
    const uint32 flags = mFlags;
    if ((flags & (kWinFlagIgnoreMouse | kWinFlagVisible | kWinFlagEnabled)) != (kWinFlagVisible | kWinFlagEnabled))
        return false;
    if (message.type == kMouseDownL || message.type == kMouseDownR || message.type == kMouseDownM) {
        const cIKWWin* const root = RootOf(this);
        PullToFront();
        SetFocus();
        // The old focus window hears of the change first: a window it closed meanwhile (it, or a
        // panel holding it, left the tree) is not pressed.
        if (root != this && RootOf(this) != root)
            return false;
    }
    // Screen to window coordinates, as ScreenToWindowCoordinates works them out.
    message.data1 = Word(OffsetFrom(x, mAreaAbsolute.left));
    message.data2 = Word(OffsetFrom(y, mAreaAbsolute.top));
    // The manager is told only of a change of the window the mouse is in (it ignores the rest); a
    // window that went while the mouse windows heard of the change takes nothing more.
    if (mpRouting->mouse != static_cast<cIKWWin*>(this) && mpWinMgr != nullptr &&
        !mpWinMgr->SetCurrentMouseWin(this))
        return false;
    return DoMessage(message);
}

// A move reaches disabled windows too (without setting their cursor).
[[gnu::always_inline]] inline bool cKWWin::deliver_move(cKWMessage& message, int32 x, int32 y) {
    using namespace nKWWinMsg;
    const uint32 flags = mFlags;
    if ((flags & (kWinFlagIgnoreMouse | kWinFlagVisible)) != kWinFlagVisible)
        return false;
    message.data1 = Word(OffsetFrom(x, mAreaAbsolute.left));
    message.data2 = Word(OffsetFrom(y, mAreaAbsolute.top));
    // The cursor is set again only when the one shown is not already this window's.
    if ((flags & kWinFlagEnabled) != 0 &&
        (mpCursor == nullptr || mpRouting->cursors == nullptr || nKWWinHost::ShownCursor(mpRouting->cursors) != mpCursor))
        UpdateCursor();
    // A window that went while the mouse windows heard of the change takes nothing more.
    if (mpRouting->mouse != static_cast<cIKWWin*>(this) && mpWinMgr != nullptr &&
        !mpWinMgr->SetCurrentMouseWin(this))
        return false;
    if (dispatches_plainly()) {
        hold();
        return KWOnMouseMove(MouseX(message), MouseY(message), MouseFlags(message));
    }
    return DoMessage(message);
}

void cKWWin::lock_way_deliveries() {
    // Every delivery under way follows the one remembered way (none is remembered meanwhile); a
    // change is about to be made, so each takes the read locks a walk would have held all along.
    for (cWayDelivery* delivery = spWayDeliveries; delivery != nullptr; delivery = delivery->outer) {
        if (delivery->locked)
            continue;
        delivery->locked = true;
        for (int i = 0; i < gMouseWay.depth; ++i)
            ++gMouseWay.lists[i]->readers;
    }
}

bool cKWWin::ProcessCursorMessage(cKWMessage& message) {
    const int32 x = int32(message.data1);
    const int32 y = int32(message.data2);
    if (message.type != nKWWinMsg::kMouseMove || gMouseWay.root != this || gMouseWay.layout != sHitLayout ||
        x < gMouseWay.left || x >= gMouseWay.right || y < gMouseWay.top || y >= gMouseWay.bottom ||
        mRefCount == 0)
        return walk_cursor_message(message);
    // A move inside the area where the last move's way still holds goes straight down it, and the
    // same window takes the message. The root is held by the dispatch until the message has gone
    // down. The way's child records are read-locked, as a walk holds them, only from the first
    // change made while the message is delivered (nothing can free them before), and no new way is
    // remembered until the delivery ends, so the records stay the ones the way names.
    cDispatch dispatch(this);
    cWayDelivery delivery{spWayDeliveries, false};
    spWayDeliveries = &delivery;
    const bool result = gMouseWay.target->deliver_move(message, x, y);
    spWayDeliveries = delivery.outer;
    if (delivery.locked) [[unlikely]] {
        for (int i = gMouseWay.depth; i > 0;)
            unlock_child_list_read(gMouseWay.lists[--i]);
    }
    return result;
}

[[gnu::noinline]] bool cKWWin::walk_cursor_message(cKWMessage& message) {
    using namespace nKWWinMsg;
    const int32 x = int32(message.data1);
    const int32 y = int32(message.data2);
    const bool move = message.type == kMouseMove;
    // The root stays alive until the message has gone down it, whatever the handlers do; below it,
    // the locked child records keep every window on the way alive.
    struct cHold {
        explicit cHold(cKWWin* window) : window(window) { window->cKWWin::AddRef(); }
        ~cHold() { window->cKWWin::Release(); }
        cKWWin* window;
    } hold(this);
    constexpr int kMaxLoopDepth = tMouseWay::kMaxDepth;
    cKWWinChildList* locked[kMaxLoopDepth];
    int depth = 0;

    // The walk goes down in a loop rather than one call per level. Each level's child record (the
    // target's own aside) is read-locked until the message is delivered, so every window on the way
    // stays alive whatever the handlers do, as it would with a call per level. Every window is a
    // cKWWin, whose flags are read directly; a tree deeper than the lock array goes on by recursion.
    // A move also works out the area around the point that leads the same way: inside every window
    // taken, outside every window passed over in front of it. A hit test that answers by more than
    // the window's area leaves nothing to remember.
    bool remember = move;
    // Every point a message can carry to begin with.
    int64 left = INT32_MIN, top = INT32_MIN, right = int64(INT32_MAX) + 1, bottom = int64(INT32_MAX) + 1;
    cKWWin* target = this;
    bool recursed = false;
    bool result = false;
    for (;;) {
        cKWWinChildList* list = target->lock_child_list_read();
        locked[depth++] = list;
        cKWWin* next = nullptr;
        for (cIKWWin* child : list->children) {
            auto* window = static_cast<cKWWin*>(child);
            const uint32 flags = window->mFlags;
            if ((flags & kWinFlagVisible) == 0 || (flags & kWinFlagIgnoreMouse) != 0)
                continue;
            sHitByArea = false;
            const bool inside = child->IsPointInWindowScreenCoordinates(x, y);
            if (remember) {
                if (!sHitByArea || inside != AreaHolds(window->mAreaAbsolute, x, y))
                    remember = false;
                else if (!inside)
                    ExcludeArea(left, top, right, bottom, window->mAreaAbsolute, x, y);
            }
            if (!inside)
                continue;
            if (move || (flags & kWinFlagEnabled) != 0) {
                next = window;
                break;
            }
        }
        if (next == nullptr) {
            // The target's own children play no part in the delivery.
            unlock_child_list_read(locked[--depth]);
            break;
        }
        if (depth == kMaxLoopDepth) {
            result = next->ProcessCursorMessage(message);
            recursed = true;
            break;
        }
        const cJNRect& area = next->mAreaAbsolute;
        left = std::max<int64>(left, area.left);
        top = std::max<int64>(top, area.top);
        right = std::min<int64>(right, area.right);
        bottom = std::min<int64>(bottom, area.bottom);
        target = next;
    }
    if (!recursed) {
        // Remembered before the delivery: whatever the handlers change counts a later layout.
        if (remember && spWayDeliveries == nullptr) {
            gMouseWay.root = this;
            gMouseWay.layout = sHitLayout;
            gMouseWay.left = left, gMouseWay.top = top, gMouseWay.right = right, gMouseWay.bottom = bottom;
            gMouseWay.target = target;
            gMouseWay.depth = depth;
            for (int i = 0; i < depth; ++i)
                gMouseWay.lists[i] = locked[i];
        }
        result = target->deliver_cursor_message(message, x, y);
    }
    while (depth > 0)
        unlock_child_list_read(locked[--depth]);
    return result;
}
