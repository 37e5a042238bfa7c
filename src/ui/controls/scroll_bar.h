// cKWWinScrollbar, the scroll bar: a slider with an arrow button at each end, a track and a square
// thumb, stepping by lines and pages and repeating every 200 ms while an arrow or the track is held.
// The list box and the text edit hold scroll bars as child windows; every value change reaches
// the notification target as the slider's command 0x887113a3, and so does a step asked for past an
// end, which leaves the value at that end.
//
// The repeat needs no timer: while a held part is under the pointer, each paint checks the toolkit
// clock and invalidates the bar again, so painting goes on for as long as the button is held.
//
// A skin image holds six frames of equal width side by side (previous arrow, previous pressed,
// thumb, track, next arrow, next pressed) for a horizontal bar, and a second set of six for a
// vertical bar to their right.
#pragma once

#include "ui/controls/slider.h"

// The scroll bar's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinScrollbarControl : public cIKWWinScrollbar {
public:
    // Parts of the bar.
    enum tScrollHitTestResult : int32 {
        kPartNone = 0,
        kPartPrevious = 1,
        kPartNext = 2,
        kPartPagePrevious = 3,
        kPartPageNext = 4,
        kPartThumb = 5,
    };

    virtual cIKWWinSlider* AsIKWWinSlider() = 0;
    virtual int32 GetValue() const = 0;
    virtual bool SetMinMax(int32 minimum, int32 maximum) = 0;
    virtual bool GetMinMax(int32& minimum, int32& maximum) const = 0;
    // 1 horizontal, 2 vertical, anything else 0.
    virtual bool SetOrientation(int32 orientation) = 0;
    virtual int32 GetOrientation() const = 0;
    virtual bool SetPageSize(int32 size) = 0;
    virtual int32 GetPageSize() const = 0;
    virtual bool SetLineSize(int32 size) = 0;
    virtual int32 GetLineSize() const = 0;
    virtual bool SetLineAndPageCount(uint32 lines, uint32 pages) = 0;
    virtual bool GetLineAndPageCount(uint32& lines, uint32& pages) const = 0;
    virtual bool ImageSetup(const cJNRect& rect, cIKWBuffer* image, int32 unused) = 0;
    virtual bool GetImage(cJNRect& rect, cIKWBuffer*& image, int32& extra) const = 0;
    // (minimum width, minimum height, maximum width, maximum height).
    virtual bool GetMinMaxInfo(cJNRect& limits) const = 0;

protected:
    ~cIKWWinScrollbarControl() = default;
};

class cKWWinScrollbar : public cKWWinSlider, public cIKWWinScrollbarControl {
public:
    static constexpr uint32 kRepeatMilliseconds = 200;

    cKWWinScrollbar();
    // A new scroll bar, its count still 0, as its scroll-bar side (what the class registry makes).
    static cIKWUnknown* CreateNewObject();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }
    cIKWWinSlider* AsIKWWinSlider() override { return this; }

    int32 GetValue() const override { return cKWWinSlider::GetValue(); }
    bool SetValue(int32 value) override;
    bool SetMinMax(int32 minimum, int32 maximum) override;
    bool GetMinMax(int32& minimum, int32& maximum) const override;
    bool SetOrientation(int32 orientation) override;
    int32 GetOrientation() const override;
    bool SetPageSize(int32 size) override;
    int32 GetPageSize() const override;
    bool SetLineSize(int32 size) override;
    int32 GetLineSize() const override;
    bool SetLineAndPageCount(uint32 lines, uint32 pages) override;
    bool GetLineAndPageCount(uint32& lines, uint32& pages) const override;
    bool ImageSetup(const cJNRect& rect, cIKWBuffer* image, int32 unused) override;
    bool GetImage(cJNRect& rect, cIKWBuffer*& image, int32& extra) const override;
    bool GetMinMaxInfo(cJNRect& limits) const override;

    bool SetImage(cIKWBuffer* image, const cJNRect* rect) override;
    bool CalculateAllMetrics() override;

    // One step each; the slider clamps to the range.
    void MoveLinePrevious();
    void MoveLineNext();
    void MovePagePrevious();
    void MovePageNext();
    // False (part 0) outside the window.
    bool DoCursorPositionHitTest(tScrollHitTestResult& part, int32 x, int32 y);
    int32 GetPrevNextButtonWidth() const { return GetThumbWidth(); }
    int32 GetPrevNextButtonHeight() const { return GetThumbHeight(); }
    uint32 GetCurrentLine() const;
    int32 GetValueOfGivenLine(uint32 line) const;
    uint32 GetCurrentPage() const;
    int32 GetValueOfGivenPage(uint32 page) const;
    // The line step ((maximum - minimum) / lines) and the page step ((maximum - minimum + 1) / pages).
    uint32 LineStep() const;
    uint32 PageStep() const;
    int32 GetPressedPart() const { return mPressedPart; }

    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;

private:
    void step(int32 part);
    void move_by(int64 delta);
    cJNRect frame(int32 index) const;

    uint32 mLineCount = 32;
    uint32 mPageCount = 32;
    uint32 mRepeatStart = 0;
    int32 mPressedPart = kPartNone;
    bool mCursorOverPressedPart = true;
    // The six frames of this bar's orientation (the first is also the thumb's cell).
    cJNRect mFrames;
};
