// cKWWinTreeView, the tree control: a hierarchy of text nodes with optional icons, tree lines and
// expand boxes, which the player expands, collapses, selects and drags; everything is reported to
// the notification target. Nodes are named by handles: the root is 0, every later node takes the
// next number, and a number is never given twice, so a handle held by a caller either names its
// node or names nothing. All lookups go through the handle map; a handle no node has makes the
// operation fail and change nothing.
//
// The shown rows are a list rebuilt lazily (needs-recalculation) from the expanded part of the
// tree. Painting composes the visible rows in a buffer of the control's own (at most a page and a
// row high) and copies it to the window in one blit. A drag holds the dragged nodes by handle
// across its modal run, so a node removed meanwhile is simply left out of the drop.
//
// The model is in tree_view.cpp; measuring, scroll bars and painting in tree_view_paint.cpp;
// the mouse, keys and the drag window in tree_view_input.cpp.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "gfx2d/draw/kw_private_buffer_share.h"
#include "ui/base/win/kw_win.h"

class cIKWBuffer;
class cIKWFont;
class cIKWWinScrollbarControl;

inline constexpr uint32 kKWWinTreeViewClassID = 0x3ae8bae1;
inline constexpr uint32 kIKWWinTreeViewIID = 0x3ae8bad2;

class cIKWWinTreeView : public cIKWUnknown {
public:
    enum TV_Flag : uint32 {
        kDisplayRoot = 0x02,
        kDisplayNodeIcons = 0x04,
        kDisplayTreeLines = 0x08,
        kMultiSelect = 0x10,
        kPaintBackground = 0x20,
    };
    enum TV_NodeIconIdx : int32 { kIconNormal = 0, kIconSelected = 1, kIconExpanded = 2, kIconExpandedSelected = 3 };
    // The default images, entries 0 to 3 of the image list, in the order of TV_NodeIconIdx.
    using TV_DefaultImageHandle = int32;
    enum TV_NodeTextColorIdx : uint32 {
        kColorForeground = 0,
        kColorBackground = 1,
        kColorHighlightedForeground = 2,
        kColorHighlightedBackground = 3,
    };
    // Insert-after codes; any other value names a sibling.
    static constexpr int32 kInsertFirst = -2, kInsertLast = -3, kInsertSorted = -4;

    // Notification codes: the first word of a command the notification target receives.
    static constexpr uint32 kSelectionChanged = 0x1af5a13a; // window id
    static constexpr uint32 kActivated = 0x1af5a13b;        // window id, handle
    static constexpr uint32 kExpanded = 0x1af5a13c;         // window id, handle
    static constexpr uint32 kCollapsed = 0x1af5a13d;        // window id, handle
    static constexpr uint32 kRightClick = 0x1af5a13e;       // handle
    static constexpr uint32 kClickEnd = 0x1af5a13f;         // handle
    static constexpr uint32 kDragRequest = 0x1af5a140;      // window id, pointer to a byte set to allow
    static constexpr uint32 kDrop = 0x1af5a141;             // window id, new parent, insert-after code

    struct TV_NodeInfo {
        TV_NodeInfo();
        ~TV_NodeInfo();
        TV_NodeInfo(const TV_NodeInfo&) = delete;
        TV_NodeInfo& operator=(const TV_NodeInfo&) = delete;
        cIKWString* text; // owned
        void* userData = nullptr;
        int32 icons[4] = {-1, -1, -1, -1};
        cIKWFont* font = nullptr;
        uint32 colors[4] = {0, 0xffffffffu, 0xffffffffu, 0}; // TV_NodeTextColorIdx order
        bool expanded = true;
        bool isRoot = false;
        bool visible = true;
        bool selected = false;
        std::vector<int32> children;
    };
    struct TV_NodeInsertInfo {
        int32 parent = 0;
        int32 insertAfter = kInsertLast;
        TV_NodeInfo info;
    };

