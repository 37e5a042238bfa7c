// cKWWinScrollbar2, the self-contained scroll bar (independent of the slider-based one): two arrow
// buttons, a track and a thumb whose length shows the visible part of the range. It draws from three
// optional images (arrows, track, thumb, each holding every state) or flat, from raised rectangles
// and triangles. Arrow and track presses step the value at once and repeat while the button is held,
// first after 300 ms, then every 70 ms; the thumb is dragged. Each value change is sent at once to
// the notification target (message 0x4b42dcc7: the bar, its id, the value).
//
// The repeat timer only changes its own period and posts a private message to the bar; every value
// change happens on the message loop. Sizes and positions are computed lazily from dirty flags, in
// 64-bit arithmetic so that ranges of any size map onto a few hundred pixels without overflow.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/system/time/jn_callback_timer.h"

class cIKWBuffer;

inline constexpr uint32 kIKWWinScrollbar2IID = 0x4b42da53;
inline constexpr uint32 kKWWinScrollbar2ClassID = 0x4b42da5d;

class cIKWWinScrollbar2 : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    // 0 horizontal, 1 vertical; other values change nothing.
    virtual bool SetOrientation(int32 orientation) = 0;
    virtual bool GetOrientation(int32& orientation) const = 0;
    virtual bool SetValue(int32 value, bool notify) = 0;
    virtual int32 GetValue() const = 0;
    virtual bool GetValue(int32& value) const = 0;
    virtual bool SetMinimumValue(int32 value) = 0;
    virtual bool GetMinimumValue(int32& value) const = 0;
    virtual bool SetMaximumValue(int32 value) = 0;
    virtual bool GetMaximumValue(int32& value) const = 0;
    virtual bool SetVisibleRange(int32 value) = 0;
    virtual bool GetVisibleRange(int32& value) const = 0;
    virtual bool SetPageOverlapRange(int32 value) = 0;
    virtual bool GetPageOverlapRange(int32& value) const = 0;
    virtual bool SetIncrementDelta(int32 value) = 0;
    virtual bool GetIncrementDelta(int32& value) const = 0;
    virtual bool SetArrowsImage(cIKWBuffer* image) = 0;
    virtual cIKWBuffer* GetArrowsImage() const = 0;
    virtual bool SetContainerImage(cIKWBuffer* image) = 0;
    virtual cIKWBuffer* GetContainerImage() const = 0;
    virtual bool SetThumbImage(cIKWBuffer* image) = 0;
    virtual cIKWBuffer* GetThumbImage() const = 0;
    // (width, height) as a point.
    virtual bool GetMinimumSize(cJNPoint& size) = 0;

protected:
    ~cIKWWinScrollbar2() = default;
};

class cKWWinScrollbar2 : public cKWWin, public cIKWWinScrollbar2 {
public:
    enum : int32 {
        kPartNone = 0,
        kPartFirstArrow = 1,
        kPartTrackBefore = 2,
        kPartTrackAfter = 3,
        kPartSecondArrow = 4,
        kPartThumb = 5,
    };
    static constexpr uint32 kValueChanged = 0x4b42dcc7;
    static constexpr uint32 kRepeatTick = 0x8b443261;
    static constexpr uint32 kFirstDelay = 300;
    static constexpr uint32 kRepeatPeriod = 70;

    cKWWinScrollbar2();
    // A new scroll bar, its count still 0, as its window side (what the class registry makes).
    static cIKWUnknown* CreateNewObject();
    ~cKWWinScrollbar2() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetOrientation(int32 orientation) override;
    bool GetOrientation(int32& orientation) const override;
    bool SetValue(int32 value, bool notify) override;
    int32 GetValue() const override { return mValue; }
    bool GetValue(int32& value) const override;
    bool SetMinimumValue(int32 value) override;
    bool GetMinimumValue(int32& value) const override;
    bool SetMaximumValue(int32 value) override;
    bool GetMaximumValue(int32& value) const override;
    bool SetVisibleRange(int32 value) override;
    bool GetVisibleRange(int32& value) const override;
    bool SetPageOverlapRange(int32 value) override;
    bool GetPageOverlapRange(int32& value) const override;
    bool SetIncrementDelta(int32 value) override;
    bool GetIncrementDelta(int32& value) const override;
    bool SetArrowsImage(cIKWBuffer* image) override;
    cIKWBuffer* GetArrowsImage() const override { return mpArrows; }
    bool SetContainerImage(cIKWBuffer* image) override;
    cIKWBuffer* GetContainerImage() const override { return mpContainer; }
    bool SetThumbImage(cIKWBuffer* image) override;
    cIKWBuffer* GetThumbImage() const override { return mpThumb; }
    bool GetMinimumSize(cJNPoint& size) override;

    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseExit(cIKWWin* next) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;

    int32 PickPart(int32 x, int32 y);
    int32 ArrowSize();
    int32 ThumbPosition();
    int32 ThumbLength();
    int32 HoverPart() const { return mHover; }
    int32 PressedPart() const { return mPressed; }
    bool IsRepeating() const { return mTimer.IsRunning(); }

private:
    bool vertical() const { return mOrientation == 1; }
    int32 along() { return vertical() ? GetH() : GetW(); }
    void CalcImageSizes();
    void CalcPositions();
    void range_changed();
    void replace_image(cIKWBuffer*& held, cIKWBuffer* image);
    void step(int32 part);
    int32 page() const;
    void paint_images(cIKWDrawContext* context, const cJNRect& a);
    void paint_flat(cIKWDrawContext* context, const cJNRect& a);
    static void TimerCallback(void* context);

    int32 mValue = 0;
    int32 mMinimum = 0, mMaximum = 256;
    int32 mVisible = 16;
    int32 mOverlap = 1;
    int32 mIncrement = 1;
    cIKWBuffer* mpArrows = nullptr;
    cIKWBuffer* mpContainer = nullptr;
    cIKWBuffer* mpThumb = nullptr;
    int32 mArrowSize = 18;
    int32 mContainerCap = 0;
    int32 mThumbCap = 4;
    int32 mMinWidth = 0, mMinHeight = 0;
    int32 mThumbPosition = 0, mThumbLength = 1;
    int32 mDragOffset = 0;
    uint8 mDirty = 0;
    uint8 mOrientation = 1;
    int32 mHover = kPartNone;
    int32 mPressed = kPartNone;
    cJNCallbackTimer mTimer;
};
