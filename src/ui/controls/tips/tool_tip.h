// cKWWinToolTip, the one tool-tip window: a hidden child of the main window that renders its text
// (the caption, cut to 256 pixels with an ellipsis) into a private 256 x 64 buffer with a background
// and an outline, places itself beside the tool's rectangle by a placement code, clamps itself 2
// pixels inside the main window, and never catches the mouse. The tool-tip manager drives it with
// posted show, hide and colour messages.
#pragma once

#include "ui/base/win/kw_win.h"
#include "ui/controls/tool_tip_info.h"

class cIKWFont;
class cKWBuffer;

inline constexpr uint32 kIKWWinToolTipIID = 0x22c010cf;

class cIKWWinToolTip : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetFont(cIKWFont* font, int8 gutterX, int8 gutterY) = 0;
    virtual bool CopyTipInfo(const tKWTipInfo& info) = 0;

protected:
    ~cIKWWinToolTip() = default;
};

namespace nKWToolTips {
inline constexpr uint32 kTipWindowID = 0x82f0121d;
// Window messages of the tip window; data 1 a packed colour for the colour messages.
inline constexpr uint32 kShow = 0xe2c7c838, kHide = 0xe2c7c839, kTextColour = 0xe2c7c83a;
inline constexpr uint32 kBackgroundColour = 0xe2c7c83b, kOutlineColour = 0xe2c7c83c;
inline constexpr int32 kBufferWidth = 256, kBufferHeight = 64;

// Cuts `text` to `width` with the ellipsis: false, the text unchanged, when no character fits or all
// of it does. When not even one character fits before the ellipsis the text becomes the ellipsis
// alone (or empty when the ellipsis is wider than `width`).
bool AddEllipsis(cJNString& text, uint32 width, cIKWFont* font);
} // namespace nKWToolTips

class cKWWinToolTip : public cKWWin, public cIKWWinToolTip {
public:
    cKWWinToolTip() = default;
    ~cKWWinToolTip() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }
    bool SetFont(cIKWFont* font, int8 gutterX, int8 gutterY) override;
    bool CopyTipInfo(const tKWTipInfo& info) override;

    const cJNRect& TextRect() const { return mTextRect; }
    cKWBuffer* Buffer() const { return mpBuffer; }

    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool IsPointInWindowScreenCoordinates(int32, int32) override { return false; }
    bool IsPointInWindowWindowCoordinates(int32, int32) override { return false; }
    bool IsPointInWindowParentCoordinates(int32, int32) override { return false; }

private:
    bool update_offscreen_buffer();
    uint32 native(uint32 packed) const;

    cIKWFont* mpFont = nullptr;
    int8 mGutterX = 0, mGutterY = 0;
    cKWBuffer* mpBuffer = nullptr;
    cJNRect mTextRect;
    cJNRect mTool;
    uint32 mTextColour = 0, mBackgroundColour = 0, mOutlineColour = 0; // packed
    uint32 mFlags = 0;
};
