// cKWWinTextEdit, the text edit: a window that holds one text (UTF-8, the framework's code page),
// shows it on one or many lines with optional word wrap, and lets the player place a caret, select
// with mouse and keys, type (multi-byte characters arrive a byte at a time and are assembled here),
// delete, cut, copy and paste through the framework's clipboard 0, undo and redo. It can be
// read-only (then it only reports clicks), single-line, or a password field, and tells its
// notification target of changes, of Return and of focus changes with messages whose kind is the
// notification id and whose first word is the edit's interface.
//
// The members are spread over text_edit.cpp (the text, its characters, caret and selection,
// inserting and removing, undo), text_edit_input.cpp (typing, keys, the mouse, the clipboard and
// the notifications) and text_edit_layout.cpp (lines, position mapping, scrolling, scroll bars and
// painting).
//
// Lines: a line start is the byte offset of a line's first byte; a line includes its newline, and a
// text that ends with a newline has an empty last line. After an edit the lines are laid out again
// from the line before the change only until they meet the old layout again, so typing into a long
// text costs what the changed lines cost.
#pragma once

#include <string>
#include <vector>

#include "ui/base/controls/text_edit_interface.h"
#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_callback_timer.h"

class cIKWClipboardManager;
class cIKWWinScrollbarControl;

class cKWWinTextEdit : public cKWWin, public cIKWWinTextEditControl {
public:
    // Notifications (the message kind; data 1 is the edit's interface).
    static constexpr uint32 kNotifyReturn = 0x9b1552d5;
    static constexpr uint32 kNotifyClick = 0x9b1552d6;
    static constexpr uint32 kNotifyRightClick = 0x9b1552d7;
    static constexpr uint32 kNotifyChanged = 0x9b1552d8;
    static constexpr uint32 kNotifyLostFocus = 0x9b1552d9;
    static constexpr uint32 kNotifyGotFocus = 0x9b1552da;
    // Messages the edit posts to itself.
    static constexpr uint32 kCaretBlink = 0x631b56cc;
    static constexpr uint32 kDragScroll = 0x631b56cd;
    static constexpr uint32 kNoIndex = 0xffffffff;

    struct tCaret {
        uint32 line = 0;
        uint32 column = 0;
        uint32 index = 0;
        uint32 anchor = 0;
        uint32 end = 0;
    };
    // One step of the undo and redo lists.
    struct tUndoRecord {
        bool inserted = false;
        uint32 insertedStart = 0;
        uint32 insertedLength = 0;
        bool deleted = false;
        uint32 deletedIndex = 0;
        std::string deletedText;
        tCaret before;
    };

    explicit cKWWinTextEdit(uint32 style = kEditable | kCaretVisible | kAllowUndo | kEnableClipboard | kOpaque);
    ~cKWWinTextEdit() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    // ---- Text and characters (text_edit.cpp) ----
    const char* GetText() override { return mText.c_str(); }
    uint32 GetTextLength() override { return uint32(mText.size()); }
    bool GetText(cIKWString& out) override;
    bool GetText(char* buffer, uint32& length) override;
    const std::string& Text() const { return mText; }
    bool SetText(const char* text, uint32 length, bool notify) override;
    bool SetText(const cIKWString& text, bool notify) override { return SetText(text.Data(), text.Strlen(), notify); }
    uint32 InsertText(const char* text, uint32 length, uint32 index) override;
    uint32 InsertText(const char* text, uint32 length, uint32 line, uint32 column) override;
    // Typing and pasting: replaces the selection (or, overwriting, the next character), records the
    // undo step, notifies a change. In a one-line edit a typed Return (a text that starts with a
    // newline) only collapses the selection; a pasted text loses its newlines and goes in.
    void InsertTextHighLevel(const char* text, uint32 length, bool pasted = false);
    bool RemoveChar(uint32 index, bool backward, cIKWString* removed) override;
    uint32 RemoveText(uint32 index, uint32 count, cIKWString* removed) override;
    uint32 RemoveText(uint32 line, uint32 column, uint32 count, cIKWString* removed) override;
    uint32 RemoveText(uint32 line1, uint32 column1, uint32 line2, uint32 column2,
                      cIKWString* removed) override;
    uint32 FindText(const char* text, uint32 length, uint32 start, bool forward) override;

