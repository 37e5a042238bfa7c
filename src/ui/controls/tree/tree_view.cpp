// The tree view's node model: handles, insertion by code, transfer of subtrees, removal, node
// fields, expand state, the selection list and its notifications.
//
// Removal is done in two phases: the subtree is unlinked and taken out of the selection and row
// lists, its nodes destroyed, and only then are the selection notifications sent, one per selected
// node that went, so a receiver that asks the tree about itself sees a whole tree. A failed insert
// takes a handle number (the numbering stays as callers expect) but makes no node.
#include "ui/controls/tree/tree_view.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

cIKWWinTreeView::TV_NodeInfo::TV_NodeInfo() : text(new cJNString) {
    text->AddRef();
}

cIKWWinTreeView::TV_NodeInfo::~TV_NodeInfo() {
    text->Release();
}

cKWWinTreeView::cKWWinTreeView() = default;

cKWWinTreeView::~cKWWinTreeView() {
    if (!mShutDown)
        cKWWinTreeView::Shutdown();
}

bool cKWWinTreeView::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinTreeViewIID && out != nullptr) {
        *out = static_cast<cIKWWinTreeView*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Life cycle ----

void cKWWinTreeView::make_root() {
    auto root = std::make_unique<Node>();
    root->handle = int32(mNextHandle++);
    root->insertAfter = kInsertLast;
    root->expanded = true;
    root->isRoot = true;
    root->font = mpDefaultFont;
    std::copy(std::begin(mDefaultColors), std::end(mDefaultColors), root->colors);
    for (int32 i = 0; i < 4; ++i)
        root->icons[i] = i;
    mpRoot = root.get();
    mNodes[root->handle] = std::move(root);
}

void cKWWinTreeView::internal_init() {
    mInitialised = true;
    if (mBackground == kUnset)
        mBackground = 0xffffffffu;
    static const uint8 kDefaults[4] = {0, 255, 255, 0};
    for (uint32 i = 0; i < 4; ++i)
        if (mDefaultColors[i] == kUnset)
            mDefaultColors[i] = MakeFillColor(kDefaults[i], kDefaults[i], kDefaults[i]);
    if (mpDefaultFont == nullptr)
        if (cIKWWinCtrlMgr* wcm = JN::WCM())
            nKWControls::ExchangeRef(mpDefaultFont, wcm->SystemFont(kSystemFontID));
    make_default_images();
    if (mpRoot == nullptr)
        make_root();
    make_buffer();
}

void cKWWinTreeView::make_buffer() {
    if (mpBuffer != nullptr)
        return;
    cIKWBuffer* made = nullptr;
    if (nKWWinHost::Graphics().CreateBuffer(&made) && made != nullptr) {
        if (made->Init(1, 1, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))
            mpBuffer = made;
        else
            made->Release();
    }
}

bool cKWWinTreeView::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    if (!mInitialised)
        internal_init();
    RecalculateAll();
    return true;
}

bool cKWWinTreeView::Shutdown() {
    if (mShutDown)
        return true;
    mShutDown = true;
    mSelection.clear();
    forget_rows();
    mDragged.clear();
    mNodes.clear();
    mpRoot = nullptr;
    for (IconImage& image : mImages)
        nKWControls::DropRef(image.buffer);
    mImages.clear();
    nKWControls::DropRef(mpDefaultFont);
    nKWControls::DropRef(mpBuffer);
    mBufferShare.Release();
    remove_bar(false);
    remove_bar(true);
    return cKWWin::Shutdown();
}

// No rows at all, with nothing left to lay out: a tree shut down can still be reached (by a window
// that holds it and hands it input, a drag window running over it), and finds none of the nodes
// that went.
void cKWWinTreeView::forget_rows() {
    mRows.clear();
    mRowCount = 0;
    mTopRow = mBottomRow = mPageRows = mVisibleRows = 0;
    mSource = mDestination = cJNRect(0, 0, 0, 0);
    mNeedsRecalc = false;
}

bool cKWWinTreeView::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool result = cKWWin::SetArea(left, top, right, bottom);
    mNeedsRecalc = true;
    return result;
}

// ---- Helpers ----

cKWWinTreeView::Node* cKWWinTreeView::find(int32 handle) const {
    auto it = mNodes.find(handle);
    return it != mNodes.end() ? it->second.get() : nullptr;
}

const cKWWinTreeView::Node* cKWWinTreeView::FindNode(int32 handle) const {
    return find(handle);
}

void cKWWinTreeView::changed() {
    mNeedsRecalc = true;
    InvalidateSelfAndParents();
}

