// cKWWinBMP, the simplest picture window: it shows an image buffer (all of it or a chosen area), drawn
// unscaled at its top-left or spread as a nine-cell frame over the window, over an optional fill of
// the window's fill colour. Its key and mouse events go to its notification target as messages; with
// flag 0x1 it hands the mouse to its parent in the parent's coordinates, so a picture can lie on a
// control without catching its clicks. The zoomable picture view derives from it.
#pragma once

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

class cIKWBuffer;

// The bitmap window's own interface: the toolkit's face first, then the rest of its operations.
class cIKWWinBMPControl : public cIKWWinBMP {
public:
    // The buffer's QueryInterface for `iid`; false without a buffer.
    virtual bool GetBMP(uint32 iid, void** out) const = 0;
    virtual bool SetAlphaBlending(bool on, float alpha) = 0;
    virtual bool GetAlphaBlending(bool& on, float& alpha) const = 0;
    virtual bool SetImageArea(const cJNRect& area) = 0;
    virtual bool GetImageArea(cJNRect& area) const = 0;
    // True when any bit of `mask` is set.
    virtual bool GetWinBMPFlag(uint32 mask) const = 0;
    virtual bool SetWinBMPFlag(uint32 mask, bool on) = 0;

protected:
    ~cIKWWinBMPControl() = default;
};

class cKWWinBMP : public cKWWin, public cIKWWinBMPControl {
public:
    // Bitmap flags.
    enum : uint32 {
        kFlagMouseToParent = 0x1, // messages other than keys go to the parent
        kFlagNoFill = 0x2,        // no fill of the window's colour under the picture
        kFlagNoHit = 0x4,         // the window never contains a point
        kFlagEdge = 0x8,          // the source is a 3 x 3 frame spread over the window
        kFlagUseArea = 0x10,      // the image area instead of the whole buffer
        kFlagAreaAtOffset = 0x20, // like 0x10, drawn at the area's own offset
    };
    // Messages to the notification target: a left press, a left release, a move (x, y, window id).
    static constexpr uint32 kMsgMouseDown = 0x68915615;
    static constexpr uint32 kMsgMouseUp = 0x28916985;
    static constexpr uint32 kMsgMouseMove = 0xc89155e3;

    cKWWinBMP() = default;
    ~cKWWinBMP() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetBMP(cIKWBuffer* buffer) override;
    bool GetBMP(uint32 iid, void** out) const override;
    bool SetAlphaBlending(bool on, float alpha) override;
    bool GetAlphaBlending(bool& on, float& alpha) const override;
    bool SetImageArea(const cJNRect& area) override;
    bool GetImageArea(cJNRect& area) const override;
    bool GetWinBMPFlag(uint32 mask) const override { return (mBMPFlags & mask) != 0; }
    bool SetWinBMPFlag(uint32 mask, bool on) override;

    bool DoMessage(cKWMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool IsPointInWindowScreenCoordinates(int32 x, int32 y) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    bool KWOnKeyUp(uint32 key, uint32 modifiers) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 modifiers) override;

    cIKWBuffer* Buffer() const { return mpBuffer; }

protected:
    // The image area becomes the window's size limited to the buffer's.
    void reset_image_area();

    cIKWBuffer* mpBuffer = nullptr;
    bool mAlphaBlending = false;
    float mAlpha = 0.5f;
    cJNRect mImageArea{0, 0, 0, 0};
    uint32 mBMPFlags = kFlagNoFill | kFlagUseArea;
};
