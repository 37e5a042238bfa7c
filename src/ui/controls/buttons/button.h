// cKWWinBtn, the toolkit's one button: a caption-only label (style 1), a push button (2), a toggle
// button (3) or a check box or radio button (4). The style, a word of button flags and an optional
// strip of frames (four for styles 2 and 3, eight for style 4, one per visual state) make the
// difference. Without a strip it paints a flat raised face in the window's fill colour. The caption
// is drawn in one font with colours per state (normal, hovered, disabled). It follows the mouse and
// the space and Return keys, plays its press, release and activate sounds, asks the tool-tip
// manager for its tip and can flash.
//
// Everything it reports goes as posted commands (kind 3: the code, the button's id, a value) to its
// notification target, the parent unless set otherwise; the option group relies on that. The flash
// timer only posts a private message to the button; all state changes happen on the message loop.
//
// Colours are native pixel values; 0x08000000 marks an unset font colour, which the font reads as
// its own colour (text) or as no background.
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_callback_timer.h"

class cJNString;

// The button's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinBtnControl : public cIKWWinBtn {
public:
    using cIKWWinBtn::SetFontColor;
    using cIKWWinBtn::SetGutters;
    virtual bool GetBtnFlag(uint32 mask) = 0;
    virtual bool SetChecked(bool on) = 0;
    virtual bool IsChecked() = 0;
    virtual uint32 GetStyle() = 0;
    virtual bool SetButtonStyle(uint32 style) = 0;
    virtual int32 GetImageW() = 0;
    virtual int32 GetImageH() = 0;
    virtual bool GetImageArea(cJNRect& frame) = 0;
    virtual bool SetBuffer(cIKWBuffer* image) = 0;
    virtual bool GetBuffer(cIKWBuffer*& image) = 0;
    virtual bool SetFontStyle(uint32 id) = 0;
    // The id, 0 when none was set.
    virtual uint32 GetFontStyle() = 0;
    virtual bool GetFontStyle(uint32& id) = 0;
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    // The same colours as packed RGB, converted to and from the window's native form.
    virtual bool SetFontColor(uint32 index, cJNColor color) = 0;
    virtual bool GetFontColor(uint32 index, cJNColor& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual bool GetCaptionStyle(uint32& style) = 0;
    virtual bool SetGutters(uint8 left, uint8 top, uint8 right, uint8 bottom) = 0;
    virtual bool GetGutters(int32& left, int32& top) = 0;
    virtual bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) = 0;
    virtual bool FitSizeToContent() = 0;
    // (minimum width, minimum height, maximum width, maximum height).
    virtual bool GetMinMaxInfo(cJNRect& limits) = 0;
    virtual bool SetTipText(const cIKWString& text) = 0;
    // False while there is no tip text.
    virtual bool GetTipText(cJNString& text) = 0;
    virtual bool ClearTipText() = 0;
    virtual bool SetTipPlacementType(uint32 type) = 0;
    virtual bool GetTipPlacementType(uint32& type) = 0;
    virtual bool SetTipPlacementOffsets(int32 x, int32 y) = 0;
    virtual bool GetTipPlacementOffsets(int32& x, int32& y) = 0;
    virtual bool SetTipColor(uint32 index, uint8 r, uint8 g, uint8 b) = 0;
    virtual bool GetTipColor(uint32 index, uint8& r, uint8& g, uint8& b) = 0;
    // Flashes `count` ticks of `period` ms (0xffffffff: until the next Flash).
    virtual bool Flash(uint32 count, uint32 period) = 0;
    virtual bool SetSoundID(uint32 kind, uint32 id) = 0;
    virtual uint32 GetSoundID(uint32 kind) = 0;

protected:
    ~cIKWWinBtnControl() = default;
};

