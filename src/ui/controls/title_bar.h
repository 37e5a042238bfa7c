// cKWWinGenTitleBar, the title bar of the framed window: a flat rectangle that shows the window's
// caption, shortened with an ellipsis when it does not fit, and carries up to three system buttons
// (close, go-back, min/max) edge to edge at its right end. The framed window creates, places and
// removes it; moving the window by its title bar is the framed window's work (the bar, a flat
// rectangle, hands every mouse message to its parent).
#pragma once

#include "ui/controls/flat_rect.h"

class cIKWFont;
class cIKWWinBtn;

inline constexpr uint32 kIKWWinGenTitleBarIID = 0x37c86704;

class cIKWWinGenTitleBar : public cIKWUnknown {
public:
    // The caption as drawn, with a reference; false when there is none.
    virtual bool GetDisplayCaption(cIKWString** out) = 0;
    // Always 4, 4, 4, 4.
    virtual bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) = 0;
    virtual bool GetTitleFont(uint32 iid, void** out) = 0;

protected:
    ~cIKWWinGenTitleBar() = default;
};

class cKWWinGenTitleBar : public cKWWinFlatRect, public cIKWWinGenTitleBar {
public:
    enum : uint32 {
        kCloseVisible = 0x1,
        kMinMaxVisible = 0x2,
        kGoBackVisible = 0x4,
        kCloseDisabled = 0x100,
        kMinMaxDisabled = 0x200,
        kGoBackDisabled = 0x400,
        // The same flags by the names the bar's users know them by.
        kTitleBarFlagCloseVisible = kCloseVisible,
        kTitleBarFlagMinMaxVisible = kMinMaxVisible,
        kTitleBarFlagGoBackVisible = kGoBackVisible,
        kTitleBarFlagCloseDisabled = kCloseDisabled,
        kTitleBarFlagMinMaxDisabled = kMinMaxDisabled,
        kTitleBarFlagGoBackDisabled = kGoBackDisabled,
    };
    static constexpr uint32 kCloseID = 0x42b7c353;
    static constexpr uint32 kMinMaxID = 0x42b7c354;
    static constexpr uint32 kGoBackID = 0x42b7c355;

    cKWWinGenTitleBar();
    ~cKWWinGenTitleBar() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool GetDisplayCaption(cIKWString** out) override;
    bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) override;
    bool GetTitleFont(uint32 iid, void** out) override;

    bool SetTitleBarFlag(uint32 flag, bool on);
    bool GetTitleBarFlag(uint32 flag) const { return (mTitleFlags & flag) != 0; }
    bool SetTitleFont(cIKWFont* font);
    void GetMinSize(int32& width, int32& height);
    const cJNString& DisplayCaption() const { return mDisplayCaption; }
    int32 CaptionRight() const { return mCaptionRight; }
    cIKWWinBtn* Button(uint32 id);

    bool Init() override;
    bool Shutdown() override;
    bool SetCaption(const cIKWString& caption) override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool AutoSize(const cJNRect& rect) override;

private:
    void place_controls();
    bool calc_display_caption();

    uint32 mTitleFlags = 0;
    cIKWFont* mpFont = nullptr;
    cJNString mDisplayCaption;
    int32 mCaptionX = 4;
    int32 mCaptionY = 0;
    int32 mCaptionRight = 0;
    cIKWWinBtn* mpClose = nullptr;
    cIKWWinBtn* mpMinMax = nullptr;
    cIKWWinBtn* mpGoBack = nullptr;
};
