// cKWWinSlider, the slider: a track and a thumb dragged with the left button, horizontal or
// vertical. Its state is one fraction from 0 to 1 (the percentage); the value callers see is
// derived from it and the range. It draws flat (fill, centre line, thumb in the complementary
// colour) or from one image of four cells (start cap, track, end cap, thumb). Every change of the
// percentage is sent at once to the notification target (command 0x887113a3, the window id);
// the end of a drag is 0x887113a4, sent on the release or when the capture is taken away mid-drag.
//
// The toolkit's scroll bar derives from it and replaces the metrics, the image layout, painting
// and the mouse, so the virtual operations below are also the scroll bar's base.
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

// The slider's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinSliderControl : public cIKWWinSlider {
public:
    virtual int32 GetMinimumValue() const = 0;
    virtual int32 GetMaximumValue() const = 0;
    virtual tSliderWindowDirection GetDirection() const = 0;
    virtual bool GetDirection(tSliderWindowDirection& direction) const = 0;
    // The image last given with SetImage (no reference added); null for none.
    virtual cIKWBuffer* GetImageBuffer() const = 0;

protected:
    ~cIKWWinSliderControl() = default;
};

class cKWWinSlider : public cKWWin, public cIKWWinSliderControl {
public:
    static constexpr uint32 kDirectionHorizontal = 1;
    static constexpr uint32 kDirectionVertical = 2;
    // Command codes sent to the notification target (data 2 is the window id).
    static constexpr uint32 kValueChanged = 0x887113a3;
    static constexpr uint32 kDragEnded = 0x887113a4;

    // 32 x 96, vertical, range 0..32, no image; never takes the keyboard focus.
    cKWWinSlider();
    // A new slider, its count still 0, as its window side (what the class registry makes).
    static cIKWUnknown* CreateNewObject();
    ~cKWWinSlider() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    // minimum + percentage x range, rounded to the nearest whole number (halves upward).
    int32 GetValue() const override;
    // False while a change is being reported and when the clamped value is the current one.
    bool SetValue(int32 value) override;
    bool SetMinimumValue(int32 value) override;
    int32 GetMinimumValue() const override { return mMinimum; }
    bool SetMaximumValue(int32 value) override;
    int32 GetMaximumValue() const override { return mMaximum; }
    // Stored only; the next SetArea or Init recomputes the metrics.
    bool SetDirection(uint32 direction) override;
    uint32 GetDirection() const override { return mDirection; }
    bool GetDirection(uint32& direction) const override {
        direction = mDirection;
        return true;
    }
    bool SetImage(cIKWBuffer* image, const cJNRect* rect) override;
    cIKWBuffer* GetImageBuffer() const override { return mpImage; }
    // The image (no reference added) and the cell (thumb) rectangle.
    void GetImage(cIKWBuffer*& image, cJNRect& cell) const {
        image = mpImage;
        cell = mCell;
    }
    float GetPercentage() const { return mPercentage; }
    const cJNRect& GetThumbRect() const { return mThumbRect; }
    int32 GetThumbPosition() const { return mThumbPosition; }

    // The operations derived controls replace.
    virtual bool ConvertCursorPositionToPercentage(float& out, int32 x, int32 y);
    virtual void CalculateThumbPosition();
    virtual bool CalculateAllMetrics();
    virtual int32 GetThumbWidth() const;
    virtual int32 GetThumbHeight() const;
    virtual bool SetPercentage(float percentage);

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

protected:
    bool is_vertical() const { return mDirection != kDirectionHorizontal; }
    // The window's thickness across the track.
    int32 thickness() { return is_vertical() ? GetW() : GetH(); }
    void notify(uint32 code);
    // The fraction of the track `value` (inside the range) stands at; 0 for a range of one value.
    float percentage_of(int32 value) const {
        return mMaximum == mMinimum
                   ? 0.0f
                   : float((double(value) - mMinimum) / (double(mMaximum) - double(mMinimum)));
    }

    uint32 mDirection = kDirectionVertical;
    int32 mMinimum = 0;
    int32 mMaximum = 32;
    float mPercentage = 0.0f;
    int32 mTrackStart = 0;
    int32 mTrackEnd = 0;
    int32 mThumbPosition = 0;
    int32 mEndInset = 0;
    cJNRect mThumbRect;
    bool mBusy = false;
    // Between a press that took the capture and its release (or the capture's loss).
    bool mDragging = false;
    cIKWBuffer* mpImage = nullptr;
    cJNRect mCell{0, 0, 16, 16};
};
