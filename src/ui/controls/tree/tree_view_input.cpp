// The tree view's input: clicks on boxes, icons and texts (double clicks timed on the toolkit
// clock, one memory shared by every tree view), the right button, the wheel, the keys, and
// dragging nodes with the small window that follows the pointer through a modal run.
//
// The dragged nodes are kept by handle for the length of the run: the owner may remove nodes while
// the run lasts (a timer, a script), and a handle that no longer names a node is simply left out
// when the dragged nodes are selected again after the drop.
#include <algorithm>
#include <utility>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kTreeKeyReturn = 0x0d, kTreeKeyEscape = 0x1b, kTreeKeyPageUp = 0x21, kTreeKeyPageDown = 0x22;
constexpr uint32 kTreeKeyEnd = 0x23, kTreeKeyHome = 0x24, kTreeKeyLeft = 0x25, kTreeKeyUp = 0x26;
constexpr uint32 kTreeKeyRight = 0x27, kTreeKeyDown = 0x28;

// The double-click memory every tree view shares: a pair is two clicks on one view.
struct tTreeClickMemory {
    const void* view = nullptr; // the view last clicked (compared, never followed)
    uint32 start = 0;           // the clock when the memory was started
    int64 time = 0;             // ms after start of the last click; 0 before any
    int32 handle = -1;          // the node last clicked
    cJNRect rect;               // the rectangle last clicked (box, icon or text)
};

tTreeClickMemory& ClickMemory() {
    static tTreeClickMemory memory;
    return memory;
}

} // namespace

void cKWWinTreeView::ForgetLastClick() {
    ClickMemory() = tTreeClickMemory();
}

bool cKWWinTreeView::in_rect(const cJNRect& r, int32 x, int32 y) const {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

cKWWinTreeView::Node* cKWWinTreeView::GetNodeAtCursorPosition(int32 x, int32 y) {
    if (mNeedsRecalc)
        RecalculateAll();
    x -= int32(mGutterX);
    y -= int32(mGutterY);
    if (mRowCount == 0 || x < 0 || y < 0 || x > mSource.right || y > mSource.bottom || mRowHeight == 0)
        return nullptr;
    const int32 r = y / int32(mRowHeight);
    if (r > mBottomRow - mTopRow || mTopRow + r >= mRowCount)
        return nullptr;
    return mRows[size_t(mTopRow + r)];
}

bool cKWWinTreeView::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    mLeftPressedHere = true;
    const bool control = nKWControlsHost::CommandKeyHeld(flags);
    Node* node = GetNodeAtCursorPosition(x, y);
    if (node == nullptr)
        return false;
    const int32 handle = node->handle;
    SetNodeVisible(handle);
    node = find(handle);
    if (node == nullptr)
        return true;

    tTreeClickMemory& memory = ClickMemory();
    const void* lastView = std::exchange(memory.view, this);
    uint32 limit = 500;
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        limit = wcm->GetDoubleClickTimeMilliseconds();
    bool twice = false;
    const uint32 now = nKWWinHost::NowMilliseconds();
    if (memory.time == 0) {
        memory.start = now;
        memory.time = 1;
        memory.handle = handle;
    } else {
        const int64 elapsed = int64(now - memory.start);
        twice = lastView == this && memory.handle == handle && elapsed - memory.time < int64(limit);
        memory.handle = handle;
        memory.time = std::max<int64>(elapsed, 1);
    }

    const int32 bx = x + mHOffset - int32(mGutterX), by = y - int32(mGutterY);
    if (node->boxDrawn && in_rect(node->box, bx, by)) {
        memory.rect = node->box;
        toggle_by_user(node);
        notify(kClickEnd, uintptr_t(intptr_t(handle)));
        return true;
    }
    const cJNRect* hit = nullptr;
    if (node->iconDrawn && in_rect(node->iconRect, bx, by))
        hit = &node->iconRect;
    else if (node->textDrawn && in_rect(node->textRect, bx, by))
        hit = &node->textRect;
    if (hit == nullptr) {
        notify(kClickEnd, uintptr_t(intptr_t(handle)));
        return true;
    }
    const bool activate = twice && *hit == memory.rect;
    if (!activate)
        memory.rect = *hit;
    if (activate) {
        // The pair is over: a third quick click is the first of the next, as in the lists, so a
        // triple click does not open a folder and close it again.
        memory.time = 0;
        notify(kActivated, GetID(), uintptr_t(intptr_t(handle)));
        node = find(handle);
        if (node != nullptr && (node->boxDrawn || node->isRoot))
            toggle_by_user(node);
        return true;
    }
    if (control && GetTVFlag(kMultiSelect)) {
        if (node->selected)
            RemoveSelection(handle);
        else
            AddSelection(handle, false);
    } else {
        AddSelection(handle, true);
    }
    notify(kClickEnd, uintptr_t(intptr_t(handle)));
    return true;
}