    bool SetFlag(uint32 flag) override;
    bool ClearFlag(uint32 flag) override;
    bool SetFlags(uint32 flags) override;
    bool IsFlagSet(uint32 flags) override { return (mStyle & flags) != 0; }
    uint32 GetFlags() override { return mStyle; }
    using cKWWin::SetFlag;
    uint32 SetFlag(uint32 flag, bool on) override;

    bool SetInsertionIndex(uint32 index) override;
    uint32 GetInsertionIndex() override { return mCaret.index; }
    bool GetInsertionLineAndColumn(uint32& line, uint32& column) override;
    bool SetInsertionLineAndColumn(uint32 line, uint32 column) override;
    bool GetInsertionIndex(uint32&) override { return false; }
    bool GetInsertionLineAndColumn(int32&, int32&) override { return false; }
    void IncrementInsertionPosition(int32 characters);
    void IncrementInsertionPositionByComposedCharacter(int32 characters);
    void IncrementInsertionPositionByWord(int32 words);
    bool GetSelection(uint32& anchor, uint32& end) override;
    bool SetSelection(uint32 anchor, uint32 end) override;
    bool SelectCurrentWord();
    bool SetInsertMode(bool insert) override;
    bool GetInsertMode() override { return (mStyle & kOverwrite) == 0; }

    bool Undo() override;
    bool Redo() override;
    bool SetMaxUndoLevelCount(uint32 count) override {
        mMaxUndoLevels = count;
        return true;
    }
    uint32 GetMaxUndoLevelCount() override { return mMaxUndoLevels; }
    size_t UndoCount() const { return mUndo.size(); }
    size_t RedoCount() const { return mRedo.size(); }

    bool SetMaximumTextToAllow(uint32 bytes) override {
        mMaximumText = bytes;
        return true;
    }
    uint32 GetMaximumTextToAllow() override { return mMaximumText; }
    bool SetSoundID(int32 slot, uint32 id) override;
    bool SetCaretPeriod(uint32 ms) override;
    uint32 GetCaretPeriod() const { return mCaretPeriod; }
    bool GetCaretPeriod(uint32& ms) override {
        ms = mCaretPeriod;
        return true;
    }