    virtual bool SetTVFlag(uint32 flag, bool on) = 0;
    virtual bool GetTVFlag(uint32 flag) = 0;
    virtual bool SetGutters(uint32 x, uint32 y) = 0;
    virtual void GetGutters(uint32& x, uint32& y) = 0;
    virtual bool SetIconGutter(uint32 gutter) = 0;
    virtual uint32 GetIconGutter() = 0;
    virtual bool SetLineProperties(uint32 colour, uint32 thickness) = 0;
    virtual void GetLineProperties(uint32& colour, uint32& thickness) = 0;
    virtual bool SetRowHeight(uint32 height) = 0;
    virtual uint32 GetRowHeight() = 0;
    virtual bool SetMinMaxBoxSize(uint32 size) = 0;
    virtual uint32 GetMinMaxBoxSize() = 0;
    virtual bool SetBackgroundColor(uint32 native) = 0;
    virtual uint32 GetBackgroundColor() = 0;
    virtual bool SetHighlightColor(uint32 native) = 0;
    virtual uint32 GetHighlightColor() = 0;
    virtual bool AddDefaultImage(TV_DefaultImageHandle handle, cIKWBuffer* buffer, const cJNRect& rect) = 0;
    virtual int32 AddImage(cIKWBuffer* buffer, const cJNRect& rect) = 0;
    virtual bool GetImage(int32 index, cIKWBuffer** buffer, cJNRect& rect) = 0;
    virtual bool GetImage(int32 index, cJNRect& rect) = 0;
    virtual bool ClearImageList() = 0;
    virtual int32 InsertNode(TV_NodeInsertInfo* info) = 0;
    virtual int32 InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, void* userData) = 0;
    virtual int32 InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, int32 icon0, int32 icon1,
                             int32 icon2, int32 icon3) = 0;
    virtual void TransferNode(int32 node, int32 newParent, int32 insertAfter) = 0;
    virtual bool RemoveNode(int32 handle) = 0;
    virtual bool RemoveAllNodes() = 0;
    virtual bool GetNodeInfo(int32 handle, TV_NodeInfo& info) = 0;
    virtual bool SetNodeInfo(int32 handle, const TV_NodeInfo& info) = 0;
    virtual const cIKWString& GetNodeText(int32 handle) = 0;
    virtual bool GetNodeText(int32 handle, cJNString& text) = 0;
    virtual bool SetNodeText(int32 handle, const cIKWString& text) = 0;
    virtual void* GetNodeUserData(int32 handle) = 0;
    virtual bool SetNodeUserData(int32 handle, void* data) = 0;
    virtual int32 GetNodeIcon(int32 handle, int32 index) = 0;
    virtual bool SetNodeIcon(int32 handle, int32 index, int32 image) = 0;
    virtual bool SetDefaultFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetNodeFont(int32 handle) = 0;
    virtual bool SetNodeFont(int32 handle, cIKWFont* font) = 0;
    virtual uint32 GetDefaultNodeTextColor(uint32 index) = 0;
    virtual bool SetDefaultNodeTextColor(uint32 index, uint32 colour) = 0;
    virtual uint32 GetNodeTextColor(int32 handle, uint32 index) = 0;
    virtual bool SetNodeTextColor(int32 handle, uint32 index, uint32 colour) = 0;
    virtual bool GetNodeExpanded(int32 handle) = 0;
    virtual bool SetNodeExpanded(int32 handle, bool expand) = 0;
    virtual bool GetNodeVisible(int32 handle) = 0;
    virtual bool SetNodeVisible(int32 handle) = 0;
    virtual uint32 GetNodeChildrenCount(int32 handle) = 0;
    virtual bool GetNodeChildren(int32 handle, int32* out) = 0;
    virtual bool GetNodeSelected(int32 handle) = 0;
    virtual int32 GetNodeParent(int32 handle) = 0;
    virtual int32 GetNodeInsertAfter(int32 handle) = 0;
    virtual uint32 GetSelectionSize() = 0;
    virtual bool GetSelection(int32* out) = 0;
    virtual int32 GetSelection() = 0;
    virtual bool AddSelection(int32 handle, bool replace) = 0;
    virtual bool RemoveSelection(int32 handle) = 0;
    virtual bool ClearSelection() = 0;
    virtual cIKWWin* AsIKWWin() = 0;

    bool IsNodeSelected(int32 handle) { return GetNodeSelected(handle); }

