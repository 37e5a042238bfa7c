// The tree side of cKWWin: the child list and its read lock, adding and removing children,
// z-order and sorting, enumeration, lookups, point searches and the delivery of mouse messages
// down the tree.
#include <algorithm>

#include "ui/base/manager/kw_win_mgr_interface.h"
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
    if (!child->SetParentWin(this))
        return false;
    if (!child->Init()) {
        child->Shutdown();
        child->SetParentWin(nullptr);
        return false;
    }
    cKWWinChildList* list = lock_child_list_write();
    list->children.insert(list->children.begin(), child);
    child->AddRef();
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
    return mpWinMgr != nullptr && mpWinMgr->DestroyWindow(child);
}

bool cKWWin::ChildDeleteAbsolute(cIKWWin* child) {
    if (!IsWindowValid(child))
        return false;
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

bool cKWWin::ProcessCursorMessage(cKWMessage& message) {
    using namespace nKWWinMsg;
    const int32 x = int32(message.data1);
    const int32 y = int32(message.data2);
    // The walk goes down in a loop rather than one call per level. Each level's child record is
    // read-locked until the message is delivered, so every window on the way stays alive whatever
    // the handlers do, as it would with a call per level. Every window is a cKWWin, whose flags are
    // read directly on this hot path; a tree deeper than the lock array goes on by recursion.
    constexpr int kMaxLoopDepth = 16;
    cKWWinChildList* locked[kMaxLoopDepth];
    int depth = 0;
    cKWWin* target = this;
    bool recursed = false;
    bool result = false;
    for (;;) {
        cKWWinChildList* list = target->lock_child_list_read();
        locked[depth++] = list;
        cKWWin* next = nullptr;
        for (cIKWWin* child : list->children) {
            const uint32 flags = static_cast<cKWWin*>(child)->mFlags;
            if ((flags & kWinFlagVisible) == 0 || (flags & kWinFlagIgnoreMouse) != 0 ||
                !child->IsPointInWindowScreenCoordinates(x, y))
                continue;
            if (message.type == kMouseMove || (flags & kWinFlagEnabled) != 0) {
                next = static_cast<cKWWin*>(child);
                break;
            }
        }
        if (next == nullptr)
            break;
        if (depth == kMaxLoopDepth) {
            result = next->ProcessCursorMessage(message);
            recursed = true;
            break;
        }
        target = next;
    }
    if (!recursed)
        result = target->deliver_cursor_message(message, x, y);
    while (depth > 0)
        unlock_child_list_read(locked[--depth]);
    return result;
}

// The window under the mouse takes the message: a press brings it forward and focuses it, a move
// sets its cursor, and it becomes the window the mouse is in.
bool cKWWin::deliver_cursor_message(cKWMessage& message, int32 x, int32 y) {
    using namespace nKWWinMsg;
    const uint32 flags = mFlags;
    if ((flags & kWinFlagIgnoreMouse) != 0 || (flags & kWinFlagVisible) == 0)
        return false;
    const bool enabled = (flags & kWinFlagEnabled) != 0;
    if (!enabled && message.type != kMouseMove)
        return false;
    if (enabled && (message.type == kMouseDownL || message.type == kMouseDownR || message.type == kMouseDownM)) {
        PullToFront();
        SetFocus();
    }
    int32 wx = x;
    int32 wy = y;
    ScreenToWindowCoordinates(wx, wy);
    message.data1 = Word(wx);
    message.data2 = Word(wy);
    if (message.type == kMouseMove && enabled)
        UpdateCursor();
    if (mpWinMgr != nullptr)
        mpWinMgr->SetCurrentMouseWin(this);
    return DoMessage(message);
}
