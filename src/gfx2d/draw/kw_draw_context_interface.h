// The 2D vector drawing surface of the user interface, `cIKWDrawContext`, and the interfaces of the
// engines it draws through: `cIKWDrawContextEngine` and the factories that make engines,
// `cIKWDrawContextEngineFactory`.
//
// A context keeps the drawing state (origin, clip, colours, blending, antialiasing, thickness,
// gradient, image source) and turns every call into one of nine drawing operations, which it hands
// to its engine. The engine draws the operation itself (answer 0), asks the context to break it
// into simpler operations (1), or to send it as horizontal pixel spans (2).
//
// Coordinates are floats in target pixels, x to the right and y downward; pixel (i, j) covers
// [i, i+1) x [j, j+1). Colours given to a context are packed 0xAARRGGBB.
//
// Span list: pairs of 32-bit words, (y << 16) | x of the first pixel and (y << 16) | x one past the
// last; spans handed to an engine are already clipped.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;

inline constexpr uint32 kIKWDrawContextIID = 0x2ae63219;
inline constexpr uint32 kIKWDrawContextEngineIID = 0x2ae78a07;
inline constexpr uint32 kIKWDrawContextEngineFactoryIID = 0x6b2ea76c;

class cIKWDrawContextEngine;

class cIKWDrawContext : public cIKWUnknown {
public:
    // Every operation takes an array of (x, y) float pairs; primitives follow each other without
    // separators, and leftover points of an incomplete primitive are dropped.
    enum eDrawingOp : uint32 {
        kDrawPoint = 0,       // 1 point: a point, normally a pixel centre
        kDrawLine = 1,        // 2 points: one segment (a list of separate segments)
        kDrawCubicBezier = 2, // 4 points: start, two controls, end
        kFillRect = 3,        // 2 points: (left, top), (right, bottom)
        kDrawEllipse = 4,     // 2 points: opposite corners of the bounding box; outline
        kFillEllipse = 5,     // 2 points: the same, filled
        kFillTri = 6,         // 3 points
        kFillQuad = 7,        // 4 points of a convex quadrilateral, in order round it
        kFillPolygon = 8,     // all points: one convex polygon, in order round it
    };

    virtual void PushTransform() = 0;
    virtual void ClipReset() = 0;
    virtual void Clip(const cJNRect& rect) = 0;
    virtual void ClipAbsolute(const cJNRect& rect) = 0;
    virtual void Offset(const cJNPoint& by) = 0;
    virtual void OffsetAbsolute(const cJNPoint& origin) = 0;
    virtual void PopTransform() = 0;
    virtual void PushState() = 0;
    virtual void PopState() = 0;
    virtual cJNRect GetCanvasArea() = 0;
    virtual cJNRect GetClipRect() = 0;
    virtual cJNPoint GetOrigin() = 0;
    virtual uint32 GetTransformStackDepth() = 0;
    virtual bool IsTargetAttached() = 0;
    virtual void SetTarget(cIKWBuffer* target) = 0;
    virtual cIKWDrawContextEngine* GetEngine() = 0;
    virtual void ResetToDefaultState() = 0;
    virtual void SetColor(uint32 color) = 0;
    virtual void SetColor(uint32 index, uint32 color) = 0;
    virtual void SetAlphaBlend(int32 alpha) = 0;
    virtual void SetBltModulate(bool modulate) = 0;
    virtual void SetAntialiasing(bool antialias) = 0;
    virtual void SetLineThickness(float thickness) = 0;
    virtual void ClearGradient() = 0;
    virtual void SetGradientTransform(const float m[3][4], float x, float y) = 0;
    virtual void ClearBlt() = 0;
    virtual void SetBlt(cIKWUnknown* source, float x, float y, float scaleX, float scaleY) = 0;
    virtual void ClearBltTiling() = 0;
    virtual void SetBltTiling(const cJNRect& tile) = 0;
    virtual void Clear() = 0;
    virtual void Point(int32 x, int32 y) = 0;
    virtual void Line(int32 x1, int32 y1, int32 x2, int32 y2) = 0;
    virtual void Fill(const cJNRect& rect) = 0;
    virtual void Ellipse(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual void FillEllipse(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual void Blt(cIKWBuffer* image, const cJNRect& source, const cJNRect& destination) = 0;
    virtual void BltTiled(cIKWBuffer* image, const cJNRect& tile, const cJNRect& destination, int32 offsetX,
                          int32 offsetY) = 0;
    virtual void Flush() = 0;
    virtual bool IsSuspended() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Draw(eDrawingOp op, const float* points, int32 count) = 0;
    virtual void DrawNoTransform(eDrawingOp op, const float* points, int32 count) = 0;
    virtual bool Lock(cKWBufferSurfaceDesc& surface, bool noWrite) = 0;
    virtual void Unlock() = 0;

protected:
    ~cIKWDrawContext() = default;
};

class cIKWDrawContextEngine : public cIKWUnknown {
public:
    // Answers of Draw.
    enum : int32 { kDrawn = 0, kTessellate = 1, kRasterize = 2 };

    virtual bool Init(cIKWUnknown* target) = 0;
    virtual void Shutdown() = 0;
    virtual void GetCanvasArea(cJNRect& area) = 0;
    virtual void SetClipRect(const cJNRect& clip) = 0;
    virtual void SetColorTable(int32 first, int32 count, const uint32* colors) = 0;
    virtual void SetAlphaBlend(int32 alpha) = 0;
    virtual void SetBltModulate(bool modulate) = 0;
    virtual void SetAntialiasing(bool antialias) = 0;
    virtual void SetLineThickness(float thickness) = 0;
    // A linear colour gradient, or none when m is null.
    virtual void SetGradientTransform(const float m[3][4], float x, float y) = 0;
    // Uses an image as the fill of the following drawing; writes the target rectangle it covers.
    // A null source clears the image and answers false.
    virtual bool SetBltSource(cIKWUnknown* source, float x, float y, float scaleX, float scaleY,
                              cJNRect& placed) = 0;
    virtual void ClearBltTiling() = 0;
    virtual void SetBltTiling(const cJNRect& tile) = 0;
    virtual void Flush() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool LockTarget(cKWBufferSurfaceDesc& surface, bool noWrite) = 0;
    virtual void UnlockTarget() = 0;
    virtual int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) = 0;
    virtual void DrawPreclippedSpanList(const uint32* spans, int32 count) = 0;

protected:
    ~cIKWDrawContextEngine() = default;
};

class cIKWDrawContextEngineFactory : public cIKWUnknown {
public:
    // A new, not yet initialised engine with one reference for the caller, when the factory can
    // draw into this kind of target.
    virtual bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) = 0;

protected:
    ~cIKWDrawContextEngineFactory() = default;
};