protected:
    ~cIKWWinTreeView() = default;
};

class cKWWinTreeView;

// The small window that follows the pointer while nodes are dragged; it holds the capture and
// ends its modal run when the left button comes up.
class cKWWinTreeViewDrag : public cKWWin {
public:
    cKWWinTreeViewDrag(cKWWinTreeView* tree, const std::vector<int32>* dragged, cIKWBuffer* image);

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;

private:
    void end_run();

    cKWWinTreeView* mpTree;
    const std::vector<int32>* mpDragged;
    cIKWBuffer* mpImage; // held by the tree view for the run
    int32 mGrabX = 0;
    int32 mGrabY = 0;
    bool mEnded = false; // the end of the run is on its way
};

class cKWWinTreeView : public cKWWin, public cIKWWinTreeView {
public:
    static constexpr uint32 kUnset = 0xdeadbeef;
    static constexpr uint32 kMaxBoxSize = 11;
    static constexpr uint32 kHorizontalBarID = 0x1756bac7;
    static constexpr uint32 kVerticalBarID = 0x1756bac6;
    static constexpr uint32 kSystemFontID = 0x68963c4c;

    struct Node {
        int32 handle = 0;
        int32 insertAfter = kInsertLast;
        cJNString text;
        void* userData = nullptr;
        cIKWFont* font = nullptr;        // not held
        uint32 colors[4] = {0, 0, 0, 0}; // TV_NodeTextColorIdx order
        int32 icons[4] = {-1, -1, -1, -1};
        bool expanded = false, isRoot = false, selected = false, listed = false;
        bool boxDrawn = false, textDrawn = false, iconDrawn = false;
        cJNRect box, textRect, iconRect; // buffer coordinates of the last paint
        uint32 row = 0;
        Node* parent = nullptr;
        std::vector<Node*> children;
    };
    struct IconImage {
        cIKWBuffer* buffer = nullptr; // held
        cJNRect source;
    };

