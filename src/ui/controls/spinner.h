// cKWWinSpinner, the number control: an integer between a minimum and a maximum, changed by a step
// with two small buttons (increase above, decrease below) that repeat faster while held, by the
// arrow, Home and End keys, or by program. It can show the value as text beside the buttons (plain,
// as a number with the language's separators, or as money). Every change is sent at once to the
// notification target (message 0x682876c9: the window id, the value).
//
// The repeat needs no timer: while a button is held under the pointer each paint looks at the
// toolkit clock, steps when the delay has passed (400 ms, then 50 ms less each time down to 50) and
// invalidates the spinner again, so painting goes on for as long as the button is held.
//
// Colours: font and outline colours are kept packed 0x00RRGGBB (0xDEADBEEF while unset).
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

// The spinner's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinSpinnerControl : public cIKWWinSpinner {
public:
    using cIKWWinSpinner::SetFontColor;
    virtual bool GetSpinnerType(uint32& type) = 0;
    virtual bool SetSpinnerFlag(uint32 flag, bool on) = 0;
    virtual bool GetSpinnerFlag(uint32 flag) = 0;
    virtual int32 GetValue() = 0;
    virtual bool GetMinMax(int32& minimum, int32& maximum) = 0;
    virtual int32 GetStepSize() = 0;
    virtual bool SetButtonImage(cIKWBuffer* image) = 0;
    virtual cIKWBuffer* GetButtonImage() = 0;
    virtual bool SetButtonImageArea(const cJNRect& area) = 0;
    virtual bool GetButtonImageArea(cJNRect& area) = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetFontStyle(uint32 id) = 0;
    virtual uint32 GetFontStyle() = 0;
    // Index 0 normal, 1 over a button, 2 disabled; native values.
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool SetFontColor(uint32 index, cJNColor color) = 0;
    virtual bool GetFontColor(uint32 index, cJNColor& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual bool SetTextAlignment(uint32 alignment) = 0;
    virtual bool GetTextAlignment(uint32& alignment) = 0;
    virtual bool SetGutters(uint8 x, uint8 y) = 0;
    virtual bool GetGutters(int32& x, int32& y) = 0;
    virtual bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) = 0;
    virtual bool SetOutlineColor(uint32 index, cJNColor color) = 0;
    virtual bool GetOutlineColor(uint32 index, cJNColor& color) = 0;

protected:
    ~cIKWWinSpinnerControl() = default;
};

class cKWWinSpinner : public cKWWin, public cIKWWinSpinnerControl {
public:
    enum tSpinnerFlag : uint32 {
        kFlagOutline = 0x1,
        kFlagFill = 0x2,
        kFlagNumber = 0x1000,
        kFlagGrouped = 0x2000,
        kFlagMoney = 0x4000,
        kFlagImageArea = 0x8000,
    };
    enum tSpinnerType : uint32 { kTypeButtons = 0, kTypeTextLeft = 1, kTypeTextRight = 2 };
    enum : int32 { kPartNone = 0, kPartIncrease = 1, kPartDecrease = 2 };
    static constexpr uint32 kUnsetColor = 0xdeadbeef;
    static constexpr uint32 kValueChanged = 0x682876c9;
    static constexpr uint32 kFirstDelay = 400;

    cKWWinSpinner();
    // A new spinner, its count still 0, as its spinner side (what the class registry makes).
    static cIKWUnknown* CreateNewObject();
    ~cKWWinSpinner() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetSpinnerType(uint32 type) override;
    bool GetSpinnerType(uint32& type) override;
    bool SetSpinnerFlag(uint32 flag, bool on) override;
    bool GetSpinnerFlag(uint32 flag) override { return (mSpinFlags & flag) != 0; }
    int32 GetValue() override { return mValue; }
    bool SetValue(int32 value) override;
    bool SetMinMax(int32 minimum, int32 maximum) override;
    bool GetMinMax(int32& minimum, int32& maximum) override;
    bool SetStepSize(int32 step) override;
    int32 GetStepSize() override { return mStep; }
    bool SetImage(cIKWBuffer* image, const cJNRect* area) override;
    bool SetButtonImage(cIKWBuffer* image) override;
    cIKWBuffer* GetButtonImage() override { return mpImage; }
    bool SetButtonImageArea(const cJNRect& area) override;
    bool GetButtonImageArea(cJNRect& area) override;
    bool SetFont(cIKWFont* font) override;
    bool SetFontStyle(uint32 id) override;
    uint32 GetFontStyle() override { return mFontStyle; }
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool SetFontColor(uint32 index, cJNColor color) override;
    bool GetFontColor(uint32 index, cJNColor& color) override;
    bool ClearFontColor(uint32 index) override;
    bool SetTextAlignment(uint32 alignment) override;
    bool GetTextAlignment(uint32& alignment) override;
    bool SetGutters(uint8 x, uint8 y) override;
    bool GetGutters(int32& x, int32& y) override;
    bool SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) override;
    bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) override;
    bool SetOutlineColor(uint32 index, cJNColor color) override;
    bool GetOutlineColor(uint32 index, cJNColor& color) override;

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;

    // The part under a window point.
    int32 PartAt(int32 x, int32 y);
    int32 PressedPart() const { return mPressed; }
    int32 HoveredPart() const { return mHovered; }
    uint32 RepeatDelay() const { return mRepeatDelay; }
    cJNPoint ButtonSize() const { return cJNPoint(mButtonW, mButtonH); }

private:
    void update_caption();
    void recalc_button_size();
    void reapply_area();
    void step(int32 part);

    uint32 mSpinFlags = kFlagNumber;
    uint32 mType = kTypeButtons;
    uint32 mRepeatStart = 0;
    uint32 mRepeatDelay = kFirstDelay;
    int32 mPressed = kPartNone;
    int32 mHovered = kPartNone;
    int32 mMinimum = 0, mMaximum = 0, mValue = 0;
    int32 mStep = 1;
    cIKWFont* mpFont = nullptr;
    uint32 mFontStyle = 0x68963c4c;
    uint16 mTextHeight = 0;
    uint8 mAlignment = 2;
    uint32 mFontColors[3] = {kUnsetColor, kUnsetColor, kUnsetColor};
    cIKWBuffer* mpImage = nullptr;
    cJNRect mImageArea{0, 0, 0, 0};
    uint16 mImageX = 0, mImageY = 0;
    int32 mButtonW = 0, mButtonH = 0;
    uint8 mGutterX = 4, mGutterY = 1;
    uint32 mOutlineColors[4] = {0, 0, 0, 0};
    uint32 mFlatColor = 0xc0c0c0;
};