    // ---- Look ----
    bool SetFont(cIKWFont* font) override;
    cIKWFont* GetFont() const { return mpFont; }
    bool SetFontStyle(uint32 style) override;
    uint32 GetFontStyle() override { return mFontStyle; }
    bool SetFontColor(uint32 color) override { return SetFontColor(kColorText, color); }
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool SetColor(ColorIndex index, uint32 packed) override;
    bool GetColor(ColorIndex index, uint32& packed) override;
    bool SetColor(ColorIndex index, cJNColor color) override { return SetColor(index, color.value); }
    bool GetColor(ColorIndex index, cJNColor& color) override { return GetColor(index, color.value); }
    bool ClearFontColor(uint32 index);
    bool SetCaretColor(uint32 color) override;
    bool GetCaretColor(uint32& color) override {
        color = ConvertPackedRGBToNative(mCaretColor);
        return true;
    }
    bool SetHighlightFillColor(uint32 color) override;
    uint32 GetHighlightFillColor() override { return ConvertPackedRGBToNative(mHighlightFill); }
    bool SetOutlineUse(bool use, uint32 color) override;
    bool GetOutlineUse(bool& use, uint32& color) override {
        use = (mStyle & kOutline) != 0;
        color = ConvertPackedRGBToNative(mOutlineColor);
        return true;
    }
    using cKWWin::SetFillColor;
    void SetFillColor(uint32 native) override;
    bool SetFillColor(cJNColor color) override;
    bool SetBackgroundImage(cIKWBuffer* image, bool edge) override;
    bool GetBackgroundImage(cIKWBuffer*& image, bool& edge) override {
        image = mpBackground;
        edge = mBackgroundEdge;
        return true;
    }
    bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) override;
    bool SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) override;
    bool GetScrollBarImageVertical(cJNRect& rect) override {
        rect = mVBarRect;
        return mpVBarImage != nullptr;
    }
    bool GetScrollBarImageHorizontal(cJNRect& rect) override {
        rect = mHBarRect;
        return mpHBarImage != nullptr;
    }
    cIKWBuffer* ScrollBarImageVertical() override { return mpVBarImage; }
    cIKWBuffer* ScrollBarImageHorizontal() override { return mpHBarImage; }
    bool SetTextGutterX(int32 gutter) override;
    bool SetTextGutterY(int32 gutter) override;
    int32 GetTextGutterX() override { return mGutterX; }
    int32 GetTextGutterY() override { return mGutterY; }

    // ---- Layout, positions and scrolling (text_edit_layout.cpp) ----
    bool GetTextArea(cJNRect& area);
    uint32 GetLineCount() override { return uint32(mLineStarts.size()); }
    uint32 GetLineHeight() const { return uint32(mLineHeight); }
    uint32 GetLinesPerPage() const { return mLinesPerPage; }
    uint32 GetFirstVisibleLine() override { return mFirstVisibleLine; }
    uint32 GetFirstVisibleCharacter() const { return mFirstVisibleChar; }
    int32 GetHorizontalScroll() const { return mHScroll; }
    uint32 GetLineStart(uint32 line) const { return line < mLineStarts.size() ? mLineStarts[line] : 0; }
    uint32 GetCharacterCountOfLine(uint32 line);
    bool GetPositionFromLineAndColumn(uint32 line, uint32 column, int32& x, int32& y);
    bool GetLineAndColumnFromPosition(uint32& line, uint32& column, int32 x, int32 y);
    bool GetColumnFromPosition(uint32 line, uint32& column, int32 x);
    bool GetIndexFromPosition(uint32& index, int32 x, int32 y);
    bool GetLineAndColumnFromIndex(uint32& line, uint32& column, uint32 index);
    bool GetIndexFromLineAndColumn(uint32 line, uint32 column, uint32& index);
    bool ScrollLineUp() override;
    bool ScrollLineDown() override;
    bool ScrollPageUp();
    bool ScrollPageDown();
    bool ScrollToStart();
    bool ScrollToEnd();
    void ScrollLeft();
    void ScrollRight();
    bool ResizeWindowForExactLineHeights() override;
    void RecalculateAll();
    void PutInsertionPositionInView();
    cIKWWinScrollbarControl* VerticalBar() const { return mpVBar; }
    cIKWWinScrollbarControl* HorizontalBar() const { return mpHBar; }

    // ---- Window ----
    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    void ShowWindow() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;
    bool KWOnCharacter(char c) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    // A capture taken away mid-drag (a modal window, the game's window losing the focus) ends the
    // drag: the scroll timer stops with it instead of ticking until the pointer comes back.
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnMouseWheel(int32 x, int32 y, uint32 flags, int32 delta) override;
    bool KWOnSetFocus(cIKWWin* previous) override;
    bool KWOnKillFocus(cIKWWin* next) override;
    // An editable edit takes the keyboard by Tab; it types no Tab, and hands the key on.
    bool IsTabStop() override { return (mStyle & kEditable) != 0; }

    bool CaretShown() const { return mCaretShown; }