    cKWWinTreeView();
    ~cKWWinTreeView() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetTVFlag(uint32 flag, bool on) override;
    bool GetTVFlag(uint32 flag) override { return (mTVFlags & flag) != 0; }
    bool has_flag(uint32 flag) const { return (mTVFlags & flag) != 0; }
    bool SetGutters(uint32 x, uint32 y) override;
    void GetGutters(uint32& x, uint32& y) override {
        x = mGutterX;
        y = mGutterY;
    }
    bool SetIconGutter(uint32 gutter) override;
    uint32 GetIconGutter() override { return mIconGutter; }
    bool SetLineProperties(uint32 colour, uint32 thickness) override;
    void GetLineProperties(uint32& colour, uint32& thickness) override {
        colour = mLineColor;
        thickness = mLineThickness;
    }
    bool SetRowHeight(uint32 height) override;
    uint32 GetRowHeight() override { return mRowHeight; }
    bool SetMinMaxBoxSize(uint32 size) override;
    uint32 GetMinMaxBoxSize() override { return mBoxSize; }
    bool SetBackgroundColor(uint32 native) override;
    uint32 GetBackgroundColor() override;
    bool SetHighlightColor(uint32 native) override;
    uint32 GetHighlightColor() override { return mDefaultColors[kColorHighlightedBackground]; }
    bool AddDefaultImage(TV_DefaultImageHandle handle, cIKWBuffer* buffer, const cJNRect& rect) override;
    int32 AddImage(cIKWBuffer* buffer, const cJNRect& rect) override;
    bool GetImage(int32 index, cIKWBuffer** buffer, cJNRect& rect) override;
    bool GetImage(int32 index, cJNRect& rect) override;
    bool ClearImageList() override;
    int32 InsertNode(TV_NodeInsertInfo* info) override;
    int32 InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, void* userData) override;
    int32 InsertNode(int32 parent, int32 insertAfter, const cIKWString& text, int32 icon0, int32 icon1, int32 icon2,
                     int32 icon3) override;
    void TransferNode(int32 node, int32 newParent, int32 insertAfter) override;
    bool RemoveNode(int32 handle) override;
    bool RemoveAllNodes() override { return RemoveNode(0); }
    bool GetNodeInfo(int32 handle, TV_NodeInfo& info) override;
    bool SetNodeInfo(int32 handle, const TV_NodeInfo& info) override;
    const cIKWString& GetNodeText(int32 handle) override;
    bool GetNodeText(int32 handle, cJNString& text) override;
    bool SetNodeText(int32 handle, const cIKWString& text) override;
    void* GetNodeUserData(int32 handle) override;
    bool SetNodeUserData(int32 handle, void* data) override;
    int32 GetNodeIcon(int32 handle, int32 index) override;
    bool SetNodeIcon(int32 handle, int32 index, int32 image) override;
    bool SetDefaultFont(cIKWFont* font) override;
    cIKWFont* GetNodeFont(int32 handle) override;
    bool SetNodeFont(int32 handle, cIKWFont* font) override;
    uint32 GetDefaultNodeTextColor(uint32 index) override;
    bool SetDefaultNodeTextColor(uint32 index, uint32 colour) override;
    uint32 GetNodeTextColor(int32 handle, uint32 index) override;
    bool SetNodeTextColor(int32 handle, uint32 index, uint32 colour) override;
    bool GetNodeExpanded(int32 handle) override;
    bool SetNodeExpanded(int32 handle, bool expand) override;
    bool GetNodeVisible(int32 handle) override;
    bool SetNodeVisible(int32 handle) override;
    uint32 GetNodeChildrenCount(int32 handle) override;
    bool GetNodeChildren(int32 handle, int32* out) override;
    bool GetNodeSelected(int32 handle) override;
    int32 GetNodeParent(int32 handle) override;
    int32 GetNodeInsertAfter(int32 handle) override;
    uint32 GetSelectionSize() override { return uint32(mSelection.size()); }
    bool GetSelection(int32* out) override;
    int32 GetSelection() override { return mSelection.empty() ? -1 : mSelection.front()->handle; }
    bool AddSelection(int32 handle, bool replace) override;
    bool RemoveSelection(int32 handle) override;
    bool ClearSelection() override;

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseExit(cIKWWin* next) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnMouseWheel(int32 x, int32 y, uint32 flags, int32 delta) override;

    // The node shown under a point in window coordinates; null for none.
    Node* GetNodeAtCursorPosition(int32 x, int32 y);
    // Follows the drag window (its top-left corner in this window's coordinates).
    void NotifyDrag(const std::vector<int32>& dragged, int32 x, int32 y);
    // Rebuilds the row list and what hangs on it (the buffer's size, scroll bars, visible rows).
    void RecalculateAll();

    // For tests and the drawing code.
    const Node* FindNode(int32 handle) const;
    const std::vector<Node*>& Rows() const { return mRows; }
    int32 TopRow() const { return mTopRow; }
    int32 VisibleRows() const { return mVisibleRows; }
    uint32 IconWidth() const { return mIconWidth; }
    bool DropBetween() const { return mDropBetween; }
    cIKWWinScrollbarControl* VerticalBar() const { return mpVBar; }
    cIKWBuffer* DrawingBuffer() const { return mpBuffer; }
    // The shared double-click memory, forgotten between tests.
    static void ForgetLastClick();

