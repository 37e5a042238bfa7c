// cKWWinFlatRect, the flat rectangle: a window filled with its fill colour, with up to four
// one-pixel sides in their own colours (or a raised or sunken look from two control-manager
// colours). It takes no input: every message goes to its parent, mouse points moved into the
// parent's coordinates, so it serves as backdrop, frame, separator and colour bar. Its owner can
// stretch it to a rectangle by size mode (AutoSize). The title bar derives from it.
//
// Side colours are kept packed 0x00RRGGBB; the native forms convert through the graphic system.
#pragma once

#include "ui/base/win/kw_win.h"

inline constexpr uint32 kIKWWinFlatRectIID = 0xc2afa76f;
inline constexpr uint32 kKWWinFlatRectClassID = 0xc2afa76e;

class cIKWWinFlatRect : public cIKWUnknown {
public:
    enum : uint32 {
        kOutlineLeft = 0x1,
        kOutlineTop = 0x2,
        kOutlineRight = 0x4,
        kOutlineBottom = 0x8,
        kOutlineRaised = 0x10,
        kOutlineSunken = 0x20,
        kOutlineNoFill = 0x40,
    };

    virtual cIKWWin* AsIKWWin() = 0;
    virtual void SetFillColor(uint8 r, uint8 g, uint8 b) = 0;
    virtual uint32 GetFillColor(uint8& r, uint8& g, uint8& b) = 0;
    virtual void SetOutlineColor(int32 side, uint8 r, uint8 g, uint8 b) = 0;
    virtual void GetOutlineColor(int32 side, uint8& r, uint8& g, uint8& b) const = 0;
    virtual void SetOutlineColor(uint8 r, uint8 g, uint8 b) = 0;
    virtual bool SetOutlineFlags(int32 flags) = 0;
    virtual int32 GetOutlineFlags() const = 0;
    virtual bool GetOutlineFlag(int32 mask) const = 0;
    virtual void SetFillColor(uint32 native) = 0;
    virtual uint32 GetFillColor() = 0;
    // A native value for all four sides.
    virtual void SetOutlineColor(uint32 native) = 0;
    virtual bool SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) = 0;
    virtual bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) = 0;
    // Mode 0 nothing; 3 right edge follows; 4 bottom follows; 5 left and right follow; 1, 2 and 6
    // keep the area; 7 and above: false.
    virtual bool AutoSize(const cJNRect& rect) = 0;
    virtual void SetSizeMode(int32 mode) = 0;
    virtual int32 GetSizeMode() = 0;
    // The colour of a side as a native value (0 for another side).
    virtual uint32 GetOutlineColor(int32 side) = 0;

protected:
    ~cIKWWinFlatRect() = default;
};

class cKWWinFlatRect : public cKWWin, public cIKWWinFlatRect {
public:
    cKWWinFlatRect() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    // Without a parent false; otherwise the message (mouse points moved by this window's corner)
    // goes to the parent, whose answer is the answer.
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;

    void SetFillColor(uint8 r, uint8 g, uint8 b) override { cKWWin::SetFillColor(r, g, b); }
    uint32 GetFillColor(uint8& r, uint8& g, uint8& b) override { return cKWWin::GetFillColor(r, g, b); }
    void SetFillColor(uint32 native) override { cKWWin::SetFillColor(native); }
    uint32 GetFillColor() override { return cKWWin::GetFillColor(); }
    bool GetFillColor(cJNColor& color) override { return cKWWin::GetFillColor(color); }
    bool SetFillColor(cJNColor color) override { return cKWWin::SetFillColor(color); }
    void SetOutlineColor(int32 side, uint8 r, uint8 g, uint8 b) override;
    void GetOutlineColor(int32 side, uint8& r, uint8& g, uint8& b) const override;
    void SetOutlineColor(uint8 r, uint8 g, uint8 b) override;
    bool SetOutlineFlags(int32 flags) override;
    int32 GetOutlineFlags() const override { return mOutlineFlags; }
    bool GetOutlineFlag(int32 mask) const override { return (mOutlineFlags & mask) != 0; }
    void SetOutlineColor(uint32 native) override;
    bool SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) override;
    bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) override;
    bool AutoSize(const cJNRect& rect) override;
    void SetSizeMode(int32 mode) override { mSizeMode = uint8(mode); }
    int32 GetSizeMode() override { return mSizeMode; }
    uint32 GetOutlineColor(int32 side) override;

protected:
    uint8 mSizeMode = 0;
    uint8 mOutlineFlags = 0;
    uint32 mOutlineColors[4] = {0, 0, 0, 0};
};
