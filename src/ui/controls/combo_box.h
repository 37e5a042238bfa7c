// cKWWinCombo, the combo box: a one-line text edit (a child window) on the left, an arrow button on
// the right, and an ordered list of strings that drops down below the combo (above it when the
// screen's bottom edge leaves no room) as a list box run modally by the window manager. Choosing a
// string (from the list, or with Up and Down) puts it, trimmed, into the text edit and sends the
// notification target a command (0xE8711255, the combo's id). An editable combo lets the player
// type into the text edit; a read-only one drops the list down when its text is clicked.
//
// The selection follows the strings it names: inserting before it moves it on, removing before it
// moves it back, and removing the selected string leaves no selection (the text edit keeps the
// text it shows).
//
// Colours are native values; 0xDEADBEEF marks one that is unset: Init takes the control manager's
// default for it, and the getters that report presence answer false.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

class cIKWFont;
class cKWWinListBox;
class cKWWinTextEdit;

inline constexpr uint32 kIKWWinComboIID = 0x412ce496;

class cIKWWinCombo : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    // The child text edit, made when missing (null when it cannot be); no reference added.
    virtual cIKWWin* GetTextEdit() = 0;
    // The combo box has no line input of its own: its text edit answers for it.
    cIKWWin* GetLineInput() { return GetTextEdit(); }
    virtual bool SetFlag(int32 bits) = 0;
    virtual bool SetFlags(int32 flags) = 0;
    virtual bool ClearFlag(int32 bits) = 0;
    virtual bool IsFlagSet(int32 bits) = 0;
    virtual int32 GetFlags() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // Font colour indexes.
    enum tFontColorIdx : uint32 { kComboColorText = 0, kComboColorDisabled = 1, kComboColorHighlighted = 2 };
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual uint32 GetFontColor(uint32 index) = 0;
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual bool SetHighlightColor(uint32 color) = 0;
    virtual bool GetHighlightColor(uint32& color) = 0;
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    virtual float GetHighlightFillAlpha() = 0;
    virtual bool GetEditable() = 0;
    virtual bool SetEditable(bool editable) = 0;
    virtual bool SetDropDownOutlineColor(uint32 color) = 0;
    virtual bool GetDropDownOutlineColor(uint32& color) = 0;
    virtual bool RemoveString(const cIKWString& text) = 0;
    virtual bool RemoveString(int32 index) = 0;
    virtual bool RemoveAllStrings() = 0;
    // Index 0 the front; -2 or the count and beyond append; another negative index is refused.
    virtual bool InsertString(const cIKWString& text, int32 index) = 0;
    virtual bool SetSelection(int32 index, bool notify) = 0;
    virtual int32 GetSelection() = 0;
    virtual bool GetSelection(int32& index, cIKWString& text) = 0;
    virtual bool GetStringFromIndex(int32 index, cIKWString& out) = 0;
    virtual bool GetIndexFromString(int32& index, const cIKWString& text) = 0;
    // A strip of four cells side by side (disabled, normal, pressed, unused); the rectangle, when
    // given, is the whole strip.
    virtual bool SetComboDownArrow(cIKWBuffer* image, const cJNRect* strip) = 0;
    virtual bool GetComboDownArrow(cIKWBuffer*& image, cJNRect& strip) = 0;
    virtual bool SetComboDownColor(uint32 color) = 0;
    virtual bool GetComboDownColor(uint32& color) = 0;
    virtual bool SetBtnGutter(int8 gutter) = 0;
    virtual bool GetBtnGutter(int32& gutter) = 0;
    virtual bool SetTextGutters(int8 x, int8 y) = 0;
    virtual bool GetTextGutters(int32& x, int32& y) = 0;
    // Least width and height in left and top; greatest in right and bottom.
    virtual bool GetMinMaxInfo(cJNRect& limits) = 0;

protected:
    ~cIKWWinCombo() = default;
};

class cKWWinCombo : public cKWWin, public cIKWWinCombo {
public:
    static constexpr uint32 kUnset = 0xdeadbeef;
    static constexpr uint32 kTextEditID = 0x53430d98;
    static constexpr uint32 kDropListID = 0x53430d99;
    static constexpr uint32 kComboChanged = 0xe8711255;
    // Widen the dropped list to its widest string.
    static constexpr int32 kFlagWidenList = 0x1;