private:
    // The packed colour of a background slot never given: no background is drawn behind the text.
    static constexpr uint32 kUnsetColor = 0x40000000u;
    static bool IsUnsetColor(uint32 packed) { return (packed & 0xff000000u) == kUnsetColor; }

    // text_edit.cpp
    uint32 char_length(uint32 index) const;
    uint32 previous_char_length(uint32 index) const;
    uint32 character_start(uint32 index, uint32 from = 0) const;
    uint32 composed_length(uint32 index) const;
    uint32 previous_composed_length(uint32 index) const;
    std::string clean(const char* text, uint32 length);
    uint32 cut_to_limit(std::string& text, uint32 room);
    void play(int32 slot);
    void update_caret_line_and_column();
    void collapse_selection();
    void add_undo(tUndoRecord record);
    bool apply_undo(std::vector<tUndoRecord>& from, std::vector<tUndoRecord>& to);
    bool has_selection() const { return mCaret.anchor != mCaret.end; }
    bool remove_selection(std::string& removed, uint32& at);
    void start_or_stop_caret_timer();
    static void caret_timer_fired(void* edit);
    static void scroll_timer_fired(void* edit);

    // text_edit_input.cpp
    bool notify(uint32 type, uintptr_t d2 = 0, uintptr_t d3 = 0);
    void after_move(bool shift, bool clearDesiredX);
    bool may_copy();
    bool copy_selection();
    bool paste();
    void delete_key(bool backward);
    void vertical_move(int32 lines, bool shift, bool fromCaretX);
    void place_caret_at(int32 x, int32 y, bool shift);
    void hold_to_text_drawn(int32& x, int32& y) const;

    // text_edit_layout.cpp
    void relayout_from(uint32 line, uint32 changeAt, int64 delta);
    uint32 line_length_at(uint32 start);
    int32 width_of(uint32 start, uint32 length);
    int32 horizontal_scroll_pixels();
    int32 longest_line_width(bool visibleOnly);
    int32 widest_line(uint32 first, uint32 last); // lines first .. last - 1, without their newlines
    void longest_line_after_edit(int32 widestBefore, uint32 firstLine, uint32 lastLine);
    void test_scroll_bars();
    void set_scroll_bar_sizes();
    void set_scroll_bar_values(bool ranges);
    bool add_scroll_bar(bool vertical);
    void remove_scroll_bar(bool vertical);
    uint32 column_at(uint32 line, int32 px, bool nearest);
    void draw_line_text(uint32 line, int32 x, int32 y, const cJNRect& clip);
    void draw_run(const char* text, uint32 length, int32 x, int32 y, uint32 colour, uint32 background,
                  const cJNRect& clip);
    const std::string& shown_text();

    std::string mText;
    std::string mMasked;
    char mMaskCharacter = '*';
    std::vector<uint32> mLineStarts;
    tCaret mCaret;
    uint32 mStyle = 0;
    int32 mCodePage = 8;
    std::string mPending;
    int32 mGutterX = 5;
    int32 mGutterY = 0;
    int32 mVisibleWidth = 0;
    int32 mVisibleHeight = 0;
    uint32 mLinesPerPage = 0;
    uint32 mFirstVisibleLine = 0;
    int32 mDesiredX = -1;
    uint32 mFirstVisibleChar = 0;
    int32 mHScroll = 0;
    cIKWBuffer* mpBackground = nullptr;
    bool mBackgroundEdge = true;
    std::vector<tUndoRecord> mUndo;
    std::vector<tUndoRecord> mRedo;
    cIKWFont* mpFont = nullptr;
    uint32 mFontStyle = 0;
    uint32 mColors[6];
    uint32 mCaretColor = 0xff000000u;
    uint32 mHighlightFill = 0xff000000u;
    uint32 mOutlineColor = 0xff000000u;
    int32 mLineHeight = 1;
    uint32 mMaximumText = 0xffffffff;
    cIKWWinScrollbarControl* mpVBar = nullptr;
    cIKWWinScrollbarControl* mpHBar = nullptr;
    cIKWBuffer* mpVBarImage = nullptr;
    cJNRect mVBarRect;
    cIKWBuffer* mpHBarImage = nullptr;
    cJNRect mHBarRect;
    uint32 mLastClick = 0;
    bool mClicked = false;
    uint32 mDoubleClickMs = 500;
    uint32 mCaretPeriod = 1000;
    bool mCaretShown = false;
    cJNCallbackTimer mCaretTimer;
    cJNCallbackTimer mScrollTimer;
    uint32 mSoundIDs[4] = {0, 0, 0, 0};
    uint32 mMaxUndoLevels = 16384;
    cIKWClipboardManager* mpClipboard = nullptr;
    int32 mLongestLine = 0; // pixels, kept while a horizontal bar may be needed
    bool mLimitSounded = false; // the limit's sound played for the insertion under way
};