// A notification is a message whose kind is the code itself.
void cKWWinTreeView::notify(uint32 code, uintptr_t w1, uintptr_t w2, uintptr_t w3) {
    SendMsg(GetNotificationTarget(), code, w1, w2, w3);
}

void cKWWinTreeView::notify_handle(uint32 code, int32 handle) {
    notify(code, GetID(), uintptr_t(intptr_t(handle)));
}

void cKWWinTreeView::raise_row_height_for(cIKWFont* font) {
    if (font == nullptr)
        return;
    const uint32 height = font->CharHeight(nullptr, 0);
    if (height > mRowHeight)
        mRowHeight = height;
}

bool cKWWinTreeView::is_in_subtree(const Node* node, const Node* top) const {
    for (const Node* n = node; n != nullptr; n = n->parent)
        if (n == top)
            return true;
    return false;
}

void cKWWinTreeView::collect_subtree(Node* node, std::vector<Node*>& out) {
    out.push_back(node);
    for (Node* child : node->children)
        collect_subtree(child, out);
}

void cKWWinTreeView::clear_selection_flags() {
    for (Node* n : mSelection)
        n->selected = false;
    mSelection.clear();
}

// ---- Look ----

bool cKWWinTreeView::SetTVFlag(uint32 flag, bool on) {
    const uint32 next = on ? (mTVFlags | flag) : (mTVFlags & ~flag);
    if (next != mTVFlags) {
        mTVFlags = next;
        changed();
    }
    return true;
}

bool cKWWinTreeView::SetGutters(uint32 x, uint32 y) {
    if (x != mGutterX || y != mGutterY) {
        mGutterX = x;
        mGutterY = y;
        changed();
    }
    return true;
}

bool cKWWinTreeView::SetIconGutter(uint32 gutter) {
    if (gutter != mIconGutter) {
        mIconGutter = gutter;
        changed();
    }
    return true;
}

bool cKWWinTreeView::SetRowHeight(uint32 height) {
    if (height != mRowHeight) {
        mRowHeight = height;
        changed();
    }
    return true;
}

bool cKWWinTreeView::SetMinMaxBoxSize(uint32 size) {
    size = std::min(size, kMaxBoxSize);
    if (size != mBoxSize) {
        mBoxSize = size;
        changed();
    }
    return true;
}

bool cKWWinTreeView::SetLineProperties(uint32 colour, uint32 thickness) {
    if (colour != mLineColor || thickness != mLineThickness) {
        mLineColor = colour;
        mLineThickness = thickness;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cKWWinTreeView::SetBackgroundColor(uint32 native) {
    const uint32 packed = 0xff000000u | ConvertNativeToPackedRGB(native);
    if (packed != mBackground) {
        mBackground = packed;
        changed();
    }
    return true;
}

uint32 cKWWinTreeView::GetBackgroundColor() {
    return ConvertPackedRGBToNative(mBackground == kUnset ? 0xffffffffu : mBackground);
}

bool cKWWinTreeView::SetHighlightColor(uint32 native) {
    if (native != mDefaultColors[kColorHighlightedBackground]) {
        mDefaultColors[kColorHighlightedBackground] = native;
        if (!mSelection.empty())
            changed();
    }
    return true;
}

// ---- Nodes ----

int32 cKWWinTreeView::InsertNode(TV_NodeInsertInfo* info) {
    if (info == nullptr)
        return -1;
    if (!mInitialised)
        internal_init();
    Node* parent = find(info->parent);
    if (mNodes.empty() || parent == nullptr)
        return -1;
    const int32 handle = int32(mNextHandle++);
    const cJNString text(*info->info.text);
    auto& siblings = parent->children;
    auto at = siblings.end();
    switch (info->insertAfter) {
    case kInsertFirst:
        at = siblings.begin();
        break;
    case kInsertLast:
        break;
    case kInsertSorted:
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&](const Node* n) { return std::strcmp(n->text.ToChar(), text.ToChar()) >= 0; });
        break;
    default: {
        Node* sibling = find(info->insertAfter);
        if (sibling == nullptr)
            return -1; // the handle number stays used
        if (sibling->parent == parent)
            at = std::find(siblings.begin(), siblings.end(), sibling);
        break;
    }
    }
    auto node = std::make_unique<Node>();
    node->handle = handle;
    node->insertAfter = info->insertAfter;
    node->text = text;
    node->userData = info->info.userData;
    node->expanded = info->info.expanded;
    std::copy(std::begin(info->info.icons), std::end(info->info.icons), node->icons);
    node->font = info->info.font != nullptr ? info->info.font : mpDefaultFont;
    std::copy(std::begin(info->info.colors), std::end(info->info.colors), node->colors);
    raise_row_height_for(node->font);
    node->parent = parent;
    siblings.insert(at, node.get());
    mNodes[handle] = std::move(node);
    changed();
    return handle;
}