bool cKWWinTreeView::KWOnMouseDownR(int32 x, int32 y, uint32) {
    Node* node = GetNodeAtCursorPosition(x, y);
    if (node == nullptr)
        return false;
    const int32 handle = node->handle;
    SetNodeVisible(handle);
    node = find(handle);
    if (node == nullptr)
        return true;
    const int32 bx = x + mHOffset - int32(mGutterX), by = y - int32(mGutterY);
    if ((node->iconDrawn && in_rect(node->iconRect, bx, by)) || (node->textDrawn && in_rect(node->textRect, bx, by))) {
        // The owner may remove the node as it hears of the selection: a report of a right click on
        // it would then name a node that is gone, and a menu opened for it would act on nothing.
        AddSelection(handle, true);
        if (find(handle) != nullptr)
            notify(kRightClick, uintptr_t(intptr_t(handle)));
        notify(kClickEnd, uintptr_t(intptr_t(handle)));
    }
    return true;
}

bool cKWWinTreeView::KWOnMouseWheel(int32, int32, uint32, int32 delta) {
    if (mpVBar == nullptr)
        return true;
    if (delta < 0) {
        if (mTopRow + mVisibleRows < mRowCount)
            mpVBar->SetValue(mTopRow + 1);
    } else if (mTopRow > 0) {
        mpVBar->SetValue(mTopRow - 1);
    }
    return true;
}

bool cKWWinTreeView::KWOnKeyDown(uint32 key, uint32) {
    if (mNeedsRecalc)
        RecalculateAll();
    if (key == kTreeKeyEscape) {
        ClearSelection();
        return true;
    }
    if (key == kTreeKeyReturn) {
        std::vector<int32> handles;
        for (const Node* n : mSelection)
            handles.push_back(n->handle);
        for (int32 handle : handles) {
            notify(kActivated, GetID(), uintptr_t(intptr_t(handle)));
            Node* n = find(handle);
            if (n != nullptr && (n->boxDrawn || n->isRoot))
                toggle_by_user(n);
        }
        return true;
    }
    if (mRowCount == 0)
        return true;
    Node* current = mSelection.empty() ? nullptr : mSelection.back();
    if (current != nullptr && !current->listed) {
        RecalculateAll();
        if (!current->listed)
            current = nullptr;
    }
    int32 row = current != nullptr ? int32(current->row) : 0;
    switch (key) {
    case kTreeKeyPageUp:
        row -= mVisibleRows;
        break;
    case kTreeKeyPageDown:
        row += mVisibleRows;
        break;
    case kTreeKeyEnd:
        row = mRowCount - 1;
        break;
    case kTreeKeyHome:
        row = 0;
        break;
    case kTreeKeyUp:
        row -= 1;
        break;
    case kTreeKeyDown:
        row += 1;
        break;
    case kTreeKeyRight:
        if (current != nullptr) {
            if (!current->expanded)
                SetNodeExpanded(current->handle, true);
            else
                row += 1;
        }
        break;
    case kTreeKeyLeft:
        if (current != nullptr) {
            if (current->expanded && !current->children.empty()) {
                SetNodeExpanded(current->handle, false);
            } else {
                const Node* parent = current->parent;
                row = parent != nullptr && parent->listed ? int32(parent->row) : 0;
            }
        }
        break;
    default:
        return true;
    }
    if (mNeedsRecalc)
        RecalculateAll();
    if (mRowCount == 0)
        return true;
    row = std::clamp(row, 0, mRowCount - 1);
    AddSelection(mRows[size_t(row)]->handle, true);
    return true;
}

