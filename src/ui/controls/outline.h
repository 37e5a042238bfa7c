// cKWWinOutline, a decorative frame: flat, sunken or raised, around its own rectangle or around a
// polygon given in window coordinates, optionally filled. It takes no input: every message goes to
// its notification target (mouse points moved into the parent's coordinates).
//
// A polygon is filled from scan lines: for each row, the crossings of the edges, sorted, taken in
// pairs. A row is worked out the first time it is painted or asked for and kept until the polygon
// or the size changes; a script's nodes may make the window as high as the coordinate range, so
// only the rows the clip lets through are painted. The polygon is stored starting at its top-most
// (then left-most) vertex. Outline colours are kept 0xFFRRGGBB.
#pragma once

#include <map>
#include <vector>

#include "ui/base/win/kw_win.h"

inline constexpr uint32 kIKWWinOutlineIID = 0xe303e5ae;
inline constexpr uint32 kKWWinOutlineClassID = 0x4303e5b6;

class cIKWWinOutline : public cIKWUnknown {
public:
    virtual bool SetFlags(uint32 flags) = 0;
    virtual uint32 GetFlags() = 0;
    // Index 0 the fill colour, 1 dark, 2 light; other indexes do nothing.
    virtual bool SetColor(uint32 index, uint8 r, uint8 g, uint8 b) = 0;
    virtual bool GetColor(uint32 index, uint8& r, uint8& g, uint8& b) = 0;
    // The colour of an index as a native value (0 for another index).
    virtual uint32 GetColor(uint32 index) = 0;
    virtual uint32 GetFillColor() = 0;
    virtual void SetFillColor(uint32 native) = 0;
    virtual bool SetDarkOutlineColor(uint32 native) = 0;
    virtual uint32 GetDarkOutlineColor() = 0;
    virtual uint32 GetLightOutlineColor() = 0;
    virtual bool SetLightOutlineColor(uint32 native) = 0;
    virtual bool SetShapePoly(int32 count, const cJNPoint* points, bool resize, bool allowShrink) = 0;
    virtual bool ResizeToFitVertexBounds(bool allowShrink) = 0;
    virtual bool GetVertexBounds(cJNRect& bounds) = 0;
    virtual int32 GetPolyCount() = 0;
    // Copies GetPolyCount() points (at most `room` when it is given).
    virtual bool GetShapePoly(cJNPoint* points, int32 room) = 0;
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinOutline() = default;
};

class cKWWinOutline : public cKWWin, public cIKWWinOutline {
public:
    enum : uint32 { kFlat = 0x1, kSunken = 0x2, kRaised = 0x4, kPolygon = 0x10, kFill = 0x20 };

    cKWWinOutline();
    ~cKWWinOutline() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool SetFlags(uint32 flags) override;
    uint32 GetFlags() override { return mOutlineFlags; }
    bool SetColor(uint32 index, uint8 r, uint8 g, uint8 b) override;
    bool GetColor(uint32 index, uint8& r, uint8& g, uint8& b) override;
    uint32 GetColor(uint32 index) override;
    using cKWWin::GetFillColor;
    uint32 GetFillColor() override { return cKWWin::GetFillColor(); }
    using cKWWin::SetFillColor;
    void SetFillColor(uint32 native) override { cKWWin::SetFillColor(native); }
    bool SetDarkOutlineColor(uint32 native) override;
    uint32 GetDarkOutlineColor() override;
    uint32 GetLightOutlineColor() override;
    bool SetLightOutlineColor(uint32 native) override;
    bool SetShapePoly(int32 count, const cJNPoint* points, bool resize, bool allowShrink) override;
    bool ResizeToFitVertexBounds(bool allowShrink) override;
    bool GetVertexBounds(cJNRect& bounds) override;
    int32 GetPolyCount() override;
    bool GetShapePoly(cJNPoint* points, int32 room = -1) override;

    bool DoMessage(cKWMessage& message) override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;

    const std::vector<cJNPoint>& Polygon() const { return mPoints; }
    // The sorted crossings of row y (worked out when first asked for); empty outside the window.
    const std::vector<int32>& ScanLine(int32 y);

private:
    void crossings_of_row(int32 y, std::vector<int32>& row) const;

    uint32 mOutlineFlags = kFlat;
    uint32 mDark = 0xff404040;
    uint32 mLight = 0xffc0c0c0;
    std::vector<cJNPoint> mPoints;
    cJNRect mBounds;
    std::map<int32, std::vector<int32>> mScanlines; // the rows worked out so far
};
