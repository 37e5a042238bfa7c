// cKWWinListBox, the list box: a vertical list of one-line entries, each with a 32-bit id, at most
// one selected, optionally sorted, with a vertical scroll bar (a child window) added when the
// entries do not fit. It works in one of two modes fixed at construction: ordinary (in a panel;
// selection changes and double clicks go to the notification target) or drop (a pop-up run as a
// modal window that holds the mouse capture; a click, Return or Escape ends the run with the
// chosen index, or -1).
//
// The entries form a list in display order, as the design keeps them; beside it an index of the
// list's positions gives every entry by number at once, so painting a page and selecting by
// number cost the same in a list of a hundred thousand entries as in a list of ten. Insertion and
// removal keep both.
//
// An entry text may begin with a colour prefix: "#RRGGBB" draws the rest of the text in that colour
// (in an enabled box), "##" draws one "#". The data and the operations are in list_box.cpp;
// painting, keys, characters and the mouse in list_box_paint.cpp.
#pragma once

#include <list>
#include <vector>

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

class cIKWWinScrollbarControl;

// The list box's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinListBoxControl : public cIKWWinListBox {
public:
    virtual bool RemoveString(const cIKWString& text) = 0;
    virtual bool RemoveString(int32 index) = 0;
    virtual bool RemoveAllStrings() = 0;
    // Index -2 (or beyond the count) appends.
    virtual bool InsertString(const cIKWString& text, int32 index, uint32 id) = 0;
    virtual bool ModifyString(const cIKWString& text, int32 index) = 0;
    virtual bool ResizeWindowForExactLineHeights() = 0;
    virtual bool SetSelection(int32 index, bool notify) = 0;
    virtual bool SetSelectionByID(uint32 id, bool notify) = 0;
    virtual int32 GetSelection() = 0;
    virtual uint32 GetSelectionID() = 0;
    virtual bool SetShouldSort() = 0;
    virtual bool GetShouldSort() = 0;
    virtual bool Sort() = 0;
    virtual bool SetDrop(bool drop) = 0;
    virtual bool GetDrop() = 0;
    virtual bool GetTextArea(cJNRect& area) = 0;
    virtual bool MoveLineUp() = 0;
    virtual bool MoveLineDown() = 0;
    virtual bool ScrollToStart() = 0;
    virtual bool ScrollToEnd() = 0;
    virtual bool ScrollPageUp() = 0;
    virtual bool ScrollPageDown() = 0;
    virtual bool IsIndexInView(int32 index) = 0;
    virtual bool PutIndexInView(int32 index) = 0;
    virtual bool ScrollToFirstLetter(char c) = 0;
    virtual bool SetIndexOfTopLine(int32 index) = 0;
    virtual int32 GetLineCount() = 0;
    virtual int32 GetLineHeight() = 0;
    virtual int32 GetVisibleLines() = 0;
    virtual int32 GetIndexOfTopLine() = 0;
    virtual int32 GetItemIndexFromCursorPosition(int32 x, int32 y, bool clamp) = 0;
    virtual bool EnableScrollBar(bool vertical, bool horizontal) = 0;
    virtual bool AreScrollBarsEnabled(bool& vertical, bool& horizontal) = 0;
    virtual bool SetLineItemBackgroundBuffer(cIKWBuffer* buffer) = 0;
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual bool GetHighlightColor(uint32& color) = 0;
    virtual bool SetHighlightDrawFlag(bool on) = 0;
    virtual bool GetHighlightDrawFlag() = 0;
    virtual bool ResizeBoxToFitContents() = 0;
    virtual bool ResizeBoxToFitContentsHorizontal() = 0;
    virtual bool GetStringFromIndex(int32 index, cIKWString& out) = 0;
    virtual bool GetIndexFromString(int32& index, const cIKWString& text) = 0;
    virtual bool GetOutlineDrawing() = 0;
    virtual bool GetDrawSunkenRect() = 0;
    virtual bool GetOutlineColors(uint32& first, uint32& second) = 0;
    virtual bool SetScrollbarGutters(int8 x, int8 y) = 0;
    virtual bool GetScrollbarGutters(int32& x, int32& y) = 0;
    virtual bool SetTextGutters(int8 x, int8 y) = 0;
    virtual bool GetTextGutters(int32& x, int32& y) = 0;
    virtual bool SetMinimumLineHeight(uint8 height) = 0;
    virtual bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) = 0;
    virtual bool SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) = 0;
    virtual bool SetUsePostMsg(bool on) = 0;
    virtual bool GetUsePostMsg() = 0;
    virtual bool SetPopupBackgroundBuffer(cIKWBuffer* buffer) = 0;

