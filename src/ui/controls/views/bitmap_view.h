// cWinBMPView, a bitmap window that shows its picture zoomed between one eighth and sixteen times:
// the keypad plus and minus keys zoom about the view's centre, the arrow keys scroll by 1/32 of the
// picture, a left click centres on the clicked pixel and holding the right button scrolls towards
// the pointer. Pictures come from image files through the image factory, optionally shrunk to the
// view by the bicubic resampler, and buffers are written back as PNG, JPEG, GIF or BMP files.
//
// The layout (where the zoomed picture lies in the window) is recomputed after every change and
// nothing is cached between paints. The origin is the scroll position in zoomed pixels: with
// top-left alignment the zoomed-picture point at the window's top-left, when centred the one at the
// window's centre.
#pragma once

#include "ui/controls/views/bitmap_window.h"

class cIKWDravoFactory;
class cIKWString;

inline constexpr uint32 kIWinBMPViewIID = 0x841471b9;

class cIWinBMPView : public cIKWUnknown {
public:
    enum Alignment : int32 { kAlignTopLeft = 0, kAlignCentre = 1 };

    virtual bool SetZoom(float zoom) = 0;
    virtual bool ZoomIn(float factor) = 0;
    virtual bool ZoomOut(float factor) = 0;
    virtual bool SetZoomRangeMinMax(float minimum, float maximum) = 0;
    virtual bool SetOrigin(int32 x, int32 y) = 0;
    virtual bool CenterOnImagePixel(int32 x, int32 y) = 0;
    virtual bool CenterOnWindowPixel(int32 x, int32 y) = 0;
    virtual bool WindowPixelToImagePixel(int32 wx, int32 wy, int32& ix, int32& iy) = 0;
    virtual bool Scroll(int32 dx, int32 dy) = 0;
    virtual bool SetMinMsPerScroll(uint32 ms) = 0;
    // The picture, no reference added.
    virtual bool GetBMP(cIKWBuffer** out) = 0;
    virtual bool SetBMP(cIKWBuffer* buffer) = 0;
    virtual bool SetBMPFromFile(const cIKWString& path) = 0;
    virtual uint32 GetImageWidth() = 0;
    virtual uint32 GetImageHeight() = 0;

protected:
    ~cIWinBMPView() = default;
};

class cWinBMPView : public cKWWinBMP, public cIWinBMPView {
public:
    // Posted to itself while the right button holds the capture.
    static constexpr uint32 kMsgDragScroll = 0xfe342d2a;
    // Keys (virtual key codes).
    static constexpr uint32 kKeyZoomIn = 107, kKeyZoomOut = 109;
    static constexpr uint32 kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

    cWinBMPView() = default;
    ~cWinBMPView() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool SetZoom(float zoom) override;
    bool ZoomIn(float factor) override;
    bool ZoomOut(float factor) override;
    bool SetZoomRangeMinMax(float minimum, float maximum) override;
    bool SetOrigin(int32 x, int32 y) override;
    bool CenterOnImagePixel(int32 x, int32 y) override;
    bool CenterOnWindowPixel(int32 x, int32 y) override;
    bool WindowPixelToImagePixel(int32 wx, int32 wy, int32& ix, int32& iy) override;
    bool Scroll(int32 dx, int32 dy) override;
    bool SetMinMsPerScroll(uint32 ms) override;
    bool GetBMP(cIKWBuffer** out) override;
    bool GetBMP(uint32 iid, void** out) const override { return cKWWinBMP::GetBMP(iid, out); }
    bool SetBMP(cIKWBuffer* buffer) override;
    bool SetBMPFromFile(const cIKWString& path) override;
    uint32 GetImageWidth() override;
    uint32 GetImageHeight() override;

    bool SetAlignment(Alignment alignment);
    void SetShouldFitImageInView(bool on) { mFitImageInView = on; }
    void EnableZooming(bool on) { mZoomingEnabled = on; }
    void EnableScrolling(bool on) { mScrollingEnabled = on; }
    bool ClearBMP() { return SetBMP(nullptr); }

    // Writes `buffer` as format 1 PNG, 2 JPEG (also 0), 3 GIF or 4 BMP. The extension is appended to
    // `path` unless it already ends with it, and `path` then holds the name written. The file is
    // written beside its final name and renamed over it only when complete, so a failed save leaves
    // an existing file whole.
    static bool WriteBMPToFile(cIKWBuffer* buffer, uint32 format, cIKWString& path, uint32 unused,
                               const cIKWString* customData);

    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetArea(const cJNRect& area) override { return SetArea(area.left, area.top, area.right, area.bottom); }
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    bool KWOnKeyUp(uint32 key, uint32 modifiers) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpR(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta) override;

    float Zoom() const { return mZoom; }
    float ZoomMin() const { return mZoomMin; }
    float ZoomMax() const { return mZoomMax; }
    cJNPoint Origin() const { return cJNPoint{mOriginX, mOriginY}; }
    const cJNRect& ImageRect() const { return mImageRect; }

private:
    void layout();
    void drag_scroll();
    static cIKWDravoFactory* shared_factory();

    bool mZoomingEnabled = true;
    bool mScrollingEnabled = true;
    bool mFitImageInView = false;
    float mZoomMin = 0.125f, mZoomMax = 16.0f;
    int32 mAlignment = kAlignTopLeft;
    float mZoom = 1.0f;
    cJNRect mImageRect{0, 0, 0, 0};
    int32 mOriginX = 0, mOriginY = 0;
    int32 mAnchorX = 0, mAnchorY = 0;
    uint32 mLastScrollTime = 0;
    uint32 mMinMsPerScroll = 20;

    static cIKWDravoFactory* spFactory;
};