int32 cKWWinTreeView::InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, void* userData) {
    if (!mInitialised)
        internal_init();
    TV_NodeInsertInfo info;
    info.parent = parent;
    info.insertAfter = insertAfter;
    *info.info.text = text;
    info.info.userData = userData;
    info.info.expanded = false;
    for (int32 i = 0; i < 4; ++i)
        info.info.icons[i] = i;
    info.info.font = mpDefaultFont;
    std::copy(std::begin(mDefaultColors), std::end(mDefaultColors), info.info.colors);
    return InsertNode(&info);
}

int32 cKWWinTreeView::InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, int32 icon0, int32 icon1,
                                 int32 icon2, int32 icon3) {
    if (!mInitialised)
        internal_init();
    TV_NodeInsertInfo info;
    info.parent = parent;
    info.insertAfter = insertAfter;
    *info.info.text = text;
    info.info.expanded = false;
    const int32 icons[4] = {icon0, icon1, icon2, icon3};
    std::copy(std::begin(icons), std::end(icons), info.info.icons);
    info.info.font = mpDefaultFont;
    std::copy(std::begin(mDefaultColors), std::end(mDefaultColors), info.info.colors);
    return InsertNode(&info);
}

void cKWWinTreeView::TransferNode(int32 handle, int32 newParentHandle, int32 insertAfter) {
    Node* node = find(handle);
    Node* newParent = find(newParentHandle);
    if (node == nullptr || newParent == nullptr || node->isRoot || is_in_subtree(newParent, node))
        return;
    auto& old = node->parent->children;
    old.erase(std::find(old.begin(), old.end(), node));
    auto& siblings = newParent->children;
    auto at = siblings.begin();
    if (insertAfter == kInsertLast) {
        at = siblings.end();
    } else if (insertAfter >= 0) {
        Node* sibling = find(insertAfter);
        auto it = std::find(siblings.begin(), siblings.end(), sibling);
        at = it != siblings.end() ? it + 1 : siblings.begin();
    }
    siblings.insert(at, node);
    node->parent = newParent;
    changed();
}

bool cKWWinTreeView::RemoveNode(int32 handle) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    std::vector<Node*> subtree;
    collect_subtree(node, subtree);
    if (node->parent != nullptr) {
        auto& siblings = node->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    } else {
        node->children.clear(); // the root stays, empty
    }
    // The selection list loses the subtree's entries in one pass: searched for node by node, a
    // branch of many selected nodes took time in the square of their number.
    const std::unordered_set<const Node*> going(subtree.begin(), subtree.end());
    bool stale = false; // entries a collapse unflagged, which the next paint would have dropped
    std::erase_if(mSelection, [&](const Node* n) {
        if (!going.contains(n))
            return false;
        stale = stale || !n->selected;
        return true;
    });
    size_t deselected = 0;
    for (Node* n : subtree) {
        if (n->selected) {
            n->selected = false;
            ++deselected;
        }
    }
    if (stale && deselected == 0)
        deselected = 1; // the message that paint would have sent
    mRows.clear(); // rebuilt at the next recalculation; it may list nodes about to go
    for (Node* n : subtree)
        if (!n->isRoot)
            mNodes.erase(n->handle);
    changed();
    // One report a node deselected; the owner may close the tree at the first.
    cBusyScope alive(this);
    for (size_t i = 0; i < deselected; ++i)
        notify(kSelectionChanged, GetID());
    return true;
}

bool cKWWinTreeView::GetNodeInfo(int32 handle, TV_NodeInfo& info) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    *info.text = node->text;
    info.userData = node->userData;
    std::copy(std::begin(node->icons), std::end(node->icons), info.icons);
    info.font = node->font;
    std::copy(std::begin(node->colors), std::end(node->colors), info.colors);
    info.expanded = node->expanded;
    info.isRoot = node->isRoot;
    info.visible = GetNodeVisible(handle);
    info.selected = node->selected;
    info.children.clear();
    for (const Node* child : node->children)
        info.children.push_back(child->handle);
    return true;
}