protected:
    ~cIKWWinListBoxControl() = default;
};

class cKWWinListBox : public cKWWin, public cIKWWinListBoxControl {
public:
    struct cListEntry {
        cJNString text;
        uint32 id = 0;
    };

    static constexpr uint32 kUnset = 0xdeadbeef;
    static constexpr uint32 kVerticalBarID = 0x4377ea2c;
    static constexpr uint32 kHorizontalBarID = 0x4377ea2d;
    // Command codes sent to the notification target: data 2 the window id, data 3 the selection.
    static constexpr uint32 kSelectionChanged = 0x08710e0f;
    static constexpr uint32 kDoubleClick = 0x08710e10;

    explicit cKWWinListBox(bool drop = false);
    ~cKWWinListBox() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool RemoveString(const cIKWString& text) override;
    bool RemoveString(int32 index) override;
    bool RemoveAllStrings() override;
    bool InsertString(const cIKWString& text, int32 index, uint32 id) override;
    bool ModifyString(const cIKWString& text, int32 index) override;
    bool ResizeWindowForExactLineHeights() override;
    bool SetSelection(int32 index, bool notify) override;
    bool SetSelectionByID(uint32 id, bool notify) override;
    int32 GetSelection() override { return mSelection; }
    uint32 GetSelectionID() override;
    bool SetShouldSort() override;
    bool GetShouldSort() override { return mSort; }
    bool Sort() override;
    bool SetDrop(bool drop) override {
        mDrop = drop;
        return true;
    }
    bool GetDrop() override { return mDrop; }
    bool GetTextArea(cJNRect& area) override;
    bool MoveLineUp() override;
    bool MoveLineDown() override;
    bool ScrollToStart() override;
    bool ScrollToEnd() override;
    bool ScrollPageUp() override;
    bool ScrollPageDown() override;
    bool IsIndexInView(int32 index) override;
    bool PutIndexInView(int32 index) override;
    bool ScrollToFirstLetter(char c) override;
    bool SetIndexOfTopLine(int32 index) override;
    int32 GetLineCount() override { return int32(mIndex.size()); }
    int32 GetLineHeight() override { return mLineHeight; }
    int32 GetVisibleLines() override { return mVisibleLines; }
    int32 GetIndexOfTopLine() override { return mTopLine; }
    int32 GetItemIndexFromCursorPosition(int32 x, int32 y, bool clamp) override;
    bool EnableScrollBar(bool vertical, bool horizontal) override;
    bool AreScrollBarsEnabled(bool& vertical, bool& horizontal) override;
    bool SetLineItemBackgroundBuffer(cIKWBuffer* buffer) override;
    bool SetPopupBackgroundBuffer(cIKWBuffer* buffer) override;
    bool SetFont(cIKWFont* font) override;
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool ClearFontColor(uint32 index) override { return SetFontColor(index, kUnset); }
    bool SetHighlightColor(uint32 color) override;
    bool GetHighlightColor(uint32& color) override;
    bool SetHighlightDrawFlag(bool on) override {
        mHighlightDraw = on;
        return true;
    }
    bool GetHighlightDrawFlag() override { return mHighlightDraw; }
    bool SetHighlightFillAlpha(float alpha) override;
    float GetHighlightFillAlpha() const { return mHighlightAlpha; }
    bool ResizeBoxToFitContents() override;
    bool ResizeBoxToFitContentsHorizontal() override;
    bool GetStringFromIndex(int32 index, cIKWString& out) override;
    bool GetIndexFromString(int32& index, const cIKWString& text) override;
    bool SetOutlineDrawing(bool on) override;
    bool GetOutlineDrawing() override { return mOutline; }
    bool SetDrawSunkenRect(bool on) override;
    bool GetDrawSunkenRect() override { return mSunken; }
    bool SetOutlineColors(uint32 first, uint32 second) override;
    bool GetOutlineColors(uint32& first, uint32& second) override;
    bool SetScrollbarGutters(int8 x, int8 y) override;
    bool GetScrollbarGutters(int32& x, int32& y) override;
    bool SetTextGutters(int8 x, int8 y) override;
    bool GetTextGutters(int32& x, int32& y) override;
    bool SetMinimumLineHeight(uint8 height) override;
    bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) override;
    bool SetScrollBarImageHorizontal(cIKWBuffer*, const cJNRect&) override { return false; }
    bool SetUsePostMsg(bool on) override {
        mUsePostMsg = on;
        return true;
    }
    bool GetUsePostMsg() override { return mUsePostMsg; }

    // Type-ahead: selects the first entry beginning with the character; always false. Characters
    // come one byte a message: the bytes of one UTF-8 sequence are gathered and the entry sought
    // once the sequence is whole.
    bool KWCharacter(uint32 c);
    // The stored text of an entry (no copy); false outside 0..count-1.
    bool GetStringAddressFromIndex(int32 index, cJNString*& text);
    uint32 GetIDFromIndex(int32 index);
    bool CalculateAllMetrics();
    void SetScrollBarValue();
    void SetScrollBarSizes();
    bool AddScrollBar(bool vertical, bool horizontal);
    bool RemoveScrollBar(bool vertical, bool horizontal);
    bool end_dialog(uint32 code);

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    uint32 SetFlag(uint32 flag, bool on) override;
    bool KWPaint() override;
    bool KWOnCharacter(char c) override { return KWCharacter(uint8(c)); }
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool DrawsKeyboardFocus() override { return true; }
    // A box in a panel takes the keyboard by Tab (Up, Down and the page keys choose); a pop-up
    // box has it while it is up.
    bool IsTabStop() override { return !mDrop; }