// ---- Dragging ----

// A drag starts only from a press on the tree: the tree holds no capture, so a button pressed
// beside it (on its panel) and swept over it reaches it as moves with the button held, and the
// nodes selected before would be dragged off and dropped where the button came up. The pointer
// leaving the tree ends what its press could start: the release may come anywhere.
bool cKWWinTreeView::KWOnMouseMove(int32 x, int32 y, uint32 flags) {
    if ((flags & nKWWinMsg::kFlagLeftButton) == 0)
        mLeftPressedHere = false;
    if (!mLeftPressedHere || mSelection.empty() || !mDragged.empty())
        return false;
    const Node* under = GetNodeAtCursorPosition(x, y);
    if (under != nullptr && under->selected)
        return false;
    return start_drag();
}

bool cKWWinTreeView::KWOnMouseExit(cIKWWin* next) {
    mLeftPressedHere = false;
    return cKWWin::KWOnMouseExit(next);
}

bool cKWWinTreeView::start_drag() {
    cIKWWin* target = GetNotificationTarget();
    if (target == nullptr || mpWinMgr == nullptr)
        return false;
    uint8 allow = 0;
    cKWMessage ask{kDragRequest, GetID(), uintptr_t(&allow), 0};
    // Sent, not handed over: the target may be a window that was closed since it was set.
    if (!SendMsg(target, ask) || allow == 0)
        return false;
    if (mSelection.empty())
        return false;

    int32 width = 0;
    for (const Node* n : mSelection) {
        if (n->textDrawn)
            width = std::max(width, n->textRect.right);
        if (n->iconDrawn)
            width = std::max(width, n->iconRect.right);
    }
    const int32 height = gfx2d::Saturate32(int64(int32(mRowHeight)) * int64(mSelection.size()));
    cIKWBuffer* image = nullptr;
    if (width <= 0 || height <= 0 || !nKWWinHost::Graphics().CreateBuffer(&image) || image == nullptr)
        return false;
    if (!image->Init(uint32(width), uint32(height), MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        image->Release();
        return false;
    }
    image->Fill(0xffffffffu, nullptr);

    for (const Node* n : mSelection)
        mDragged.push_back(n->handle);
    ClearSelection();
    for (size_t k = 0; k < mDragged.size(); ++k)
        if (Node* n = find(mDragged[k]))
            draw_item(image, n, 0, int32(k) * int32(mRowHeight), false);

    cKWWinTreeViewDrag* drag = new cKWWinTreeViewDrag(this, &mDragged, image);
    drag->AddRef();
    mpWinMgr->DoModalWin(drag);
    if (cIKWWin* parent = drag->GetParentWin())
        parent->ChildDelete(drag);
    drag->Shutdown();
    drag->Release();

    if (!mSelection.empty()) {
        const Node* target = mSelection.front();
        int32 parent = target->handle;
        int32 after = kInsertFirst;
        if (mDropBetween && target->parent != nullptr) {
            parent = target->parent->handle;
            const auto& siblings = target->parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), target);
            if (it != siblings.begin() && it != siblings.end())
                after = (*(it - 1))->handle;
        }
        ClearSelection();
        for (int32 handle : mDragged)
            if (find(handle) != nullptr)
                AddSelection(handle, false);
        notify(kDrop, GetID(), uintptr_t(intptr_t(parent)), uintptr_t(intptr_t(after)));
    }
    mDropBetween = false;
    InvalidateSelfAndParents();
    image->Shutdown();
    image->Release();
    mDragged.clear();
    return true;
}