bool cKWWinTreeView::SetNodeInfo(int32 handle, const TV_NodeInfo& info) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    // Each step that tells the owner may end with the node removed: it is looked up again. The
    // owner may close the tree itself, which stays until this call is done with it.
    cBusyScope alive(this);
    if (node->expanded != info.expanded) {
        node->expanded = info.expanded;
        notify_handle(info.expanded ? kExpanded : kCollapsed, handle);
    }
    if (info.visible)
        SetNodeVisible(handle);
    if ((node = find(handle)) != nullptr && node->selected != info.selected) {
        if (info.selected)
            AddSelection(handle, false);
        else
            RemoveSelection(handle);
    }
    if ((node = find(handle)) == nullptr)
        return true;
    std::copy(std::begin(info.icons), std::end(info.icons), node->icons);
    SetNodeFont(handle, info.font);
    node->text = *info.text;
    node->userData = info.userData;
    std::copy(std::begin(info.colors), std::end(info.colors), node->colors);
    changed();
    return true;
}

const cIKWString& cKWWinTreeView::GetNodeText(int32 handle) {
    Node* node = find(handle);
    return node != nullptr ? node->text : mEmpty;
}

bool cKWWinTreeView::GetNodeText(int32 handle, cJNString& text) {
    Node* node = find(handle);
    text = node != nullptr ? node->text : mEmpty;
    return node != nullptr;
}

bool cKWWinTreeView::SetNodeText(int32 handle, const cIKWString& text) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    node->text = text;
    changed();
    return true;
}

void* cKWWinTreeView::GetNodeUserData(int32 handle) {
    Node* node = find(handle);
    return node != nullptr ? node->userData : nullptr;
}

bool cKWWinTreeView::SetNodeUserData(int32 handle, void* data) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    node->userData = data;
    return true;
}

int32 cKWWinTreeView::GetNodeIcon(int32 handle, int32 index) {
    Node* node = find(handle);
    if (node == nullptr || index < 0 || index > 3)
        return -1;
    return node->icons[index];
}

bool cKWWinTreeView::SetNodeIcon(int32 handle, int32 index, int32 image) {
    Node* node = find(handle);
    if (node == nullptr || index < 0 || index > 3)
        return false;
    node->icons[index] = image;
    changed();
    return true;
}

bool cKWWinTreeView::SetDefaultFont(cIKWFont* font) {
    if (font != mpDefaultFont) {
        nKWControls::ExchangeRef(mpDefaultFont, font);
        changed();
    }
    return true;
}

cIKWFont* cKWWinTreeView::GetNodeFont(int32 handle) {
    Node* node = find(handle);
    return node != nullptr ? node->font : nullptr;
}

bool cKWWinTreeView::SetNodeFont(int32 handle, cIKWFont* font) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    if (font == nullptr)
        font = mpDefaultFont;
    if (font == node->font)
        return true;
    node->font = font;
    raise_row_height_for(font);
    changed();
    return true;
}

uint32 cKWWinTreeView::GetDefaultNodeTextColor(uint32 index) {
    return index < 4 ? mDefaultColors[index] : 0;
}

bool cKWWinTreeView::SetDefaultNodeTextColor(uint32 index, uint32 colour) {
    if (index >= 4)
        return false;
    if (mDefaultColors[index] != colour) {
        mDefaultColors[index] = colour;
        InvalidateSelfAndParents();
    }
    return true;
}

uint32 cKWWinTreeView::GetNodeTextColor(int32 handle, uint32 index) {
    Node* node = find(handle);
    return node != nullptr && index < 4 ? node->colors[index] : 0;
}

bool cKWWinTreeView::SetNodeTextColor(int32 handle, uint32 index, uint32 colour) {
    Node* node = find(handle);
    if (node == nullptr || index >= 4)
        return false;
    node->colors[index] = colour;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinTreeView::GetNodeExpanded(int32 handle) {
    Node* node = find(handle);
    return node != nullptr && node->expanded;
}

bool cKWWinTreeView::SetNodeExpanded(int32 handle, bool expand) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    if (node->expanded == expand)
        return true;
    node->expanded = expand;
    changed();
    notify_handle(expand ? kExpanded : kCollapsed, handle);
    return true;
}

bool cKWWinTreeView::GetNodeVisible(int32 handle) {
    if (mNeedsRecalc)
        RecalculateAll();
    Node* node = find(handle);
    return node != nullptr && node->listed && int32(node->row) >= mTopRow &&
           int32(node->row) < mTopRow + mVisibleRows;
}