class cKWWinBtn : public cKWWin, public cIKWWinBtnControl {
public:
    // Button flags.
    enum : uint32 {
        kFlagOn = 0x1,
        kFlagTriggerOnDown = 0x2,
        kFlagCaption = 0x4,
        kFlagNoFill = 0x10,
        kFlagAutoSize = 0x20,
        kFlagWrapCaption = 0x40,
        kFlagShiftCaption = 0x80,
        kFlagTips = 0x100,
        kFlagTipAtOnce = 0x200,
        kFlagTipNoTimeout = 0x400,
        kFlagRightActivates = 0x800,
        kFlagPressed = 0x1000,
        kFlagHovered = 0x2000,
        kFlagSpaceHeld = 0x4000,
        kFlagStateless = 0x1000000,
        kFlagsDefault = 0x6a0,
    };
    enum : uint32 { kStyleLabel = 1, kStylePush = 2, kStyleToggle = 3, kStyleCheck = 4 };
    enum : uint32 { kSoundPress = 0, kSoundRelease = 1, kSoundActivate = 2 };
    // Colour indexes: text and background when normal, hovered and disabled.
    enum : uint32 {
        kColorNormal = 0,
        kColorNormalBack = 1,
        kColorHover = 2,
        kColorHoverBack = 3,
        kColorDisabled = 4,
        kColorDisabledBack = 5,
    };
    static constexpr uint32 kUnsetColor = 0x08000000;
    // Commands posted to the notification target (data 2 the button's id, data 3 the value).
    static constexpr uint32 kActivated = 0x287259f6;
    static constexpr uint32 kOnChanged = 0x287259f7;
    static constexpr uint32 kPressedChanged = 0x287259f8;
    static constexpr uint32 kHoverChanged = 0x287259f9;
    static constexpr uint32 kRightClicked = 0x287259f0;
    // The private message of a flash tick.
    static constexpr uint32 kFlashTick = 0xc7ec278e;

    cKWWinBtn();
    // A new button, its count still 0, as its window side (what the class registry makes).
    static cIKWUnknown* CreateNewObject();
    ~cKWWinBtn() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool GetBtnFlag(uint32 mask) override { return (mBtnFlags & mask) != 0; }
    bool SetBtnFlag(uint32 mask, bool on) override;
    bool ToggleOn() override { return SetBtnFlag(kFlagOn, true); }
    bool ToggleOff() override { return SetBtnFlag(kFlagOn, false); }
    bool IsOn() override { return GetBtnFlag(kFlagOn); }
    bool SetChecked(bool on) override { return SetBtnFlag(kFlagOn, on); }
    bool IsChecked() override { return GetBtnFlag(kFlagOn); }
    uint32 GetStyle() override { return mStyle; }
    bool SetStyle(uint32 style, cIKWBuffer* image, const cJNRect* strip) override;
    bool SetButtonStyle(uint32 style) override;
    int32 GetImageW() override { return mFrame.Width(); }
    int32 GetImageH() override { return mFrame.Height(); }
    bool GetImageArea(cJNRect& frame) override;
    bool SetBuffer(cIKWBuffer* image) override;
    bool GetBuffer(cIKWBuffer*& image) override;
    bool SetFont(cIKWFont* font) override;
    bool SetFontStyle(uint32 id) override;
    uint32 GetFontStyle() override { return mFontStyle; }
    bool GetFontStyle(uint32& id) override {
        id = mFontStyle;
        return true;
    }
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool SetFontColor(uint32 index, cJNColor color) override {
        return SetFontColor(index, ConvertPackedRGBToNative(color.value));
    }
    bool GetFontColor(uint32 index, cJNColor& color) override;
    bool ClearFontColor(uint32 index) override { return SetFontColor(index, kUnsetColor); }
    bool SetCaptionStyle(uint32 style) override;
    bool GetCaptionStyle(uint32& style) override;
    bool SetGutters(uint8 x, uint8 y) override { return SetGutters(x, y, x, y); }
    bool SetGutters(uint8 left, uint8 top, uint8 right, uint8 bottom) override;
    bool GetGutters(int32& left, int32& top) override;
    bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) override;
    bool FitSizeToContent() override;
    bool GetMinMaxInfo(cJNRect& limits) override;
    bool SetTipText(const cIKWString& text) override;
    bool GetTipText(cJNString& text) override;
    bool ClearTipText() override;
    bool SetTipPlacementType(uint32 type) override;
    bool GetTipPlacementType(uint32& type) override;
    bool SetTipPlacementOffsets(int32 x, int32 y) override;
    bool GetTipPlacementOffsets(int32& x, int32& y) override;
    bool SetTipColor(uint32 index, uint8 r, uint8 g, uint8 b) override;
    bool GetTipColor(uint32 index, uint8& r, uint8& g, uint8& b) override;
    bool Flash(uint32 count, uint32 period) override;
    bool SetSoundID(uint32 kind, uint32 id) override;
    uint32 GetSoundID(uint32 kind) override { return kind < 3 ? mSounds[kind] : 0; }

    bool Init() override;
    bool Shutdown() override;
    bool SetCaption(const cIKWString& caption) override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    uint32 SetFlag(uint32 flag, bool on) override;
    void SetKeyEquivalent(uint32 key) override;
    bool KWPaint() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32, int32, uint32) override { return true; }
    bool KWOnMouseEnter(cIKWWin* previous) override;
    bool KWOnMouseExit(cIKWWin* next) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnKillFocus(cIKWWin* next) override;
    // Push, toggle and check buttons take the keyboard by Tab (Space clicks them); a label does not.
    bool IsTabStop() override { return mStyle != kStyleLabel; }
    bool DrawsKeyboardFocus() override { return true; }

    // Hooks for derived buttons: post the activated and right-clicked commands.
    virtual void ButtonActivated();
    virtual void ButtonRightClicked();

    // The frame of the strip the button shows now (-1 without a strip), where it is drawn, and the
    // caption's place and size as the layout left them.
    int32 CurrentFrame() const { return mCurrentFrame; }
    cJNPoint ImagePosition() const { return cJNPoint(mImageX, mImageY); }
    cJNRect TextRect() const { return cJNRect(mTextX, mTextY, mTextX + mTextW, mTextY + mTextH); }
    uint32 GetFlashCount() const { return mFlashCount; }
    uint32 GetTipID() const { return mTipID; }

