// cKWWinKnob, a display of a floating-point value as one frame of a strip of pictures (a dial drawn
// in several positions). Frame 0 is the disabled picture; the value chooses among frames 1 to n - 1.
// It ignores the mouse (clicks reach the windows beneath), sends nothing and is set by its owner. It
// also holds a font chosen by style id for its owner's use; it draws no text itself.
//
// The frame shown is recomputed only when the value, the range or the frame count changes; enabling
// the window does not recompute it, so a knob set while disabled keeps showing frame 0 once enabled
// until one of them changes.
#pragma once

#include "ui/base/win/kw_win.h"

class cIKWBuffer;
class cIKWFont;

inline constexpr uint32 kIKWWinKnobIID = 0x0bcbf1df;
inline constexpr uint32 kKWWinKnobClassID = 0xcbcbf1e0;

class cIKWWinKnob : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetKnobImage(cIKWBuffer* image) = 0;
    virtual cIKWBuffer* GetKnobImage() const = 0;
    virtual bool SetFrameCount(uint32 count) = 0;
    virtual uint32 GetFrameCount() const = 0;
    virtual bool SetMinValue(float value) = 0;
    virtual float GetMinValue() const = 0;
    virtual bool SetMaxValue(float value) = 0;
    virtual float GetMaxValue() const = 0;
    virtual bool SetValue(float value) = 0;
    virtual float GetValue() const = 0;
    virtual bool SetFontStyle(uint32 id) = 0;
    virtual uint32 GetFontStyle() const = 0;
    virtual bool SetKnobFlag(uint32 mask, bool on) = 0;
    virtual bool GetKnobFlag(uint32 mask) = 0;

protected:
    ~cIKWWinKnob() = default;
};

class cKWWinKnob : public cKWWin, public cIKWWinKnob {
public:
    cKWWinKnob();
    ~cKWWinKnob() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetKnobImage(cIKWBuffer* image) override;
    cIKWBuffer* GetKnobImage() const override { return mpImage; }
    bool SetFrameCount(uint32 count) override;
    uint32 GetFrameCount() const override { return mFrameCount; }
    bool SetMinValue(float value) override;
    float GetMinValue() const override { return mMinimum; }
    bool SetMaxValue(float value) override;
    float GetMaxValue() const override { return mMaximum; }
    bool SetValue(float value) override;
    float GetValue() const override { return mValue; }
    bool SetFontStyle(uint32 id) override;
    uint32 GetFontStyle() const override { return mFontStyle; }
    bool SetKnobFlag(uint32 mask, bool on) override;
    bool GetKnobFlag(uint32 mask) override { return (mKnobFlags & mask) != 0; }

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    // Enabling the knob again shows the frame of its value, which may have moved while it showed
    // the disabled picture.
    uint32 SetFlag(uint32 flag, bool on) override;

    uint32 CurrentFrame() const { return mCurrentFrame; }
    cIKWFont* GetFont() const { return mpFont; }

private:
    float clamped(float value) const;
    void RecalcCurrentFrame();

    cIKWBuffer* mpImage = nullptr;
    cIKWFont* mpFont = nullptr;
    uint32 mFrameCount = 0;
    float mMinimum = 0.0f, mMaximum = 1.0f, mValue = 0.0f;
    uint32 mCurrentFrame = 0;
    uint32 mFontStyle = 0x68963c4c;
    uint32 mKnobFlags = 0;
};