void cKWWinTreeView::NotifyDrag(const std::vector<int32>& dragged, int32 x, int32 y) {
    const int32 rh = int32(mRowHeight);
    if (rh <= 0)
        return;
    Node* node = GetNodeAtCursorPosition(x, y + rh / 4);
    const int32 offset = rh / 4 + y - int32(mGutterY);
    const bool between = ((offset % rh) + rh) % rh < rh / 2;
    const Node* first = mSelection.empty() ? nullptr : mSelection.front();
    if (between == mDropBetween && node == first)
        return;
    if (node != nullptr)
        for (int32 handle : dragged)
            if (const Node* d = find(handle); d != nullptr && is_in_subtree(node, d))
                node = nullptr;
    mDropBetween = between;
    if (node == nullptr)
        ClearSelection();
    else
        AddSelection(node->handle, true);
    InvalidateSelfAndParents();
}

// ---- The drag window ----

cKWWinTreeViewDrag::cKWWinTreeViewDrag(cKWWinTreeView* tree, const std::vector<int32>* dragged, cIKWBuffer* image)
    : mpTree(tree), mpDragged(dragged), mpImage(image) {}

bool cKWWinTreeViewDrag::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    int32 x = 0, y = 0;
    if (mpWinMgr != nullptr && mpWinMgr->GetCursorScreenPosition(x, y) && mpParent != nullptr)
        mpParent->ScreenToWindowCoordinates(x, y);
    const int32 w = mpImage != nullptr ? int32(mpImage->Width()) : 0;
    const int32 h = mpImage != nullptr ? int32(mpImage->Height()) : 0;
    SetArea(x - mGrabX, y - mGrabY, x - mGrabX + w, y - mGrabY + h);
    KWSetCapture();
    return true;
}

bool cKWWinTreeViewDrag::Shutdown() {
    mEnded = true;
    if (KWAmCapturing())
        KWReleaseCapture();
    return cKWWin::Shutdown();
}

bool cKWWinTreeViewDrag::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr || mpImage == nullptr)
        return true;
    const cJNRect area = *GetAreaToDrawTo();
    context->PushState();
    context->Clip(area);
    cJNRect whole;
    mpImage->GetBufferArea(whole);
    context->Blt(mpImage, whole, cJNRect(area.left, area.top, area.left + whole.Width(), area.top + whole.Height()));
    context->PopState();
    return true;
}

bool cKWWinTreeViewDrag::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (mpParent != nullptr)
        WindowToWindowCoordinates(mpParent, x, y);
    KWWinMoveTo(x - mGrabX, y - mGrabY);
    ShowWindow();
    int32 tx = 0, ty = 0;
    if (mpTree != nullptr && mpDragged != nullptr && WindowToWindowCoordinates(mpTree, tx, ty))
        mpTree->NotifyDrag(*mpDragged, tx, ty);
    return true;
}

void cKWWinTreeViewDrag::end_run() {
    if (mEnded)
        return;
    mEnded = true;
    if (mpWinMgr != nullptr)
        mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), 0);
}

bool cKWWinTreeViewDrag::KWOnMouseUpL(int32, int32, uint32) {
    end_run();
    return true;
}

// The capture taken away mid-drag (the game losing the focus, say) ends the drag with nothing
// dropped: the release goes elsewhere, and the run would wait for one on the drag image.
bool cKWWinTreeViewDrag::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next == static_cast<cIKWWin*>(this) || mEnded || !GetFlag(kWinFlagInit))
        return false;
    if (mpTree != nullptr)
        mpTree->ClearSelection();
    end_run();
    return false;
}