private:
    using tEntries = std::list<cListEntry>;

    bool RemoveStringAtIndex(int32 index);
    bool InsertEntryAtIndex(int32 index, const cListEntry& entry);
    void resize_for_drop();
    bool emit(uint32 code);
    cIKWWinScrollbarControl* get_scrollbar_v();
    bool forward_to_bar(uint32 kind, int32 x, int32 y, uint32 flags);
    int32 drawn_line_y(int32 y) const;
    void double_click_check(int32 index);
    void draw_entries(const cJNRect& area);
    bool select_first_beginning_with(const char* bytes, uint32 length);

    tEntries mEntries;
    std::vector<tEntries::iterator> mIndex; // entry i is *mIndex[i]
    float mHighlightAlpha = 1.0f;
    uint32 mHighlightColor = kUnset; // packed
    cIKWFont* mpFont = nullptr;
    uint32 mFontColors[3] = {kUnset, kUnset, kUnset}; // native
    int32 mSelection = -1;
    int32 mVisibleLines = 0;
    int32 mTopLine = 0;
    int32 mLineHeight = 10;
    uint8 mMinimumLineHeight = 0;
    bool mSort = false;
    bool mOutline = false;
    bool mSunken = false;
    bool mDrop = false;
    bool mResizeVertically = true;
    bool mResizeHorizontally = false;
    cIKWBuffer* mpPopupBackground = nullptr;
    cIKWBuffer* mpLineBackground = nullptr;
    bool mDoubleClickPending = false;
    bool mReleasingPress = false; // the box gives up its own capture at a release
    bool mRunEnding = false;      // a drop-mode box posted the end of its run
    int32 mLastClicked = -1;
    uint32 mOutlineColors[2] = {kUnset, kUnset}; // packed
    int8 mBarGutterX = 3;
    int8 mBarGutterY = 0;
    int8 mTextGutterX = 3;
    int8 mTextGutterY = 1;
    bool mVerticalBarEnabled = true;
    bool mHorizontalBarEnabled = false;
    bool mHighlightDraw = true;
    cIKWBuffer* mpBarImage = nullptr;
    cJNRect mBarImageRect;
    uint32 mLastPress = 0; // the toolkit clock at the last press
    bool mUsePostMsg = false;
    bool mBarHoldsCapture = false;
    char mTyped[4] = {};     // the bytes of a UTF-8 sequence typed so far
    uint8 mTypedLength = 0;  // how many of them
    uint8 mTypedWanted = 0;  // how many the sequence's lead byte announced
};