bool cKWWinTreeView::SetNodeVisible(int32 handle) {
    if (mNeedsRecalc)
        RecalculateAll();
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    // The owner told of an expansion may close the tree, which stays until this call is done with it.
    cBusyScope alive(this);
    if (!node->listed) {
        // Each expansion is told to the owner, who may remove or move nodes in answer (a tree that
        // fills a branch when it opens): the ancestors are held by handle and looked up again.
        std::vector<int32> above;
        for (Node* up = node->parent; up != nullptr; up = up->parent)
            above.push_back(up->handle);
        for (int32 h : above) {
            Node* up = find(h);
            if (up == nullptr || find(handle) == nullptr)
                break;
            if (!up->expanded) {
                up->expanded = true;
                notify_handle(kExpanded, h);
            }
        }
        RecalculateAll();
    }
    node = find(handle); // a receiver of the notifications may have removed it
    if (node == nullptr || !node->listed)
        return false;
    if (mpVBar != nullptr) {
        const int32 row = int32(node->row);
        if (row < mTopRow)
            mpVBar->SetValue(row);
        else if (row >= mTopRow + mVisibleRows)
            mpVBar->SetValue(row - mVisibleRows + 1);
    }
    return true;
}

uint32 cKWWinTreeView::GetNodeChildrenCount(int32 handle) {
    Node* node = find(handle);
    return node != nullptr ? uint32(node->children.size()) : 0;
}

bool cKWWinTreeView::GetNodeChildren(int32 handle, int32* out) {
    Node* node = find(handle);
    if (node == nullptr || out == nullptr)
        return false;
    for (const Node* child : node->children)
        *out++ = child->handle;
    return true;
}

bool cKWWinTreeView::GetNodeSelected(int32 handle) {
    Node* node = find(handle);
    return node != nullptr && node->selected;
}

int32 cKWWinTreeView::GetNodeParent(int32 handle) {
    Node* node = find(handle);
    return node != nullptr && node->parent != nullptr ? node->parent->handle : -1;
}

int32 cKWWinTreeView::GetNodeInsertAfter(int32 handle) {
    Node* node = find(handle);
    return node != nullptr ? node->insertAfter : -1;
}

// ---- Selection ----

bool cKWWinTreeView::GetSelection(int32* out) {
    if (out == nullptr)
        return false;
    for (const Node* n : mSelection)
        *out++ = n->handle;
    return true;
}

bool cKWWinTreeView::AddSelection(int32 handle, bool replace) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    // Showing the node may open its branches, and the owner told of that may close the tree: it
    // stays until this call is done with it.
    cBusyScope alive(this);
    bool anything = false;
    const bool others = node->selected ? mSelection.size() > 1 : !mSelection.empty();
    if (others && (replace || !GetTVFlag(kMultiSelect))) {
        clear_selection_flags();
        anything = true;
    }
    if (!node->selected) {
        SetNodeVisible(handle);
        node = find(handle);
        if (node == nullptr)
            return false;
        node->selected = true;
        // A node a collapse unflagged may still wait in the list for the next paint; only then is
        // the list searched (searched every time, selecting many nodes took time in the square of
        // their number).
        if (mSelectionNeedsUpdate)
            std::erase(mSelection, node);
        mSelection.push_back(node);
        anything = true;
    }
    if (anything) {
        InvalidateSelfAndParents();
        notify(kSelectionChanged, GetID());
    }
    return true;
}

bool cKWWinTreeView::RemoveSelection(int32 handle) {
    Node* node = find(handle);
    if (node == nullptr)
        return false;
    auto it = std::find(mSelection.begin(), mSelection.end(), node);
    if (it == mSelection.end())
        return false;
    node->selected = false;
    mSelection.erase(it);
    InvalidateSelfAndParents();
    notify(kSelectionChanged, GetID());
    return true;
}

bool cKWWinTreeView::ClearSelection() {
    if (mSelection.empty())
        return true;
    clear_selection_flags();
    InvalidateSelfAndParents();
    notify(kSelectionChanged, GetID());
    return true;
}

void cKWWinTreeView::update_selection_list() {
    const size_t before = mSelection.size();
    std::erase_if(mSelection, [](const Node* n) { return !n->selected; });
    if (mSelection.size() != before)
        notify(kSelectionChanged, GetID());
}

// A collapse or an expansion asked for by the player: descendants of a collapsed node lose their
// selection (the list catches up at the next paint).
void cKWWinTreeView::toggle_by_user(Node* node) {
    node->expanded = !node->expanded;
    if (!node->expanded) {
        std::vector<Node*> subtree;
        collect_subtree(node, subtree);
        for (Node* n : subtree)
            if (n != node)
                n->selected = false;
        mSelectionNeedsUpdate = true;
    }
    changed();
    notify_handle(node->expanded ? kExpanded : kCollapsed, node->handle);
}
