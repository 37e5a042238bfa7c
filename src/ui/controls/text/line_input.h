// cKWWinLineInput, the small one-line text field: one line of text, of which the part between the
// gutters is shown (the field scrolls sideways by moving its first visible character), a caret, a
// selection made with the mouse or Shift and the arrows, typing, Backspace and Delete. No clipboard,
// no undo, no scroll bar: the multi-line text edit is the larger control. It tells its notification
// target at once when the text changed (command 0xa871112f) and when Return was pressed
// (0xa8711130), hands Tab and Escape on, and a read-only field inside a combo box hands clicks on
// so that the combo box can open its list.
//
// Typing inserts single bytes; the arrows, Backspace and Delete step over whole characters of the
// code page, so text set from outside in UTF-8 is stepped correctly. The character limit counts
// bytes.
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

// The line input's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinLineInputControl : public cIKWWinLineInput {
public:
    using cIKWWinLineInput::SetOutlineColor;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetFontColor(uint32 color) = 0;
    // Index 0 normal text, 1 disabled text, 2 selected text; native values.
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual bool SetFilled(bool filled) = 0;
    virtual bool IsFilled() = 0;
    // 0 none, 1 single line, 2 3D, 3 double 3D.
    virtual uint32 GetOutlineType() = 0;
    virtual bool GetOutlineType(uint32& type) = 0;
    virtual bool GetOutlineColor(uint32 index, uint32& color) = 0;
    virtual bool SetOutline(bool on) = 0;
    virtual bool SetOutlineColor(uint32 color) = 0;
    virtual bool SetHighlightFillColor(uint32 color) = 0;
    virtual bool GetHighlightFillColor(uint32& color) = 0;
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    virtual float GetHighlightFillAlpha() = 0;
    virtual bool GetHighlightFillAlpha(float& alpha) = 0;
    // The text length.
    virtual uint32 GetText(cIKWString& out) = 0;
    virtual bool SetText(const cIKWString& text) = 0;
    virtual bool SetText(const cIKWString* text) = 0;
    virtual bool SetText(const char* text) = 0;
    virtual bool SetCursorLoc(uint32 index) = 0;
    virtual bool GetCursorLoc(uint32& index) = 0;
    virtual bool IsEditable() = 0;
    virtual bool SetCharacterLimit(uint32 limit) = 0;
    virtual bool GetCharacterLimit(uint32& limit) = 0;
    virtual bool SetSelection(uint32 start, uint32 count) = 0;
    // The selection's anchor and its length to the moving end, as a 32-bit difference (negative,
    // in two's complement, when the selection was extended to the left of its anchor).
    virtual bool GetSelection(uint32& start, uint32& count) = 0;
    virtual bool SetGutters(int8 left, int8 top, int8 right, int8 bottom) = 0;
    virtual bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) = 0;
    // (minimum width, minimum height, maximum width, maximum height).
    virtual bool GetMinMaxInfo(cJNRect& limits) = 0;
    // Slot 0 a refused control character, 1 the text is full, 2 kept only.
    virtual bool SetSoundID(uint32 slot, uint32 id) = 0;
    virtual bool PlaySoundA(uint32 slot) = 0;

protected:
    ~cIKWWinLineInputControl() = default;
};

class cKWWinLineInput : public cKWWin, public cIKWWinLineInputControl {
public:
    static constexpr uint32 kUnsetColor = 0xdeadbeef;
    static constexpr uint32 kNoLimit = 0xffffffff;
    static constexpr uint32 kTextChanged = 0xa871112f;
    static constexpr uint32 kInputCompleted = 0xa8711130;
    static constexpr uint32 kComboBoxIID = 0x412ce496;