private:
    bool on_layout(int32 width, int32 height);
    void update_text_size();
    void update_text_pos(const cJNRect& box);
    int32 strip_frame() const;
    void btn_paint_bmp(const cJNRect& area);
    void btn_paint_flat(const cJNRect& area);
    void btn_paint_label(const cJNRect& area);
    void btn_paint_focus(const cJNRect& area);
    // The caption's colour in the button's state now, with its font's colour for one not set.
    uint32 caption_color();
    void play_sound(uint32 kind);
    void show_tip();
    void hide_tip();
    void activate(bool withSound);
    // A mouse button let go: ends the press and, when the press ends on the button as a click,
    // activates it (a right click only when the button takes right clicks; otherwise it is
    // reported as one) before the capture goes.
    bool end_press(int32 x, int32 y, bool right);
    void post(uint32 code, uint32 value);
    static void flash_timer_callback(void* context);

    uint32 mBtnFlags = kFlagsDefault;
    // The mouse button that made the press under way (0 none or not a press of the mouse's, 1 left,
    // 2 right): the other button's release does not end it.
    uint8 mPressButton = 0;
    int16 mTextX = 0, mTextY = 0, mTextW = 0, mTextH = 0;
    int32 mCaptionStyle = 0;
    uint16 mJustification = 1;
    uint8 mGutters[4] = {0, 0, 0, 0};
    cIKWFont* mpFont = nullptr;
    uint32 mFontStyle = 0;
    uint32 mFontColors[6] = {kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
    uint32 mSounds[3] = {0, 0, 0};
    uint32 mStyle = 0;
    int32 mStripKind = 0; // 0 none, 1 four frames, 2 eight frames
    cJNRect mFrame;
    int32 mSourceX = 0;
    int32 mCurrentFrame = -1;
    int32 mImageX = 0, mImageY = 0;
    cIKWBuffer* mpImage = nullptr;
    cJNString mTipText;
    uint32 mTipID = 0;
    uint32 mTipPlacement = 0;
    int16 mTipOffsetX = 0, mTipOffsetY = 0;
    uint32 mTipColors[3] = {0x000000, 0xffffe0, 0x000000};
    uint32 mFlashCount = 0;
    cJNCallbackTimer mFlashTimer;
};