    explicit cKWWinCombo(bool editable = true);
    ~cKWWinCombo() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    cIKWWin* GetTextEdit() override;
    bool SetFlag(int32 bits) override;
    bool SetFlags(int32 flags) override;
    bool ClearFlag(int32 bits) override;
    bool IsFlagSet(int32 bits) override { return (mComboFlags & bits) != 0; }
    int32 GetFlags() override { return mComboFlags; }
    bool SetFont(cIKWFont* font) override;
    cIKWFont* GetFont() const { return mpFont; }
    bool SetFontColor(uint32 index, uint32 color) override;
    uint32 GetFontColor(uint32 index) override { return index < 3 ? mFontColors[index] : kUnset; }
    bool GetFontColor(uint32 index, uint32& color) override;
    bool ClearFontColor(uint32 index) override { return SetFontColor(index, kUnset); }
    bool SetHighlightColor(uint32 color) override;
    bool GetHighlightColor(uint32& color) override;
    bool SetHighlightFillAlpha(float alpha) override;
    float GetHighlightFillAlpha() override { return mHighlightAlpha; }
    bool GetEditable() override { return mEditable; }
    bool SetEditable(bool editable) override;
    bool SetDropDownOutlineColor(uint32 color) override {
        mDropOutline = color;
        return true;
    }
    bool GetDropDownOutlineColor(uint32& color) override {
        color = mDropOutline;
        return true;
    }
    bool RemoveString(const cIKWString& text) override;
    bool RemoveString(int32 index) override;
    bool RemoveAllStrings() override;
    bool InsertString(const cIKWString& text, int32 index) override;
    bool SetSelection(int32 index, bool notify) override;
    int32 GetSelection() override { return mSelection; }
    bool GetSelection(int32& index, cIKWString& text) override;
    bool GetStringFromIndex(int32 index, cIKWString& out) override;
    bool GetIndexFromString(int32& index, const cIKWString& text) override;
    bool SetComboDownArrow(cIKWBuffer* image, const cJNRect* strip) override;
    bool GetComboDownArrow(cIKWBuffer*& image, cJNRect& strip) override;
    bool SetComboDownColor(uint32 color) override;
    bool GetComboDownColor(uint32& color) override;
    bool SetBtnGutter(int8 gutter) override;
    bool GetBtnGutter(int32& gutter) override {
        gutter = mBtnGutter;
        return true;
    }
    bool SetTextGutters(int8 x, int8 y) override;
    bool GetTextGutters(int32& x, int32& y) override {
        x = mTextGutterX;
        y = mTextGutterY;
        return true;
    }
    bool GetMinMaxInfo(cJNRect& limits) override;

    int32 GetCount() const { return int32(mStrings.size()); }
    bool IsDropped() const { return mDropped; }
    // The arrow button in window coordinates, and the x of the strip cell it shows.
    cJNRect ButtonRect() const { return cJNRect(mButtonX, mButtonY, mButtonX + mCellW, mButtonY + mCellH); }
    int32 CurrentCellX() const { return mCurrentCellX; }
    // Opens the list and runs it; false when it is open already or cannot be made.
    bool DropDown();

    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    using cKWWin::SetFlag;
    uint32 SetFlag(uint32 flag, bool on) override;
    using cKWWin::SetFillColor;
    void SetFillColor(uint32 native) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;

private:
    cKWWinTextEdit* text_edit();
    bool create_text_edit();
    bool layout(int32 w, int32 h);
    void send_combo_changed_msg();
    void set_cell(int32 cell);
    int32 widest_width();
    void keep_on_screen(cKWWinListBox& list, const cJNRect& absolute);

    int32 mComboFlags = 0;
    std::vector<std::string> mStrings;
    int32 mSelection = -1;
    bool mDropped = false;
    cIKWFont* mpFont = nullptr;
    uint32 mFontColors[3] = {kUnset, kUnset, kUnset};
    uint32 mHighlight = kUnset;
    float mHighlightAlpha = 1.0f;
    uint32 mDropOutline = 0;
    bool mEditable = true;
    cIKWBuffer* mpArrow = nullptr;
    int32 mCellX = 0, mCellY = 0, mCellW = 16, mCellH = 8;
    int32 mButtonX = 0, mButtonY = 0;
    int32 mCurrentCellX = 0;
    uint32 mComboDown = kUnset;
    int8 mBtnGutter = 1;
    int8 mTextGutterX = 3, mTextGutterY = 0;
    bool mListDirty = false;
    int32 mWidest = 0;
};