    explicit cKWWinLineInput(bool editable = true);
    ~cKWWinLineInput() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetFont(cIKWFont* font) override;
    bool SetFontColor(uint32 color) override { return SetFontColor(0, color); }
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool ClearFontColor(uint32 index) override { return SetFontColor(index, kUnsetColor); }
    bool SetFilled(bool filled) override;
    bool IsFilled() override { return mFilled; }
    bool SetOutlineType(uint32 type) override;
    uint32 GetOutlineType() override { return mOutlineType; }
    bool GetOutlineType(uint32& type) override {
        type = mOutlineType;
        return true;
    }
    bool SetOutlineColor(uint32 index, uint32 color) override;
    bool GetOutlineColor(uint32 index, uint32& color) override;
    bool SetOutline(bool on) override { return SetOutlineType(on ? 1 : 0); }
    bool SetOutlineColor(uint32 color) override { return SetOutlineColor(0, color); }
    bool SetHighlightFillColor(uint32 color) override;
    bool GetHighlightFillColor(uint32& color) override;
    bool SetHighlightFillAlpha(float alpha) override;
    float GetHighlightFillAlpha() override { return mHighlightAlpha; }
    bool GetHighlightFillAlpha(float& alpha) override {
        alpha = mHighlightAlpha;
        return true;
    }
    uint32 GetText(cIKWString& out) override;
    bool SetText(const cIKWString& text) override { return SetText(&text); }
    bool SetText(const cIKWString* text) override;
    bool SetText(const char* text) override;
    bool SetCursorLoc(uint32 index) override;
    bool GetCursorLoc(uint32& index) override;
    bool IsEditable() override { return mEditable; }
    bool SetEditable(bool editable) override;
    bool SetCharacterLimit(uint32 limit) override;
    bool GetCharacterLimit(uint32& limit) override;
    bool SetSelection(uint32 start, uint32 count) override;
    bool GetSelection(uint32& start, uint32& count) override;
    bool SetGutters(int8 left, int8 top, int8 right, int8 bottom) override;
    bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) override;
    bool GetMinMaxInfo(cJNRect& limits) override;
    bool SetSoundID(uint32 slot, uint32 id) override;
    bool PlaySoundA(uint32 slot) override;

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    uint32 SetFlag(uint32 flag, bool on) override;
    bool KWPaint() override;
    bool KWOnCharacter(char c) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnSetFocus(cIKWWin* previous) override;
    bool KWOnKillFocus(cIKWWin* next) override;
    // An editable field takes the keyboard by Tab (and hands Tab on, so that it leaves it).
    bool IsTabStop() override { return mEditable; }
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;

    const cJNString& Text() const { return mText; }
    uint32 Caret() const { return mCaret; }
    int32 SelectionStart() const { return mSelStart; }
    int32 SelectionEnd() const { return mSelEnd; }
    uint32 ViewStart() const { return mViewStart; }
    // The byte index under window column x.
    uint32 FindTextIndexFromCursorLocation(int32 x);

private:
    bool InsertChar(uint8 byte, uint32 index);
    bool DeleteChar(uint32 position, uint32 count);
    void UpdateViewLocation();
    bool remove_selection();
    void collapse_at_caret();
    int32 width_of(uint32 from, uint32 count);
    int32 inner_width();
    void draw_text(int32 x, int32 y, uint32 start, uint32 count, uint32 index);
    void send_changed();
    void set_text_cursor(bool on, bool now);

    int32 mCodePage = 0;
    uint32 mCaret = 0;
    int32 mSelStart = 0;
    int32 mSelEnd = 0;
    uint32 mViewStart = 0;
    cJNString mText;
    bool mNotifyGuard = false;
    cIKWFont* mpFont = nullptr;
    int32 mCharHeight = 1;
    uint32 mFontColors[3] = {0, 0, kNoLimit};
    uint32 mOutlineType = 1;
    uint32 mOutlineColors[4] = {0, 0, 0, 0};
    uint32 mHighlightColor = kUnsetColor;
    float mHighlightAlpha = 1.0f;
    bool mFilled = true;
    bool mEditable = true;
    bool mFillUnset = false;
    uint32 mLimit = kNoLimit;
    bool mRefusingRest = false; // the first byte of a character did not fit: its other bytes go too
    int8 mGutters[4] = {2, 0, 2, 0};
    uint32 mSounds[3] = {0, 0, 0};
};