private:
    friend class cKWWinTreeViewDrag;

    Node* find(int32 handle) const;
    void internal_init();
    void make_root();
    void changed(); // needs-recalculation and invalidation
    void notify(uint32 code, uintptr_t w1 = 0, uintptr_t w2 = 0, uintptr_t w3 = 0);
    void notify_handle(uint32 code, int32 handle);
    void raise_row_height_for(cIKWFont* font);
    bool is_in_subtree(const Node* node, const Node* top) const;
    void collect_subtree(Node* node, std::vector<Node*>& out);
    void forget_rows();
    void clear_selection_flags();
    void toggle_by_user(Node* node);
    void update_selection_list();
    uint32 box_offset() const; // c
    uint32 level_width() const { return box_offset() + mBoxSize + mIconGutter; }

    // tree_view_paint.cpp
    void walk_rows(Node* node, int32 depth, int32& widest);
    void make_default_images();
    bool update_scroll_bars();
    cIKWWinScrollbarControl* create_bar(bool vertical);
    void remove_bar(bool vertical);
    void set_bar_ranges();
    void draw_node(Node* node, int32& row, int32 depth, std::vector<bool>& levels, bool last, bool& stop);
    void draw_item(cIKWBuffer* buffer, Node* node, int32 x, int32 y, bool own);
    uint32 native(uint32 packed);
    // The drawing buffer's width and height for the layout (0 without a buffer).
    int32 picture_width() const { return mpBuffer != nullptr ? int32(mPictureW) : 0; }
    int32 picture_height() const { return mpBuffer != nullptr ? int32(mPictureH) : 0; }
    // Gives the drawing buffer the layout's size; false, with the buffer gone, when it cannot be
    // made that large (the next layout after a change of the tree asks for one again).
    bool size_picture();
    // Makes the drawing buffer (empty until it is sized) when the tree has none.
    void make_buffer();

    // tree_view_input.cpp
    bool in_rect(const cJNRect& r, int32 x, int32 y) const;
    bool start_drag();

    uint32 mNextHandle = 0;
    std::map<int32, std::unique_ptr<Node>> mNodes;
    std::vector<Node*> mRows;
    std::vector<Node*> mSelection;
    Node* mpRoot = nullptr;
    cIKWFont* mpDefaultFont = nullptr; // held
    bool mInitialised = false, mNeedsRecalc = false, mSelectionNeedsUpdate = false, mDropBetween = false;
    bool mShutDown = false;
    uint32 mBackground = kUnset; // packed
    uint32 mRowHeight = 16, mIconWidth = 0, mBoxSize = 9, mIconGutter = 3, mGutterX = 3, mGutterY = 3;
    int32 mHOffset = 0;
    uint32 mBarThickness = 0;
    uint32 mTVFlags = kDisplayNodeIcons | kDisplayTreeLines | kPaintBackground;
    cIKWBuffer* mpBuffer = nullptr;
    // The size the drawing buffer is to have for the rows laid out: each layout works it out and
    // the next paint makes the buffer so, since a layout runs for every node opened or selected,
    // and a script that adds hundreds of them would otherwise have a buffer as wide as the tree
    // made and cleared for each.
    uint32 mPictureW = 1, mPictureH = 1;
    // The drawing buffer's part of the memory the windows' private buffers share (none without a
    // draw system): a buffer as wide as the widest row and a window high is a script's to size.
    cKWPrivateBufferShare mBufferShare;
    cIKWWinScrollbarControl* mpHBar = nullptr;
    cIKWWinScrollbarControl* mpVBar = nullptr;
    int32 mTopRow = 0, mBottomRow = 0, mRowCount = 0, mPageRows = 0, mVisibleRows = 0;
    uint32 mLineColor = kUnset, mLineThickness = 1; // unset: black
    uint32 mDefaultColors[4] = {kUnset, kUnset, kUnset, kUnset};
    cJNRect mSource, mDestination;
    cJNString mEmpty;
    std::vector<IconImage> mImages;
    std::vector<int32> mDragged; // handles, during a drag
    bool mLeftPressedHere = false; // the held left button went down on the tree
};
