// cKWWinText, the static text: a caption in one font, one line or a word-wrapped paragraph, placed
// in one of nine positions (left, centre or right; top, middle or bottom), optionally over an
// opaque fill and inside a one-pixel outline. It takes no input of its own: keys go to its
// notification target, other messages to its parent (mouse points moved into the parent's
// coordinates) when flag 0x1 says so, else they are dropped, so a label never swallows a click
// meant for what lies under it. It measures itself and can fit its window to its text.
//
// Text colours are kept packed 0x00RRGGBB (0xDEADBEEF while unset); the native forms convert
// through the window.
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

// The static text's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinTextControl : public cIKWWinText {
public:
    using cIKWWinText::SetTextColor;
    virtual bool GetWinTextFlag(uint32 mask) = 0;
    virtual bool GetTextColor(uint32& color) = 0;
    virtual bool ClearTextColor() = 0;
    // Index 0 text, 1 background; native values.
    virtual bool SetTextColor(uint32 index, uint32 color) = 0;
    virtual bool GetTextColor(uint32 index, uint32& color) = 0;
    virtual bool SetTextColor(uint32 index, cJNColor color) = 0;
    virtual bool GetTextColor(uint32 index, cJNColor& color) = 0;
    virtual bool ClearTextColor(uint32 index) = 0;
    virtual bool IsBackgroundOpaque() = 0;
    virtual bool SetFontStyle(uint32 id) = 0;
    // The id, 0 when none was set.
    virtual uint32 GetFontStyle() = 0;
    virtual bool GetFontStyle(uint32& id) = 0;
    virtual bool GetAlignment(uint32& alignment) = 0;
    virtual bool SetGutters(int8 x, int8 y) = 0;
    virtual bool GetGutters(int32& x, int32& y) = 0;
    virtual bool SetTextOffsets(int8 x, int8 y) = 0;
    virtual bool GetTextOffsets(int32& x, int32& y) = 0;
    virtual void SetOutlineUse(bool use, uint32 color) = 0;
    virtual void GetOutlineUse(bool& use, uint32& color) = 0;

protected:
    ~cIKWWinTextControl() = default;
};

class cKWWinText : public cKWWin, public cIKWWinTextControl {
public:
    enum : uint32 {
        kFlagNotify = 0x1,
        kFlagWrap = 0x2,
        kFlagOpaque = 0x4,
        kFlagOutline = 0x8,
        kFlagFontColors = 0x10000000,
        kFlagsDefault = 0x6,
    };
    static constexpr uint32 kUnsetColor = 0xdeadbeef;

    cKWWinText();
    ~cKWWinText() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetFont(cIKWFont* font) override;
    bool SetTextColor(uint32 color) override { return SetTextColor(0, color); }
    bool SetAlignment(uint32 alignment) override;
    bool SetBackgroundOpaque(bool opaque) override { return SetWinTextFlag(kFlagOpaque, opaque); }
    bool SetWinTextFlag(uint32 mask, bool on) override;
    bool FitWindowToText(bool fixedWidth, bool byLines) override;
    bool GetWinTextFlag(uint32 mask) override { return (mTextFlags & mask) != 0; }
    bool GetTextColor(uint32& color) override { return GetTextColor(0, color); }
    bool ClearTextColor() override { return ClearTextColor(0); }
    bool SetTextColor(uint32 index, uint32 color) override;
    bool GetTextColor(uint32 index, uint32& color) override;
    bool SetTextColor(uint32 index, cJNColor color) override;
    bool GetTextColor(uint32 index, cJNColor& color) override;
    bool ClearTextColor(uint32 index) override;
    bool IsBackgroundOpaque() override { return GetWinTextFlag(kFlagOpaque); }
    bool SetFontStyle(uint32 id) override;
    uint32 GetFontStyle() override { return mFontStyle; }
    bool GetFontStyle(uint32& id) override {
        id = mFontStyle;
        return true;
    }
    bool GetAlignment(uint32& alignment) override;
    bool SetGutters(int8 x, int8 y) override;
    bool GetGutters(int32& x, int32& y) override;
    bool SetTextOffsets(int8 x, int8 y) override;
    bool GetTextOffsets(int32& x, int32& y) override;
    void SetOutlineUse(bool use, uint32 color) override;
    void GetOutlineUse(bool& use, uint32& color) override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetCaption(const cIKWString& caption) override;
    using cKWWin::SetFillColor;
    void SetFillColor(uint32 native) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;

    cIKWFont* GetFont() const { return mpFont; }
    const cJNRect& TextRect() const { return mTextRect; }
    // The smallest text area from (0, 0) (see FitWindowToText).
    cJNRect MinTextArea(bool fixedWidth, bool byLines);

private:
    void calc_text_pos();
    uint32 line_height();

    cIKWFont* mpFont = nullptr;
    uint32 mFontStyle = 0;
    int8 mGutterX = 2, mGutterY = 2;
    int8 mOffsetX = 0, mOffsetY = 0;
    cJNRect mTextRect{0, 0, 8, 8};
    uint32 mTextFlags = kFlagsDefault;
    uint32 mOutlineColor = 0;
    uint32 mAlignment = 0;
    uint32 mColors[2] = {kUnsetColor, kUnsetColor};
    uint32 mJustification = 0;
};
