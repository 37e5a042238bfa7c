#include "ui/base/manager/tab_order.h"

#include <algorithm>
#include <vector>

#include "ui/base/win/kw_win.h"

namespace nKWTabOrder {

namespace {

cKWWin* AsWin(cIKWWin* window) {
    return dynamic_cast<cKWWin*>(window);
}

bool IsRing(cIKWWin* window) {
    cKWWin* w = AsWin(window);
    return w != nullptr && w->IsTabRing();
}

bool IsStop(cIKWWin* window) {
    cKWWin* w = AsWin(window);
    return w != nullptr && w->GetFlag(cIKWWin::kWinFlagAcceptFocus) && w->IsTabStop();
}

bool NoteChild(cIKWWin*, uint32, void* child, void* data) {
    static_cast<std::vector<cIKWWin*>*>(data)->push_back(static_cast<cIKWWin*>(child));
    return true;
}

// The windows inside `parent` that show and are enabled, each before the windows inside it;
// siblings in the order they were made (the child list is the z-order, which a click changes).
void Walk(cIKWWin* parent, std::vector<cIKWWin*>& order) {
    std::vector<cIKWWin*> children;
    parent->EnumChildren(kIKWWinIID, &NoteChild, &children);
    std::stable_sort(children.begin(), children.end(),
                     [](cIKWWin* a, cIKWWin* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (cIKWWin* child : children) {
        if (!child->IsVisible() || !child->IsEnabled())
            continue;
        order.push_back(child);
        Walk(child, order);
    }
}

} // namespace

cIKWWin* RingOf(cIKWWin* focus, cIKWWin* main, cIKWWin* modal) {
    for (cIKWWin* w = focus; w != nullptr; w = w->GetParentWin()) {
        if (w == main)
            return nullptr;
        if (w == modal || w->GetParentWin() == main || IsRing(w))
            return w;
    }
    return nullptr;
}

cIKWWin* NextTabStop(cIKWWin* focus, cIKWWin* main, cIKWWin* modal, bool backward) {
    cIKWWin* ring = RingOf(focus, main, modal);
    if (ring == nullptr)
        return nullptr;
    std::vector<cIKWWin*> order{ring};
    Walk(ring, order);
    const auto at = std::find(order.begin(), order.end(), focus);
    const size_t from = at != order.end() ? size_t(at - order.begin()) : 0;
    const size_t n = order.size();
    for (size_t step = 1; step < n; ++step) {
        cIKWWin* w = order[backward ? (from + n - step) % n : (from + step) % n];
        if (IsStop(w))
            return w;
    }
    return nullptr;
}

} // namespace nKWTabOrder
